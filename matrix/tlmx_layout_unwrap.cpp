/* Phase unwrapping of magnitude/phase (caph) matrices, and the resampling and extrapolation of
   ri tables through magnitude and unwrapped phase. */
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"

#include <cmath>

namespace {



/* Adds d to the phase of element (r, c). */
void add_phase(tlmx *m, int64_t r, int64_t c, double d)
{
    if (d == 0.0)
        return;
    const tlcmplx v = _tlmx_peek(m, r, c);
    _tlmx_store(m, r, c, {v.re, v.im + d});
}

/* A real ri table with its axis column, and a row count to make. */
bool ri_table_ok(const tlmx *t, int64_t n)
{
    return t && !t->cmplx && t->cols % 2 == 1 && n > 0;
}

/* Magnitude and phase of the (re, im) pair at columns (i, i + 1) of row r. */
tlcmplx pair_maph(tlmx *m, int64_t r, int64_t i)
{
    const tlcmplx z{_tlmx_peek(m, r, i).re, _tlmx_peek(m, r, i + 1).re};
    return {tlcmplx_mag(z), tlcmplx_ph(z)};
}

void put_pair(tlmx *m, int64_t r, int64_t i, double mag, double ph)
{
    _tlmx_store(m, r, i, {mag * std::cos(ph), 0.0});
    _tlmx_store(m, r, i + 1, {mag * std::sin(ph), 0.0});
}

/* Row of `b` on R's rising axis (tlmx_findidx), moved one on when b lies beyond it (strictly,
   or with `or_equal` also on it); clamped to the rows. */
int64_t row_past(tlmx *r, double b, bool or_equal)
{
    int64_t k = tlmx_findidx(r, 0, b);
    if (k < 0)
        k = 0;
    if (k >= r->rows)
        k = r->rows - 1;
    const double axis = _tlmx_peek(r, k, 0).re;
    if (b > axis || (or_equal && b >= axis))
        ++k;
    return k;
}

} // namespace

int64_t _tlmx_unwrap(tlmx *m, double tol, int64_t c)
{
    if (!m || !m->cmplx)
        return 0;
    _tlmx_dropcaches(m);
    for (int64_t col = c < 0 ? 0 : c; col < m->cols; ++col) {
        int64_t k = 0; /* turns so far */
        double prev = _tlmx_peek(m, 0, col).im;
        for (int64_t i = 1; i < m->rows; ++i) {
            const double cur = _tlmx_peek(m, i, col).im; /* before this pass */
            add_phase(m, i - 1, col, 2.0 * tl::pi * static_cast<double>(k));
            if (std::fabs(cur - prev) > tol) {
                if (prev > cur)
                    ++k;
                else if (cur > prev)
                    --k;
            }
            prev = cur;
        }
        add_phase(m, m->rows - 1, col, 2.0 * tl::pi * static_cast<double>(k));
    }
    return 1;
}

int64_t tlmx_unwrap(tlmx *m, int64_t c)
{
    return _tlmx_unwrap(m, tl::pi, c);
}

namespace {

/* The first step of both phase-continuing operations on a ri table: the outs cleared, the table
   checked and converted to complex (magnitude, phase) with its phases unwrapped. NULL for a
   table that cannot be handled or short memory. */
tlmx *unwrapped_caph(tlmx *t, int64_t n, tlmx **first_out, tlmx **second_out)
{
    if (first_out)
        *first_out = nullptr;
    if (second_out)
        *second_out = nullptr;
    if (!ri_table_ok(t, n))
        return nullptr;
    tlmx *c = tlmx_convert_ri2caph(t);
    if (c)
        tlmx_unwrap(c, 1);
    return c;
}

/* The last step of both: the new rows `samples` (axis, then magnitude and phase) as a ri table;
   the unwrapped table and the samples then go to the outs that are given. NULL (the outs left
   clear) when memory is short. */
tlmx *ri_of_samples(tl::owned<tlmx> &caph, tl::owned<tlmx> &samples, tlmx **caph_out,
                    tlmx **samples_out)
{
    tlmx *out = tlmx_convert_caph2ri(samples.get(), 1);
    if (!out)
        return nullptr;
    tl::give(caph_out, caph.release());
    tl::give(samples_out, samples.release());
    return out;
}

} // namespace

tlmx *_tlmx_unwrap_resample_ri(tlmx *t, int64_t n, tlmx **caph, tlmx **resampled)
{
    tl::owned<tlmx> c(unwrapped_caph(t, n, caph, resampled));
    if (!c)
        return nullptr;
    tl::owned<tlmx> s(tlmx_2r_resample(c.get(), n));
    if (!s)
        return nullptr;
    /* The axis is resampled as the real value it is (its magnitude and phase would lose the
       sign between a negative and a positive axis value). */
    const double step = static_cast<double>(t->rows - 1) / static_cast<double>(n - 1);
    for (int64_t j = 0; j < n; ++j) {
        const double p = static_cast<double>(j) * step;
        const int64_t r = static_cast<int64_t>(p);
        const tlcmplx a = _tlmx_colpredict(t, r, 0, p - static_cast<double>(r));
        _tlmx_store(s.get(), j, 0, {tlcmplx_mag(a), tlcmplx_ph(a)});
    }
    return ri_of_samples(c, s, caph, resampled);
}

tlmx *tlmx_unwrap_resample_ri(tlmx *t, int64_t n)
{
    return _tlmx_unwrap_resample_ri(t, n, nullptr, nullptr);
}

tlmx *_tlmx_unwrap_xtrpol_ri(tlmx *t, int64_t n, double x, tlmx **caph, tlmx **samples)
{
    tl::owned<tlmx> c(unwrapped_caph(t, n, caph, samples));
    if (!c)
        return nullptr;
    /* Magnitudes and phases are read against the signed axis. */
    tl::owned<tlmx> a(_tlmx_caph2aph(c.get()));
    if (!a)
        return nullptr;
    /* Samples: one row grown to n rows; axis values i * x / n. */
    tl::owned<tlmx> q(tlmx_newlpk(1, c->cols, 1, nullptr));
    if (!q)
        return nullptr;
    for (int64_t j = 0; j < n; ++j) {
        const double tx = static_cast<double>(j) * x / static_cast<double>(n);
        if (!tlmx_install(q.get(), j, 0, {tx, 0.0}))
            return nullptr;
        for (int64_t i = 1; i < c->cols; ++i) {
            const double mag = _tlmxtbl_predictr(a.get(), tx, 0, 2 * i - 1, 1, nullptr, nullptr);
            const double ph = _tlmxtbl_predictr(a.get(), tx, 0, 2 * i, 1, nullptr, nullptr);
            if (!tlmx_install(q.get(), j, i, {mag, ph}))
                return nullptr;
        }
    }
    return ri_of_samples(c, q, caph, samples);
}

tlmx *tlmx_unwrap_xtrapol_ri(tlmx *t, int64_t n, double x)
{
    return _tlmx_unwrap_xtrpol_ri(t, n, x, nullptr, nullptr);
}

tlmx *tlmx_unwrap_xtrapol_ri2(tlmx *t, int64_t n, double x, int64_t hold, const double *limit)
{
    tlmx *r = tlmx_unwrap_xtrapol_ri(t, n, x);
    if (!r || (!hold && !limit))
        return r;
    const double b = _tlmx_peek(t, t->rows - 1, 0).re; /* t's last axis value */
    if (hold) {
        const int64_t k = row_past(r, b, false);
        for (int64_t i = 1; k < r->rows && i + 1 < r->cols; i += 2) {
            const double g = pair_maph(r, k, i).re;
            for (int64_t row = k + 1; row < r->rows; ++row)
                put_pair(r, row, i, g, pair_maph(r, row, i).im);
        }
    }
    if (limit) {
        const int64_t k = row_past(r, b, true);
        for (int64_t i = 1; i + 1 < r->cols; i += 2)
            for (int64_t row = k + 1; row < r->rows; ++row) {
                const tlcmplx v = pair_maph(r, row, i);
                if (v.re > *limit)
                    put_pair(r, row, i, *limit, v.im);
            }
    }
    return r;
}
