/*
 * Checks how a matrix is created, stored, enlarged, copied and converted. The constructors pick a
 * storage kind from the shape; later a write past the edge or an explicit conversion changes the
 * kind while the tlmx address stays the same, so existing pointers to the matrix remain usable.
 * The tests therefore follow both the values and the attributes hung on the matrix, such as
 * caches, headers and the factored flag, since growth, conversion and duplication each keep a
 * different set. Probe objects count how often such an attachment is released.
 */
#include <gtest/gtest.h>

#include <climits>

#include "mxfixture.h"
#include "tlmem.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tltree.h"

namespace {

using mxfixture::cd;
using mxfixture::Mx;

TEST(MatrixCore, StorageKindOfEachConstructor)
{
    struct Case {
        bool square_means_sparse; // tlmx_new, else tlmx_newlpk
        int64_t rows, cols;
        uint32_t kind; // 0: no matrix
    };
    // tlmx_new picks SPARSE for square sizes, 1 x 1 included, and LPK for the rest, while
    // tlmx_newlpk gives LPK even when square. Any size below 1 yields no matrix.
    const Case cases[] = {
        {true, 3, 3, TLMX_SPARSE}, {true, 1, 1, TLMX_SPARSE}, {true, 3, 1, TLMX_LPK},
        {true, 1, 4, TLMX_LPK},    {false, 3, 3, TLMX_LPK},  {true, 0, 5, 0},
        {true, 5, 0, 0},           {false, -1, 2, 0},        {false, 2, 0, 0},
        // Sizes whose element array cannot exist: the product overflows or is out of reach.
        {false, INT64_MAX / 2, 4, 0}, {false, 1LL << 40, 1LL << 40, 0},
        // The sparse layer refuses sizes above 32-bit.
        {true, 1LL << 33, 1LL << 33, 0},
    };
    for (const Case &k : cases) {
        for (int64_t cmplx : {0, 1}) {
            Mx m(k.square_means_sparse ? tlmx_new(k.rows, k.cols, cmplx, nullptr)
                                          : tlmx_newlpk(k.rows, k.cols, cmplx, nullptr));
            SCOPED_TRACE(testing::Message() << k.rows << "x" << k.cols << " cmplx " << cmplx);
            if (!k.kind) {
                EXPECT_EQ(m, nullptr);
                continue;
            }
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->kind, k.kind);
            EXPECT_NE(m->data, nullptr);
            EXPECT_EQ(tlmx_rowsize(m.get()), k.rows);
            EXPECT_EQ(tlmx_colsize(m.get()), k.cols);
            EXPECT_EQ(tlmx_IsCmplx(m.get()), cmplx);
            EXPECT_EQ(m->hdr.tmplcode, 2);
            EXPECT_EQ(m->lutrans, 'N');
            // The last element is in range and reads zero: new matrices start out zeroed.
            EXPECT_EQ(tlmx_val(m.get(), k.rows - 1, k.cols - 1), 0.0);
        }
    }
}

TEST(MatrixCore, NullMatrixAccessors)
{
    EXPECT_EQ(tlmx_rowsize(nullptr), 0);
    EXPECT_EQ(tlmx_colsize(nullptr), 0);
    // Without a matrix both sizes are 0, and equal sizes count as square. Code that needs a real
    // matrix must test for null separately.
    EXPECT_EQ(tlmx_IsSquare(nullptr), 1);
    EXPECT_EQ(tlmx_IsCmplx(nullptr), 0);
    EXPECT_EQ(tlmx_IsFactored(nullptr), 0);
    EXPECT_EQ(_tlmx_settype(nullptr, 2), 0u);
    EXPECT_EQ(_tlmx_type(nullptr), 0u);
    EXPECT_EQ(_tlmx_convert(nullptr, TLMX_LPK), 0);
    EXPECT_EQ(tlmx_dup(nullptr), nullptr);
    Mx m(tlmx_newlpk(2, 3, 0, nullptr));
    EXPECT_EQ(tlmx_IsSquare(m.get()), 0);
    EXPECT_EQ(_tlmx_settype(m.get(), 1), 1u);
    EXPECT_EQ(_tlmx_type(m.get()), 1u);
}

TEST(MatrixCore, FilledConstructors)
{
    Mx c(tlmx_new_val(2, 3, {1.5, -2}));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, TLMX_LPK);
    EXPECT_EQ(c->cmplx, 1);
    for (const cd &z : mxfixture::values(c.get()))
        EXPECT_EQ(z, cd(1.5, -2));
    Mx r(tlmx_new_valr(3, 1, 4.25));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cmplx, 0);
    for (const cd &z : mxfixture::values(r.get()))
        EXPECT_EQ(z, cd(4.25, 0));
    EXPECT_EQ(tlmx_new_val(0, 1, {1, 1}), nullptr);
}

// A write outside the size turns the matrix into table storage in place, keeps the values, and
// drops the attributes that described the old shape.
TEST(MatrixCore, GrowthKeepsAddressAndValuesDropsAttributes)
{
    int cache_gone = 0, ext_gone = 0;
    for (uint32_t kind : {TLMX_LPK, TLMX_SPARSE}) {
        // The NaN must survive the move to table storage even though zeros need no cell there. A
        // raw pointer is held so that the address can be compared after growth; tlDestroy at the
        // end of the loop body releases it.
        tlmx *m = mxfixture::make_real(2, 2, {1, 0, NAN, 4}, kind);
        void *owner = &ext_gone;
        tlObjInstallParent(m, owner);
        m->header = tlTreeAppendStr(tlTreeAppendStr(nullptr, "x"), "y");
        m->ddesc = tlTreeAppendStr(nullptr, "datadescriptor");
        m->eigcache = mxfixture::probe(&cache_gone);
        m->hdr.dataxt = mxfixture::probe(&ext_gone);
        m->interpol = TLMX_INTERPOL_OFF;
        m->factored = 1;
        m->type = TLMX_TYPE_LOWER;
        ASSERT_EQ(tlmx_initsymbolic(m), 1);
        // This puts (1, 1) in the recording before growth. If the list outlived the change of
        // storage, the count below would be 2 instead of 1.
        tlmx_val(m, 1, 1);

        tlmx *same = m;
        // Row 5 is written in a matrix of two rows, so the size becomes 6 x 2: the highest index
        // plus one, with the columns unchanged.
        ASSERT_EQ(tlmx_installr(m, 5, 0, 7), 1);
        EXPECT_EQ(m, same);
        EXPECT_EQ(m->kind, TLMX_TABLE);
        EXPECT_EQ(m->rows, 6);
        EXPECT_EQ(m->cols, 2);
        EXPECT_EQ(tlObjParent(m), owner);
        EXPECT_EQ(m->header, nullptr);
        EXPECT_EQ(m->ddesc, nullptr);
        EXPECT_EQ(m->eigcache, nullptr);
        EXPECT_EQ(m->hdr.dataxt, nullptr);
        EXPECT_EQ(m->interpol, 0u);
        EXPECT_EQ(m->factored, 0);
        EXPECT_EQ(m->type, 0u);
        EXPECT_EQ(m->symbolic, 1);
        // Recording restarts empty; the write above is its first entry.
        EXPECT_EQ(tlmx_symboliccnt(m), 1);

        EXPECT_EQ(tlmx_val(m, 0, 0), 1.0);
        EXPECT_TRUE(std::isnan(tlmx_val(m, 1, 0)));
        EXPECT_EQ(tlmx_val(m, 1, 1), 4.0);
        EXPECT_EQ(tlmx_val(m, 5, 0), 7.0);
        // Rows 2 to 4 came into being through growth alone and were never written, so they must
        // read as zero.
        for (int64_t r = 2; r < 5; ++r)
            for (int64_t c = 0; c < 2; ++c)
                EXPECT_EQ(tlmx_val(m, r, c), 0.0);

        // Column pointers exist only when the elements lie in one array. _tlmx_lpka brings the
        // table into that form, column by column: a[5] is row 5 of column 0, and column 1 starts
        // at a[6]. The null check has to come before that call.
        EXPECT_EQ(_tlmx_colvec(m, 0), nullptr);
        double *a = _tlmx_lpka(m);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(_tlmx_colvec(m, 0), a);
        EXPECT_EQ(a[5], 7.0);
        EXPECT_EQ(_tlmx_colvec(m, 1)[1], 4.0);
        tlDestroy(m);
    }
    // One probe of each sort was attached in each of the two passes, so 2 means every one was
    // released exactly once.
    EXPECT_EQ(cache_gone, 2);
    EXPECT_EQ(ext_gone, 2);
}

TEST(MatrixCore, GrowthSizeAndRefusedWrites)
{
    Mx m(tlmx_newlpk(2, 2, 1, nullptr));
    ASSERT_EQ(tlmx_install(m.get(), 1, 3, {2, 3}), 1);
    EXPECT_EQ(m->rows, 2);
    EXPECT_EQ(m->cols, 4);
    EXPECT_EQ(m->kind, TLMX_TABLE);
    tlcmplx z = tlmx_cval(m.get(), 1, 3);
    EXPECT_EQ(z.re, 2);
    EXPECT_EQ(z.im, 3);
    // Table storage only raises the size.
    ASSERT_EQ(tlmx_installr(m.get(), 4, 0, 1), 1);
    EXPECT_EQ(m->rows, 5);
    EXPECT_EQ(m->cols, 4);

    Mx n(tlmx_newlpk(2, 2, 0, nullptr));
    double *before = static_cast<double *>(n->data);
    // Growing to INT64_MAX would need a row count one larger than int64_t can hold, so that write
    // is refused like the negative ones.
    for (auto [r, c] : {std::pair<int64_t, int64_t>{-1, 0}, {0, -1}, {INT64_MAX, 0}}) {
        EXPECT_EQ(tlmx_installr(n.get(), r, c, 1), 0);
        EXPECT_EQ(tlmx_addr(n.get(), r, c, 1), 0);
    }
    // A refused write leaves the matrix as it was, down to the same data block, with no conversion
    // to table storage.
    EXPECT_EQ(n->kind, TLMX_LPK);
    EXPECT_EQ(n->data, before);
    EXPECT_EQ(n->rows, 2);
    EXPECT_EQ(n->cols, 2);
}

TEST(MatrixCore, TableReadMakesCell)
{
    Mx m(_tlmx_make(3, 3, 0, TLMX_TABLE, nullptr));
    // A last argument of 0 makes _tlmx_slot look for a cell without creating it, so it can show
    // that the plain read in between did.
    EXPECT_EQ(_tlmx_slot(m.get(), 1, 2, 0), nullptr);
    EXPECT_EQ(tlmx_val(m.get(), 1, 2), 0.0);
    EXPECT_NE(_tlmx_slot(m.get(), 1, 2, 0), nullptr);
}

TEST(MatrixCore, DupCopiesTriangleOfTypedMatrix)
{
    const std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Entries of the other triangle turn into zeros in the copy: 2, 3 and 6 vanish for the lower
    // type, 4, 7 and 8 for the upper.
    const std::vector<double> lower = {1, 0, 0, 4, 5, 0, 7, 8, 9};
    const std::vector<double> upper = {1, 2, 3, 0, 5, 6, 0, 0, 9};
    for (uint32_t kind : {TLMX_LPK, TLMX_SPARSE, TLMX_TABLE}) {
        Mx m(mxfixture::make_real(3, 3, v, kind));
        _tlmx_settype(m.get(), TLMX_TYPE_LOWER);
        Mx d(tlmx_dup(m.get()));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, kind);
        EXPECT_EQ(d->type, TLMX_TYPE_LOWER);
        EXPECT_EQ(mxfixture::values(d.get()), std::vector<cd>(lower.begin(), lower.end()));
        // Setting the type marks the source but clears nothing in it, so this second copy can
        // still contain the 2, 3 and 6 that the first one left out.
        _tlmx_settype(m.get(), TLMX_TYPE_UPPER);
        d.reset(tlmx_dup(m.get()));
        EXPECT_EQ(mxfixture::values(d.get()), std::vector<cd>(upper.begin(), upper.end()));
    }
}

TEST(MatrixCore, DupIsDeepAndSkipsZeros)
{
    int cache_gone = 0;
    Mx m(mxfixture::make(2, 2, {{1, 2}, {0, 0}, {0, -1}, {NAN, 0}}, true, TLMX_TABLE));
    m->interpol = TLMX_INTERPOL_OFF;
    m->fftdir = -1;
    m->twosided = 1;
    // The factored flag and the cache are set here to show that they stay behind, whereas
    // interpol, fftdir and twosided go along with the copy.
    m->factored = 1;
    m->svdcache = mxfixture::probe(&cache_gone);
    m->minmax = mxfixture::make_real(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    m->header = tlTreeAppendStr(tlTreeAppendStr(nullptr, "freq"), "s11");
    m->userparams = tlTreeAppendStr(nullptr, "note");
    Mx d(tlmx_dup(m.get()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, TLMX_TABLE);
    EXPECT_EQ(d->cmplx, 1);
    EXPECT_EQ(d->interpol, TLMX_INTERPOL_OFF);
    EXPECT_EQ(d->fftdir, -1);
    EXPECT_EQ(d->twosided, 1);
    EXPECT_EQ(d->factored, 0);
    EXPECT_EQ(d->svdcache, nullptr);
    ASSERT_NE(d->minmax, nullptr);
    // minmax is itself a matrix and is duplicated too: a different address with the same contents,
    // 8 being element (3, 1) of the 4 x 2 values.
    EXPECT_NE(d->minmax, m->minmax);
    EXPECT_EQ(tlmx_val(d->minmax, 3, 1), 8.0);
    // The trees are deep copies.
    ASSERT_NE(d->header, nullptr);
    EXPECT_NE(d->header, m->header);
    tlTreeItem *h = nullptr;
    EXPECT_STREQ(tlTreeFirstStr(d->header, &h), "freq");
    EXPECT_STREQ(tlTreeNextStr(&h), "s11");
    ASSERT_NE(d->userparams, nullptr);
    EXPECT_NE(d->userparams, m->userparams);
    EXPECT_EQ(d->ddesc, nullptr);
    // The zero at (0, 1) made no cell; the NaN was copied.
    EXPECT_EQ(_tlmx_slot(d.get(), 0, 1, 0), nullptr);
    EXPECT_TRUE(std::isnan(_tlmx_peek(d.get(), 1, 1).re));
    // Writing the copy leaves the source alone.
    tlmx_installr(d.get(), 0, 0, 9);
    EXPECT_EQ(tlmx_val(m.get(), 0, 0), 1.0);
}

TEST(MatrixCore, ConvertBetweenKinds)
{
    Mx m(tlmx_newlpk(2, 3, 0, nullptr));
    // A 2 x 3 matrix cannot become SPARSE; the refusal returns 0 and leaves the kind alone.
    EXPECT_EQ(_tlmx_convert(m.get(), TLMX_SPARSE), 0);
    EXPECT_EQ(m->kind, TLMX_LPK);
    void *data = m->data;
    // Asking for the present kind succeeds without moving the data, so element pointers taken
    // earlier still point into it.
    EXPECT_EQ(_tlmx_convert(m.get(), TLMX_LPK), 1);
    EXPECT_EQ(m->data, data);
    EXPECT_EQ(_tlmx_convert(m.get(), 7), 0);

    int cache_gone = 0;
    const std::vector<cd> v = {{1, 1}, {0, 2}, {3, 0}, {4, -4}};
    tlmx *s = mxfixture::make(2, 2, v, true, TLMX_LPK);
    s->eigcache = mxfixture::probe(&cache_gone);
    s->factored = 1;
    tlmx *same = s;
    // Starting from LPK, the list goes through five real changes of kind, and complex values have
    // to come through each one intact.
    for (uint32_t kind : {TLMX_SPARSE, TLMX_TABLE, TLMX_LPK, TLMX_TABLE, TLMX_SPARSE}) {
        ASSERT_EQ(_tlmx_convert(s, kind), 1);
        EXPECT_EQ(s, same);
        EXPECT_EQ(s->kind, kind);
        EXPECT_EQ(s->cmplx, 1);
        EXPECT_EQ(s->factored, 0);
        EXPECT_EQ(mxfixture::values(s), v);
    }
    // The first conversion releases the cache and clears the flag; the other four find nothing
    // left to release.
    EXPECT_EQ(cache_gone, 1);
    tlDestroy(s);
}

} // namespace
