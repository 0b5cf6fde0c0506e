#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tlobj_cxx.h"
#include "tlrnd.h"
#include "tlrndobj.h"

namespace {

std::vector<double> draws(tlrndSeededFn fn, int64_t seed, int n)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(fn(&seed));
    return out;
}

TEST(ProcessGenerators, NegativeSeedRestartsAndThenContinues)
{
    for (tlrndSeededFn fn : {tlrans, tlran0, tlran3}) {
        int64_t seed = -7;
        fn(&seed);
        if (fn != tlrans) { // tlrans re-seeds on every negative seed and leaves it as it is
            EXPECT_EQ(seed, 1);
        }
        EXPECT_EQ(draws(fn, -7, 200), draws(fn, -7, 200));
        EXPECT_NE(draws(fn, -7, 200), draws(fn, -8, 200));
        for (double u : draws(fn, -3, 2000)) {
            EXPECT_GE(u, 0.0);
            EXPECT_LE(u, 1.0);
        }
        EXPECT_EQ(fn(nullptr), -1.0);
    }
    for (double u : draws(tlran0, -3, 2000))
        EXPECT_LT(u, 1.0);
}

TEST(ProcessGenerators, SubtractiveMatchesTheObjectForm)
{
    // tlranmakerobj(5) holds the seed word -5.
    tl::owned<tlrndobj> obj(tlranmakerobj(5));
    int64_t seed = -5;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(tlran3(&seed), tlran3_nonglobal(obj.get())) << i;
}

TEST(ProcessGenerators, SharedSeedIsRedrawnOnlyWhenTheGeneratorChanges)
{
    (void)tlranseed(tlran0);
    // Switching to tlrans: one draw sets the shared seed (non-negative, so no srand), the next is
    // returned; staying with it draws on.
    std::srand(42);
    const double got1 = tlranseed(tlrans), got2 = tlranseed(tlrans);
    std::srand(42);
    (void)std::rand();
    const double want1 = std::rand() / double(RAND_MAX), want2 = std::rand() / double(RAND_MAX);
    EXPECT_EQ(got1, want1);
    EXPECT_EQ(got2, want2);
    EXPECT_EQ(tlranseed(nullptr), -1.0);
}

} // namespace
