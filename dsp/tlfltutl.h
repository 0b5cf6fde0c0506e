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
   that rounding cannot separate: points between them are zeros of D with its coefficients
   changed by 8 n eps relative, n the degree of D, or by twice the change the computed poles
   themselves need when that is more; evenly spaced clusters of 2, 3 and 4 poles merge below
   relative spacings of about 2e-7, 5e-5 and 6e-4, and m poles further apart, at relative
   spacing h, keep residues good to about eps / h^m), or when a residue is not finite. */
TLAPI tlmx *tlflt_rpk(tlmx *n, tlmx *d, tlmx **poles, tlmx **direct);
/* tlflt_rpk of prod (s - zeros) / prod (s - poles). */
TLAPI tlmx *tlflt_rpk2(tlmx *poles, tlmx *zeros, tlmx **poles_out, tlmx **direct);

TL_END_DECLS

#endif
