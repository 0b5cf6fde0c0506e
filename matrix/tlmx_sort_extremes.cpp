/* Column extremes: the smallest and largest element of each column with their rows, the
   min/max companion, and mirroring columns within their extremes. */
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"

// Finds two extremes per column and mirrors columns within them. The scan yields a real matrix of
// four rows: the real parts of lo and hi, then the row each came from. That matrix can be attached
// to its source as a companion or handed to the flip, which otherwise computes its own.
tlmx *_tlmx_minmax(tlmx *m, tlmxCmplxCompareFn cmp)
{
    if (!m)
        return nullptr;
    if (!cmp)
        cmp = comparecmag;
    tlmx *e = tlmx_newlpk(4, m->cols, 0, nullptr);
    if (!e)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        tlcmplx lo = _tlmx_peek(m, 0, c), hi = lo;
        int64_t ilo = 0, ihi = 0;
        /* Strict tests: ties keep the first occurrence. */
        for (int64_t r = 1; r < m->rows; ++r) {
            const tlcmplx v = _tlmx_peek(m, r, c);
            if (cmp(hi, v) > 0) {
                hi = v;
                ihi = r;
            } else if (cmp(lo, v) < 0) {
                lo = v;
                ilo = r;
            }
        }
        _tlmx_store(e, 0, c, {lo.re, 0.0});
        _tlmx_store(e, 1, c, {hi.re, 0.0});
        _tlmx_store(e, 2, c, {static_cast<double>(ilo), 0.0});
        _tlmx_store(e, 3, c, {static_cast<double>(ihi), 0.0});
    }
    return e;
}

tlmx *_tlmx_minmax_real(tlmx *m)
{
    return _tlmx_minmax(m, comparecreal);
}

// On success m owns e and the previous companion is destroyed; on a column mismatch e stays with
// the caller. Reinstalling the current companion returns early, as destroying it first would leave
// m->minmax dangling.
void _tlmx_installminmax(tlmx *m, tlmx *e)
{
    if (!m || !e || m->cols != e->cols || m->minmax == e)
        return;
    tlDestroy(m->minmax);
    m->minmax = e;
}

tlmx *_tlmx_flipminmax(tlmx *m, tlmxCmplxCompareFn cmp, int64_t skip, tlmx *e)
{
    if (!m)
        return nullptr;
    // Owns only extremes computed here; a passed e remains the caller's.
    tl::owned<tlmx> own(e ? nullptr : _tlmx_minmax(m, cmp));
    tlmx *ext = e ? e : own.get();
    if (!ext)
        return nullptr;
    tlmx *out = tlmx_dup(m);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        // The skipped column keeps the values tlmx_dup copied.
        if (c == skip)
            continue;
        const tlcmplx lo{_tlmx_peek(ext, 0, c).re, 0.0};
        const tlcmplx span = tlcmplx_sub({_tlmx_peek(ext, 1, c).re, 0.0}, lo);
        if (tlcmplx_IsZero(span))
            continue; /* no range to mirror in: the column is kept */
        for (int64_t r = 0; r < m->rows; ++r) {
            const tlcmplx v = _tlmx_peek(m, r, c);
            // The result equals lo + hi - v: with lo 2, hi 10 and v 4, f is 0.75 and 8 is stored.
            // As lo and span are real, an imaginary part changes sign.
            const tlcmplx f = tlcmplx_sub({1.0, 0.0}, tlcmplx_div(tlcmplx_sub(v, lo), span));
            if (!_tlmx_store(out, r, c, tlcmplx_add(lo, tlcmplx_mul(f, span)))) {
                tlDestroy(out);
                return nullptr;
            }
        }
    }
    return out;
}
