/* Cyclic rotation of rows and columns, the spectrum flags, and the element store that the
   reshaping operations (rotation, layouts, sorting, padding) write their results with. */
#include "tlmx.h"
#include "tlmx_cxx.h"
#include "tlmx_internal.h"

namespace {

/* `mxrot`: copy of m with its rows (byrows) or columns rotated by k. */
tlmx *mxrot(tlmx *m, int64_t k, bool byrows)
{
    if (!m)
        return nullptr;
    const int64_t n = byrows ? m->rows : m->cols;
    const int64_t other = byrows ? m->cols : m->rows;
    /* One remainder for any k: a huge negative k needs no loop of additions. */
    const int64_t shift = ((k % n) + n) % n;
    tlmx *out = tlmx_dup(m);
    if (!out)
        return nullptr;
    for (int64_t j = 0; j < n; ++j) {
        const int64_t to = (j + shift) % n;
        for (int64_t e = 0; e < other; ++e) {
            const tlcmplx v = byrows ? _tlmx_peek(m, j, e) : _tlmx_peek(m, e, j);
            const int64_t ok = byrows ? _tlmx_store(out, to, e, v) : _tlmx_store(out, e, to, v);
            if (!ok) {
                tlDestroy(out);
                return nullptr;
            }
        }
    }
    return out;
}

} // namespace

int64_t _tlmx_store(tlmx *m, int64_t row, int64_t col, tlcmplx v)
{
    const bool zero = v.re == 0.0 && v.im == 0.0;
    double *p = _tlmx_slot(m, row, col, zero ? 0 : 1);
    if (!p)
        return (zero && m && row >= 0 && col >= 0 && row < m->rows && col < m->cols) ? 1 : 0;
    p[0] = v.re;
    if (m->cmplx)
        p[1] = v.im;
    return 1;
}

tlmx *tlmx_rrot(tlmx *m, int64_t k)
{
    return mxrot(m, k, true);
}

tlmx *tlmx_crot(tlmx *m, int64_t k)
{
    return mxrot(m, k, false);
}

int64_t _tlmx_setfftdir(tlmx *m, int64_t dir)
{
    if (!m)
        return -1;
    const int64_t old = m->fftdir;
    m->fftdir = static_cast<int8_t>(static_cast<uint8_t>(dir & 0xff));
    return old;
}

int64_t _tlmx_fftdir(tlmx *m)
{
    return m ? m->fftdir : -1;
}

void _tlmx_fftset2sided(tlmx *m)
{
    if (m)
        m->twosided = 1;
}

int64_t _tlmx_fftis2sided(tlmx *m)
{
    return m ? m->twosided : 0;
}
