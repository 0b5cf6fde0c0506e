// Least squares, LU factor/inverse/solve, condition number and pseudo-inverse against numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <string>
#include <vector>

#include "lapacktest.h"
#include "tlerror.h"
#include "tlmem.h"
#include "tlmem_internal.h"

namespace {

using namespace lapacktest;

struct Shape {
    int64_t rows, cols, nrhs;
    bool cmplx;
    unsigned seed;
};

std::string shape_name(const Shape &s)
{
    return std::to_string(s.rows) + "x" + std::to_string(s.cols) + " nrhs " +
           std::to_string(s.nrhs) + (s.cmplx ? " complex" : " real");
}

// Square, over- and underdetermined systems, real and complex: the xGELS solution and the
// pseudo-inverse solution both equal numpy.linalg.lstsq's (least squares or minimum norm), and
// the caller's operands are left as they were.
TEST(LeastSquares, AgreesWithNumpyLstsq)
{
    const Shape shapes[] = {{4, 4, 1, false, 1}, {7, 3, 2, false, 2}, {3, 5, 2, false, 3},
                            {6, 4, 1, true, 4},  {3, 6, 3, true, 5},  {1, 3, 1, false, 6}};
    std::vector<std::vector<cd>> avs, bvs;
    lapacktest::Batch oracle_batch;
    for (const Shape &s : shapes) {
        avs.push_back(random_values(s.rows, s.cols, s.cmplx, s.seed));
        bvs.push_back(random_values(s.rows, s.nrhs, s.cmplx, s.seed + 100));
        oracle_batch.add("np.linalg.lstsq(" + np_matrix(s.rows, s.cols, avs.back()) + "," +
                             np_matrix(s.rows, s.nrhs, bvs.back()) + ",rcond=None)[0]",
                         s.cols * s.nrhs);
    }
    const auto want = oracle_batch.run();
    for (size_t i = 0; i < std::size(shapes); i++) {
        const Shape &s = shapes[i];
        Mx a(make(s.rows, s.cols, avs[i], s.cmplx)), b(make(s.rows, s.nrhs, bvs[i], s.cmplx));
        for (int64_t svd = 0; svd < 2; svd++) {
            Mx x(tlmx_lsqgetsol2(a.get(), b.get(), nullptr, 1, svd));
            ASSERT_TRUE(x) << shape_name(s);
            EXPECT_EQ(x->rows, s.cols);
            EXPECT_EQ(x->cols, s.nrhs);
            EXPECT_EQ(x->cmplx, s.cmplx);
            expect_close(values(x.get()), want[i], 1e-12, shape_name(s) + (svd ? " svd" : " gels"));
        }
        EXPECT_EQ(values(a.get()), avs[i]);
        EXPECT_EQ(values(b.get()), bvs[i]);
    }
}

// The transmitter's tap design: a consistent tall system is solved to rounding, from any storage
// kind of its operands.
TEST(LeastSquares, ConsistentSystemIsSolvedExactly)
{
    // Rows of [1, t, t^2] for t = 0..5, right-hand side for x = (2, -3, 0.5).
    std::vector<double> av, bv;
    for (int t = 0; t < 6; t++) {
        av.insert(av.end(), {1.0, double(t), double(t * t)});
        bv.push_back(2 - 3.0 * t + 0.5 * t * t);
    }
    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE}) {
        Mx a(mxfixture::make_real(6, 3, av, kind)), b(mxfixture::make_real(6, 1, bv, kind));
        Mx x(tlmx_lsqgetsol(a.get(), b.get(), nullptr, 1));
        ASSERT_TRUE(x);
        EXPECT_NEAR(tlmx_val(x.get(), 0, 0), 2, 1e-13);
        EXPECT_NEAR(tlmx_val(x.get(), 1, 0), -3, 1e-13);
        EXPECT_NEAR(tlmx_val(x.get(), 2, 0), 0.5, 1e-14);
    }
}

// A real matrix with a complex right-hand side: xGELS needs equal kinds and refuses; the
// pseudo-inverse path solves real and imaginary parts together.
TEST(LeastSquares, MixedRealAndComplexOperands)
{
    const auto av = random_values(5, 3, false, 11), bv = random_values(5, 1, true, 12);
    Mx a(make(5, 3, av, false)), b(make(5, 1, bv, true));
    EXPECT_EQ(tlmx_lsqgetsol(a.get(), b.get(), nullptr, 0), nullptr);
    Mx x(tlmx_lsqgetsol2(a.get(), b.get(), nullptr, 0, 1));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->cmplx, 1);
    expect_close(values(x.get()),
                 oracle::run(print_matrix("np.linalg.lstsq(" + np_matrix(5, 3, av) + "," +
                                          np_matrix(5, 1, bv) + ",rcond=None)[0]")),
                 1e-12);

    // A complex matrix with a real right-hand side is refused everywhere.
    Mx ca(make(3, 3, random_values(3, 3, true, 13), true));
    Mx rb(make(3, 1, random_values(3, 1, false, 14), false));
    EXPECT_EQ(_tlmx_lsq(ca.get(), rb.get(), nullptr), 0);
    EXPECT_EQ(_tlmx_lufacsolve(ca.get(), rb.get()), 0);
    EXPECT_EQ(_tlmx_lusolve(ca.get(), rb.get()), 0);
    EXPECT_EQ(_tlmx_svdsolve(ca.get(), rb.get()), 0);
    EXPECT_EQ(tlmx_lsqgetsol2(ca.get(), rb.get(), nullptr, 0, 1), nullptr);
}

// No solution is reported for a rank-deficient or non-finite system; B keeps its values.
TEST(LeastSquares, FailuresAreNotSolutions)
{
    Mx a(mxfixture::make_real(3, 2, {1, 0, 2, 0, 3, 0}));
    Mx b(mxfixture::make_real(3, 1, {1, 2, 3}));
    EXPECT_EQ(tlmx_lsqgetsol(a.get(), b.get(), nullptr, 0), nullptr);
    EXPECT_EQ(_tlmx_lsq(a.get(), b.get(), nullptr), 0);
    EXPECT_EQ(values(b.get()), (std::vector<cd>{1, 2, 3}));

    Mx n(mxfixture::make_real(2, 2, {1, NAN, 0, 1})), nb(mxfixture::make_real(2, 1, {1, 1}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlmx_lsqgetsol(n.get(), nb.get(), nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Mx s(mxfixture::make_real(2, 2, {1, 0, 0, 1})), wrong(mxfixture::make_real(3, 1, {1, 1, 1}));
    EXPECT_EQ(_tlmx_lsq(s.get(), wrong.get(), nullptr), 0);
    EXPECT_EQ(_tlmx_lsq(s.get(), nb.get(), "X"), 0);
    EXPECT_EQ(_tlmx_lsq(nullptr, nb.get(), nullptr), 0);
}

// In place: B grows to cols(A) rows for an underdetermined A; trans "T" solves A^T x = b with
// b of cols(A) rows.
TEST(LeastSquares, InPlaceShapes)
{
    Mx a(mxfixture::make_real(2, 3, {1, 0, 0, 0, 2, 0})), b(mxfixture::make_real(2, 1, {3, 4}));
    ASSERT_EQ(_tlmx_lsq(a.get(), b.get(), nullptr), 1);
    EXPECT_EQ(b->rows, 3);
    EXPECT_EQ(b->kind, TLMX_LPK);
    expect_close(values(b.get()), {3, 0, 2, 0, 0, 0}, 1e-15);

    Mx t(mxfixture::make_real(3, 2, {1, 0, 0, 2, 0, 0})), tb(mxfixture::make_real(2, 1, {3, 4}));
    ASSERT_EQ(_tlmx_lsq(t.get(), tb.get(), "T"), 1);
    expect_close(values(tb.get()), {3, 0, 2, 0, 0, 0}, 1e-15);
}

// The fit rating against the formula evaluated by numpy: rows from `start`, d = |b|, else
// 0.01 |fit|, else 1e-6; the mean is over all rows of A. An exact fit rates 0.
TEST(LeastSquares, ResidualRating)
{
    // Column 0 has a zero target with a non-zero fit (row 3) and a zero target with a zero fit
    // (row 4, a zero row of A); column 1 fits exactly.
    const std::vector<double> av = {1, 0, 0, 1, 1, 1, 1, -1, 0, 0};
    const std::vector<double> bv = {1, 1, 2, 0.5, 3, 1.5, 0, 0.5, 0, 0};
    Mx a(mxfixture::make_real(5, 2, av)), b(mxfixture::make_real(5, 2, bv));
    tlmx *r = nullptr;
    Mx x(tlmx_lsqgetsol(a.get(), b.get(), &r, 1));
    Mx rr(r);
    ASSERT_TRUE(x && r);
    EXPECT_EQ(r->rows, 2);
    EXPECT_EQ(r->cols, 1);
    const std::vector<double> want = oracle::run(
        "A=np.array(" + oracle::list(av) + ").reshape(5,2)\nB=np.array(" + oracle::list(bv) +
        ").reshape(5,2)\n" + R"(
X=np.linalg.lstsq(A,B,rcond=None)[0]; F=A@X; s=1
for i in range(2):
    b=abs(B[s:,i]); f=abs(F[s:,i])
    d=np.where(b!=0, b, np.where(f!=0, 0.01*f, 1e-6))
    print(repr(np.sqrt(np.sum(((b-f)/d)**2)/A.shape[0])/(b.max()-b.min())))
)");
    ASSERT_EQ(want.size(), 2u);
    EXPECT_NEAR(tlmx_val(r, 0, 0), want[0], 1e-12 * want[0]);
    EXPECT_LT(std::fabs(tlmx_val(r, 1, 0)), 1e-14);
}

// Inverse of real and complex matrices in each storage kind against numpy.linalg.inv; the kind is
// kept (table storage becomes lpk) and the matrix is not left factored.
TEST(Inverse, AgreesWithNumpy)
{
    struct Case {
        bool cmplx;
        uint32_t kind;
        std::vector<cd> v;
    };
    std::vector<Case> cases;
    lapacktest::Batch oracle_batch;
    for (bool cmplx : {false, true})
        for (uint32_t kind : {TLMX_LPK, TLMX_TABLE, TLMX_SPARSE}) {
            cases.push_back({cmplx, kind, random_values(5, 5, cmplx, 20 + kind)});
            oracle_batch.add("np.linalg.inv(" + np_matrix(5, 5, cases.back().v) + ")", 25);
        }
    const auto want = oracle_batch.run();
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        Mx m(make(5, 5, c.v, c.cmplx, c.kind));
        ASSERT_EQ(tlmx_inv(m.get()), 1);
        EXPECT_EQ(m->kind, c.kind == TLMX_SPARSE ? TLMX_SPARSE : TLMX_LPK);
        EXPECT_EQ(tlmx_IsFactored(m.get()), 0);
        expect_close(values(m.get()), want[i], 1e-12,
                     std::string(c.cmplx ? "complex" : "real") + " kind " + std::to_string(c.kind));
    }
}

// A singular matrix is not inverted and keeps its values, whatever its storage.
TEST(Inverse, SingularMatrixIsLeftAsItWas)
{
    const std::vector<double> v = {1, 2, 3, 2, 4, 6, 1, 0, 1};
    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE, TLMX_SPARSE}) {
        Mx m(mxfixture::make_real(3, 3, v, kind));
        EXPECT_EQ(tlmx_inv(m.get()), 0);
        EXPECT_EQ(values(m.get()), std::vector<cd>(v.begin(), v.end())) << "kind " << kind;
        EXPECT_EQ(tlmx_IsFactored(m.get()), 0);
    }
    Mx r(mxfixture::make_real(2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tlmx_inv(r.get()), 0);
    EXPECT_EQ(_tlmx_lufacinv(r.get()), 0);
    EXPECT_EQ(tlmx_IsFactored(r.get()), 0);
}

// Factor once, solve several right-hand sides (also transposed) with the same factors.
TEST(LuSolve, FactorOnceSolveMany)
{
    const auto av = random_values(4, 4, true, 31);
    const auto b1 = random_values(4, 2, true, 32), b2 = random_values(4, 1, true, 33);
    const std::string A = np_matrix(4, 4, av);
    lapacktest::Batch oracle_batch;
    oracle_batch.add("np.linalg.solve(" + A + "," + np_matrix(4, 2, b1) + ")", 8);
    oracle_batch.add("np.linalg.solve(" + A + ".T," + np_matrix(4, 1, b2) + ")", 4);
    const auto want = oracle_batch.run();

    Mx a(make(4, 4, av, true));
    ASSERT_EQ(_tlmx_lufac(a.get()), 1);
    EXPECT_EQ(tlmx_IsFactored(a.get()), 1);
    const std::vector<cd> factors = values(a.get());
    ASSERT_EQ(_tlmx_lufac(a.get()), 1);
    EXPECT_EQ(values(a.get()), factors);

    Mx x1(make(4, 2, b1, true)), x2(make(4, 1, b2, true));
    ASSERT_EQ(_tlmx_lufacsolve(a.get(), x1.get()), 1);
    expect_close(values(x1.get()), want[0], 1e-12);
    a->lutrans = 'T';
    ASSERT_EQ(_tlmx_lufacsolve(a.get(), x2.get()), 1);
    expect_close(values(x2.get()), want[1], 1e-12);
    EXPECT_EQ(tlmx_IsFactored(a.get()), 1);
}

// xGESV for square systems, least squares for other shapes.
TEST(LuSolve, LusolveAgreesWithNumpy)
{
    const auto av = random_values(5, 5, false, 41), bv = random_values(5, 3, false, 42);
    const auto tv = random_values(6, 2, false, 43), tb = random_values(6, 1, false, 44);
    lapacktest::Batch oracle_batch;
    oracle_batch.add("np.linalg.solve(" + np_matrix(5, 5, av) + "," + np_matrix(5, 3, bv) + ")", 15);
    oracle_batch.add("np.linalg.lstsq(" + np_matrix(6, 2, tv) + "," + np_matrix(6, 1, tb) +
                         ",rcond=None)[0]", 2);
    const auto want = oracle_batch.run();

    Mx a(make(5, 5, av, false)), b(make(5, 3, bv, false));
    ASSERT_EQ(_tlmx_lusolve(a.get(), b.get()), 1);
    EXPECT_EQ(tlmx_IsFactored(a.get()), 0);
    expect_close(values(b.get()), want[0], 1e-12);

    Mx t(make(6, 2, tv, false)), y(make(6, 1, tb, false));
    ASSERT_EQ(_tlmx_lusolve(t.get(), y.get()), 1);
    const std::vector<cd> got = values(y.get());
    expect_close({got.begin(), got.begin() + 2}, want[1], 1e-12);

    Mx s(mxfixture::make_real(2, 2, {1, 1, 1, 1})), sb(mxfixture::make_real(2, 1, {1, 2}));
    EXPECT_EQ(_tlmx_lusolve(s.get(), sb.get()), 0);
}

// An LU factorisation that cannot allocate its pivots fails and leaves an "ABORT" entry in the
// error registry, the one way such a failure is recorded beyond the result.
TEST(LuFactor, AllocationFailureIsRegistered)
{
    Mx a(mxfixture::make_real(2, 2, {2, 1, 1, 3}));
    tlerr_clear(nullptr);
    tlmem_failafter(1);
    const int64_t rc = _tlmx_lufac(a.get());
    tlmem_failafter(0);
    EXPECT_EQ(rc, 0);
    tlParam *abort = tlerr_Abort();
    ASSERT_NE(abort, nullptr);
    EXPECT_NE(tlParamFind1(abort, "_tlmx_lufac"), nullptr);
    tlerr_clear(nullptr);
    EXPECT_EQ(_tlmx_lufac(a.get()), 1);
}

TEST(Svd, ConditionNumber)
{
    Mx d(mxfixture::make_real(3, 3, {4, 0, 0, 0, 2, 0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(_tlmx_cond(d.get()), 4);
    Mx z(mxfixture::make_real(2, 2, {1, 0, 0, 0}));
    EXPECT_TRUE(std::isinf(_tlmx_cond(z.get())));
    Mx zero(mxfixture::make_real(2, 2, {0, 0, 0, 0}));
    EXPECT_EQ(_tlmx_cond(zero.get()), HUGE_VAL);
    EXPECT_EQ(_tlmx_cond(nullptr), -1.0);
}

// Pseudo-inverse against numpy.linalg.pinv, tall and wide, complex; an exactly zero singular
// value, and one that is only the rounding noise of a rank deficiency, is left out rather than
// inverted.
TEST(Svd, PseudoInverseAgreesWithNumpy)
{
    struct Case {
        int64_t rows, cols;
        std::vector<cd> v;
    };
    const Case cases[] = {{4, 3, random_values(4, 3, true, 51)},
                          {3, 5, random_values(3, 5, true, 52)},
                          {3, 2, {2, 0, 0, 0, 0, 0}},
                          {3, 2, {1, 2, 2, 4, 3, 6}}};
    lapacktest::Batch oracle_batch;
    for (const Case &c : cases)
        oracle_batch.add("np.linalg.pinv(" + np_matrix(c.rows, c.cols, c.v) + ")", c.rows * c.cols);
    const auto want = oracle_batch.run();
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        Mx a(make(c.rows, c.cols, c.v, true));
        Mx p(_tlmx_svdinv(a.get()));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->rows, c.cols);
        EXPECT_EQ(p->cols, c.rows);
        expect_close(values(p.get()), want[i], 1e-12);
    }
}

// Both columns of B are solved through the pseudo-inverse.
TEST(Svd, SvdSolveSolvesEveryColumn)
{
    const auto av = random_values(5, 3, false, 61), bv = random_values(5, 2, false, 62);
    Mx a(make(5, 3, av, false)), b(make(5, 2, bv, false));
    ASSERT_EQ(_tlmx_svdsolve(a.get(), b.get()), 1);
    EXPECT_EQ(b->rows, 5);
    const std::vector<double> want = oracle::run(print_matrix(
        "np.vstack([np.linalg.pinv(" + np_matrix(5, 3, av) + ")@" + np_matrix(5, 2, bv) +
        ",np.zeros((2,2))])"));
    expect_close(values(b.get()), want, 1e-12);

    // A rank-one system: the minimum-norm solution v / |v|^2 of (u v^T) x = u, u = (1, 2, 3),
    // v = (1, 2), not entries blown up by inverting rounding noise.
    Mx r(mxfixture::make_real(3, 2, {1, 2, 2, 4, 3, 6}));
    Mx rb(mxfixture::make_real(3, 1, {1, 2, 3}));
    ASSERT_EQ(_tlmx_svdsolve(r.get(), rb.get()), 1);
    EXPECT_NEAR(tlmx_val(rb.get(), 0, 0), 0.2, 1e-14);
    EXPECT_NEAR(tlmx_val(rb.get(), 1, 0), 0.4, 1e-14);
}

} // namespace
