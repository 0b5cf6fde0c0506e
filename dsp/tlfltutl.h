/* tlfltutl: polynomials, their roots and partial fractions.

   Dense polynomial: a one-column tlmx (real or complex), row k the coefficient of power k
   (ascending powers). Sparse polynomial: a two-column tlmx of rows (coefficient, power), the power
   a whole number held in a double (truncated), powers ascending; a one-column matrix handed to a
   sparse operation is taken as dense. Root list: a one-column tlmx of roots.

   Results are new lpk matrices owned by the caller, or NULL; they are complex when an input is.
   Sparse results drop the terms whose coefficient magnitude is 1e-20 or less. Powers must lie in
   0 .. TLFLT_MAX_POWER: a sparse polynomial with any other power is refused. */
#ifndef TLFLTUTL_H
#define TLFLTUTL_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* Largest power a sparse polynomial may hold (it sizes dense copies and filter histories). */
#define TLFLT_MAX_POWER 1048576

/* N / D by long division: returns the remainder and stores the quotient through `quotient` (or
   releases it when that is NULL). Zero high-order coefficients of D are dropped first. Both are
   trimmed of zero high-order rows and are NULL when nothing is left: the remainder after an
   exact division, the quotient when N has a lower degree than D (the remainder is then N).
   NULL (quotient NULL) for a missing N or D, or a D whose coefficients are all 0. */
TLAPI tlmx *tlflt_polydiv(tlmx *n, tlmx *d, tlmx **quotient);
/* p * q (rows(p) + rows(q) - 1 rows); p + q (as many rows as the longer). NULL when either is
   missing. */
TLAPI tlmx *tlflt_polymul(tlmx *p, tlmx *q);
TLAPI tlmx *tlflt_polyadd(tlmx *p, tlmx *q);

/* N1/D1 + N2/D2 = (N1 D2 + N2 D1) / (D1 D2); a missing denominator counts as 1, a missing
   numerator contributes nothing. The results go to `num` and `den` (released when NULL).
   1, or 0 (outs NULL) when both numerators are missing, or a coefficient given or made is not
   finite. The sparse form takes and gives sparse polynomials (a sum that is all zero gives a
   NULL numerator). */
TLAPI int64_t tlflt_ratfunc_add(tlmx *n1, tlmx *d1, tlmx *n2, tlmx *d2, tlmx **num, tlmx **den);
TLAPI int64_t tlflt_sparse_ratfunc_add(tlmx *n1, tlmx *d1, tlmx *n2, tlmx *d2, tlmx **num,
                                       tlmx **den);

/* Dense form of a sparse polynomial: highest power + 1 rows, a later term of the same power
   overwriting an earlier one. A one-column matrix gives a copy of it. NULL for NULL or a refused
   power. */
TLAPI tlmx *tlflt_sparse_poly_2_std_poly(tlmx *sparse);
/* Sparse form of column 0: a row (c_k, k) for each coefficient with |c_k| > |threshold| or not
   a number; NULL when none is. */
TLAPI tlmx *tlflt_std_poly_2_sparse_poly(tlmx *dense, double threshold);
/* Sparse rows (c_i, d + s * i) of column 0, zero coefficients kept. NULL for NULL or when a
   power falls outside 0 .. TLFLT_MAX_POWER. */
TLAPI tlmx *tlflt_polyspec_2_sparse_poly(tlmx *column, int64_t d, int64_t s);
/* Product and sum of sparse polynomials, through their dense forms. NULL when either is missing
   or refused, or when nothing is left above 1e-20. */
TLAPI tlmx *tlflt_sparse_poly_mul(tlmx *p, tlmx *q);
TLAPI tlmx *tlflt_sparse_poly_add(tlmx *p, tlmx *q);

/* Monic polynomial prod (x - r_k) of the root list: n + 1 rows, row n = 1. NULL for NULL. */
TLAPI tlmx *tlroots2coeff(tlmx *roots);
/* Complex list of the roots of a dense polynomial (eigenvalues of its companion matrix), largest
   magnitude first, equal magnitudes in eigenvalue order. Zero high-order coefficients are dropped
   first; NULL when the degree is then below 1, or a coefficient is not finite. */
TLAPI tlmx *tlflt_polyroots(tlmx *p);
/* Partial fractions of N / D = direct + sum_i r_i / (a_n (s - p_i)), a_n the leading coefficient
   of D (the residues are those of D made monic). Returns the residues (complex, in the order of
   the poles; with one pole the remainder N mod D, 0 after an exact division; NULL without
   poles); the poles (tlflt_polyroots of D) and the direct term (quotient N / D) go to the
   outs when given. NULL with both outs NULL for a missing N or D, for repeated poles (roots
   closer than rounding can separate: points between them are zeros of D with its coefficients
   changed by 1e-10 relative), or when a residue is not finite. */
TLAPI tlmx *tlflt_rpk(tlmx *n, tlmx *d, tlmx **poles, tlmx **direct);
/* tlflt_rpk of prod (s - zeros) / prod (s - poles). */
TLAPI tlmx *tlflt_rpk2(tlmx *poles, tlmx *zeros, tlmx **poles_out, tlmx **direct);

TL_END_DECLS

#ifdef __cplusplus
#include <complex>
#include <vector>

/* Polynomial kernels shared by the signal-processing modules (not exported). Vectors may throw
   std::bad_alloc: callers run them under tl::guarded. */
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

#endif
