// Rotation, column prediction, resampling, fractional access, index vectors and spectrum flags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mxfixture.h"
#include "pyoracle.h"

namespace {

using namespace mxfixture;

TEST(MatrixRotate, RowsAndColumnsLikeNpRoll)
{
    std::vector<double> v;
    for (int i = 0; i < 12; ++i)
        v.push_back(i);
    // The extreme shifts must be reduced modulo the size before a sign change, as -INT64_MIN
    // overflows. On 4 rows a shift of -1 acts as 3, and so does 7.
    const std::vector<int64_t> shifts{1, -1, 4, 0, 7, INT64_MIN, INT64_MAX};
    // np.roll with the shift reduced the same way (Python's % is never negative).
    std::string ks;
    for (int64_t k : shifts)
        ks += std::to_string(k) + ",";
    // For each shift the script prints 12 numbers of the row rotation and then 12 of the column
    // rotation, so shift i starts at offset 24 * i.
    const std::vector<double> want = oracle::run(
        "a=np.arange(12.).reshape(4,3)\nfor k in [" + ks +
        "]: print(*np.roll(a,k%4,axis=0).ravel(), *np.roll(a,k%3,axis=1).ravel())");
    ASSERT_EQ(want.size(), shifts.size() * 24);
    // Both storage kinds must give the same numbers, and the rotated matrix must keep the kind of
    // its source.
    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE}) {
        Mx m(make_real(4, 3, v, kind));
        for (size_t i = 0; i < shifts.size(); ++i) {
            Mx r(tlmx_rrot(m.get(), shifts[i]));
            Mx c(tlmx_crot(m.get(), shifts[i]));
            ASSERT_NE(r, nullptr);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(r->kind, kind);
            std::vector<double> got = reals(r.get());
            const std::vector<double> gc = reals(c.get());
            got.insert(got.end(), gc.begin(), gc.end());
            EXPECT_EQ(got, std::vector<double>(want.begin() + i * 24, want.begin() + (i + 1) * 24))
                << "k=" << shifts[i];
        }
    }
    EXPECT_EQ(tlmx_rrot(nullptr, 1), nullptr);
}

TEST(MatrixRotate, SparseRotationClearsVacatedElements)
{
    tlmx *s = tlmx_new(3, 3, 0, nullptr);
    Mx own(s);
    ASSERT_EQ(s->kind, TLMX_SPARSE);
    // Rotation by one row moves the 5 from (0, 0) to (1, 0) and wraps the 7 from (2, 1) to (0, 1).
    // The places they left must read zero, although a sparse matrix stores only some of its
    // elements.
    tlmx_installr(s, 0, 0, 5);
    tlmx_installr(s, 2, 1, 7);
    Mx r(tlmx_rrot(s, 1));
    EXPECT_EQ(reals(r.get()), (std::vector<double>{0, 7, 0, 5, 0, 0, 0, 0, 0}));
}

TEST(MatrixRotate, ColumnPrediction)
{
    Mx m(make(3, 1, {{0, 0}, {10, 4}, {20, 8}}, true));
    // The sign of t picks the neighbour: positive uses row r + 1, negative row r - 1. If that
    // neighbour does not exist, the value of row r is returned unchanged.
    struct Case {
        int64_t r;
        double t;
        cd want;
    };
    const Case cases[] = {
        {1, 0.25, {12.5, 5}},  // a quarter of the way to row 2
        {1, -0.25, {12.5, 5}}, // t keeps its sign: v + (row 0 - v) * (-0.25)
        {1, 0.0, {10, 4}},
        {2, 0.5, {20, 8}},     // no row after the last
        {0, -0.5, {0, 0}},     // no row before the first
        {5, 0.5, {0, 0}},      // outside
        {-1, 0.5, {0, 0}},     // v = 0 and row 0 is 0 too
    };
    for (const Case &c : cases) {
        tlcmplx z = _tlmx_colpredict(m.get(), c.r, 0, c.t);
        EXPECT_DOUBLE_EQ(z.re, c.want.real()) << c.r << " " << c.t;
        EXPECT_DOUBLE_EQ(z.im, c.want.imag()) << c.r << " " << c.t;
    }
    Mx one(make_real(1, 1, {3}));
    EXPECT_EQ(_tlmx_colpredict(one.get(), 0, 0, 0.5).re, 3.0);
    // For INT64_MAX the index r + 1 cannot be represented, so the range check has to come before
    // the next row is looked up.
    EXPECT_EQ(_tlmx_colpredict(m.get(), INT64_MAX, 0, 0.5).re, 0.0);
}

TEST(MatrixRotate, ResampleModes)
{
    Mx m(make_real(3, 2, {0, 0, 10, 10, 20, 20}));
    struct Case {
        int64_t n, mode;
        std::vector<double> col0, col1;
    };
    // Mode 0 only interpolates, -1 also scales every column by the step, and a positive mode
    // spares the column of that number. With n = 5 the step is 2 / 4 = 0.5, so the last value 20
    // becomes 10. With n = 2 only the end rows remain.
    const Case cases[] = {
        {5, 0, {0, 5, 10, 15, 20}, {0, 5, 10, 15, 20}},
        {5, -1, {0, 2.5, 5, 7.5, 10}, {0, 2.5, 5, 7.5, 10}},
        {5, 1, {0, 2.5, 5, 7.5, 10}, {0, 5, 10, 15, 20}}, // column 1 unscaled
        {5, 9, {0, 2.5, 5, 7.5, 10}, {0, 2.5, 5, 7.5, 10}}, // no column 9: all scaled
        {2, 0, {0, 20}, {0, 20}},
    };
    for (const Case &c : cases) {
        Mx r(tlmx_resample(m.get(), c.n, c.mode));
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->rows, c.n);
        for (int64_t j = 0; j < c.n; ++j) {
            EXPECT_DOUBLE_EQ(tlmx_val(r.get(), j, 0), c.col0[j]) << c.mode << " " << j;
            EXPECT_DOUBLE_EQ(tlmx_val(r.get(), j, 1), c.col1[j]) << c.mode << " " << j;
        }
    }
    // Fewer rows: 0..4 to 3 rows gives 0, 2, 4.
    Mx five(make_real(5, 1, {0, 1, 2, 3, 4}));
    // The temporary Mx lives to the end of the full expression, so reals can still read the
    // matrix.
    EXPECT_EQ(reals(Mx(tlmx_resample(five.get(), 3, 0)).get()), (std::vector<double>{0, 2, 4}));
    Mx one(make_real(1, 1, {3}));
    EXPECT_EQ(tlmx_resample(one.get(), 4, 0), nullptr);
    EXPECT_EQ(tlmx_resample(m.get(), 1, 0), nullptr);
    EXPECT_EQ(tlmx_resample(nullptr, 4, 0), nullptr);
}

TEST(MatrixRotate, ResampleAgainstNpInterp)
{
    // The sine makes the column uneven, so a wrong row or weight shows up, which a straight line
    // could hide.
    std::vector<double> v;
    for (int i = 0; i < 7; ++i)
        v.push_back(std::sin(1.3 * i) + i);
    Mx m(make_real(7, 1, v));
    Mx r(tlmx_resample(m.get(), 20, 0));
    // 20 points over rows 0 to 6 are 6/19 apart, so apart from the two ends they fall between
    // rows.
    const std::vector<double> want = oracle::run(
        "y=np.array(" + oracle::list(v) + ")\nprint(*np.interp(np.arange(20)*6/19,np.arange(7),y))");
    const std::vector<double> got = reals(r.get());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-14) << i;
}

TEST(MatrixRotate, FractionalAccess)
{
    Mx m(make_real(3, 1, {0, 10, 20}));
    struct Case {
        double f, want;
    };
    // The position is f * (rows - 1), here 2f: 0.25 is position 0.5 and reads 5, 1.2 is position
    // 2.4 and reads the last row, 1.5 is position 3 and reads 0. NaN and huge values must be
    // caught before conversion to an integer, which is undefined for them in C++.
    const Case cases[] = {
        {0.5, 10},  {1.0, 20}, {0.25, 5},   {1.2, 20}, // less than a row beyond: the last row
        {-0.2, 0},  {-0.5, 0}, {1.5, 0},    {2.0, 0},  // a row or more outside: 0
        {NAN, 0},   {1e300, 0}, {-1e300, 0}, {INFINITY, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tlmx_valdim(m.get(), c.f, 0), c.want) << c.f;
    // Row 0 of m holds 0, which looks the same as a read from outside. With 7 there, position -0.8
    // shows that row 0 is really used.
    Mx two(make_real(3, 1, {7, 10, 20}));
    EXPECT_EQ(tlmx_valdim(two.get(), -0.4, 0), 7.0); // row 0's value
    EXPECT_EQ(tlmx_cvaldim(nullptr, 0.5, 0).re, 0.0);

    // Writing uses the same scale, 0.5 * 2 = row 1, but it picks one row and spreads nothing over
    // two: 0.99 * 2 = 1.98 still means row 1.
    tlmx_installdim(m.get(), 0.5, 0, {99, 0});
    EXPECT_EQ(tlmx_val(m.get(), 1, 0), 99.0);
    tlmx_installdim(m.get(), 0.99, 0, {98, 0}); // truncated to row 1
    EXPECT_EQ(tlmx_val(m.get(), 1, 0), 98.0);
    tlmx_installdim(m.get(), NAN, 0, {1, 0}); // not a row: nothing
    EXPECT_EQ(m->rows, 3);
    // Reading at 2.0 returned 0 above, while writing there extends the matrix to five rows.
    tlmx_installdim(m.get(), 2.0, 0, {5, 0}); // row 4: the matrix grows
    EXPECT_EQ(m->rows, 5);
    EXPECT_EQ(tlmx_val(m.get(), 4, 0), 5.0);
}

TEST(MatrixRotate, IndexVector)
{
    Mx m(make_real(2, 2, {1, 2, 3, 4}));
    // Magnitudes are scaled to 0..1 per column: 10, 30, 20 become 0, 1, 0.5. Column 1 has the
    // magnitude 5 throughout, and its zero range must give 0 and not a division by zero.
    Mx p(make_real(3, 2, {10, 5, 30, 5, 20, -5}));
    tlmx *idx = _tlmx_install_dimidxvec(m.get(), p.get());
    ASSERT_NE(idx, nullptr);
    EXPECT_EQ(m->idxvec, idx);
    EXPECT_EQ(reals(idx), (std::vector<double>{0, 0, 1, 0, 0.5, 0})); // column 1: one magnitude
    ASSERT_NE(idx->minmax, nullptr);
    EXPECT_EQ(tlmx_val(idx->minmax, 1, 0), 30.0);
    // Halfway between the index values 1 and 0.5 lies 0.75, the same number as the input; the
    // return value 1 tells that m has an index vector.
    double f = 0.75; // position 1.5 of (0, 1, 0.5)
    EXPECT_EQ(_tlmx_idxdim(m.get(), &f), 1);
    EXPECT_DOUBLE_EQ(f, 0.75);
    // A second installation replaces the first (the leak checker sees the old one released).
    Mx q(make_real(2, 1, {-4, 4}));
    // m holds the index vector, so idx must not be used after this call.
    tlmx *idx2 = _tlmx_install_dimidxvec(m.get(), q.get());
    EXPECT_EQ(m->idxvec, idx2);
    EXPECT_EQ(_tlmx_install_dimidxvec(m.get(), nullptr), m.get());
    // Without an index vector the function returns 0 and leaves f as it was.
    f = 0.5;
    EXPECT_EQ(_tlmx_idxdim(p.get(), &f), 0); // p has none
    EXPECT_EQ(f, 0.5);
    EXPECT_EQ(_tlmx_idxdim(m.get(), nullptr), 0);
}

TEST(MatrixRotate, SpectrumFlags)
{
    Mx m(make_real(1, 1, {0}));
    // The setter returns the previous direction: 0 for a new matrix, then 1, then -1. The value is
    // kept as a signed byte, so 255 reads back as -1 and 0x102 as 2.
    EXPECT_EQ(_tlmx_setfftdir(m.get(), 1), 0);
    EXPECT_EQ(_tlmx_setfftdir(m.get(), 255), 1);
    EXPECT_EQ(_tlmx_fftdir(m.get()), -1);
    EXPECT_EQ(_tlmx_setfftdir(m.get(), 0x102), -1);
    EXPECT_EQ(_tlmx_fftdir(m.get()), 2);
    // The bit of 0x102 above the low byte must not leak into the two-sided flag, which is still
    // clear here.
    EXPECT_EQ(_tlmx_fftis2sided(m.get()), 0);
    _tlmx_fftset2sided(m.get());
    EXPECT_EQ(_tlmx_fftis2sided(m.get()), 1);
    // For a null matrix both direction calls return -1, which a stored direction of -1 also gives,
    // so the result alone does not tell the two apart.
    EXPECT_EQ(_tlmx_setfftdir(nullptr, 1), -1);
    EXPECT_EQ(_tlmx_fftdir(nullptr), -1);
    EXPECT_EQ(_tlmx_fftis2sided(nullptr), 0);
    _tlmx_fftset2sided(nullptr);
}

} // namespace
