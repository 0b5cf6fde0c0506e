/* The library's LAPACK call layer (private to the library; C++ only).

   Each function calls one reference LAPACK routine on caller-owned column-major arrays: real
   arrays are doubles, complex arrays interleaved (re, im) pairs, which is LAPACK's double complex
   and std::complex<double>. Every argument is checked before the call, so LAPACK's own argument
   check (which prints to standard output or ends the process) never fires: sizes must lie in
   0 .. INT32_MAX (LAPACK integers are 32-bit), leading dimensions must cover the rows, arrays
   must be present and no array may hold more than INT32_MAX entries; input matrices must be
   finite. Work arrays are allocated and released inside each call. Arrays that the routine
   overwrites are overwritten: callers copy what they still need. */
#ifndef TLMX_LAPACK_CXX_H
#define TLMX_LAPACK_CXX_H

#include <algorithm>
#include <complex>
#include <cstdint>

#include "tlobj.h"

namespace tl::lapack {

using cdouble = std::complex<double>;

/* Result of a call: 0 success; > 0 LAPACK's numerical failure (singular factor, rank deficiency,
   no convergence); kBadArg: an argument was refused and LAPACK was not called; kNoMemory: a work
   array could not be allocated. */
constexpr int64_t kBadArg = -1;
constexpr int64_t kNoMemory = -2;

/* Least squares or minimum norm solution of op(A) X = B (xGELS). trans is 'N', or 'T' (real) /
   'C' (complex). A is m x n; B holds nrhs columns of ldb >= max(1, m, n) rows: on entry the
   right-hand sides in rows 0 .. rows(op(A))-1, on return the solution in rows 0 .. cols(op(A))-1. */
int64_t gels(char trans, int64_t m, int64_t n, int64_t nrhs, double *a, int64_t lda, double *b,
             int64_t ldb);
int64_t gels(char trans, int64_t m, int64_t n, int64_t nrhs, cdouble *a, int64_t lda, cdouble *b,
             int64_t ldb);

/* LU factorisation of the m x n matrix A in place (xGETRF); ipiv receives min(m, n) 1-based
   pivot indices. */
int64_t getrf(int64_t m, int64_t n, double *a, int64_t lda, int32_t *ipiv);
int64_t getrf(int64_t m, int64_t n, cdouble *a, int64_t lda, int32_t *ipiv);

/* Inverse from the LU factors of getrf, in place (xGETRI). */
int64_t getri(int64_t n, double *a, int64_t lda, const int32_t *ipiv);
int64_t getri(int64_t n, cdouble *a, int64_t lda, const int32_t *ipiv);

/* Solves op(A) X = B with the LU factors of getrf (xGETRS); trans 'N', 'T' or 'C'. */
int64_t getrs(char trans, int64_t n, int64_t nrhs, const double *a, int64_t lda,
              const int32_t *ipiv, double *b, int64_t ldb);
int64_t getrs(char trans, int64_t n, int64_t nrhs, const cdouble *a, int64_t lda,
              const int32_t *ipiv, cdouble *b, int64_t ldb);

/* Solves A X = B (xGESV): A is overwritten by its LU factors, ipiv receives n pivots, B the
   solution. */
int64_t gesv(int64_t n, int64_t nrhs, double *a, int64_t lda, int32_t *ipiv, double *b,
             int64_t ldb);
int64_t gesv(int64_t n, int64_t nrhs, cdouble *a, int64_t lda, int32_t *ipiv, cdouble *b,
             int64_t ldb);

/* Full singular value decomposition A = U S VT (xGESDD, jobz "A"). A (m x n) is destroyed;
   s receives min(m, n) values, descending; u is m x m (ldu >= m), vt n x n (ldvt >= n). */
int64_t gesdd(int64_t m, int64_t n, double *a, int64_t lda, double *s, double *u, int64_t ldu,
              double *vt, int64_t ldvt);
int64_t gesdd(int64_t m, int64_t n, cdouble *a, int64_t lda, double *s, cdouble *u, int64_t ldu,
              cdouble *vt, int64_t ldvt);

/* Eigenvalues w (n) and right eigenvectors vr (n x n, columns of unit norm with the largest
   component real) of the n x n matrix A, which is destroyed (ZGEEV, jobvl "N", jobvr "V"). */
int64_t geev(int64_t n, cdouble *a, int64_t lda, cdouble *w, cdouble *vr, int64_t ldvr);

/* 1 when a rows x cols array can be handed to LAPACK: both sizes in 0 .. INT32_MAX and at most
   INT32_MAX entries. */
bool entries_ok(int64_t rows, int64_t cols);

/* Records that `who` could not allocate its memory (error type "ABORT"). */
void register_abort(const char *who);

} // namespace tl::lapack

#endif
