// Singular value and eigen decompositions, their caches, and the matrix functions.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <string>
#include <vector>

#include "lapacktest.h"

namespace {

using namespace lapacktest;

// Shapes of U, S and VT for tall, wide and square, real and complex sources; U S VT rebuilds the
// source and S holds numpy's singular values (U and VT are unique only up to phases, so they
// are checked through the product).
TEST(Svd, ReconstructsSourceAndMatchesSingularValues)
{
    struct Case {
        int64_t rows, cols;
        bool cmplx;
    };
    const Case cases[] = {{3, 2, false}, {2, 3, false}, {4, 4, true}, {2, 5, true}, {5, 3, true}};
    std::vector<std::vector<cd>> sources;
    lapacktest::Batch oracle_batch;
    for (const Case &c : cases) {
        sources.push_back(random_values(c.rows, c.cols, c.cmplx, 70 + unsigned(c.rows * c.cols)));
        oracle_batch.add("np.linalg.svd(" + np_matrix(c.rows, c.cols, sources.back()) +
                             ",compute_uv=False)",
                         std::min(c.rows, c.cols));
    }
    const auto want = oracle_batch.run();
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        const int64_t mn = std::min(c.rows, c.cols);
        Mx a(make(c.rows, c.cols, sources[i], c.cmplx));
        tlmx *u = tlmx_svdu(a.get()), *s = tlmx_svds(a.get()), *vt = tlmx_svdvt(a.get());
        ASSERT_TRUE(u && s && vt);
        EXPECT_EQ(u->rows, c.rows);
        EXPECT_EQ(u->cols, c.cols);
        EXPECT_EQ(s->rows, c.cols);
        EXPECT_EQ(s->cols, c.cols);
        EXPECT_EQ(vt->rows, c.cols);
        EXPECT_EQ(vt->cols, c.cols);
        EXPECT_EQ(s->cmplx, 0);
        EXPECT_EQ(u->cmplx, c.cmplx);
        EXPECT_EQ(vt->cmplx, c.cmplx);
        std::vector<cd> sv;
        for (int64_t k = 0; k < mn; k++)
            sv.push_back(tlmx_val(s, k, k));
        expect_close(sv, want[i], 1e-13);
        for (int64_t k = mn; k < c.cols; k++) {
            EXPECT_EQ(tlmx_val(s, k, k), 0);
            for (int64_t r = 0; r < c.rows; r++)
                EXPECT_EQ(std::abs(cd(tlmx_cval(u, r, k).re, tlmx_cval(u, r, k).im)), 0);
        }
        Mx us(tlmx_mul(u, s));
        Mx usv(tlmx_mul(us.get(), vt));
        ASSERT_TRUE(usv);
        std::vector<double> src;
        for (const cd &z : sources[i])
            src.insert(src.end(), {z.real(), z.imag()});
        expect_close(values(usv.get()), src, 1e-13);
    }
}

// A decomposition is computed once per state of its source: the same matrices come back until
// the source is written.
TEST(Decomposition, CachesLiveUntilTheSourceChanges)
{
    Mx a(mxfixture::make_real(2, 2, {2, 1, 1, 3}));
    tlmx *s1 = tlmx_svds(a.get());
    tlmx *d1 = tlmx_eigval(a.get());
    ASSERT_TRUE(s1 && d1);
    EXPECT_EQ(tlmx_svds(a.get()), s1);
    EXPECT_EQ(tlmx_eigval(a.get()), d1);
    EXPECT_EQ(tlmx_eigvecinv(a.get()), tlmx_eigvecinv(a.get()));
    ASSERT_EQ(tlmx_installr(a.get(), 0, 0, 5), 1);
    tlmx *s2 = tlmx_svds(a.get());
    ASSERT_TRUE(s2);
    // [[5, 1], [1, 3]]: singular values 4 +- sqrt(2).
    EXPECT_NEAR(tlmx_val(s2, 0, 0), 4 + std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(tlmx_val(s2, 1, 1), 4 - std::sqrt(2.0), 1e-14);
    ASSERT_TRUE(tlmx_eigval(a.get()));
}

TEST(Eigen, ShapesAndRefusals)
{
    Mx r(mxfixture::make_real(2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tlmx_eigval(r.get()), nullptr);
    EXPECT_EQ(tlmx_exp(r.get()), nullptr);
    EXPECT_EQ(tlmx_eigval(nullptr), nullptr);

    Mx d(mxfixture::make_real(2, 2, {2, 0, 0, 3}));
    tlmx *e = tlmx_eigval(d.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->cmplx, 1);
    EXPECT_EQ(tlmx_val(e, 0, 0), 2);
    EXPECT_EQ(tlmx_val(e, 1, 1), 3);
    EXPECT_EQ(tlmx_val(e, 0, 1), 0);

    // Non-finite sources are refused without LAPACK printing anything.
    Mx n(mxfixture::make_real(2, 2, {1, INFINITY, 0, 1}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlmx_eigval(n.get()), nullptr);
    EXPECT_EQ(tlmx_svds(n.get()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A defective matrix has its eigenvalues (polynomial roots rely on them), but no eigenvector
// basis: its matrix functions are refused rather than given wrong. A Jordan block whose
// eigenvalues rounding has split keeps a usable basis and agrees with scipy.
TEST(Eigen, DefectiveMatrix)
{
    Mx j(mxfixture::make_real(3, 3, {2, 1, 0, 0, 2, 1, 0, 0, 2}));
    tlmx *d = tlmx_eigval(j.get());
    ASSERT_TRUE(d);
    for (int64_t i = 0; i < 3; i++)
        EXPECT_NEAR(std::abs(cd(tlmx_cval(d, i, i).re, tlmx_cval(d, i, i).im) - 2.0), 0, 1e-4);
    EXPECT_EQ(tlmx_exp(j.get()), nullptr);
    EXPECT_EQ(tlmx_pow(j.get(), 0.5), nullptr);

    // [[1, 2], [3, 5]] x [[2, 1], [0, 2]] x [[1, 2], [3, 5]]^-1.
    const std::vector<cd> sj = {5, -1, 9, -1};
    Mx b(make(2, 2, sj, false));
    Mx e(tlmx_exp(b.get()));
    ASSERT_TRUE(e);
    expect_close(values(e.get()),
                 oracle::run(lapacktest::print_matrix("scipy.linalg.expm(" + np_matrix(2, 2, sj) + ")")),
                 1e-6);
}

// W is the inverse of V also for non-normal matrices, so V W = I.
TEST(Eigen, InverseEigenvectorsOfNonNormalMatrix)
{
    Mx a(make(4, 4, random_values(4, 4, true, 81), true));
    tlmx *v = tlmx_eigvec(a.get()), *w = tlmx_eigvecinv(a.get());
    ASSERT_TRUE(v && w);
    Mx vw(tlmx_mul(v, w));
    std::vector<double> id;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            id.insert(id.end(), {r == c ? 1.0 : 0.0, 0.0});
    expect_close(values(vw.get()), id, 1e-13);
}

// exp, log, log10 and powers of normal and non-normal, real and complex matrices against scipy.
TEST(MatrixFunctions, AgreeWithScipy)
{
    struct Case {
        const char *what;
        int64_t n;
        std::vector<cd> v;
        bool cmplx;
    };
    std::vector<cd> spd = {4, 1, 0.5, 1, 3, 0.25, 0.5, 0.25, 2};
    const Case cases[] = {
        {"upper triangular", 2, {1, 1, 0, 2}, false},
        {"symmetric", 3, spd, false},
        {"non-normal real", 3, {2, 1, 0.3, 0, 3, -1, 0.5, 0, 4}, false},
        {"complex", 4, random_values(4, 4, true, 91), true},
    };
    const cd p(0.3, -0.7);
    lapacktest::Batch oracle_batch;
    for (const Case &c : cases) {
        const std::string A = np_matrix(c.n, c.n, c.v), nn = std::to_string(c.n * c.n);
        oracle_batch.add("scipy.linalg.expm(" + A + ")", c.n * c.n);
        oracle_batch.add("scipy.linalg.logm(" + A + ")", c.n * c.n);
        oracle_batch.add("scipy.linalg.logm(" + A + ")/np.log(10)", c.n * c.n);
        oracle_batch.add("scipy.linalg.fractional_matrix_power(" + A + ",0.5)", c.n * c.n);
        oracle_batch.add("scipy.linalg.fractional_matrix_power(" + A + ",-1.5)", c.n * c.n);
        oracle_batch.add("scipy.linalg.expm(complex(0.3,-0.7)*scipy.linalg.logm(" + A + "))",
                         c.n * c.n);
    }
    const auto want = oracle_batch.run();
    size_t k = 0;
    for (const Case &c : cases) {
        Mx a(make(c.n, c.n, c.v, c.cmplx));
        Mx got[] = {Mx(tlmx_exp(a.get())),       Mx(tlmx_log(a.get())),
                       Mx(tlmx_log10(a.get())),     Mx(tlmx_pow(a.get(), 0.5)),
                       Mx(tlmx_pow(a.get(), -1.5)), Mx(tlmx_cpow(a.get(), {p.real(), p.imag()}))};
        const char *names[] = {"exp", "log", "log10", "pow 0.5", "pow -1.5", "cpow"};
        for (size_t f = 0; f < std::size(got); f++, k++) {
            ASSERT_TRUE(got[f]) << c.what << " " << names[f];
            EXPECT_EQ(got[f]->cmplx, 1);
            expect_close(values(got[f].get()), want[k], 1e-11,
                         std::string(c.what) + " " + names[f]);
        }
    }
}

// The worked values: exp of zero is I, functions of diagonal matrices act on the diagonal.
TEST(MatrixFunctions, DiagonalValues)
{
    Mx z(mxfixture::make_real(2, 2, {0, 0, 0, 0}));
    Mx e(tlmx_exp(z.get()));
    ASSERT_TRUE(e);
    expect_close(values(e.get()), {1, 0, 0, 0, 0, 0, 1, 0}, 1e-15);
    Mx d(mxfixture::make_real(2, 2, {4, 0, 0, 9}));
    Mx r(tlmx_pow(d.get(), 0.5));
    ASSERT_TRUE(r);
    expect_close(values(r.get()), {2, 0, 0, 0, 0, 0, 3, 0}, 1e-15);
    Mx l(mxfixture::make_real(2, 2, {std::exp(1.0), 0, 0, 1}));
    Mx lg(tlmx_log(l.get()));
    ASSERT_TRUE(lg);
    expect_close(values(lg.get()), {1, 0, 0, 0, 0, 0, 0, 0}, 1e-15);
}

} // namespace
