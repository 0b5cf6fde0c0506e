/*
 * Checks the conversion of analog poles, zeros, residues and polynomial ratios into digital
 * filters with sample interval T, where a root s maps to exp(s T). The helpers pack roots into
 * one-column complex matrices and unpack a filter's sparse polynomials into plain coefficient
 * lists, which are compared with hand-worked values and with scipy. Other tests run samples
 * through the filters, whose state moves on with each sample, so a response depends on the
 * starting level x0 and on what was filtered before. Lone complex roots are completed with their
 * conjugates before a filter is made, which keeps its coefficients real.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfltutl.h"
#include "tlobj_cxx.h"
#include "tls2z.h"

namespace {

using mxfixture::cd;
using mxfixture::Col;
using mxfixture::Mx;
using Flt = tl::owned<tlflttdsimp>;

Mx roots(const std::vector<cd> &r)
{
    return mxfixture::cmplx({r});
}

// Entry k of the result is the coefficient of z^-k; the sparse form is expanded so that it can be
// compared by position.
Col num_of(tlflttdsimp *f)
{
    Mx d(tlflt_sparse_poly_2_std_poly(_tlflttdsimp_num(f)));
    return mxfixture::column(d.get(), 0);
}

Col den_of(tlflttdsimp *f)
{
    Mx d(tlflt_sparse_poly_2_std_poly(_tlflttdsimp_den(f)));
    return mxfixture::column(d.get(), 0);
}

// Filters a 1 followed by zeros in place and returns the output. The filter must be at rest, made
// with x0 = 0 and not yet run, or its earlier state adds to the response. n must be at least 1, as
// x[0] is written.
Col unit_response(tlflttdsimp *f, size_t n)
{
    Col x(n, 0.0);
    x[0] = 1.0;
    EXPECT_EQ(tlflttdsimp_add(f, x.data(), int64_t(n)), 1);
    return x;
}

// Python literal of a double, exact.
std::string num(double v)
{
    // 17 significant digits bring a finite double back unchanged, so Python computes with the same
    // inputs as the filter under test.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string pylist(const std::vector<cd> &v)
{
    std::string s = "np.array([";
    for (const cd &z : v) {
        // Each number takes at most 24 characters, so the two with their wrapping need fewer than
        // 64 of the 96.
        char buf[96];
        std::snprintf(buf, sizeof buf, "complex(%.17g,%.17g),", z.real(), z.imag());
        s += buf;
    }
    return s + "])";
}

TEST(SToZ, WorkedExamples)
{
    // With this interval a pole at -1e9 gives s T = -0.1, hence the coefficient -exp(-0.1), about
    // -0.905, below.
    const double t = 1e-10;
    auto pole = roots({-1e9}), zero = roots({0});
    Flt f(tls2z_spz2ztd2(pole.get(), nullptr, t, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tlflttdsimp_refdt(f.get()), t);
    mxfixture::expect_near(num_of(f.get()), {1}, 0);
    mxfixture::expect_near(den_of(f.get()), {1, -std::exp(-0.1)}, 1e-16);

    // A zero at s = 0 maps to z = 1, which gives the numerator 1 - z^-1.
    f.reset(tls2z_spz2ztd2(pole.get(), zero.get(), t, 0));
    mxfixture::expect_near(num_of(f.get()), {1, -1}, 0);

    // A complex pole alone is completed with its conjugate: real coefficients.
    auto cpole = roots({cd(-1e9, 2e9)});
    f.reset(tls2z_spz2ztd2(cpole.get(), nullptr, t, 0));
    const cd a = std::exp(cd(-1e9, 2e9) * t);
    // The pair a, conj(a) multiplies out to 1 - 2 Re(a) z^-1 + |a|^2 z^-2. std::norm is the
    // squared magnitude, here exp(-0.2), about 0.819.
    mxfixture::expect_near(den_of(f.get()), {1, -2 * a.real(), std::norm(a)}, 1e-15);

    // (s + 1e9) / (s + 2e9): response 0.5 at z = 1.
    auto n = mxfixture::real({{1e9, 1}}), d = mxfixture::real({{2e9, 1}});
    f.reset(tls2z_srat2ztd2(n.get(), d.get(), t, 0));
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(tlflttdsimp_dcresp(f.get()), 0.5, 1e-15);

    // Impulse invariance keeps the residue as it is (not times T).
    auto pr = mxfixture::real({{-1e9}, {3e9}});
    // Column 0 holds the pole and column 1 its residue.
    f.reset(tls2z_spr2ztd2(pr.get(), t, 0));
    ASSERT_NE(f, nullptr);
    mxfixture::expect_near(num_of(f.get()), {3e9}, 0);
    mxfixture::expect_near(den_of(f.get()), {1, -std::exp(-0.1)}, 1e-16);

    for (double bad : {0.0, -1e-10, double(INFINITY), double(NAN)}) {
        EXPECT_EQ(tls2z_spz2ztd2(pole.get(), nullptr, bad, 0), nullptr) << bad;
        EXPECT_EQ(tls2z_spr2ztd2(pr.get(), bad, 0), nullptr) << bad;
        EXPECT_EQ(tls2z_srat2ztd2(n.get(), d.get(), bad, 0), nullptr) << bad;
        // The sentinel 7 shows that a refused call leaves the caller's factor unwritten.
        tlcmplx fac = {7, 7};
        EXPECT_EQ(tls2z_sroots2zinvroots(pole.get(), &fac, bad), nullptr) << bad;
        EXPECT_EQ(fac.re, 7);
    }
}

TEST(SToZ, MatchedZMatchesNumpyPolyAndLfilter)
{
    const double t = 2e-11, x0 = 0.4;
    const std::vector<cd> p = {cd(-3e9, 8e9), cd(-3e9, -8e9), cd(-5e9), cd(-1.2e10, 2e9)};
    const std::vector<cd> z = {cd(-2e9), cd(-7e9, 1e10)};
    const Col x = mxfixture::ramp(50, 0.4, 0.2);
    // The script adds the conjugates of p[3] and z[1] itself, as np.poly takes the roots as given;
    // p[0] and p[1] are already a pair. lfilter_zi times x0 is the steady state for a constant
    // input x0, the state that the filter under test has to start from.
    const Col want = oracle::run(
        "T=" + num(t) + "\np=" + pylist(p) + "\nz=" + pylist(z) + R"(
p=np.concatenate([p,[np.conj(p[3])]]); z=np.concatenate([z,[np.conj(z[1])]])
b=np.real(np.poly(np.exp(z*T))); a=np.real(np.poly(np.exp(p*T)))
x=np.array()" + oracle::list(x) +
        ")\nzi=scipy.signal.lfilter_zi(b,a)*" + num(x0) + R"(
print(len(b), *b); print(len(a), *a); print(*scipy.signal.lfilter(b,a,x,zi=zi)[0]))");
    // The output is one flat list: nb, the nb values of b, na, the na values of a, then y. Three
    // zeros and five poles after completion give nb = 4 and na = 6, so b is at 1..4, na at 5, a at
    // 6..11 and y from 12 on.
    const size_t nb = size_t(want[0]), na = size_t(want[1 + nb]);
    const Col b(want.begin() + 1, want.begin() + long(1 + nb));
    const Col a(want.begin() + long(2 + nb), want.begin() + long(2 + nb + na));
    const Col y(want.begin() + long(2 + nb + na), want.end());
    auto mp = roots(p), mz = roots(z);
    Flt f(tls2z_spz2ztd2(mp.get(), mz.get(), t, x0));
    ASSERT_NE(f, nullptr);
    mxfixture::expect_near(num_of(f.get()), b, 1e-14);
    mxfixture::expect_near(den_of(f.get()), a, 1e-14);
    // The filter overwrites its buffer, so it gets a copy of x.
    Col out = x;
    ASSERT_EQ(tlflttdsimp_add(f.get(), out.data(), int64_t(out.size())), 1);
    // Outputs near 10 from a steady state that divides by sum(a), about 1e-4 here: rounding of
    // the coefficients is amplified accordingly.
    mxfixture::expect_near(out, y, 1e-10);

    // Roots given as positive numbers: the negated lists.
    std::vector<cd> np_, nz;
    for (const cd &r : p)
        np_.push_back(-r);
    for (const cd &r : z)
        nz.push_back(-r);
    auto mnp = roots(np_), mnz = roots(nz);
    // This variant negates its roots: 5e9 stands for the pole at -5e9, so the same denominator
    // must come out.
    Flt g(tls2z_spz2ztd2_1(mnp.get(), mnz.get(), t, x0, 123.0));
    ASSERT_NE(g, nullptr);
    mxfixture::expect_near(den_of(g.get()), a, 1e-14);
}

TEST(SToZ, ImpulseInvarianceMatchesCont2DiscreteOverT)
{
    const double t = 5e-11;
    const std::vector<cd> p = {cd(-2e9, 6e9), cd(-4e9)}, r = {cd(1e9, -3e8), cd(-2.5e9)};
    // scipy's impulse method scales the response by T, which the script divides out again to
    // compare bare residues.
    const Col want = oracle::run(
        "T=" + num(t) + "\np=" + pylist(p) + "\nr=" + pylist(r) + R"(
p=np.concatenate([p,[np.conj(p[0])]]); r=np.concatenate([r,[np.conj(r[0])]])
b,a=scipy.signal.invres(r,p,[])
bd,ad,_=scipy.signal.cont2discrete((np.real(b),np.real(a)),T,method='impulse')
x=np.zeros(30); x[0]=1
print(*scipy.signal.lfilter(np.ravel(bd)/T,ad,x)))");
    auto list = mxfixture::cmplx({p, r});
    Flt f(tls2z_spr2ztd2(list.get(), t, 0));
    ASSERT_NE(f, nullptr);
    // The first sample is the sum of the completed residues: 2 x 1e9 - 2.5e9 = -5e8.
    const Col h = unit_response(f.get(), 30);
    ASSERT_EQ(want.size(), h.size());
    for (size_t i = 0; i < h.size(); ++i)
        EXPECT_NEAR(h[i], want[i], 1e-6 * 1e9) << i; // values ~1e9; cont2discrete works in z

    // Closed form: h[k] = sum r_i exp(p_i T k) over the completed list.
    std::vector<cd> pc = p, rc = r;
    pc.push_back(std::conj(p[0]));
    rc.push_back(std::conj(r[0]));
    for (size_t k = 0; k < h.size(); ++k) {
        cd s = 0;
        for (size_t i = 0; i < pc.size(); ++i)
            s += rc[i] * std::exp(pc[i] * t * double(k));
        // The imaginary parts of each conjugate pair cancel, so the real part is the whole sum.
        // The bound is relative to the residues' total magnitude, about 4.6e9.
        EXPECT_NEAR(h[k], s.real(), 1e-12 * 5e9) << k;
    }
    // A single column has poles but no residues and is refused.
    auto noresidues = roots(p);
    EXPECT_EQ(tls2z_spr2ztd2(noresidues.get(), t, 0), nullptr);
}

// An added conjugate comes directly after its root. A near pair is kept with its own values, not
// made exact, while (-1, 2) and (1, -2) are negatives of each other, not conjugates, so both are
// completed.
TEST(SToZ, ConjugateCompletionAndMappedRoots)
{
    struct Case {
        const char *name;
        std::vector<cd> in, out;
    };
    const Case cases[] = {
        {"lone complex root", {cd(1, 2)}, {cd(1, 2), cd(1, -2)}},
        {"pair present", {cd(1, 2), cd(1, -2)}, {cd(1, 2), cd(1, -2)}},
        {"pair within 1e-4", {cd(1, 2), cd(1.00005, -2.0001)}, {cd(1, 2), cd(1.00005, -2.0001)}},
        {"pair beyond 1e-4",
         {cd(1, 2), cd(1.0002, -2)},
         {cd(1, 2), cd(1, -2), cd(1.0002, -2), cd(1.0002, 2)}},
        {"tiny imaginary part is real", {cd(1, 1e-21)}, {cd(1, 1e-21)}},
        {"opposite real signs",
         {cd(-1, 2), cd(1, -2)},
         {cd(-1, 2), cd(-1, -2), cd(1, -2), cd(1, 2)}},
    };
    for (const Case &c : cases) {
        auto in = roots(c.in);
        Mx out(tls2z_findconj(in.get()));
        ASSERT_NE(out, nullptr) << c.name;
        const auto got = mxfixture::ccolumn(out.get(), 0);
        ASSERT_EQ(got.size(), c.out.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.out[i]) << c.name << " " << i;
    }
    // Residues follow their poles, conjugated.
    auto pr = mxfixture::cmplx({{cd(-1, 3)}, {cd(2, 5)}});
    Mx out(tls2z_findconj(pr.get()));
    ASSERT_EQ(tlmx_colsize(out.get()), 2);
    EXPECT_EQ(mxfixture::ccolumn(out.get(), 1), (std::vector<cd>{cd(2, 5), cd(2, -5)}));
    EXPECT_EQ(tls2z_findconj(nullptr), nullptr);

    // factor * prod (u - u_k) = prod (1 - exp(s_k T) u) at a few points u.
    const double t = 1e-10;
    // The mapped roots are not completed with conjugates: three go in and three come out, so the
    // factor is complex.
    const std::vector<cd> s = {cd(-1e9, 4e9), cd(-3e9), cd(2e8, -1e9)};
    auto r = roots(s);
    tlcmplx factor = {0, 0};
    // Since 1 - a u = -a (u - 1/a) with a = exp(s T), each u_k is exp(-s_k T) and the factor is
    // the product of the -a. For s = -3e9, a is about 0.741 and u_k about 1.35.
    Mx u(tls2z_sroots2zinvroots(r.get(), &factor, t));
    ASSERT_NE(u, nullptr);
    const auto uk = mxfixture::ccolumn(u.get(), 0);
    for (cd at : {cd(0.3, 0.1), cd(-1, 0.5), cd(2, -2)}) {
        cd lhs(factor.re, factor.im), rhs = 1;
        for (size_t k = 0; k < s.size(); ++k) {
            lhs *= at - uk[k];
            rhs *= 1.0 - std::exp(s[k] * t) * at;
        }
        EXPECT_LT(std::abs(lhs - rhs), 1e-13 * std::abs(rhs));
    }
    Mx nofactor(tls2z_sroots2zinvroots(r.get(), nullptr, t));
    EXPECT_NE(nofactor, nullptr);
}

TEST(SToZ, FarRootsAndDcMatchingStayFinite)
{
    // |Re s| T = 1000: exp(-s T) overflows, the factors (1 - exp(s T) u) do not.
    const double t = 1e-10;
    auto far = roots({-1e13}), near = roots({-1e9});
    Flt f(tls2z_spz2ztd2(far.get(), near.get(), t, 1.0));
    ASSERT_NE(f, nullptr);
    // exp(-1000) underflows to 0, so the far pole leaves a second coefficient of 0.
    mxfixture::expect_near(den_of(f.get()), {1, 0}, 0);
    mxfixture::expect_near(num_of(f.get()), {1, -std::exp(-0.1)}, 1e-16);
    // This call has to return exp(1000) itself as a root, which no double can hold, so it gives
    // null.
    EXPECT_EQ(tls2z_sroots2zinvroots(far.get(), nullptr, t), nullptr);

    // s^2 / (s^2 + 2e9 s + 1e18): analog gain 0, matched response 0 at z = 1: left as matched.
    auto n = mxfixture::real({{0, 0, 1}}), d = mxfixture::real({{1e18, 2e9, 1}});
    f.reset(tls2z_srat2ztd2(n.get(), d.get(), t, 0));
    ASSERT_NE(f, nullptr);
    // Scaling by analog gain over matched gain would be 0 / 0 here, and the NaN would spread to
    // the coefficients.
    for (double c : num_of(f.get()))
        EXPECT_TRUE(std::isfinite(c));
    mxfixture::expect_near(num_of(f.get()), {1, -2, 1}, 1e-15);
    EXPECT_EQ(tlflttdsimp_dcresp(f.get()), 0.0);

    // A pole at s = 0 from a non-zero level has no steady state: none; from rest it works.
    auto origin = roots({0});
    // The pole maps to z = 1 and the denominator to 1 - z^-1, whose coefficients sum to 0; a
    // steady state would divide by that sum. From rest the filter is a running sum, so an impulse
    // gives 1, 1, 1.
    EXPECT_EQ(tls2z_spz2ztd2(origin.get(), nullptr, t, 1.0), nullptr);
    f.reset(tls2z_spz2ztd2(origin.get(), nullptr, t, 0.0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(unit_response(f.get(), 3), (Col{1, 1, 1}));
    EXPECT_EQ(tls2z_spz2ztd2(nullptr, nullptr, t, 0), nullptr);

    // With x0 the gain-matched filter starts in its own steady state.
    auto n1 = mxfixture::real({{1e9, 1}}), d1 = mxfixture::real({{2e9, 1}});
    f.reset(tls2z_srat2ztd2(n1.get(), d1.get(), t, 2.0));
    // The gain is 1e9 / 2e9 = 0.5, so a constant 2 gives 1 from the first sample on, without a
    // transient.
    EXPECT_NEAR(tlfilttdsimp_y(f.get(), 2.0), 1.0, 1e-15);
}


// One filter takes a time with each input, the other only the input. Each call advances its
// filter, so both must see the same samples once and in order.
TEST(SToZ, FreeAxisFilterMatchesTheSampledOne)
{
    const double t = 4e-11, x0 = -0.3;
    auto p = roots({cd(-2e9, 5e9), cd(-6e9)}), z = roots({cd(-1e9)});
    tl::owned<tlfilttd> free(tls2z_spz2ztd(p.get(), z.get(), t, x0));
    Flt sampled(tls2z_spz2ztd2(p.get(), z.get(), t, x0));
    ASSERT_NE(free, nullptr);
    ASSERT_NE(sampled, nullptr);
    const Col x = mxfixture::ramp(60, 0.23, 0.9);
    // The free axis reads its histories at i T - k T, within rounding of the sample times: the
    // two agree to about 1e-13 of the output's peak (near 20 here).
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(tlfilttd_y(free.get(), double(i) * t, x[i]),
                    tlfilttdsimp_y(sampled.get(), x[i]), 2e-11)
            << i;
    // Delays at multiples of T.
    EXPECT_DOUBLE_EQ(tlmx_val(free->den, 2, 0), 2 * t);
    EXPECT_EQ(tls2z_spz2ztd(p.get(), z.get(), 0, x0), nullptr);
    EXPECT_EQ(tls2z_spz2ztd(nullptr, nullptr, t, x0), nullptr);
}

} // namespace
