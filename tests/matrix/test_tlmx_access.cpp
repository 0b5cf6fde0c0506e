/*
 * Checks single-element access to a matrix: reads, replacing writes, additive writes and direct
 * element pointers. Most value checks repeat the same steps for LPK, SPARSE and TABLE storage, so
 * the kinds must agree on results. The last two tests look at side effects instead: a write
 * releases cached objects, and touched positions are listed once recording has been started.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mxfixture.h"
#include "tlmem.h"
#include "tlmx_internal.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::Mx;

TEST(MatrixAccess, RealMatrixKeepsRealPart)
{
    for (uint32_t kind : {TLMX_LPK, TLMX_SPARSE, TLMX_TABLE}) {
        Mx m(_tlmx_make(2, 2, 0, kind, nullptr));
        ASSERT_EQ(tlmx_install(m.get(), 0, 1, {1, 2}), 1);
        tlcmplx z = tlmx_cval(m.get(), 0, 1);
        EXPECT_EQ(z.re, 1);
        EXPECT_EQ(z.im, 0);
        // The 9 is discarded just as the 2 was on install, so 1 + 0.5 leaves 1.5.
        ASSERT_EQ(tlmx_add(m.get(), 0, 1, {0.5, 9}), 1);
        EXPECT_EQ(tlmx_val(m.get(), 0, 1), 1.5);
    }
}

TEST(MatrixAccess, AllFiniteLooksAtEveryElementAndBothParts)
{
    const double inf = INFINITY, nan = NAN;
    struct Case {
        const char *name;
        int64_t cmplx;
        tlcmplx at_1_1;
        bool finite;
    };
    // -1e308 lies near the limit of a double but is finite, so magnitude alone must not fail the
    // check.
    const Case cases[] = {
        {"finite real", 0, {-1e308, 0}, true},
        {"inf in a real matrix", 0, {inf, 0}, false},
        {"nan in a real matrix", 0, {nan, 0}, false},
        {"finite complex", 1, {1, -2}, true},
        {"inf imaginary part", 1, {1, -inf}, false},
        {"nan real part", 1, {nan, 0}, false},
    };
    for (const Case &c : cases)
        for (uint32_t kind : {TLMX_LPK, TLMX_SPARSE, TLMX_TABLE}) {
            Mx m(_tlmx_make(3, 3, c.cmplx, kind, nullptr));
            ASSERT_EQ(tlmx_install(m.get(), 1, 1, c.at_1_1), 1) << c.name << " kind " << kind;
            EXPECT_EQ(tl::all_finite(m.get()), c.finite) << c.name << " kind " << kind;
        }
    EXPECT_TRUE(tl::all_finite(static_cast<tlmx *>(nullptr)));
    const double values[] = {1, 2, 3, 4, 5, nan};
    // The count bounds the scan: five values stop before the NaN at index 5, six include it.
    EXPECT_TRUE(tl::all_finite(values, 5));
    EXPECT_FALSE(tl::all_finite(values, 6));
}

TEST(MatrixAccess, ComplexInstallAndAdd)
{
    for (uint32_t kind : {TLMX_LPK, TLMX_SPARSE, TLMX_TABLE}) {
        Mx m(_tlmx_make(3, 3, 1, kind, nullptr));
        ASSERT_EQ(tlmx_install(m.get(), 2, 1, {1, 2}), 1);
        ASSERT_EQ(tlmx_add(m.get(), 2, 1, {-3, 0.5}), 1);
        // tlmx_addr touches the real part alone: (1, 2) + (-3, 0.5) = (-2, 2.5), then + 1 gives
        // (-1, 2.5).
        ASSERT_EQ(tlmx_addr(m.get(), 2, 1, 1), 1);
        tlcmplx z = tlmx_cval(m.get(), 2, 1);
        EXPECT_EQ(z.re, -1);
        EXPECT_EQ(z.im, 2.5);
        double *p = tlmx_elm(m.get(), 2, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[1], 2.5);
    }
}

TEST(MatrixAccess, OutsideIndexesReadZeroAndWriteFails)
{
    Mx m(tlmx_newlpk(2, 2, 1, nullptr));
    // A nonzero corner makes an index wrongly clamped to 0 show up as 5.
    tlmx_install(m.get(), 0, 0, {5, 5});
    for (auto [r, c] : {std::pair<int64_t, int64_t>{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(tlmx_elm(m.get(), r, c), nullptr);
        tlcmplx z = tlmx_cval(m.get(), r, c);
        EXPECT_EQ(z.re, 0);
        EXPECT_EQ(z.im, 0);
    }
    // The refused write uses a negative index because one just past the end, such as row 2, would
    // enlarge the matrix.
    EXPECT_EQ(tlmx_install(m.get(), -1, 0, {1, 1}), 0);
    EXPECT_EQ(tlmx_install(nullptr, 0, 0, {1, 1}), 0);
    EXPECT_EQ(tlmx_val(nullptr, 0, 0), 0.0);
    EXPECT_EQ(tlmx_elm(nullptr, 0, 0), nullptr);
}

TEST(MatrixAccess, WriteDropsCachesButNotFactoredFlag)
{
    int gone = 0;
    Mx m(tlmx_newlpk(2, 2, 0, nullptr));
    m->eigcache = mxfixture::probe(&gone);
    m->svdcache = mxfixture::probe(&gone);
    m->factored = 1;
    tlmx_val(m.get(), 0, 0);
    EXPECT_EQ(gone, 0);
    // The stored 0 equals what the new matrix already holds; the caches go even when the value
    // does not change.
    ASSERT_EQ(tlmx_installr(m.get(), 0, 0, 0), 1);
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(m->eigcache, nullptr);
    EXPECT_EQ(m->svdcache, nullptr);
    EXPECT_EQ(tlmx_IsFactored(m.get()), 1);
}

TEST(MatrixAccess, SymbolicRecordingOrderAndRestart)
{
    Mx m(tlmx_newlpk(3, 3, 0, nullptr));
    tlmx_val(m.get(), 2, 2);
    EXPECT_EQ(tlmx_symboliccnt(m.get()), 0);
    ASSERT_EQ(tlmx_initsymbolic(m.get()), 1);
    void *h = nullptr;
    EXPECT_EQ(tlmx_firstsymbolicidx(m.get(), &h), nullptr);
    tlmx_val(m.get(), 1, 0);
    tlmx_installr(m.get(), 0, 1, 1);
    // (1, 0) was already recorded by the read, so it is neither counted again nor moved behind (0,
    // 1).
    tlmx_installr(m.get(), 1, 0, 2);
    tlmx_val(m.get(), 5, 0); // outside: not recorded
    EXPECT_EQ(tlmx_symboliccnt(m.get()), 2);

    std::vector<std::pair<int64_t, int64_t>> got;
    // h carries the position between calls, and each returned index pair belongs to the caller,
    // who releases it with tlfree.
    for (int64_t *idx = tlmx_firstsymbolicidx(m.get(), &h); idx;
         idx = tlmx_nextsymbolicidx(&h)) {
        got.emplace_back(idx[0], idx[1]);
        tlfree(idx);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {0, 1}}));
    EXPECT_EQ(tlmx_nextsymbolicidx(&h), nullptr);

    ASSERT_EQ(tlmx_initsymbolic(m.get()), 1);
    EXPECT_EQ(tlmx_symboliccnt(m.get()), 0);
    EXPECT_EQ(tlmx_symboliccnt(nullptr), 0);
    EXPECT_EQ(tlmx_initsymbolic(nullptr), 0);
}

} // namespace
