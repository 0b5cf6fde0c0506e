// The partitioned convolver's choice of way for a host's calls: after a first call of 37 samples,
// steady calls of one length settle on one way (the levels of the set whose blocks suit the
// length, its grid moved to the calls when they are whole blocks of it, or the frames) with at
// most one rebuild of the input spectra in 100 calls; schedules that pull between ways rebuild
// at most at every other call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tlblkpart_cxx.h"
#include "tlblkpart_internal.h"
#include "tlobj_cxx.h"

namespace {

using Part = tl::owned<tlblkpart>;

// A decaying random response of M taps, as an equalizer's.
Part make_part(int64_t M)
{
    std::mt19937_64 rng(static_cast<uint64_t>(M));
    std::normal_distribution<double> normal;
    std::vector<double> h(static_cast<size_t>(M));
    for (int64_t i = 0; i < M; ++i)
        h[size_t(i)] = normal(rng) * std::exp(-double(i) / (double(M) / 4.0 + 1.0));
    return Part(tlblkpart_new(h.data(), M, 0.0));
}

// Feeds one call of n samples of noise.
void call(tlblkpart *p, int64_t n)
{
    static std::vector<double> x = [] {
        std::mt19937_64 rng(5);
        std::normal_distribution<double> normal;
        std::vector<double> v(8192);
        for (double &s : v)
            s = normal(rng);
        return v;
    }();
    ASSERT_LE(n, static_cast<int64_t>(x.size()));
    std::vector<double> block(x.begin(), x.begin() + n);
    ASSERT_EQ(tlblkpart_filter(p, block.data(), n), 1);
}

// First block of the set the levels use, or 0 when the call's first piece went through a frame.
int64_t way_taken(const tlblkpart *p)
{
    return p->way.kind == TLBLKPART_FRAME ? 0 : p->sets[p->inuse].cost.first;
}

TEST(BlockPartChoice, SteadyCallsSettleOnOneWay)
{
    struct Case {
        int64_t M, length;
        int64_t way;  // first block of the set that serves the calls, 0 for the frames
        bool aligned; // the calls start blocks of that set's grid
    };
    const Case cases[] = {
        {208, 64, 64, true},      {208, 100, 100, true},     {208, 77, 64, false},
        {208, 1000, 0, false},    {208, 4097, 0, false},     {700, 1500, 250, true},
        {700, 1471, 0, false},    {4096, 64, 64, true},      {4096, 100, 100, true},
        {4096, 1000, 1000, true}, {4096, 1500, 500, true},   {4096, 2000, 1000, true},
        {4096, 4096, 1024, true}, {4096, 7000, 1000, true},  {4096, 4097, 0, false},
        {4096, 1471, 512, false}, {4096, 333, 512, false},   {4096, 999, 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("M=" + std::to_string(c.M) + " calls of " + std::to_string(c.length));
        Part p = make_part(c.M);
        ASSERT_NE(p, nullptr);
        call(p.get(), 37);
        const int64_t before = p->rebuilds;
        for (int i = 0; i < 100; ++i)
            call(p.get(), c.length);
        EXPECT_LE(p->rebuilds - before, 1);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(tlblkpart_aligned(p.get()) != 0, c.aligned);
            call(p.get(), c.length);
            EXPECT_EQ(way_taken(p.get()), c.way);
        }
        EXPECT_LE(p->rebuilds - before, 1);
    }
}

TEST(BlockPartChoice, AlternatingCallsRebuildAtMostEveryOtherCall)
{
    const std::vector<std::vector<int64_t>> schedules = {
        {4097, 64}, {1000, 64}, {64, 63}, {1, 4096, 37}, {125, 250, 500, 3, 4000}, {8000, 100}};
    for (int64_t M : {208, 4096}) {
        for (const std::vector<int64_t> &s : schedules) {
            SCOPED_TRACE("M=" + std::to_string(M) + " schedule from " + std::to_string(s[0]));
            Part p = make_part(M);
            ASSERT_NE(p, nullptr);
            const int64_t calls = 120;
            for (int64_t i = 0; i < calls; ++i)
                call(p.get(), s[size_t(i) % s.size()]);
            EXPECT_LE(p->rebuilds, calls / 2 + 1);
        }
    }
}

} // namespace
