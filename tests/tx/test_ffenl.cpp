// The FFE refinement: a randomised coordinate search on the share of ISI, under the tap limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ffenl.h"
#include "pyoracle.h"
#include "pyffenl.h"
#include "pyxtea.h"
#include "tlmem_fault.h"
#include "tlmx.h"
#include "tlrndobj.h"

namespace {

using Mx = tl::owned<tlmx>;
using Rnd = tl::owned<tlrndobj>;
using Col = std::vector<double>;

Mx column(const Col &v)
{
    Mx m(tlmx_newlpk(static_cast<int64_t>(v.size()), 1, 0, nullptr));
    for (size_t i = 0; i < v.size(); ++i)
        tlmx_installr(m.get(), static_cast<int64_t>(i), 0, v[i]);
    return m;
}

Col values(tlmx *m)
{
    Col v;
    for (int64_t i = 0; i < tlmx_rowsize(m); ++i)
        v.push_back(tlmx_val(m, i, 0));
    return v;
}

// The transmitter's built-in limits.
const Col kLimits = {-0.44, 1, -0.56};

// A lossy channel's impulse: a delayed, skewed bump with a long tail, sampled `spb` times per bit.
Col channel(int64_t spb, double tail, int64_t bits = 40)
{
    Col x(static_cast<size_t>(spb * bits));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(spb) - 1.0;
        x[i] = t > 0 ? t * std::exp(-t / tail) : 0.0;
    }
    return x;
}

// The objective, written independently with numpy: taps k samples apart (all forward), pulse
// over h samples when h > 1, deviations from the first sample to the power p, main window h/2
// samples either side of the first largest deviation.
const char *kPyObjective = R"(
def objective(imp, taps, k, h, p):
    x = np.array(imp, dtype=float)
    pk = x.min() if abs(x.min()) > abs(x.max()) else x.max()
    x = (x - x[0]) / pk
    n = len(x)
    y = np.zeros(n)
    for i, t in enumerate(taps):
        if k * i < n:
            y[k * i:] += t * x[:n - k * i]
    if h > 1:
        c = np.concatenate(([0.0], np.cumsum(y)))
        y = np.array([c[j + 1] - c[max(0, j - h + 1)] for j in range(n)])
    d = np.abs(y - y[0])
    e = int(np.argmax(d))
    w = np.abs(np.arange(n) - e) <= h // 2
    d = d ** p
    main, isi = d[w].sum(), d[~w].sum()
    return isi / (isi + main)
)";

struct Case {
    int64_t spb;
    double tail;
    int64_t h; // 1 or spb
    double p;
    Col taps; // given taps, within the limits
};

const Case kCases[] = {
    {8, 1.0, 1, 1.0, {-0.1, 0.7, -0.2}},
    {8, 2.5, 8, 1.0, {0.0, 1.0, 0.0}},
    {16, 0.7, 16, 2.0, {-0.2, 0.6, -0.2}},
    {4, 3.0, 1, 2.0, {-0.05, 0.9, -0.05}},
};

TEST(FfeRefinement, NeverWorseThanItsStartOnAnIndependentObjective)
{
    std::ostringstream py;
    py << kPyObjective;
    Col reported;
    for (const Case &c : kCases) {
        const Col imp = channel(c.spb, c.tail);
        Mx x = column(imp), lffe = column(kLimits), taps = column(c.taps);
        double J = -1;
        Mx opt(ffenl_opt(x.get(), lffe.get(), taps.get(), c.spb, 0, 0, 0.056, c.p, 1, 1, &J,
                         nullptr, c.h));
        Mx refined(ffenl_refine(x.get(), lffe.get(), taps.get(), c.spb, c.h, c.p));
        ASSERT_TRUE(opt);
        ASSERT_TRUE(refined);
        reported.push_back(J);
        for (const Mx *r : {&opt, &refined}) {
            const Col t = values(r->get());
            ASSERT_EQ(t.size(), 3u);
            for (size_t i = 0; i < 3; ++i) { // a negative limit bounds only negative taps
                if (kLimits[i] > 0 || t[i] < 0) {
                    EXPECT_LE(std::fabs(t[i]), std::fabs(kLimits[i]) * (1 + 1e-15));
                }
            }
        }
        const std::string args = ", " + std::to_string(c.spb) + ", " + std::to_string(c.h) +
                                 ", " + std::to_string(c.p) + "))\n";
        const std::string imptext = oracle::list(imp);
        for (const Col &t : {c.taps, values(opt.get()), values(refined.get())})
            py << "print(objective(" << imptext << ", " << oracle::list(t) << args;
    }
    const Col j = oracle::run(py.str());
    ASSERT_EQ(j.size(), 3 * std::size(kCases));
    for (size_t n = 0; n < std::size(kCases); ++n) {
        const double start = j[3 * n], opt = j[3 * n + 1], refined = j[3 * n + 2];
        // The sums differ from numpy's only in rounding: relative 1e-12 covers them.
        EXPECT_NEAR(reported[n], opt, 1e-12 * (1 + opt)) << n;
        EXPECT_LE(opt, start * (1 + 1e-12)) << n;
        EXPECT_LE(refined, opt * (1 + 1e-12)) << n; // the search from the taps is one of its runs
        EXPECT_LT(refined, start) << n;             // these channels leave room to improve
    }
}

TEST(FfeRefinement, MatchesTheSearchRecomputedInPythonBitForBit)
{
    struct Search {
        int64_t spb;
        double tail, p;
        Col limits, taps;
    } const cases[] = {
        {8, 1.0, 1.0, kLimits, {-0.1, 0.7, -0.2}},
        {4, 3.0, 2.0, kLimits, {-0.05, 0.9, -0.05}},
        {6, 1.5, 1.0, {0.3, -2.0, 0.5}, {0.1, -1.5, 0.2}}, // negative peak limit, limits in [0, 1)
        {5, 0.5, 1.5, kLimits, {0.0, 1.0, 0.0}},
    };
    std::ostringstream py;
    py.precision(17);
    py << pyxtea::kSource << pyffenl::kSource;
    std::vector<Col> got;
    for (const Search &c : cases) {
        const Col imp = channel(c.spb, c.tail, 12);
        Mx x = column(imp), lffe = column(c.limits), taps = column(c.taps);
        Mx r(ffenl_refine(x.get(), lffe.get(), taps.get(), c.spb, 1, c.p));
        ASSERT_TRUE(r);
        got.push_back(values(r.get()));
        py << "print(*refine(" << oracle::list(imp) << ", " << oracle::list(c.limits) << ", "
           << oracle::list(c.taps) << ", " << c.spb << ", " << c.p << "))\n";
    }
    py << "print(retries)\n";
    const Col want = oracle::run(py.str());
    ASSERT_EQ(want.size(), 3 * std::size(cases) + 1);
    for (size_t n = 0; n < std::size(cases); ++n)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(got[n][i], want[3 * n + i]) << "case " << n << " tap " << i;
    EXPECT_GT(want.back(), 0); // the exact-tie retries were taken
}

TEST(FfeRefinement, SameInputGivesBitIdenticalTapsAlsoFromTwoThreads)
{
    const Col imp = channel(8, 1.5);
    Mx x = column(imp), lffe = column(kLimits), taps = column({-0.1, 0.8, -0.1});
    auto refine = [&] {
        Mx r(ffenl_refine(x.get(), lffe.get(), taps.get(), 8, 8, 1.0));
        return r ? values(r.get()) : Col{};
    };
    const Col first = refine();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(std::memcmp(refine().data(), first.data(), sizeof(double) * 3), 0);
    Col a, b;
    std::thread ta([&] { a = refine(); });
    std::thread tb([&] { b = refine(); });
    ta.join();
    tb.join();
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(std::memcmp(a.data(), first.data(), sizeof(double) * 3), 0);
    EXPECT_EQ(std::memcmp(b.data(), first.data(), sizeof(double) * 3), 0);
}

// An impulse whose only deviation is sample 1, with taps further apart than the impulse is
// long: the response is tap 0 times the impulse, all main and no ISI, so every start has J = 0
// and nothing can be strictly better.
Col lone_sample()
{
    Col x(16, 0.0);
    x[1] = 2.0;
    return x;
}

TEST(FfeRefinement, RandomStartDrawsOneUniformPerLimitBelowOne)
{
    struct Draws {
        Col limits;
        int draws;
    } const cases[] = {
        {kLimits, 2},           // rows 0 and 2 in [a, 0], row 1 (limit 1) without a draw
        {{0.5, 1, 0.25}, 2},    // limits in [0, 1): values in [-a, a]
        {{1, -0.3, 1}, 1},      // two limits of 1
        {{-1, 0.5, 1, 0.2}, 3}, // four taps
    };
    Mx x = column(lone_sample());
    for (const Draws &c : cases) {
        Mx lffe = column(c.limits);
        Rnd gen(tlcrndobj(42)), twin(tlcrndobj(42));
        double J = -1;
        Mx t(ffenl_opt(x.get(), lffe.get(), nullptr, 16, 0, 20, 0.05, 1, 1, 1, &J, gen.get(), 1));
        ASSERT_TRUE(t);
        EXPECT_EQ(J, 0.0);
        Col want;
        for (double a : c.limits) {
            if (a >= 1) {
                want.push_back(a);
                continue;
            }
            const double u = tlcran_nonglobal(twin.get());
            want.push_back(a < 0 ? a + (0.0 - a) * u : -a + 2.0 * a * u);
        }
        EXPECT_EQ(values(t.get()), want) << c.draws;
        EXPECT_EQ(tlcran_nonglobal(gen.get()), tlcran_nonglobal(twin.get())) << c.draws;
    }
}

TEST(FfeRefinement, TapsWhoseObjectiveIsZeroComeBackOverTheNormalisingLimit)
{
    Mx x = column(lone_sample());
    // Limits with peak entry 2: the given taps are halved, then limited.
    Mx lffe = column({-0.88, 2, -1.12}), taps = column({-0.3, 1.6, -0.2});
    double J = -1;
    Mx t(ffenl_opt(x.get(), lffe.get(), taps.get(), 16, 3, 20, 0.056, 1, 1, 1, &J, nullptr, 1));
    ASSERT_TRUE(t);
    EXPECT_EQ(J, 0.0);
    EXPECT_EQ(values(t.get()), (Col{-0.3 * 0.5, 1.6 * 0.5, -0.2 * 0.5}));
    // The refinement normalises the limits before its searches (their peak entry is then 1):
    // the taps are only limited, the main tap's excess scaling all three by 1 / 1.6.
    Mx r(ffenl_refine(x.get(), lffe.get(), taps.get(), 16, 1, 1.0));
    ASSERT_TRUE(r);
    const double f = std::fabs(1.0 / 1.6);
    EXPECT_EQ(values(r.get()), (Col{-0.3 * f, 1.6 * f, -0.2 * f}));
}

TEST(FfeRefinement, RefusesWhatItCannotSearch)
{
    Mx x = column(channel(8, 1.0)), lffe = column(kLimits), taps = column({-0.1, 0.8, -0.1});
    Mx zero = column(Col(64, 0.0)), zerolim = column({0, 0, 0}), two = column({0.5, 0.5});
    Mx nan_taps = column({-0.1, NAN, -0.1}), inf_imp = column({0, 1, INFINITY, 0});
    Mx nan_lim = column({-0.44, NAN, -0.56});
    struct Refusal {
        const char *why;
        tlmx *imp, *lffe, *taps;
        int64_t k, npre, h;
    } const refusals[] = {
        {"npre above the limit count", x.get(), lffe.get(), nullptr, 8, 4, 1},
        {"impulse whose peak is 0", zero.get(), lffe.get(), taps.get(), 8, 3, 1},
        {"impulse whose peak is not finite", inf_imp.get(), lffe.get(), taps.get(), 1, 3, 1},
        {"limits whose peak is 0", x.get(), zerolim.get(), taps.get(), 8, 3, 1},
        {"limits that are not finite", x.get(), nan_lim.get(), nullptr, 8, 3, 1},
        {"taps of another length", x.get(), lffe.get(), two.get(), 8, 3, 1},
        {"taps that are not finite", x.get(), lffe.get(), nan_taps.get(), 8, 3, 1},
        {"no impulse", nullptr, lffe.get(), taps.get(), 8, 3, 1},
        {"no limits", x.get(), nullptr, taps.get(), 8, 3, 1},
        {"negative spacing", x.get(), lffe.get(), taps.get(), -1, 3, 1},
        {"window below one sample", x.get(), lffe.get(), taps.get(), 8, 3, 0},
    };
    for (const Refusal &r : refusals) {
        double J = 7;
        EXPECT_EQ(ffenl_opt(r.imp, r.lffe, r.taps, r.k, r.npre, 20, 0.05, 1, 1, 1, &J, nullptr,
                            r.h),
                  nullptr)
            << r.why;
        EXPECT_EQ(J, 7) << r.why;
        if (r.npre == 3) {
            EXPECT_EQ(ffenl_refine(r.imp, r.lffe, r.taps, r.k, r.h, 1.0), nullptr) << r.why;
        }
    }
}

// Nothing to search: every objective is 0 / 0 (a response without deviation from its first
// sample, or all-zero taps), or an input is not a number. The refinement must not hand back its
// start as if it had found it.
TEST(FfeRefinement, NoTapsWhenNoObjectiveIsANumber)
{
    Col nan_imp = channel(8, 1.0);
    nan_imp[100] = NAN; // neither the first sample nor the peak
    Mx x = column(channel(8, 1.0)), nanx = column(nan_imp), flat = column(Col(64, 0.5)),
       one = column({1.0}), lffe = column(kLimits), taps = column({-0.1, 0.8, -0.1}),
       zero = column({0.0, 0.0, 0.0});
    struct Case {
        const char *why;
        tlmx *imp, *taps;
        double p, f, g;
    } const cases[] = {
        {"an impulse sample that is NaN", nanx.get(), taps.get(), 1, 1, 1},
        {"a constant impulse", flat.get(), taps.get(), 1, 1, 1},
        {"a one-sample impulse", one.get(), taps.get(), 1, 1, 1},
        {"all-zero start taps", x.get(), zero.get(), 1, 1, 1},
        {"p NaN", x.get(), taps.get(), NAN, 1, 1},
        {"f NaN", x.get(), taps.get(), 1, NAN, 1},
        {"g NaN", x.get(), taps.get(), 1, 1, NAN},
        {"g infinite", x.get(), taps.get(), 1, 1, INFINITY},
    };
    for (const Case &c : cases) {
        double J = 7;
        EXPECT_EQ(Mx(ffenl_opt(c.imp, lffe.get(), c.taps, 8, 3, 20, 0.05, c.p, c.f, c.g, &J,
                               nullptr, 1)),
                  nullptr)
            << c.why;
        EXPECT_EQ(J, 7) << c.why;
        EXPECT_EQ(Mx(ffenl_opt_rnd(c.imp, lffe.get(), c.taps, 8, 2, 0, c.p, c.f, c.g, 1)),
                  nullptr)
            << c.why;
    }
    // Without start taps the random starts of a flat impulse find nothing either.
    EXPECT_EQ(Mx(ffenl_opt_rnd(flat.get(), lffe.get(), nullptr, 8, 2, 0, 1, 1, 1, 1)), nullptr);
    EXPECT_EQ(Mx(ffenl_refine(x.get(), lffe.get(), zero.get(), 8, 1, 1.0)), nullptr);
    EXPECT_EQ(Mx(ffenl_refine(x.get(), lffe.get(), taps.get(), 8, 1, NAN)), nullptr);
    EXPECT_EQ(Mx(ffenl_opt(x.get(), lffe.get(), taps.get(), 8, 3, 20, NAN, 1, 1, 1, nullptr,
                           nullptr, 1)),
              nullptr)
        << "step NaN";
}

TEST(FfeRefinement, EachFailedAllocationGivesNoTaps)
{
    Mx x = column(channel(4, 1.0, 8)), lffe = column(kLimits), taps = column({-0.1, 0.8, -0.1});
    Mx want(ffenl_refine(x.get(), lffe.get(), taps.get(), 4, 4, 1.0));
    ASSERT_TRUE(want);
    const int64_t n = faults::each_allocation_fails("ffenl_refine", [&] {
        Mx got(ffenl_refine(x.get(), lffe.get(), taps.get(), 4, 4, 1.0));
        if (got) {
            EXPECT_EQ(values(got.get()), values(want.get()));
        }
        return got != nullptr;
    });
    EXPECT_GT(n, 0);
}

} // namespace
