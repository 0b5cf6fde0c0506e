// Factor, solve and inverse through sparse storage; re-initialisation.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "lapacktest.h"

namespace {

using namespace lapacktest;

// The factors are made once and reused: values written after the factorisation do not reach
// later solves until tlmx_init.
TEST(SparseSolve, FactorOnceSolveTwice)
{
    Mx m(make_real(2, 2, {2, 0, 0, 4}));
    double x[] = {2, 8};
    ASSERT_EQ(tlmx_solve(m.get(), x), 1);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 2);
    EXPECT_EQ(m->kind, TLMX_SPARSE);
    EXPECT_EQ(tlmx_IsFactored(m.get()), 1);
    tlmx_installr(m.get(), 0, 0, 100);
    double y[] = {4, 4};
    ASSERT_EQ(tlmx_solve(m.get(), y), 1);
    EXPECT_EQ(y[0], 2);
    EXPECT_EQ(y[1], 1);

    // Re-initialised, reloaded and factored anew.
    ASSERT_EQ(tlmx_init(m.get()), 1);
    EXPECT_EQ(tlmx_IsFactored(m.get()), 0);
    EXPECT_EQ(values(m.get()), std::vector<cd>(4));
    tlmx_installr(m.get(), 0, 0, 1);
    tlmx_installr(m.get(), 1, 1, 8);
    double z[] = {3, 4};
    ASSERT_EQ(tlmx_solve(m.get(), z), 1);
    EXPECT_EQ(z[0], 3);
    EXPECT_EQ(z[1], 0.5);
}

TEST(SparseSolve, NonSquareSingularNullOrComplexWithRealRightSideRefused)
{
    Mx r(make_real(2, 3, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tlmx_factor(r.get()), 0);
    EXPECT_EQ(r->kind, TLMX_LPK);
    Mx s(make_real(2, 2, {1, 1, 1, 1}));
    EXPECT_EQ(tlmx_factor(s.get()), 0);
    EXPECT_EQ(tlmx_IsFactored(s.get()), 0);
    double x[] = {1, 1};
    EXPECT_EQ(tlmx_solve(s.get(), x), 0);
    EXPECT_EQ(tlmx_solve(nullptr, x), 0);
    Mx ca(make(2, 2, {1, 0, 0, 1}, true)), rb(make_real(2, 1, {1, 1}));
    EXPECT_EQ(tlmx_solverhs(ca.get(), rb.get(), 0), 0);
    EXPECT_EQ(tlmx_init(nullptr), 0);
}

// Several right-hand sides against numpy.linalg.solve, for real and complex pairs and for a
// real matrix with a complex right-hand side (solved, not read as real data).
TEST(SparseSolve, SolverhsAgreesWithNumpy)
{
    struct Case {
        bool acmplx, bcmplx;
    };
    const Case cases[] = {{false, false}, {true, true}, {false, true}};
    std::vector<std::vector<cd>> as, bs;
    lapacktest::Batch oracle_batch;
    for (const Case &c : cases) {
        as.push_back(random_values(8, 8, c.acmplx, 100 + as.size()));
        bs.push_back(random_values(8, 3, c.bcmplx, 200 + bs.size()));
        oracle_batch.add("np.linalg.solve(" + np_matrix(8, 8, as.back()) + "," +
                             np_matrix(8, 3, bs.back()) + ")",
                         24);
    }
    const auto want = oracle_batch.run();
    for (size_t i = 0; i < std::size(cases); i++) {
        Mx a(make(8, 8, as[i], cases[i].acmplx)), b(make(8, 3, bs[i], cases[i].bcmplx));
        ASSERT_EQ(tlmx_solverhs(a.get(), b.get(), 0), 1) << "case " << i;
        EXPECT_EQ(a->kind, TLMX_SPARSE);
        EXPECT_EQ(b->kind, TLMX_LPK);
        expect_close(values(b.get()), want[i], 1e-12, "case " + std::to_string(i));
    }
}

// A short right-hand side is padded with zeros only when asked.
TEST(SparseSolve, SolverhsPadding)
{
    Mx a(make_real(3, 3, {2, 0, 0, 0, 4, 0, 0, 0, 5}));
    Mx b(make_real(2, 1, {2, 8}));
    EXPECT_EQ(tlmx_solverhs(a.get(), b.get(), 0), 0);
    ASSERT_EQ(tlmx_solverhs(a.get(), b.get(), 1), 1);
    EXPECT_EQ(b->rows, 3);
    EXPECT_EQ(values(b.get()), (std::vector<cd>{1, 2, 0}));
}

// The sparse inverse: the worked diagonal case and random matrices against numpy.linalg.inv.
TEST(SparseSolve, InverseThroughSparseFactors)
{
    Mx d(make_real(2, 2, {2, 0, 0, 4}, TLMX_SPARSE));
    ASSERT_EQ(tlmx_inv(d.get()), 1);
    EXPECT_EQ(values(d.get()), (std::vector<cd>{0.5, 0, 0, 0.25}));
    EXPECT_EQ(tlmx_IsFactored(d.get()), 0);
    double x[] = {1, 1};
    ASSERT_EQ(tlmx_solve(d.get(), x), 1);
    EXPECT_EQ(x[0], 2);
    EXPECT_EQ(x[1], 4);

    const auto rv = random_values(6, 6, false, 301), cv = random_values(6, 6, true, 302);
    lapacktest::Batch oracle_batch;
    oracle_batch.add("np.linalg.inv(" + np_matrix(6, 6, rv) + ")", 36);
    oracle_batch.add("np.linalg.inv(" + np_matrix(6, 6, cv) + ")", 36);
    const auto want = oracle_batch.run();
    Mx r(make(6, 6, rv, false)), c(make(6, 6, cv, true));
    ASSERT_EQ(invspmx(r.get()), 1);
    ASSERT_EQ(invspmx(c.get()), 1);
    EXPECT_EQ(r->kind, TLMX_SPARSE);
    expect_close(values(r.get()), want[0], 1e-12, "real");
    expect_close(values(c.get()), want[1], 1e-12, "complex");
}

// Re-initialising table storage gives an all-zero lpk matrix of the same size.
TEST(SparseSolve, InitOfTableStorage)
{
    Mx t(make_real(2, 2, {1, 2, 3, 4}));
    ASSERT_EQ(tlmx_installr(t.get(), 3, 2, 7), 1);
    ASSERT_EQ(t->kind, TLMX_TABLE);
    ASSERT_EQ(tlmx_init(t.get()), 1);
    EXPECT_EQ(t->kind, TLMX_LPK);
    EXPECT_EQ(t->rows, 4);
    EXPECT_EQ(t->cols, 3);
    EXPECT_EQ(values(t.get()), std::vector<cd>(12));
}

} // namespace
