#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfltutl.h"

namespace {

using mxfixture::cd;
using mxfixture::Col;
using mxfixture::Mx;
using mxfixture::column;

// Column with one value per row (ascending powers).
// Sparse polynomial from (coefficient, power) pairs.
Mx sparse(const Col &coef, const Col &pow)
{
    return mxfixture::real({coef, pow});
}

std::vector<cd> values(tlmx *m)
{
    return m ? mxfixture::ccolumn(m, 0) : std::vector<cd>{};
}

// Deterministic pseudo-random coefficients in [-1, 1).
Col randoms(size_t n, unsigned seed)
{
    Col v(n);
    unsigned s = seed * 2654435761u + 12345u;
    for (double &x : v) {
        s = s * 1664525u + 1013904223u;
        x = double(s >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
    return v;
}

// Python list of a column in descending powers (numpy's order).
std::string desc(const Col &v)
{
    Col r(v.rbegin(), v.rend());
    return oracle::list(r);
}

// Every root of `got` has a partner in `want` (a multiset match by nearest unused value).
void expect_same_set(const std::vector<cd> &got, const std::vector<cd> &want, double tol)
{
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> used(want.size(), false);
    for (const cd &g : got) {
        size_t best = want.size();
        for (size_t j = 0; j < want.size(); ++j)
            if (!used[j] &&
                (best == want.size() || std::abs(g - want[j]) < std::abs(g - want[best])))
                best = j;
        ASSERT_LT(best, want.size());
        EXPECT_LT(std::abs(g - want[best]), tol * std::max(1.0, std::abs(g))) << g;
        used[best] = true;
    }
}

std::vector<cd> pairs_to_complex(const Col &flat)
{
    std::vector<cd> out;
    for (size_t i = 0; i + 1 < flat.size(); i += 2)
        out.emplace_back(flat[i], flat[i + 1]);
    return out;
}

TEST(Polynomials, WorkedExamples)
{
    tlmx *q = nullptr;
    auto n = column({2, 3, 1}), d = column({1, 1});
    Mx rem(tlflt_polydiv(n.get(), d.get(), &q));
    Mx quot(q);
    EXPECT_EQ(rem, nullptr); // exact division
    mxfixture::expect_columns(quot.get(), {{2, 1}}, 0);

    auto one = column({1});
    rem.reset(tlflt_polydiv(one.get(), d.get(), &q));
    quot.reset(q);
    EXPECT_EQ(quot, nullptr); // lower degree than the divisor
    mxfixture::expect_columns(rem.get(), {{1}}, 0);

    auto r12 = column({1, 2});
    Mx c(tlroots2coeff(r12.get()));
    mxfixture::expect_columns(c.get(), {{2, -3, 1}}, 0);

    auto p = column({2, -3, 1});
    Mx roots(tlflt_polyroots(p.get()));
    ASSERT_NE(roots, nullptr);
    ASSERT_EQ(tlmx_rowsize(roots.get()), 2);
    EXPECT_NEAR(std::abs(values(roots.get())[0] - cd(2)), 0, 1e-14); // largest magnitude first
    EXPECT_NEAR(std::abs(values(roots.get())[1] - cd(1)), 0, 1e-14);

    auto circle = column({1, 0, 1});
    roots.reset(tlflt_polyroots(circle.get()));
    expect_same_set(values(roots.get()), {cd(0, 1), cd(0, -1)}, 1e-14);

    auto tiny = column({1e-21, 0, 3});
    Mx sp(tlflt_std_poly_2_sparse_poly(tiny.get(), 1e-20));
    mxfixture::expect_columns(sp.get(), {{3}, {2}}, 0);

    // 1 / (s^2 + 3s + 2): poles -2, -1, residues -1, 1, no direct term.
    tlmx *poles = nullptr, *direct = nullptr;
    auto num = column({1}), den = column({2, 3, 1});
    Mx res(tlflt_rpk(num.get(), den.get(), &poles, &direct));
    Mx pl(poles), dr(direct);
    EXPECT_EQ(dr, nullptr);
    ASSERT_NE(res, nullptr);
    ASSERT_NE(pl, nullptr);
    const auto pv = values(pl.get()), rv = values(res.get());
    ASSERT_EQ(pv.size(), 2u);
    EXPECT_NEAR(std::abs(pv[0] - cd(-2)), 0, 1e-14);
    EXPECT_NEAR(std::abs(pv[1] - cd(-1)), 0, 1e-14);
    EXPECT_NEAR(std::abs(rv[0] - cd(-1)), 0, 1e-13);
    EXPECT_NEAR(std::abs(rv[1] - cd(1)), 0, 1e-13);
}

TEST(Polynomials, ZeroLeadingCoefficientsAreDropped)
{
    // Roots of 2 - 3s + s^2 written with a zero s^3 term: still the two roots.
    auto padded = column({2, -3, 1, 0, 0});
    Mx roots(tlflt_polyroots(padded.get()));
    ASSERT_NE(roots, nullptr);
    expect_same_set(values(roots.get()), {cd(2), cd(1)}, 1e-14);

    // Degree below 1 after trimming, or not finite: no roots.
    for (const Col &c : {Col{5}, Col{5, 0}, Col{0, 0, 0}, Col{1, NAN, 1}, Col{1, 2, INFINITY}}) {
        auto p = column(c);
        EXPECT_EQ(tlflt_polyroots(p.get()), nullptr) << c.size();
    }

    // Division by s + 1 written as (1, 1, 0): the zero top row is no divisor.
    tlmx *q = nullptr;
    auto n = column({2, 3, 1}), d = column({1, 1, 0});
    Mx rem(tlflt_polydiv(n.get(), d.get(), &q));
    Mx quot(q);
    EXPECT_EQ(rem, nullptr);
    mxfixture::expect_columns(quot.get(), {{2, 1}}, 0);

    // An all-zero divisor divides nothing.
    auto zero = column({0, 0});
    q = reinterpret_cast<tlmx *>(1);
    EXPECT_EQ(tlflt_polydiv(n.get(), zero.get(), &q), nullptr);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(tlflt_polydiv(nullptr, d.get(), nullptr), nullptr);
}

// Splits length-prefixed arrays printed by an oracle.
std::vector<Col> unpack(const Col &flat)
{
    std::vector<Col> parts;
    for (size_t i = 0; i < flat.size();) {
        const auto len = size_t(flat[i]);
        parts.emplace_back(flat.begin() + long(i + 1), flat.begin() + long(i + 1 + len));
        i += 1 + len;
    }
    return parts;
}

void expect_rel(const Col &got, const Col &want, double rel, const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], rel * std::max(1.0, std::fabs(want[i]))) << what << " " << i;
}

TEST(Polynomials, DivisionAndProductMatchNumpy)
{
    std::vector<Col> ns, ds;
    std::string prog = "for n,d in (";
    for (unsigned seed = 1; seed <= 4; ++seed) {
        ns.push_back(randoms(4 + seed, seed));
        ds.push_back(randoms(2 + seed % 3, 100 + seed));
        prog += "(" + desc(ns.back()) + "," + desc(ds.back()) + "),";
    }
    prog += R"():
    q,r=np.polydiv(n,d)
    for a in (q, r, np.polymul(n,d), np.polyadd(n,d)):
        print(len(a), *a[::-1]))";
    const std::vector<Col> parts = unpack(oracle::run(prog));
    ASSERT_EQ(parts.size(), 4 * ns.size());
    for (size_t k = 0; k < ns.size(); ++k) {
        auto mn = column(ns[k]), md = column(ds[k]);
        tlmx *q = nullptr;
        Mx rem(tlflt_polydiv(mn.get(), md.get(), &q));
        Mx quot(q), prod(tlflt_polymul(mn.get(), md.get())), sum(tlflt_polyadd(mn.get(), md.get()));
        const std::string what = "case " + std::to_string(k);
        expect_rel(mxfixture::column(quot.get(), 0), parts[4 * k], 1e-12, what + " quotient");
        // numpy drops the remainder's near-zero top rows; compare the rows it keeps.
        ASSERT_NE(rem, nullptr);
        Col r = mxfixture::column(rem.get(), 0);
        r.resize(parts[4 * k + 1].size());
        expect_rel(r, parts[4 * k + 1], 1e-12, what + " remainder");
        expect_rel(mxfixture::column(prod.get(), 0), parts[4 * k + 2], 1e-14, what + " product");
        expect_rel(mxfixture::column(sum.get(), 0), parts[4 * k + 3], 0, what + " sum");
    }
}

TEST(Polynomials, RootsMatchNumpyAsSets)
{
    std::vector<Col> cs;
    std::string prog = "for c in (";
    for (unsigned seed = 1; seed <= 5; ++seed) {
        cs.push_back(randoms(3 + 2 * seed, 7 * seed));
        prog += desc(cs.back()) + ",";
    }
    prog += "[2-1j, 1j, -0.5+0.25j, 1+2j]):\n    r=np.roots(c)\n    print(len(r))\n"
            "    for z in r: print(z.real, z.imag)";
    const Col flat = oracle::run(prog);
    std::vector<Mx> inputs;
    for (const Col &c : cs)
        inputs.push_back(column(c));
    inputs.push_back(mxfixture::cmplx({{cd(1, 2), cd(-0.5, 0.25), cd(0, 1), cd(2, -1)}}));
    size_t at = 0;
    for (const Mx &p : inputs) {
        ASSERT_LT(at, flat.size());
        const auto n = size_t(flat[at]);
        const auto want = pairs_to_complex(Col(flat.begin() + long(at + 1),
                                               flat.begin() + long(at + 1 + 2 * n)));
        at += 1 + 2 * n;
        Mx roots(tlflt_polyroots(p.get()));
        ASSERT_NE(roots, nullptr);
        const auto got = values(roots.get());
        expect_same_set(got, want, 1e-9);
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_GE(std::abs(got[i - 1]), std::abs(got[i])); // largest magnitude first
    }
}

TEST(Polynomials, RootsToCoefficientsMatchNumpyPoly)
{
    const std::vector<cd> r = {cd(-1, 2), cd(-1, -2), cd(0.5), cd(3, 0.25)};
    auto m = mxfixture::cmplx({r});
    Mx c(tlroots2coeff(m.get()));
    const auto want = pairs_to_complex(oracle::run(
        "c=np.poly([-1+2j,-1-2j,0.5,3+0.25j])[::-1]\nfor z in c: print(z.real, z.imag)"));
    const auto got = values(c.get());
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(tlmx_IsCmplx(c.get()));
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LT(std::abs(got[i] - want[i]), 1e-13) << i;
    EXPECT_EQ(tlroots2coeff(nullptr), nullptr);
}

TEST(Polynomials, PartialFractionsMatchScipyResidue)
{
    // Leading denominator coefficient 2.5: our residues are scipy's times 2.5.
    const Col n = {1, -0.5, 2, 0.75, 1.5}, d = {3, 1, -2, 2.5};
    auto mn = column(n), md = column(d);
    tlmx *poles = nullptr, *direct = nullptr;
    Mx res(tlflt_rpk(mn.get(), md.get(), &poles, &direct));
    Mx pl(poles), dr(direct);
    ASSERT_NE(res, nullptr);
    const Col out = oracle::run("r,p,k=scipy.signal.residue(" + desc(n) + "," + desc(d) + R"()
print(len(p))
for z in p: print(z.real, z.imag)
for z in r*2.5: print(z.real, z.imag)
print(len(k), *np.real(k[::-1])))");
    const size_t np_ = size_t(out[0]);
    ASSERT_EQ(np_, 3u);
    const std::vector<cd> wp = pairs_to_complex(Col(out.begin() + 1, out.begin() + 7));
    const std::vector<cd> wr = pairs_to_complex(Col(out.begin() + 7, out.begin() + 13));
    const Col wk(out.begin() + 14, out.end());
    const auto gp = values(pl.get()), gr = values(res.get());
    ASSERT_EQ(gp.size(), 3u);
    // Pair each pole with scipy's and compare its residue.
    for (size_t i = 0; i < gp.size(); ++i) {
        size_t j = 0;
        for (size_t k = 1; k < wp.size(); ++k)
            if (std::abs(gp[i] - wp[k]) < std::abs(gp[i] - wp[j]))
                j = k;
        EXPECT_LT(std::abs(gp[i] - wp[j]), 1e-10);
        EXPECT_LT(std::abs(gr[i] - wr[j]), 1e-9 * std::max(1.0, std::abs(wr[j]))) << i;
    }
    mxfixture::expect_columns(dr.get(), {wk}, 1e-12);
}

TEST(Polynomials, PartialFractionsEdgeCases)
{
    tlmx *poles = nullptr, *direct = nullptr;
    // Exact division N = D: no remainder, residues 0, direct term 1.
    auto d = column({2, 3, 1});
    Mx res(tlflt_rpk(d.get(), d.get(), &poles, &direct));
    Mx pl(poles), dr(direct);
    ASSERT_NE(res, nullptr);
    for (const cd &r : values(res.get()))
        EXPECT_EQ(r, cd(0));
    mxfixture::expect_columns(dr.get(), {{1}}, 0);

    // One pole: the remainder itself; s / (s + 4) = 1 - 4 / (s + 4).
    auto n1 = column({0, 1}), d1 = column({4, 1});
    res.reset(tlflt_rpk(n1.get(), d1.get(), &poles, &direct));
    pl.reset(poles);
    dr.reset(direct);
    mxfixture::expect_columns(res.get(), {{-4}}, 1e-15);
    mxfixture::expect_columns(dr.get(), {{1}}, 0);
    // One pole and an exact division: a residue of 0.
    res.reset(tlflt_rpk(d1.get(), d1.get(), nullptr, nullptr));
    mxfixture::expect_columns(res.get(), {{0}}, 0);

    // Exactly repeated poles (a double pole at 0) give infinite residues: none, outs none.
    auto rep = column({0, 0}), zeros = column({3});
    poles = direct = reinterpret_cast<tlmx *>(1);
    EXPECT_EQ(tlflt_rpk2(rep.get(), zeros.get(), &poles, &direct), nullptr);
    EXPECT_EQ(poles, nullptr);
    EXPECT_EQ(direct, nullptr);

    // rpk2 is rpk of the monic polynomials: poles -1, -2, zero 3.
    auto pp = column({-1, -2});
    res.reset(tlflt_rpk2(pp.get(), zeros.get(), nullptr, nullptr));
    // (s - 3) / ((s + 1)(s + 2)) = -4 / (s + 1) + 5 / (s + 2), poles sorted -2 first.
    const auto r = values(res.get());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_LT(std::abs(r[0] - cd(5)), 1e-13);
    EXPECT_LT(std::abs(r[1] - cd(-4)), 1e-13);
    EXPECT_EQ(tlflt_rpk(nullptr, d.get(), nullptr, nullptr), nullptr);
}

TEST(Polynomials, RepeatedPolesGiveNoResiduesWhateverTheRoundingSplit)
{
    // The eigen-solution splits a root of multiplicity m by about 1e-16^(1/m): a double pole
    // at -1 comes out as -1 +- 1.5e-8j, a fourfold one at -2 about 5e-4 apart. Each is one
    // repeated pole: none, outs none.
    const Col dens[] = {
        {1, 2, 1},                 // (s + 1)^2
        {16, 32, 24, 8, 1},        // (s + 2)^4
        {1, 3, 3, 1},              // (s + 1)^3
        {4, 8, 8, 4, 1},           // (s^2 + 2s + 2)^2: a repeated complex pair
        {4e18, 4e9, 1},            // (s + 2e9)^2
        // High multiplicities, whose eigen-solution errs by more than rounding: the computed
        // poles' own residual sets the merge level. (s + 1)^6, (s + 0.5)^8, (s^2 + 2s + 2)^4.
        {1, 6, 15, 20, 15, 6, 1},
        {0.00390625, 0.0625, 0.4375, 1.75, 4.375, 7, 7, 4, 1},
        {16, 64, 128, 160, 136, 80, 32, 8, 1},
    };
    auto one = column({1});
    for (size_t k = 0; k < std::size(dens); ++k) {
        auto d = column(dens[k]);
        tlmx *poles = reinterpret_cast<tlmx *>(1), *direct = poles;
        EXPECT_EQ(tlflt_rpk(one.get(), d.get(), &poles, &direct), nullptr) << k;
        EXPECT_EQ(poles, nullptr) << k;
        EXPECT_EQ(direct, nullptr) << k;
    }

    // Close but distinct poles keep their residues (closed forms): 1 / ((s + 1)(s + 1.001))
    // = 1000 / (s + 1) - 1000 / (s + 1.001); 1 / ((s + 1)^2 + 1e-6) = -500j / (s + 1 - 1e-3j)
    // + 500j / (s + 1 + 1e-3j); widely spread poles -1e9, -2e9 (leading coefficient 3):
    // 1 / (3 (s + 1e9)(s + 2e9)) with residues of the monic form -1e-9 and 1e-9.
    struct Case { Col d; std::vector<cd> poles, res; };
    const Case cases[] = {
        {{1.001, 2.001, 1}, {-1.001, -1}, {-1000, 1000}},
        {{1 + 1e-6, 2, 1}, {cd(-1, 1e-3), cd(-1, -1e-3)}, {cd(0, -500), cd(0, 500)}},
        {{6e18, 9e9, 3}, {-2e9, -1e9}, {-1e-9, 1e-9}},
    };
    for (const Case &c : cases) {
        auto d = column(c.d);
        tlmx *poles = nullptr;
        Mx res(tlflt_rpk(one.get(), d.get(), &poles, nullptr));
        Mx pl(poles);
        ASSERT_NE(res, nullptr) << c.d[0];
        const auto gp = values(pl.get()), gr = values(res.get());
        ASSERT_EQ(gp.size(), c.poles.size());
        for (size_t i = 0; i < gp.size(); ++i) {
            // Pair by nearest pole (equal magnitudes come in eigenvalue order).
            size_t j = std::abs(gp[i] - c.poles[0]) < std::abs(gp[i] - c.poles[1]) ? 0 : 1;
            EXPECT_LT(std::abs(gp[i] - c.poles[j]), 1e-12 * std::abs(c.poles[j])) << c.d[0];
            EXPECT_LT(std::abs(gr[i] - c.res[j]), 1e-7 * std::abs(c.res[j])) << c.d[0];
        }
    }
}

// Monic polynomial of real roots, ascending powers, in double arithmetic (as np.poly).
Col monic(const Col &roots)
{
    Col c{1.0};
    for (double r : roots) {
        Col next(c.size() + 1, 0.0);
        for (size_t k = 0; k < c.size(); ++k) {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    return c;
}

double eval_abs(const Col &c, double z)
{
    double acc = 0.0;
    for (size_t k = c.size(); k-- > 0;)
        acc = acc * z + c[k];
    return acc;
}

// sum |c_k| |z|^k: what a relative change of the coefficients moves the polynomial by at z.
double coef_bound(const Col &c, double z)
{
    double b = 0.0, zk = 1.0;
    for (double v : c) {
        b += std::fabs(v) * zk;
        zk *= std::fabs(z);
    }
    return b;
}

TEST(Polynomials, CloseDistinctPolesKeepResiduesToTheirConditioning)
{
    // Clusters of distinct real poles 1e-3, 3e-5 and 5e-3 apart (relative) at -1e10. The
    // residues of N / D against the closed form r_i = N(p_i) / prod_(j != i) (p_i - p_j) at the
    // exact poles, to the accuracy the clusters' conditioning allows: a relative change u of
    // D's coefficients (their rounding and the eigen-solution's backward error, taken as n eps)
    // moves pole i by about e_i = u B(p_i) / |D'(p_i)|, B the coefficient bound, and r_i then
    // by |N'(p_i)| e_i / |N(p_i)| + sum_(j != i) (e_i + e_j) / |p_i - p_j|, relative (4e-6 to
    // 5e-5 here; the residues come out within 3e-7 to 1e-6).
    const double eps = std::numeric_limits<double>::epsilon();
    const Col clusters[] = {{1, 1.001, 1.002}, {1, 1.00003}, {1, 1.005, 1.01, 1.015}};
    const Col numerators[] = {{1}, {3e10, 1}}; // 1 and s + 3e10
    for (const Col &rel : clusters) {
        Col p;
        for (double r : rel)
            p.push_back(-1e10 * r);
        const Col d = monic(p);
        const size_t n = p.size();
        const double u = double(n) * eps;
        Col e(n), dprime(n);
        for (size_t i = 0; i < n; ++i) {
            dprime[i] = 1.0;
            for (size_t j = 0; j < n; ++j)
                if (j != i)
                    dprime[i] *= p[i] - p[j];
            e[i] = u * coef_bound(d, p[i]) / std::fabs(dprime[i]);
        }
        for (const Col &num : numerators) {
            auto mn = column(num), md = column(d);
            tlmx *poles = nullptr;
            Mx res(tlflt_rpk(mn.get(), md.get(), &poles, nullptr));
            Mx pl(poles);
            ASSERT_NE(res, nullptr) << n << " poles, relative spacing " << rel[1] - rel[0];
            const auto gp = values(pl.get()), gr = values(res.get());
            ASSERT_EQ(gp.size(), n);
            ASSERT_EQ(gr.size(), n);
            for (size_t k = 0; k < n; ++k) {
                size_t i = 0; // the exact pole nearest to computed pole k
                for (size_t j = 1; j < n; ++j)
                    if (std::abs(gp[k] - p[j]) < std::abs(gp[k] - p[i]))
                        i = j;
                const double want = eval_abs(num, p[i]) / dprime[i];
                const double nprime = num.size() > 1 ? num[1] : 0.0;
                double tol = std::fabs(nprime) * e[i] / std::fabs(eval_abs(num, p[i]));
                for (size_t j = 0; j < n; ++j)
                    if (j != i)
                        tol += (e[i] + e[j]) / std::fabs(p[i] - p[j]);
                EXPECT_LT(tol, 1e-4) << i;
                EXPECT_LT(std::abs(gp[k] - p[i]), e[i]) << n << " poles, pole " << i;
                EXPECT_LT(std::abs(gr[k] - want), tol * std::fabs(want))
                    << n << " poles, residue " << i << " " << gr[k] << " want " << want;
            }
        }
    }
}

TEST(Polynomials, PolesMergeWithinTheReachOfRounding)
{
    // Evenly spaced clusters of m poles at scales 1 and -1e10 merge (none, as repeated poles)
    // below the relative spacing the rule reaches, about 2e-7, 5e-5 and 6e-4 for m = 2, 3, 4,
    // and keep their residues at three times that spacing.
    struct Case { size_t m; double reach; };
    const Case cases[] = {{2, 2.4e-7}, {3, 4.8e-5}, {4, 5.9e-4}};
    auto one = column({1});
    for (const Case &c : cases)
        for (double scale : {1.0, -1e10})
            for (double factor : {1.0 / 3.0, 3.0}) {
                Col p;
                for (size_t k = 0; k < c.m; ++k)
                    p.push_back(scale * (1.0 + double(k) * c.reach * factor));
                auto d = column(monic(p));
                Mx res(tlflt_rpk(one.get(), d.get(), nullptr, nullptr));
                EXPECT_EQ(res != nullptr, factor > 1.0)
                    << c.m << " poles at " << scale << ", spacing " << c.reach * factor;
            }
}

TEST(Polynomials, SumsOfRationalsRefuseCoefficientsThatAreNotFinite)
{
    // NaN/(1 + s) + 1/(2 + s), an infinite denominator, and products that overflow: 0 and both
    // outs NULL, in the dense and in the sparse form (which once dropped the NaN and reported a
    // zero sum).
    struct Case { Col n1, d1, n2, d2; };
    const Case cases[] = {
        {{NAN}, {1, 1}, {1}, {2, 1}},
        {{1}, {1, INFINITY}, {1}, {2, 1}},
        {{1e200}, {1, 1}, {1}, {1e200, 1}},
        {{1}, {1e200, 1}, {1}, {1e200, 1}},
    };
    for (const Case &c : cases) {
        auto n1 = column(c.n1), d1 = column(c.d1), n2 = column(c.n2), d2 = column(c.d2);
        Mx s1(tlflt_std_poly_2_sparse_poly(n1.get(), 0));
        Mx t1(tlflt_std_poly_2_sparse_poly(d1.get(), 0));
        Mx s2(tlflt_std_poly_2_sparse_poly(n2.get(), 0));
        Mx t2(tlflt_std_poly_2_sparse_poly(d2.get(), 0));
        tlmx *num = reinterpret_cast<tlmx *>(1), *den = num;
        EXPECT_EQ(tlflt_ratfunc_add(n1.get(), d1.get(), n2.get(), d2.get(), &num, &den), 0)
            << c.n1[0];
        EXPECT_EQ(num, nullptr);
        EXPECT_EQ(den, nullptr);
        num = den = reinterpret_cast<tlmx *>(1);
        EXPECT_EQ(tlflt_sparse_ratfunc_add(s1.get(), t1.get(), s2.get(), t2.get(), &num, &den), 0)
            << c.n1[0];
        EXPECT_EQ(num, nullptr);
        EXPECT_EQ(den, nullptr);
    }

    // Plain sparse arithmetic carries a NaN through, as the dense form does.
    auto nan = sparse({NAN}, {0}), one = sparse({1}, {0});
    Mx sum(tlflt_sparse_poly_add(nan.get(), one.get()));
    ASSERT_NE(sum, nullptr);
    ASSERT_EQ(tlmx_rowsize(sum.get()), 1);
    EXPECT_TRUE(std::isnan(tlmx_val(sum.get(), 0, 0)));
}

TEST(Polynomials, SparseFormsAndBounds)
{
    auto sp = sparse({1, 2, 4}, {0, 3, 1});
    Mx dense(tlflt_sparse_poly_2_std_poly(sp.get()));
    mxfixture::expect_columns(dense.get(), {{1, 4, 0, 2}}, 0);

    auto dup = sparse({1, 2}, {2, 2}); // a later row of the same power overwrites
    dense.reset(tlflt_sparse_poly_2_std_poly(dup.get()));
    mxfixture::expect_columns(dense.get(), {{0, 0, 2}}, 0);

    auto c = column({1, 0, 3});
    Mx packed(tlflt_polyspec_2_sparse_poly(c.get(), 2, 3));
    mxfixture::expect_columns(packed.get(), {{1, 0, 3}, {2, 5, 8}}, 0);

    // Powers that would index outside or allocate without bound are refused.
    const double big = double(TLFLT_MAX_POWER) + 1;
    for (const Col &pw : {Col{0, -1}, Col{0, big}, Col{0, 1e300}, Col{0, NAN}}) {
        auto bad = sparse({1, 1}, pw);
        EXPECT_EQ(tlflt_sparse_poly_2_std_poly(bad.get()), nullptr) << pw[1];
        EXPECT_EQ(tlflt_sparse_poly_mul(bad.get(), sp.get()), nullptr) << pw[1];
    }
    EXPECT_EQ(tlflt_polyspec_2_sparse_poly(c.get(), -1, 1), nullptr);
    EXPECT_EQ(tlflt_polyspec_2_sparse_poly(c.get(), 0, TLFLT_MAX_POWER), nullptr);
    EXPECT_EQ(tlflt_std_poly_2_sparse_poly(c.get(), 5), nullptr);

    // Products and sums through the dense forms, dropping 1e-20 and below.
    auto a = sparse({1, 1}, {0, 2}), b = sparse({1, -1}, {0, 2});
    Mx prod(tlflt_sparse_poly_mul(a.get(), b.get())); // 1 - u^4
    mxfixture::expect_columns(prod.get(), {{1, -1}, {0, 4}}, 0);
    Mx sum(tlflt_sparse_poly_add(a.get(), b.get())); // 2
    mxfixture::expect_columns(sum.get(), {{2}, {0}}, 0);
    auto neg = sparse({-1, -1}, {0, 2});
    EXPECT_EQ(tlflt_sparse_poly_add(a.get(), neg.get()), nullptr);
}

TEST(Polynomials, RationalSumsMatchNumpy)
{
    const Col n1 = {1, 2}, d1 = {3, 0, 1}, n2 = {-1}, d2 = {0.5, 2};
    const Col want = oracle::run("n1,d1,n2,d2=" + desc(n1) + "," + desc(d1) + "," + desc(n2) +
                                 "," + desc(d2) + R"(
num=np.polyadd(np.polymul(n1,d2),np.polymul(n2,d1)); den=np.polymul(d1,d2)
print(len(num), *num[::-1]); print(len(den), *den[::-1]))");
    const Col wn(want.begin() + 1, want.begin() + 1 + long(want[0]));
    const Col wd(want.begin() + 2 + long(want[0]), want.end());
    auto a = column(n1), b = column(d1), c = column(n2), d = column(d2);
    tlmx *num = nullptr, *den = nullptr;
    ASSERT_EQ(tlflt_ratfunc_add(a.get(), b.get(), c.get(), d.get(), &num, &den), 1);
    Mx mn(num), md(den);
    mxfixture::expect_columns(mn.get(), {wn}, 1e-14);
    mxfixture::expect_columns(md.get(), {wd}, 1e-14);

    // The sparse form gives the same terms, zero coefficients dropped.
    Mx sa(tlflt_std_poly_2_sparse_poly(a.get(), 0)), sb(tlflt_std_poly_2_sparse_poly(b.get(), 0));
    Mx sc(tlflt_std_poly_2_sparse_poly(c.get(), 0)), sd(tlflt_std_poly_2_sparse_poly(d.get(), 0));
    ASSERT_EQ(tlflt_sparse_ratfunc_add(sa.get(), sb.get(), sc.get(), sd.get(), &num, &den), 1);
    mn.reset(num);
    md.reset(den);
    Mx dn(tlflt_sparse_poly_2_std_poly(mn.get())), dd(tlflt_sparse_poly_2_std_poly(md.get()));
    mxfixture::expect_columns(dn.get(), {wn}, 1e-14);
    mxfixture::expect_columns(dd.get(), {wd}, 1e-14);

    // A missing denominator counts as 1; both numerators missing is a failure.
    ASSERT_EQ(tlflt_ratfunc_add(a.get(), nullptr, nullptr, d.get(), &num, &den), 1);
    mn.reset(num);
    md.reset(den);
    mxfixture::expect_columns(mn.get(), {{0.5, 3, 4}}, 0);
    mxfixture::expect_columns(md.get(), {{0.5, 2}}, 0);
    num = den = reinterpret_cast<tlmx *>(1);
    EXPECT_EQ(tlflt_ratfunc_add(nullptr, b.get(), nullptr, d.get(), &num, &den), 0);
    EXPECT_EQ(num, nullptr);
    EXPECT_EQ(den, nullptr);
}

} // namespace
