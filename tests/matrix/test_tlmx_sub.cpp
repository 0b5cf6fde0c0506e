/*
 * Checks how blocks and columns are cut out of a 3 x 4 matrix whose element values encode their
 * own position, so a wrong offset shows up as a wrong number. Blocks are asked for by inclusive
 * indices or by range texts, and come back as new matrices. Column pointers instead point into the
 * storage of the matrix itself, which must be dense first.
 */
#include <gtest/gtest.h>

#include "mxfixture.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::cd;
using mxfixture::Mx;

// 3 x 4 matrix with element (r, c) = 10 r + c (+ i (r - c) when complex).
tlmx *grid(bool cmplx, uint32_t kind)
{
    // Filled row by row, the order in which the values are handed to make().
    std::vector<cd> v;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            v.emplace_back(10 * r + c, cmplx ? r - c : 0);
    return mxfixture::make(3, 4, v, cmplx, kind);
}

TEST(MatrixSub, SubmxBlocksAndBounds)
{
    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE})
        for (bool cmplx : {false, true}) {
            Mx m(grid(cmplx, kind));
            // Row bounds come before column bounds and both ends are included: rows 1..2 and
            // columns 1..3 make a 2 x 3 block, dense even when the source is table storage.
            Mx s(tlmx_submx(m.get(), 1, 2, 1, 3));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->kind, TLMX_LPK);
            EXPECT_EQ(s->rows, 2);
            EXPECT_EQ(s->cols, 3);
            EXPECT_EQ(s->cmplx, cmplx);
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c) {
                    tlcmplx z = tlmx_cval(s.get(), r, c);
                    // Block element (0, 0) is source element (1, 1) = 11.
                    EXPECT_EQ(z.re, 10 * (r + 1) + c + 1);
                    EXPECT_EQ(z.im, cmplx ? (r + 1) - (c + 1) : 0);
                }
            Mx one(tlmx_submx(m.get(), 2, 2, 3, 3));
            ASSERT_NE(one, nullptr);
            EXPECT_EQ(tlmx_val(one.get(), 0, 0), 23);
        }
    Mx m(grid(false, TLMX_LPK));
    // In turn: reversed rows, reversed columns, negative row, row 3 of 3, column 4 of 4, negative
    // column.
    const int64_t bad[][4] = {{2, 1, 0, 0}, {0, 0, 3, 2}, {-1, 0, 0, 0},
                              {0, 3, 0, 0}, {0, 0, 0, 4}, {0, 0, -1, 0}};
    for (const auto &b : bad)
        EXPECT_EQ(tlmx_submx(m.get(), b[0], b[1], b[2], b[3]), nullptr);
    EXPECT_EQ(tlmx_submx(nullptr, 0, 0, 0, 0), nullptr);
}

TEST(MatrixSub, MxblockRangeTexts)
{
    Mx m(grid(true, TLMX_LPK));
    struct Case {
        const char *rows, *cols;
        int64_t r0, r1, c0, c1; // r0 < 0: no result
    };
    // An end of 0 or an absent end means the last index, so "2:0" selects columns 2..3 and "0:0"
    // everything. Refused are a text without a colon, a reversed range, an end past the last
    // column, a negative start and a number too long for an integer.
    const Case cases[] = {
        {"0:0", "0:0", 0, 2, 0, 3}, {":", ":", 0, 2, 0, 3},   {"1:", "2:0", 1, 2, 2, 3},
        {"0:1", "1:2", 0, 1, 1, 2}, {"2:2", "3:3", 2, 2, 3, 3}, {"1", ":", -1, 0, 0, 0},
        {"2:1", ":", -1, 0, 0, 0},  {":", "0:4", -1, 0, 0, 0}, {"-1:1", ":", -1, 0, 0, 0},
        {":", "99999999999999999999999:", -1, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << " " << k.cols);
        Mx b(tlmx_mxblock(m.get(), k.rows, k.cols));
        if (k.r0 < 0) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        const int64_t nr = k.r1 - k.r0 + 1, nc = k.c1 - k.c0 + 1;
        EXPECT_EQ(b->rows, nr);
        EXPECT_EQ(b->cols, nc);
        // Square blocks come back sparse, even the 1 x 1 one from "2:2", "3:3"; the others are
        // dense.
        EXPECT_EQ(b->kind, nr == nc ? TLMX_SPARSE : TLMX_LPK);
        for (int64_t r = 0; r < nr; ++r)
            for (int64_t c = 0; c < nc; ++c) {
                tlcmplx z = tlmx_cval(b.get(), r, c);
                EXPECT_EQ(z.re, 10 * (r + k.r0) + c + k.c0);
                EXPECT_EQ(z.im, (r + k.r0) - (c + k.c0));
            }
    }
    EXPECT_EQ(tlmx_mxblock(m.get(), nullptr, ":"), nullptr);
    EXPECT_EQ(tlmx_mxblock(nullptr, ":", ":"), nullptr);
}

TEST(MatrixSub, ColumnVectorsOfDenseStorage)
{
    Mx m(grid(true, TLMX_TABLE));
    // No column pointer exists while the matrix is in table storage; _tlmx_lpka then converts the
    // matrix in place.
    EXPECT_EQ(_tlmx_colvec(m.get(), 0), nullptr);
    double *a = _tlmx_lpka(m.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m->kind, TLMX_LPK);
    double *c2 = _tlmx_colvec(m.get(), 2);
    // Columns lie one after another with re and im side by side, so column 2 starts after 2
    // columns x 3 rows x 2 doubles = 12 doubles.
    ASSERT_EQ(c2, a + 2 * 3 * 2);
    EXPECT_EQ(c2[2], 12); // row 1: re
    EXPECT_EQ(c2[3], -1); // row 1: im
    EXPECT_EQ(_tlmx_colvec(m.get(), 4), nullptr);
    EXPECT_EQ(_tlmx_colvec(m.get(), -1), nullptr);
    EXPECT_EQ(_tlmx_colvec(nullptr, 0), nullptr);
    EXPECT_EQ(_tlmx_lpka(nullptr), nullptr);
    // Column 0 is in range here, yet a matrix straight from tlmx_new has no dense column to point
    // to.
    Mx s(tlmx_new(2, 2, 0, nullptr));
    EXPECT_EQ(_tlmx_colvec(s.get(), 0), nullptr);
}

} // namespace
