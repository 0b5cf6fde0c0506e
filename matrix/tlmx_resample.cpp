/* Rows as evenly spaced samples: column prediction between rows, resampling, access at a
   fractional position and the normalised index vector. */
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"

#include <cmath>

namespace {

/* Row number of position p, or -1 when p is not a finite value that an int64_t can hold (the
   truncation would be undefined); p's fraction goes to *t. */
bool row_of(double p, int64_t *row, double *t)
{
    if (!(std::fabs(p) < 0x1p62))
        return false;
    *row = static_cast<int64_t>(p);
    *t = p - static_cast<double>(*row);
    return true;
}

/* `normalize`: copy of p with each column mapped by its magnitude extremes to 0 .. 1; the copy
   takes the extremes as its min/max companion. */
tlmx *normalize(tlmx *p)
{
    tlmx *mm = _tlmx_minmax(p, comparecmag);
    if (!mm)
        return nullptr;
    tlmx *n = tlmx_newlpk(p->rows, p->cols, p->cmplx, nullptr);
    if (!n) {
        tlDestroy(mm);
        return nullptr;
    }
    _tlmx_installminmax(n, mm);
    for (int64_t i = 0; i < p->cols; ++i) {
        const tlcmplx lo{_tlmx_peek(mm, 0, i).re, 0.0};
        const tlcmplx span = tlcmplx_sub({_tlmx_peek(mm, 1, i).re, 0.0}, lo);
        for (int64_t j = 0; j < p->rows; ++j) {
            /* A column of one magnitude has no range: every element sits at its start. */
            const tlcmplx v = tlcmplx_IsZero(span)
                                  ? tlcmplx{0.0, 0.0}
                                  : tlcmplx_div(tlcmplx_sub(_tlmx_peek(p, j, i), lo), span);
            _tlmx_store(n, j, i, v);
        }
    }
    return n;
}

} // namespace

tlcmplx _tlmx_colpredict(tlmx *m, int64_t r, int64_t c, double t)
{
    const int64_t rows = tlmx_rowsize(m);
    const tlcmplx v = (r >= 0 && r < rows) ? _tlmx_peek(m, r, c) : tlcmplx{0.0, 0.0};
    /* r - 1 and r + 1 cannot overflow for a row near the limits: those rows are outside. */
    const int64_t n = t < 0.0 ? (r > INT64_MIN ? r - 1 : -1) : (r < INT64_MAX ? r + 1 : rows);
    if (t == 0.0 || rows < 2 || n < 0 || n >= rows)
        return v;
    const tlcmplx w = _tlmx_peek(m, n, c);
    return {v.re + (w.re - v.re) * t, v.im + (w.im - v.im) * t};
}

tlmx *tlmx_resample(tlmx *m, int64_t n, int64_t mode)
{
    if (!m || n <= 1 || m->rows <= 1)
        return nullptr;
    tlmx *out = tlmx_newlpk(n, m->cols, m->cmplx, nullptr);
    if (!out)
        return nullptr;
    const double s = static_cast<double>(m->rows - 1) / static_cast<double>(n - 1);
    for (int64_t i = 0; i < m->cols; ++i) {
        const bool scaled = mode == -1 || (mode != 0 && mode != i);
        /* Positions are j * s, counted by j: a step too small to move a running sum cannot
           stall the loop. */
        for (int64_t j = 0; j < n; ++j) {
            const double p = static_cast<double>(j) * s;
            const int64_t r = static_cast<int64_t>(p);
            tlcmplx v = _tlmx_colpredict(m, r, i, p - static_cast<double>(r));
            if (scaled)
                v = {v.re * s, v.im * s};
            _tlmx_store(out, j, i, v);
        }
    }
    return out;
}

tlcmplx tlmx_cvaldim(tlmx *m, double f, int64_t c)
{
    if (!m)
        return {0.0, 0.0};
    int64_t r = 0;
    double t = 0.0;
    if (!row_of(static_cast<double>(m->rows - 1) * f, &r, &t))
        return {0.0, 0.0}; /* far outside the column, or not a position */
    return _tlmx_colpredict(m, r, c, t);
}

double tlmx_valdim(tlmx *m, double f, int64_t c)
{
    return tlmx_cvaldim(m, f, c).re;
}

void tlmx_installdim(tlmx *m, double f, int64_t c, tlcmplx v)
{
    if (!m)
        return;
    int64_t r = 0;
    double t = 0.0;
    if (row_of(f * static_cast<double>(m->rows - 1), &r, &t))
        tlmx_install(m, r, c, v);
}

tlmx *_tlmx_install_dimidxvec(tlmx *m, tlmx *p)
{
    if (!m || !p)
        return m;
    tlmx *n = normalize(p);
    if (!n)
        return nullptr;
    tlDestroy(m->idxvec);
    m->idxvec = n;
    return n;
}

int64_t _tlmx_idxdim(tlmx *m, double *f)
{
    if (!m || !m->idxvec || !f)
        return 0;
    *f = tlcmplx_mag(tlmx_cvaldim(m->idxvec, *f, 0));
    return 1;
}
