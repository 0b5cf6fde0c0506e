/* Complex responses in their layouts: complex matrices, (re, im) column pairs (ri), magnitude and
   phase (caph, aph), split pairs of real matrices, and the conversions between them. */
#include "tlmx.h"

#include <cmath>

#include "tlerror.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"

namespace {


tlcmplx polar(double m, double p)
{
    return {m * std::cos(p), m * std::sin(p)};
}

tlcmplx to_maph(tlcmplx z)
{
    return {tlcmplx_mag(z), tlcmplx_ph(z)};
}

/* The split conversions register their allocation failures. */
tlmx *split_result(tlmx *src, int64_t cmplx)
{
    tlmx *r = tlmx_newlpk(src->rows, src->cols, cmplx, src->hdr.parent);
    if (!r)
        tlerr_reg("tlmx_mx2mxreal", "ABORT", " Unable to allocate memory");
    return r;
}

bool same_size(const tlmx *a, const tlmx *b)
{
    return a->rows == b->rows && a->cols == b->cols;
}

/* Applies f(z) -> (first, second) to every element of m, into two new real matrices (the second
   one only when `second` is given). */
template <class F>
tlmx *split(tlmx *m, tlmx **second, F &&f)
{
    if (second)
        *second = nullptr;
    if (!m)
        return nullptr;
    if (!m->cmplx) {
        tlmx *c = tlmx_dup(m);
        if (!c)
            tlerr_reg("tlmx_mx2mxreal", "ABORT", " Unable to allocate memory");
        return c;
    }
    tl::owned<tlmx> a(split_result(m, 0));
    if (!a)
        return nullptr;
    tl::owned<tlmx> b;
    if (second) {
        b.reset(split_result(m, 0));
        if (!b)
            return nullptr;
    }
    for (int64_t r = 0; r < m->rows; ++r)
        for (int64_t c = 0; c < m->cols; ++c) {
            const tlcmplx v = f(_tlmx_peek(m, r, c));
            _tlmx_store(a.get(), r, c, {v.re, 0.0});
            if (b)
                _tlmx_store(b.get(), r, c, {v.im, 0.0});
        }
    if (second)
        *second = b.release();
    return a.release();
}

/* Joins the real parts of two real matrices of one size (the second optional) into a complex
   matrix through f(x, y). */
template <class F>
tlmx *join(tlmx *x, tlmx *y, F &&f)
{
    if (!x || (y && !same_size(x, y)))
        return nullptr;
    tlmx *out = split_result(x, 1);
    if (!out)
        return nullptr;
    for (int64_t r = 0; r < x->rows; ++r)
        for (int64_t c = 0; c < x->cols; ++c)
            _tlmx_store(out, r, c, f(_tlmx_peek(x, r, c).re, y ? _tlmx_peek(y, r, c).re : 0.0));
    return out;
}

/* `ctbl2rtbl`: real table of 2K - 1 columns from a complex table of K columns: the axis, then
   the (re, im) pairs. The axis is the real part of column 0, or with `caph_axis` the signed
   value m cos p of its (magnitude, phase) form. */
tlmx *ctbl2rtbl(tlmx *m, bool caph_axis)
{
    tlmx *out = tlmx_newlpk(m->rows, 2 * m->cols - 1, 0, nullptr);
    if (!out)
        return nullptr;
    for (int64_t r = 0; r < m->rows; ++r) {
        const tlcmplx a = _tlmx_peek(m, r, 0);
        _tlmx_store(out, r, 0, {caph_axis ? polar(a.re, a.im).re : a.re, 0.0});
        for (int64_t j = 1; j < m->cols; ++j) {
            const tlcmplx v = _tlmx_peek(m, r, j);
            _tlmx_store(out, r, 2 * j - 1, {v.re, 0.0});
            _tlmx_store(out, r, 2 * j, {v.im, 0.0});
        }
    }
    return out;
}

/* ri layout of a complex matrix without axis: column j to columns 2j and 2j + 1. */
tlmx *c2r_pairs(tlmx *m)
{
    tlmx *out = tlmx_newlpk(m->rows, 2 * m->cols, 0, nullptr);
    if (!out)
        return nullptr;
    for (int64_t r = 0; r < m->rows; ++r)
        for (int64_t j = 0; j < m->cols; ++j) {
            const tlcmplx v = _tlmx_peek(m, r, j);
            _tlmx_store(out, r, 2 * j, {v.re, 0.0});
            _tlmx_store(out, r, 2 * j + 1, {v.im, 0.0});
        }
    return out;
}

} // namespace

/* ---- complex matrices and ri pairs ---- */

tlmx *tlmx_2c(tlmx *m)
{
    if (!m)
        return nullptr;
    const int64_t axis = m->cols % 2;
    tlmx *out = tlmx_newlpk(m->rows, m->cols / 2 + axis, 1, nullptr);
    if (!out)
        return nullptr;
    for (int64_t r = 0; r < m->rows; ++r) {
        if (axis)
            _tlmx_store(out, r, 0, {_tlmx_peek(m, r, 0).re, 0.0});
        for (int64_t j = axis; j < out->cols; ++j) {
            const int64_t re = axis ? 2 * j - 1 : 2 * j;
            _tlmx_store(out, r, j, {_tlmx_peek(m, r, re).re, _tlmx_peek(m, r, re + 1).re});
        }
    }
    return out;
}

bool tl::all_finite(tlmx *m) noexcept
{
    const int64_t rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    for (int64_t c = 0; c < cols; ++c) {
        const double *v = m->cmplx ? nullptr : _tlmx_colvec(m, c);
        if (v) {
            if (!all_finite(v, rows))
                return false;
            continue;
        }
        for (int64_t r = 0; r < rows; ++r)
            if (!finite(tlmx_cval(m, r, c)))
                return false;
    }
    return true;
}

tlmx *tl::complex_view(tlmx *m, owned<tlmx> &held)
{
    if (!m || m->cmplx)
        return m;
    held.reset(tlmx_2c(m));
    return held.get();
}

tlmx *tlmx_2r(tlmx *m)
{
    if (!m)
        return nullptr;
    return m->cmplx ? c2r_pairs(m) : tlmx_dup(m);
}

tlmx *tlmxtbl_2r(tlmx *m, int64_t table)
{
    if (!m)
        return nullptr;
    if (!table || !m->cmplx)
        return tlmx_2r(m);
    return ctbl2rtbl(m, false);
}

tlmx *tlmx_2rOddOrEven(tlmx *m, int64_t odd)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> pairs(m->cmplx ? c2r_pairs(m) : nullptr);
    tlmx *src = m->cmplx ? pairs.get() : m;
    if (!src)
        return nullptr;
    const int64_t first = odd ? 1 : 0;
    const int64_t count = (src->cols - first + 1) / 2;
    if (count < 1)
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(1, 1, 0, nullptr));
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < count; ++i)
        for (int64_t r = 0; r < src->rows; ++r)
            if (!tlmx_installr(out.get(), r, i, _tlmx_peek(src, r, 2 * i + first).re))
                return nullptr;
    return out.release();
}

tlmx *tlmx_2r_resample(tlmx *m, int64_t n)
{
    if (!m || n <= 1 || m->rows <= 1)
        return nullptr;
    if (!m->cmplx)
        return tlmx_resample(m, n, 0);
    tl::owned<tlmx> pairs(c2r_pairs(m));
    tl::owned<tlmx> resampled(tlmx_resample(pairs.get(), n, 0));
    return resampled ? tlmx_2c(resampled.get()) : nullptr;
}

/* ---- split pairs ---- */

tlmx *tlmx_c2aph(tlmx *m, tlmx **phase)
{
    return split(m, phase, to_maph);
}

tlmx *tlmx_c2ri(tlmx *m, tlmx **im)
{
    return split(m, im, [](tlcmplx z) { return z; });
}

tlmx *tlmx_aph2c(tlmx *mag, tlmx *phase)
{
    return join(mag, phase, polar);
}

tlmx *tlmx_ri2c(tlmx *re, tlmx *im)
{
    return join(re, im, [](double x, double y) { return tlcmplx{x, y}; });
}

/* ---- magnitude and phase ---- */

tlmx *_tlmx_caph2aph(tlmx *caph)
{
    return caph ? ctbl2rtbl(caph, true) : nullptr;
}

void tlmx_convert_cri2caph(tlmx *m)
{
    if (!m)
        return;
    _tlmx_dropcaches(m);
    for (int64_t c = 0; c < m->cols; ++c)
        for (int64_t r = 0; r < m->rows; ++r) {
            double *p = _tlmx_slot(m, r, c, 0);
            if (!p)
                continue; /* an absent element is 0 and stays (0, 0) */
            const tlcmplx v = to_maph({p[0], m->cmplx ? p[1] : 0.0});
            p[0] = v.re;
            if (m->cmplx)
                p[1] = v.im;
        }
}

tlmx *tlmx_convert_caph2ri(tlmx *m, int64_t table)
{
    if (!m)
        return nullptr;
    /* A real matrix of an even column count has no axis column: with the table switch its
       first pair would be taken for the axis. */
    if (!m->cmplx && table && m->cols % 2 == 0)
        return nullptr;
    tl::owned<tlmx> paired;
    tlmx *c = tl::complex_view(m, paired);
    if (!c)
        return nullptr;
    const int64_t k = c->cols;
    tlmx *out = tlmx_newlpk(c->rows, table ? 2 * k - 1 : 2 * k, 0, nullptr);
    if (!out)
        return nullptr;
    for (int64_t r = 0; r < c->rows; ++r)
        for (int64_t i = 0; i < k; ++i) {
            const tlcmplx v = _tlmx_peek(c, r, i);
            const tlcmplx z = polar(v.re, v.im);
            if (table && i == 0) {
                _tlmx_store(out, r, 0, {z.re, 0.0}); /* the axis keeps its sign */
                continue;
            }
            const int64_t at = table ? 2 * i - 1 : 2 * i;
            _tlmx_store(out, r, at, {z.re, 0.0});
            _tlmx_store(out, r, at + 1, {z.im, 0.0});
        }
    return out;
}

tlmx *tlmx_convert_ri2caph(tlmx *ri)
{
    if (!ri || ri->cmplx)
        return nullptr;
    tlmx *c = tlmx_2c(ri);
    tlmx_convert_cri2caph(c);
    return c;
}

tlmx *tlmx_convert_ri2aph(tlmx *ri, int64_t unwrap)
{
    if (!ri || ri->cmplx || ri->cols % 2 == 0)
        return nullptr;
    tl::owned<tlmx> c(tlmx_convert_ri2caph(ri));
    if (!c)
        return nullptr;
    if (unwrap)
        tlmx_unwrap(c.get(), 1);
    return _tlmx_caph2aph(c.get());
}

tlmx *tlmx_convert_aph2ri(tlmx *aph)
{
    if (!aph)
        return nullptr;
    tl::owned<tlmx> c(tlmx_2c(aph));
    return c ? tlmx_convert_caph2ri(c.get(), aph->cols % 2) : nullptr;
}

/* ---- magnitudes given phases ---- */

tlmx *_tlmx_convert_mag2cri(tlmx *mag, int64_t table, double span)
{
    if (!mag)
        return nullptr;
    tlmx *out = tlmx_newlpk(mag->rows, mag->cols, 1, nullptr);
    if (!out)
        return nullptr;
    const double step = span / static_cast<double>(mag->rows);
    const int64_t first = table ? 1 : 0;
    if (table)
        for (int64_t r = 0; r < mag->rows; ++r)
            _tlmx_store(out, r, 0, _tlmx_peek(mag, r, 0));
    for (int64_t c = first; c < mag->cols; ++c) {
        double a = 0.0; /* accumulated, row by row */
        for (int64_t r = 0; r < mag->rows; ++r) {
            _tlmx_store(out, r, c, polar(_tlmx_peek(mag, r, c).re, a));
            a += step;
        }
    }
    return out;
}

tlmx *tlmx_convert_mag2cri(tlmx *mag, int64_t table)
{
    return _tlmx_convert_mag2cri(mag, table, tl::pi);
}

tlmx *_tlmx_convert_mag2ri(tlmx *mag, int64_t table, double span)
{
    tl::owned<tlmx> c(_tlmx_convert_mag2cri(mag, table, span));
    return c ? tlmxtbl_2r(c.get(), table) : nullptr;
}

tlmx *tlmx_convert_mag2ri(tlmx *mag, int64_t table)
{
    return _tlmx_convert_mag2ri(mag, table, tl::pi);
}

tlmx *tlmx_convert_mag2caph(tlmx *mag, int64_t table)
{
    tlmx *c = tlmx_convert_mag2cri(mag, table);
    tlmx_convert_cri2caph(c);
    return c;
}
