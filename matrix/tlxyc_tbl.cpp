/* xy-curve tables: a table's data columns as curves, one sub-parameter per column, and the
   curves sampled back on one even grid. */
#include "tlxyc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tlclocale_cxx.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlparam.h"

namespace {

/* The name of data column i (from 1): the header's i-th value, else "y_<i>". */
bool column_name(tlTree *hdr, int64_t i, char *buf, size_t size)
{
    tlTreeItem *h = nullptr;
    int64_t k = 1;
    // Counts the header's strings from 1. A header with two names leaves column 3 to the fallback,
    // "y_3".
    for (const char *name = tlParamFirstStr(hdr, &h); name; name = tlParamNextStr(&h), ++k)
        if (k == i)
            return tl::snprintf_c(buf, size, "%s", name) >= 0;
    return tl::snprintf_c(buf, size, "y_%ld", static_cast<long>(i)) >= 0;
}

/* Data extension 1: copies of the header and the descriptors under "tblxtensions". */
bool install_extensions(tlParam *xy, tlmx *table)
{
    tlTree *hdr = tlmx_hdr(table), *dd = tlmx_datadescriptors(table);
    if (!hdr && !dd)
        return true;
    tlParam *ext = tlParamMake("tblxtensions");
    // Once installed, the extension belongs to xy. The failures further down therefore release
    // only a copy that is not attached yet, and the caller disposes of xy with everything in it.
    if (!ext || !tlObjInstallDataXt(xy, ext, 1, tlDestroy)) {
        tlDestroy(ext);
        return false;
    }
    for (tlTree *t : {hdr, dd}) {
        if (!t)
            continue;
        void *copy = tlTreeCopy(t);
        if (!copy || !tlParamAppendSubParam(ext, copy)) {
            tlDestroy(copy);
            return false;
        }
    }
    return true;
}

/* Appends the sub-parameter of data column i with its curve. */
bool add_column(tlParam *xy, tlmx *table, int64_t i)
{
    char name[512];
    if (!column_name(tlmx_hdr(table), i, name, sizeof name))
        return false;
    tlParam *sub = tlParamMake(name);
    // The sub-parameter is attached before it is filled, so later failures need to free only the
    // curve or its item.
    if (!sub || !tlParamAppendSubParam(xy, sub)) {
        tlDestroy(sub);
        return false;
    }
    // Stays NULL until the first point is stored, so a column whose rows are all skipped ends up
    // without a curve, which counts as success.
    tlxyc *curve = nullptr;
    for (int64_t j = 0; j < tlmx_rowsize(table); ++j) {
        const tlcmplx x = tlmx_cval(table, j, 0);
        // Skipped here because tlxycadd2 would answer 0, which the test below takes as a failure
        // of the whole table.
        if (std::isnan(x.re) || std::isnan(x.im))
            continue; /* no place on the axis */
        if (!tlxycadd2(&curve, x, tlmx_cval(table, j, i))) {
            tlDestroy(curve);
            return false;
        }
    }
    if (!curve)
        return true;
    /* The item is made here: appending an object does not report an item it could not make. */
    tlTreeItem *item = _tlTreeObj2Tree(curve, tlDestroy);
    // Until the item exists the curve has no other owner; afterwards destroying the item is
    // enough.
    if (!item) {
        tlDestroy(curve);
        return false;
    }
    const int64_t items = tlTreeCount(sub);
    // The item count before and after the call shows whether the append took place.
    if (tlTreeCount(tlParamAppendSubParam(sub, item)) != items + 1) {
        tlDestroy(item); /* and the curve with it */
        return false;
    }
    return true;
}

tlcmplx first_x(tlxyc *c)
{
    tlRBNode *h = nullptr;
    return _tlxycpair_x(_tlxycfirst(c, &h));
}

tlcmplx last_x(tlxyc *c)
{
    tlRBNode *h = nullptr;
    return _tlxycpair_x(_tlxyclast(c, &h));
}

tlxyc *curve_of(tlParam *sub)
{
    tlTreeItem *h = nullptr;
    return sub ? static_cast<tlxyc *>(tlParamFirstObj(sub, &h)) : nullptr;
}

} // namespace

tlTree *tlxyc_tblreadmx(tlmx *table)
{
    if (!table)
        return nullptr;
    tlTree *hdr = tlmx_hdr(table);
    // The owned pointer holds the unfinished table, so each early return releases the columns
    // built so far; release() hands it to the caller at the end.
    tl::owned<tlParam> xy(tlParamMake(hdr ? tlParamId(hdr) : "xyctbl"));
    if (!xy || !install_extensions(xy.get(), table))
        return nullptr;
    for (int64_t i = 1; i < tlmx_colsize(table); ++i)
        if (!add_column(xy.get(), table, i))
            return nullptr;
    return xy.release();
}

// Walks the curves twice: once for the common x range and the largest point count, then, with the
// matrix made, once to sample each curve into its column.
tlmx *tlxyc_tblwritemx(tlTree *xytable, int64_t rows, int64_t extrapolate)
{
    if (!xytable || rows < 0)
        return nullptr;
    tlcmplx lower{0.0, 0.0}, upper{0.0, 0.0};
    int64_t most = 0;
    bool seen = false;
    tlTreeItem *h = nullptr;
    for (tlxyc *c = _tlxyctbl_first(xytable, &h); c; c = _tlxyctbl_next(&h)) {
        const tlcmplx lo = first_x(c), hi = last_x(c);
        // The first curve sets both bounds whatever its values. Without seen, curves running from
        // 5 to 9 would keep the initial 0 as their lower bound.
        if (!seen || comparec(lo, lower) > 0)
            lower = lo;
        if (!seen || comparec(hi, upper) < 0)
            upper = hi;
        seen = true;
        most = std::max(most, _tlxyccount(c));
    }
    if (rows == 0)
        rows = most;
    tl::owned<tlmx> out(tlmx_newlpk(rows, tlParamCount(xytable) + 1, 1, nullptr));
    if (!out)
        return nullptr;
    // Dividing by rows puts the upper bound itself off the grid: 0 to 10 in 5 rows gives 0, 2, 4,
    // 6, 8.
    const tlcmplx step{(upper.re - lower.re) / static_cast<double>(rows),
                       (upper.im - lower.im) / static_cast<double>(rows)};
    for (int64_t i = 0; i < rows; ++i) {
        const double k = static_cast<double>(i);
        tlmx_install(out.get(), i, 0, {lower.re + k * step.re, lower.im + k * step.im});
    }
    int64_t col = 1;
    // Reads each x back from column 0, which must therefore be filled before this loop.
    for (tlxyc *c = _tlxyctbl_first(xytable, &h); c; c = _tlxyctbl_next(&h), ++col)
        for (int64_t i = 0; i < rows; ++i)
            tlmx_install(out.get(), i, col, tlxycpredict(c, tlmx_cval(out.get(), i, 0), extrapolate));
    return out.release();
}

tlxyc *_tlxyctbl_first(tlTree *xytable, tlTreeItem **handle)
{
    return handle ? curve_of(tlParamFirstParam(xytable, handle)) : nullptr;
}

tlxyc *_tlxyctbl_last(tlTree *xytable, tlTreeItem **handle)
{
    return handle ? curve_of(tlTreeTree(tlTreeLast(xytable, handle))) : nullptr;
}

tlxyc *_tlxyctbl_next(tlTreeItem **handle)
{
    return handle && *handle ? curve_of(tlParamNextParam(handle)) : nullptr;
}

tlxyc *_tlxyctbl_prev(tlTreeItem **handle)
{
    if (!handle || !*handle)
        return nullptr;
    tlTreeItem *item = tlTreePrev(handle);
    // The handle has already moved back, even when the result is NULL. An item without a parameter
    // id is not a sub-parameter and so has no curve to look up.
    return item && tlParamId(tlTreeTree(item)) ? curve_of(tlTreeTree(item)) : nullptr;
}
