/*
 * Checks whole-matrix arithmetic: products, conjugate transposes, sums, scaling, unit matrices,
 * diagonals and column deletion. Products and larger transposes take seeded random operands, send
 * the same values to numpy as a generated program and compare the printed numbers; the other tests
 * use small matrices with results written out by hand. Complex values travel as flat lists of
 * alternating real and imaginary parts in both directions, so the helpers here and the numpy
 * prefix must keep the same order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlmem.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::cd;
using mxfixture::Mx;

// Random values with about a third exact zeros, complex or with zero imaginary parts.
std::vector<cd> random_values(size_t n, bool cmplx, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::vector<cd> v(n);
    for (cd &z : v) {
        // Both parts are drawn even for a real matrix, so a given seed yields the same real parts
        // and the same zeros whether cmplx is set or not.
        double re = u(gen), im = u(gen);
        z = (gen() % 3 == 0) ? cd(0, 0) : cd(re, cmplx ? im : 0);
    }
    return v;
}

void expect_values_near(const tlmx *m, const std::vector<double> &want, double tol)
{
    // Two numbers stand for each element, hence i / 2 in the message: a mismatch at i = 5 is the
    // imaginary part of element 2.
    std::vector<double> got = mxfixture::interleaved(mxfixture::values(m));
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "entry " << i / 2;
}

// numpy program prefix: a and b as complex arrays of the given shapes.
std::string numpy_operands(const std::vector<cd> &a, int ar, int ac, const std::vector<cd> &b,
                           int br, int bc)
{
    // Even positions become real parts and odd ones imaginary parts: 1, 2, 3, 0 turns into 1+2j,
    // 3+0j before the row-major reshape. The out function defined below prints in the same
    // alternating order, so its output compares directly with the interleaved matrix values.
    auto arr = [](const std::vector<cd> &v, int r, int c) {
        return "(lambda f: (f[0::2] + 1j*f[1::2]).reshape(" + std::to_string(r) + "," +
               std::to_string(c) + "))(np.array(" + oracle::list(mxfixture::interleaved(v)) + "))";
    };
    return "a=" + arr(a, ar, ac) + "\nb=" + arr(b, br, bc) +
           "\ndef out(x): print(' '.join(repr(float(v)) for z in np.ravel(x) for v in (z.real, "
           "z.imag)))\n";
}

TEST(MatrixArith, ProductsOfMixedOperandsAgainstNumpy)
{
    struct Case {
        bool ca, cb;
        uint32_t ka, kb;
    };
    const Case cases[] = {
        {false, false, TLMX_LPK, TLMX_LPK},   {false, true, TLMX_LPK, TLMX_TABLE},
        {true, false, TLMX_TABLE, TLMX_LPK},  {true, true, TLMX_LPK, TLMX_LPK},
        {false, true, TLMX_LPK, TLMX_SPARSE}, {true, false, TLMX_SPARSE, TLMX_LPK},
    };
    unsigned seed = 1;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "complex " << k.ca << k.cb << " kinds " << k.ka << k.kb);
        // SPARSE storage exists for square matrices only, so the shapes adapt: a sparse left
        // operand makes a 4 x 4 and b 4 x 3, a sparse right operand makes a 4 x 5 and b 5 x 5.
        // Otherwise a 4 x 5 matrix meets a 5 x 3 one.
        const int n = 4, p = (k.ka == TLMX_SPARSE) ? 4 : 5, q = (k.kb == TLMX_SPARSE) ? p : 3;
        const int rows_a = (k.ka == TLMX_SPARSE) ? p : n;
        std::vector<cd> va = random_values(rows_a * p, k.ca, seed++);
        std::vector<cd> vb = random_values(p * q, k.cb, seed++);
        int owner = 0;
        Mx a(mxfixture::make(rows_a, p, va, k.ca, k.ka));
        Mx b(mxfixture::make(p, q, vb, k.cb, k.kb));
        // Only the left operand gets a parent, so the check on the product shows that it is taken
        // from there. The address of owner serves purely as a value to compare.
        tlObjInstallParent(a.get(), &owner);
        Mx c(tlmx_mul(a.get(), b.get()));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, TLMX_LPK);
        EXPECT_EQ(c->rows, rows_a);
        EXPECT_EQ(c->cols, q);
        EXPECT_EQ(c->cmplx, k.ca || k.cb);
        EXPECT_EQ(tlObjParent(c.get()), &owner);
        // An entry sums at most five products of magnitude up to 8, which makes 3.2e-13 a
        // comfortable bound for rounding.
        expect_values_near(c.get(), oracle::run(numpy_operands(va, rows_a, p, vb, p, q) + "out(a @ b)"),
                           1e-14 * 32);
    }
    // Three columns against two rows: the inner sizes differ, so there is no product.
    Mx a(tlmx_newlpk(2, 3, 0, nullptr)), b(tlmx_newlpk(2, 3, 1, nullptr));
    EXPECT_EQ(tlmx_mul(a.get(), b.get()), nullptr);
    EXPECT_EQ(tlmx_mul(a.get(), nullptr), nullptr);
}

// An exact zero is skipped, so 0 x inf gives no NaN.
TEST(MatrixArith, ProductSkipsExactZeros)
{
    Mx a(mxfixture::make_real(1, 2, {0, 1}));
    Mx b(mxfixture::make_real(2, 1, {INFINITY, 2}));
    Mx c(tlmx_mul(a.get(), b.get()));
    EXPECT_EQ(tlmx_val(c.get(), 0, 0), 2.0);
}

TEST(MatrixArith, ConjugateTransposeAgainstNumpy)
{
    // Element (0, 1) = 3 moves to (1, 0) and 1+2i becomes 1-2i. The square result is SPARSE and
    // the 3 x 1 result further down is LPK, the same choice by shape that tlmx_new makes.
    Mx s(mxfixture::make(2, 2, {{1, 2}, {3, 0}, {4, 0}, {5, -1}}, true));
    Mx t(tlmx_transpose(s.get()));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, TLMX_SPARSE);
    EXPECT_EQ(mxfixture::values(t.get()), (std::vector<cd>{{1, -2}, {4, 0}, {3, 0}, {5, 1}}));

    Mx row(mxfixture::make_real(1, 3, {1, 2, 3}));
    Mx col(tlmx_transpose(row.get()));
    EXPECT_EQ(col->kind, TLMX_LPK);
    EXPECT_EQ(col->rows, 3);
    EXPECT_EQ(tlmx_val(col.get(), 2, 0), 3.0);

    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE}) {
        std::vector<cd> v = random_values(12, true, 7);
        Mx m(mxfixture::make(3, 4, v, true, kind));
        Mx h(tlmx_transpose(m.get()));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->rows, 4);
        EXPECT_EQ(h->cols, 3);
        // Zero tolerance is possible because elements only move and change sign, with no rounding.
        // The second operand is there just to satisfy numpy_operands; the program uses a alone.
        expect_values_near(h.get(), oracle::run(numpy_operands(v, 3, 4, v, 3, 4) + "out(a.conj().T)"),
                           0);
        Mx cj(tlmx_conj(m.get()));
        EXPECT_EQ(cj->kind, TLMX_LPK);
        expect_values_near(cj.get(), oracle::run(numpy_operands(v, 3, 4, v, 3, 4) + "out(a.conj())"),
                           0);
    }
    Mx r(mxfixture::make_real(2, 2, {1, 2, 3, 4}, TLMX_TABLE));
    Mx rc(tlmx_conj(r.get()));
    EXPECT_EQ(rc->kind, TLMX_TABLE); // a real matrix is duplicated
    EXPECT_EQ(tlmx_transpose(nullptr), nullptr);
    EXPECT_EQ(tlmx_conj(nullptr), nullptr);
}

TEST(MatrixArith, SumsOfMatrices)
{
    Mx a(mxfixture::make_real(2, 3, {1, 2, 3, 4, 5, 6}));
    Mx b(mxfixture::make(2, 3, {{1, 1}, {0, 0}, {-3, 0}, {0, -1}, {0, 0}, {1, 1}}, true,
                            TLMX_TABLE));
    // A real and a complex operand give a complex sum, and 3 + (-3) at (0, 2) must read as exact
    // zero.
    Mx s(tlmx_addmx(a.get(), b.get()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, TLMX_LPK);
    EXPECT_EQ(s->cmplx, 1);
    EXPECT_EQ(mxfixture::values(s.get()),
              (std::vector<cd>{{2, 1}, {2, 0}, {0, 0}, {4, -1}, {5, 0}, {7, 1}}));
    // 3 x 2 holds as many elements as 2 x 3, so a comparison of counts would wrongly accept it.
    Mx t(mxfixture::make_real(3, 2, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tlmx_addmx(a.get(), t.get()), nullptr);
    EXPECT_EQ(tlmx_addmx(nullptr, a.get()), nullptr);
}

TEST(MatrixArith, ScalarProductsInPlace)
{
    // A real matrix keeps the real part of element x factor.
    Mx r(mxfixture::make_real(2, 2, {1, 2, 3, 4}));
    tlmx_scalmul(r.get(), {2, 3});
    EXPECT_EQ(mxfixture::values(r.get()), (std::vector<cd>{2, 4, 6, 8}));
    Mx c(mxfixture::make(1, 2, {{1, 2}, {3, -1}}, true));
    tlmx_scalmul(c.get(), {2, 3});
    // By hand, (1+2i)(2+3i) = -4+7i and (3-i)(2+3i) = 9+7i; these small integers are exact in a
    // double, so equality can be asked for.
    EXPECT_EQ(mxfixture::values(c.get()),
              (std::vector<cd>{cd(1, 2) * cd(2, 3), cd(3, -1) * cd(2, 3)}));
    // The axis column of a table stays.
    Mx t(mxfixture::make_real(2, 2, {1, 10, 2, 20}));
    tlmx_scalmulr1(t.get(), 0.5);
    EXPECT_EQ(mxfixture::values(t.get()), (std::vector<cd>{1, 5, 2, 10}));
    // The calls whose names end in 1 skip column 0: doubling gives 1, 10, 2, 20. The plain
    // tlmx_scalmulr then negates every element, axis column included.
    tlmx_scalmul1(t.get(), {2, 0});
    tlmx_scalmulr(t.get(), -1);
    EXPECT_EQ(mxfixture::values(t.get()), (std::vector<cd>{-1, -10, -2, -20}));
    // Here the 1 confines the scaling to the first column: -1 and -2 become -3 and -6 while -10
    // and -20 stay. That is the reverse of tlmx_scalmul1, so the two are not interchangeable.
    _tlmx_scalmul(t.get(), 1, {3, 0});
    EXPECT_EQ(mxfixture::values(t.get()), (std::vector<cd>{-3, -10, -6, -20}));
    tlmx_addall(c.get(), {1, 1});
    EXPECT_EQ(mxfixture::values(c.get()),
              (std::vector<cd>{cd(1, 2) * cd(2, 3) + cd(1, 1), cd(3, -1) * cd(2, 3) + cd(1, 1)}));
    // Null calls have no result to compare; returning normally is the whole check.
    tlmx_scalmul(nullptr, {1, 0});
    tlmx_addall(nullptr, {1, 0});
}

TEST(MatrixArith, UnitMatricesAndDiagonal)
{
    // The unit matrix is real, so the 7 of the factor is dropped, and in a 2 x 3 shape the
    // diagonal ends at (1, 1).
    Mx u(tlmx_unitmx3(2, 3, {5, 7}));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->cmplx, 0);
    EXPECT_EQ(mxfixture::values(u.get()), (std::vector<cd>{5, 0, 0, 0, 5, 0}));
    Mx i(tlmx_unitmx(3));
    EXPECT_EQ(mxfixture::values(i.get()), (std::vector<cd>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    Mx i2(tlmx_unitmx2(3, 1));
    EXPECT_EQ(mxfixture::values(i2.get()), (std::vector<cd>{1, 0, 0}));
    EXPECT_EQ(tlmx_unitmx(0), nullptr);
    EXPECT_EQ(tlmx_unitmx3(2, -1, {1, 0}), nullptr);

    Mx m(mxfixture::make(2, 2, {{1, 1}, {2, 0}, {3, 0}, {4, -4}}, true, TLMX_SPARSE));
    // The diagonal comes back as a separate array, one tlcmplx for each row, which the caller
    // releases with tlfree.
    tlcmplx *d = tlmx_diag(m.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0].re, 1);
    EXPECT_EQ(d[0].im, 1);
    EXPECT_EQ(d[1].re, 4);
    EXPECT_EQ(d[1].im, -4);
    tlfree(d);
    Mx ns(tlmx_newlpk(2, 3, 0, nullptr));
    EXPECT_EQ(tlmx_diag(ns.get()), nullptr);
    EXPECT_EQ(tlmx_diag(nullptr), nullptr);
}

TEST(MatrixArith, DeleteColumns)
{
    Mx m(mxfixture::make(2, 4, {{0, 1}, 1, 2, 3, 10, 11, 12, {13, -1}}, true));
    struct Case {
        std::vector<double> idx;
        std::vector<cd> want; // empty: no result
    };
    const std::vector<cd> keep02 = {{0, 1}, 2, 10, 12};
    const Case cases[] = {
        {{1, 3}, keep02},
        {{3, 1}, keep02},
        {{3.9, 1.2}, keep02},                  // truncated toward zero
        {{1, 1, 3}, keep02},                   // duplicates delete once
        {{1, 9}, {{0, 1}, 2, {3, 0}, 10, 12, {13, -1}}}, // outside the matrix: ignored
        {{NAN}, {{0, 1}, 1, 2, 3, 10, 11, 12, {13, -1}}},
        {{0, 1, 2, 3}, {}},                    // as many indexes as columns
    };
    for (const Case &k : cases) {
        // The column indexes are passed as a k x 1 matrix of doubles, which is why fractions and
        // NaN can occur among them.
        Mx d(mxfixture::make_real(static_cast<int64_t>(k.idx.size()), 1, k.idx));
        Mx r(tlmx_delcols(m.get(), d.get()));
        if (k.want.empty()) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, TLMX_LPK);
        EXPECT_EQ(r->rows, 2);
        // Both rows survive, so the column count is half the number of expected values: six values
        // mean three columns.
        EXPECT_EQ(r->cols, static_cast<int64_t>(k.want.size()) / 2);
        EXPECT_EQ(mxfixture::values(r.get()), k.want);
    }
    EXPECT_EQ(tlmx_delcols(nullptr, m.get()), nullptr);
    EXPECT_EQ(tlmx_delcols(m.get(), nullptr), nullptr);
}

} // namespace
