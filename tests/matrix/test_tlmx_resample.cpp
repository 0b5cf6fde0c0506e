/*
 * Checks resampling of a matrix to another number of rows, the prediction of a value near a row,
 * and the pairing of real columns into complex ones. The inputs are small tables whose results are
 * exact in binary floating point, so whole columns are compared with ==. Resampling interpolates
 * linearly between the first and last row, which both stay in place, and its mode argument selects
 * the columns that are also multiplied by the step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tlmx.h"
#include "tlobj_cxx.h"

namespace {

using Mx = tl::owned<tlmx>;

// The first row sets the number of columns, so there must be at least one row and none may be
// longer than the first.
Mx real_matrix(const std::vector<std::vector<double>> &rows)
{
    Mx m(tlmx_newlpk(static_cast<int64_t>(rows.size()), static_cast<int64_t>(rows[0].size()), 0,
                     nullptr));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            tlmx_installr(m.get(), static_cast<int64_t>(r), static_cast<int64_t>(c), rows[r][c]);
    return m;
}

std::vector<double> column_of(tlmx *m, int64_t c)
{
    std::vector<double> v;
    for (int64_t r = 0; r < tlmx_rowsize(m); ++r)
        v.push_back(tlmx_val(m, r, c));
    return v;
}

TEST(Resample, ModesAndSizes)
{
    Mx m = real_matrix({{0, 1}, {10, 2}, {20, 3}});
    // Going from 3 rows to 5 gives the step (3 - 1) / (5 - 1) = 0.5, so new row 1 lies halfway
    // between 0 and 10.
    Mx plain(tlmx_resample(m.get(), 5, 0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(column_of(plain.get(), 0), (std::vector<double>{0, 5, 10, 15, 20}));
    Mx all(tlmx_resample(m.get(), 5, -1)); /* every column scaled by the step 0.5 */
    EXPECT_EQ(column_of(all.get(), 0), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
    EXPECT_EQ(column_of(all.get(), 1), (std::vector<double>{0.5, 0.75, 1, 1.25, 1.5}));
    Mx skip1(tlmx_resample(m.get(), 5, 1)); /* all but column 1 */
    EXPECT_EQ(column_of(skip1.get(), 0), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
    EXPECT_EQ(column_of(skip1.get(), 1), (std::vector<double>{1, 1.5, 2, 2.5, 3}));
    Mx fewer = real_matrix({{0}, {1}, {2}, {3}, {4}});
    Mx three(tlmx_resample(fewer.get(), 3, 0));
    EXPECT_EQ(column_of(three.get(), 0), (std::vector<double>{0, 2, 4}));
    // The step divides by n - 1, so a single output row has none; a single input row is refused as
    // well.
    EXPECT_EQ(tlmx_resample(m.get(), 1, 0), nullptr);
    Mx one_row = real_matrix({{1, 2}});
    EXPECT_EQ(tlmx_resample(one_row.get(), 4, 0), nullptr);
    EXPECT_EQ(tlmx_resample(nullptr, 4, 0), nullptr);
}

TEST(Resample, ColumnPrediction)
{
    Mx m = real_matrix({{0}, {8}, {4}});
    EXPECT_EQ(_tlmx_colpredict(m.get(), 1, 0, 0.0).re, 8);
    // 8 + (4 - 8) * 0.25 = 7, a quarter of the way to the next row.
    EXPECT_EQ(_tlmx_colpredict(m.get(), 1, 0, 0.25).re, 7);
    /* t keeps its sign towards the row before: 8 + (0 - 8) * (-0.25). */
    EXPECT_EQ(_tlmx_colpredict(m.get(), 1, 0, -0.25).re, 10);
    EXPECT_EQ(_tlmx_colpredict(m.get(), 2, 0, 0.5).re, 4); /* no row beyond the last */
    EXPECT_EQ(_tlmx_colpredict(m.get(), 5, 0, 0.0).re, 0);
}

TEST(ComplexLayout, PairsColumns)
{
    // With an odd number of columns the first stands alone with a zero imaginary part and pairing
    // starts at the second.
    Mx table = real_matrix({{1, 2, 3}, {4, 5, 6}});
    Mx c(tlmx_2c(table.get()));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(tlmx_colsize(c.get()), 2);
    EXPECT_EQ(tlmx_cval(c.get(), 1, 0).re, 4);
    EXPECT_EQ(tlmx_cval(c.get(), 1, 0).im, 0);
    EXPECT_EQ(tlmx_cval(c.get(), 1, 1).re, 5);
    EXPECT_EQ(tlmx_cval(c.get(), 1, 1).im, 6);
    Mx even = real_matrix({{1, 2, 3, 4}});
    Mx ce(tlmx_2c(even.get()));
    ASSERT_EQ(tlmx_colsize(ce.get()), 2);
    EXPECT_EQ(tlmx_cval(ce.get(), 0, 1).re, 3);
    EXPECT_EQ(tlmx_cval(ce.get(), 0, 1).im, 4);
    EXPECT_EQ(tlmx_2c(nullptr), nullptr);
}

} // namespace
