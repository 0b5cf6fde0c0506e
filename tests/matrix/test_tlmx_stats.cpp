/*
 * Checks column statistics, areas, histograms, rescaling, generated vectors, the user tree of a
 * matrix and column lookup by header name. Random columns go to numpy as text and come back as one
 * flat list, which the tests read in the order it was printed, while short worked cases cover
 * refusals and edge values. Matrix results are held in Mx owners, including those returned through
 * an out-pointer, which are wrapped right after the call that sets them. Refused input gives null,
 * NaN or 0 depending on the function's return type, and several cases also check that nothing was
 * left in the out-pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlmx.h"
#include "tltree.h"

namespace {

using namespace mxfixture;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

Col random_col(size_t n, unsigned seed, double lo, double hi)
{
    // The standard fixes the generator's sequence but not how the distribution uses it, so the
    // data may differ between libraries. The tests stay valid because numpy receives the same
    // values.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    Col v(n);
    for (double &x : v)
        x = u(gen);
    return v;
}

std::string py_cols(const std::vector<Col> &cols)
{
    // numpy reads each inner list as a row, so the final .T is needed to turn them back into
    // columns. cols must hold at least one column.
    std::string s = "np.array([" + oracle::list(cols[0]);
    for (size_t c = 1; c < cols.size(); ++c)
        s += ", " + oracle::list(cols[c]);
    return s + "]).T";
}

// Every row of m, row-major.
Col rows_of(tlmx *m)
{
    // Row-major order matches numpy's ravel(), so both sides can be compared element by element.
    Col v;
    for (int64_t r = 0; r < tlmx_rowsize(m); ++r)
        for (int64_t c = 0; c < tlmx_colsize(m); ++c)
            v.push_back(tlmx_val(m, r, c));
    return v;
}

TEST(ColumnStatistics, MatchNumpyOnRandomColumns)
{
    // The ranges hold no negative values, so running shares never fall. The searchsorted call in
    // the oracle needs that order to find the median row.
    const std::vector<Col> cols = {random_col(23, 1, 0.1, 2.0), random_col(23, 2, 0.5, 3.0),
                                   random_col(23, 3, 0.0, 1.0)};
    Mx m = real(cols);
    const auto want = oracle::run(
        "M = " + py_cols(cols) + "\n"
        "n = M.shape[0]; mu = M.mean(0); d = M - mu\n"
        "print(*M.sum(0))\n"
        "print(*np.cumsum(M, 0).ravel())\n"
        "print(*mu, *(np.sqrt((d * d).sum(0)) / (n - 1)))\n" // the spread, not np.std
        "print(*np.abs(d).ravel())\n"
        "print(*(M / M.sum(0)).ravel())\n"
        "cum = np.cumsum(M / M.sum(0), 0)\n"
        "print(*[np.searchsorted(cum[:, c], 0.5, side='right') for c in range(M.shape[1])])\n"
        "print(*np.abs(M[3:18]).sum(0), *(M[3:18] / np.abs(M[3:18]).sum(0)).ravel())\n");
    // 23 rows by 3 columns make 69 numbers. The 6 are means and spreads, and the 45 are the 15
    // normalised rows 3 to 17.
    ASSERT_EQ(want.size(), 3 + 69 + 6 + 69 + 69 + 3 + 3 + 45);
    auto at = want.begin();
    // Each call consumes the next n numbers, so the checks below must stay in the order of the
    // print calls. Moving one would compare it with another statistic.
    auto take = [&at](size_t n) {
        Col v(at, at + long(n));
        at += long(n);
        return v;
    };
    const double tol = 1e-13;

    Mx sum(tlmx_sum(m.get()));
    expect_near(rows_of(sum.get()), take(3), tol);
    Mx cum(tlmx_cumsum(m.get()));
    expect_near(rows_of(cum.get()), take(69), tol);
    tlmx *devp = nullptr;
    // Row 0 of the result is the mean and row 1 is √(Σd²)/(n - 1), with the division outside the
    // root. The absolute deviations come back through devp, and the caller has to release them.
    Mx sd(tlmx_sd(m.get(), &devp));
    Mx dev(devp);
    expect_near(rows_of(sd.get()), take(6), tol);
    expect_near(rows_of(dev.get()), take(69), tol);
    tlmx *runp = nullptr;
    Mx shares(tlmx_dim(m.get(), &runp));
    Mx run(runp);
    expect_near(rows_of(shares.get()), take(69), tol);
    // The median here is a row number, not a value: the first row whose running share is above one
    // half. Being whole numbers, the results are compared with tolerance 0.
    Mx median(tlmx_median(m.get()));
    expect_near(rows_of(median.get()), take(3), 0);
    tlmx *normp = nullptr;
    // Both row bounds are included, so 3 and 17 match Python's slice 3:18.
    Mx norm(_tlmx_norm(m.get(), 3, 17, &normp));
    Mx normalised(normp);
    expect_near(rows_of(norm.get()), take(3), tol);
    expect_near(rows_of(normalised.get()), take(45), tol);
    EXPECT_EQ(tlmx_rowsize(run.get()), 23);
    EXPECT_NEAR(tlmx_val(run.get(), 22, 1), 1.0, 1e-14);
}

TEST(ColumnStatistics, ComplexSpreadTakesTheComplexSquare)
{
    const std::vector<std::vector<cd>> cols = {{{1, 2}, {-0.5, 1}, {3, -1}, {0.25, 0.75}}};
    Mx m = cmplx(cols);
    // Squaring d itself instead of |d| leaves a complex sum, so the spread has an imaginary part.
    // The divisor 3 is the row count minus one.
    Mx sd(tlmx_sd(m.get(), nullptr));
    ASSERT_NE(sd, nullptr);
    const auto want = oracle::run("x = np.array([1+2j, -0.5+1j, 3-1j, 0.25+0.75j])\n"
                                  "d = x - x.mean(); s = np.sqrt(np.sum(d * d)) / 3\n"
                                  "print(x.mean().real, x.mean().imag, s.real, s.imag)\n");
    ASSERT_EQ(want.size(), 4u);
    const auto got = ccolumn(sd.get(), 0);
    EXPECT_NEAR(got[0].real(), want[0], 1e-14);
    EXPECT_NEAR(got[0].imag(), want[1], 1e-14);
    EXPECT_NEAR(got[1].real(), want[2], 1e-14);
    EXPECT_NEAR(got[1].imag(), want[3], 1e-14);
}

TEST(ColumnStatistics, WorkedExamples)
{
    Mx m = real({{1, 2, 3}});
    tlmx *devp = nullptr;
    Mx sd(tlmx_sd(m.get(), &devp));
    Mx dev(devp);
    // The mean of 1, 2, 3 is 2 and the deviations are 1, 0, 1, so the spread is √2 / 2.
    expect_columns(sd.get(), {{2, std::sqrt(2.0) / 2}}, 1e-15);
    expect_columns(dev.get(), {{1, 0, 1}}, 1e-15);

    // With one row the divisor n - 1 is 0, so the call is refused and devp must stay null, leaving
    // the caller nothing to release.
    Mx one = real({{5}, {6}});
    devp = nullptr;
    EXPECT_EQ(tlmx_sd(one.get(), &devp), nullptr);
    EXPECT_EQ(devp, nullptr);

    Mx flat = real({{1, 1, 1, 1}});
    Mx median(tlmx_median(flat.get()));
    // The running shares are 0.25, 0.5, 0.75 and 1. Row 1 only reaches one half, so the first row
    // above it is 2.
    expect_columns(median.get(), {{2}}, 0);

    // A column that sums to 0 has no shares: IEEE infinities or NaN, as documented.
    Mx zero_sum = real({{1, -1}});
    Mx shares(tlmx_dim(zero_sum.get(), nullptr));
    ASSERT_NE(shares, nullptr);
    EXPECT_FALSE(std::isfinite(tlmx_val(shares.get(), 0, 0)));

    // Row numbers run from 0 to 2 here, so -1 and 3 are out of range, and a first row after the
    // last is refused as well.
    EXPECT_EQ(_tlmx_norm(m.get(), -1, 2, nullptr), nullptr);
    EXPECT_EQ(_tlmx_norm(m.get(), 0, 3, nullptr), nullptr);
    EXPECT_EQ(_tlmx_norm(m.get(), 2, 1, nullptr), nullptr);
}

TEST(ColumnStatistics, ChiSquareAgainstNumpy)
{
    const Col p0 = random_col(30, 4, -1, 1), p1 = random_col(30, 5, -1, 1);
    const Col q0 = random_col(30, 6, -1, 1), q1 = random_col(30, 7, -1, 1);
    const Col s0 = random_col(30, 8, 0.5, 2), s1 = random_col(30, 9, 0.5, 2);
    Mx p = real({p0, p1}), q = real({q0, q1}), s = real({s0, s1});
    // The third matrix divides each difference before it is squared, so a larger entry makes that
    // row count less.
    const auto want = oracle::run("P = " + py_cols({p0, p1}) + "; Q = " + py_cols({q0, q1}) +
                                  "; S = " + py_cols({s0, s1}) + "\n"
                                  "print(*((P - Q)**2).sum(0), *(((P - Q) / S)**2).sum(0))\n");
    ASSERT_EQ(want.size(), 4u);
    Mx plain(tlmx_chisq(p.get(), q.get(), nullptr)), weighted(tlmx_chisq(p.get(), q.get(), s.get()));
    expect_columns(plain.get(), {{want[0], want[1]}}, 1e-12);
    expect_columns(weighted.get(), {{want[2], want[3]}}, 1e-12);
    // The vector form returns a plain number, the sum for column 0 alone, so it has no null to
    // report a mismatch with.
    EXPECT_NEAR(tlmx_vecchisq(p.get(), q.get(), nullptr), want[0], 1e-12);

    Mx short_q = real({Col(29, 0.0), Col(29, 0.0)});
    EXPECT_EQ(tlmx_chisq(p.get(), short_q.get(), nullptr), nullptr);
    EXPECT_EQ(tlmx_chisq(p.get(), q.get(), short_q.get()), nullptr);
    // A mismatch is no perfect fit: NaN, not 0.
    EXPECT_TRUE(std::isnan(tlmx_vecchisq(p.get(), short_q.get(), nullptr)));
    EXPECT_TRUE(std::isnan(tlmx_vecchisq(nullptr, nullptr, nullptr)));
}

TEST(ColumnStatistics, AreaAndRatingAgainstNumpy)
{
    const Col a = random_col(17, 10, -2, 2), b = random_col(17, 11, 0.5, 4);
    const Col p0 = random_col(12, 12, 0, 5), p1 = random_col(12, 13, 0, 5);
    Mx m = real({a, b}), p = real({p0, p1});
    // area maps a position f from 0 to 1 onto rows 0 to n - 1, interpolates, and sums |value|
    // times the step with both ends allowed. Adding h repeatedly lets rounding decide whether the
    // last position still counts, so the reference steps the same way.
    const auto want = oracle::run(
        "M = " + py_cols({a, b}) + "; P = " + py_cols({p0, p1}) + "\n"
        "n = M.shape[0]; idx = np.arange(n)\n"
        "def area(h, lo, hi):\n"
        "    out = []\n"
        "    for c in range(M.shape[1]):\n"
        "        s = 0.0; f = lo\n"
        "        while f <= hi:\n"
        "            s += abs(np.interp(f * (n - 1), idx, M[:, c])); f += h\n"
        "        out.append(s * h)\n"
        "    return out\n"
        "print(*area(1 / n, 0.0, 1.0), *area(0.013, 0.2, 0.7))\n"
        "k = P.shape[0]\n"
        "for c in range(2):\n"
        "    q = M[:, c]; lo = q[np.argmin(np.abs(q))]; hi = q[np.argmax(np.abs(q))]\n"
        "    s = sum(abs(P[j, c] - np.interp(j / k * (n - 1), idx, q)) for j in range(k))\n"
        "    print(s / (k * abs(hi - lo)))\n");
    ASSERT_EQ(want.size(), 6u);
    // A step of 0 stands for 1 / rows, here 1/17, which is the step the oracle passes for the
    // whole range.
    Mx whole(tlmx_area(m.get(), 0.0)), part(_tlmx_area(m.get(), 0.013, 0.2, 0.7));
    expect_columns(whole.get(), {{want[0]}, {want[1]}}, 1e-13);
    expect_columns(part.get(), {{want[2]}, {want[3]}}, 1e-13);

    // The rating compares p with the reference m (same column count).
    Mx rating(tlmx_errormx(p.get(), m.get()));
    ASSERT_NE(rating, nullptr);
    EXPECT_EQ(tlmx_rowsize(rating.get()), 12);
    EXPECT_NEAR(tlmx_val(rating.get(), 0, 0), want[4], 1e-13);
    EXPECT_NEAR(tlmx_val(rating.get(), 0, 1), want[5], 1e-13);
    EXPECT_EQ(tlmx_val(rating.get(), 5, 1), 0.0);

    Mx three = real({a, b, a});
    EXPECT_EQ(tlmx_errormx(three.get(), m.get()), nullptr);
    EXPECT_EQ(tlmx_errormx(nullptr, m.get()), nullptr);
}

TEST(ColumnStatistics, AreaRefusesBadRangesAndSteps)
{
    Mx m = real({{1, 2, 3}});
    // Adding 1e-300 to 0.5 gives 0.5 again, so that loop would never end, and a step of 1e-12 over
    // the full range would need about 10^12 positions. NaN makes every ordering comparison false,
    // so a test such as a > b alone would let it through.
    const struct Case {
        const char *name;
        double h, a, b;
    } cases[] = {
        {"reversed", 0.1, 0.6, 0.4},       {"below 0", 0.1, -0.1, 0.5},
        {"above 1", 0.1, 0.5, 1.1},        {"not-a-number end", 0.1, 0.0, kNaN},
        {"not-a-number step", kNaN, 0, 1}, {"step that no longer moves", 1e-300, 0.5, 0.5},
        {"step tiny against the range", 1e-12, 0.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_tlmx_area(m.get(), c.h, c.a, c.b), nullptr);
    }
    Mx point(_tlmx_area(m.get(), 0.25, 0.5, 0.5));
    expect_columns(point.get(), {{0.5}}, 1e-15); // one position: |2| * 0.25
}

// numpy's bins with the edge rule: value v in bin k when edge k <= v < edge k+1, below the
// first edge in bin 0, at or above the last in bin K-1.
std::vector<double> hist_oracle(const std::vector<Col> &cols, const std::string &edges,
                                bool weighted)
{
    // digitize counts the edges at or below a value, so subtracting 1 gives the bin and clip moves
    // outliers into the end bins. np.add.at is needed because a plain indexed += would count a
    // repeated bin once. Weighted counts add 1/n for each value.
    return oracle::run("M = " + py_cols(cols) + "\nE = " + (edges.empty() ? "None" : edges) +
                       "\n"
                       "n, C = M.shape\n"
                       "K = len(E) if E is not None else 10\n"
                       "H = np.zeros((K, C))\n"
                       "for c in range(C):\n"
                       "    e = np.array(E) if E is not None else "
                       "M[:, c].min() + np.arange(K) * (M[:, c].max() - M[:, c].min()) / K\n"
                       "    k = np.clip(np.digitize(M[:, c], e) - 1, 0, K - 1)\n"
                       "    np.add.at(H[:, c], k, " + (weighted ? "1.0 / n" : "1.0") + ")\n"
                       "print(*H.ravel())\n");
}

TEST(Histogram, MatchesNumpyDigitize)
{
    const std::vector<Col> cols = {random_col(200, 20, -5, 5), random_col(200, 21, 1, 3)};
    Mx m = real(cols);
    // The given edges serve both columns. Values below -4 in the first column must land in bin 0,
    // and values above 2.5 in bin 5.
    const struct Case {
        const char *name;
        Col edges; // empty: none
        bool weighted;
    } cases[] = {
        {"signed data, edges from the extremes", {}, false},
        {"signed data, weighted", {}, true},
        {"given edges", {-4, -1.5, 0, 0.25, 2, 2.5}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches have to yield a raw pointer, so the temporary gives up its matrix and e
        // takes it over.
        Mx e(c.edges.empty() ? nullptr : real({c.edges}).release());
        Mx h(c.weighted ? tlmx_histw(m.get(), e.get()) : tlmx_hist(m.get(), e.get()));
        ASSERT_NE(h, nullptr);
        const auto want = hist_oracle(cols, c.edges.empty() ? "" : oracle::list(c.edges),
                                      c.weighted);
        expect_near(rows_of(h.get()), want, 1e-15);
    }
}

TEST(Histogram, WorkedExampleAndAccumulation)
{
    // The ten edges are 0, 0.9, ... 8.1, so each value falls in a bin of its own: 5, for example,
    // lies between 4.5 and 5.4.
    Mx m = real({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    Mx h(tlmx_hist(m.get(), nullptr));
    expect_columns(h.get(), {Col(10, 1.0)}, 0); // 9 lies at or above the last edge, 8.1

    tlmx *acc = h.get();
    // Passing an existing result adds to it. The weighted pass puts 1/10 on top of each count,
    // giving 1.1, and h still owns the matrix.
    ASSERT_EQ(_tlmx_hist(m.get(), nullptr, &acc, 1), 1);
    expect_columns(h.get(), {Col(10, 1.1)}, 1e-15);

    // Nine rows cannot hold ten bins. The call must return 0 before it writes anything, which the
    // next check confirms.
    Mx wrong = real({Col(9, 0.0)});
    acc = wrong.get();
    EXPECT_EQ(_tlmx_hist(m.get(), nullptr, &acc, 0), 0);
    expect_columns(wrong.get(), {Col(9, 0.0)}, 0);
    EXPECT_EQ(_tlmx_hist(m.get(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(tlmx_hist(nullptr, nullptr), nullptr);

    Mx with_nan = real({{1, kNaN, 3}});
    Mx hn(tlmx_hist(with_nan.get(), nullptr));
    ASSERT_NE(hn, nullptr);
    double total = 0;
    // A total of 2 also shows that the NaN did not spoil the extremes the edges are built from,
    // since 1 and 3 are still counted.
    for (double v : column(hn.get(), 0))
        total += v;
    EXPECT_EQ(total, 2.0); // NaN counts in no bin
}

TEST(Rescaling, RangesAndRoundTrips)
{
    Mx m = real({{-2, 0, 3, 8}});
    // The formula is (x - lo) / (hi - lo), so 3 becomes 5/10 = 0.5. Equal bounds would divide by 0
    // and are refused below.
    Mx n(tlmx_lohinormalizer(m.get(), -2, 8));
    expect_columns(n.get(), {{0, 0.2, 0.5, 1}}, 1e-15);
    Mx back(tlmx_lohidenormalizer(n.get(), -2, 8));
    expect_columns(back.get(), {{-2, 0, 3, 8}}, 1e-15);
    EXPECT_EQ(tlmx_lohinormalizer(m.get(), 3, 3), nullptr);
    EXPECT_EQ(tlmx_lohinormalize(m.get(), {1, 1}, {1, 1}), nullptr);

    // Range from column 0's magnitude-ordered extremes: lo 0, hi 8; stored for the way back.
    tlmx *range = nullptr;
    // A null range asks the call to find the extremes and hand them back as a new pair. They are
    // ordered by magnitude, so the low end is 0 and not -2, and -2 maps to -2/8 = -0.25, outside 0
    // .. 1.
    Mx n1(tlmx_lohinormalize1(m.get(), &range));
    Mx pair(range);
    expect_columns(n1.get(), {{-0.25, 0, 0.375, 1}}, 1e-15);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(tlmx_rowsize(pair.get()), 2);
    Mx again(tlmx_lohinormalize1(m.get(), &range)); // the stored pair is used
    expect_columns(again.get(), {{-0.25, 0, 0.375, 1}}, 1e-15);
    Mx back1(tlmx_lohidenormalize1(n1.get(), pair.get()));
    expect_columns(back1.get(), {{-2, 0, 3, 8}}, 1e-15);

    // A pair needs two rows, low and high, and one row is refused in both directions.
    Mx short_pair = cmplx({{{1, 0}}});
    tlmx *sp = short_pair.get();
    EXPECT_EQ(tlmx_lohidenormalize1(m.get(), sp), nullptr);
    EXPECT_EQ(tlmx_lohinormalize1(m.get(), &sp), nullptr);
    EXPECT_EQ(tlmx_lohidenormalize1(m.get(), nullptr), nullptr);
    // A constant column has no width to divide by. The range must stay null on this refusal, since
    // nothing here would release a pair.
    Mx flat = real({{4, 4}});
    range = nullptr;
    EXPECT_EQ(tlmx_lohinormalize1(flat.get(), &range), nullptr);
    EXPECT_EQ(range, nullptr);
}

TEST(Rescaling, WorkedExamples)
{
    Mx m = real({{1, 3}, {5, 7}});
    Mx centre = real({{2, 5}});
    // A mirrored value is 2 * centre - x: around 2, 1 becomes 3, and around 5, 7 becomes 3.
    // Without a centre the point is 0, which just changes the sign.
    Mx mirrored(tlmx_mirror(m.get(), centre.get()));
    expect_columns(mirrored.get(), {{3, 1}, {5, 3}}, 0);
    Mx negated(tlmx_mirror(m.get(), nullptr));
    expect_columns(negated.get(), {{-1, -3}, {-5, -7}}, 0);
    Mx bad_centre = real({{2}});
    EXPECT_EQ(tlmx_mirror(m.get(), bad_centre.get()), nullptr);

    Mx abcd = real({{1, 2, 3, 4}});
    // Rows 1 to 2, both included, are reversed, and the rows outside that span become 0 instead of
    // being copied.
    Mx flipped(tlmx_flipcol(abcd.get(), 1, 2));
    expect_columns(flipped.get(), {{0, 3, 2, 0}}, 0);
    EXPECT_EQ(tlmx_flipcol(abcd.get(), 2, 1), nullptr);
    EXPECT_EQ(tlmx_flipcol(abcd.get(), -1, 1), nullptr);
    EXPECT_EQ(tlmx_flipcol(abcd.get(), 1, 4), nullptr);

    Mx c = cmplx({{{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}});
    tlmx_colmul(c.get(), 1, 2, 3);
    // Element (0, 1) is scaled twice: 1+1i becomes 2+3i and then 10+21i. A complex product of the
    // two factors would give -11+29i.
    tlmx_rowmul(c.get(), 0, 5, 7);
    const auto c0 = ccolumn(c.get(), 0), c1 = ccolumn(c.get(), 1);
    EXPECT_EQ(c0[0], cd(5, 7));
    EXPECT_EQ(c0[1], cd(1, 1));
    EXPECT_EQ(c1[0], cd(10, 21)); // parts scaled apart, not the complex product
    EXPECT_EQ(c1[1], cd(2, 3));
    // The factors are 0, so a bad index that was not ignored and reached a valid element would
    // wipe it out visibly.
    for (int64_t bad : {int64_t(-1), int64_t(2), INT64_MIN}) {
        tlmx_colmul(c.get(), bad, 0, 0);
        tlmx_rowmul(c.get(), bad, 0, 0);
    }
    EXPECT_EQ(ccolumn(c.get(), 1)[1], cd(2, 3));

    Mx re(tlmx_real(c.get())), im(tlmx_imag(c.get()));
    expect_columns(re.get(), {{5, 1}, {10, 2}}, 0);
    expect_columns(im.get(), {{7, 1}, {21, 3}}, 0);
    EXPECT_FALSE(tlmx_IsCmplx(re.get()));
    EXPECT_EQ(tlmx_imag(m.get()), nullptr);
    // A real matrix gives a separate copy. Returning m itself would leave two owners releasing the
    // same matrix.
    Mx copy(tlmx_real(m.get()));
    expect_columns(copy.get(), {{1, 3}, {5, 7}}, 0);
    EXPECT_NE(copy.get(), m.get());
}

TEST(Vectors, SpacedLikeNumpy)
{
    const auto want = oracle::run("print(*np.linspace(-1.5, 2.25, 17))\n"
                                  "print(*np.logspace(-1, 3, 9))\n"
                                  "print(*np.logspace(0, 2, 20))\n");
    ASSERT_EQ(want.size(), 46u);
    Mx lin(tlmx_linspace(-1.5, 2.25, 17));
    expect_columns(lin.get(), {Col(want.begin(), want.begin() + 17)}, 1e-15);
    Mx log(tlmx_logspace(-1, 3, 9));
    ASSERT_NE(log, nullptr);
    const Col lg = column(log.get(), 0);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(lg[i], want[17 + i], 1e-14 * want[17 + i]);
    // Two decades at 10 points each make 20 points with both ends included, so the spacing is 2/19
    // of a decade and not 1/10.
    Mx dec(tlmx_decspace(0, 2, 10));
    ASSERT_NE(dec, nullptr);
    const Col dc = column(dec.get(), 0);
    ASSERT_EQ(dc.size(), 20u);
    // The values span several decades, so the tolerance scales with each expected value.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(dc[i], want[26 + i], 1e-14 * want[26 + i]);
}

TEST(Vectors, WorkedExamplesAndBounds)
{
    // Counts below 2 cannot hold both ends, and the function falls back to 50 points.
    for (int64_t n : {int64_t(0), int64_t(1), int64_t(-5)})
        EXPECT_EQ(tlmx_rowsize(Mx(tlmx_linspace(0, 1, n)).get()), 50);
    Mx three(tlmx_linspace(0, 1, 3));
    expect_columns(three.get(), {{0, 0.5, 1}}, 0);
    // No decades and no points per decade still give ten points, each 10^0 = 1.
    Mx ones(tlmx_decspace(0, 0, 0));
    expect_columns(ones.get(), {Col(10, 1.0)}, 0);

    // Without centring, the rows start at the low end in steps of 1/4 and leave out the high end.
    Mx plain(tlmx_mkvec(0, 1, 4, 0));
    expect_columns(plain.get(), {{0, 0.25, 0.5, 0.75}}, 1e-15);
    Mx centred(tlmx_mkvec(0, 1, 4, 1));
    expect_columns(centred.get(), {{0, 0.25, 0.5, 0.75}}, 1e-15); // mid 0.5 at row 2
    // With five rows the step is 0.2 and the middle row 2 is 0.5, so the first value is 0.5 - 2 *
    // 0.2 = 0.1.
    Mx odd(tlmx_mkvec(0, 1, 5, 1));
    expect_columns(odd.get(), {{0.1, 0.3, 0.5, 0.7, 0.9}}, 1e-15);
    EXPECT_EQ(odd->kind, uint32_t(TLMX_TABLE));
    Mx none(tlmx_mkvec(0, 1, 0, 0));
    expect_columns(none.get(), {{0}}, 0);

    // 2^40 doubles would take 8 TiB, so such a count must be refused and not tried.
    EXPECT_EQ(tlmx_linspace(0, 1, int64_t(1) << 40), nullptr);
    EXPECT_EQ(tlmx_logspace(0, 1, INT64_MAX), nullptr);
    EXPECT_EQ(tlmx_mkvec(0, 1, int64_t(1) << 40, 0), nullptr);
    // 300 decades times 1e300 does not fit int64_t. Like the NaN cases below, it has to be caught
    // while still a double, because the conversion would be undefined.
    EXPECT_EQ(tlmx_decspace(0, 300, 1e300), nullptr);
    EXPECT_EQ(tlmx_decspace(0, kNaN, 10), nullptr);
    EXPECT_EQ(tlmx_decspace(0, 2, kNaN), nullptr);
}

TEST(UserParameters, InstallFindAndReplace)
{
    Mx m = real({{1}});
    tlTree *a = tlTreeMake(), *b = tlTreeMake();
    tlTreeAppendStr(a, "first");
    EXPECT_EQ(tlmx_find_user_param(m.get()), nullptr);
    // A successful install passes the tree to the matrix, so the test never destroys a or b
    // itself. After b replaces a, the pointer a must not be used again.
    EXPECT_EQ(tlmx_install_user_param(m.get(), a), a);
    EXPECT_EQ(tlmx_install_user_param(m.get(), a), a); // the same tree again: kept, not released
    EXPECT_EQ(tlmx_find_user_param(m.get()), a);
    tlTreeItem *h = nullptr;
    EXPECT_STREQ(tlTreeFirstStr(tlmx_find_user_param(m.get()), &h), "first");
    EXPECT_EQ(tlmx_install_user_param(m.get(), b), b); // releases a (a leak otherwise)
    EXPECT_EQ(tlmx_find_user_param(m.get()), b);
    // Installing null clears the slot, so the null returned here is the normal result.
    EXPECT_EQ(tlmx_install_user_param(m.get(), nullptr), nullptr);
    EXPECT_EQ(tlmx_find_user_param(m.get()), nullptr);

    tlTree *c = tlTreeMake();
    // Without a matrix nothing takes the tree, so c still belongs to the caller and has to be
    // destroyed here.
    EXPECT_EQ(tlmx_install_user_param(nullptr, c), nullptr);
    tlDestroy(c);
    EXPECT_EQ(tlmx_find_user_param(nullptr), nullptr);
}

TEST(ColumnLookup, ByHeaderName)
{
    Mx m(tlmx_readstr("time volt amp\n0 1 2\n1 3 4\n2 5 6\n", 0));
    ASSERT_NE(m, nullptr);
    Mx amp(tlmx_getcolmxhdrid(m.get(), "amp")), time(tlmx_getcolmxhdrid(m.get(), "time"));
    expect_columns(amp.get(), {{2, 4, 6}}, 0);
    expect_columns(time.get(), {{0, 1, 2}}, 0);
    // Names match with their case, and the text 2 is not read as a column number.
    EXPECT_EQ(tlmx_getcolmxhdrid(m.get(), "Amp"), nullptr);
    EXPECT_EQ(tlmx_getcolmxhdrid(m.get(), "2"), nullptr);
    EXPECT_EQ(tlmx_getcolmxhdrid(m.get(), nullptr), nullptr);
    Mx bare = real({{1, 2}});
    EXPECT_EQ(tlmx_getcolmxhdrid(bare.get(), "time"), nullptr);
}

} // namespace
