#include "tlfilttd.h"

#include <cmath>

#include "tlmem.h"
#include "tlmx_cxx.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"

namespace {

void destroy_filter(void *obj)
{
    auto *f = static_cast<tlfilttd *>(obj);
    tlDestroy(f->num);
    tlDestroy(f->den);
    tlDestroy(f->xhist);
    tlDestroy(f->yhist);
    tlfree(f);
}

double coef_sum(tlmx *table)
{
    double s = 0.0;
    for (int64_t r = 0; r < tlmx_rowsize(table); ++r)
        s += tlmx_val(table, r, 1);
    return s;
}

/* The furthest any row reads back from row 0's delay; 0 when none reads back. The history span
   is built on this, not on the last delay minus the first: rows out of order read back further
   than that spread, and trimming to it would drop samples those taps still need. */
double reach(tlmx *table)
{
    double d = 0.0, u0 = tlmx_val(table, 0, 0);
    for (int64_t r = 1; r < tlmx_rowsize(table); ++r)
        d = std::fmax(d, tlmx_val(table, r, 0) - u0);
    return d;
}

/* Starting output level; false when the denominator sums to 0 under a non-zero input level. */
bool start_level(tlmx *num, tlmx *den, double x0, double *y0)
{
    double sd = coef_sum(den);
    if (sd == 0.0) {
        *y0 = 0.0;
        return x0 == 0.0;
    }
    *y0 = x0 * coef_sum(num) / sd;
    return std::isfinite(*y0);
}

/* Two-column table of rows (i * dt, v(i)). */
template <class Values>
tl::owned<tlmx> delay_table(int64_t rows, double dt, Values v)
{
    tl::owned<tlmx> t(tlmx_newlpk(rows, 2, 0, nullptr));
    if (t)
        for (int64_t i = 0; i < rows; ++i) {
            tlmx_installr(t.get(), i, 0, static_cast<double>(i) * dt);
            tlmx_installr(t.get(), i, 1, v(i));
        }
    return t;
}

/* The history value at time tau: the starting level before the first sample. */
double history(const tlfilttd *f, const tlxyc *curve, double level, double tau)
{
    if (!f->started || tau < f->tstart)
        return level;
    return tlxycpredictr(const_cast<tlxyc *>(curve), tau, 0);
}

/* sum over rows i >= 1 of c_i * H(t - (d_i - d_0)). */
double taps_sum(const tlfilttd *f, tlmx *table, const tlxyc *curve, double level, double t)
{
    double s = 0.0, d0 = tlmx_val(table, 0, 0);
    for (int64_t i = 1; i < tlmx_rowsize(table); ++i)
        s += tlmx_val(table, i, 1) * history(f, curve, level, t - (tlmx_val(table, i, 0) - d0));
    return s;
}

/* Adds (t, v) to the curve; false when the point cannot be stored. `added` tells whether a new
   point was made (a time already present keeps its point). */
bool store(tlxyc **curve, double t, double v, bool *added)
{
    const int64_t before = _tlxyccount(*curve);
    if (!tlxycadd2(curve, {t, 0.0}, {v, 0.0}))
        return false;
    *added = _tlxyccount(*curve) != before;
    return true;
}

/* Deletes the curve's point at time t. */
void unstore(tlxyc *curve, double t)
{
    tlRBNode *h = _tlxycnearestphandler(curve, t); /* the point at t or the one before it */
    tlxycpair *p = _tlxycpairinhandle(&h);
    if (p && _tlxycpair_xr(p) != t)
        p = _tlxycnext(&h);
    if (p && _tlxycpair_xr(p) == t)
        _tlxycdelete(curve, p);
}

/* Records (t, x) and (t, y) in the histories and trims them to the span; false, with both
   histories as they were, when a point cannot be stored. */
bool record(tlfilttd *f, double t, double x, double y)
{
    if (!f->started) {
        /* The seeds served the reads before the first sample; the histories start here. */
        tlxyc *xh = nullptr, *yh = nullptr;
        if (!tlxycadd2(&xh, {t, 0.0}, {x, 0.0}) || !tlxycadd2(&yh, {t, 0.0}, {y, 0.0})) {
            tlDestroy(xh);
            tlDestroy(yh);
            return false;
        }
        tlDestroy(f->xhist);
        tlDestroy(f->yhist);
        f->xhist = xh;
        f->yhist = yh;
        f->started = 1;
        f->tstart = t;
        return true;
    }
    bool xadded = false, yadded = false;
    if (!store(&f->xhist, t, x, &xadded))
        return false;
    if (!store(&f->yhist, t, y, &yadded)) {
        if (xadded)
            unstore(f->xhist, t);
        return false;
    }
    _tlxyctrimr(f->xhist, t - f->span);
    _tlxyctrimr(f->yhist, t - f->span);
    return true;
}

/* Output at time t for input x, recorded; false when it cannot be recorded. */
bool step(tlfilttd *f, double t, double x, double *y)
{
    *y = tlmx_val(f->num, 0, 1) * x + taps_sum(f, f->num, f->xhist, f->x0, t) -
         taps_sum(f, f->den, f->yhist, f->y0, t);
    return record(f, t, x, *y);
}

/* Every value column of the table through its own filter, make(x0) started at the column's
   row-0 value. */
template <class Maker>
tlmx *filter_columns(tlmx *table, Maker make)
{
    if (tlmx_colsize(table) <= 1)
        return nullptr;
    const int64_t rows = tlmx_rowsize(table), cols = tlmx_colsize(table);
    tl::owned<tlmx> out(tlmx_newlpk(rows, cols, 0, nullptr));
    if (!out)
        return nullptr;
    for (int64_t j = 0; j < rows; ++j)
        tlmx_installr(out.get(), j, 0, tlmx_val(table, j, 0));
    for (int64_t c = 1; c < cols; ++c) {
        tl::owned<tlfilttd> f(make(tlmx_val(table, 0, c)));
        if (!f)
            return nullptr;
        for (int64_t j = 0; j < rows; ++j) {
            const double t = tlmx_val(table, j, 0);
            double y = 0.0;
            if (!std::isfinite(t))
                y = NAN;
            else if (!step(f.get(), t, tlmx_val(table, j, c), &y))
                return nullptr;
            tlmx_installr(out.get(), j, c, y);
        }
    }
    return out.release();
}

} // namespace

tlfilttd *tlfilttd_init(tlmx *num, tlmx *den, double x0)
{
    if (tlmx_colsize(num) != 2 || tlmx_colsize(den) != 2 || !std::isfinite(x0) ||
        !tl::all_finite(num) || !tl::all_finite(den))
        return nullptr;
    double y0 = 0.0;
    if (!start_level(num, den, x0, &y0))
        return nullptr;
    tl::owned<tlfilttd> f(tl::new_obj<tlfilttd>(destroy_filter));
    if (!f)
        return nullptr;
    f->num = tlmx_dup(num);
    f->den = tlmx_dup(den);
    f->xhist = tlxycaddr(nullptr, -1.0, x0);
    f->yhist = tlxycaddr(nullptr, -1.0, y0);
    if (!f->num || !f->den || !f->xhist || !f->yhist)
        return nullptr;
    f->x0 = x0;
    f->y0 = y0;
    f->minspan = f->span = 1.5 * std::fmax(reach(num), reach(den));
    return f.release();
}

tlfilttd *tlfilttd_init2(tlmx *num, tlmx *den, double dt, double x0)
{
    if (!num)
        return nullptr;
    double c = 1.0;
    tl::owned<tlmx> dtab;
    if (den) {
        c = tlmx_val(den, 0, 0);
        if (c == 0.0)
            return nullptr;
        dtab = delay_table(tlmx_rowsize(den), dt, [&](int64_t i) { return tlmx_val(den, i, 0) / c; });
    } else {
        dtab = delay_table(1, 0.0, [](int64_t) { return 1.0; });
    }
    auto ntab = delay_table(tlmx_rowsize(num), dt, [&](int64_t i) { return tlmx_val(num, i, 0) / c; });
    return dtab && ntab ? tlfilttd_init(ntab.get(), dtab.get(), x0) : nullptr;
}

tlfilttd *tlfilttd_init3(tlmx *taps, double dt, int64_t n, double x0)
{
    const int64_t m = tlmx_rowsize(taps);
    if (n < 1 || m < n)
        return nullptr;
    auto fwd = delay_table(n, dt, [&](int64_t i) { return tlmx_val(taps, i, 0); });
    auto bwd = delay_table(m - n + 1, dt,
                           [&](int64_t j) { return j == 0 ? 1.0 : tlmx_val(taps, n + j - 1, 0); });
    return fwd && bwd ? tlfilttd_init(fwd.get(), bwd.get(), x0) : nullptr;
}

tlfilttd *tlfilttd_initstd2(tlmx *column, double x0, int64_t negate)
{
    const int64_t rows = tlmx_rowsize(column);
    const double dt = tlmx_val(column, 0, 0);
    int64_t n = 0;
    if (rows < 3 || !(dt > 0.0) || !std::isfinite(dt) ||
        !tldbl2i64(tlmx_val(column, 1, 0), 1, rows - 2, &n))
        return nullptr;
    tl::owned<tlmx> taps(tlmx_newlpk(rows - 2, 1, 0, nullptr));
    if (!taps)
        return nullptr;
    for (int64_t i = 0; i < rows - 2; ++i) {
        double v = tlmx_val(column, i + 2, 0);
        tlmx_installr(taps.get(), i, 0, negate && i >= n ? -v : v);
    }
    return tlfilttd_init3(taps.get(), dt, n, x0);
}

tlfilttd *tlfilttd_initstd(tlmx *column, double x0)
{
    return tlfilttd_initstd2(column, x0, 1);
}

double tlfilttd_y(tlfilttd *f, double t, double x)
{
    if (!f)
        return 0.0;
    if (!std::isfinite(t))
        return NAN;
    double y = 0.0;
    return step(f, t, x, &y) ? y : NAN;
}

void tlfilttd_setmemory(tlfilttd *f, double span)
{
    if (f)
        f->span = span > f->minspan ? span : f->minspan;
}

tlmx *tlfilttd_ymx(tlmx *table, tlmx *num, tlmx *den, double dt)
{
    return filter_columns(table, [&](double x0) { return tlfilttd_init2(num, den, dt, x0); });
}

tlmx *tlfilttd_ymx2(tlmx *table, tlmx *column)
{
    return filter_columns(table, [&](double x0) { return tlfilttd_initstd(column, x0); });
}
