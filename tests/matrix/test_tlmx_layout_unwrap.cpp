// Phase unwrapping, and resampling and extrapolation of ri tables through magnitude and
// unwrapped phase.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlmx_cxx.h"

namespace {

using namespace mxfixture;

const double kPi = std::acos(-1.0);

// One-column caph matrix of magnitude 1 and the given phases.
tlmx *phases(const std::vector<double> &p)
{
    std::vector<cd> v;
    for (double x : p)
        v.emplace_back(1.0, x);
    return make(static_cast<int64_t>(p.size()), 1, v, true);
}

TEST(MatrixUnwrap, WorkedCases)
{
    struct Case {
        std::vector<double> in, want;
    };
    const Case cases[] = {
        {{3.0, -3.0, 3.0}, {3.0, 2 * kPi - 3.0, 3.0}}, // a turn added, then removed
        {{0.0, kPi, 0.0}, {0.0, kPi, 0.0}},            // a jump of exactly pi stays
        {{0.0, -3 * kPi, -3 * kPi}, {0.0, -kPi, -kPi}}, // 3 pi counts one turn only
        {{1.0}, {1.0}},
    };
    for (const Case &c : cases) {
        Mx m(phases(c.in));
        ASSERT_EQ(tlmx_unwrap(m.get(), 0), 1);
        const std::vector<double> got = stored_column(m.get(), 0, true);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.want[i], 1e-15) << i;
            EXPECT_EQ(_tlmx_peek(m.get(), static_cast<int64_t>(i), 0).re, 1.0);
        }
    }
    // Columns before c stay as they are; a real matrix is refused untouched.
    Mx two(make(2, 2, {{1, 3}, {1, 3}, {1, -3}, {1, -3}}, true));
    EXPECT_EQ(tlmx_unwrap(two.get(), 1), 1);
    EXPECT_EQ(_tlmx_peek(two.get(), 1, 0).im, -3.0);
    EXPECT_NEAR(_tlmx_peek(two.get(), 1, 1).im, 2 * kPi - 3, 1e-15);
    Mx real(make_real(2, 1, {3, -3}));
    EXPECT_EQ(tlmx_unwrap(real.get(), 0), 0);
    EXPECT_EQ(tlmx_val(real.get(), 1, 0), -3.0);
    EXPECT_EQ(tlmx_unwrap(nullptr, 0), 0);
    // A smaller tolerance counts smaller steps.
    Mx small(phases({0.0, 1.0}));
    EXPECT_EQ(_tlmx_unwrap(small.get(), 0.5, 0), 1);
    EXPECT_NEAR(_tlmx_peek(small.get(), 1, 0).im, 1.0 - 2 * kPi, 1e-15);
}

TEST(MatrixUnwrap, MatchesNumpyOnAtan2Phases)
{
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> u(-kPi, kPi);
    const int64_t rows = 200, cols = 3;
    std::vector<double> p(static_cast<size_t>(rows * cols));
    std::vector<cd> v;
    for (double &x : p) {
        x = std::atan2(std::sin(u(gen)), std::cos(u(gen)));
        v.emplace_back(2.0, x);
    }
    Mx m(make(rows, cols, v, true));
    ASSERT_EQ(tlmx_unwrap(m.get(), 0), 1);
    const std::vector<double> want = oracle::run(
        "p=np.array(" + oracle::list(p) + ").reshape(200,3)\n"
        "for x in np.unwrap(p,axis=0).ravel(): print(repr(x))\n");
    const std::vector<cd> got = values(m.get());
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i].imag(), want[i], 1e-12) << i;
}

// Three-row ri table: axis, then one (re, im) pair whose phase crosses -pi.
tlmx *crossing_table()
{
    return make_real(3, 3, {0, 1, 0, 1, -2, 0.5, 2, -1, -0.5});
}

TEST(MatrixUnwrap, ResampleAgainstInterp)
{
    Mx t(crossing_table());
    tlmx *caph = nullptr, *res = nullptr;
    Mx r(_tlmx_unwrap_resample_ri(t.get(), 5, &caph, &res));
    Mx c(caph), s(res);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(r->cols, 3);
    EXPECT_EQ(s->rows, 5);
    const std::vector<double> want = oracle::run(R"(
x=np.array([0.,1.,2.]); z=np.array([1+0j,-2+0.5j,-1-0.5j])
xi=np.linspace(0,2,5)
m=np.interp(xi,x,abs(z)); p=np.interp(xi,x,np.unwrap(np.angle(z)))
for a,b,c in zip(xi,m*np.cos(p),m*np.sin(p)): print(repr(a),repr(b),repr(c))
)");
    expect_near(reals(r.get()), want, 1e-14);

    // A negative axis is resampled as the value it is.
    Mx neg(make_real(2, 3, {-2, 1, 0, 2, 1, 0}));
    Mx rn(tlmx_unwrap_resample_ri(neg.get(), 5));
    ASSERT_NE(rn, nullptr);
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(tlmx_val(rn.get(), j, 0), -2 + j, 1e-15);

    // Refused inputs leave both outs empty.
    Mx even(make_real(3, 2, {0, 1, 0, 1, 0, 1}));
    Mx cm(make(3, 3, std::vector<cd>(9, cd(1, 1)), true));
    for (tlmx *bad : {even.get(), cm.get(), static_cast<tlmx *>(nullptr)}) {
        caph = res = t.get();
        EXPECT_EQ(_tlmx_unwrap_resample_ri(bad, 5, &caph, &res), nullptr);
        EXPECT_EQ(caph, nullptr);
        EXPECT_EQ(res, nullptr);
        caph = res = t.get();
        EXPECT_EQ(_tlmx_unwrap_xtrpol_ri(bad, 4, 1.0, &caph, &res), nullptr);
        EXPECT_EQ(caph, nullptr);
        EXPECT_EQ(res, nullptr);
    }
}

TEST(MatrixUnwrap, ExtrapolateAgainstInterp1d)
{
    Mx t(crossing_table());
    tlmx *samples = nullptr;
    // Axis values i * x / n: 0, 0.75, ..., 2.25 for n = 4, x = 3 (beyond the table's end).
    Mx r(_tlmx_unwrap_xtrpol_ri(t.get(), 4, 3.0, nullptr, &samples));
    Mx q(samples);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->rows, 4);
    const std::vector<double> want = oracle::run(R"(
from scipy.interpolate import interp1d
x=np.array([0.,1.,2.]); z=np.array([1+0j,-2+0.5j,-1-0.5j])
xi=np.arange(4)*3.0/4
m=interp1d(x,abs(z),fill_value="extrapolate")(xi)
p=interp1d(x,np.unwrap(np.angle(z)),fill_value="extrapolate")(xi)
for a,b,c in zip(xi,m*np.cos(p),m*np.sin(p)): print(repr(a),repr(b),repr(c))
)");
    expect_near(reals(r.get()), want, 1e-14);

    // n = 4, x = 1 samples at 0, 0.25, 0.5, 0.75.
    Mx r1(tlmx_unwrap_xtrapol_ri(t.get(), 4, 1.0));
    ASSERT_NE(r1, nullptr);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(tlmx_val(r1.get(), j, 0), j * 0.25);
}

TEST(MatrixUnwrap, HoldAndLimitBeyondTheTable)
{
    // Magnitude rises 1 -> 2 over the axis 0 .. 1, phase constant 0.3; sampled to x = 2.
    const double ph = 0.3;
    Mx t(make_real(2, 3,
                   {0, std::cos(ph), std::sin(ph), 1, 2 * std::cos(ph), 2 * std::sin(ph)}));
    auto mag = [](tlmx *m, int64_t r) {
        return std::hypot(tlmx_val(m, r, 1), tlmx_val(m, r, 2));
    };
    auto phase = [](tlmx *m, int64_t r) { return std::atan2(tlmx_val(m, r, 2), tlmx_val(m, r, 1)); };
    Mx plain(tlmx_unwrap_xtrapol_ri2(t.get(), 8, 2.0, 0, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(mag(plain.get(), 7), 1 + 7 * 0.25, 1e-14); // extrapolated
    Mx held(tlmx_unwrap_xtrapol_ri2(t.get(), 8, 2.0, 1, nullptr));
    ASSERT_NE(held, nullptr);
    for (int64_t r = 0; r < 8; ++r) {
        EXPECT_NEAR(mag(held.get(), r), r <= 4 ? 1 + r * 0.25 : 2.0, 1e-14) << r;
        EXPECT_NEAR(phase(held.get(), r), ph, 1e-14);
    }
    const double limit = 2.2;
    Mx cut(tlmx_unwrap_xtrapol_ri2(t.get(), 8, 2.0, 0, &limit));
    ASSERT_NE(cut, nullptr);
    // The limit starts after the row past the table's last axis value (row 5 is kept).
    for (int64_t r = 0; r < 8; ++r)
        EXPECT_NEAR(mag(cut.get(), r), r <= 5 ? 1 + r * 0.25 : limit, 1e-14) << r;
}

} // namespace
