/*
 * Checks filter designs given by poles and zeros, which are returned as tables of frequency, real
 * part and imaginary part on an even grid from 0 to a top frequency. Expected values come from
 * numpy, from the closed formula evaluated in place, or from limits that can be worked out by
 * hand. The designs take 22/7 for pi, so the reference formulas must do the same. Many cases look
 * at row 0, the DC value, because normalisation divides by it and it can be 0 or 0/0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "pyoracle.h"
#include "tlfilt_internal.h"
#include "tlobj_cxx.h"

namespace {

std::vector<double> column(tlmx *m, int64_t c)
{
    std::vector<double> v;
    for (int64_t i = 0; i < tlmx_rowsize(m); ++i)
        v.push_back(tlmx_val(m, i, c));
    return v;
}

// Packs the roots into a one-column complex matrix, one root per row, the form in which pole and
// zero lists are passed.
tl::owned<tlmx> roots(const std::vector<tlcmplx> &r)
{
    tlmx *m = tlmx_newlpk(static_cast<int64_t>(r.size()), 1, 1, nullptr);
    for (size_t i = 0; i < r.size(); ++i)
        tlmx_install(m, static_cast<int64_t>(i), 0, r[i]);
    return tl::owned<tlmx>(m);
}

// The equalizer curve against (s + wz)/(s + wp) evaluated by numpy on the same grid, with the
// designs' 22/7 in the angular frequency.
TEST(PoleZero, FirstOrderEqualizerMatchesClosedForm)
{
    // alf is an attenuation in dB and f0 the pole frequency: wp = 2 pi f0 and wz = wp *
    // 10^(-alf/20), so 12 dB puts the zero at about 0.251 wp.
    struct Case { double alf, f0, fmax; int64_t n; };
    const Case cases[] = {{6, 1e9, 10e9, 11}, {12, 3e9, 16e9, 257}, {0.5, 0.2e9, 50e9, 2048}};
    for (const Case &c : cases) {
        tl::owned<tlmx> t(tlflt_rdnrup_polezero(c.alf, c.f0, c.fmax, c.n, 0, 0, 0));
        ASSERT_TRUE(t);
        ASSERT_EQ(tlmx_rowsize(t.get()), c.n);
        ASSERT_EQ(tlmx_colsize(t.get()), 3);
        // %.17g prints a double with enough digits to be read back unchanged. snprintf cuts the
        // text at the buffer size, so a longer program needs a larger buffer.
        char prog[512];
        std::snprintf(prog, sizeof prog, R"(
pi=22.0/7.0; n=%lld; f=np.arange(n)*(%.17g/(n-1)); wp=2*pi*%.17g; wz=wp*10**(-%.17g/20)
s=1j*2*pi*f; h=(s+wz)/(s+wp)
print(' '.join(repr(float(x)) for x in np.concatenate([f, h.real, h.imag]))))",
                      static_cast<long long>(c.n), c.fmax, c.f0, c.alf);
        std::vector<double> want = oracle::run(prog);
        ASSERT_EQ(want.size(), static_cast<size_t>(3 * c.n));
        for (int64_t col = 0; col < 3; ++col) {
            std::vector<double> got = column(t.get(), col);
            for (int64_t i = 0; i < c.n; ++i) {
                // numpy prints the three columns one after the other: with n = 11, row 3 of the
                // imaginary part is number 2 * 11 + 3 = 25.
                double w = want[static_cast<size_t>(col * c.n + i)];
                // The bound is relative for large values such as the frequencies and absolute for
                // values below 1.
                EXPECT_NEAR(got[static_cast<size_t>(i)], w, 1e-13 * std::max(1.0, std::fabs(w)))
                    << "column " << col << " row " << i;
            }
        }
    }
    tl::owned<tlmx> t(tlflt_rdnrup_polezero(6, 1e9, 10e9, 11, 0, 0, 0));
    // At DC the response is wz / wp = 10^(-6/20) = 0.501187...
    EXPECT_NEAR(tlmx_val(t.get(), 0, 1), 0.50118723362727224, 1e-15);
    EXPECT_EQ(tlmx_val(t.get(), 0, 2), 0.0);
    EXPECT_EQ(tlmx_val(t.get(), 10, 0), 1e10);
}

// A pole and a zero at 0 cancel: H = s/s is 1 at every frequency, DC included.
// The shaping sections as they are written for tau > 0, c = 2 (22/7) f tau: low-pass
// (H / tau) / (1 + jc), then high-pass (H tau) jc / (1 + jc), on (s + wz) / (s + wp).
TEST(PoleZero, LowAndHighPassSectionsInClosedForm)
{
    using cd = std::complex<double>;
    // M_PI would differ by about 4e-4 relative, far outside the 1e-12 allowed below.
    const double pi = 22.0 / 7.0, wz = 2e9, wp = 9e9, fmax = 20e9;
    const int64_t n = 41;
    struct Case {
        double lo, hi;
    };
    // Low-pass alone, high-pass alone, then both; a time constant of 0 leaves its section out.
    for (const Case &c : {Case{1e-10, 0}, Case{0, 3e-11}, Case{5e-11, 2e-10}}) {
        tl::owned<tlmx> t(tlflt_pzfstorder(wz, wp, fmax, n, 0, c.lo, c.hi));
        ASSERT_TRUE(t);
        for (int64_t i = 0; i < n; ++i) {
            const double f = static_cast<double>(i) * (fmax / static_cast<double>(n - 1));
            const cd s(0.0, 2.0 * pi * f);
            cd h = (s + wz) / (s + wp);
            // The time constant also scales the section: with 1e-10 the DC value 2/9 becomes about
            // 2.2e9, which is why the tolerance below follows |h|.
            if (c.lo > 0)
                h = (h / c.lo) / cd(1.0, 2.0 * pi * f * c.lo);
            if (c.hi > 0) {
                // jc / (1 + jc) is 0 at DC and tends to 1 at high frequency, so with this section
                // row 0 is exactly 0 and only the 1e-300 remains of the tolerance.
                const cd jc(0.0, 2.0 * pi * f * c.hi);
                h = (h * c.hi) * jc / (1.0 + jc);
            }
            EXPECT_NEAR(tlmx_val(t.get(), i, 0), f, 1e-6) << i;
            EXPECT_NEAR(tlmx_val(t.get(), i, 1), h.real(), 1e-12 * std::abs(h) + 1e-300) << i;
            EXPECT_NEAR(tlmx_val(t.get(), i, 2), h.imag(), 1e-12 * std::abs(h) + 1e-300) << i;
        }
    }
}

TEST(PoleZero, ZeroPoleFrequencyPassesEverything)
{
    // With f0 = 0 both wp and wz are 0. Row 0 would then be 0/0, so the value 1 there has to come
    // from the limit of s/s.
    tl::owned<tlmx> t(tlflt_rdnrup_polezero(0, 0, 5e9, 64, 0, 0, 0));
    ASSERT_TRUE(t);
    for (int64_t i = 0; i < 64; ++i) {
        EXPECT_EQ(tlmx_val(t.get(), i, 1), 1.0) << i;
        EXPECT_EQ(tlmx_val(t.get(), i, 2), 0.0) << i;
    }
    // With attenuation the DC limit is still 1: wz = wp * L = 0 as well.
    tl::owned<tlmx> a(tlflt_rdnrup_polezero(10, 0, 5e9, 8, 0, 0, 0));
    EXPECT_EQ(tlmx_val(a.get(), 0, 1), 1.0);
}

TEST(PoleZero, GridDefaultsAndPoleForm)
{
    // A grid step of fmax / (n - 1) needs at least two rows; counts of 0 and 1 fall back to 1024.
    for (int64_t n : {0, 1}) {
        tl::owned<tlmx> t(tlflt_rdnrup_polezero(6, 1e9, 10e9, n, 0, 0, 0));
        EXPECT_EQ(tlmx_rowsize(t.get()), 1024);
    }
    tl::owned<tlmx> d(tlflt_rdnrup_polezero(6, 1e9, 10e9, 2048, 0, 0, 0));
    EXPECT_EQ(tlmx_rowsize(d.get()), 2048);
    // Pole form: L * s / (s + wp), 0 at DC, L at high frequency.
    tl::owned<tlmx> p(tlflt_rdnrup_pole(20, 1e6, 1e12, 11, 0, 0, 0));
    EXPECT_EQ(tlmx_val(p.get(), 0, 1), 0.0);
    // 20 dB gives L = 0.1. At 1e12 the frequency is a million times the pole's, so the real part
    // has practically reached L.
    EXPECT_NEAR(tlmx_val(p.get(), 10, 1), 0.1, 1e-7);
}

TEST(PoleZero, NormalisationByDcValue)
{
    // (s + wz)/(s + wp) normalised: DC becomes 1.
    tl::owned<tlmx> t(tlflt_pzfstorder(1e9, 4e9, 1e10, 5, 1, 0, 0));
    // Without the flag the DC value would be 1e9 / 4e9 = 0.25.
    EXPECT_NEAR(tlmx_val(t.get(), 0, 1), 1.0, 1e-15);
    // A pole/zero list whose response is 0 at DC (a zero at the origin) is not normalised.
    auto zeros = roots({{0.0, 0.0}});
    auto poles = roots({{-1e9, 0.0}});
    tl::owned<tlmx> z(tlflt_getpz_transfer_func(poles.get(), zeros.get(), 1e10, 5, 1));
    ASSERT_TRUE(z);
    // Here H = s / (s + 1e9) is 0 at DC; dividing by that would fill the table with infinities or
    // NaN.
    for (int64_t i = 0; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(tlmx_val(z.get(), i, 1)) && std::isfinite(tlmx_val(z.get(), i, 2)));
    EXPECT_EQ(tlmx_val(z.get(), 0, 1), 0.0);
    EXPECT_EQ(tlflt_getpz_transfer_func(poles.get(), zeros.get(), 0.0, 5, 0), nullptr);
}

TEST(PoleZero, ConjugateCompletion)
{
    struct Case { std::vector<tlcmplx> in; int64_t rows; };
    // A lone complex root gains its conjugate, a complete pair stays as it is, and an imaginary
    // part of 1e-21 counts as real. In the last list -3 stays single and the other two gain
    // partners: 1 + 2 + 2 = 5.
    const Case cases[] = {
        {{{1, 2}}, 2},
        {{{1, 2}, {1, -2}}, 2},
        {{{1, 1e-21}}, 1},
        {{{-3, 0}, {1, 2}, {4, -5}}, 5},
    };
    for (const Case &c : cases) {
        auto r = roots(c.in);
        tl::owned<tlmx> f(tlfilt::pzconjfix(r.get()));
        ASSERT_TRUE(f);
        EXPECT_EQ(tlmx_rowsize(f.get()), c.rows);
    }
    auto r = roots({{1, 2}});
    tl::owned<tlmx> f(tlfilt::pzconjfix(r.get()));
    EXPECT_EQ(tlmx_cval(f.get(), 1, 0).im, -2.0);
}

TEST(PoleZero, TransferFunctionOfRootLists)
{
    // Only one pole of the pair is given; the function adds its conjugate, so the numpy formula
    // has both factors in the denominator.
    auto poles = roots({{-2e9, 3e9}});
    auto zeros = roots({{-1e9, 0}});
    tl::owned<tlmx> t(tlflt_getpz_transfer_func(poles.get(), zeros.get(), 2e10, 9, 0));
    ASSERT_TRUE(t);
    std::vector<double> want = oracle::run(R"(
pi=22.0/7.0; f=np.arange(9)*(2e10/8); s=1j*2*pi*f
h=(s+1e9)/((s-complex(-2e9,3e9))*(s-complex(-2e9,-3e9)))
print(' '.join(repr(float(x)) for x in np.concatenate([h.real, h.imag]))))");
    ASSERT_EQ(want.size(), 18u);
    for (int64_t i = 0; i < 9; ++i) {
        // Values here are tiny, 1e9 / 1.3e19 or about 7.7e-11 at DC, so the tolerance is scaled by
        // the DC value want[0].
        EXPECT_NEAR(tlmx_val(t.get(), i, 1), want[i], 1e-12 * std::fabs(want[0]));
        EXPECT_NEAR(tlmx_val(t.get(), i, 2), want[9 + i], 1e-12 * std::fabs(want[0]));
    }
}

TEST(PoleZero, RationalDesignsAndZResponse)
{
    tl::owned<tlmx> a(tlmx_newlpk(2, 1, 0, nullptr)), b(tlmx_newlpk(2, 1, 0, nullptr));
    tlmx_installr(a.get(), 0, 0, 1.0);
    tlmx_installr(a.get(), 1, 0, 0.5);
    tlmx_installr(b.get(), 0, 0, 1.0);
    tlmx_installr(b.get(), 1, 0, -0.25);
    tl::owned<tlmx> r(tlflt_rat(a.get(), b.get(), 1e9, 50, "coeff"));
    // 50 points were asked for, yet the table has 1024 rows.
    EXPECT_EQ(tlmx_rowsize(r.get()), 1024);
    // The mode is written in capitals here and in small letters below. It makes the same two
    // columns count as roots instead of coefficients.
    tl::owned<tlmx> pz(tlflt_rat(a.get(), b.get(), 1e9, 200, "PZ"));
    ASSERT_TRUE(pz);
    // As root lists: zeros 1, 0.5 and poles 1, -0.25 give (s-1)(s-0.5)/((s-1)(s+0.25)) = 2 at DC.
    EXPECT_NEAR(tlmx_val(pz.get(), 0, 1), (-1.0 * -0.5) / (-1.0 * 0.25), 1e-15);
    EXPECT_EQ(tlflt_rat(nullptr, b.get(), 1e9, 200, "pz"), nullptr);

    // z-response of (1 + 0.5 z^-1) / (1 - 0.25 z^-1).
    tl::owned<tlmx> m(tlmx_newlpk(2, 2, 0, nullptr));
    tlmx_installr(m.get(), 0, 0, 1.0);
    tlmx_installr(m.get(), 1, 0, 0.5);
    tlmx_installr(m.get(), 0, 1, 1.0);
    tlmx_installr(m.get(), 1, 1, -0.25);
    tl::owned<tlmx> z(tlflt_getratzresp(m.get(), 0));
    // A count of 0 gives 512 rows. This table has no frequency column: column 0 is the real part
    // and column 1 the imaginary part.
    ASSERT_EQ(tlmx_rowsize(z.get()), 512);
    EXPECT_NEAR(tlmx_val(z.get(), 0, 0), 1.5 / 0.75, 1e-15);
    EXPECT_EQ(tlmx_val(z.get(), 0, 1), 0.0);
    // Row k lies at the angle k * (22/7) / 512, so row 100 is at about 0.614 rad; x below is z^-1
    // at that angle.
    double w = 100 * (22.0 / 7.0) / 512;
    std::complex<double> x = std::exp(std::complex<double>(0, -w));
    std::complex<double> h = (1.0 + 0.5 * x) / (1.0 - 0.25 * x);
    EXPECT_NEAR(tlmx_val(z.get(), 100, 0), h.real(), 1e-14);
    EXPECT_NEAR(tlmx_val(z.get(), 100, 1), h.imag(), 1e-14);
}

TEST(PoleZero, NormaliseByGain)
{
    tl::owned<tlmx> t(tlflt_rdnrup_polezero(6, 1e9, 10e9, 11, 0, 0, 0));
    // A gain of 0 asks for a DC value of 1, not for a table scaled to zero; other gains, such as 2
    // below, become the DC value themselves.
    tlflt_normbygain(t.get(), 0.0);
    EXPECT_NEAR(tlmx_val(t.get(), 0, 1), 1.0, 1e-15);
    EXPECT_EQ(tlmx_val(t.get(), 1, 0), 1e9); // the axis is not scaled
    tlflt_normbygain(t.get(), 2.0);
    EXPECT_NEAR(tlmx_val(t.get(), 0, 1), 2.0, 1e-15);
    tlflt_normbygain(nullptr, 2.0);
}

// A response that is 0 at DC cannot be normalised to 1 there: every normalisation leaves it as it is.
TEST(PoleZero, NormalisingAResponseWithoutDcLeavesItFinite)
{
    tl::owned<tlmx> pole(tlflt_rdnrup_pole(6, 1e9, 10e9, 11, 0, 0, 0));
    ASSERT_EQ(tlmx_val(pole.get(), 0, 1), 0.0);
    const double before = tlmx_val(pole.get(), 5, 1);
    tlflt_normbygain(pole.get(), 0.0);
    EXPECT_EQ(tlmx_val(pole.get(), 5, 1), before);
    EXPECT_EQ(tlmx_val(pole.get(), 0, 1), 0.0);

    // The same design with the normalise flag set must equal the plain one, since its DC value is
    // 0.
    tl::owned<tlmx> normalised(tlflt_rdnrup_pole(6, 1e9, 10e9, 11, 1, 0, 0));
    EXPECT_EQ(tlmx_val(normalised.get(), 5, 1), before);
    // A new matrix starts out filled with 0, so this one already holds the root without an install
    // call.
    tl::owned<tlmx> zero_at_dc(tlmx_newlpk(1, 1, 0, nullptr)); // one zero at s = 0
    // A null pole list means no poles, which leaves H = s: 0 at DC and purely imaginary elsewhere,
    // hence the check on column 2.
    tl::owned<tlmx> tf(tlflt_getpz_transfer_func(nullptr, zero_at_dc.get(), 1e9, 5, 1));
    ASSERT_TRUE(tf);
    for (int64_t i = 0; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(tlmx_val(tf.get(), i, 2))) << i;
}

} // namespace
