/*
 * Checks the byte total of tracked allocations and the net figure counted from a mark. Sizes are
 * compared with a base taken at the start of a test, so blocks still live from elsewhere do not
 * matter; the first test is the exception, as it expects zero outright.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tlmem.h"
#include "tlmem_internal.h"

namespace {

// Must stay the first tracked-allocation test of this program: nothing is tracked yet.
TEST(TrackedMem, QueriesAreZeroBeforeAnyTrackedAllocation)
{
    EXPECT_EQ(tlmemsize(), 0);
    tlmemreset();
    EXPECT_EQ(tlmemnetalloc(), 0);
    gfree(nullptr);
    gfree(tlcalloc(1, 8)); // an untracked block is simply freed
    EXPECT_EQ(tlmemsize(), 0);
}

TEST(TrackedMem, SizesAddUpAndTheMarkSubtracts)
{
    const int64_t base = tlmemsize();
    void *a = galloc(10, 8);
    void *b = galloc(3, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 10 * 8 + 3 * 1 = 83. The mark then hides these bytes: 100 more give a net of 100, and
    // freeing the 80 from before the mark takes it to 20.
    EXPECT_EQ(tlmemsize() - base, 83);
    tlmemreset();
    EXPECT_EQ(tlmemnetalloc(), 0);
    void *c = galloc(1, 100);
    EXPECT_EQ(tlmemnetalloc(), 100);
    gfree(a);
    EXPECT_EQ(tlmemnetalloc(), 20);
    // Refused requests, one negative and one whose product overflows, must leave the total alone:
    // 3 + 100 = 103 below.
    EXPECT_EQ(galloc(-1, 8), nullptr);
    EXPECT_EQ(galloc(INT64_MAX, 2), nullptr);
    void *untracked = tlcalloc(1, 4);
    gfree(untracked);
    EXPECT_EQ(tlmemsize() - base, 103);
    gfree(b);
    gfree(c);
    EXPECT_EQ(tlmemsize(), base);
}

// Random allocations and releases against std::map of address -> size.
TEST(TrackedMem, RandomRunMatchesMap)
{
    const int64_t base = tlmemsize();
    std::mt19937 rng(7);
    std::map<void *, int64_t> live;
    int64_t sum = 0;
    for (int step = 0; step < 3000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            const int64_t n = 1 + static_cast<int64_t>(rng() % 64);
            void *p = galloc(n, 4);
            ASSERT_NE(p, nullptr);
            live[p] = 4 * n;
            sum += 4 * n;
        } else {
            auto it = live.begin();
            std::advance(it, static_cast<long>(rng() % live.size()));
            sum -= it->second;
            gfree(it->first);
            live.erase(it);
        }
        ASSERT_EQ(tlmemsize() - base, sum);
    }
    for (auto &kv : live)
        gfree(kv.first);
    EXPECT_EQ(tlmemsize(), base);
}

} // namespace
