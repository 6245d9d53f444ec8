// The web page's rand generator against the C library's own rand, which is
// the GNU one on the native build: the same numbers from the same seeds.
#include "web/glibc_rand.h"

#include <cstdlib>
#include <gtest/gtest.h>

class GlibcRandSeeds : public testing::TestWithParam<unsigned> {};

TEST_P(GlibcRandSeeds, SameNumbersAsTheCLibrary)
{
    unsigned seed = GetParam();
    GlibcRand r;
    glibc_rand_seed(&r, seed);
    srand(seed);
    // More than the synthesiser's second of noise draws at start-up.
    for (int i = 0; i < 50000; i++)
        ASSERT_EQ(glibc_rand_next(&r), rand()) << "seed " << seed << ", value " << i;
}

// 0 counts as 1; seeds above 2^31 are negative words; the show's test seed.
INSTANTIATE_TEST_SUITE_P(Seeds, GlibcRandSeeds,
                         testing::Values(0u, 1u, 5u, 2147483647u, 2147483648u, 4294967295u));
