/* Polynomial kernels shared by the signal-processing modules and the models (C++; nothing here is
   exported). */
#ifndef TLFLTUTL_CXX_H
#define TLFLTUTL_CXX_H

#include <complex>
#include <vector>

#include "tlfltutl.h"
#include "tlmx_cxx.h"

/* Vectors may throw std::bad_alloc: callers run them under tl::guarded. */
namespace tlfltutl {

using cplx = std::complex<double>;
/* Dense polynomial, ascending powers; also a list of roots. */
using Poly = std::vector<cplx>;

/* Column 0 of m as a polynomial; empty for NULL. */
Poly column(tlmx *m);
/* m read as a polynomial: dense when it has one column, else sparse rows (coefficient, power)
   placed into a dense vector. false for NULL or a refused power. */
bool dense(tlmx *m, Poly &out);
/* Power held in a double, truncated; false outside 0 .. TLFLT_MAX_POWER. */
bool power(double p, int64_t *out);
/* New one-column matrix; NULL for an empty p or when memory runs out. */
tlmx *new_column(const Poly &p, bool cmplx);
/* New sparse matrix of the terms above |threshold|; NULL when none is. */
tlmx *new_sparse(const Poly &p, double threshold, bool cmplx);
/* p without zero high-order coefficients (NaN counts as non-zero); empty when all are 0. */
Poly trim(Poly p);
cplx eval(const Poly &p, cplx s);
Poly mul(const Poly &p, const Poly &q);
Poly add(const Poly &p, const Poly &q);
/* Monic polynomial prod (x - r_k). */
Poly from_roots(const Poly &roots);
/* Roots of trim(p), largest magnitude first; false when the degree is below 1 or the eigenvalues
   cannot be had. */
bool roots(const Poly &p, Poly &out);

/* New real two-column table of a response on n points of the unit circle (512 for n < 1): row i
   holds the real and imaginary parts of h(w) at the angle w = i * top / n. NULL when memory is
   short. */
template <class Response>
tlmx *unit_circle_table(int64_t n, double top, Response &&h)
{
    if (n < 1)
        n = 512;
    double *re = nullptr, *im = nullptr;
    tlmx *t = tl::new_column_pair(n, &re, &im);
    if (!t)
        return nullptr;
    for (int64_t i = 0; i < n; ++i) {
        const cplx v = h(static_cast<double>(i) * top / static_cast<double>(n));
        re[i] = v.real();
        im[i] = v.imag();
    }
    return t;
}

} // namespace tlfltutl

#endif
