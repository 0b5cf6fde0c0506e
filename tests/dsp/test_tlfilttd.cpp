/*
 * Drives a time-domain filter one sample at a time and compares it with scipy's lfilter started in
 * the matching steady state. The filter object keeps input and output histories between calls, so
 * samples must be fed in time order and a run needs a freshly built filter. The tests reach it
 * through separate taps, through a single standard column and through whole tables. The rest cover
 * refused descriptions, the starting output level, repeated or NaN times and how much history is
 * kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfilttd.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::Mx;
using mxfixture::column;
using Filter = tl::owned<tlfilttd>;
using Vec = std::vector<double>;

// One oracle run: numerator b, denominator a, input x, and the level x0 at which the input is
// taken to have rested before the first sample.
struct Lfilter {
    Vec b, a, x;
    double x0;
};

// scipy.signal.lfilter(b, a, x) started at rest at level x0 (zi = lfilter_zi(b, a) * x0), for
// every run in one call of the oracle; the outputs one run after another.
Vec lfilter(const std::vector<Lfilter> &runs)
{
    // lfilter_zi describes a state for at least one delay, so a plain gain, with one coefficient
    // on both sides, is run without it.
    std::string p = "def run(b, a, x, x0):\n"
                    "    b = np.array(b); a = np.array(a)\n"
                    "    if max(len(a), len(b)) == 1:\n"
                    "        return scipy.signal.lfilter(b, a, x)\n"
                    "    return scipy.signal.lfilter(b, a, x, zi=scipy.signal.lfilter_zi(b, a) * x0)[0]\n";
    for (const Lfilter &r : runs)
        p += "print(run(" + oracle::list(r.b) + ", " + oracle::list(r.a) + ", " + oracle::list(r.x) +
             ", " + oracle::list({r.x0}) + "[0]).tolist())\n";
    return oracle::run(p);
}

// Advances the filter's state as it goes, so a second call on the same filter continues from the
// first. t must have at least as many entries as x.
Vec run(tlfilttd *f, const Vec &t, const Vec &x)
{
    Vec y;
    for (size_t i = 0; i < x.size(); ++i)
        y.push_back(tlfilttd_y(f, t[i], x[i]));
    return y;
}

// Times are multiplied out, not accumulated, so rounding does not build up along the grid.
Vec grid(size_t n, double t0, double dt)
{
    Vec t;
    for (size_t i = 0; i < n; ++i)
        t.push_back(t0 + static_cast<double>(i) * dt);
    return t;
}

TEST(TimeDomainFilter, TwoTapAverage)
{
    // At rest at 0 the earlier input reads as 0, so the first output is 0.5 * 1 + 0.5 * 0. One
    // step later both taps see 1.
    Filter f(tlfilttd_init3(column({0.5, 0.5}).get(), 1e-10, 2, 0.0));
    ASSERT_TRUE(f);
    EXPECT_EQ(tlfilttd_y(f.get(), 0.0, 1.0), 0.5);
    EXPECT_EQ(tlfilttd_y(f.get(), 1e-10, 1.0), 1.0);
}

// An empty a stands for no denominator. When step is set the input is constant and differs from
// x0, otherwise it is random.
struct LfilterCase {
    const char *name;
    Vec b, a;
    double x0, t0;
    bool step;
};

// Uniform grid against lfilter with the filter's own starting state.
TEST(TimeDomainFilter, MatchesLfilterFromItsStartingLevel)
{
    const LfilterCase cases[] = {
        {"3-tap step from 0", {0.2, 0.3, 0.5}, {}, 0.0, 0.0, true},
        {"3-tap step from 1 down", {0.2, 0.3, 0.5}, {}, 1.0, 0.0, true},
        {"first-order IIR", {0.25}, {1.0, -0.75}, 2.0, 0.0, false},
        {"second-order IIR", {0.1, 0.2, 0.1}, {1.0, -1.2, 0.5}, -0.5, 0.0, false},
        {"unnormalised denominator", {0.4, 0.2}, {2.0, -0.5, 0.1}, 1.5, 0.0, false},
        {"time axis from -5", {0.2, 0.3, 0.5}, {1.0, -0.3}, 0.7, -5.0, false},
        {"time axis from -1", {0.5, 0.5}, {}, 3.0, -1.0, true},
    };
    // The fixed seed makes the inputs the same sequence on each run.
    std::mt19937_64 gen(3);
    std::normal_distribution<double> nd;
    const double dt = 0.125; // exact sample times: reads land on the samples
    const size_t n = 40;
    std::vector<Lfilter> runs;
    std::vector<Vec> got;
    for (const LfilterCase &k : cases) {
        // A step goes to 1 from level 0 and to 0 from another level, so the input does change at
        // the first sample.
        Vec x(n, k.x0 == 0.0 ? 1.0 : 0.0);
        if (!k.step)
            for (double &v : x)
                v = nd(gen);
        Filter f(tlfilttd_init2(column(k.b).get(), k.a.empty() ? nullptr : column(k.a).get(), dt,
                                k.x0));
        ASSERT_TRUE(f) << k.name;
        got.push_back(run(f.get(), grid(n, k.t0, dt), x));
        // scipy needs an explicit denominator, so a null one for the filter becomes {1} here.
        runs.push_back({k.b, k.a.empty() ? Vec{1.0} : k.a, x, k.x0});
    }
    // The runs are gathered first and sent in one call; the results then lie end to end, with case
    // c starting at c * n.
    Vec want = lfilter(runs);
    ASSERT_EQ(want.size(), n * runs.size());
    for (size_t c = 0; c < runs.size(); ++c)
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(got[c][i], want[c * n + i], 1e-12) << cases[c].name << " sample " << i;
}

// The standard column holds feedback taps: y = sum b x + sum c y.
TEST(TimeDomainFilter, StandardColumnAndTables)
{
    const double dt = 0.5;
    Vec b{0.3, 0.2}, c{0.6, -0.1};
    // The column's order is time step, number of numerator taps, those taps, and then the feedback
    // taps in the remaining rows.
    Mx std_col = column({dt, 2, b[0], b[1], c[0], c[1]});
    Vec t = grid(30, 0.0, dt), x1, x2;
    std::mt19937_64 gen(5);
    std::normal_distribution<double> nd;
    for (size_t i = 0; i < t.size(); ++i) {
        x1.push_back(nd(gen));
        x2.push_back(nd(gen));
    }
    // Feedback taps are added in the filter, while lfilter subtracts its denominator terms, so the
    // signs flip: 0.6 and -0.1 become -0.6 and 0.1.
    Vec a{1.0, -c[0], -c[1]};
    // A table column starts at rest at its own first value, and the second column must not inherit
    // the first one's history.
    Vec want = lfilter({{b, a, x1, x1[0]}, {b, a, x2, x2[0]}});
    ASSERT_EQ(want.size(), 60u);
    Vec want1(want.begin(), want.begin() + 30), want2(want.begin() + 30, want.end());

    Mx tab = mxfixture::real({t, x1, x2});
    Mx out(tlfilttd_ymx2(tab.get(), std_col.get()));
    ASSERT_TRUE(out);
    Mx out2(tlfilttd_ymx(tab.get(), column(b).get(), column(a).get(), dt));
    ASSERT_TRUE(out2);
    for (int64_t r = 0; r < 30; ++r) {
        EXPECT_EQ(tlmx_val(out.get(), r, 0), t[size_t(r)]);
        EXPECT_NEAR(tlmx_val(out.get(), r, 1), want1[size_t(r)], 1e-12) << r;
        EXPECT_NEAR(tlmx_val(out.get(), r, 2), want2[size_t(r)], 1e-12) << r;
        EXPECT_NEAR(tlmx_val(out2.get(), r, 1), want1[size_t(r)], 1e-12) << r;
    }
    // A table holding just times has no signal to filter.
    EXPECT_EQ(tlfilttd_ymx2(column(t).get(), std_col.get()), nullptr);
}

TEST(TimeDomainFilter, RefusedDescriptions)
{
    Mx taps = column({1, 2, 3});
    // A leading denominator coefficient of 0 cannot be divided out.
    EXPECT_EQ(tlfilttd_init2(taps.get(), column({0, 1}).get(), 1.0, 0.0), nullptr);
    EXPECT_EQ(tlfilttd_init2(nullptr, nullptr, 1.0, 0.0), nullptr);
    EXPECT_EQ(tlfilttd_init2(taps.get(), nullptr, double(NAN), 0.0), nullptr);
    EXPECT_EQ(tlfilttd_init2(taps.get(), nullptr, 1.0, double(INFINITY)), nullptr);
    // The tap count must lie between 1 and the three rows available.
    EXPECT_EQ(tlfilttd_init3(taps.get(), 1.0, 4, 0.0), nullptr);
    EXPECT_EQ(tlfilttd_init3(taps.get(), 1.0, 0, 0.0), nullptr);
    EXPECT_EQ(tlfilttd_init(mxfixture::real({{0, 1}, {1, 1}, {2, 2}}).get(),
                            mxfixture::real({{0}, {1}}).get(), 0),
              nullptr);
    // Three values follow the count, so 5 asks for more taps than exist, 0.5 is less than one tap,
    // and 1e300 is beyond the range of an integer type.
    for (double n : {0.0, -1.0, 0.5, 5.0, double(NAN), 1e300})
        EXPECT_EQ(tlfilttd_initstd(column({1e-9, n, 0.5, 0.5, 0.1}).get(), 0.0), nullptr) << n;
    for (double dt : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(tlfilttd_initstd(column({dt, 2, 0.5, 0.5}).get(), 0.0), nullptr) << dt;
    EXPECT_EQ(tlfilttd_initstd(column({1, 1}).get(), 0.0), nullptr);
    EXPECT_EQ(tlfilttd_y(nullptr, 0, 1), 0.0);
}

TEST(TimeDomainFilter, StartingOutputLevel)
{
    // Numerator sums to 1, denominator to 0.5: the output history starts at 2.
    Mx num = mxfixture::real({{0, 1}, {0.5, 0.5}}), den = mxfixture::real({{0, 1}, {1, -0.5}});
    Filter f(tlfilttd_init(num.get(), den.get(), 1.0));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->y0, 2.0);
    // The history already answers for a time before the first sample, which is how the feedback
    // tap finds its starting value.
    EXPECT_EQ(tlxycpredictr(f->yhist, -1.0, 0), 2.0);
    // The sum is 0.5 * 1 + 0.5 * 1 + 0.5 * 2 = 2, so an input that stays at its starting level
    // causes no transient.
    EXPECT_DOUBLE_EQ(tlfilttd_y(f.get(), 0.0, 1.0), 2.0); // steady state holds

    // A denominator summing to 0: a filter only from rest at 0.
    Mx zero = mxfixture::real({{0, 1}, {1, -1}});
    EXPECT_EQ(tlfilttd_init(num.get(), zero.get(), 1.0), nullptr);
    Filter rest(tlfilttd_init(num.get(), zero.get(), 0.0));
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->y0, 0.0);
}

TEST(TimeDomainFilter, RepeatedTimeKeepsTheFirstSample)
{
    Filter f(tlfilttd_init3(column({0.5, 0.5}).get(), 1.0, 2, 0.0));
    tlfilttd_y(f.get(), 0.0, 1.0);
    tlfilttd_y(f.get(), 0.0, 9.0);
    EXPECT_EQ(_tlxyccount(f->xhist), 1);
    EXPECT_EQ(tlxycpredictr(f->xhist, 0.0, 0), 1.0);
    // With the first sample kept, the result is 0.5 * 1 + 0.5 * 1 = 1; had 9 replaced it, the
    // result would be 5.
    EXPECT_EQ(tlfilttd_y(f.get(), 1.0, 1.0), 1.0);
    // A NaN time gives NaN and stores nothing, so the count stays at the two samples from times 0
    // and 1.
    EXPECT_TRUE(std::isnan(tlfilttd_y(f.get(), double(NAN), 1.0)));
    EXPECT_EQ(_tlxyccount(f->xhist), 2);
}

TEST(TimeDomainFilter, MemorySpanNeverBelowTheMinimum)
{
    Filter f(tlfilttd_init3(column({0.5, 0.25, 0.25}).get(), 1.0, 3, 0.0));
    // Three taps at a step of 1 need a memory of 3.
    EXPECT_EQ(f->minspan, 3.0);
    tlfilttd_setmemory(f.get(), 10.0);
    EXPECT_EQ(f->span, 10.0);
    for (int i = 0; i < 30; ++i)
        tlfilttd_y(f.get(), i, 1.0);
    // The last time is 29 and the span 10, with both ends kept, which makes 11 samples.
    EXPECT_EQ(_tlxyccount(f->xhist), 11); // times 19 .. 29
    // A request below the minimum, or NaN, sets the span to the minimum; a shorter history would
    // lose samples the taps still read.
    for (double s : {1.0, double(NAN)}) {
        tlfilttd_setmemory(f.get(), s);
        EXPECT_EQ(f->span, 3.0);
    }
}

} // namespace
