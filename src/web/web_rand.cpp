// rand and srand of the web page: the GNU C library's generator in place of
// emscripten's, so that a seed chooses the same show as in the native
// program. Unseeded, rand starts as after srand(1).
#include "web/glibc_rand.h"

#include <cstdlib>

static GlibcRand rand_state;
static bool seeded = false;

extern "C" void srand(unsigned seed)
{
    glibc_rand_seed(&rand_state, seed);
    seeded = true;
}

extern "C" int rand()
{
    if (!seeded)
        srand(1);
    return glibc_rand_next(&rand_state);
}
