// Tap limits by rescaling the whole column, and driver weights of parallel current branches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mxfixture.h"
#include "tlpda.h"

namespace {

using namespace mxfixture;

// A tap beyond its limit scales every row, and the next row is tested on the scaled values. In the
// first case row 0 scales by 0.44 / 0.5 = 0.88, so row 1 holds 1.056, still above 1, and a
// division by 1.056 follows. In the last case the third limit reads 0, so its scale of 0 clears
// the column.
TEST(TapLimits, RowsTestedInOrderOnTheRescaledColumn)
{
    struct Case {
        const char *name;
        Col taps, limits, want;
    };
    const Case cases[] = {
        {"two rescalings", {-0.5, 1.2, -0.3}, {-0.44, 1, -0.56},
         {-0.5 * 0.88 / 1.056, 1.0, -0.3 * 0.88 / 1.056}},
        {"within limits", {-0.2, 0.6, -0.2}, {-0.44, 1, -0.56}, {-0.2, 0.6, -0.2}},
        {"opposite sign to a negative limit untested", {0.3, 0.1}, {-0.2, 1}, {0.3, 0.1}},
        {"negative tap under a positive limit", {-1.5, 0.3}, {1, 1}, {-1.0, 0.2}},
        {"first row rescales the whole column", {0.1, 2.0}, {0.05, 1}, {0.05, 1.0}},
        {"missing limit reads 0", {0.1, 0.2, 0.3}, {1, 1}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        Mx taps = real({c.taps}), limits = real({c.limits});
        tlpda_lffelmtcoeff(limits.get(), taps.get());
        expect_near(column(taps.get(), 0), c.want, 1e-15);
        if (HasFailure())
            FAIL() << c.name;
    }
    Mx taps = real({{-0.5, 1.2}});
    tlpda_lffelmtcoeff(nullptr, taps.get());
    expect_near(column(taps.get(), 0), {-0.5, 1.2}, 0.0);
    // Null limits only have to return here; no result is checked.
    tlpda_lffelmtcoeff(taps.get(), nullptr);
}

// With r = a / b a tap c becomes sign(c) (1 - r) |c| / (1 - |c| r). For c = 0.6 and r = 0.25 that
// is 0.45 / 0.85, about 0.529. None of these r values makes |c| r equal to 1.
TEST(TapLimits, DriverWeights)
{
    const Col taps = {-0.3, 0.0, 0.6, 1.0, -1.0};
    for (double r : {0.0, 0.25, -0.5, 2.0}) {
        Mx t = real({taps});
        Mx w(tlpda_coeff2nmoscoeff(t.get(), r * 4.0, 4.0));
        ASSERT_NE(w.get(), nullptr) << r;
        Col want;
        for (double c : taps)
            want.push_back(std::copysign(1.0, c) * (1 - r) * std::fabs(c) / (1 - std::fabs(c) * r));
        expect_near(column(w.get(), 0), want, 1e-15);
        EXPECT_EQ(tlmx_val(w.get(), 3, 0), 1.0) << "a tap of 1 stays 1, r " << r;
        Mx w2(tlpda_coeff2nmoscoeff2(t.get(), r, 4.0, 4.0));
        expect_near(column(w2.get(), 0), want, 1e-15);
    }
    Mx t = real({taps});
    Mx same(tlpda_coeff2nmoscoeff(t.get(), 0.0, 3.0));
    expect_near(column(same.get(), 0), taps, 0.0);
}

// Each case has a tap outside -1..1 or a division by zero: 0.5 x 2 = 1 leaves a denominator of 0,
// and r = 1 with a tap of 1 gives 0 / 0.
TEST(TapLimits, DriverWeightsRefused)
{
    struct Case {
        const char *name;
        Col taps;
        double a, b;
    };
    const Case cases[] = {
        {"tap above 1", {0.5, 1.01}, 0.1, 1.0},
        {"tap below -1", {-1.5}, 0.1, 1.0},
        {"b of 0", {0.5, 0.0}, 0.1, 0.0},
        {"|c| r = 1", {0.5}, 2.0, 1.0},
        {"r = 1 with a tap of 1", {1.0}, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        Mx t = real({c.taps});
        EXPECT_EQ(tlpda_coeff2nmoscoeff(t.get(), c.a, c.b), nullptr) << c.name;
    }
    EXPECT_EQ(tlpda_coeff2nmoscoeff(nullptr, 0.1, 1.0), nullptr);
}

} // namespace
