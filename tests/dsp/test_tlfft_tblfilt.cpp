/*
 * Compares table filtering, pulse responses and step responses with numpy versions of the same
 * arithmetic. Helpers turn C++ columns into Python source, run the script and return its printout
 * as one flat list, which the tests walk with explicit offsets. Filtering brings signal and
 * response onto the smaller of their two steps before a linear convolution. The pulse tests
 * convolve a sampled trapezoid with an impulse table, and the step tests sum value times step.
 * Refusal tests check that unusable axes or pulse shapes give null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfft.h"

namespace {

using namespace mxfixture;

// Python list of columns.
std::string py_columns(const std::vector<Col> &cols)
{
    // The first column is written before the loop so that the commas fall between columns; the
    // list must therefore hold at least one.
    std::string s = "[" + oracle::list(cols[0]);
    for (size_t c = 1; c < cols.size(); ++c)
        s += ", " + oracle::list(cols[c]);
    return s + "]";
}

// The filtered tables computed by numpy for each (scale, normr) variant: both tables brought
// onto the common step with np.interp (positions accumulated), x extended by its last value and
// h by zeros to powers of two, np.convolve, scaled; printed per variant as the row count, the
// axis, then each data column.
std::vector<double> filter_oracle(const std::vector<Col> &x, const std::vector<Col> &h,
                                  const std::vector<std::pair<double, bool>> &variants)
{
    std::string py = "xs = " + py_columns(x) + "\nhs = " + py_columns(h) + "\nvariants = [";
    // The list helper formats numbers as a Python list, so a trailing [0] turns the one-element
    // list back into a scalar.
    for (const auto &[scale, normr] : variants)
        py += "(" + oracle::list({scale}) + "[0], " + (normr ? "True" : "False") + "), ";
    // A span divided by a step may land just under a whole number: 0.3 / 0.1 gives
    // 2.9999999999999996, and a bare floor would lose a row. onstep therefore rounds when the
    // quotient is within 1e-9 of an integer. A resampled response is multiplied by new step over
    // old step unless normr is set, which keeps its sum about level. Afterwards normr multiplies
    // by the step, a nonzero scale by d / scale, and scale 0 by nothing. P gives the power-of-two
    // length, at least 2: 40 becomes 64 and 64 stays.
    py += "]\n"
          "dx = xs[0][1] - xs[0][0]; dh = hs[0][1] - hs[0][0]\n"
          "d = dh if abs(dh) < abs(dx) else dx\n"
          "def onstep(tab, sc):\n"
          "    t = np.array(tab[0]); q = (t[-1] - t[0]) / d\n"
          "    n = int(round(q) if abs(q - round(q)) <= 1e-9 * max(1, abs(q)) else np.floor(q)) + 1\n"
          "    if len(t) == n: return [np.array(c) for c in tab]\n"
          "    step = (t[-1] - t[0]) / (n - 1); tt = []; v = t[0]\n"
          "    for i in range(n): tt.append(v); v += step\n"
          "    tt = np.array(tt); s = abs(step / (t[1] - t[0])) if sc else 1.0\n"
          "    return [tt] + [np.interp(tt, t, c) * s for c in tab[1:]]\n"
          "P = lambda n: max(2, 1 << (n - 1).bit_length())\n"
          "for scale, normr in variants:\n"
          "    if dh != dx or len(xs[0]) != len(hs[0]):\n"
          "        X = onstep(xs, False); H = onstep(hs, not normr)\n"
          "    else:\n"
          "        X = [np.array(c) for c in xs]; H = [np.array(c) for c in hs]\n"
          "    b = max(len(X[0]), len(H[0]))\n"
          "    t = []; v = X[0][0]\n"
          "    for i in range(b): t.append(v); v += d\n"
          "    print(b, *t)\n"
          "    for xc, hc in zip(X[1:], H[1:]):\n"
          "        xe = np.concatenate([xc, np.full(P(len(xc)) - len(xc), xc[-1])])\n"
          "        he = np.concatenate([hc, np.zeros(P(len(hc)) - len(hc))])\n"
          "        y = np.convolve(xe, he)[:b]\n"
          "        if normr: y = y * (t[1] - t[0])\n"
          "        elif scale != 0: y = y * d / scale\n"
          "        print(*y)\n";
    return oracle::run(py);
}

TEST(TableFilter, MatchesNumpyOnTheCommonStep)
{
    // The first case spans 39 * 0.025 = 0.975 in the response, or 97.5 steps of 0.01, so it gets
    // 98 rows and the signal's 200 set the output length. In the second the signal spans 2.95, or
    // 147.5 steps of 0.02, and gets 148 rows.
    const struct Case {
        const char *name;
        size_t nx, nh;
        double x0, dx, h0, dh;
        int datacols;
    } cases[] = {
        {"coarser response resampled", 200, 40, 0.0, 0.01, 0.0, 0.025, 1},
        {"finer response, signal resampled", 60, 30, 0.0, 0.05, 0.0, 0.02, 1},
        {"equal power-of-two lengths on one step", 64, 64, 0.0, 0.1, 0.0, 0.1, 1},
        {"two data columns, shifted axes", 90, 33, 1.0, 0.02, -0.5, 0.03, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Col> x = {axis(c.nx, c.x0, c.dx)}, h = {axis(c.nh, c.h0, c.dh)};
        for (int k = 0; k < c.datacols; ++k) {
            // Phase and slope depend on the column, so a result that mixed up the two data columns
            // would not match.
            x.push_back(ramp(c.nx, 0.07 + 0.1 * k, 0.3 * k + 0.2));
            Col hk(c.nh);
            for (size_t i = 0; i < c.nh; ++i)
                hk[i] = std::exp(-double(i) / (5.0 + k)) * (1.0 + 0.3 * std::sin(0.9 * double(i)));
            h.push_back(hk);
        }
        Mx xm = real(x), hm = real(h);
        // These cover the three scalings: none, division by a given scale, and normalisation by
        // the step.
        const std::vector<std::pair<double, bool>> variants = {
            {0.0, false}, {2.5e-3, false}, {0.0, true}};
        const std::vector<double> want = filter_oracle(x, h, variants);
        // Marks where the current variant's output begins; it moves on by one count plus b values
        // for the axis and for each data column.
        size_t at = 0;
        for (const auto &[scale, normr] : variants) {
            SCOPED_TRACE(normr ? "normr" : ("scale " + std::to_string(scale)));
            Mx y(normr ? tlfft_mxtblfilt_normr(xm.get(), hm.get())
                       : tlfft_mxtblfilt(xm.get(), hm.get(), scale));
            ASSERT_NE(y, nullptr);
            const size_t b = size_t(tlmx_rowsize(y.get()));
            // The row count is checked before b is used to slice the oracle's list, since a wrong
            // b would misplace the later offsets.
            ASSERT_EQ(size_t(want.at(at)), b);
            const auto first = want.begin() + long(at + 1);
            // The start is saved in first before this moves on, and the bound is checked before
            // the slices are read.
            at += 1 + b * size_t(c.datacols + 1);
            ASSERT_LE(at, want.size());
            // Skipping the first b values leaves out the axis, so the peak is that of the data.
            // The data tolerance scales with it, while the axis in column 0 uses a plain 1e-12.
            const double peak = oracle::peak(Col(first + long(b), want.begin() + long(at)));
            for (int k = 0; k <= c.datacols; ++k)
                expect_near(column(y.get(), k),
                            Col(first + long(size_t(k) * b), first + long(size_t(k + 1) * b)),
                            1e-12 * (k == 0 ? 1.0 : peak));
        }
        // Reaching the end exactly shows that no printed value was left uncompared.
        EXPECT_EQ(at, want.size());
    }
}

TEST(TableFilter, EqualLengthsDoNotWrapTheTail)
{
    // A step held at 1 through a decaying response: with the circular form the response's tail
    // would land on the first rows; linearly the first output is h0 alone.
    Mx x = real({axis(8, 0, 1), Col(8, 1.0)});
    Mx h = real({axis(8, 0, 1), {1, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125}});
    Mx y(tlfft_mxtblfilt(x.get(), h.get(), 0.0));
    ASSERT_NE(y, nullptr);
    // The outputs are running sums of the response: 1, 1 + 0.5, 1.5 + 0.25 and so on. A circular
    // result of length 8 would put the full sum, 1.9921875, in the first row as well.
    expect_near(column(y.get(), 1),
                {1, 1.5, 1.75, 1.875, 1.9375, 1.96875, 1.984375, 1.9921875}, 1e-14);
}

TEST(TableFilter, TablesAlreadyOnTheStepKeepEveryRow)
{
    // x the ramp t on an exact grid, h one unit tap on the same step: y is x itself, row for
    // row, however the span divided by the step rounds.
    const struct Case {
        size_t n;
        double dt;
    } cases[] = {{30, 0.05}, {8, 0.1}, {101, 0.01}, {50, 0.3}, {17, 0.07}, {1000, 1e-3},
                 {35, 0.35}, {12, 0.6}, {200, 0.005}, {64, 25e-12}};
    for (const Case &c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + " step " + std::to_string(c.dt));
        // The same column serves as axis and data, so a lost or shifted row shows up in the values
        // too.
        const Col t = axis(c.n, 0.0, c.dt);
        Mx x = real({t, t});
        // The second row adds nothing to the sum; it is there because a table needs two rows to
        // have a step.
        Mx h = real({{0.0, c.dt}, {1.0, 0.0}});
        for (bool normr : {false, true}) {
            Mx y(normr ? tlfft_mxtblfilt_normr(x.get(), h.get())
                       : tlfft_mxtblfilt(x.get(), h.get(), 0.0));
            ASSERT_NE(y, nullptr);
            // Were span over step to fall just under n - 1 and be floored, one row would vanish
            // here.
            ASSERT_EQ(tlmx_rowsize(y.get()), int64_t(c.n));
            expect_near(column(y.get(), 0), t, 1e-12 * t.back());
            Col want = t;
            // Normalisation multiplies by the step, so the unit tap comes out as c.dt.
            for (double &v : want)
                v *= normr ? c.dt : 1.0;
            // The tolerance follows the last value because the cases differ widely in size: 64
            // rows of 25e-12 end at 1.575e-9.
            expect_near(column(y.get(), 1), want, 1e-12 * want.back());
        }
    }
}

TEST(TableFilter, RefusesTablesWithoutACommonStep)
{
    // Comparisons with NaN are false, so a test such as step <= 0 would let it through; the NaN
    // axis covers that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The partner table is valid, so a refusal has to come from the other one.
    Mx good = real({axis(10, 0, 0.1), Col(10, 1.0)});
    // The last case would make 1e-9 the common step, and the partner's span of 0.9 alone would
    // then need about 9e8 rows. The case before it shows that one response column is not shared
    // among several signal columns.
    const struct Case {
        const char *name;
        std::vector<Col> cols;
    } cases[] = {
        {"repeated first time", {{0, 0, 0.1, 0.2}, {1, 2, 3, 4}}},
        {"falling axis", {{1, 0.9, 0.8, 0.7}, {1, 2, 3, 4}}},
        {"not-a-number axis", {{0, nan, 0.2, 0.3}, {1, 2, 3, 4}}},
        {"one row", {{0}, {1}}},
        {"axis only", {{0, 0.1, 0.2}}},
        {"two data columns against one", {{0, 0.1, 0.2}, {1, 1, 1}, {2, 2, 2}}},
        {"step tiny against the span", {{0, 1e-9, 1.0}, {1, 1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mx bad = real(c.cols);
        // The faulty table is tried as the response here and as the signal in the next check, so
        // both arguments are covered.
        EXPECT_EQ(Mx(tlfft_mxtblfilt(good.get(), bad.get(), 1.0)), nullptr);
        EXPECT_EQ(Mx(tlfft_mxtblfilt_normr(bad.get(), good.get())), nullptr);
    }
    EXPECT_EQ(tlfft_mxtblfilt(nullptr, good.get(), 0.0), nullptr);
}

// numpy's pulse response: the trapezoid sampled at i * step, each data column sampled with
// np.interp, np.convolve cut to count samples, times step; prints count, the pulse, then each
// column.
std::vector<double> pulse_oracle(const std::vector<Col> &imp, int spu, double width, double rise,
                                 double fall, double delay)
{
    // The pulse is open at delay and closed at delay + width, so a sample exactly on the delay is
    // 0. Sample times start at 0 even if the table starts later, and np.interp then holds the
    // table's first value. The count is the floor of span over step: a span of 1.5 with width 0.25
    // and 16 samples gives 1.5 / 0.015625 = 96.
    std::string py = "imp = " + py_columns(imp) +
                     "\nwidth, rise, fall, delay = " + oracle::list({width, rise, fall, delay}) +
          "\nstep = width / " + std::to_string(spu) +
          "\n"
          "count = int(np.floor((imp[0][-1] - imp[0][0]) / step))\n"
          "t = np.arange(count) * step\n"
          "def p(x):\n"
          "    if not (delay < x <= delay + width): return 0.0\n"
          "    r = x - delay\n"
          "    if rise <= 0 and fall <= 0: return 1.0\n"
          "    if r < rise: return r / rise\n"
          "    if r <= width - fall: return 1.0\n"
          "    return (width - r) / fall\n"
          "pulse = np.array([p(x) for x in t])\n"
          "print(count, *pulse)\n"
          "for c in imp[1:]:\n"
          "    s = np.interp(t, imp[0], c)\n"
          "    print(*(np.convolve(pulse, s)[:count] * step))\n";
    return oracle::run(py);
}

TEST(PulseResponse, MatchesNumpyForEveryDataColumn)
{
    const struct Case {
        const char *name;
        int spu;
        double width, rise, fall, delay, t0;
    } cases[] = {
        {"rectangle from 0", 16, 0.25, 0.0, 0.0, 0.0, 0.0},
        {"trapezoid after a delay, table from a later time", 20, 0.3, 0.04, 0.07, 0.1, 0.013},
        {"rise only", 9, 0.2, 0.05, 0.0, 0.02, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 151 rows of 0.01 span 1.5, long enough for the delayed pulse and much of the decay.
        const size_t n = 151;
        std::vector<Col> imp = {axis(n, c.t0, 0.01), Col(n), Col(n)};
        for (size_t i = 0; i < n; ++i) {
            const double t = imp[0][i];
            // Dividing by the time constant gives the exponential unit area, so its pulse response
            // approaches the pulse height.
            imp[1][i] = std::exp(-t / 0.1) / 0.1;
            imp[2][i] = std::sin(20 * t) * std::exp(-t / 0.3);
        }
        Mx m = real(imp);
        tlmx *pulse = nullptr;
        Mx y(_tlfft_mxtblpulresp(m.get(), c.spu, &pulse, c.width, c.rise, c.fall, c.delay));
        // The returned pulse is taken over before the first ASSERT, which could otherwise leave
        // the test with the table unreleased.
        Mx owned_pulse(pulse);
        ASSERT_NE(y, nullptr);
        ASSERT_NE(pulse, nullptr);
        const auto want = pulse_oracle(imp, c.spu, c.width, c.rise, c.fall, c.delay);
        const size_t count = size_t(want.at(0));
        ASSERT_EQ(size_t(tlmx_rowsize(y.get())), count);
        // The list holds the count, the pulse and two data columns, so it has 1 + 3 * count
        // values.
        ASSERT_EQ(want.size(), 1 + 3 * count);
        const double step = c.width / c.spu;
        expect_near(column(y.get(), 0), axis(count, 0, step), 1e-15);
        expect_near(column(pulse, 0), axis(count, 0, step), 1e-15);
        expect_near(column(pulse, 1), Col(want.begin() + 1, want.begin() + 1 + long(count)), 1e-14);
        // The pulse fills the first block after the count, which is why data column k starts at 1
        // + k * count.
        for (int k = 1; k <= 2; ++k)
            expect_near(column(y.get(), k),
                        Col(want.begin() + 1 + long(k * count),
                            want.begin() + 1 + long((k + 1) * count)),
                        1e-12);
    }
}

TEST(PulseResponse, WorkedExamples)
{
    Mx unit = real({axis(101, 0, 0.01), Col(101, 1.0)});
    // A sample count of 0 per width falls back to 64, so the step is 0.25 / 64 = 0.00390625 and
    // the span of 1 holds 256 of them.
    Mx y(tlfft_mxtblpulresp(unit.get(), 0, 0.25));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(tlmx_rowsize(y.get()), 256); // every width/64 over 0 .. 1

    tlmx *pulse = nullptr;
    Mx rect(_tlfft_mxtblpulresp(unit.get(), 4, &pulse, 0.25, 0, 0, 0));
    Mx p(pulse);
    ASSERT_NE(p, nullptr);
    const Col shape = column(p.get(), 1);
    // The step is 0.0625. The sample at 0 is still outside the pulse, samples 1 to 4 are inside,
    // the fourth exactly on the closing edge at 0.25, and sample 5 is past it.
    expect_near(Col(shape.begin(), shape.begin() + 7), {0, 1, 1, 1, 1, 0, 0}, 0);

    Mx longer = real({axis(201, 0, 0.01), Col(201, 1.0)});
    pulse = nullptr;
    Mx trap(_tlfft_mxtblpulresp(longer.get(), 100, &pulse, 1.0, 0.1, 0.1, 0.0));
    Mx q(pulse);
    ASSERT_NE(q, nullptr);
    // The step is 0.01, so row 5 is at 0.05, halfway up the rise of 0.1. Row 50 is on the flat
    // top, and row 95 has (1 - 0.95) / 0.1 = 0.5 left of the fall.
    EXPECT_NEAR(tlmx_val(q.get(), 5, 1), 0.5, 1e-12);
    EXPECT_NEAR(tlmx_val(q.get(), 50, 1), 1.0, 1e-12);
    EXPECT_NEAR(tlmx_val(q.get(), 95, 1), 0.5, 1e-12);
}

TEST(PulseResponse, RefusesInvalidPulses)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Mx imp = real({axis(101, 0, 0.01), Col(101, 1.0)});
    // Rise plus fall must stay below the width, so 0.5 + 0.5 against 1 is refused. A width of 100
    // gives a step of 1.5625, longer than the table's span of 1, hence no samples. A width of 1e-9
    // would ask for 6.4e10 of them.
    const struct Case {
        const char *name;
        double width, rise, fall, delay;
    } cases[] = {
        {"rise and fall fill the width", 1.0, 0.5, 0.5, 0},
        {"zero width", 0.0, 0, 0, 0},
        {"negative width", -1.0, 0, 0, 0},
        {"not-a-number width", nan, 0, 0, 0},
        {"not-a-number rise", 1.0, nan, 0, 0},
        {"not-a-number fall", 1.0, 0, nan, 0},
        {"not-a-number delay", 1.0, 0, 0, nan},
        {"no sample within the table", 100.0, 0, 0, 0},
        {"samples beyond the bound", 1e-9, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tlmx *pulse = nullptr;
        EXPECT_EQ(Mx(_tlfft_mxtblpulresp(imp.get(), 64, &pulse, c.width, c.rise, c.fall, c.delay)),
                  nullptr);
        // A refused call must leave the caller's pointer null, so that there is no pulse table to
        // release.
        EXPECT_EQ(pulse, nullptr);
    }
    Mx axis_only = real({axis(10, 0, 0.1)});
    EXPECT_EQ(Mx(tlfft_mxtblpulresp(axis_only.get(), 8, 0.1)), nullptr);
    EXPECT_EQ(Mx(tlfft_imp2ramp(axis_only.get(), nullptr)), nullptr);
    EXPECT_EQ(tlfft_imp2ramp(nullptr, nullptr), nullptr);
}

TEST(StepResponse, RampSumsValueTimesStepSummaryHoldsFinalAndExtremesWithTimesAndRows)
{
    Mx imp = real({{0, 1, 3}, {1, 2, 3}});
    tlmx *summary = nullptr;
    Mx ramp_tbl(tlfft_imp2ramp(imp.get(), &summary));
    Mx s(summary);
    // A row adds its own value times the step leading to it: 2 * 1 = 2, then 2 + 3 * 2 = 8. The
    // first row has no step before it, so its value 1 does not enter the sum.
    expect_columns(ramp_tbl.get(), {{0, 1, 3}, {0, 2, 8}}, 0);
    // The seven rows are the final sum, minimum, maximum, time of the minimum, time of the
    // maximum, and the row numbers of both. The axis column is filled with zeros.
    expect_columns(s.get(), {Col(7, 0.0), {8, 1, 3, 0, 3, 0, 2}}, 0);
}

TEST(StepResponse, MatchesNumpyCumulativeSum)
{
    Col t(40);
    // The sine term changes a step by less than 0.02, so the axis keeps rising.
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = 0.1 * double(i) + 0.02 * std::sin(double(i)); // uneven steps
    const Col y1 = ramp(40, 0.4, 0.3), y2 = ramp(40, 1.3, 0.9);
    Mx imp = real({t, y1, y2});
    tlmx *summary = nullptr;
    Mx r(tlfft_imp2ramp(imp.get(), &summary));
    Mx s(summary);
    ASSERT_NE(r, nullptr);
    const auto want = oracle::run("t = np.array(" + oracle::list(t) + ")\n"
                                  "for y in [" + oracle::list(y1) + ", " + oracle::list(y2) + "]:\n"
                                  "    y = np.array(y)\n"
                                  "    c = np.concatenate([[0.0], np.cumsum(y[1:] * np.diff(t))])\n"
                                  "    lo, hi = np.argmin(y), np.argmax(y)\n"
                                  "    print(*c, c[-1], y[lo], y[hi], t[lo], t[hi], lo, hi)\n");
    // One data column prints 40 ramp values and 7 summary values, 47 together.
    ASSERT_EQ(want.size(), 2 * 47u);
    // The zero tolerance requires the uneven axis to come back exactly.
    expect_near(column(r.get(), 0), t, 0);
    for (int k = 1; k <= 2; ++k) {
        const auto at = want.begin() + (k - 1) * 47;
        expect_near(column(r.get(), k), Col(at, at + 40), 1e-13);
        expect_near(column(s.get(), k), Col(at + 40, at + 47), 1e-13);
    }
}

} // namespace
