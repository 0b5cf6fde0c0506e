// The checked LAPACK call layer: refused arguments never reach LAPACK (whose own check prints to
// the host's standard output or ends the process), and accepted calls give LAPACK's results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tlmx_lapack_cxx.h"

namespace {

namespace lp = tl::lapack;
using lp::cdouble;

constexpr int64_t kBig = int64_t{INT32_MAX} + 1;

// Every refused call returns kBadArg, leaves its arrays alone and prints nothing.
TEST(LapackCalls, RefusesBadArguments)
{
    std::vector<double> a(16, 1.0), b(16, 2.0), s(4), u(16), vt(16);
    std::vector<cdouble> ca(16, {1, 0}), cw(4), cv(16);
    std::vector<int32_t> piv(4, 1);
    const std::vector<double> a0 = a, b0 = b;
    struct Case {
        const char *what;
        std::function<int64_t()> call;
    };
    const Case cases[] = {
        {"gels bad trans", [&] { return lp::gels('X', 2, 2, 1, a.data(), 2, b.data(), 2); }},
        {"gels complex trans T", [&] { return lp::gels('T', 2, 2, 1, ca.data(), 2, cv.data(), 2); }},
        {"gels negative m", [&] { return lp::gels('N', -1, 2, 1, a.data(), 2, b.data(), 2); }},
        {"gels lda below m", [&] { return lp::gels('N', 3, 2, 1, a.data(), 2, b.data(), 3); }},
        {"gels ldb below n", [&] { return lp::gels('N', 2, 3, 1, a.data(), 2, b.data(), 2); }},
        {"gels size above int32", [&] { return lp::gels('N', kBig, 1, 1, a.data(), kBig, b.data(), kBig); }},
        {"gels entries above int32", [&] { return lp::gels('N', 65536, 65536, 1, a.data(), 65536, b.data(), 65536); }},
        {"gels null b", [&] { return lp::gels('N', 2, 2, 1, a.data(), 2, nullptr, 2); }},
        {"gels NaN in A", [&] { a[1] = NAN; int64_t r = lp::gels('N', 2, 2, 1, a.data(), 2, b.data(), 2); a[1] = 1; return r; }},
        {"gels inf in B", [&] { b[0] = INFINITY; int64_t r = lp::gels('N', 2, 2, 1, a.data(), 2, b.data(), 2); b[0] = 2; return r; }},
        {"getrf null pivots", [&] { return lp::getrf(2, 2, a.data(), 2, nullptr); }},
        {"getri pivot out of range", [&] { piv[0] = 3; int64_t r = lp::getri(2, a.data(), 2, piv.data()); piv[0] = 1; return r; }},
        {"getrs bad trans", [&] { return lp::getrs('Q', 2, 1, a.data(), 2, piv.data(), b.data(), 2); }},
        {"gesv negative nrhs", [&] { return lp::gesv(2, -1, a.data(), 2, piv.data(), b.data(), 2); }},
        {"gesdd ldu below m", [&] { return lp::gesdd(3, 2, a.data(), 3, s.data(), u.data(), 2, vt.data(), 2); }},
        {"gesdd NaN", [&] { a[0] = NAN; int64_t r = lp::gesdd(2, 2, a.data(), 2, s.data(), u.data(), 2, vt.data(), 2); a[0] = 1; return r; }},
        {"geev NaN", [&] { ca[3] = {0, NAN}; int64_t r = lp::geev(2, ca.data(), 2, cw.data(), cv.data(), 2); ca[3] = {1, 0}; return r; }},
        {"geev null w", [&] { return lp::geev(2, ca.data(), 2, nullptr, cv.data(), 2); }},
    };
    testing::internal::CaptureStdout();
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), lp::kBadArg) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
}

// op(A) X = B with trans 'T' takes its right-hand side from the first n rows and returns the
// m-row solution; a rank-deficient A (zero column) is LAPACK's failure, not a solution.
TEST(LapackCalls, GelsTransposedAndRankDeficient)
{
    // A = [[1, 0], [0, 2], [0, 0]] (3 x 2); A^T x = (1, 4) has minimum-norm solution (1, 2, 0).
    std::vector<double> a = {1, 0, 0, 0, 2, 0};
    std::vector<double> b = {1, 4, 99};
    ASSERT_EQ(lp::gels('t', 3, 2, 1, a.data(), 3, b.data(), 3), 0);
    EXPECT_NEAR(b[0], 1, 1e-15);
    EXPECT_NEAR(b[1], 2, 1e-15);
    EXPECT_NEAR(b[2], 0, 1e-15);

    std::vector<double> z = {1, 1, 1, 0, 0, 0}, rhs = {1, 2, 3};
    EXPECT_EQ(lp::gels('N', 3, 2, 1, z.data(), 3, rhs.data(), 3), 2);
}

// A singular factor is reported by getrf's info; getri then is not asked.
TEST(LapackCalls, SingularLuReportsInfo)
{
    std::vector<cdouble> a = {{1, 1}, {2, 2}, {1, 1}, {2, 2}};
    std::vector<int32_t> piv(2);
    EXPECT_EQ(lp::getrf(2, 2, a.data(), 2, piv.data()), 2);
    std::vector<double> r = {4, 0, 0, 2}, rhs = {8, 2};
    std::vector<int32_t> p2(2);
    ASSERT_EQ(lp::gesv(2, 1, r.data(), 2, p2.data(), rhs.data(), 2), 0);
    EXPECT_EQ(rhs[0], 2);
    EXPECT_EQ(rhs[1], 1);
}

// Zero sizes are LAPACK's quick returns, not refusals.
TEST(LapackCalls, EmptyProblemsSucceed)
{
    double s = 0;
    EXPECT_EQ(lp::gels('N', 0, 0, 0, static_cast<double *>(nullptr), 1, nullptr, 1), 0);
    EXPECT_EQ(lp::getrf(0, 0, static_cast<double *>(nullptr), 1, nullptr), 0);
    EXPECT_EQ(lp::gesdd(0, 0, static_cast<double *>(nullptr), 1, &s, nullptr, 1, nullptr, 1), 0);
    EXPECT_EQ(lp::geev(0, nullptr, 1, nullptr, nullptr, 1), 0);
}

} // namespace
