#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "blkoracle.h"
#include "mxfixture.h"
#include "tlblkflt.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrrlst.h"

namespace {

using mxfixture::column;

using Filter = tl::owned<tlblkflt>;
using mxfixture::Mx;

Filter make_filter(const std::vector<double> &h, double level)
{
    return Filter(tlblkflt_init(h.data(), static_cast<int64_t>(h.size()), level));
}

/* Runs x through the filter cut into the given blocks (a last block takes what is left). */
std::vector<double> run(tlblkflt *f, std::vector<double> x, const std::vector<int64_t> &blocks)
{
    size_t at = 0;
    for (int64_t b : blocks) {
        b = std::min<int64_t>(b, static_cast<int64_t>(x.size() - at));
        EXPECT_EQ(tlblkflt_add(f, x.data() + at, b), b > 0 ? 1 : 0);
        at += static_cast<size_t>(b);
    }
    if (at < x.size()) {
        EXPECT_EQ(tlblkflt_add(f, x.data() + at, static_cast<int64_t>(x.size() - at)), 1);
    }
    return x;
}

void expect_values(const std::vector<double> &got, const std::vector<double> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-13) << "sample " << i;
}

TEST(BlockFilter, WorkedExamples)
{
    {
        Filter f = make_filter({0.5, 0.5}, 2.0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->L, 2);
        EXPECT_EQ(_tlblkflt_s_blk_size(f.get()), 4);
        EXPECT_EQ(_tlblkflt_dcval(f.get()), 2.0);
        expect_values(run(f.get(), {2, 4, 4, 0, 0}, {5}), {2, 3, 4, 2, 0});
    }
    {
        Filter f = make_filter({0.5, 0.5}, 2.0);
        expect_values(run(f.get(), {2, 4, 4, 0, 0}, {1, 3, 1}), {2, 3, 4, 2, 0});
    }
    {
        Filter f = make_filter({1, 0, 0}, 0.0);
        const std::vector<double> x = {3, -1, 4, 1, -5, 9, 2, 6, -5, 3, 5};
        expect_values(run(f.get(), x, {4, 7}), x);
    }
}

TEST(BlockFilter, StartsAtItsLevel)
{
    Filter f = make_filter({0.25, 0.5, 1.0}, -2.0);
    tlrrlist *ring = _tlblkflt_s_blk(f.get());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(tlrrlist_listsize(ring), _tlblkflt_s_blk_size(f.get()));
    for (int64_t i = 0; i < tlrrlist_listsize(ring); ++i)
        EXPECT_EQ(*tlrrlist_find(ring, i), -2.0);
    /* First output: level * sum(h) + h(0) * (x(0) - level). */
    double x = 6.0;
    EXPECT_EQ(tlblkflt_add(f.get(), &x, 1), 1);
    EXPECT_NEAR(x, -2.0 * 1.75 + 0.25 * 8.0, 1e-14);
}

TEST(BlockFilter, RefusesBadArgumentsAndTakesEmptyBlocks)
{
    double h[2] = {1, 2};
    EXPECT_EQ(tlblkflt_init(nullptr, 2, 0.0), nullptr);
    EXPECT_EQ(tlblkflt_init(h, 1, 0.0), nullptr);
    EXPECT_EQ(tlblkflt_init(h, 0, 0.0), nullptr);
    EXPECT_EQ(tlblkflt_add(nullptr, h, 2), 0);
    EXPECT_EQ(tlblkflt_replace_imp(nullptr, nullptr, 0), 0);
    EXPECT_EQ(_tlblkflt_s_blk_size(nullptr), 0);
    EXPECT_EQ(_tlblkflt_dcval(nullptr), 0.0);
    EXPECT_EQ(_tlblkflt_s_blk(nullptr), nullptr);
    /* Empty blocks and NULL arrays change nothing. */
    Filter f = make_filter({1, 2}, 1.0);
    tlrrlist *ring = _tlblkflt_s_blk(f.get());
    const int64_t wpos = ring->wpos;
    EXPECT_EQ(tlblkflt_add(f.get(), h, 0), 0);
    EXPECT_EQ(tlblkflt_add(f.get(), nullptr, 5), 0);
    EXPECT_EQ(tlblkflt_add(f.get(), h, -3), 0);
    EXPECT_EQ(ring->wpos, wpos);
    EXPECT_EQ(h[0], 1);
    double x = 1.0;
    tlblkflt_add(f.get(), &x, 1);
    EXPECT_NEAR(x, 3.0, 1e-14);
}

/* The output against numpy for random block schedules: empty blocks, single samples, L-1, L, L+1,
   random lengths and the whole stream as one block all give the exact convolution. */
TEST(BlockFilter, BlockSplitInvariantExactConvolution)
{
    const std::vector<blkoracle::Case> cases = {
        {2, 700, 0.0, 1}, {3, 500, -0.5, 2}, {192, 6000, 1.0, 3}, {4096, 30000, 0.3, 4}};
    const std::vector<blkoracle::Stream> streams = blkoracle::make(cases);
    ASSERT_EQ(streams.size(), cases.size());
    std::mt19937_64 rng(7);
    for (size_t k = 0; k < cases.size(); ++k) {
        const blkoracle::Case &sp = cases[k];
        const blkoracle::Stream &s = streams[k];
        Filter probe = make_filter(s.h, sp.level);
        ASSERT_NE(probe, nullptr);
        const int64_t L = probe->L;
        std::vector<std::vector<int64_t>> schedules = {
            {sp.T}, std::vector<int64_t>(20, 1), {L - 1, L, L + 1, 0, L - 1, L + 1},
            {0, 1, 0, L, 1, 2 * L + 3}, {3 * L + 1}};
        for (int r = 0; r < 4; ++r) {
            std::vector<int64_t> sched;
            for (int64_t done = 0; done < sp.T;) {
                const int64_t pick[] = {0, 1, L - 1, L, L + 1,
                                        static_cast<int64_t>(rng() % (3 * L + 1))};
                sched.push_back(pick[rng() % 6]);
                done += sched.back();
            }
            schedules.push_back(sched);
        }
        for (size_t j = 0; j < schedules.size(); ++j) {
            SCOPED_TRACE("M=" + std::to_string(sp.M) + " schedule " + std::to_string(j));
            Filter f = make_filter(s.h, sp.level);
            std::vector<double> y = run(f.get(), s.x, schedules[j]);
            EXPECT_LE(blkoracle::rel_error(y.data(), s.y, 0, y.size()), 1e-12);
        }
    }
}

TEST(BlockFilter, GradualReplacementExample)
{
    Filter f = make_filter({1, 0}, 0.0);
    EXPECT_EQ(tlblkflt_replace_imp(f.get(), column({0, 1}).get(), 1), 1);
    EXPECT_NE(f->pending, nullptr);
    expect_values(run(f.get(), {1, 2, 3, 4}, {4}), {0, 1, 2, 3});
    EXPECT_EQ(f->pending, nullptr);
    EXPECT_EQ(tlmx_val(f->resp, 0, 0), 0.0);
    EXPECT_EQ(tlmx_val(f->resp, 1, 0), 1.0);
}

/* Two gradual replacements queued together advance side by side, the earlier one first: the
   sample filtered t samples after queueing uses coefficients 0..t of the later one. Checked
   against a direct sum, for two cuttings of the stream. */
TEST(BlockFilter, GradualReplacementsAdvanceSideBySide)
{
    const int64_t M = 6, T = 40;
    std::vector<double> h0(M), h1(M), h2(M), x(T);
    for (int64_t i = 0; i < M; ++i) {
        h0[i] = 1.0 / (i + 1);
        h1[i] = std::cos(0.7 * i);
        h2[i] = -0.5 + 0.1 * i;
    }
    for (int64_t t = 0; t < T; ++t)
        x[t] = std::sin(0.3 * t) + 0.2;
    const double level = 0.4;
    std::vector<double> want(T);
    for (int64_t t = 0; t < T; ++t) {
        double y = 0;
        for (int64_t i = 0; i < M; ++i) {
            const double h = i <= t ? h2[i] : h0[i]; /* the later queued replacement wins */
            y += h * (t - i >= 0 ? x[t - i] : level);
        }
        want[t] = y;
    }
    for (const std::vector<int64_t> &sched : {std::vector<int64_t>{T}, {1, 2, 0, 7, 3, 13}}) {
        Filter f = make_filter(h0, level);
        ASSERT_EQ(tlblkflt_replace_imp(f.get(), column(h1).get(), 1), 1);
        ASSERT_EQ(tlblkflt_replace_imp(f.get(), column(h2).get(), 1), 1);
        EXPECT_EQ(tlListCount(f->pending), 2);
        expect_values(run(f.get(), x, sched), want);
        EXPECT_EQ(f->pending, nullptr);
    }
}

TEST(BlockFilter, ImmediateReplacement)
{
    Filter f = make_filter({1, 0, 0}, 0.0);
    std::vector<double> x = {1, 2, 3};
    tlblkflt_add(f.get(), x.data(), 3);
    ASSERT_EQ(tlblkflt_replace_imp(f.get(), column({0, 1, 1}).get(), 1), 1); /* dropped below */
    Mx h = column({0, 0, 2});
    ASSERT_EQ(tlblkflt_replace_imp(f.get(), h.get(), 0), 1);
    EXPECT_EQ(f->pending, nullptr);
    EXPECT_NE(f->resp, h.get()); /* the filter keeps its own copy */
    /* The history is kept: the next outputs are 2 * x(t - 2) over the stream 1, 2, 3, 4, 5. */
    expect_values(run(f.get(), {4, 5}, {2}), {4, 6});
    /* Replacing by its own response object is accepted. */
    EXPECT_EQ(tlblkflt_replace_imp(f.get(), f->resp, 0), 1);
}

/* A response of another shape is refused and nothing changes: another length, several columns or
   complex values (which would otherwise be taken for a spectrum and stored half-way). */
TEST(BlockFilter, RefusesResponsesOfAnotherShape)
{
    Filter f = make_filter({1, 0, 0}, 0.0);
    tlmx *before = f->resp;
    Mx longer = column({1, 2, 3, 4});
    Mx two_cols(tlmx_newlpk(3, 2, 0, nullptr));
    Mx cmplx(tlmx_newlpk(3, 1, 1, nullptr));
    for (tlmx *bad : {longer.get(), two_cols.get(), cmplx.get()}) {
        for (int64_t gradual : {0, 1}) {
            EXPECT_EQ(tlblkflt_replace_imp(f.get(), bad, gradual), 0);
            EXPECT_EQ(tlblkflt_replace_imp(f.get(), nullptr, gradual), 0);
        }
    }
    EXPECT_EQ(f->resp, before);
    EXPECT_EQ(f->pending, nullptr);
    expect_values(run(f.get(), {5, 6, 7}, {3}), {5, 6, 7});
}

TEST(BlockFilter, CoefficientsToResponse)
{
    Mx taps = column({0.5, -0.25, 0.125});
    Mx r(tlblkflt_coeff_2_r(taps.get(), 4));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(tlmx_rowsize(r.get()), 12);
    ASSERT_EQ(tlmx_colsize(r.get()), 1);
    for (int64_t i = 0; i < 12; ++i) {
        const double want = i == 0 ? 0.5 : i == 4 ? -0.25 : i == 8 ? 0.125 : 0.0;
        EXPECT_EQ(tlmx_val(r.get(), i, 0), want) << i;
    }
    EXPECT_EQ(tlblkflt_coeff_2_r(nullptr, 4), nullptr);
    EXPECT_EQ(tlblkflt_coeff_2_r(taps.get(), 0), nullptr);
    EXPECT_EQ(tlblkflt_coeff_2_r(taps.get(), -2), nullptr);
    EXPECT_EQ(tlblkflt_coeff_2_r(taps.get(), INT64_MAX / 2), nullptr); /* k * rows overflows */
    /* Complex taps give their real parts. */
    Mx ctaps(tlmx_newlpk(2, 1, 1, nullptr));
    tlmx_install(ctaps.get(), 1, 0, {3.0, 4.0});
    Mx cr(tlblkflt_coeff_2_r(ctaps.get(), 1));
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(tlmx_IsCmplx(cr.get()), 0);
    EXPECT_EQ(tlmx_val(cr.get(), 1, 0), 3.0);
}

} // namespace
