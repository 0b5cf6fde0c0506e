// Trapezoid stages and Simpson integration against numpy.trapz, scipy.integrate.quad and the
// stage counts the refinement gives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pyoracle.h"
#include "tlinteg.h"

namespace {

struct Counted {
    double (*fn)(double);
    int64_t calls = 0;
};

double counted(double x, void *data)
{
    auto *c = static_cast<Counted *>(data);
    ++c->calls;
    return c->fn(x);
}

double wavy(double x) { return std::exp(x) * std::sin(3 * x); }
double square(double x) { return x * x; }
double zero(double) { return 0.0; }
double identity(double x) { return x; }
double bell(double x) { return std::exp(-x * x); }
double rational(double x) { return 1.0 / (1.0 + x * x); }
double reciprocal(double x) { return x == 0.0 ? 0.0 : 1.0 / x; } // no integral over [0, 1]

TEST(TlintegTrapz, StageNIsTrapzOnTwoToTheNMinusOnePlusOnePoints)
{
    const double a = 0.3, b = 2.1;
    const std::vector<double> ref = oracle::run(
        "trapz = getattr(np, 'trapezoid', None) or np.trapz\n"
        "for n in range(1, 13):\n"
        "    x = np.linspace(0.3, 2.1, 2**(n-1) + 1)\n"
        "    print(repr(trapz(np.exp(x)*np.sin(3*x), x)))");
    ASSERT_EQ(ref.size(), 12u);
    Counted c{wavy};
    double s = 0.0;
    for (int64_t n = 1; n <= 12; ++n) {
        s = tlinteg_trapz(counted, a, b, n, s, &c);
        EXPECT_NEAR(s, ref[n - 1], 1e-13 * std::fabs(ref[n - 1])) << n;
    }
    EXPECT_EQ(c.calls, 2048 + 1); // every point once over the twelve stages
    Counted line{identity};
    EXPECT_EQ(tlinteg_trapz(counted, 0, 2, 1, 123.0, &line), 2.0);
}

TEST(TlintegTrapz, UndefinedStagesAndNoIntegrandGiveNotANumberWithoutACall)
{
    for (int64_t n : {int64_t{0}, int64_t{-3}, int64_t{65}, INT64_MAX}) {
        Counted c{square};
        EXPECT_TRUE(std::isnan(tlinteg_trapz(counted, 0, 1, n, 0.0, &c))) << n;
        EXPECT_EQ(c.calls, 0) << n;
    }
    EXPECT_TRUE(std::isnan(tlinteg_trapz(nullptr, 0, 1, 1, 0.0, nullptr)));
}

TEST(TlintegSimp, MatchesQuadOnSmoothIntegrands)
{
    struct Case {
        double (*fn)(double);
        double a, b;
        const char *py;
    };
    const Case cases[] = {
        {wavy, 0.3, 2.1, "lambda x: np.exp(x)*np.sin(3*x)"},
        {bell, -2.0, 3.0, "lambda x: np.exp(-x*x)"},
        {rational, 0.0, 5.0, "lambda x: 1/(1+x*x)"},
        {wavy, 2.0, -1.0, "lambda x: np.exp(x)*np.sin(3*x)"},
    };
    std::string program = "import scipy.integrate as si\n";
    for (const Case &c : cases)
        program += "print(repr(si.quad(" + std::string(c.py) + ", " + std::to_string(c.a) + ", " +
                   std::to_string(c.b) + ", epsabs=0, epsrel=1e-13)[0]))\n";
    const std::vector<double> ref = oracle::run(program);
    ASSERT_EQ(ref.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        Counted c{cases[i].fn};
        int64_t steps = -1;
        const double v = _tlinteg_simp(counted, cases[i].a, cases[i].b, &c, 0, &steps);
        // converged: the last change was below 1e-6 relative, the error well under that
        EXPECT_NEAR(v, ref[i], 1e-6 * std::fabs(ref[i])) << i;
        EXPECT_GE(steps, 6) << i;
        EXPECT_EQ(c.calls, (int64_t{1} << (steps - 1)) + 1) << i;
    }
}

TEST(TlintegSimp, StageCounts)
{
    // Stage 5 of the Simpson sequence, from the trapezoid stages.
    Counted sq{square};
    double t4 = 0.0;
    for (int64_t n = 1; n <= 4; ++n)
        t4 = tlinteg_trapz(counted, 0, 1, n, t4, &sq);
    const double t5 = tlinteg_trapz(counted, 0, 1, 5, t4, &sq);
    struct Case {
        double (*fn)(double);
        int64_t limit;
        double value;
        int64_t steps;
    };
    const Case cases[] = {
        {square, 0, 1.0 / 3, 6},
        {square, -4, 1.0 / 3, 6},
        {zero, 0, 0.0, 6},
        {square, 5, (4 * t5 - t4) / 3, 0}, // no test before stage 6
    };
    for (const Case &c : cases) {
        Counted f{c.fn};
        int64_t steps = -1;
        EXPECT_NEAR(_tlinteg_simp(counted, 0, 1, &f, c.limit, &steps), c.value, 1e-15);
        EXPECT_EQ(steps, c.steps) << c.limit;
        EXPECT_EQ(f.calls, (int64_t{1} << ((c.steps ? c.steps : c.limit) - 1)) + 1);
    }
    Counted f{square};
    EXPECT_NEAR(_tlinteg_simp(counted, 0, 1, &f, 0, nullptr), 1.0 / 3, 1e-15);
    int64_t steps = -1;
    EXPECT_TRUE(std::isnan(_tlinteg_simp(nullptr, 0, 1, nullptr, 0, &steps)));
    EXPECT_EQ(steps, 0);
}

// 1/x has no integral over [0, 1]: the estimates grow by about ln 2 a stage and never settle.
// The refinement stops at the limit, and never after stage 30 when the limit is larger, with
// steps 0 and the last stage's estimate. Stage n's trapezoid value is
// T_n = (T_{n-1} + sum of 1/(i + 1/2), i < 2^(n-2)) / 2 = (T_{n-1} + psi(2^(n-2) + 1/2) - psi(1/2)) / 2,
// T_1 = 1/2 (f(0) is taken as 0), and the Simpson estimate (4 T_n - T_{n-1}) / 3.
TEST(TlintegSimp, WithoutConvergenceStopsAtTheLimitCappedAtThirtyStages)
{
    struct Case {
        int64_t limit, stages;
    };
    const Case cases[] = {{0, 20}, {31, 30}};
    const std::vector<double> simpson = oracle::run(
        "from scipy.special import digamma\n"
        "t = [0.5]\n"
        "for n in range(2, 31): t.append((t[-1] + digamma(2**(n-2) + 0.5) - digamma(0.5)) / 2)\n"
        "print(*[repr((4 * t[n] - t[n - 1]) / 3) for n in range(1, 30)])");
    ASSERT_EQ(simpson.size(), 29u); // stages 2 .. 30
    for (const Case &c : cases) {
        Counted f{reciprocal};
        int64_t steps = -1;
        const double v = _tlinteg_simp(counted, 0, 1, &f, c.limit, &steps);
        const double want = simpson[static_cast<size_t>(c.stages - 2)];
        // Stage 30 sums 2^28 terms of one sign: rounding stays below 2^28 * 2^-53 = 3e-8 relative.
        EXPECT_NEAR(v, want, 1e-7 * want) << c.limit;
        EXPECT_EQ(steps, 0) << c.limit;
        EXPECT_EQ(f.calls, (int64_t{1} << (c.stages - 1)) + 1) << c.limit;
    }
}

} // namespace
