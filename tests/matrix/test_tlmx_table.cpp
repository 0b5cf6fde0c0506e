/*
 * Checks matrices used as lookup tables, where one column is the axis and the others hold data:
 * interpolation and end rules for real and complex data, derivative, area and column searches, and
 * the orders of complex numbers. Expected values come from closed forms, or from numpy and scipy
 * for random axes. The interpolation mode is stored in the matrix and stays set, so tests that
 * need two modes check the default one first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::cd;
using mxfixture::Mx;

const double kPi = 3.14159265358979323846;

// Two-column real table (axis, data).
tlmx *table(const std::vector<double> &x, const std::vector<double> &y, uint32_t kind = TLMX_LPK)
{
    // Interleaves the two columns into row order; y must be at least as long as x.
    std::vector<double> v;
    for (size_t i = 0; i < x.size(); ++i) {
        v.push_back(x[i]);
        v.push_back(y[i]);
    }
    return mxfixture::make_real(static_cast<int64_t>(x.size()), 2, v, kind);
}

// One lookup with its expected value and the rows around x. lo and hi are equal on an exact hit,
// -1 and 0 before the first row, and n - 1 and n past the last of n rows, so either can lie
// outside the table.
struct Lookup {
    double x;
    int64_t extrapolate;
    double want;
    int64_t lo, hi;
};

void check_lookups(tlmx *t, const std::vector<Lookup> &cases)
{
    for (const Lookup &k : cases) {
        SCOPED_TRACE(testing::Message() << "x " << k.x << " extrapolate " << k.extrapolate);
        // 99 is no row of these tables, so a lookup that leaves lo or hi unset fails the checks
        // below.
        int64_t lo = 99, hi = 99;
        EXPECT_DOUBLE_EQ(_tlmxtbl_predictr(t, k.x, 0, 1, k.extrapolate, &lo, &hi), k.want);
        EXPECT_EQ(lo, k.lo);
        EXPECT_EQ(hi, k.hi);
    }
}

TEST(MatrixTable, RisingAndFallingAxesWithEndRules)
{
    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE}) {
        Mx up(table({0, 1, 2, 3}, {10, 20, 30, 40}, kind));
        // At 2.5 the value is halfway between 30 and 40. At 5 the last slope of 10 per unit runs
        // on for 2 units, 40 + 20 = 60, while without extrapolation 40 is held.
        check_lookups(up.get(), {{2.5, 0, 35, 2, 3},
                                 {-1, 0, 10, -1, 0},
                                 {-1, 1, 0, -1, 0},
                                 {5, 0, 40, 3, 4},
                                 {5, 1, 60, 3, 4},
                                 {2, 1, 30, 2, 2},
                                 {0, 0, 10, 0, 0},
                                 {3, 0, 40, 3, 3}});
        Mx down(table({3, 2, 1, 0}, {40, 30, 20, 10}, kind));
        // Before and after follow the row order, not the size of x: 4 lies before row 0 of the
        // falling axis, so lo is -1 and the extrapolated value is 40 + 10 = 50.
        check_lookups(down.get(), {{2.5, 0, 35, 0, 1},
                                   {4, 0, 40, -1, 0},
                                   {4, 1, 50, -1, 0},
                                   {-2, 1, -10, 3, 4},
                                   {-2, 0, 10, 3, 4},
                                   {1, 0, 20, 2, 2}});
        // Held values: the row with the lower index, whichever way the axis runs.
        tlmx_set_interpol_off(up.get());
        tlmx_set_interpol_off(down.get());
        // With interpolation off the extrapolate flag has no effect: 5 gives 40, not 60. At 2.5
        // the rising table gives row 2 (30) and the falling one row 0 (40).
        check_lookups(up.get(), {{2.5, 0, 30, 2, 3}, {-1, 1, 10, -1, 0}, {5, 1, 40, 3, 4}});
        check_lookups(down.get(), {{2.5, 0, 40, 0, 1}, {4, 1, 40, -1, 0}, {-2, 1, 10, 3, 4}});
    }
    EXPECT_EQ(tlmx_set_interpol_off(nullptr), 0);
}

TEST(MatrixTable, SingleValueAxesNeverExtrapolate)
{
    Mx one(table({2}, {7}));
    // First and last axis values are equal, so the axis counts as a single value although the
    // middle row differs. Even x = 3, which lies between rows 0 and 1, gives the first row's 3 and
    // not 3.5.
    Mx flat(table({1, 5, 1}, {3, 4, 6}));
    for (double x : {-10.0, 1.0, 3.0, 10.0}) {
        check_lookups(one.get(), {{x, 1, 7, 0, 0}});
        check_lookups(flat.get(), {{x, 1, 3, 0, 0}});
    }
}

// Extrapolating from end rows that share an axis value holds the end value instead of
// dividing by zero.
TEST(MatrixTable, EndRowsOnOneAxisValueHoldTheEndValue)
{
    // The end pairs are (0, 5), (0, 6) and (2, 8), (2, 9). Below the axis the outermost value 5 is
    // held, above it 9, never the inner 6 or 8.
    Mx t(table({0, 0, 1, 2, 2}, {5, 6, 7, 8, 9}));
    EXPECT_EQ(_tlmxtbl_predict01r(t.get(), -1, 1), 5);
    EXPECT_EQ(_tlmxtbl_predict01r(t.get(), 3, 1), 9);
    // The row form puts the requested position 3 in the axis column, not the last axis value 2,
    // and holds only the data.
    Mx row(tlmxtbl_predictmx0(t.get(), {3, 0}, 1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tlmx_val(row.get(), 0, 0), 3);
    EXPECT_EQ(tlmx_val(row.get(), 0, 1), 9);
}

// Random non-uniform rising and falling axes: inside against numpy.interp, outside against the
// line through the two end rows (scipy's interp1d with extrapolation) and the held end values.
TEST(MatrixTable, LinearLookupsAgainstNumpy)
{
    // A fixed seed repeats the generator's sequence, so a failing case can be run again.
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> u(0.1, 1.0), y(-5, 5);
    std::vector<double> ax, ay, xs;
    double x = -2;
    for (int i = 0; i < 40; ++i) {
        ax.push_back(x);
        ay.push_back(y(gen));
        // Steps of at least 0.1 keep the axis strictly rising, as the slopes and the previous-row
        // comparison need.
        x += u(gen);
    }
    // Queries reach up to 3 beyond either end, so both end rules are exercised.
    std::uniform_real_distribution<double> q(ax.front() - 3, ax.back() + 3);
    for (int i = 0; i < 200; ++i)
        xs.push_back(q(gen));
    // An exact hit on a row, which random queries would hardly produce.
    xs.push_back(ax[7]);
    // The script prints three runs of n values each: linear with held ends, linear with
    // extrapolation, and previous row with held ends. They are read below at i, n + i and 2n + i.
    std::vector<double> want = oracle::run(
        "from scipy.interpolate import interp1d\nax=np.array(" + oracle::list(ax) + ")\nay=np.array(" +
        oracle::list(ay) + ")\nxs=np.array(" + oracle::list(xs) + R"()
out=list(np.interp(xs, ax, ay)) + list(interp1d(ax, ay, fill_value="extrapolate")(xs))
out+=list(interp1d(ax, ay, kind="previous", bounds_error=False, fill_value=(ay[0], ay[-1]))(xs))
print(' '.join(repr(float(v)) for v in out))
)");
    ASSERT_EQ(want.size(), 3 * xs.size());
    const size_t n = xs.size();
    // The same table with its rows reversed gives the same values (but not when held).
    std::vector<double> rx(ax.rbegin(), ax.rend()), ry(ay.rbegin(), ay.rend());
    Mx up(table(ax, ay)), down(table(rx, ry));
    for (size_t i = 0; i < n; ++i) {
        for (tlmx *t : {up.get(), down.get()}) {
            EXPECT_NEAR(_tlmxtbl_predict01r(t, xs[i], 0), want[i], 1e-12);
            // The bound is wider than for held ends because a query 3 beyond end rows as close as
            // 0.1 enlarges rounding errors up to about thirtyfold.
            EXPECT_NEAR(_tlmxtbl_predict01r(t, xs[i], 1), want[n + i], 1e-11);
        }
    }
    // Only the rising table is compared: the held row is the one with the lower index, which on
    // the reversed table is the larger axis value, whereas "previous" takes the smaller.
    tlmx_set_interpol_off(up.get());
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(_tlmxtbl_predict01r(up.get(), xs[i], 1), want[2 * n + i]);
}

// Complex tables: magnitude/phase by default (the shorter way round), linear in mode 1.
TEST(MatrixTable, ComplexTablesByMagnitudeAndPhase)
{
    // Phases of 170 and -170 degrees are 20 degrees apart through 180, so the midpoint is -1. Its
    // phase may come out as pi or -pi, hence the fabs. Straight averaging would give a magnitude
    // of only about 0.985.
    const double a = 170 * kPi / 180;
    Mx t(mxfixture::make(2, 2, {0, std::polar(1.0, a), 1, std::polar(1.0, -a)}, true));
    tlcmplx mid = _tlmxtbl_predict01(t.get(), {0.5, 0}, 0);
    EXPECT_NEAR(std::abs(cd(mid.re, mid.im)), 1, 1e-15);
    EXPECT_NEAR(std::fabs(std::arg(cd(mid.re, mid.im))), kPi, 1e-14);

    // Closed form between and beyond the rows: magnitude and unwrapped phase on straight lines.
    Mx g(mxfixture::make(3, 2, {1, std::polar(2.0, 3.0), 2, std::polar(4.0, -3.0), 4,
                                std::polar(1.0, -2.0)},
                         true));
    struct Case {
        double x;
        int64_t extrapolate;
        double mag, phase;
    };
    const double up = -3.0 + 2 * kPi; // -3 unwrapped next to 3
    // At 5 the last two rows run on: magnitude 1 - 3/2 = -0.5 and phase -2 + 0.5 = -1.5.
    // Extrapolated magnitudes can therefore become negative and are not clipped. At 0 the first
    // two rows give magnitude 2 - 2 = 0.
    const Case cases[] = {{1.25, 0, 2.5, 3 + 0.25 * (up - 3)},
                          {3, 0, 2.5, -2.5},
                          {0, 1, 0, 3 - (up - 3)},
                          {0, 0, 2, 3},
                          {5, 1, -0.5, -1.5}};
    for (const Case &k : cases) {
        tlcmplx z = _tlmxtbl_predict01(g.get(), {k.x, 0}, k.extrapolate);
        // Written as a product because std::polar is undefined for a negative magnitude.
        cd want = k.mag * std::exp(cd(0, k.phase));
        EXPECT_NEAR(z.re, want.real(), 1e-14) << k.x;
        EXPECT_NEAR(z.im, want.imag(), 1e-14) << k.x;
    }
    // Positions are the magnitudes of the axis values: at 0.5 between -1 and 2 the magnitude
    // follows the line through (1, 1) and (2, 4).
    Mx s(mxfixture::make(2, 2, {-1, 1, 2, 4}, true));
    // The result is 1 + (0.5 - 1) * 3 = -0.5. Since 0.5 lies between the rows, nothing is held,
    // although extrapolation is off and 0.5 is below both magnitudes.
    tlcmplx z = _tlmxtbl_predict01(s.get(), {0.5, 0}, 0);
    EXPECT_NEAR(z.re, -0.5, 1e-15);
    EXPECT_NEAR(z.im, 0, 1e-15);

    g->interpol = TLMX_INTERPOL_LINEAR;
    tlcmplx lin = _tlmxtbl_predict01(g.get(), {1.25, 0}, 0);
    // In linear mode re and im each move a quarter of the way along a straight line.
    cd want = std::polar(2.0, 3.0) + 0.25 * (std::polar(4.0, -3.0) - std::polar(2.0, 3.0));
    EXPECT_NEAR(lin.re, want.real(), 1e-15);
    EXPECT_NEAR(lin.im, want.imag(), 1e-15);
}

TEST(MatrixTable, InterpolatedRows)
{
    Mx t(mxfixture::make_real(3, 3, {0, 10, -1, 1, 20, -2, 3, 40, -6}));
    tlmx_set_interpol_off(t.get()); // the row form is always linear
    struct Case {
        double x;
        int64_t extrapolate;
        std::vector<cd> want;
        int64_t lo, hi;
    };
    // The axis column always holds the requested x, even when the data is held. For 5 with
    // extrapolation the last slopes 10 and -2 run on for 2 units: 40 + 20 = 60 and -6 - 4 = -10.
    const Case cases[] = {{2, 0, {2, 30, -4}, 1, 2},   {1, 1, {1, 20, -2}, 1, 1},
                          {-1, 0, {-1, 10, -1}, -1, 0}, {-1, 1, {-1, 0, 0}, -1, 0},
                          {5, 0, {5, 40, -6}, 2, 3},    {5, 1, {5, 60, -10}, 2, 3}};
    for (const Case &k : cases) {
        int64_t lo = 0, hi = 0;
        Mx r(_tlmxtbl_predictmx(t.get(), {k.x, 0}, 0, k.extrapolate, &lo, &hi));
        ASSERT_NE(r, nullptr) << k.x;
        EXPECT_EQ(r->rows, 1);
        EXPECT_EQ(r->kind, TLMX_LPK);
        EXPECT_EQ(mxfixture::values(r.get()), k.want) << k.x;
        EXPECT_EQ(lo, k.lo);
        EXPECT_EQ(hi, k.hi);
    }
    EXPECT_EQ(tlmxtbl_predictmx0(nullptr, {0, 0}, 0), nullptr);
    // Column 5 does not exist in a table of 3 columns.
    EXPECT_EQ(_tlmxtbl_predictmx(t.get(), {0, 0}, 5, 0, nullptr, nullptr), nullptr);
}

TEST(MatrixTable, DerivativeAndIntegral)
{
    // y = 3x + 1 and y = x^2 on a falling-free rising axis from 0 to 2.
    Mx t(mxfixture::make_real(3, 3, {0, 1, 0, 1, 4, 1, 2, 7, 4}));
    // A request for 10 points is raised to 201, which makes 200 steps and one row per step; below,
    // 301 points make 300 rows.
    Mx d(_tlmxtbl_diff(t.get(), 0, 10));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rows, 200);
    EXPECT_EQ(d->cols, 3);
    const double h = 2.0 / 200;
    for (int64_t i = 0; i < 200; ++i) {
        // Each row carries the right end of its step, so the first x is h and the last is 2.
        const double x = (i + 1) * h;
        EXPECT_NEAR(tlmx_val(d.get(), i, 0), x, 1e-13);
        EXPECT_NEAR(tlmx_val(d.get(), i, 1), 3, 1e-9);
        // Piecewise linear x^2: slope 1 on [0, 1], 3 on [1, 2]; the step across 1 mixes them.
        const double slope = x <= 1 + 1e-12 ? 1 : (x - h >= 1 - 1e-12 ? 3 : 2);
        // x = 1 is the end of step 99, so row 99 still has slope 1 and row 100 has slope 3. The
        // 1e-12 margins keep rounding in x from moving that break.
        EXPECT_NEAR(tlmx_val(d.get(), i, 2), slope, 1e-9) << i;
    }
    Mx d2(_tlmxtbl_diff(t.get(), 0, 301));
    EXPECT_EQ(d2->rows, 300);
    EXPECT_EQ(_tlmxtbl_diff(nullptr, 0, 10), nullptr);

    // Left-rectangle sums of 3x + 1 over [0, 1] on n points: 3 (n-2)/(2 (n-1)) + 1.
    for (int64_t n : {0, 10, 201, 401}) {
        // Counts up to 200 are raised to 201 points here too. For those the sum is 3 * 199 / 400 +
        // 1 = 2.4925, a little under the exact 2.5 because left rectangles lag behind a rising
        // line.
        const double m = n <= 200 ? 201 : static_cast<double>(n);
        tlcmplx a = _tlmxtbl_area(t.get(), {0, 0}, {1, 0}, 0, 1, 0, n);
        EXPECT_NEAR(a.re, 3 * (m - 2) / (2 * (m - 1)) + 1, 1e-12) << n;
        EXPECT_EQ(a.im, 0);
    }
    // Beyond the axis: held end value, or the extrapolated line.
    tlcmplx held = _tlmxtbl_area(t.get(), {2, 0}, {4, 0}, 0, 1, 0, 201);
    EXPECT_NEAR(held.re, 7 * 2 * 200.0 / 200, 1e-12);
    tlcmplx line = _tlmxtbl_area(t.get(), {2, 0}, {4, 0}, 0, 1, 1, 201);
    // The 200 rectangles are 0.01 wide with heights 7 + 0.03 i for i = 0..199, which gives 0.01 *
    // (1400 + 597) = 19.97; the exact area is 20.
    EXPECT_NEAR(line.re, 0.01 * (200 * 7 + 3 * 0.01 * 199 * 200 / 2), 1e-9);
}

TEST(MatrixTable, ColumnSearches)
{
    Mx m(mxfixture::make_real(4, 1, {0, 1, 2, 3}));
    // The lower row of the interval around x is expected, limited to a real interval outside the
    // axis: 5 gives 2, the start of the last interval, although an exact 3 gives row 3.
    const std::pair<double, int64_t> cases[] = {{-1, 0}, {0, 0}, {1.5, 1}, {1, 1},
                                                {2.5, 2}, {3, 3}, {5, 2}};
    for (auto [x, want] : cases)
        EXPECT_EQ(tlmx_findidx(m.get(), 0, x), want) << x;
    EXPECT_EQ(tlmx_findidx(nullptr, 0, 1), -1);

    Mx f(mxfixture::make_real(3, 1, {1, 2, 3}));
    // The expected rows are those of the first value above the argument: 2 gives row 2, which
    // holds 3, and 3 gives -1 as nothing is larger.
    EXPECT_EQ(_tlmx_find(f.get(), 2, 0), 2);
    EXPECT_EQ(_tlmx_find(f.get(), 0, 0), 0);
    EXPECT_EQ(_tlmx_find(f.get(), 3, 0), -1);
    EXPECT_EQ(_tlmx_find(nullptr, 3, 0), -1);

    int64_t lo = 0, hi = 0;
    EXPECT_EQ(_tlmx_locater(m.get(), 0, 2.5, &lo, &hi), 1);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 3);
    // Success is also reported past the end, and hi is then 4, the row count. Callers must check
    // lo and hi before using them as rows.
    EXPECT_EQ(_tlmx_locate(m.get(), 0, {9, 0}, &lo, &hi), 1);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 4);
}

TEST(MatrixTable, ComplexOrders)
{
    struct Case {
        tlcmplx a, b;
        int64_t c, creal, cmag;
    };
    // The result is 1 when a is smaller, -1 when b is. comparec goes by the real part and then the
    // imaginary, comparecreal by the real part alone, comparecmag by magnitude: 3 + 4i and -5 tie
    // at 5. A NaN compares as equal, so 0 does not prove equality.
    const Case cases[] = {
        {{1, 5}, {2, 0}, 1, 1, -1},  {{2, 0}, {1, 5}, -1, -1, 1}, {{1, 1}, {1, 2}, 1, 0, 1},
        {{1, 2}, {1, 1}, -1, 0, -1}, {{3, 4}, {-5, 0}, -1, -1, 0}, {{1, 1}, {1, 1}, 0, 0, 0},
        {{NAN, 0}, {1, 0}, 0, 0, 0}, {{0, NAN}, {0, 1}, 0, 0, 0},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(comparec(k.a, k.b), k.c);
        EXPECT_EQ(comparecreal(k.a, k.b), k.creal);
        EXPECT_EQ(comparecmag(k.a, k.b), k.cmag);
    }
}

} // namespace
