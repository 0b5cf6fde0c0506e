/*
 * Checks equalizer and filter designs in three forms: frequency tables with columns for frequency,
 * real and imaginary part, sampled filters, and impulse tables. Expected values come from closed
 * forms worked out in the test or from numpy and scipy programs run through oracle::run. Sampled
 * filters are judged by their coefficients or by feeding them a unit sample, and impulse tables
 * are compared with such responses or with scipy's. Returned objects go into the owning wrappers
 * Mx and Flt, while refused arguments are expected to give a null pointer. The tests share just
 * constants and small helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfilt.h"
#include "tlflt_2_pk.h"
#include "tlfltutl.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::Mx;
using mxfixture::column;
using Flt = tl::owned<tlflttdsimp>;
using cd = std::complex<double>;
// 22/7 stands where pi would be and differs from it by about 4e-4 relative. The expected values
// must use the same ratio, since tolerances near 1e-14 would expose the difference.
const double kW = 2 * 22.0 / 7.0; // angular frequency per Hz in the designs

// Seventeen significant digits let a finite double survive the trip through text, so Python
// computes with the same value as the test.
std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Dense coefficients of a sampled filter's kept numerator (den false) or denominator.
std::vector<double> coefficients(tlflttdsimp *f, bool den)
{
    // The dense copy is owned here and freed on return. A failed conversion yields an empty vector
    // instead of a null dereference.
    Mx d(tlflt_sparse_poly_2_std_poly(den ? _tlflttdsimp_den(f) : _tlflttdsimp_num(f)));
    return d ? column(d.get(), 0) : std::vector<double>{};
}

// Filters in place: x goes in as the unit sample and comes back as the output. n must be at least
// 1 because x[0] is written.
std::vector<double> unit_response(tlflttdsimp *f, size_t n)
{
    std::vector<double> x(n, 0.0);
    x[0] = 1;
    // This has to be EXPECT, because gtest's fatal ASSERT macros only compile in functions
    // returning void.
    EXPECT_EQ(tlflttdsimp_add(f, x.data(), int64_t(n)), 1);
    return x;
}

TEST(PassiveEqualizer, FrequencyTablesMatchClosedForm)
{
    const double a = 6, f = 1e9, big_g = std::pow(10.0, a / 20);
    struct Case {
        const char *name;
        // Both designs share this signature, so one loop can check them. Only the zero wz and pole
        // wp of (s + wz) / (s + wp) differ.
        tlmx *(*design)(double, double, double, int64_t, int64_t, double, double);
        double wz, wp;
    };
    const double w = kW * f;
    // Both rows keep wp / wz = G. For 6 dB, G = 1.995: the inductive zero and pole lie at 0.708 w
    // and 1.413 w, the capacitive ones at 1.005 w and 2.005 w.
    const Case cases[] = {
        {"inductive", tlflt_passeq, w / std::sqrt(big_g), w * std::sqrt(big_g)},
        {"capacitive", tlflt_passcapeq, w / (big_g - 1), w / (big_g - 1) * big_g},
    };
    for (const Case &c : cases) {
        // The grid reaches 1.3 f when f lies above fmax; n = 0 means 1024.
        Mx t(c.design(a, f, 5e8, 0, 0, 0, 0));
        ASSERT_NE(t, nullptr) << c.name;
        ASSERT_EQ(tlmx_rowsize(t.get()), 1024) << c.name;
        EXPECT_DOUBLE_EQ(tlmx_val(t.get(), 1023, 0), 1.3 * f) << c.name;
        // Row 0 has s = 0, so the response reduces to wz / wp = 1 / G, about 0.501, with no
        // imaginary part.
        EXPECT_NEAR(tlmx_val(t.get(), 0, 1), 1 / big_g, 1e-15) << c.name;
        EXPECT_EQ(tlmx_val(t.get(), 0, 2), 0.0) << c.name;
        // The first row above DC, one inside and the last. The frequency is read back from the
        // table, so these checks test the response and not the grid spacing.
        for (int64_t i : {1, 300, 1023}) {
            const cd s(0, kW * tlmx_val(t.get(), i, 0));
            const cd h = (s + c.wz) / (s + c.wp);
            EXPECT_NEAR(tlmx_val(t.get(), i, 1), h.real(), 1e-14) << c.name << i;
            EXPECT_NEAR(tlmx_val(t.get(), i, 2), h.imag(), 1e-14) << c.name << i;
        }
        // scale multiplies by G: 1 at DC.
        Mx scaled(c.design(a, f, 2e9, 11, 1, 0, 0));
        EXPECT_NEAR(tlmx_val(scaled.get(), 0, 1), 1.0, 1e-15) << c.name;
        // Here f is below fmax, so the grid ends at fmax itself, which is row 10 of 11.
        EXPECT_DOUBLE_EQ(tlmx_val(scaled.get(), 10, 0), 2e9) << c.name;
        EXPECT_EQ(c.design(0, f, 2e9, 11, 0, 0, 0), nullptr) << c.name;
        EXPECT_EQ(c.design(a, 0, 2e9, 11, 0, 0, 0), nullptr) << c.name;
    }
    // A boost whose 10^(A/20) rounds to 1 has no capacitive form (it divides by G - 1).
    EXPECT_EQ(tlflt_passcapeq(1e-17, f, 2e9, 11, 0, 0, 0), nullptr);
}

TEST(PassiveEqualizer, BackwardEulerCoefficientsMatchSubstitution)
{
    const double a = 8, f = 2e9, t = 2e-11;
    tlmx *fw = nullptr, *fb = nullptr;
    ASSERT_EQ(tlflt_getpasseq_td_coeff(a, f, t, &fw, &fb), 1);
    Mx mfw(fw), mfb(fb);
    // Backward Euler puts s = (1 - z^-1) / T, and both polynomials are divided by the
    // denominator's constant term so that feedback starts with 1. With 1/T = 5e10, wz = 7.93e9 and
    // wp = 1.99e10, this gives about {0.829, -0.715} and {1, -0.715}.
    const std::vector<double> want = oracle::run(
        "G=10**(" + num(a) + "/20); w=2*(22/7)*" + num(f) + "; T=" + num(t) + R"(
P=np.polynomial.Polynomial; s=P([1,-1])/T
n=s+w/np.sqrt(G); d=s+w*np.sqrt(G)
print(*(n.coef/d.coef[0]), *(d.coef/d.coef[0])))");
    ASSERT_EQ(want.size(), 4u);
    mxfixture::expect_near(column(mfw.get(), 0), {want[0], want[1]}, 1e-15);
    mxfixture::expect_near(column(mfb.get(), 0), {want[2], want[3]}, 1e-15);

    // The outputs start as a non-null marker, so the null checks prove that a refused call clears
    // them. The earlier matrices already belong to mfw and mfb, so nothing is lost by overwriting
    // the pointers.
    fw = fb = reinterpret_cast<tlmx *>(1);
    EXPECT_EQ(tlflt_getpasseq_td_coeff(a, f, -t, &fw, &fb), 0);
    EXPECT_EQ(fw, nullptr);
    EXPECT_EQ(fb, nullptr);
    // Output pointers may be null; the return value still tells valid arguments from refused ones.
    EXPECT_EQ(tlflt_getpasseq_td_coeff(0, f, t, nullptr, nullptr), 0);
    EXPECT_EQ(tlflt_getpasseq_td_coeff(a, f, t, nullptr, nullptr), 1);
}

TEST(PassiveEqualizer, MatchedZFilters)
{
    const double a = 6, f = 1e9, fhalf = 20e9, t = 1 / (2 * fhalf), big_g = std::pow(10.0, a / 20);
    const double w = kW * f, wz = w / std::sqrt(big_g), wp = w * std::sqrt(big_g);
    Flt ind(tlflt_passeq_tdflt(a, f, fhalf));
    ASSERT_NE(ind, nullptr);
    EXPECT_DOUBLE_EQ(tlflttdsimp_refdt(ind.get()), t);
    // Matched z maps a root at -wz to z = exp(-wz T). With T = 25 ps, wz T is about 0.111, so the
    // numerator is {1, -0.895}; the leading 1 shows that no gain factor is applied.
    mxfixture::expect_near(coefficients(ind.get(), false), {1, -std::exp(-wz * t)}, 1e-15);
    mxfixture::expect_near(coefficients(ind.get(), true), {1, -std::exp(-wp * t)}, 1e-15);
    Flt cap(tlflt_passcapeq_tdflt(a, f, fhalf));
    ASSERT_NE(cap, nullptr);
    const double cz = w / (big_g - 1);
    mxfixture::expect_near(coefficients(cap.get(), false), {1, -std::exp(-cz * t)}, 1e-15);

    // A = 0: (1 - z^-1) / (1 - z^-1), whose start is 0/0, is the plain gain 1.
    Flt flat(getpasseq_ztdflt(0, f, fhalf, 0));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(unit_response(flat.get(), 4), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(tlflttdsimp_dcresp(flat.get()), 1.0);

    EXPECT_EQ(tlflt_passeq_tdflt(-1, f, fhalf), nullptr);
    EXPECT_EQ(tlflt_passeq_tdflt(a, 0, fhalf), nullptr);
    // The limit is strict: a design frequency equal to the half rate is already refused.
    EXPECT_EQ(tlflt_passeq_tdflt(a, fhalf, fhalf), nullptr);
    EXPECT_EQ(tlflt_passcapeq_tdflt(a, f, INFINITY), nullptr);
}

TEST(RlcNetwork, ElementsAndResponse)
{
    const double a = 6, f = 1e9, g = std::pow(10.0, a / 20);
    tl::owned<tlflt_pass> p(tlflt_initpass(a, f));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->r0, 50.0);
    // These are the arms of a matched T attenuator with loss G. For G = 1.995 they come to about
    // 16.6 and 66.9 ohms. The r2 formula divides by G^2 - 1, so G = 1 has no network.
    EXPECT_DOUBLE_EQ(p->r1, 50 * (g - 1) / (g + 1));
    EXPECT_DOUBLE_EQ(p->r2, 50 * 2 * g / (g * g - 1));
    EXPECT_EQ(p->a, a);
    EXPECT_EQ(p->f, f);
    // DC gain 1 / G, the geometric mean 1 / sqrt(G) at f, tending to 1 far above.
    Mx t(tlflt_passresp(p.get(), 2 * f, 3));
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(tlmx_val(t.get(), 0, 1), 1 / g, 1e-15);
    // Three points up to 2 f fall on 0, f and 2 f, so row 1 is exactly the design frequency.
    EXPECT_NEAR(std::hypot(tlmx_val(t.get(), 1, 1), tlmx_val(t.get(), 1, 2)), 1 / std::sqrt(g),
                1e-12);
    Mx far(tlflt_passresp(p.get(), 1e13, 0));
    ASSERT_EQ(tlmx_rowsize(far.get()), 1024);
    // At 1e4 times f, a one-zero, one-pole shelf is within the order of (f / fmax)^2 = 1e-8 of 1,
    // well inside the tolerance.
    EXPECT_NEAR(std::hypot(tlmx_val(far.get(), 1023, 1), tlmx_val(far.get(), 1023, 2)), 1, 1e-6);

    EXPECT_EQ(tlflt_initpass(0, f), nullptr);
    EXPECT_EQ(tlflt_initpass(a, 0), nullptr);
    EXPECT_EQ(tlflt_initpass(1e-17, f), nullptr); // G rounds to 1
    EXPECT_EQ(tlflt_passresp(nullptr, 1e9, 10), nullptr);
    EXPECT_EQ(tlflt_passresp(p.get(), 0, 10), nullptr);
}

TEST(PllJitterTransfer, MatchesFreqsAndSamplesFinitely)
{
    const double wn = 2 * 3.14159 * 5e6, zeta = 0.7, fmax = 50e6;
    Mx t(tlflt_2ndorderplljitxfr(wn, zeta, fmax, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(tlmx_rowsize(t.get()), 1024);
    EXPECT_EQ(tlmx_val(t.get(), 0, 1), 0.0);
    EXPECT_EQ(tlmx_val(t.get(), 0, 2), 0.0);
    const std::vector<double> f = column(t.get(), 0);
    // The reference is s^2 / (s^2 + 2 zeta wn s + wn^2), evaluated at the table's own frequencies.
    // It prints the real parts first and then the imaginary parts, so row i has its imaginary part
    // at f.size() + i.
    const std::vector<double> want = oracle::run(
        "f=np.array(" + oracle::list(f) + ")\nh=scipy.signal.freqs([1,0,0],[1," +
        num(2 * zeta * wn) + "," + num(wn * wn) + "],worN=2*(22/7)*f)[1]\nprint(*h.real, *h.imag)");
    ASSERT_EQ(want.size(), 2 * f.size());
    for (size_t i = 0; i < f.size(); i += 97) {
        EXPECT_NEAR(tlmx_val(t.get(), int64_t(i), 1), want[i], 1e-12) << i;
        EXPECT_NEAR(tlmx_val(t.get(), int64_t(i), 2), want[f.size() + i], 1e-12) << i;
    }
    EXPECT_EQ(tlflt_2ndorderplljitxfr(wn, zeta, 0, 10), nullptr);

    // Sampled: the analog gain at DC is 0 and so is the matched response: no 0/0 scaling.
    Flt s(tlflt_2ndorderplljitxfr_tdflt(wn, zeta, fmax));
    ASSERT_NE(s, nullptr);
    // The two zeros at s = 0 both map to z = 1, giving (1 - z^-1)^2 = 1 - 2 z^-1 + z^-2. These
    // coefficients sum to 0, hence the zero DC response below.
    mxfixture::expect_near(coefficients(s.get(), false), {1, -2, 1}, 1e-15);
    EXPECT_EQ(tlflttdsimp_dcresp(s.get()), 0.0);
    for (double h : unit_response(s.get(), 50))
        EXPECT_TRUE(std::isfinite(h));
    EXPECT_EQ(tlflt_2ndorderplljitxfr_tdflt(wn, zeta, 0), nullptr);
}

TEST(Designs, GiveNoneRatherThanValuesThatAreNotFinite)
{
    // Arguments that are not numbers, and finite ones whose tables overflow (the evaluation of
    // the rational at frequencies near 1e154, time constants that divide into infinity).
    tl::owned<tlflt_pass> net(tlflt_initpass(6, 1e9));
    ASSERT_NE(net, nullptr);
    const double w = 2 * 3.14159 * 5e6, z = 0.7;
    tlflt_pass *p = net.get();
    // got is a raw pointer, filled while the array is initialised. The loop below takes ownership
    // of it.
    struct Case { const char *name; tlmx *got; };
    // Some of the limits in numbers: fmax 3e153 is about 1.9e154 rad/s, whose square exceeds the
    // largest double, near 1.8e308; 1e200 squared and 1 / 1e-310 overflow as well.
    const Case cases[] = {
        {"PLL wn NaN", tlflt_2ndorderplljitxfr(NAN, z, 50e6, 0)},
        {"PLL zeta NaN", tlflt_2ndorderplljitxfr(w, NAN, 50e6, 0)},
        {"PLL wn inf", tlflt_2ndorderplljitxfr(INFINITY, z, 50e6, 0)},
        {"PLL wn 1e200", tlflt_2ndorderplljitxfr(1e200, z, 50e6, 0)},
        {"PLL fmax inf", tlflt_2ndorderplljitxfr(w, z, INFINITY, 0)},
        {"PLL fmax 1e77", tlflt_2ndorderplljitxfr(w, z, 1e77, 0)},
        {"passeq fmax inf", tlflt_passeq(6, 1e9, INFINITY, 0, 0, 0, 0)},
        {"passeq fmax 3e153", tlflt_passeq(6, 1e9, 3e153, 0, 0, 0, 0)},
        {"pole/zero fmax 3e153", tlflt_rdnrup_polezero(6, 1e9, 3e153, 0, 0, 0, 0)},
        {"pole/zero f0 1e308", tlflt_rdnrup_polezero(6, 1e308, 5e9, 0, 0, 0, 0)},
        {"passeq f 1e306", tlflt_passeq(6, 1e306, 1e9, 0, 0, 0, 0)},
        {"passeq lopass tau 1e-310", tlflt_passeq(6, 1e9, 5e9, 0, 0, 1e-310, 0)},
        {"passeq hipass tau 1e300", tlflt_passeq(6, 1e9, 5e9, 0, 0, 0, 1e300)},
        {"passcapeq fmax inf", tlflt_passcapeq(6, 1e9, INFINITY, 0, 1, 0, 0)},
        {"passresp fmax inf", tlflt_passresp(p, INFINITY, 0)},
        {"passresp fmax 1e160", tlflt_passresp(p, 1e160, 0)},
        {"CTLE a NaN", tlflt_pcix3spec_ctlf(NAN, 10, 1e9, 8e9, 4e9, 0)},
        {"peaking table tau 1e-310", tlflt_2_pk_fresp(6, 2e9, 4e9, 10e9, 0, nullptr, 1e-310)},
    };
    for (const Case &c : cases) {
        Mx t(c.got);
        // EXPECT keeps the loop going after a failure, so the remaining tables still reach an
        // owner.
        EXPECT_EQ(t, nullptr) << c.name;
    }
    EXPECT_EQ(Flt(tlflt_2ndorderplljitxfr_tdflt(NAN, z, 50e6)), nullptr);
    EXPECT_EQ(Flt(tlflt_2ndorderplljitxfr_tdflt(w, INFINITY, 50e6)), nullptr);
}

TEST(MagnitudeSpecs, SlopedHighPass)
{
    const double a = 12, f1 = 1e9, fmax = 20e9, g = std::pow(10.0, -a / 20);
    struct Case { double slope, cap; };
    // A cap of 0 means 1. With g = 0.251, slope 1 reaches the cap 0.8 at 3.19 f1, slope 2 reaches
    // 1 at about 2 f1, and slope 0 stays at g throughout.
    for (const Case &c : {Case{0, 0}, Case{1, 0.8}, Case{2, 0}}) {
        tlmx *ri = reinterpret_cast<tlmx *>(1);
        Mx aph(tlflt_gethipass(a, f1, fmax, c.cap, c.slope, 101, &ri));
        Mx mri(ri);
        ASSERT_NE(aph, nullptr) << c.slope;
        ASSERT_NE(mri, nullptr) << c.slope;
        ASSERT_EQ(tlmx_rowsize(aph.get()), 101);
        const double cap = c.cap > 0 ? c.cap : 1;
        bool capped = false;
        for (int64_t i = 0; i < 101; ++i) {
            const double f = tlmx_val(aph.get(), i, 0);
            double want = f <= f1 ? g : std::fmin(g * std::pow(f / f1, c.slope), cap);
            // Once the rise has met the cap, the expected level is held there for the remaining
            // rows.
            if (capped)
                want = cap;
            capped = capped || want >= cap;
            EXPECT_NEAR(tlmx_val(aph.get(), i, 1), want, 1e-12) << c.slope << " " << i;
            // The second table carries the same magnitude as real and imaginary parts. Only its
            // modulus is compared, so the phase is left open.
            EXPECT_NEAR(std::hypot(tlmx_val(mri.get(), i, 1), tlmx_val(mri.get(), i, 2)), want,
                        1e-12)
                << c.slope << " " << i;
        }
    }
    tlmx *ri = reinterpret_cast<tlmx *>(1);
    EXPECT_EQ(tlflt_gethipass(0, f1, fmax, 1, 1, 101, &ri), nullptr);
    EXPECT_EQ(ri, nullptr);
    EXPECT_EQ(tlflt_gethipass(a, f1, fmax, 1, -1, 101, nullptr), nullptr);
    // Asking for 50 points gives the default 1024 rows, not 50 and not a failure.
    Mx dflt(tlflt_gethipass(a, f1, fmax, 1, 1, 50, nullptr));
    EXPECT_EQ(tlmx_rowsize(dflt.get()), 1024);
}

TEST(MagnitudeSpecs, Ctle)
{
    const double a = 3e9, adb = 10, fz = 1e9, fp2 = 8e9, g = std::pow(10.0, -adb / 20);
    // g = 0.316 puts fp1 at 3.16e9, and m = 0.375. The magnitude is 0.119 up to fz, climbs
    // linearly in f to 0.375 at fp1, stays flat to fp2 and then falls as a / f, reaching 0.1875 at
    // 2 fp2.
    const double fp1 = fz / g, m = a / fp2;
    Mx t(tlflt_pcix3spec_ctlf(a, adb, fz, fp2, 4e9, 0)); // fmax below fp2: grid to 2 fp2
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(tlmx_rowsize(t.get()), 2048);
    ASSERT_EQ(tlmx_colsize(t.get()), 3);
    EXPECT_DOUBLE_EQ(tlmx_val(t.get(), 2047, 0), 2 * fp2);
    for (int64_t i = 0; i < 2048; i += 37) {
        const double f = tlmx_val(t.get(), i, 0);
        // In row 0 this divides by f = 0 and gives infinity in IEEE arithmetic, which the first
        // branch then replaces.
        double want = m * fp2 / f;
        if (f <= fz)
            want = m * g;
        else if (f < fp1)
            want = (m - m * g) * (f - fz) / (fp1 - fz) + m * g;
        else if (f <= fp2)
            want = m;
        EXPECT_NEAR(std::hypot(tlmx_val(t.get(), i, 1), tlmx_val(t.get(), i, 2)), want, 1e-12 * m)
            << i;
    }
    EXPECT_EQ(tlflt_pcix3spec_ctlf(a, adb, 1e9, 3e9, 4e9, 0), nullptr); // fp1 >= fp2
    EXPECT_EQ(tlflt_pcix3spec_ctlf(a, -1, fz, fp2, 4e9, 0), nullptr);
    EXPECT_EQ(tlflt_pcix3spec_ctlf(a, adb, -1, fp2, 4e9, 0), nullptr);
    EXPECT_EQ(tlflt_pcix3spec_ctlf(a, adb, 0, 0, 4e9, 0), nullptr);
}

TEST(RollDownRollUp, SampledFilters)
{
    const double a = 6, f0 = 1e9, fhalf = 16e9, t = 1 / (2 * fhalf), l = std::pow(10.0, -a / 20);
    const double wp = kW * f0, wz = wp * l;
    Flt pz(tlflt_rdnrup_polezero_tdflt(a, f0, fhalf));
    ASSERT_NE(pz, nullptr);
    // wp T = 0.196 and wz T = 0.098 give {1, -0.906} over {1, -0.822}. As no gain is matched, the
    // sampled DC gain is about 0.526 and not L = 0.501.
    mxfixture::expect_near(coefficients(pz.get(), false), {1, -std::exp(-wz * t)}, 1e-15);
    mxfixture::expect_near(coefficients(pz.get(), true), {1, -std::exp(-wp * t)}, 1e-15);
    // The pole form keeps its zero at s = 0 and its gain L: L s / (s + wp).
    Flt pole(tlflt_rdnrup_pole_tdflt(a, f0, fhalf));
    ASSERT_NE(pole, nullptr);
    mxfixture::expect_near(coefficients(pole.get(), false), {l, -l}, 1e-15);
    EXPECT_NEAR(tlflttdsimp_dcresp(pole.get()), 0.0, 1e-15);

    // f0 = 0: the plain gain 1 (L in the pole form).
    Flt flat(tlflt_rdnrup_polezero_tdflt(a, 0, fhalf)), flatl(tlflt_rdnrup_pole_tdflt(a, 0, fhalf));
    EXPECT_EQ(unit_response(flat.get(), 3), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(unit_response(flatl.get(), 3), (std::vector<double>{l, 0, 0}));
    EXPECT_EQ(tlflt_rdnrup_polezero_tdflt(a, f0, 0), nullptr);
    EXPECT_EQ(tlflt_rdnrup_pole_tdflt(a, f0, -1), nullptr);
}

TEST(RationalDesign, SampledForms)
{
    const double fhalf = 10e9, t = 1 / (2 * fhalf);
    // (s + 1e9) / (s^2 + 3e9 s + 2e18): response at z = 1 is the analog gain 1e9 / 2e18.
    auto n = column({1e9, 1}), d = column({2e18, 3e9, 1});
    // Coefficient columns run from the constant term upwards, so {1e9, 1} means s + 1e9. The
    // denominator factors into (s + 1e9)(s + 2e9), the same roots that the "PZ" case below passes
    // as lists.
    Flt f(tlflt_rat_tdflt(n.get(), d.get(), fhalf, "coef"));
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(tlflttdsimp_dcresp(f.get()), 0.5e-9, 1e-24);
    EXPECT_DOUBLE_EQ(tlflttdsimp_refdt(f.get()), t);
    // "PZ": zero list a, pole list b, matched without gain matching.
    auto z = column({-1e9}), p = column({-1e9, -2e9});
    Flt pzf(tlflt_rat_tdflt(z.get(), p.get(), fhalf, "PZ"));
    ASSERT_NE(pzf, nullptr);
    mxfixture::expect_near(coefficients(pzf.get(), false), {1, -std::exp(-1e9 * t)}, 1e-15);
    EXPECT_EQ(tlflt_rat_tdflt(nullptr, d.get(), fhalf, "pz"), nullptr);
    EXPECT_EQ(tlflt_rat_tdflt(n.get(), d.get(), 0, nullptr), nullptr);
}

TEST(RollDownRollUp, ImpulseTablesAreTheSampledFiltersOverT)
{
    struct Case {
        double a, f0, fhalf;
        int64_t n;
    };
    // The second case has a step of 1 / 42e9 s, which a double can't hold exactly, so times summed
    // step by step could drift. The third, with f0 = 0, is the plain gain.
    const Case cases[] = {{6, 1e9, 16e9, 200}, {12, 3e9, 3e9 * 7, 1000}, {3, 0, 10e9, 150}};
    for (const Case &c : cases) {
        const double t = 1 / (2 * c.fhalf), l = std::pow(10.0, -c.a / 20);
        // The flag picks the table and the filter of the same form; the comparison only holds for
        // such a pair.
        for (int64_t polezero : {0, 1}) {
            Mx table(polezero ? tlflt_rdnrup_polezero_td(c.a, c.f0, c.fhalf, c.n)
                              : tlflt_rdnrup_pole_td(c.a, c.f0, c.fhalf, c.n));
            Flt f(polezero ? tlflt_rdnrup_polezero_tdflt(c.a, c.f0, c.fhalf)
                           : tlflt_rdnrup_pole_tdflt(c.a, c.f0, c.fhalf));
            ASSERT_NE(table, nullptr) << c.f0 << polezero;
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(tlmx_rowsize(table.get()), c.n); // no row lost to an accumulated time
            const std::vector<double> h = unit_response(f.get(), size_t(c.n));
            for (int64_t i = 0; i < c.n; ++i) {
                // Exact equality requires each time to be the product i T and not a running sum.
                EXPECT_EQ(tlmx_val(table.get(), i, 0), double(i) * t);
                // Table values are of order 1 / T, above 1e10 here, so multiplying by T brings
                // them to the filter's scale before the 1e-12 tolerance applies.
                EXPECT_NEAR(tlmx_val(table.get(), i, 1) * t, h[size_t(i)], 1e-12)
                    << c.f0 << " " << polezero << " " << i;
            }
            if (c.f0 == 0) { // the unit sample (times L in the pole form)
                EXPECT_DOUBLE_EQ(tlmx_val(table.get(), 0, 1) * t, polezero ? 1 : l);
                EXPECT_EQ(tlmx_val(table.get(), 1, 1), 0.0);
            }
        }
    }
    Mx small(tlflt_rdnrup_polezero_td(6, 1e9, 16e9, 10));
    // A request for 10 rows is raised to 100, while one row above TLFLT_MAX_POINTS is refused
    // below instead of being cut down.
    EXPECT_EQ(tlmx_rowsize(small.get()), 100);
    EXPECT_EQ(tlflt_rdnrup_polezero_td(6, 1e9, 0, 200), nullptr);
    EXPECT_EQ(tlflt_rdnrup_pole_td(6, 1e9, -1, 200), nullptr);
    EXPECT_EQ(tlflt_rdnrup_polezero_td(6, 1e9, 16e9, TLFLT_MAX_POINTS + 1), nullptr);
}

TEST(PassiveEqualizer, BilinearImpulseTablesMatchScipy)
{
    const double a = 6, f = 2e9, fhalf = 25e9, t = 1 / (2 * fhalf), g = std::pow(10.0, a / 20);
    const double w = 2 * 22.0 / 7.0 * f;
    struct Case {
        const char *name;
        tlmx *(*design)(double, double, double, int64_t);
        double wz, wp;
    };
    const Case cases[] = {
        {"inductive", tlflt_passeqtd, w / std::sqrt(g), w * std::sqrt(g)},
        {"capacitive", tlflt_passcapeqtd, w / (g - 1), w / (g - 1) * g},
    };
    for (const Case &c : cases) {
        Mx table(c.design(a, f, fhalf, 120));
        ASSERT_NE(table, nullptr) << c.name;
        ASSERT_EQ(tlmx_rowsize(table.get()), 120) << c.name;
        // scipy's bilinear puts s = (2 / T)(1 - z^-1) / (1 + z^-1) without prewarping. In the
        // inductive case 2 / T = 1e11, wz = 8.9e9 and wp = 1.78e10, so the first output is about
        // 0.925 before the division by T.
        const std::vector<double> want = oracle::run(
            "b,a=scipy.signal.bilinear([1," + num(c.wz) + "],[1," + num(c.wp) + "],fs=" +
            num(1 / t) + ")\nx=np.zeros(120); x[0]=1\nprint(*(scipy.signal.lfilter(b,a,x)/" +
            num(t) + "))");
        // The tolerance scales with 1 / T = 5e10 as the values do, which leaves it at 1e-12 of a
        // unit response.
        mxfixture::expect_near(column(table.get(), 1), want, 1e-12 / t);
    }
    // No boost: the unit sample.
    Mx flat(tlflt_passeqtd(0, f, fhalf, 0));
    ASSERT_EQ(tlmx_rowsize(flat.get()), 100);
    EXPECT_DOUBLE_EQ(tlmx_val(flat.get(), 0, 1), 1 / t);
    EXPECT_EQ(tlmx_val(flat.get(), 1, 1), 0.0);
    Mx undivided(passeqtd(a, f, fhalf, 100, 0, 0));
    Mx divided(tlflt_passeqtd(a, f, fhalf, 100));
    // With both trailing arguments 0, passeqtd leaves out the division by T, so its entries are T
    // times those of tlflt_passeqtd.
    EXPECT_DOUBLE_EQ(tlmx_val(undivided.get(), 5, 1), tlmx_val(divided.get(), 5, 1) * t);
    EXPECT_EQ(tlflt_passeqtd(a, fhalf, fhalf, 100), nullptr);
    EXPECT_EQ(tlflt_passcapeqtd(a, f, NAN, 100), nullptr);
}

} // namespace
