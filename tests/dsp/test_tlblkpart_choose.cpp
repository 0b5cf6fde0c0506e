// The partitioned convolver's choice of way for a host's calls: after any first call (one that
// leaves the levels behind the stream among them), steady calls of one length settle on the way
// a stream of that length takes from its start (the levels of the set whose blocks suit the
// length, its grid moved to the calls when they are whole blocks of it, or the frames) with at
// most one rebuild of the input spectra in 100 calls; schedules that pull between ways rebuild
// at most at every other call, and no more often than their payback allows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tlblkflt.h"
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
        std::vector<double> v(65536);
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

// Whether the calls start blocks of the grid of the set that serves them: shorter calls start one
// only now and then.
enum Aligned { kOffGrid, kOnGrid, kEither };

TEST(BlockPartChoice, SteadyCallsSettleOnOneWay)
{
    struct Case {
        int64_t M, first, length;
        int64_t way;     // first block of the set that serves the calls, 0 for the frames
        Aligned aligned;
    };
    std::vector<Case> cases = {
        {208, 37, 64, 64, kOnGrid},       {208, 37, 100, 100, kOnGrid},
        {208, 37, 77, 64, kOffGrid},      {208, 37, 1000, 0, kOffGrid},
        {208, 37, 4097, 0, kOffGrid},     {700, 37, 1500, 250, kOnGrid},
        {700, 37, 1471, 0, kOffGrid},     {4096, 37, 64, 64, kOnGrid},
        {4096, 37, 100, 100, kOnGrid},    {4096, 37, 1000, 1000, kOnGrid},
        {4096, 37, 1500, 500, kOnGrid},   {4096, 37, 2000, 1000, kOnGrid},
        {4096, 37, 4096, 1024, kOnGrid},  {4096, 37, 7000, 1000, kOnGrid},
        {4096, 37, 4097, 0, kOffGrid},    {4096, 37, 1471, 512, kOffGrid},
        {4096, 37, 333, 512, kOffGrid},   {4096, 37, 999, 1024, kOffGrid},
    };
    // Short calls after first calls that leave the levels behind the stream (a frame took them,
    // or their first call was too short to rebuild for): the levels come back.
    for (int64_t M : {208, 4096})
        for (int64_t first : {1, 16, 4096, 65536})
            for (int64_t length : {1, 7, 16, 33})
                cases.push_back({M, first, length, 64, kEither});
    for (const Case &c : cases) {
        SCOPED_TRACE("M=" + std::to_string(c.M) + " first call " + std::to_string(c.first) +
                     ", calls of " + std::to_string(c.length));
        Part p = make_part(c.M), fresh = make_part(c.M);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(fresh, nullptr);
        call(p.get(), c.first);
        const int64_t before = p->rebuilds;
        for (int i = 0; i < 100; ++i) {
            call(p.get(), c.length);
            call(fresh.get(), c.length);
        }
        EXPECT_LE(p->rebuilds - before, 1);
        for (int i = 0; i < 20; ++i) {
            if (c.aligned != kEither) {
                EXPECT_EQ(tlblkpart_aligned(p.get()) != 0, c.aligned == kOnGrid);
            }
            call(p.get(), c.length);
            call(fresh.get(), c.length);
            EXPECT_EQ(way_taken(p.get()), c.way);
            EXPECT_EQ(way_taken(fresh.get()), c.way);
        }
        EXPECT_LE(p->rebuilds - before, 1);
    }
}

// The library's streaming filter, fed one sample at a time from its second block on, brings its
// partitioned convolver's levels (left behind when it joins the stream) back within its payback,
// as a stream of 1-sample blocks from its start does.
TEST(BlockPartChoice, OneSampleBlocksOfTheStreamingFilterComeBackToTheLevels)
{
    for (int64_t M : {192, 4096}) {
        SCOPED_TRACE("M=" + std::to_string(M));
        std::vector<double> h(size_t(M), 0.0);
        for (int64_t i = 0; i < M; ++i)
            h[size_t(i)] = std::exp(-double(i) / 100.0) * (i % 3 == 0 ? 1.0 : -0.5);
        tl::owned<tlblkflt> f(tlblkflt_init(h.data(), M, 0.25));
        ASSERT_NE(f, nullptr);
        std::vector<double> x(300, 0.25);
        ASSERT_EQ(tlblkflt_add(f.get(), x.data(), 37), 1);
        for (int64_t i = 37; i < 300; ++i)
            ASSERT_EQ(tlblkflt_add(f.get(), x.data() + i, 1), 1);
        ASSERT_NE(f->part, nullptr);
        EXPECT_EQ(way_taken(f->part), 64);
        EXPECT_EQ(f->part->rebuilds, 1);
    }
}

// The choice itself, from the state a stream leaves: the way names the set or frame that filters
// the piece and its cost, the rebuild it waits for is named beside it with its payback, and a
// frame is compared with the set in use, not with the set a rebuild would make. Choosing changes
// nothing.
TEST(BlockPartChoice, ChoiceNamesTheWayThatFiltersAndTheRebuildItWaitsFor)
{
    Part p = make_part(4096);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        call(p.get(), 64);
    ASSERT_TRUE(p->synced);
    ASSERT_EQ(p->sets[p->inuse].cost.first, 64);
    auto first_of = [&](int64_t s) { return s < 0 ? int64_t{-1} : p->sets[s].cost.first; };
    auto inuse_ns = [&](int64_t c, int64_t piece) {
        return tlblkpart_set_ns_per_sample(&p->sets[p->inuse].cost, c, tlblkpart_aligned(p.get())) *
               double(piece);
    };
    const int64_t rebuilds = p->rebuilds, t = p->t;

    struct Case {
        int64_t count, whole;
        int64_t kind;    // the way that filters the piece
        int64_t rebuild; // first block of the set to rebuild, -1 for none
    };
    const Case cases[] = {
        {64, 1, TLBLKPART_LEVELS, -1},   {64, 0, TLBLKPART_LEVELS, -1},
        {4096, 1, TLBLKPART_FRAME, 1024}, {4096, 0, TLBLKPART_FRAME, -1},
        {1000, 1, TLBLKPART_LEVELS, 1000}, {100, 1, TLBLKPART_LEVELS, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.whole ? " samples, a call" : " samples left"));
        const tlblkpart_way way = tlblkpart_choose(p.get(), c.count, c.whole);
        EXPECT_EQ(way.kind, c.kind);
        EXPECT_EQ(first_of(way.rebuild), c.rebuild);
        if (c.rebuild < 0) {
            EXPECT_EQ(way.payback, TLBLKPART_NEVER);
        } else {
            EXPECT_GE(way.payback, 2);
            EXPECT_LT(way.payback, 1000);
        }
        if (way.kind == TLBLKPART_LEVELS) {
            EXPECT_EQ(way.index, p->inuse);
            EXPECT_DOUBLE_EQ(way.ns, inuse_ns(c.count, way.piece));
        } else {
            const tlfftblkconv *frame = p->frames[way.index];
            EXPECT_EQ(way.piece, std::min(c.count, frame->L));
            EXPECT_LT(way.ns * double(c.count) / double(way.piece), inuse_ns(c.count, c.count));
        }
    }
    EXPECT_EQ(p->rebuilds, rebuilds);
    EXPECT_EQ(p->t, t);

    // Levels left behind the stream: a call's first piece goes through a frame, and names the
    // rebuild that brings the levels back once paid; later pieces of the call name none.
    std::vector<double> more(10, 0.0);
    tlblkpart_pass(p.get(), more.data(), 10);
    ASSERT_FALSE(p->synced);
    const tlblkpart_way first = tlblkpart_choose(p.get(), 1, 1);
    EXPECT_EQ(first.kind, TLBLKPART_FRAME);
    EXPECT_EQ(first_of(first.rebuild), 64);
    EXPECT_GE(first.payback, 2);
    EXPECT_LT(first.payback, 1000);
    const tlblkpart_way later = tlblkpart_choose(p.get(), 1, 0);
    EXPECT_EQ(later.kind, TLBLKPART_FRAME);
    EXPECT_EQ(later.rebuild, -1);
}

TEST(BlockPartChoice, AlternatingCallsRebuildAtMostEveryOtherCall)
{
    struct Schedule {
        std::vector<int64_t> calls;
        int64_t per; // at most one rebuild per this many calls
    };
    const Schedule schedules[] = {
        {{4097, 64}, 2},   {{1000, 64}, 2},   {{64, 63}, 2},           {{1, 4096, 37}, 2},
        {{125, 250, 500, 3, 4000}, 2},        {{8000, 100}, 2},
        // Two calls of each length: only a rebuild whose payback is two calls is made, one per
        // pair at most; one made at the first call of every pair doubles the count.
        {{1000, 1000, 64, 64}, 4},
    };
    for (int64_t M : {208, 4096}) {
        for (const Schedule &s : schedules) {
            SCOPED_TRACE("M=" + std::to_string(M) + " schedule from " + std::to_string(s.calls[0]));
            Part p = make_part(M);
            ASSERT_NE(p, nullptr);
            const int64_t calls = 120;
            for (int64_t i = 0; i < calls; ++i)
                call(p.get(), s.calls[size_t(i) % s.calls.size()]);
            EXPECT_LE(p->rebuilds, calls / s.per + 1);
        }
    }
}

} // namespace
