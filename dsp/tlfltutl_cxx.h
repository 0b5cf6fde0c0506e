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

/* Whether a root is complex: |imaginary part| > 1e-20. */
inline bool iscmplxpz(cplx r) noexcept
{
    return std::abs(r.imag()) > 1e-20;
}

/* Whether b is a's conjugate: within the relative tolerance tol on both parts (the real parts
   of one sign, the imaginary parts of opposite signs), or exactly (equal real parts, negated
   imaginary part) when tol is 0. */
bool isconj(cplx a, cplx b, double tol) noexcept;

/* Index of a root other than k that is root k's conjugate (isconj with tol), or -1; n
   roots, at(i) giving root i. */
template <class At>
int64_t findconj(int64_t n, int64_t k, double tol, At &&at)
{
    if (k < 0 || k >= n)
        return -1;
    const cplx r = at(k);
    for (int64_t i = 0; i < n; ++i)
        if (i != k && isconj(r, at(i), tol))
            return i;
    return -1;
}

/* Where conjugate completion puts the conjugate it adds. */
enum class ConjPlace { after_root, at_end };

/* Conjugate completion of a list of n roots, at(i) giving root i: keep(i, false) for every row
   in order and keep(i, true) for the conjugate of every complex root that has no conjugate
   elsewhere in the list, right after that root or after all rows. The two completions differ on
   purpose: the s-to-z module matches conjugates within 1e-4 and inserts them after their
   roots; the receiver's filter module matches them exactly and appends them. */
template <class At, class Keep>
void complete_conjugates(int64_t n, double tol, ConjPlace where, At &&at, Keep &&keep)
{
    auto lacks = [&](int64_t k) {
        return iscmplxpz(at(k)) && findconj(n, k, tol, at) < 0;
    };
    for (int64_t k = 0; k < n; ++k) {
        keep(k, false);
        if (where == ConjPlace::after_root && lacks(k))
            keep(k, true);
    }
    if (where == ConjPlace::at_end)
        for (int64_t k = 0; k < n; ++k)
            if (lacks(k))
                keep(k, true);
}

/* In place on the n samples of x, the spaced FIR y[a] = sum over i < nb of b[i] x[a - k i]
   (taps k >= 0 samples apart), summed in tap order; worked from the last sample back, so every
   input it reads is still unfiltered. A sample before the start is omitted from the sum when
   `before` is NULL (a filter started from rest), else it reads *before (one started in the
   steady state of that level). */
void spaced_fir(double *x, int64_t n, const double *b, int64_t nb, int64_t k,
                const double *before) noexcept;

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
