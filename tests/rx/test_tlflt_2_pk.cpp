#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlflt_2_pk.h"
#include "tlfilt.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::Mx;
using mxfixture::column;
using cd = std::complex<double>;
const double kPi = 3.14159265358979323846;

// H(z) of a biquad at z = exp(jw).
cd response(tlmx *bq, double w)
{
    const cd u = std::exp(cd(0, -w));
    cd n = 0, d = 0;
    for (int64_t k = 2; k >= 0; --k) {
        n = n * u + tlmx_val(bq, k, 0);
        d = d * u + tlmx_val(bq, k, 1);
    }
    return n / d;
}

TEST(Peaking, GainsAtTheBandEdgesAndCentreMatchFreqz)
{
    struct Case { double w1, w2, gdb; };
    const Case cases[] = {{0.3, 0.9, 6}, {0.2, 0.5, -6}, {1.0, 2.5, 10}, {2.0, 2.8, 6}};
    std::string prog = "for b,a,w1,w2 in (";
    std::vector<Mx> bqs;
    for (const Case &c : cases) {
        bqs.emplace_back(tlflt_2_pk(c.w1, c.w2, c.gdb));
        ASSERT_NE(bqs.back(), nullptr) << c.w1;
        prog += "(" + oracle::list(column(bqs.back().get(), 0)) + "," +
                oracle::list(column(bqs.back().get(), 1)) + "," + std::to_string(c.w1) + "," +
                std::to_string(c.w2) + "),";
    }
    // |H| at 0, pi, the band edges, and the extreme over a fine grid (the centre gain).
    prog += R"():
    h=np.abs(scipy.signal.freqz(b,a,worN=[0,np.pi,w1,w2])[1])
    hh=np.abs(scipy.signal.freqz(b,a,worN=400000)[1])
    print(*h, hh.max() if hh.max()>1 else hh.min()))";
    const std::vector<double> got = oracle::run(prog);
    ASSERT_EQ(got.size(), 5 * std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const double g = std::pow(10.0, cases[k].gdb / 20.0);
        const double *h = &got[5 * k];
        EXPECT_NEAR(h[0], 1.0, 1e-12) << k;
        EXPECT_NEAR(h[1], 1.0, 1e-12) << k;
        EXPECT_NEAR(h[2], std::sqrt(g), 1e-12) << k;
        EXPECT_NEAR(h[3], std::sqrt(g), 1e-12) << k;
        EXPECT_NEAR(h[4], g, 1e-8) << k; // grid step 8e-6 rad near a smooth peak
    }
}

TEST(Peaking, SpecialBranchAndDegenerateEdges)
{
    // w1 + w2 = 22/7 exactly: the centre is (22/7) / 2.
    const double w1 = 0.5, w2 = 22.0 / 7.0 - 0.5;
    ASSERT_EQ(w1 + w2, 22.0 / 7.0);
    Mx bq(tlflt_2_pk(w1, w2, 6));
    ASSERT_NE(bq, nullptr);
    const double k = tlmx_val(bq.get(), 2, 1);
    EXPECT_DOUBLE_EQ(tlmx_val(bq.get(), 1, 1), -(1 + k) * std::cos(11.0 / 7.0));
    EXPECT_NEAR(std::abs(response(bq.get(), 0)), 1, 1e-14);

    // Degenerate bands give none: equal edges, an edge at 0, negative edges.
    for (auto [a, b] : {std::pair{0.7, 0.7}, {0.0, 0.8}, {-0.1, 0.5}})
        EXPECT_EQ(tlflt_2_pk(a, b, 6), nullptr) << a << " " << b;
}

TEST(Peaking, NarrowAndSymmetricBandsKeepTheirGains)
{
    // Bands down to 1e-8 rad wide, near pi, and edges symmetric about the true pi (where
    // cos w1 + cos w2 = 0): gain sqrt(g) at both edges, g at the centre
    // w0 = 2 atan(sqrt(tan(w1/2) tan(w2/2))) and 1 at 0 and pi, evaluated at 40 digits on the
    // coefficients as stored. (w1 = 0.05 over 1e-7 once gave 1.346 sqrt(g) at its edges.)
    struct Case { double w1, w2, gdb; };
    const Case cases[] = {{0.05, 0.05 + 1e-7, 6}, {1.0, 1.0 + 1e-6, -10},
                          {2.5, 2.5 + 1e-8, 12},  {0.5, kPi - 0.5, 6},
                          {3.0, 3.1, 6},          {0.2, 6.0, 6}};
    std::string prog = R"(import mpmath as mp
mp.mp.dps = 40
def H(b, a, w):
    u = mp.exp(-1j * mp.mpf(w))
    return abs(sum(mp.mpf(c) * u**k for k, c in enumerate(b)) /
               sum(mp.mpf(c) * u**k for k, c in enumerate(a)))
for b, a, (w1, w2, g) in ()";
    std::vector<Mx> bqs;
    for (const Case &c : cases) {
        bqs.emplace_back(tlflt_2_pk(c.w1, c.w2, c.gdb));
        ASSERT_NE(bqs.back(), nullptr) << c.w1 << " " << c.w2;
        prog += "(" + oracle::list(column(bqs.back().get(), 0)) + "," +
                oracle::list(column(bqs.back().get(), 1)) + "," +
                oracle::list({c.w1, c.w2, c.gdb}) + "),";
    }
    prog += R"():
    g = mp.mpf(10) ** (mp.mpf(g) / 20)
    w0 = 2 * mp.atan(mp.sqrt(abs(mp.tan(mp.mpf(w1) / 2) * mp.tan(mp.mpf(w2) / 2))))
    print(*[mp.nstr(v, 17) for v in (H(b, a, w1) / mp.sqrt(g), H(b, a, w2) / mp.sqrt(g),
                                     H(b, a, w0) / g, H(b, a, 0), H(b, a, mp.pi))]))";
    const std::vector<double> got = oracle::run(prog);
    ASSERT_EQ(got.size(), 5 * std::size(cases));
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], 1.0, 1e-6) << "case " << k / 5 << " value " << k % 5;

    // Bands narrower than doubles carry, and cuts so deep that the poles sit within rounding
    // of the unit circle, give none; so do arguments that are not finite.
    struct Bad { double w1, w2, gdb; };
    for (const Bad &c : {Bad{0.05, 0.05 + 1e-13, 6}, Bad{1.0, 1.0 + 1e-12, -6},
                         Bad{0.3, 0.9, -500}, Bad{0.3, 0.9, NAN}, Bad{NAN, 0.9, 6},
                         Bad{0.3, INFINITY, 6}, Bad{0.3, 0.9, INFINITY}})
        EXPECT_EQ(tlflt_2_pk(c.w1, c.w2, c.gdb), nullptr) << c.w1 << " " << c.w2 << " " << c.gdb;
}

TEST(Peaking, SampledFilterAndFrequencyTable)
{
    const double fhalf = 10e9;
    EXPECT_EQ(tlflt_2_pk_tdflt(6, 2e9, 2e9, fhalf), nullptr);
    EXPECT_EQ(tlflt_2_pk_tdflt(6, 3e9, 2e9, fhalf), nullptr);
    EXPECT_EQ(tlflt_2_pk_tdflt(6, 2e9, 11e9, fhalf), nullptr);
    EXPECT_EQ(tlflt_2_pk_tdflt(-6, 2e9, 4e9, fhalf), nullptr);
    // A half rate so small that the time step 1 / (2 fhalf) is infinite.
    EXPECT_EQ(tlflt_2_pk_tdflt(6, 1e-311, 1e-310, 1e-310), nullptr);
    tl::owned<tlflttdsimp> edge(tlflt_2_pk_tdflt(6, 2e9, fhalf, fhalf));
    EXPECT_NE(edge, nullptr); // f2 = fhalf is accepted

    tl::owned<tlflttdsimp> f(tlflt_2_pk_tdflt(6, 2e9, 4e9, fhalf));
    ASSERT_NE(f, nullptr);
    EXPECT_DOUBLE_EQ(tlflttdsimp_refdt(f.get()), 1 / (2 * fhalf));
    Mx bq(tlflt_2_pk(22.0 / 7.0 * 0.2, 22.0 / 7.0 * 0.4, 6));
    std::vector<double> x(40, 0.0);
    x[0] = 1;
    ASSERT_EQ(tlflttdsimp_add(f.get(), x.data(), int64_t(x.size())), 1);
    const std::vector<double> want = oracle::run(
        "x=np.zeros(40); x[0]=1\nprint(*scipy.signal.lfilter(" + oracle::list(column(bq.get(), 0)) +
        "," + oracle::list(column(bq.get(), 1)) + ",x))");
    ASSERT_EQ(want.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], want[i], 1e-14) << i;

    tlmx *out = reinterpret_cast<tlmx *>(1);
    Mx t(tlflt_2_pk_fresp(6, 2e9, 4e9, fhalf, 0, &out, 0));
    Mx kept(out);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(tlmx_rowsize(t.get()), 1024);
    ASSERT_EQ(tlmx_colsize(t.get()), 3);
    EXPECT_EQ(tlmx_val(t.get(), 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(tlmx_val(t.get(), 1023, 0), fhalf);
    ASSERT_NE(kept, nullptr);
    for (int64_t i : {0, 100, 700}) {
        const cd h = response(kept.get(), double(i) * (22.0 / 7.0) / 1024);
        EXPECT_NEAR(tlmx_val(t.get(), i, 1), h.real(), 1e-13);
        EXPECT_NEAR(tlmx_val(t.get(), i, 2), h.imag(), 1e-13);
    }
    // With tau the values pass through the low-pass (H / tau) / (1 + j 2 (22/7) f tau).
    const double tau = 1e-11;
    Mx lp(tlflt_2_pk_fresp(6, 2e9, 4e9, fhalf, 0, nullptr, tau));
    const double fi = tlmx_val(lp.get(), 300, 0);
    const cd h = cd(tlmx_val(t.get(), 300, 1), tlmx_val(t.get(), 300, 2)) / tau /
                 cd(1, 2 * (22.0 / 7.0) * fi * tau);
    EXPECT_NEAR(tlmx_val(lp.get(), 300, 1), h.real(), 1e-12 * std::abs(h));
    EXPECT_NEAR(tlmx_val(lp.get(), 300, 2), h.imag(), 1e-12 * std::abs(h));
    EXPECT_EQ(tlflt_2_pk_fresp(6, 4e9, 2e9, fhalf, 0, &out, 0), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(Peaking, ResonatorSections)
{
    const double r = 0.9, w = 0.7, g = 2;
    struct Case {
        const char *name;
        tlflt_pkdesign design;
        std::vector<double> num;
    };
    const Case cases[] = {
        {"constant resonance gain", tlflt_pk_const_reson_gain, {g * (1 - r), 0, -g * (1 - r) * r}},
        {"constant peak gain", tlflt_pk_const_peak_gain,
         {g * (1 - r * r) / 2, 0, -g * (1 - r * r) / 2}},
        {"unnormalised", tlflt_pk_unnorm, {g, 0, 0}},
    };
    const std::vector<double> den = {1, -2 * r * std::cos(w), r * r};
    for (const Case &c : cases) {
        Mx bq(c.design(r, w, g));
        ASSERT_NE(bq, nullptr) << c.name;
        for (int64_t k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(tlmx_val(bq.get(), k, 0), c.num[size_t(k)]) << c.name << k;
            EXPECT_DOUBLE_EQ(tlmx_val(bq.get(), k, 1), den[size_t(k)]) << c.name << k;
        }
        // A gain of 0 or below means 1.
        Mx unit(c.design(r, w, -3)), one(c.design(r, w, 1));
        EXPECT_EQ(tlmx_val(unit.get(), 0, 0), tlmx_val(one.get(), 0, 0)) << c.name;

        Mx resp(tlflt_pk_resp(r, w, g, 5, c.design));
        ASSERT_EQ(tlmx_rowsize(resp.get()), 1024) << c.name;
        const cd h = response(bq.get(), 77 * (22.0 / 7.0) / 1024);
        EXPECT_NEAR(tlmx_val(resp.get(), 77, 0), h.real(), 1e-13) << c.name;
        EXPECT_NEAR(tlmx_val(resp.get(), 77, 1), h.imag(), 1e-13) << c.name;
    }
    EXPECT_EQ(tlflt_pk_resp(r, w, g, 100, nullptr), nullptr);
}

} // namespace
