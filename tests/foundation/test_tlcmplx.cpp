/*
 * Checks complex arithmetic on {re, im} pairs, first on hand-worked values and on edge cases at
 * zero and NaN, then against numpy. Comparisons are exact where a result must match bit for bit
 * and go through expect_near, which checks both parts, where rounding is allowed. For the numpy
 * comparison both sides flatten their results into one list of doubles, so the C++ code and the
 * embedded script must produce them in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "pyoracle.h"
#include "tlcmplx.h"

namespace {

const double kPi = 3.141592653589793;

void expect_near(tlcmplx got, double re, double im, double tol)
{
    EXPECT_NEAR(got.re, re, tol);
    EXPECT_NEAR(got.im, im, tol);
}

TEST(Complex, WorkedValues)
{
    expect_near(tlcmplx_log10({100, 0}), 2, 0, 1e-15);
    // The logarithm of i is i * pi/2, and dividing by ln 10 gives about 0.682i.
    expect_near(tlcmplx_log10({0, 1}), 0, kPi / 2 / std::log(10.0), 1e-15);
    tlcmplx e = tlcmplx_exp({1, 0});
    EXPECT_EQ(e.re, std::exp(1.0));
    EXPECT_EQ(e.im, 0.0);
    // kPi is the double nearest to pi, so its sine is about 1.22e-16 and not 0. The tiny tolerance
    // checks that this remainder is kept and not rounded away.
    expect_near(tlcmplx_exp({0, kPi}), -1, 1.2246467991473532e-16, 1e-30);
    // A tolerance of 0 asks for exactly zero. With a negative power the same base gives an
    // infinite real part.
    expect_near(tlcmplx_pow({0, 0}, 2), 0, 0, 0);
    EXPECT_TRUE(std::isinf(tlcmplx_pow({0, 0}, -1).re));
    // The polar form leaves cos(pi/2) in the real part.
    tlcmplx r = tlcmplx_pow({-1, 0}, 0.5);
    // The phase pi is halved and the magnitude is 1, so the real part is about 6.1e-17 where exact
    // mathematics has 0.
    EXPECT_EQ(r.re, std::cos(kPi / 2));
    EXPECT_EQ(r.im, 1.0);
    expect_near(tlcmplx_sin({kPi / 2, 0}), 1, 0, 1e-15);
    expect_near(tlcmplx_cos({0, 1}), std::cosh(1.0), 0, 1e-15);
    tlcmplx l0 = tlcmplx_log({0, 0});
    EXPECT_TRUE(std::isinf(l0.re) && l0.re < 0);
}

TEST(Complex, IsZeroIsExact)
{
    // Negative zero equals zero and passes, while 1e-300 does not: there is no tolerance.
    EXPECT_EQ(tlcmplx_IsZero({0, -0.0}), 1);
    EXPECT_EQ(tlcmplx_IsZero({-0.0, 0}), 1);
    EXPECT_EQ(tlcmplx_IsZero({1e-300, 0}), 0);
    EXPECT_EQ(tlcmplx_IsZero({NAN, 0}), 0);
    EXPECT_EQ(tlcmplx_IsZero(tlcmplx_zero()), 1);
}

TEST(Complex, DivisionByZeroIsNotReported)
{
    tlcmplx q = tlcmplx_div({1, 0}, {0, 0});
    // One part that is infinite or NaN is enough; which of the two it is stays open.
    EXPECT_FALSE(std::isfinite(q.re) && std::isfinite(q.im));
}

TEST(Complex, CpowWithRealExponentIsPowTimesOne)
{
    tlcmplx z = {0.3, -1.7};
    tlcmplx a = tlcmplx_cpow(z, 2.5, 0);
    tlcmplx b = tlcmplx_mul(tlcmplx_pow(z, 2.5), {1, 0});
    EXPECT_EQ(a.re, b.re);
    EXPECT_EQ(a.im, b.im);
}

// Every operation against numpy on a spread of operands, to the rounding of a few operations.
TEST(Complex, AgreesWithNumpy)
{
    const std::vector<double> zs = {0.5, -1.25, -3.0, 0.75, 2.0, 0.0, -0.1, -2.2, 3.0, 1e-3};
    const std::vector<double> ws = {1.5, 0.25, -0.4, -2.0, 0.3, 0.9, 4.0, 0.0, -7.0, 2.5};
    std::vector<double> got;
    // Neighbouring list entries form one number, so ten entries give five operand pairs. None of
    // the operands is zero, which keeps the quotients and logarithms finite.
    for (size_t i = 0; i < zs.size(); i += 2) {
        tlcmplx z = {zs[i], zs[i + 1]}, w = {ws[i], ws[i + 1]};
        // The order must match the list `rs` in the script. Twelve results of two parts each, plus
        // magnitude and phase, make 26 numbers per pair and 130 in all.
        const tlcmplx rs[] = {tlcmplx_add(z, w), tlcmplx_sub(z, w), tlcmplx_mul(z, w),
                              tlcmplx_div(z, w), tlcmplx_conj(z), tlcmplx_exp(z),
                              tlcmplx_log(z), tlcmplx_log10(z), tlcmplx_pow(z, 1.7),
                              tlcmplx_cpow(z, 0.6, -1.3), tlcmplx_sin(z), tlcmplx_cos(z)};
        for (const tlcmplx &r : rs) {
            got.push_back(r.re);
            got.push_back(r.im);
        }
        got.push_back(tlcmplx_mag(z));
        got.push_back(tlcmplx_ph(z));
    }
    std::vector<double> want = oracle::run(
        "zs=" + oracle::list(zs) + "\nws=" + oracle::list(ws) + R"(
out=[]
for i in range(0, len(zs), 2):
    z=complex(zs[i], zs[i+1]); w=complex(ws[i], ws[i+1])
    rs=[z+w, z-w, z*w, z/w, z.conjugate(), np.exp(z), np.log(z), np.log10(z), z**1.7,
        z**complex(0.6,-1.3), np.sin(z), np.cos(z)]
    for r in rs: out += [r.real, r.imag]
    out += [abs(z), np.angle(z)]
print(' '.join(repr(float(x)) for x in out))
)");
    // Stops here if the lengths differ, since the loop indexes both lists by the same position.
    ASSERT_EQ(got.size(), want.size());
    // The tolerance is relative above 1 and absolute below it: an expected 20 allows 2e-12, an
    // expected 0.01 allows 1e-13.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-13 * std::max(1.0, std::fabs(want[i]))) << "index " << i;
}

} // namespace
