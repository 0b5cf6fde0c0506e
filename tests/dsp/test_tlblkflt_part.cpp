// The streaming filter's partitioned convolver: exact convolution (numpy) for host blocks that
// cross every partition and frame boundary in use, for schedules that switch between short and
// long blocks mid-stream, and across response replacements; and the shapes the planner gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "blkoracle.h"
#include "mxfixture.h"
#include "tlblkcost_cxx.h"
#include "tlblkflt.h"
#include "tlblkflt_cxx.h"
#include "tlblkpart_cxx.h"
#include "tlblkpart_internal.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrrlst.h"

namespace {

using mxfixture::column;

using Filter = tl::owned<tlblkflt>;

Filter make_filter(const std::vector<double> &h, double level)
{
    return Filter(tlblkflt_init(h.data(), static_cast<int64_t>(h.size()), level));
}

// Runs x through the filter cut into the blocks of the schedule, repeated until x is used up.
std::vector<double> run_cycled(tlblkflt *f, std::vector<double> x, const std::vector<int64_t> &cycle)
{
    size_t at = 0;
    for (size_t i = 0; at < x.size(); ++i) {
        const int64_t b = std::min<int64_t>(cycle[i % cycle.size()], int64_t(x.size() - at));
        EXPECT_EQ(tlblkflt_add(f, x.data() + at, b), b > 0 ? 1 : 0);
        at += static_cast<size_t>(b);
    }
    return x;
}

// Every block length at which the partitioned convolver of h changes its way: each level's
// block B and each frame's step L, or the longest piece when it sums the taps directly.
std::set<int64_t> boundaries(const std::vector<double> &h)
{
    tl::owned<tlblkpart> part(tlblkpart_new(h.data(), static_cast<int64_t>(h.size()), 0.0));
    std::set<int64_t> sizes;
    for (int64_t i = 0; part && part->nsets > 0 && i < part->sets[0].nlevels; ++i)
        sizes.insert(part->sets[0].levels[i].B);
    for (int64_t j = 0; part && j < part->nframes; ++j)
        sizes.insert(part->frames[j]->L);
    if (part && part->ntaps > 0)
        sizes.insert(part->maxpiece);
    return sizes;
}

// The largest frame step of the partitioned convolver of h (0 without frames).
int64_t largest_frame(const std::vector<double> &h)
{
    tl::owned<tlblkpart> part(tlblkpart_new(h.data(), static_cast<int64_t>(h.size()), 0.0));
    return part && part->nframes ? part->frames[part->nframes - 1]->L : 0;
}

// The ring holds the last N inputs, oldest first.
void expect_ring_holds(tlblkflt *f, const std::vector<double> &x)
{
    tlrrlist *ring = _tlblkflt_s_blk(f);
    const int64_t N = _tlblkflt_s_blk_size(f);
    ASSERT_LE(N, static_cast<int64_t>(x.size()));
    for (int64_t i = 0; i < N; ++i)
        ASSERT_EQ(*tlrrlist_find(ring, i), x[x.size() - N + i]) << "record " << i;
}

// Blocks of 1, P-1, P and P+1 for each partition and frame size P in use, one size at a time and
// all mixed; then schedules that jump between single samples, short blocks and long ones. Each
// against numpy's convolution with the level held before the stream.
TEST(BlockFilterPartitions, ExactAcrossEveryBoundaryAndMixedSchedules)
{
    const std::vector<blkoracle::Case> specs = {{2, 3000, 0.25, 11},    {64, 3000, -1.0, 12},
                                                {65, 3000, 0.5, 13},    {192, 9000, 1.0, 14},
                                                {4096, 70000, 0.3, 15}, {50000, 420000, -0.2, 16}};
    const std::vector<blkoracle::Stream> streams = blkoracle::make(specs);
    ASSERT_EQ(streams.size(), specs.size());
    std::mt19937_64 rng(3);
    for (size_t s = 0; s < specs.size(); ++s) {
        const blkoracle::Case &sp = specs[s];
        const blkoracle::Stream &st = streams[s];
        Filter probe = make_filter(st.h, sp.level);
        ASSERT_NE(probe, nullptr);
        std::vector<std::vector<int64_t>> cycles;
        std::vector<int64_t> all;
        for (int64_t P : boundaries(st.h)) {
            cycles.push_back({1, P - 1, P, P + 1, P - 1, 1, P + 1, P, P});
            all.insert(all.end(), {P + 1, 1, P - 1, P});
        }
        cycles.push_back(all);
        const int64_t L = probe->L, big = std::max<int64_t>(largest_frame(st.h), 4096);
        cycles.push_back({64, 64, 3 * big + 5, 1, 1, 1, 63, 65536, 64, 2 * L + 1, 7});
        cycles.push_back({65536, 1, 65536, 64, 64, 1024, 65535});
        std::vector<int64_t> random;
        for (int i = 0; i < 40; ++i) {
            const int64_t pick[] = {1, 64, 1000, L, big + 1, int64_t(rng() % 70000)};
            random.push_back(pick[rng() % 6]);
        }
        cycles.push_back(random);
        for (size_t c = 0; c < cycles.size(); ++c) {
            SCOPED_TRACE("M=" + std::to_string(sp.M) + " schedule " + std::to_string(c));
            Filter f = make_filter(st.h, sp.level);
            const std::vector<double> y = run_cycled(f.get(), st.x, cycles[c]);
            EXPECT_LE(blkoracle::rel_error(y.data(), st.y, 0, y.size()), 1e-12);
            expect_ring_holds(f.get(), st.x);
        }
    }
}

// y(t) = sum_i h_t(i) x(t - i) with x = level before the stream and h_t the response in force.
std::vector<double> direct_sum(const std::vector<std::vector<double>> &resp_at,
                               const std::vector<double> &x, double level)
{
    std::vector<double> y(x.size());
    for (size_t t = 0; t < x.size(); ++t) {
        const std::vector<double> &h = resp_at[t];
        double acc = 0;
        for (size_t i = 0; i < h.size(); ++i)
            acc += h[i] * (i <= t ? x[t - i] : level);
        y[t] = acc;
    }
    return y;
}

// An immediate and a gradual replacement in the middle of a stream that the partitioned
// convolver serves in short and long blocks: the outputs follow the response in force, sample
// by sample, whatever way each block took.
TEST(BlockFilterPartitions, ReplacementsMidStream)
{
    const int64_t M = 700, T = 9000;
    const double level = 0.4;
    std::vector<double> h0(M), h1(M), h2(M), x(T);
    for (int64_t i = 0; i < M; ++i) {
        h0[i] = std::exp(-double(i) / 90.0) * std::cos(0.11 * double(i));
        h1[i] = std::exp(-double(i) / 40.0) * std::sin(0.05 * double(i) + 0.3);
        h2[i] = (i % 7 == 0 ? 0.3 : -0.01) * std::exp(-double(i) / 300.0);
    }
    for (int64_t t = 0; t < T; ++t)
        x[t] = std::sin(0.37 * double(t)) + 0.25 * std::cos(1.3 * double(t)) + level;
    // Immediate replacement by h1 before sample 3001, gradual one by h2 queued before 6001.
    const int64_t now = 3001, queued = 6001;
    std::vector<std::vector<double>> resp_at(T);
    for (int64_t t = 0; t < T; ++t) {
        if (t < now) {
            resp_at[t] = h0;
        } else if (t < queued) {
            resp_at[t] = h1;
        } else {
            resp_at[t] = h1;
            for (int64_t i = 0; i <= t - queued && i < M; ++i)
                resp_at[t][i] = h2[i];
        }
    }
    const std::vector<double> want = direct_sum(resp_at, x, level);
    const double peak = blkoracle::peak(want);
    const std::vector<std::vector<int64_t>> schedules = {
        {64, 1, 2935, 1, 64, 3000, 1, 63, 2935}, {5000, 1, 1000}, {1, 2, 3}, {4096}};
    for (size_t s = 0; s < schedules.size(); ++s) {
        SCOPED_TRACE("schedule " + std::to_string(s));
        Filter f = make_filter(h0, level);
        std::vector<double> y = x;
        int64_t at = 0;
        for (size_t i = 0; at < T; ++i) {
            int64_t b = std::min<int64_t>(schedules[s][i % schedules[s].size()], T - at);
            if (at < now && at + b > now)
                b = now - at;
            if (at < queued && at + b > queued)
                b = queued - at;
            if (at == now) {
                ASSERT_EQ(tlblkflt_replace_imp(f.get(), column(h1).get(), 0), 1);
            }
            if (at == queued) {
                ASSERT_EQ(tlblkflt_replace_imp(f.get(), column(h2).get(), 1), 1);
            }
            ASSERT_EQ(tlblkflt_add(f.get(), y.data() + at, b), 1);
            at += b;
        }
        EXPECT_EQ(f->pending, nullptr);
        double worst = 0;
        for (int64_t t = 0; t < T; ++t)
            worst = std::max(worst, std::fabs(y[t] - want[t]));
        EXPECT_LE(worst / peak, 1e-12);
    }
}

// The same input cut the same way gives the same output, to the bit.
TEST(BlockFilterPartitions, Deterministic)
{
    std::vector<double> h(3000), x(40000);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = std::exp(-double(i) / 500.0) * std::cos(0.02 * double(i));
    for (size_t t = 0; t < x.size(); ++t)
        x[t] = std::sin(0.3 * double(t));
    const std::vector<int64_t> cycle = {1, 64, 20000, 7, 4096};
    Filter a = make_filter(h, 0.1), b = make_filter(h, 0.1);
    const std::vector<double> ya = run_cycled(a.get(), x, cycle), yb = run_cycled(b.get(), x, cycle);
    for (size_t t = 0; t < x.size(); ++t)
        ASSERT_EQ(ya[t], yb[t]) << t;
}

// A filter fed once (as the models filter a whole response) keeps to the frames of its ring;
// the partitioned convolver joins at the second block, and the stream goes on exactly.
TEST(BlockFilterPartitions, JoinsAtTheSecondBlock)
{
    std::vector<double> h(300), x(5000);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = 1.0 / double(i + 1);
    for (size_t t = 0; t < x.size(); ++t)
        x[t] = std::cos(0.2 * double(t)) + 0.5;
    Filter once = make_filter(h, 0.5), split = make_filter(h, 0.5);
    std::vector<double> whole = x, parts = x;
    ASSERT_EQ(tlblkflt_add(once.get(), whole.data(), 5000), 1);
    EXPECT_EQ(once->part, nullptr);
    ASSERT_EQ(tlblkflt_add(split.get(), parts.data(), 3001), 1);
    EXPECT_EQ(split->part, nullptr);
    ASSERT_EQ(tlblkflt_add(split.get(), parts.data() + 3001, 1999), 1);
    EXPECT_NE(split->part, nullptr);
    double worst = 0;
    for (size_t t = 0; t < x.size(); ++t)
        worst = std::max(worst, std::fabs(whole[t] - parts[t]));
    EXPECT_LE(worst, 1e-12 * blkoracle::peak(whole));
}

// The planner's shapes: levels follow each other without gap from tap 0 past the last tap, each
// later level has a longer block and starts at a multiple of it no earlier than one block in,
// and the frames kept are overlap-save sizes of the convolver that beat the levels.
TEST(BlockFilterPartitions, PlansCoverTheResponse)
{
    for (int64_t M : {1, 2, 63, 64, 65, 129, 1000, 4096, 4097, 50000, 262145, 3000000}) {
        SCOPED_TRACE("M=" + std::to_string(M));
        tlblkpart_shape s;
        ASSERT_EQ(tlblkpart_plan(M, &s), 1);
        ASSERT_GE(s.nlevels, 1);
        ASSERT_LE(s.nlevels, TLBLKPART_MAXLEVELS);
        EXPECT_EQ(s.start[0], 0);
        EXPECT_GE(s.B[0], 64);
        int64_t end = 0;
        for (int64_t i = 0; i < s.nlevels; ++i) {
            EXPECT_EQ(s.B[i] & (s.B[i] - 1), 0);
            EXPECT_EQ(s.start[i], end);
            EXPECT_EQ(s.start[i] % s.B[i], 0);
            if (i > 0) {
                EXPECT_GE(s.start[i], s.B[i]);
                EXPECT_GT(s.B[i], s.B[i - 1]);
            }
            EXPECT_GE(s.K[i], 1);
            end += s.K[i] * s.B[i];
        }
        EXPECT_GE(end, M);
        EXPECT_LT(end - s.K[s.nlevels - 1] * s.B[s.nlevels - 1], M);
        EXPECT_GT(s.level_ns_per_sample, 0.0);
        for (int64_t j = 0; j < s.nframes; ++j) {
            EXPECT_GT(setfftblkfactor(M, s.factor[j]) * double(M), double(M));
            EXPECT_EQ(s.framesize[j], std::llround(setfftblkfactor(M, s.factor[j]) * double(M)));
            EXPECT_LT(tlblkcost_frame_ns(s.framesize[j]) / double(s.framesize[j] - M),
                      s.level_ns_per_sample);
        }
    }
}

// Each set of levels the convolver keeps (first blocks doubling from the plan's, 100, and 125
// doubling) covers the response as the plan's does, its first level starting at tap 0 with the
// block asked for and every later block that block times a power of two.
TEST(BlockFilterPartitions, WiderSetsCoverTheResponse)
{
    std::vector<int64_t> heads;
    for (int64_t B0 = 128; B0 <= 4096; B0 *= 2)
        heads.push_back(B0);
    for (int64_t B0 = 100; B0 <= 3200; B0 *= 2)
        heads.push_back(B0);
    for (int64_t B0 = 125; B0 <= 4000; B0 *= 2)
        heads.push_back(B0);
    for (int64_t M : {2, 65, 208, 1000, 4096, 50000}) {
        for (int64_t B0 : heads) {
            SCOPED_TRACE("M=" + std::to_string(M) + " B0=" + std::to_string(B0));
            tlblkpart_shape s;
            ASSERT_EQ(tlblkpart_plan_from(M, B0, &s), 1);
            EXPECT_EQ(s.B[0], B0);
            EXPECT_EQ(s.nframes, 0);
            int64_t end = 0;
            for (int64_t i = 0; i < s.nlevels; ++i) {
                EXPECT_EQ(s.start[i], end);
                EXPECT_EQ(s.start[i] % s.B[i], 0);
                const int64_t ratio = s.B[i] / B0;
                EXPECT_EQ(s.B[i] % B0, 0);
                EXPECT_EQ(ratio & (ratio - 1), 0);
                if (i > 0) {
                    EXPECT_GE(s.start[i], s.B[i]);
                    EXPECT_GT(s.B[i], s.B[i - 1]);
                }
                end += s.K[i] * s.B[i];
            }
            EXPECT_GE(end, M);
        }
    }
    // First blocks whose transforms need other radices than 2 and 5, or below the plan's.
    tlblkpart_shape s;
    for (int64_t B0 : {96, 32, 120, 3125 * 2, 75})
        EXPECT_EQ(tlblkpart_plan_from(4096, B0, &s), 0) << B0;
    EXPECT_EQ(tlblkpart_plan_from(0, 128, &s), 0);
}

// The convolver's sets: the plan's first block, then ascending those of the first blocks doubling
// from it, 100, and 125 doubling (each below twice the response and at most 4096) that serve calls
// of their first block clearly cheaper than the sets before them and the frames. 128 is never
// worth its cost beside 64, and for 4096 taps the frames serve blocks of 2000 and more.
TEST(BlockFilterPartitions, SetsForCommonHostBlocks)
{
    const std::vector<std::pair<int64_t, std::vector<int64_t>>> cases = {
        {1, {}}, // one tap: summed directly
        {60, {64, 100}},
        {100, {64, 100, 125}},
        {208, {64, 100, 125}},
        {4096, {64, 100, 125, 250, 256, 500, 512, 1000, 1024}},
        {50000, {64, 100, 125, 256, 500, 1024, 4000, 4096}},
    };
    for (const auto &[M, want] : cases) {
        SCOPED_TRACE("M=" + std::to_string(M));
        std::vector<double> h(static_cast<size_t>(M), 0.25);
        tl::owned<tlblkpart> p(tlblkpart_new(h.data(), M, 0.0));
        ASSERT_NE(p, nullptr);
        std::vector<int64_t> got;
        for (int64_t s = 0; s < p->nsets; ++s)
            got.push_back(p->sets[s].levels[0].B);
        EXPECT_EQ(got, want);
    }
}

// A response whose non-zero taps are few (an FFE's three taps a bit apart, or three taps across a
// long response) is summed directly over them, with no set of levels, no frame and so no
// transform; a dense response of as many taps is not. The sums are exact (numpy) in blocks of
// every length up to past the longest piece, and past the history a long response reads.
TEST(BlockFilterPartitions, SparseResponsesSummedDirectly)
{
    std::vector<double> dense(48, 0.01);
    tl::owned<tlblkpart> full(tlblkpart_new(dense.data(), 48, 0.0));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->tapat, nullptr);
    EXPECT_GT(full->nsets, 0);

    struct Case {
        int64_t M;
        int64_t at[3];
    };
    const Case cases[] = {{48, {0, 16, 32}}, {10000, {0, 5000, 9999}}};
    const double value[3] = {-0.2, 0.6, -0.2};
    const int64_t T = 30000;
    std::mt19937_64 rng(9);
    std::normal_distribution<double> noise;
    std::vector<double> x(T);
    for (double &v : x)
        v = 0.5 + noise(rng);
    for (const Case &c : cases) {
        SCOPED_TRACE("M=" + std::to_string(c.M));
        std::vector<double> h(size_t(c.M), 0.0);
        for (int k = 0; k < 3; ++k)
            h[size_t(c.at[k])] = value[k];
        tl::owned<tlblkpart> sparse(tlblkpart_new(h.data(), c.M, 0.0));
        ASSERT_NE(sparse, nullptr);
        EXPECT_NE(sparse->tapat, nullptr);
        EXPECT_EQ(sparse->ntaps, 3);
        EXPECT_EQ(sparse->nsets, 0);
        EXPECT_EQ(sparse->nframes, 0);
        const std::string M = std::to_string(c.M);
        const std::vector<double> want = oracle::run(
            "h = np.zeros(" + M + "); h[[" + std::to_string(c.at[0]) + ", " +
            std::to_string(c.at[1]) + ", " + std::to_string(c.at[2]) + "]] = [-0.2, 0.6, -0.2]\n"
            "x = np.array(" + oracle::list(x) + ")\n"
            "xp = np.concatenate([np.full(" + M + " - 1, 0.5), x])\n"
            "y = np.convolve(xp, h)[" + M + " - 1:" + M + " - 1 + len(x)]\n"
            "print(' '.join(map(repr, y.tolist())))\n");
        ASSERT_EQ(want.size(), x.size());
        for (const std::vector<int64_t> &cycle :
             std::vector<std::vector<int64_t>>{{1, 15, 16, 17}, {4095, 4096, 4097}, {9000, 1, 37}}) {
            Filter f = make_filter(h, 0.5);
            const std::vector<double> y = run_cycled(f.get(), x, cycle);
            for (int64_t i = 0; i < T; ++i)
                ASSERT_NEAR(y[size_t(i)], want[size_t(i)],
                            1e-14 * (1.0 + std::fabs(want[size_t(i)])))
                    << "sample " << i << " schedule from " << cycle[0];
        }
    }
}

// Runs x through a filter made and primed as the models make theirs (history at 0, the level
// taken around it), in the blocks of the schedule: its head once, then its tail repeated.
std::vector<double> run_primed(const std::vector<double> &h, double level, std::vector<double> x,
                               const std::vector<int64_t> &head, const std::vector<int64_t> &tail)
{
    double gain = 0.0;
    Filter f(tl::blkflt_primed(h.data(), static_cast<int64_t>(h.size()), &gain));
    EXPECT_NE(f, nullptr);
    if (!f)
        return x;
    size_t at = 0;
    for (size_t i = 0; at < x.size(); ++i) {
        const int64_t want = i < head.size() ? head[i] : tail[(i - head.size()) % tail.size()];
        const int64_t b = std::min<int64_t>(want, int64_t(x.size() - at));
        EXPECT_EQ(tl::blkflt_around(f.get(), x.data() + at, b, level, gain), 1);
        at += static_cast<size_t>(b);
    }
    return x;
}

// Wherever the host's blocks fall the stream is exact (numpy): a first block of 1, 37, 64 or 1000
// samples, then blocks of one size that the convolver serves on a grid moved to them, with the
// first partition over whole calls, or with a wider set of levels; and schedules that pull the
// convolver between grids and sets at every call.
TEST(BlockFilterPartitions, ExactWhereverTheHostBlocksFall)
{
    const std::vector<blkoracle::Case> specs = {{208, 40000, 0.5, 21}, {4096, 60000, -0.3, 22},
                                                {700, 40000, 0.0, 23}};
    const std::vector<blkoracle::Stream> streams = blkoracle::make(specs);
    ASSERT_EQ(streams.size(), specs.size());
    std::vector<std::pair<std::vector<int64_t>, std::vector<int64_t>>> schedules;
    for (int64_t first : {1, 37, 64, 1000})
        for (int64_t block : {64, 100, 1000, 1024, 2000, 4096})
            schedules.push_back({{first}, {block}});
    schedules.push_back({{37}, {64, 63}});
    schedules.push_back({{1}, {1000, 64}});
    schedules.push_back({{5}, {1, 4096, 37, 1024, 129, 128}});
    schedules.push_back({{1000}, {65, 64, 64, 64, 63, 64, 2000, 100}});
    schedules.push_back({{64}, {256, 255, 257, 512, 1, 1025}});
    schedules.push_back({{37}, {125, 250, 500, 125, 3, 4000}});
    schedules.push_back({{1}, {200, 100, 99, 101, 1000, 999}});
    for (size_t s = 0; s < specs.size(); ++s) {
        const blkoracle::Stream &st = streams[s];
        for (const auto &[head, tail] : schedules) {
            SCOPED_TRACE("M=" + std::to_string(specs[s].M) + " first " +
                         std::to_string(head[0]) + " then " + std::to_string(tail[0]) +
                         (tail.size() > 1 ? ", ..." : ""));
            const std::vector<double> y = run_primed(st.h, specs[s].level, st.x, head, tail);
            EXPECT_LE(blkoracle::rel_error(y.data(), st.y, 0, y.size()), 1e-12);
        }
    }
}

} // namespace
