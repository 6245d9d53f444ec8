// The GNU C library's rand generator as a plain record, so that the web
// page (whose C library has another one) draws the same numbers from a
// seed as the native program: an additive feedback generator over 34 words
// primed by a multiplicative one, whose first 310 values are dropped.
#pragma once

#include <cstdint>

constexpr int GLIBC_RAND_WORDS = 34;

struct GlibcRand {
    int32_t words[GLIBC_RAND_WORDS];  // the last 34 words
    int oldest;                       // index of the oldest, replaced next
};

// The state srand(seed) makes (seed 0 counts as 1).
void glibc_rand_seed(GlibcRand *r, unsigned seed);
// The next value, 0..2^31-1, as rand() returns it.
int glibc_rand_next(GlibcRand *r);
