/* tlmx: factorisations, decompositions and solves (tlmx_spsolve.cpp, tlmx_decomp.cpp,
   tlmx_lsq.cpp). Kept apart until it joins tlmx.h. */
#ifndef TLMX_LAPACK_DECLS_H
#define TLMX_LAPACK_DECLS_H

#include "tlmx.h"

TL_BEGIN_DECLS

/* ------------------------------------------------------------------------------------------ */
/* Sparse-storage factor and solve                                                             */
/* ------------------------------------------------------------------------------------------ */
/* These convert their square matrix to sparse storage in place and keep its factors there. A
   factored matrix is not factored again: values written after the factorisation are used only
   after tlmx_init, reloading and a new factorisation. */

/* 1 when m is factored (now or before); 0 for NULL, a non-square or singular matrix. */
TLAPI int64_t tlmx_factor(tlmx *m);
/* Solves m x = rhs in place (rhs: rows doubles, or rows (re, im) pairs when m is complex),
   factoring m first when needed; 1 on success. */
TLAPI int64_t tlmx_solve(tlmx *m, double *rhs);
/* Replaces every column of b by the solution of a x = column; b ends in lpk storage. With `pad`
   set, a b shorter than a is first extended with zero rows. A complex a with a real b is refused;
   a real a with a complex b solves real and imaginary parts apart. 1 when every column is
   solved; on failure the earlier columns stay solved. */
TLAPI int64_t tlmx_solverhs(tlmx *a, tlmx *b, int64_t pad);
/* Zeroes m and clears its factorisation, caches and S-parameter data; table storage becomes lpk
   storage. 1, or 0 for NULL or a matrix without data. */
TLAPI int64_t tlmx_init(tlmx *m);
/* Replaces the square matrix m by its inverse through the sparse factors; m ends in sparse
   storage, unfactored. 1, or 0 with m's values unchanged (singular, or memory short). */
TLAPI int64_t invspmx(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Decompositions and matrix functions                                                         */
/* ------------------------------------------------------------------------------------------ */
/* Decompositions are cached on the source matrix until its next write, re-initialisation,
   conversion or destruction. Matrices handed out from a cache belong to it: do not destroy them
   or keep them past the next change of the source. */

/* Singular value decomposition A = U x S x VT of an m x n matrix, mn = min(m, n):
   U  m x n, complex as A: the first n left singular vectors (m >= n), or all m followed by
      n - m zero columns (m < n);
   S  n x n, real: the singular values, descending, at (i, i) for i < mn, 0 elsewhere;
   VT n x n, complex as A: the conjugate transpose of the right singular vectors. */
typedef struct tlmxsvd {
    tlObj hdr;
    tlmx *u;
    tlmx *s;
    tlmx *vt;
} tlmxsvd;

/* The SVD of m (converted to lpk storage first), computed on the first request; NULL for NULL,
   a matrix with a non-finite element, or when the decomposition fails. */
TLAPI tlmxsvd *getsvd(tlmx *m);
TLAPI tlmx *tlmx_svdu(tlmx *m);
TLAPI tlmx *tlmx_svds(tlmx *m);
TLAPI tlmx *tlmx_svdvt(tlmx *m);

/* Eigen decomposition A = V x D x W of a square matrix (complex n x n lpk results):
   D: eigenvalue i at (i, i); V: the right eigenvectors, column i for eigenvalue i, each of norm 1
   with its largest component real; W: the inverse of V. NULL for NULL, a non-square matrix or a
   failed decomposition; tlmx_eigvecinv is NULL also when V is singular (a defective matrix). */
TLAPI tlmx *tlmx_eigval(tlmx *m);
TLAPI tlmx *tlmx_eigvec(tlmx *m);
TLAPI tlmx *tlmx_eigvecinv(tlmx *m);

/* New complex matrix V x f(D) x W, f applied to each eigenvalue: exp, natural and decimal
   logarithm (principal branches), power with a complex or real exponent. NULL when a step
   fails. */
TLAPI tlmx *tlmx_exp(tlmx *m);
TLAPI tlmx *tlmx_log(tlmx *m);
TLAPI tlmx *tlmx_log10(tlmx *m);
TLAPI tlmx *tlmx_cpow(tlmx *m, tlcmplx p);
TLAPI tlmx *tlmx_pow(tlmx *m, double p);

/* ------------------------------------------------------------------------------------------ */
/* Least squares and LU solves                                                                 */
/* ------------------------------------------------------------------------------------------ */
/* Operands are converted in place to lpk storage; real and complex operands must agree unless
   said otherwise. Non-finite elements are refused. */

/* Least squares (rows(op(A)) >= cols(op(A))) or minimum norm solution of op(A) X = B in place,
   op given by trans: "N" (also for NULL), "T" (real) or "C" (complex). B holds rows(op(A)) rows
   on entry and is grown with zero rows to max(rows(A), cols(A)) rows; on return its first
   cols(op(A)) rows hold X and A holds LAPACK's QR or LQ factors. 1 on success; 0 for bad
   arguments or a rank-deficient A. */
TLAPI int64_t _tlmx_lsq(tlmx *a, tlmx *b, const char *trans);
/* New cols(A) x cols(B) solution of A X = B by least squares (svd 0) or through the pseudo-
   inverse (svd non-zero), A and B unchanged; NULL on failure. With `resid`, *resid receives a
   new real cols(B) x 1 column rating the fit of each column over rows start.. of B (relative
   magnitude error, root mean square over rows(A), divided by the column's magnitude range), or
   NULL when it cannot be made; the solution is returned either way. */
TLAPI tlmx *tlmx_lsqgetsol2(tlmx *a, tlmx *b, tlmx **resid, int64_t start, int64_t svd);
TLAPI tlmx *tlmx_lsqgetsol(tlmx *a, tlmx *b, tlmx **resid, int64_t start);

/* LU factors of A in place (once: a factored matrix is kept as it is); 1 when A holds them. */
TLAPI int64_t _tlmx_lufac(tlmx *a);
/* Replaces the square A by its inverse from its LU factors (factoring first when needed);
   1 on success, and A is no longer factored. */
TLAPI int64_t _tlmx_lufacinv(tlmx *a);
/* Replaces the square matrix m by its inverse, in its own storage kind (table storage ends in
   lpk storage); 1 on success, 0 with m's values unchanged for a singular matrix. */
TLAPI int64_t tlmx_inv(tlmx *m);
/* Replaces B (rows(A) x k) by the solution of op(A) X = B from A's LU factors (factoring A
   when needed; A stays factored). op is A's transposition character. 1 on success. */
TLAPI int64_t _tlmx_lufacsolve(tlmx *a, tlmx *b);
/* Replaces B by the solution of A X = B: square A by an LU solve (A is left holding LU factors,
   unmarked), other shapes by _tlmx_lsq. 1 on success. */
TLAPI int64_t _tlmx_lusolve(tlmx *a, tlmx *b);
/* Largest over smallest singular value; -1.0 when no SVD can be had (infinite when singular). */
TLAPI double _tlmx_cond(tlmx *a);
/* New pseudo-inverse (cols(A) x rows(A)) from A's SVD; singular values of exactly 0 are left
   out. NULL on failure. */
TLAPI tlmx *_tlmx_svdinv(tlmx *a);
/* Replaces B (rows(A) x k) by pinv(A) x B; like _tlmx_lsq, B is grown to cols(A) rows when A
   has more columns than rows. A real A takes a complex B; a complex A refuses a real B. 1 on
   success, 0 with B unchanged on failure. */
TLAPI int64_t _tlmx_svdsolve(tlmx *a, tlmx *b);

TL_END_DECLS

#endif
