/* Rescaling between ranges, mirroring and flipping columns, scaling rows and columns part by
   part, and the real and imaginary parts of a matrix. */
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"

namespace {


/* Copy of m (its kind, type and trees) with every element v replaced by fn(v, column). */
template <class F>
tlmx *mapped_copy(tlmx *m, F fn)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> out(tlmx_dup(m));
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c)
        for (int64_t r = 0; r < m->rows; ++r)
            if (!_tlmx_store(out.get(), r, c, fn(_tlmx_peek(m, r, c), c)))
                return nullptr;
    return out.release();
}

/* In place: the parts of every element in rows r0..r1, columns c0..c1 multiplied apart,
   (re sr, im si). */
void scale_parts(tlmx *m, int64_t r0, int64_t r1, int64_t c0, int64_t c1, double sr, double si)
{
    for (int64_t c = c0; c <= c1; ++c)
        for (int64_t r = r0; r <= r1; ++r) {
            const tlcmplx v = _tlmx_peek(m, r, c);
            _tlmx_store(m, r, c, {v.re * sr, v.im * si});
        }
    _tlmx_dropcaches(m);
}

/* Real matrix of m's size holding the real (imag 0) or imaginary (imag 1) parts, the header
   copied; the internal step of tlmx_real and tlmx_imag. */
tlmx *getrealorim(tlmx *m, int64_t imag)
{
    tl::owned<tlmx> out(tlmx_newlpk(m->rows, m->cols, 0, nullptr));
    if (!out || !_tlmx_hdrcopy(out.get(), m))
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c)
        for (int64_t r = 0; r < m->rows; ++r) {
            const tlcmplx v = _tlmx_peek(m, r, c);
            _tlmx_store(out.get(), r, c, {imag ? v.im : v.re, 0.0});
        }
    return out.release();
}

/* lo (row 0) and hi (row 1) of a range pair; 0 for a pair of fewer than two rows. */
int64_t range_of(tlmx *pair, tlcmplx *lo, tlcmplx *hi)
{
    if (!pair || pair->rows < 2)
        return 0;
    *lo = _tlmx_peek(pair, 0, 0);
    *hi = _tlmx_peek(pair, 1, 0);
    return 1;
}

} // namespace

tlmx *tlmx_lohinormalize(tlmx *m, tlcmplx lo, tlcmplx hi)
{
    const tlcmplx span = tlcmplx_sub(hi, lo);
    if (tlcmplx_IsZero(span))
        return nullptr; /* no range to map onto 0 .. 1 */
    return mapped_copy(m, [&](tlcmplx v, int64_t) { return tlcmplx_div(tlcmplx_sub(v, lo), span); });
}

tlmx *tlmx_lohidenormalize(tlmx *m, tlcmplx lo, tlcmplx hi)
{
    const tlcmplx span = tlcmplx_sub(hi, lo);
    return mapped_copy(m, [&](tlcmplx v, int64_t) { return tlcmplx_add(lo, tlcmplx_mul(v, span)); });
}

tlmx *tlmx_lohinormalizer(tlmx *m, double lo, double hi)
{
    return tlmx_lohinormalize(m, {lo, 0.0}, {hi, 0.0});
}

tlmx *tlmx_lohidenormalizer(tlmx *m, double lo, double hi)
{
    return tlmx_lohidenormalize(m, {lo, 0.0}, {hi, 0.0});
}

tlmx *tlmx_lohinormalize1(tlmx *m, tlmx **range)
{
    if (!m)
        return nullptr;
    tlcmplx lo{}, hi{};
    if (range && *range) {
        if (!range_of(*range, &lo, &hi))
            return nullptr;
    } else {
        tl::owned<tlmx> e(_tlmx_minmax(m, nullptr));
        if (!e)
            return nullptr;
        lo = {_tlmx_peek(e.get(), 0, 0).re, 0.0};
        hi = {_tlmx_peek(e.get(), 1, 0).re, 0.0};
        if (tlcmplx_mag(lo) > tlcmplx_mag(hi)) {
            const tlcmplx t = lo;
            lo = hi;
            hi = t;
        }
    }
    tl::owned<tlmx> out(tlmx_lohinormalize(m, lo, hi));
    if (!out)
        return nullptr;
    if (range && !*range) {
        tl::owned<tlmx> pair(tlmx_newlpk(2, 1, 1, nullptr));
        if (!pair)
            return nullptr;
        _tlmx_store(pair.get(), 0, 0, lo);
        _tlmx_store(pair.get(), 1, 0, hi);
        *range = pair.release();
    }
    return out.release();
}

tlmx *tlmx_lohidenormalize1(tlmx *m, tlmx *range)
{
    tlcmplx lo{}, hi{};
    if (!m || !range_of(range, &lo, &hi))
        return nullptr;
    return tlmx_lohidenormalize(m, lo, hi);
}

tlmx *tlmx_mirror(tlmx *m, tlmx *centre)
{
    if (!m || (centre && centre->rows != m->cols))
        return nullptr;
    return mapped_copy(m, [&](tlcmplx v, int64_t c) {
        const tlcmplx k = centre ? _tlmx_peek(centre, c, 0) : tlcmplx_zero();
        return tlcmplx_sub(k, tlcmplx_sub(v, k));
    });
}

tlmx *tlmx_flipcol(tlmx *m, int64_t r0, int64_t r1)
{
    if (!m || r0 < 0 || r1 >= m->rows || r0 > r1)
        return nullptr;
    tlmx *out = tlmx_newlpk(m->rows, m->cols, m->cmplx, nullptr);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c)
        for (int64_t r = r0; r <= r1; ++r)
            _tlmx_store(out, r, c, _tlmx_peek(m, r1 - (r - r0), c));
    return out;
}

void tlmx_colmul(tlmx *m, int64_t c, double sr, double si)
{
    if (m && c >= 0 && c < m->cols)
        scale_parts(m, 0, m->rows - 1, c, c, sr, si);
}

void tlmx_rowmul(tlmx *m, int64_t r, double sr, double si)
{
    if (m && r >= 0 && r < m->rows)
        scale_parts(m, r, r, 0, m->cols - 1, sr, si);
}

tlmx *tlmx_real(tlmx *m)
{
    if (!m)
        return nullptr;
    return m->cmplx ? getrealorim(m, 0) : tlmx_dup(m);
}

tlmx *tlmx_imag(tlmx *m)
{
    if (!m || !m->cmplx)
        return nullptr;
    return getrealorim(m, 1);
}
