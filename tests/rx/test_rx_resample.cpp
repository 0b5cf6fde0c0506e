#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZORBIK_Rx_internal.h"
#include "mxfixture.h"
#include "tlfilt.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::column;

tl::owned<tlmx> table(double t0, double step, const std::vector<double> &v)
{
    tlmx *m = tlmx_newlpk(static_cast<int64_t>(v.size()), 2, 0, nullptr);
    for (size_t i = 0; i < v.size(); ++i) {
        tlmx_installr(m, static_cast<int64_t>(i), 0, t0 + static_cast<double>(i) * step);
        tlmx_installr(m, static_cast<int64_t>(i), 1, v[i]);
    }
    return tl::owned<tlmx>(m);
}

double sum(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

// Positions are first + i * step, and the last abscissa is reached even when rounding puts the
// last position a hair beyond it; equal steps keep the table's values.
TEST(RxResample, EqualStepsKeepValuesAndTheLastSample)
{
    const double dt = 0.1; // 0.1 * i accumulates rounding; i * 0.1 does not reach 0.7 exactly
    std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8};
    auto t = table(0.0, dt, v);
    tl::owned<tlmx> r(amirx_resample(t.get(), 0, dt));
    ASSERT_TRUE(r);
    EXPECT_EQ(column(r.get(), 1), v);
    EXPECT_EQ(tlmx_val(r.get(), 7, 0), 7 * dt);
    tl::owned<tlmx> only(amirx_resample(t.get(), 1, dt));
    EXPECT_EQ(tlmx_colsize(only.get()), 1);
    EXPECT_EQ(column(only.get(), 0), v);
}

// A table on another step is brought to the sample interval keeping its area: the taps sum to
// the table's sum, whatever the ratio of the steps.
TEST(RxResample, OtherStepsKeepTheArea)
{
    std::vector<double> h;
    for (int i = 0; i < 400; ++i)
        h.push_back(std::exp(-0.03 * i) * std::cos(0.2 * i));
    for (double ratio : {0.5, 1.0 / 3.0, 0.37, 2.0, 2.6, 1.0 + 1e-6}) {
        auto t = table(0.0, ratio, h);
        tl::owned<tlmx> r(amirx_resample(t.get(), 1, 1.0));
        ASSERT_TRUE(r) << ratio;
        EXPECT_NEAR(sum(column(r.get(), 0)), sum(h), 1e-12 * std::fabs(sum(h)) + 1e-14) << ratio;
    }
    // Twice finer: each tap is the sum of the two table samples around it (halves at the edges).
    auto fine = table(0.0, 0.5, {4, 2, 2, 2, 2});
    tl::owned<tlmx> r(amirx_resample(fine.get(), 1, 1.0));
    EXPECT_EQ(column(r.get(), 0), (std::vector<double>{5, 4, 3}));
}

TEST(RxResample, RefusesBrokenSteps)
{
    auto t = table(0.0, 1.0, {1, 2, 3});
    EXPECT_EQ(amirx_resample(t.get(), 1, 0.0), nullptr);
    EXPECT_EQ(amirx_resample(t.get(), 1, -1.0), nullptr);
    EXPECT_EQ(amirx_resample(t.get(), 1, NAN), nullptr);
    EXPECT_EQ(amirx_resample(t.get(), 1, 1e-300), nullptr);
    EXPECT_EQ(amirx_resample(nullptr, 1, 1.0), nullptr);
}

// The channel filter is the plain convolution of the input with the equalizer's taps, the input
// before its first sample taken as 0, cut to the input's length.
TEST(RxFilter, ConvolvesWithTheEqualizer)
{
    auto x = table(0.0, 1.0, {1, 0, 0, 2, 0, 0, 0, 0});
    auto h = table(0.0, 1.0, {0.5, 0.25, 0.125});
    tl::owned<tlmx> y(amirx_filter(x.get(), h.get(), 1.0));
    ASSERT_TRUE(y);
    EXPECT_EQ(column(y.get(), 0), column(x.get(), 0));
    std::vector<double> want = {0.5, 0.25, 0.125, 1.0, 0.5, 0.25, 0, 0};
    std::vector<double> got = column(y.get(), 1);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-15) << i;
    // A single-tap equalizer scales.
    auto g = table(0.0, 1.0, {3.0});
    tl::owned<tlmx> s(amirx_filter(x.get(), g.get(), 1.0));
    ASSERT_TRUE(s);
    EXPECT_NEAR(tlmx_val(s.get(), 3, 1), 6.0, 1e-15);
}

// The equalizer's impulse table: 2R rows at step 1 / (2 * span), summing to Re H(0).
TEST(RxImpulse, FrequencyTableBecomesImpulseTable)
{
    tl::owned<tlmx> f(tlflt_rdnrup_polezero(6, 2e9, 1e10, 2048, 0, 0, 0));
    tl::owned<tlmx> imp(tlfilt_2imp(f.get()));
    ASSERT_TRUE(imp);
    EXPECT_EQ(tlmx_rowsize(imp.get()), 4096);
    EXPECT_EQ(tlmx_colsize(imp.get()), 2);
    EXPECT_NEAR(tlmx_val(imp.get(), 1, 0), 5e-11, 1e-24);
    EXPECT_NEAR(sum(column(imp.get(), 1)), tlmx_val(f.get(), 0, 1), 1e-12);
}

TEST(RxImpulse, StepTablesAndCopies)
{
    auto step = table(0.0, 0.5, {0, 0.5, 1, 1});
    tl::owned<tlmx> d(tlfilt_2imp(step.get()));
    EXPECT_EQ(column(d.get(), 1), (std::vector<double>{0, 1, 1, 0}));
    tl::owned<tlmx> nd(_tlfilt_2imp(step.get(), 1));
    EXPECT_EQ(column(nd.get(), 1), (std::vector<double>{0, 0.5, 0.5, 0}));
    auto bump = table(0.0, 1.0, {0, 1, 0});
    tl::owned<tlmx> c(tlfilt_2imp(bump.get()));
    EXPECT_EQ(column(c.get(), 1), (std::vector<double>{0, 1, 0}));
    auto one = table(0.0, 1.0, {5});
    tl::owned<tlmx> o(tlfilt_2imp(one.get()));
    EXPECT_EQ(column(o.get(), 1), (std::vector<double>{5}));

    // Narrow pulses: times 1, 1.5, 4 with width 1 give rows at 0, 1, 2, 3.
    tl::owned<tlmx> s(tlmx_newlpk(3, 2, 0, nullptr));
    const double t[] = {1, 1.5, 4}, y[] = {0, 1, 1};
    for (int i = 0; i < 3; ++i) {
        tlmx_installr(s.get(), i, 0, t[i]);
        tlmx_installr(s.get(), i, 1, y[i]);
    }
    tl::owned<tlmx> p(_tlfilt_nonuniformstep_2_narrowpul(s.get(), 1.0, 0, 0.0));
    ASSERT_TRUE(p);
    EXPECT_EQ(column(p.get(), 0), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_NEAR(sum(column(p.get(), 1)), 1.0, 1e-15);
    EXPECT_EQ(_tlfilt_nonuniformstep_2_narrowpul(s.get(), 0.0, 0, 1.0), nullptr);
    EXPECT_EQ(_tlfilt_nonuniformstep_2_narrowpul(s.get(), -1.0, 0, 1.0), nullptr);
}

// The pulses reach the step's end whenever it lies on the grid up to rounding, so they always sum
// to the whole rise.
TEST(RxResample, NarrowPulsesKeepTheLastIncrement)
{
    struct Case {
        double span, width;
        int64_t rows;
        double sum; // the ramp from 0 to 1 over the span, reached at the last position
    };
    const Case cases[] = {{0.7, 0.1, 8, 1.0},        {0.3, 0.1, 4, 1.0}, {1.0, 0.1, 11, 1.0},
                          {0.75, 0.1, 8, 0.7 / 0.75}, {4.0, 1.0, 5, 1.0}};
    for (const Case &c : cases) {
        tl::owned<tlmx> s(tlmx_newlpk(2, 2, 0, nullptr));
        tlmx_installr(s.get(), 1, 0, c.span);
        tlmx_installr(s.get(), 1, 1, 1.0);
        tl::owned<tlmx> p(_tlfilt_nonuniformstep_2_narrowpul(s.get(), c.width, 0, 1.0));
        ASSERT_TRUE(p);
        EXPECT_EQ(tlmx_rowsize(p.get()), c.rows) << c.span;
        EXPECT_NEAR(sum(column(p.get(), 1)), c.sum, 1e-12) << c.span;
    }
}

} // namespace
