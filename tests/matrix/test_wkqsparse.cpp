/*
 * Exercises a sparse linear solver through its handle: create it, fill elements by row and column,
 * factor, then solve for a right-hand side. Solving needs a successful factor first, and
 * wkq_spInitialize zeroes the elements so the same handle can take a new matrix. Random systems
 * are compared with numpy's solution; the remaining tests pin down element addresses, refused
 * arguments and recovery after a singular matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pyoracle.h"
#include "wkqsparse.h"
#include "wkqsparse_cxx.h"

namespace {

// Ties the handle to a scope, so it is released even when a failed ASSERT leaves the test early.
struct SpDeleter {
    void operator()(wkqSpMatrix *m) const { wkq_spDestroy(m); }
};
using SpPtr = std::unique_ptr<wkqSpMatrix, SpDeleter>;

// Random n x n system (row-major interleaved values, right-hand side) loaded into a handle.
struct System {
    int64_t n;
    bool cmplx;
    std::vector<double> a, b;
    SpPtr h;

    System(int64_t size, bool c, unsigned seed) : n(size), cmplx(c)
    {
        std::mt19937_64 gen(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // Doubles per value: a complex number takes two neighbouring ones, real part first.
        const int64_t w = cmplx ? 2 : 1;
        a.resize(static_cast<size_t>(n * n * w));
        b.resize(static_cast<size_t>(n * w));
        for (double &x : a)
            x = u(gen);
        for (double &x : b)
            x = u(gen);
        int64_t err = -1;
        h.reset(wkq_spCreate(n, cmplx, &err));
        EXPECT_EQ(err, WKQ_OK);
        for (int64_t r = 0; r < n; ++r)
            for (int64_t c = 0; c < n; ++c) {
                // Elements are numbered from 1, the arrays from 0. For n = 8 and complex values, r
                // = 1, c = 2 reads a[20] and a[21] and fills element (2, 3).
                double *p = wkq_spGetElement(h.get(), r + 1, c + 1);
                p[0] = a[static_cast<size_t>((r * n + c) * w)];
                if (cmplx)
                    p[1] = a[static_cast<size_t>((r * n + c) * w + 1)];
            }
    }

    // Works from a and b alone, so factoring the handle cannot influence it. Python splits the
    // interleaved numbers into complex ones and interleaves the solution again, which lets the
    // test compare index by index.
    std::vector<double> numpy_solution() const
    {
        return oracle::run("a=np.array(" + oracle::list(a) + ")\nb=np.array(" + oracle::list(b) +
                           ")\nn=" + std::to_string(n) + "\ncmplx=" + (cmplx ? "True" : "False") +
                           R"(
if cmplx:
    a = a[0::2] + 1j*a[1::2]; b = b[0::2] + 1j*b[1::2]
x = np.linalg.solve(a.reshape(n, n), b)
out = np.column_stack([x.real, x.imag]).ravel() if cmplx else x
print(' '.join(repr(float(v)) for v in out))
)");
    }
};

TEST(SparseLayer, RandomSystemsAgainstNumpy)
{
    for (bool cmplx : {false, true}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "cmplx " << cmplx << " seed " << seed);
            System s(8, cmplx, seed);
            std::vector<double> want = s.numpy_solution();
            ASSERT_EQ(wkq_spFactor(s.h.get()), WKQ_OK);
            // In place, and into a separate array.
            std::vector<double> x = s.b, y(s.b.size(), 0.0);
            ASSERT_EQ(wkq_spSolve(s.h.get(), x.data(), x.data()), WKQ_OK);
            ASSERT_EQ(wkq_spSolve(s.h.get(), s.b.data(), y.data()), WKQ_OK);
            ASSERT_EQ(x.size(), want.size());
            for (size_t i = 0; i < x.size(); ++i) {
                EXPECT_NEAR(x[i], want[i], 1e-11 * std::max(1.0, std::fabs(want[i])));
                // Both solves use the same factors, so the results must agree to the last bit; a
                // difference would mean that sharing one array for input and output disturbs the
                // solve.
                EXPECT_EQ(x[i], y[i]);
            }
        }
    }
}

TEST(SparseLayer, ElementsAreMadeOnceAndKeepTheirAddress)
{
    SpPtr h(wkq_spCreate(300, 1, nullptr));
    double *first = wkq_spGetElement(h.get(), 1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 0.0);
    EXPECT_EQ(first[1], 0.0);
    first[0] = 2;
    first[1] = -1;
    // Finding, unlike getting, does not create the element; only (1, 1) exists at this point.
    EXPECT_EQ(wkq_spFindElement(h.get(), 2, 2), nullptr);
    // Many more elements: the first address stays valid and is handed out again.
    for (int64_t r = 1; r <= 300; ++r)
        for (int64_t c = 1; c <= 300; c += 7)
            ASSERT_NE(wkq_spGetElement(h.get(), r, c), nullptr);
    // The loops asked for 300 rows times 43 columns (1, 8, ..., 295), enough to show that growth
    // does not move existing elements.
    EXPECT_EQ(wkq_spGetElement(h.get(), 1, 1), first);
    EXPECT_EQ(first[0], 2.0);
    // Initializing zeroes the values but keeps the elements, so pointers obtained earlier can be
    // used to load the next matrix.
    wkq_spInitialize(h.get(), nullptr);
    EXPECT_EQ(wkq_spGetElement(h.get(), 1, 1), first);
    EXPECT_EQ(first[0], 0.0);
    EXPECT_EQ(first[1], 0.0);
}

TEST(SparseLayer, RefusedArguments)
{
    int64_t err = 0;
    EXPECT_EQ(wkq_spCreate(0, 0, &err), nullptr);
    EXPECT_EQ(err, WKQ_RANGE);
    // The widening to int64_t comes before the + 1, which would overflow in 32 bits.
    EXPECT_EQ(wkq_spCreate(int64_t{INT32_MAX} + 1, 0, &err), nullptr);
    EXPECT_EQ(err, WKQ_RANGE);
    SpPtr h(wkq_spCreate(2, 0, nullptr));
    for (auto [r, c] : {std::pair<int64_t, int64_t>{0, 1}, {1, 0}, {3, 1}, {1, 3}, {-1, -1}})
        EXPECT_EQ(wkq_spGetElement(h.get(), r, c), nullptr);
    EXPECT_EQ(wkq_spGetElement(nullptr, 1, 1), nullptr);
    double b[2] = {1, 2};
    // A refused solve returns a positive code and leaves the output untouched.
    EXPECT_GT(wkq_spSolve(h.get(), b, b), 0); // no factors yet
    EXPECT_EQ(b[0], 1.0);
    EXPECT_GT(wkq_spFactor(nullptr), 0);
    wkq_spInitialize(nullptr, nullptr);
    wkq_spDestroy(nullptr);
}

TEST(SparseLayer, SingularFactorFailsAndReloadWorks)
{
    SpPtr h(wkq_spCreate(2, 0, nullptr));
    for (int64_t r = 1; r <= 2; ++r)
        for (int64_t c = 1; c <= 2; ++c)
            *wkq_spGetElement(h.get(), r, c) = 1;
    // Two equal rows: the determinant is 1 * 1 - 1 * 1 = 0.
    EXPECT_GT(wkq_spFactor(h.get()), 0);
    double b[2] = {2, 8};
    // The failed factor leaves nothing to solve with. b has to survive this call as {2, 8},
    // because the solve after the reload uses it.
    EXPECT_GT(wkq_spSolve(h.get(), b, b), 0);
    // An all-zero matrix (no elements at all) is singular too.
    SpPtr z(wkq_spCreate(3, 1, nullptr));
    EXPECT_EQ(wkq_spFactor(z.get()), WKQ_SINGULAR);

    // This also clears the two off-diagonal ones, leaving a diagonal matrix once 2 and 4 are set:
    // 2 / 2 = 1 and 8 / 4 = 2.
    wkq_spInitialize(h.get(), nullptr);
    *wkq_spGetElement(h.get(), 1, 1) = 2;
    *wkq_spGetElement(h.get(), 2, 2) = 4;
    ASSERT_EQ(wkq_spFactor(h.get()), WKQ_OK);
    ASSERT_EQ(wkq_spSolve(h.get(), b, b), WKQ_OK);
    EXPECT_EQ(b[0], 1.0);
    EXPECT_EQ(b[1], 2.0);
    // Factors are kept until the next factor or initialize; element values stay as loaded.
    EXPECT_EQ(*wkq_spGetElement(h.get(), 2, 2), 4.0);
}

} // namespace
