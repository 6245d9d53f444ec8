// rand and srand as the GNU C library makes them, so that a seed chooses
// the same show in the page as in the native program (emscripten's C
// library has another generator): an additive feedback generator over 34
// words primed by a multiplicative one, whose first 310 values are dropped.
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int feedback_words = 34;
constexpr int dropped_values = 310;

// The last 34 words; index is the oldest, replaced next.
struct RandState {
    int32_t words[feedback_words];
    int index;
};

RandState rand_state;
bool seeded = false;

// The next word: r[n] = r[n - 31] + r[n - 3], wrapping.
int32_t rand_step()
{
    int32_t *r = rand_state.words;
    int i = rand_state.index;
    uint32_t next = (uint32_t)r[(i + 3) % feedback_words] + (uint32_t)r[(i + 31) % feedback_words];
    r[i] = (int32_t)next;
    rand_state.index = (i + 1) % feedback_words;
    return (int32_t)next;
}

void rand_seed(unsigned seed)
{
    int32_t *r = rand_state.words;
    r[0] = seed == 0 ? 1 : (int32_t)seed;
    for (int i = 1; i < 31; i++) {
        int64_t next = (16807LL * r[i - 1]) % 2147483647;
        r[i] = (int32_t)(next < 0 ? next + 2147483647 : next);
    }
    for (int i = 31; i < feedback_words; i++)
        r[i] = r[i - 31];
    rand_state.index = 0;
    for (int i = 0; i < dropped_values; i++)
        rand_step();
    seeded = true;
}

}  // namespace

extern "C" void srand(unsigned seed)
{
    rand_seed(seed);
}

extern "C" int rand()
{
    if (!seeded)
        rand_seed(1);
    return (int)((uint32_t)rand_step() >> 1);
}
