/* tlmx: factor and solve through sparse storage, re-initialisation, and the sparse inverse. */
#include <cstring>

#include "tlmx.h"
#include "tlmx_internal.h"
#include "tlmx_lapack_cxx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "wkqsparse.h"

namespace {

wkqSpMatrix *handle(const tlmx *m)
{
    return static_cast<wkqSpMatrix *>(m->data);
}

/* Solves the real matrix a for each part of the complex column x (n interleaved pairs). */
bool solve_parts(tlmx *a, double *x, double *part)
{
    const int64_t n = a->rows;
    // Pass 0 takes the real parts and pass 1 the imaginary ones. The first pass writes back only
    // the even slots of x, so the second still reads the original imaginary right-hand side.
    for (int64_t k = 0; k < 2; k++) {
        for (int64_t r = 0; r < n; r++)
            part[r] = x[2 * r + k];
        if (!tlmx_solve(a, part))
            return false;
        for (int64_t r = 0; r < n; r++)
            x[2 * r + k] = part[r];
    }
    return true;
}

} // namespace

// Converts m to sparse storage in place and factors it only while the factored flag is clear, so
// repeated solves reuse the same factors. A result above zero counts as failure and leaves the
// flag clear.
int64_t tlmx_factor(tlmx *m)
{
    if (!m || m->rows != m->cols || !_tlmx_convert(m, TLMX_SPARSE))
        return 0;
    if (m->factored)
        return 1;
    if (wkq_spFactor(handle(m)) > 0)
        return 0;
    m->factored = 1;
    return 1;
}

int64_t tlmx_solve(tlmx *m, double *rhs)
{
    if (!m || !rhs || !tlmx_factor(m))
        return 0;
    return wkq_spSolve(handle(m), rhs, rhs) > 0 ? 0 : 1;
}

int64_t tlmx_solverhs(tlmx *a, tlmx *b, int64_t pad)
{
    // A complex matrix needs a complex b: the solution overwrites b, and a real one has no room
    // for imaginary parts.
    if (!a || !b || a->rows != a->cols || (a->cmplx && !b->cmplx))
        return 0;
    // The growth call is given last indices, not sizes: with 5 rows in a and a 3 x 2 b it passes 4
    // and 1.
    if (pad && b->rows < a->rows && !_tlmx_grow(b, a->rows - 1, b->cols - 1))
        return 0;
    if (b->rows != a->rows || !_tlmx_convert(a, TLMX_SPARSE) || !_tlmx_lpka(b))
        return 0;
    const int64_t n = a->rows;
    /* A real matrix solves a complex right-hand side's real and imaginary parts apart. */
    const bool split = b->cmplx && !a->cmplx;
    auto part = tl::calloc_array<double>(split ? n : 0);
    if (!part)
        return 0;
    _tlmx_dropcaches(b);
    for (int64_t c = 0; c < b->cols; c++) {
        double *x = _tlmx_colvec(b, c);
        if (!(split ? solve_parts(a, x, part.get()) : tlmx_solve(a, x)))
            return 0;
    }
    return 1;
}

int64_t tlmx_init(tlmx *m)
{
    if (!m || !m->data)
        return 0;
    _tlmx_dropcaches(m);
    tlDestroy(m->spdata);
    m->spdata = nullptr;
    if (m->kind == TLMX_SPARSE) {
        wkq_spInitialize(handle(m), nullptr);
    } else {
        if (!_tlmx_lpka(m))
            return 0;
        std::memset(m->data, 0, (m->cmplx ? 16 : 8) * m->rows * m->cols);
    }
    m->factored = 0;
    return 1;
}

int64_t invspmx(tlmx *m)
{
    if (!tlmx_factor(m))
        return 0;
    const int64_t n = m->rows;
    const int64_t step = m->cmplx ? 2 : 1;
    auto x = tl::calloc_array<double>(2 * n);
    wkqSpMatrix *inv = wkq_spCreate(n, m->cmplx, nullptr);
    if (!x || !inv) {
        wkq_spDestroy(inv);
        return 0;
    }
    for (int64_t i = 0; i < n; i++) {
        // The solve overwrites x with a column of the inverse, so the unit vector is built afresh
        // for each i.
        std::memset(x.get(), 0, sizeof(double) * 2 * n);
        x[step * i] = 1;
        if (wkq_spSolve(handle(m), x.get(), x.get()) > 0) {
            wkq_spDestroy(inv);
            return 0;
        }
        for (int64_t r = 0; r < n; r++) {
            double *e = wkq_spGetElement(inv, r + 1, i + 1);
            if (!e) {
                wkq_spDestroy(inv);
                return 0;
            }
            std::memcpy(e, x.get() + step * r, sizeof(double) * step);
        }
    }
    // The old matrix must live until here because every column above is solved with its factors.
    // The flag is cleared below since inv holds plain values, not factors.
    _tlmx_dropcaches(m);
    wkq_spDestroy(handle(m));
    m->data = inv;
    m->factored = 0;
    return 1;
}
