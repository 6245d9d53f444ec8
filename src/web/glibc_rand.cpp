// The GNU C library's rand generator.
#include "web/glibc_rand.h"

static constexpr int dropped_values = 310;

// The next word: r[n] = r[n - 31] + r[n - 3], wrapping.
static int32_t next_word(GlibcRand *r)
{
    int i = r->oldest;
    // Indices (i + 3) and (i + 31) mod 34 are the words 31 and 3 places before the one replaced;
    // the unsigned sum wraps.
    uint32_t next = (uint32_t)r->words[(i + 3) % GLIBC_RAND_WORDS] +
                    (uint32_t)r->words[(i + 31) % GLIBC_RAND_WORDS];
    r->words[i] = (int32_t)next;
    r->oldest = (i + 1) % GLIBC_RAND_WORDS;
    return (int32_t)next;
}

void glibc_rand_seed(GlibcRand *r, unsigned seed)
{
    int32_t *w = r->words;
    w[0] = seed == 0 ? 1 : (int32_t)seed;
    for (int i = 1; i < 31; i++) {
        // The multiplier 16807 is applied modulo 2^31 - 1 in 64 bits; a negative seed word gives a
        // negative remainder, which is folded back up.
        int64_t next = (16807LL * w[i - 1]) % 2147483647;
        w[i] = (int32_t)(next < 0 ? next + 2147483647 : next);
    }
    for (int i = 31; i < GLIBC_RAND_WORDS; i++)
        w[i] = w[i - 31];
    r->oldest = 0;
    for (int i = 0; i < dropped_values; i++)
        next_word(r);
}

int glibc_rand_next(GlibcRand *r)
{
    // The shift drops the low bit, leaving 0..2^31-1.
    return (int)((uint32_t)next_word(r) >> 1);
}
