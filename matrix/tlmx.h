/* tlmx: the matrix and table type of the library.

   Rows and columns count from 0. A matrix is real (one double per element) or complex (re, im
   pairs), and holds its elements in one of three storage kinds:
     sparse (1)  square only; a sparse-package handle (wkqsparse.h), element (r, c) is the
                 package's (r + 1, c + 1); an element is made on its first access, reads included;
     lpk (2)     dense column-major array, entry r + c * rows; column c is contiguous;
     table (3)   ordered cells (column, then row), made on first access, reads included; a write
                 outside the size of a sparse or lpk matrix turns it into table storage and grows
                 it, the record keeping its address.
   A matrix with an axis in column 0 is used as a table (tlmxtbl).

   Sections of this header, in order, and the files that implement them:
     record and storage kinds .................. tlmx_core.cpp (tree copies: tlmx_trees.cpp)
     element access, symbolic recording ........ tlmx_access.cpp
     arithmetic ................................. tlmx_arith.cpp
     submatrices and column access .............. tlmx_sub.cpp, tlmx_block.cpp
     table lookup and interpolation ............. tlmx_table.cpp
     factorisations, decompositions and solves .. tlmx_spsolve.cpp, tlmx_decomp.cpp, tlmx_lsq.cpp
                                                  (LAPACK calls: tlmx_lapack.cpp)
     rotation, resampling, column prediction .... tlmx_resample.cpp, tlmx_rotate.cpp
     complex layouts, unwrap and conversions .... tlmx_layout.cpp, tlmx_layout_unwrap.cpp
     sorting, extremes and padding .............. tlmx_sort.cpp, tlmx_sort_extremes.cpp,
                                                  tlmx_sort_pad.cpp
     statistics, vectors, user parameters ....... tlmx_stats.cpp, tlmx_rescale.cpp,
                                                  tlmx_vectors.cpp, tlmx_userparam.cpp
     table files and simulator listings ......... tlmx_file.cpp, tlmx_file_rlgc.cpp,
                                                  tlmx_sim.cpp, tlmx_hspice.cpp
     network parameters ......................... tlmx_touch.cpp, tlmx_netparam.cpp,
                                                  tlmx_sparam.cpp
   Names shared by the module's own files are in tlmx_internal.h; helpers shared with the rest of
   the library and the models (not exported) in tlmx_cxx.h, the LAPACK call layer in
   tlmx_lapack_cxx.h. */
#ifndef TLMX_H
#define TLMX_H

#include <stdint.h>
#include "tlcmplx.h"
#include "tlexport.h"
#include "tlobj.h"

TL_BEGIN_DECLS

struct tlTree; /* parameter trees and parameters (foundation) */
struct tlRB; /* red-black trees and their nodes (foundation): the S-parameter lists */
struct tlRBNode;

/* ------------------------------------------------------------------------------------------ */
/* Record and storage kinds                                                                    */
/* ------------------------------------------------------------------------------------------ */

enum {
    TLMX_SPARSE = 1,
    TLMX_LPK = 2,
    TLMX_TABLE = 3
};

/* Interpolation modes of the table lookups. */
enum {
    TLMX_INTERPOL_DEFAULT = 0, /* linear; magnitude/phase for complex tables */
    TLMX_INTERPOL_LINEAR = 1,  /* linear, also for complex tables */
    TLMX_INTERPOL_OFF = 2      /* value of the bracket row with the lower index */
};

/* Type codes (_tlmx_settype): copies of a square matrix so marked copy the whole triangle. */
enum {
    TLMX_TYPE_NONE = 0,
    TLMX_TYPE_UPPER = 1,
    TLMX_TYPE_LOWER = 2
};

/* Every pointer member is owned by the matrix and released with it. */
typedef struct tlmx {
    tlObj hdr;               /* parent = owner given at creation; template code 2 */
    uint32_t kind;           /* TLMX_SPARSE, TLMX_LPK or TLMX_TABLE */
    uint32_t interpol;       /* interpolation mode, 0 at creation */
    uint8_t symbolic;        /* while set, element accesses record their index */
    void *symidx;            /* recorded (row, col) indexes; NULL until the first one */
    int64_t rows;            /* at least 1 */
    int64_t cols;            /* at least 1 */
    uint8_t factored;        /* 1 after a successful factorisation */
    uint8_t cmplx;           /* 1 complex, 0 real */
    void *data;              /* sparse handle, element array or cell table, by kind */
    void *eigcache;          /* eigen decomposition cache (library object), NULL when none */
    void *svdcache;          /* SVD cache (library object), NULL when none */
    struct tlTree *header;   /* column names, one string per column; NULL when none */
    struct tlTree *ddesc;    /* data descriptors ("datadescriptor"); NULL when none */
    int8_t fftdir;           /* FFT direction, 0 at creation */
    struct tlTree *sprowcolmap; /* S-parameter row/column map; NULL */
    void *spdata;            /* S-parameter data (library object, parent = this matrix) */
    uint8_t twosided;        /* two-sided spectrum flag, 0 at creation */
    uint32_t type;           /* TLMX_TYPE_* */
    struct tlmx *minmax;     /* min/max companion */
    struct tlmx *idxvec;     /* index vector */
    void *lupiv;             /* pivots of the last LU factorisation (plain allocation) */
    int64_t npiv;            /* entries of lupiv */
    char lutrans;            /* transposition option of the LU solve, 'N' at creation */
    struct tlTree *userparams; /* user parameters */
} tlmx;

/* A matrix used as a table: column 0 the axis (rising or falling), columns 1.. the data. */
typedef tlmx tlmxtbl;

/* New all-zero lpk matrix; NULL when a size is below 1, rows x cols x element size overflows,
   or memory is short. `cmplx` non-zero selects complex; `owner` becomes the parent. */
TLAPI tlmx *tlmx_newlpk(int64_t rows, int64_t cols, int64_t cmplx, void *owner);
/* As tlmx_newlpk, in sparse storage when rows equals cols. */
TLAPI tlmx *tlmx_new(int64_t rows, int64_t cols, int64_t cmplx, void *owner);
/* New complex (tlmx_new_val) or real (tlmx_new_valr) lpk matrix, every element `v`. */
TLAPI tlmx *tlmx_new_val(int64_t rows, int64_t cols, tlcmplx v);
TLAPI tlmx *tlmx_new_valr(int64_t rows, int64_t cols, double v);

/* Sizes and flags; 0 for NULL, except tlmx_IsSquare(NULL), which is 1 (0 x 0). */
TLAPI int64_t tlmx_rowsize(tlmx *m);
TLAPI int64_t tlmx_colsize(tlmx *m);
TLAPI int64_t tlmx_IsSquare(tlmx *m);
TLAPI int64_t tlmx_IsCmplx(tlmx *m);
TLAPI int64_t tlmx_IsFactored(tlmx *m);

/* Stores and returns the type code; 0 for NULL. */
TLAPI uint32_t _tlmx_settype(tlmx *m, uint32_t type);
TLAPI uint32_t _tlmx_type(tlmx *m);

/* Converts m in place to `kind` (pointers to m stay valid). 1 on success or when m already has
   that kind; 0 with m unchanged on failure (also sparse for a non-square matrix). Conversion drops
   the caches, the factored flag, the LU pivots, the S-parameter data and the symbolic flag. */
TLAPI int64_t _tlmx_convert(tlmx *m, uint32_t kind);

/* Deep copy in the same storage kind; NULL for NULL or when memory is short. */
TLAPI tlmx *tlmx_dup(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Element access and symbolic recording                                                       */
/* ------------------------------------------------------------------------------------------ */

/* Address of element (row, col) (the real part; the imaginary part follows in a complex matrix);
   NULL for NULL, an index outside the matrix, or when the element cannot be made. Makes the
   element in sparse and table storage; records the index while the symbolic flag is set. */
TLAPI double *tlmx_elm(tlmx *m, int64_t row, int64_t col);
/* Real part of the element; 0 when tlmx_elm gives none. */
TLAPI double tlmx_val(tlmx *m, int64_t row, int64_t col);
/* The element; imaginary part 0 in a real matrix; (0, 0) when tlmx_elm gives none. */
TLAPI tlcmplx tlmx_cval(tlmx *m, int64_t row, int64_t col);

/* Set (install) or add to (add) the element; a real matrix takes the real part only. A write
   outside the size grows the matrix into table storage. Every write drops the eigen and SVD
   caches. 1 on success; 0 for NULL, a negative index, or a failed growth or element. */
TLAPI int64_t tlmx_install(tlmx *m, int64_t row, int64_t col, tlcmplx v);
TLAPI int64_t tlmx_installr(tlmx *m, int64_t row, int64_t col, double v);
TLAPI int64_t tlmx_add(tlmx *m, int64_t row, int64_t col, tlcmplx v);
TLAPI int64_t tlmx_addr(tlmx *m, int64_t row, int64_t col, double v);

/* Discards the recorded indexes and sets the symbolic flag; 1, or 0 for NULL. */
TLAPI int64_t tlmx_initsymbolic(tlmx *m);
/* First recorded index (column, then row, ascending) as a new {row, col} array (tlfree);
   `handle` is set for tlmx_nextsymbolicidx. NULL when nothing is recorded. The handle stays
   valid until tlmx_initsymbolic or a conversion or growth of the matrix. */
TLAPI int64_t *tlmx_firstsymbolicidx(tlmx *m, void **handle);
TLAPI int64_t *tlmx_nextsymbolicidx(void **handle);
TLAPI int64_t tlmx_symboliccnt(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Arithmetic                                                                                  */
/* ------------------------------------------------------------------------------------------ */
/* New results are lpk matrices without owner unless said otherwise. */

/* a + b; complex when either is; NULL when either is NULL or the sizes differ. */
TLAPI tlmx *tlmx_addmx(tlmx *a, tlmx *b);
/* Multiplies in place every element but those of column `skip` (-1: none) by f; a real matrix
   keeps the real part of each product. */
TLAPI void _tlmx_scalmul(tlmx *m, int64_t skip, tlcmplx f);
TLAPI void tlmx_scalmul(tlmx *m, tlcmplx f);
TLAPI void tlmx_scalmul1(tlmx *m, tlcmplx f);     /* skips column 0, a table's axis */
TLAPI void tlmx_scalmulr(tlmx *m, double f);
TLAPI void tlmx_scalmulr1(tlmx *m, double f);
/* Adds v to every element in place. */
TLAPI void tlmx_addall(tlmx *m, tlcmplx v);
/* a x b, owner a's parent; complex when either is; NULL when either is NULL or
   cols(a) != rows(b). Exact zeros are skipped. */
TLAPI tlmx *tlmx_mul(tlmx *a, tlmx *b);
/* Conjugate transpose, made with tlmx_new (a square result is in sparse storage). */
TLAPI tlmx *tlmx_transpose(tlmx *m);
/* Conjugated elements: tlmx_dup of a real matrix, a new complex lpk matrix otherwise. */
TLAPI tlmx *tlmx_conj(tlmx *m);
/* Real identity n x n; NULL when n < 1. */
TLAPI tlmx *tlmx_unitmx(int64_t n);
/* Real rows x cols matrix with re(v) at (i, i); NULL when a size is below 1. */
TLAPI tlmx *tlmx_unitmx3(int64_t rows, int64_t cols, tlcmplx v);
TLAPI tlmx *tlmx_unitmx2(int64_t rows, int64_t cols);
/* m without the columns whose indexes (real parts truncated toward zero) stand in column 0 of d;
   NULL when either is NULL or rows(d) >= cols(m). */
TLAPI tlmx *tlmx_delcols(tlmx *m, tlmx *d);
/* New array of rows(m) diagonal values (tlfree); NULL when m is NULL or not square. */
TLAPI tlcmplx *tlmx_diag(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Submatrices and column access                                                               */
/* ------------------------------------------------------------------------------------------ */

/* New lpk block rows r0..r1, columns c0..c1 (inclusive); NULL unless
   0 <= r0 <= r1 < rows and 0 <= c0 <= c1 < cols. */
TLAPI tlmx *tlmx_submx(tlmx *m, int64_t r0, int64_t r1, int64_t c0, int64_t c1);
/* New block selected by range texts "a:b" (b <= 0 or empty: the last index), made with
   tlmx_new; NULL for a missing argument or a bad range. */
TLAPI tlmx *tlmx_mxblock(tlmx *m, const char *rowrange, const char *colrange);
/* Column c's contiguous data in lpk storage (owned by m); NULL for other kinds, NULL m, or c
   outside the matrix. Stale after any growth or conversion. */
TLAPI double *_tlmx_colvec(tlmx *m, int64_t c);
/* Converts m to lpk storage and returns its data array (owned by m); NULL on failure. */
TLAPI double *_tlmx_lpka(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Table lookup and interpolation                                                              */
/* ------------------------------------------------------------------------------------------ */

/* Complex orders; positive when a comes first (ascending). NaN parts compare as equal. */
typedef int64_t (*tlmxCmplxCompareFn)(tlcmplx a, tlcmplx b);
TLAPI int64_t comparec(tlcmplx a, tlcmplx b);     /* real parts, then imaginary parts */
TLAPI int64_t comparecreal(tlcmplx a, tlcmplx b); /* real parts */
TLAPI int64_t comparecmag(tlcmplx a, tlcmplx b);  /* magnitudes */

/* Value of data column `ycol` at x on axis column `xcol`: bisection on a rising or falling axis,
   then interpolation by the table's mode; outside the axis the end value, or with `extrapolate`
   the line through the two end rows. lo/hi (optional) receive the bracket:
   (i, i) exact hit, (i, i+1) between, (-1, 0) before row 0, (R-1, R) beyond the last row,
   (-1, -1) not found (the value is then 0). */
TLAPI tlcmplx _tlmxtbl_predict(tlmxtbl *t, tlcmplx x, int64_t xcol, int64_t ycol,
                               int64_t extrapolate, int64_t *lo, int64_t *hi);
TLAPI tlcmplx _tlmxtbl_predict01(tlmxtbl *t, tlcmplx x, int64_t extrapolate);
TLAPI double _tlmxtbl_predictr(tlmxtbl *t, double x, int64_t xcol, int64_t ycol,
                               int64_t extrapolate, int64_t *lo, int64_t *hi);
TLAPI double _tlmxtbl_predict01r(tlmxtbl *t, double x, int64_t extrapolate);
/* New 1 x cols row interpolated linearly at x (axis element x); NULL when not found. */
TLAPI tlmx *_tlmxtbl_predictmx(tlmxtbl *t, tlcmplx x, int64_t xcol, int64_t extrapolate,
                               int64_t *lo, int64_t *hi);
TLAPI tlmx *tlmxtbl_predictmx0(tlmxtbl *t, tlcmplx x, int64_t extrapolate);
/* Bracket of x in column `col` into lo and hi (both required); always 1. */
TLAPI int64_t _tlmx_locate(tlmx *m, int64_t col, tlcmplx x, int64_t *lo, int64_t *hi);
TLAPI int64_t _tlmx_locater(tlmx *m, int64_t col, double x, int64_t *lo, int64_t *hi);
/* Backward-difference derivative of every data column on max(n, 201) axis points:
   n-1 rows; NULL for NULL or when memory is short. */
TLAPI tlmxtbl *_tlmxtbl_diff(tlmxtbl *t, int64_t xcol, int64_t n);
/* Left-rectangle integral of column ycol from x1 to x2 on max(n, 201) points (n <= 0: from the
   brackets of x1 and x2). */
TLAPI tlcmplx _tlmxtbl_area(tlmxtbl *t, tlcmplx x1, tlcmplx x2, int64_t xcol, int64_t ycol,
                            int64_t extrapolate, int64_t n);
/* Sets the interpolation mode to TLMX_INTERPOL_OFF; 1, or 0 for NULL. */
TLAPI int64_t tlmx_set_interpol_off(tlmx *m);
/* Row index of x on a rising column by bisection: 0 below the first value, rows-2 above the
   last, rows-1 at the last; -1 for NULL. */
TLAPI int64_t tlmx_findidx(tlmx *m, int64_t col, double x);
/* First row whose value (real part) in column `col` is greater than x; -1 when none. */
TLAPI int64_t _tlmx_find(tlmx *m, double x, int64_t col);

/* ------------------------------------------------------------------------------------------ */
/* Factorisations, decompositions and solves                                                   */
/*   (tlmx_spsolve.cpp, tlmx_decomp.cpp, tlmx_lsq.cpp; LAPACK calls in tlmx_lapack.cpp)         */
/* ------------------------------------------------------------------------------------------ */

/* Sparse-storage factor and solve. These convert their square matrix to sparse storage in place
   and keep its factors there. A factored matrix is not factored again: values written after the
   factorisation are used only after tlmx_init, reloading and a new factorisation. */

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

/* Decompositions and matrix functions. Decompositions are cached on the source matrix until its
   next write, re-initialisation, conversion or destruction. Matrices handed out from a cache
   belong to it: do not destroy them or keep them past the next change of the source. */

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
   logarithm (principal branches), power with a complex or real exponent. NULL when a step fails
   or the matrix is defective (V's 1-norm condition number above 1e10), where this form would be
   wrong. */
TLAPI tlmx *tlmx_exp(tlmx *m);
TLAPI tlmx *tlmx_log(tlmx *m);
TLAPI tlmx *tlmx_log10(tlmx *m);
TLAPI tlmx *tlmx_cpow(tlmx *m, tlcmplx p);
TLAPI tlmx *tlmx_pow(tlmx *m, double p);

/* Least squares and LU solves. Operands are converted in place to lpk storage; real and complex
   operands must agree unless said otherwise. Non-finite elements are refused. */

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
/* New pseudo-inverse (cols(A) x rows(A)) from A's SVD; singular values at or below
   max(m, n) * eps * the largest (exact zeros among them) are left out. NULL on failure. */
TLAPI tlmx *_tlmx_svdinv(tlmx *a);
/* Replaces B (rows(A) x k) by pinv(A) x B; like _tlmx_lsq, B is grown to cols(A) rows when A
   has more columns than rows. A real A takes a complex B; a complex A refuses a real B. 1 on
   success, 0 with B unchanged on failure. */
TLAPI int64_t _tlmx_svdsolve(tlmx *a, tlmx *b);

/* ------------------------------------------------------------------------------------------ */
/* Rotation, resampling and column prediction (tlmx_resample.cpp, tlmx_rotate.cpp)             */
/* ------------------------------------------------------------------------------------------ */

/* Column c at row position r + t: v + (neighbour - v) * t with v = element (r, c) (0 for a row
   outside the matrix), the neighbour row r+1 for t >= 0 and row r-1 for t < 0 (t keeps its
   sign); v itself when t = 0, the matrix has fewer than 2 rows or that neighbour is outside. */
TLAPI tlcmplx _tlmx_colpredict(tlmx *m, int64_t r, int64_t c, double t);
/* New dense n-row matrix (complex when m is) of every column read at the positions j * s,
   s = (rows - 1) / (n - 1); values scaled by s in every column (mode -1), in none (mode 0) or in
   all but column `mode`. NULL for NULL, n <= 1, a matrix of one row, or when memory runs out. */
TLAPI tlmx *tlmx_resample(tlmx *m, int64_t n, int64_t mode);
/* Column c at the fractional position f (0 the first row, 1 the last); less than a row outside
   reads the end row, a row or more outside reads 0; 0 for NULL. */
TLAPI tlcmplx tlmx_cvaldim(tlmx *m, double f, int64_t c);
TLAPI double tlmx_valdim(tlmx *m, double f, int64_t c);
/* Installs v at row trunc(f * (rows - 1)) of column c (tlmx_install: may grow the matrix);
   nothing for NULL or a position that is not a finite row number. */
TLAPI void tlmx_installdim(tlmx *m, double f, int64_t c, tlcmplx v);
/* Installs a copy of p, each column mapped so that its smallest-magnitude element is 0 and its
   largest 1 (a column of one magnitude maps to 0), as m's index vector (the old one released);
   the copy carries its extremes as min/max companion. Returns the copy (owned by m); m itself
   when either argument is NULL; NULL when the copy cannot be made. */
TLAPI tlmx *_tlmx_install_dimidxvec(tlmx *m, tlmx *p);
/* *f becomes abs(tlmx_cvaldim(index vector of m, *f, 0)): 1; 0 with *f unchanged when m, its
   index vector or f is missing. */
TLAPI int64_t _tlmx_idxdim(tlmx *m, double *f);
/* Copy (tlmx_dup) with the rows (rrot) or columns (crot) rotated: line j goes to line
   (j + k) mod count, for any k; the header is not rotated. NULL for NULL or when memory runs
   out. */
TLAPI tlmx *tlmx_rrot(tlmx *m, int64_t k);
TLAPI tlmx *tlmx_crot(tlmx *m, int64_t k);
/* Spectrum flags: the direction is kept in 8 bits (255 reads back as -1). setfftdir returns the
   previous direction; both give -1 for NULL. is2sided gives 0 for NULL. */
TLAPI int64_t _tlmx_setfftdir(tlmx *m, int64_t dir);
TLAPI int64_t _tlmx_fftdir(tlmx *m);
TLAPI void _tlmx_fftset2sided(tlmx *m);
TLAPI int64_t _tlmx_fftis2sided(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Complex layouts, unwrap and conversions (tlmx_layout.cpp, tlmx_layout_unwrap.cpp)            */
/* ------------------------------------------------------------------------------------------ */
/* Layouts of complex responses:
     ri     real, complex columns as (re, im) column pairs; an odd column count has a real axis
            in column 0 and the pairs (1, 2), (3, 4), ...;
     caph   complex, each element (magnitude, phase in radians); a table's column 0 holds
            (abs(axis), arg(axis));
     aph    real, (magnitude, phase) column pairs, after a real axis column in table form.
   A table switch (non-zero) marks column 0 as an axis, written once. Results are new lpk
   matrices owned by the caller unless said otherwise. */

/* Complex matrix of the (re, im) pairs (real parts read); an odd count keeps column 0 as
   (axis, 0). NULL for NULL or when memory runs out. */
TLAPI tlmx *tlmx_2c(tlmx *m);
/* ri layout of 2 * cols columns; a real m gives a copy (tlmx_dup); NULL for NULL. */
TLAPI tlmx *tlmx_2r(tlmx *m);
/* tlmx_2r (switch off), or a real table of 2 * cols - 1 columns: the real part of column 0,
   then the (re, im) pairs. A real m gives a copy. */
TLAPI tlmx *tlmxtbl_2r(tlmx *m, int64_t table);
/* Real matrix of every second column of the ri form of m: 1, 3, 5, ... (odd on) or 0, 2, 4, ...;
   built by growth from one element, so more than one element ends in table storage. NULL when
   no column is selected. */
TLAPI tlmx *tlmx_2rOddOrEven(tlmx *m, int64_t odd);
/* m resampled to n rows (tlmx_resample mode 0); a complex m through its ri layout, returned
   complex. NULL for NULL, n <= 1 or a matrix of one row. */
TLAPI tlmx *tlmx_2r_resample(tlmx *m, int64_t n);
/* Split conversions (dense results of the source's size and parent). c2aph: magnitudes returned,
   phases to *phase; c2ri: real parts returned, imaginary parts to *im; a real m gives a copy and
   the out stays NULL. aph2c: m * (cos p, sin p) of the real parts, phase 0 without a phase
   matrix; ri2c: (re(first), re(second)). NULL for NULL or unequal sizes; a failed allocation is
   registered as "ABORT" by "tlmx_mx2mxreal". */
TLAPI tlmx *tlmx_c2aph(tlmx *m, tlmx **phase);
TLAPI tlmx *tlmx_aph2c(tlmx *mag, tlmx *phase);
TLAPI tlmx *tlmx_c2ri(tlmx *m, tlmx **im);
TLAPI tlmx *tlmx_ri2c(tlmx *re, tlmx *im);
/* In place: every element z becomes (abs(z), arg(z)), arg in (-pi, pi]; a real matrix keeps the
   magnitudes only. */
TLAPI void tlmx_convert_cri2caph(tlmx *m);
/* ri layout from a caph (or, real, aph) matrix: each (m, p) becomes (m cos p, m sin p); with the
   table switch column 0 becomes the signed axis m cos p, written once (2K - 1 columns for K
   complex columns, else 2K). NULL for NULL, or for a real m of an even column count with the
   table switch (no axis column to keep). */
TLAPI tlmx *tlmx_convert_caph2ri(tlmx *m, int64_t table);
/* In place: phases (imaginary parts) of columns c .. cols-1 unwrapped down each column: every
   step between the original phases larger than tol (strictly) counts one turn of 2 pi. 1, or 0
   for NULL or a real matrix. tlmx_unwrap uses tol = pi. */
TLAPI int64_t _tlmx_unwrap(tlmx *m, double tol, int64_t c);
TLAPI int64_t tlmx_unwrap(tlmx *m, int64_t c);
/* Real ri table t (odd column count) resampled to n rows through magnitude and unwrapped phase;
   the axis is resampled linearly. The caph form (caph) and its resampled rows (resampled) go to
   the outs when given. NULL (outs NULL) for NULL, a complex or even-column t, n <= 1. */
TLAPI tlmx *_tlmx_unwrap_resample_ri(tlmx *t, int64_t n, tlmx **caph, tlmx **resampled);
TLAPI tlmx *tlmx_unwrap_resample_ri(tlmx *t, int64_t n);
/* Real ri table t sampled at the n axis values i * x / n (i = 0 .. n-1) by magnitude and
   unwrapped phase, each interpolated linearly and extrapolated from the two end rows. The caph
   form and the complex samples go to the outs when given. Conditions as above, n >= 1. */
TLAPI tlmx *_tlmx_unwrap_xtrpol_ri(tlmx *t, int64_t n, double x, tlmx **caph, tlmx **samples);
TLAPI tlmx *tlmx_unwrap_xtrapol_ri(tlmx *t, int64_t n, double x);
/* tlmx_unwrap_xtrapol_ri, then beyond t's last axis value: with `hold` every magnitude takes
   the value at that axis value, with `limit` magnitudes above *limit are cut to it; phases kept. */
TLAPI tlmx *tlmx_unwrap_xtrapol_ri2(tlmx *t, int64_t n, double x, int64_t hold,
                                    const double *limit);
/* caph table from a real ri table: tlmx_2c, then tlmx_convert_cri2caph (an axis >= 0 stays
   (axis, 0)). NULL for NULL or a complex matrix. */
TLAPI tlmx *tlmx_convert_ri2caph(tlmx *ri);
/* aph table from a real ri table with its axis (odd column count): column 0 the axis, then the
   (magnitude, phase) pairs, phases unwrapped down each column when `unwrap` is set. NULL for
   NULL, a complex or even-column matrix. */
TLAPI tlmx *tlmx_convert_ri2aph(tlmx *ri, int64_t unwrap);
/* ri table from an aph table; an odd column count keeps column 0 as the axis. */
TLAPI tlmx *tlmx_convert_aph2ri(tlmx *aph);
/* Complex table of mag's size: each data column's row j becomes m * (cos a_j, sin a_j) with
   a_0 = 0, a_(j+1) = a_j + span / rows (m the real part); with the table switch column 0 is
   copied as the axis. The forms without span use span = pi. mag2ri writes the result in ri
   layout (tlmxtbl_2r), mag2caph in caph layout. NULL for NULL. */
TLAPI tlmx *_tlmx_convert_mag2cri(tlmx *mag, int64_t table, double span);
TLAPI tlmx *tlmx_convert_mag2cri(tlmx *mag, int64_t table);
TLAPI tlmx *_tlmx_convert_mag2ri(tlmx *mag, int64_t table, double span);
TLAPI tlmx *tlmx_convert_mag2ri(tlmx *mag, int64_t table);
TLAPI tlmx *tlmx_convert_mag2caph(tlmx *mag, int64_t table);

/* ------------------------------------------------------------------------------------------ */
/* Sorting, extremes and padding (tlmx_sort.cpp, tlmx_sort_extremes.cpp, tlmx_sort_pad.cpp)    */
/* ------------------------------------------------------------------------------------------ */

/* What the sort hands to its compare function (a tlCompareFn: positive when a sorts first). */
typedef struct tlmxsortrec {
    tlmx *m;
    int64_t row;
    int64_t col;
} tlmxsortrec;

/* New dense matrix with m's rows reordered by column c under `cmp` (NULL: ascending by real,
   then imaginary part); rows with equal keys keep their order. No header is carried. NULL for
   NULL, c outside the columns, or when memory runs out. */
TLAPI tlmx *tlmx_sortcmp(tlmx *m, int64_t c, tlCompareFn cmp);
TLAPI tlmx *tlmx_sort(tlmx *m, int64_t c);
/* New dense rows(a) x (cols(a) + cols(b)) matrix, complex when a is: b's columns before a's
   column k (k < 0: first, k > cols(a): last); b's rows beyond rows(a) are dropped, missing ones
   read 0. Column names merge when both headers are complete. NULL when a or b is NULL. */
TLAPI tlmx *tlmx_insert(tlmx *a, tlmx *b, int64_t k);
/* Copy of a with b's rows below (bfirst 0), or of b with a's rows below (bfirst set); grows into
   table storage. NULL for NULL or unequal column counts. */
TLAPI tlmx *_tlmx_append(tlmx *a, tlmx *b, int64_t bfirst);
/* New real 4 x cols extremes matrix: per column the smallest and the largest element (real
   parts) under `cmp` (NULL: by magnitude), then their row indexes; ties keep the first
   occurrence. NULL for NULL or when memory runs out. minmax_real orders by real part. */
TLAPI tlmx *_tlmx_minmax(tlmx *m, tlmxCmplxCompareFn cmp);
TLAPI tlmx *_tlmx_minmax_real(tlmx *m);
/* e becomes m's min/max companion (the old one released) when both are given and their column
   counts agree; otherwise nothing happens and e stays the caller's. */
TLAPI void _tlmx_installminmax(tlmx *m, tlmx *e);
/* Copy of m with every column but `skip` mirrored within its extremes e (NULL: computed with
   _tlmx_minmax(m, cmp)): v becomes lo + hi - v; a column whose extremes are equal is kept. NULL
   for NULL or when memory runs out. */
TLAPI tlmx *_tlmx_flipminmax(tlmx *m, tlmxCmplxCompareFn cmp, int64_t skip, tlmx *e);
/* New dense matrix of m's columns with n more rows: m's rows first (front 0) or after the pad
   rows (front set); pad rows are 0, or with `fill` (any non-NULL pointer) repeat the column's
   nearest end element. With `centre` n / 2 rows repeat the first element before m's rows and the
   rest the last after them (front and fill ignored). A complete header is copied. NULL for NULL,
   n < 0, or when the size overflows or memory runs out. */
TLAPI tlmx *_tlmx_pad2(tlmx *m, int64_t n, int64_t front, const void *fill, int64_t centre);
TLAPI tlmx *_tlmx_pad(tlmx *m, int64_t n, int64_t front, const void *fill);
TLAPI tlmx *tlmx_pad(tlmx *m, int64_t n, int64_t front);

/* ------------------------------------------------------------------------------------------ */
/* Statistics, vectors and user parameters (tlmx_stats.cpp, tlmx_rescale.cpp,                  */
/* tlmx_vectors.cpp, tlmx_userparam.cpp)                                                       */
/* ------------------------------------------------------------------------------------------ */
/* Results are new lpk matrices owned by the caller (real, or complex when the operand is,
   unless said otherwise); NULL for a NULL operand or when memory runs out. Statistics run down
   each column of n = rows values in complex arithmetic. A column that sums to 0, or has no
   range, gives IEEE infinities or NaN in shares, norms and ratings. */

/* The column whose header name equals `name` exactly, as a rows x 1 matrix; NULL when no name
   matches or m has no header. */
TLAPI tlmx *tlmx_getcolmxhdrid(tlmx *m, const char *name);

/* 1 x cols: the sum of each column. */
TLAPI tlmx *tlmx_sum(tlmx *m);
/* m's size: the running sums down each column. */
TLAPI tlmx *tlmx_cumsum(tlmx *m);
/* 2 x cols: row 0 the mean mu, row 1 the spread sqrt(sum (x - mu)^2) / (n - 1), with the complex
   square and the root taken after the sum. This spread is not the standard deviation: the
   column 1, 2, 3 gives sqrt(2)/2. `dev` (optional) receives m's size of sqrt((x - mu)^2) per
   element (abs(x - mu) for real data). NULL (dev unchanged) when n <= 1. */
TLAPI tlmx *tlmx_sd(tlmx *m, tlmx **dev);
/* m's size: each element divided by its column sum (its share); `cum` (optional) receives the
   running sums of the shares. */
TLAPI tlmx *tlmx_dim(tlmx *m, tlmx **cum);
/* Real 1 x cols: per column the first row whose running share exceeds 0.5 in magnitude; 0 when
   none does. */
TLAPI tlmx *tlmx_median(tlmx *m);
/* Real 1 x cols: the sum of abs(element) over rows r0 .. r1; `normalised` (optional) receives
   those rows divided by that sum. NULL unless 0 <= r0 <= r1 < n. */
TLAPI tlmx *_tlmx_norm(tlmx *m, int64_t r0, int64_t r1, tlmx **normalised);
/* Real 1 x cols: h times the sum of abs(column) read (tlmx_cvaldim) at the fractional positions
   f = a, a + h, ... while f <= b (accumulated); h <= 0 means 1/n. NULL unless
   0 <= a <= b <= 1, or when (b - a) / h passes 2^24 positions or h no longer moves b. */
TLAPI tlmx *_tlmx_area(tlmx *m, double h, double a, double b);
TLAPI tlmx *tlmx_area(tlmx *m, double h);
/* Real cols x 1: per column the sum of Re(d conj(d) / s^2), d = p - q and s the element of s
   (complex square), or of d conj(d) without s. NULL when the sizes differ. */
TLAPI tlmx *tlmx_chisq(tlmx *p, tlmx *q, tlmx *s);
/* The chi-square of column 0; NaN when tlmx_chisq gives none. */
TLAPI double tlmx_vecchisq(tlmx *p, tlmx *q, tlmx *s);
/* Real rows(p) x cols(p), zero but row 0: per column the sum over j of
   abs(p(j) - q read at the fractional position j / n) divided by n times the magnitude-ordered
   range of q's column (the difference of the real parts of its extremes). NULL when the column
   counts differ. */
TLAPI tlmx *tlmx_errormx(tlmx *p, tlmx *q);
/* Counts m's values into the histogram *h (made real K x cols(m) when *h is NULL, else added
   to), each value weighing 1, or 1/n with `weighted`. K = rows(e), the lower bin edges standing
   in e's column 0 for every column; without e, K = 10 and each column's edges are
   lo + k (hi - lo) / K between the column's real-part extremes. A value counts in bin k when
   edge k <= v < edge k+1 (the bin index interpolated linearly between the edges); below the
   first edge in bin 0, at or above the last in bin K-1; a NaN value in none. 1 on success;
   0 for a NULL m or h, an existing *h that is not K x cols(m), or when memory runs out. */
TLAPI int64_t _tlmx_hist(tlmx *m, tlmx *e, tlmx **h, int64_t weighted);
/* New histogram (_tlmx_hist into a fresh one), unweighted or weighted; NULL on failure. */
TLAPI tlmx *tlmx_hist(tlmx *m, tlmx *e);
TLAPI tlmx *tlmx_histw(tlmx *m, tlmx *e);

/* Copy of m with every element v replaced by (v - lo) / (hi - lo); NULL when hi equals lo. */
TLAPI tlmx *tlmx_lohinormalize(tlmx *m, tlcmplx lo, tlcmplx hi);
/* Copy of m with every element v replaced by lo + v (hi - lo). */
TLAPI tlmx *tlmx_lohidenormalize(tlmx *m, tlcmplx lo, tlcmplx hi);
TLAPI tlmx *tlmx_lohinormalizer(tlmx *m, double lo, double hi);
TLAPI tlmx *tlmx_lohidenormalizer(tlmx *m, double lo, double hi);
/* tlmx_lohinormalize with the range pair *range (complex 2 x 1: lo in row 0, hi in row 1), or,
   when range or *range is NULL, with column 0's magnitude-ordered extremes (real parts),
   swapped when abs(lo) > abs(hi); *range then receives that pair when range is given. NULL for
   a pair of fewer than two rows or a bad range. */
TLAPI tlmx *tlmx_lohinormalize1(tlmx *m, tlmx **range);
/* tlmx_lohidenormalize with a range pair; NULL when either is missing or the pair has fewer
   than two rows. */
TLAPI tlmx *tlmx_lohidenormalize1(tlmx *m, tlmx *range);
/* Copy of m with each column reflected about its centre c (row j of centre's column 0 for
   column j): c - (v - c); the negation without centre. NULL when rows(centre) != cols(m). */
TLAPI tlmx *tlmx_mirror(tlmx *m, tlmx *centre);
/* New matrix of m's size whose rows r0 .. r1 hold m's rows r1 .. r0, the others zero. NULL
   unless 0 <= r0 <= r1 < rows. */
TLAPI tlmx *tlmx_flipcol(tlmx *m, int64_t r0, int64_t r1);
/* In place: every element of column c (row r) becomes (re sr, im si), the parts scaled apart;
   nothing for an index outside the matrix. */
TLAPI void tlmx_colmul(tlmx *m, int64_t c, double sr, double si);
TLAPI void tlmx_rowmul(tlmx *m, int64_t r, double sr, double si);
/* Real matrix of the real parts (a copy of a real m), or of the imaginary parts (NULL for a
   real m). */
TLAPI tlmx *tlmx_real(tlmx *m);
TLAPI tlmx *tlmx_imag(tlmx *m);

/* Real one-column vectors; NULL for a count above 2^24. */
/* n values from a in steps (b - a) / (n - 1), accumulated (the last carries the rounding);
   n <= 1 gives 50 values. */
TLAPI tlmx *tlmx_linspace(double a, double b, int64_t n);
/* tlmx_linspace with each value x replaced by 10^x. */
TLAPI tlmx *tlmx_logspace(double a, double b, int64_t n);
/* 10^a .. 10^b in count = trunc(abs(b - a) / (1 / d)) points (d points per decade; d <= 0
   means 10, count <= 1 means 10). NULL also for a count that is not a finite number. */
TLAPI tlmx *tlmx_decspace(double a, double b, double d);
/* n values in steps e = (b - a) / n: a + i e at row i, or, centred, (a + b) / 2 at row n / 2
   and (a + b) / 2 + (i - n / 2) e at row i. Built by growth, so more than one value ends in
   table storage; n <= 0 gives a 1 x 1 zero. */
TLAPI tlmx *tlmx_mkvec(double a, double b, int64_t n, int64_t centred);

/* Stores t as m's user parameters, owned by m (the previous tree released, unless it is t
   itself); returns t, or NULL doing nothing for a NULL m. */
TLAPI struct tlTree *tlmx_install_user_param(tlmx *m, struct tlTree *t);
/* m's user-parameter tree, still owned by m; NULL when none or m is NULL. */
TLAPI struct tlTree *tlmx_find_user_param(tlmx *m);

/* ========================================================================================== */
/* Table files and simulator listings (tlmx_file.cpp, tlmx_file_rlgc.cpp, tlmx_sim.cpp,        */
/* tlmx_hspice.cpp)                                                                            */
/* ========================================================================================== */
/* Numeric table text: one line per row (lines end at LF or CR; empty lines skipped), values
   separated by blanks or tabs, read as engineering numbers. A line whose first token passes the
   number test (_tlexprisdigitstr) is a data row; the first line starting "##" is the data
   descriptor; the first other line is the header candidate (column names); later such lines
   are ignored. The first data row fixes the column count n (halved with the complex switch,
   values then pair as re, im); the header is kept when it names exactly n columns. Longer rows
   grow the matrix (dropping header and descriptor), shorter rows leave zeros.
   The readers first recognise, by content, a ".sim" listing (first non-empty line "A!...")
   and then an HSPICE listing (first non-empty line "*...HSPICE...").
   Numbers are read and written in the C locale. */

struct tlstrm;

/* New matrix (no owner) read from the stream, or NULL (no data row, odd value count with the
   complex switch, no memory). The stream is read to its end. */
TLAPI tlmx *tlmx_readstrm(struct tlstrm *s, int64_t cmplx);
/* tlmx_readstrm of the whole file (read in binary mode); NULL for NULL or an unreadable file. */
TLAPI tlmx *tlmx_readfile(const char *path, int64_t cmplx);
/* tlmx_readstrm of a copy of the text; NULL for NULL. */
TLAPI tlmx *tlmx_readstr(const char *text, int64_t cmplx);

/* The column header: a parameter whose id names column 0 and whose values name columns 1...
   Owned by the matrix; NULL when none. */
TLAPI struct tlTree *tlmx_hdr(tlmx *m);
/* Installs `hdr` (taking ownership, the old header destroyed) when its item count equals the
   column count: 1. Otherwise 0 and `hdr` stays the caller's. */
TLAPI int64_t tlmx_hdrinstall(tlmx *m, struct tlTree *hdr);
/* The data descriptors ("datadescriptor" holding "touchstonetag"), owned by the matrix; NULL
   when none. */
TLAPI struct tlTree *tlmx_datadescriptors(tlmx *m);
/* The S-parameter row/column map; NULL. */
TLAPI struct tlTree *tlmx_sprowcolmap(tlmx *m);

/* New table text (tlfree): with `withhdr` and a header, the header's names each followed by a
   tab, then LF; then per row every value (real, then imaginary part in a complex matrix)
   formatted with the print format of doubles (tlLG12, "%lg") and followed by a tab, then LF.
   NULL for NULL or when memory is short. */
TLAPI char *tlmx_printhdr(tlmx *m, int64_t withhdr);
/* tlmx_printhdr without header. */
TLAPI char *tlmx_print(tlmx *m);
/* Builds tlmx_printhdr(m, 1) and writes it whole to the file opened with `mode`. 1 when all of
   it was written and the file closed cleanly; 0 for a NULL argument, a file that cannot be
   opened, no text, or a failed write or close. */
TLAPI int64_t tlmx_printfn(tlmx *m, const char *path, const char *mode);

/* New ".sim" listing (tlfree): "A!Time!Node!Potential!NodeName!", then per row and column
   j >= 1 the line "S!x!j!value!name!" (x the row's column-0 value, name from the header or j);
   a complex matrix adds "S!x!j_i!im!name_i!". NULL for NULL or when memory is short. */
TLAPI char *tlmx_printsim(tlmx *m);

/* The parameter tree read from `src` (a string, or with `isfile` an open FILE *), with a square
   real matrix (sparse storage) under a sub-parameter "mx" of every block: row i from the
   block's value i, a list of engineering numbers. NULL for NULL or an unreadable source. */
TLAPI struct tlTree *tlmx_readrlgc(void *src, int64_t isfile);

/* ========================================================================================== */
/* Network parameters: Touchstone and data-point reading, conversions, S-parameter data and   */
/* port sweeps (tlmx_touch.cpp, tlmx_netparam.cpp, tlmx_sparam.cpp)                           */
/* ========================================================================================== */
/* fmx table: one row per frequency, column 0 the frequency (Hz), then the N x N parameter matrix
   row by row: element (r, c) in column 1 + r*N + c of a complex table, or as the (re, im) pair
   from column 1 + 2*(r*N + c) of a real table in ri layout. Its data descriptor's
   "touchstonetag" carries the option words: "##", frequency unit, parameter letter (S, Y, Z),
   format (RI, MA, DB), "R" and the reference resistances, as separate strings or as words of
   one string ("## Hz Y RI"); readers go by the words. */

/* New real fmx table in ri layout, frequencies in Hz, read from a Touchstone (version 1) text or
   a "datapoints sparam" block, else from the stream as a numeric table (whose "##" line's unit
   scales its frequencies to Hz in every format). The Touchstone option
   line is the first line starting with the word "#"; missing fields take GHz, S, MA, R 50. "!"
   starts a comment anywhere; further "#" lines are ignored; a 2-port file ends at its noise
   block (a frequency not above the one before). With `dc` set, a row at 0 Hz is added (the
   first row's magnitudes, real with the sign nearest the first row's phase), or an existing
   0 Hz row is made real by rotating each element's phases by its distance from 0 or pi. NULL for
   NULL, no data, a version-2 file, an option word of no known field, frequency records of the
   wrong length, a format that cannot be converted, or a number that is not finite (nan, inf,
   one that overflows as written, in Hz or converted from dB). The stream is left rewound. */
TLAPI tlmx *tlmx_readristrm(struct tlstrm *s, int64_t dc);

/* Conversions of one square matrix with reference impedances Z0 (N x N, diagonal used),
   K = diag(sqrt(Z0_kk)): s2z Z = K (I + S) (I - S)^-1 K; _tlmx_s2y Y = s2z^-1;
   z2s S = (Z K^-1 + K)^-1 (Z K^-1 - K); y2s S = z2s(Y^-1). New matrices (real when S and Z0
   are); NULL for a missing or non-square argument, sizes that differ, a reference impedance
   that is 0, not finite, or not positive in a real Z0, a singular matrix to invert, or a result
   that is not finite. */
TLAPI tlmx *s2z(tlmx *s, tlmx *z0);
TLAPI tlmx *_tlmx_s2y(tlmx *s, tlmx *z0);
TLAPI tlmx *z2s(tlmx *z, tlmx *z0);
TLAPI tlmx *y2s(tlmx *y, tlmx *z0);
/* New R Y A, R by default (NULL) the conjugate transpose of A. NULL unless Y is square, A has
   rows(Y) rows and R has rows(Y) columns. */
TLAPI tlmx *tlmx_atya(tlmx *a, tlmx *y, tlmx *r);

/* New N x N matrix of the fmx table at frequency f: each element interpolated in the table's
   mode between the rows bracketing f (holding the end rows, or with `extrapolate` the line
   through them, outside). With `complexify` a real ri table is read as complex; the result is
   complex when the table (so read) is. NULL unless columns - 1 is N*N for the form read.
   tlmx_fmxrow2mx complexifies. */
TLAPI tlmx *tlmx_fmxrow2mx(tlmx *table, int64_t extrapolate, double f);
TLAPI tlmx *tlmx_fmxrow2mx_2(tlmx *table, int64_t extrapolate, int64_t complexify, double f);
/* Writes m row by row into row `row` of out, from column 1 after *f in column 0 when f is given,
   else from column 0; out grows as needed and is made (1 x 1, complex when m is) when NULL.
   Returns out; out unchanged without m; NULL for a negative row or when an element cannot be
   written (a given out stays the caller's). */
TLAPI tlmx *tlmx_fmxbuildrow(tlmx *out, int64_t row, tlmx *m, const tlcmplx *f);
/* Copy of the fmx table (same form) with every diagonal element 0; NULL when the column count
   fits no port count. */
TLAPI tlmx *tlmx_fmxsetzerodiag(tlmx *table);
/* New complex fmx table of the products A(f) B(f) at A's frequencies, B interpolated there
   (end values outside). NULL when the column counts differ or fit no port count. */
TLAPI tlmx *tlmx_fmxcascade(tlmx *a, tlmx *b);
/* New complex fmx table of the M-port S-parameters through the N x M incidence matrix A:
   Sm = y2s(A^H s2y(S, Z0) A, first M of Z0), Z0 from the table's descriptor. NULL when N is not
   rows(A), M > N, or Z0 is unusable; a frequency whose matrices are singular gives NaN elements. */
TLAPI tlmx *tlmx_fmxn2m(tlmx *table, tlmx *a);
/* New real fmx table of Y-parameters (ri layout, descriptor "## Hz Y RI") of an S, Z or Y table
   in any format (S converted with the table's reference impedances, Z inverted, Y copied).
   NULL for an H or G table, an even column count, or a format that cannot be converted; a
   frequency whose matrix is singular gives NaN elements. */
TLAPI tlmx *tlmx_fmx2y(tlmx *table);

/* S-parameter data of an fmx table: per matrix element a list of curves taken from an xy-curve
   table (tlxyc_tblreadmx of the complex form of the table: its k-th curve is element
   (k / N, k % N)), with the port count and the reference impedances. Held by the table
   (S-parameter data field), released with it. */
typedef struct tlmxspdata {
    tlObj hdr;                /* parent: the table */
    struct tlRB *sources;     /* owned: the xy-curve table(s) the data were built from */
    struct tlRB **lists;      /* owned: N*N lists (insertion order) of tlmxspentry records, element
                                 (i, j) at i + j*N; NULL when N is 0 */
    tlmx *z0;                 /* owned: N x N diagonal reference impedances; NULL when none */
    int64_t n;                /* port count N */
} tlmxspdata;

/* One entry of an element list (a copy held by the list). */
typedef struct tlmxspentry {
    struct tlxyc *curve;      /* belongs to the xy-curve table */
    int64_t i;                /* element row */
    int64_t j;                /* element column */
    struct tlTree *xytable;   /* the xy-curve table of the curve */
    tlmxspdata *owner;
} tlmxspentry;

/* Port record of a port list (_tlmx_fmxaddport). */
typedef struct tlmxport {
    tlObj hdr;
    int64_t port;             /* port number, 0 when made */
    int64_t row;              /* matrix row, -1 (four times the port) when made */
    tlmx *term;               /* owned termination impedance table */
    int64_t rowuse;           /* matrix row in use */
    int64_t srcnode;          /* source node */
    tlmx *source;             /* owned source table */
    int64_t srccur;           /* source current variable, -1 when made */
    uint8_t current;          /* 1: current source */
    uint8_t flag;             /* 0 when made */
} tlmxport;

/* Replaces the table's S-parameter data by a new record taking over xytable (which may be the
   one the old record holds): element lists filled from its curves when it holds N*N of them,
   with the reference impedances of the table's descriptor (else the lists stay empty and there
   are none). Without xytable the lists are empty. NULL for NULL or when memory runs out (the
   table and xytable then stay as they were). */
TLAPI tlmxspdata *_tlmxsp_install(tlmx *table, struct tlTree *xytable);
/* Port count of the table's S-parameter data, made empty (reference impedances from the
   descriptor) when the table has none; 0 for NULL. */
TLAPI int64_t tlmx_spsize(tlmx *table);
/* Reference impedance of port k (making the data as tlmx_spsize does); 0 and *found 0 when
   there is none or k is outside 0 .. N-1, else *found 1. found may be NULL. */
TLAPI tlcmplx tlmx_spz0ref(tlmx *table, int64_t k, int64_t *found);
/* New complex N x N diagonal matrix of the reference impedances; NULL when there are none. */
TLAPI tlmx *tlmx_spz0refmx(tlmx *table);
/* The list of element (i, j) (owned by the data; NULL when empty); NULL without S-parameter
   data or for i, j outside 0 .. N-1. Makes no data. */
TLAPI struct tlRB *tlmx_spxy(tlmx *table, int64_t i, int64_t j);
/* Curves of a list in order: first stores the entry's node in *handle, next moves it; NULL at
   the end. */
TLAPI struct tlxyc *tlmx_spxyfirstxy(struct tlRB *list, struct tlRBNode **handle);
TLAPI struct tlxyc *tlmx_spxynextxy(struct tlRBNode **handle);

/* Port excitations over a sweep. At every frequency f of the fmx table the N-port is solved as
   a linear system in each port's voltage v, current into the network i, incident and reflected
   waves a, b (v = sqrt(z0)(a + b), i = (a - b)/sqrt(z0), b = S a), every port loaded by its
   reference impedance z0, and source j (1 .. m) driving port E(j-1, 0) with P_j(f) (volts, or
   amperes with `current` set) behind T_j(f) ohms (1e-9 without T). P and T are tables whose
   column j belongs to source j and that are read at f without extrapolation; E an m x 1 column
   of 0-based ports. Reference impedances (Zspec): a table of N + 1 columns read at f, an N x 1
   column, or NULL for the table's own. With `exclude` a driven port is not loaded by z0.
   New complex table: column 0 the frequency, then v, i, a, b of port 0, of port 1, ... A
   frequency without solution gives NaN. NULL for a missing table, P or E, more sources than
   ports, E of more than N or fewer than m rows or naming no port, T without a source's column,
   a Zspec of another shape, an impedance of 0 or not finite, or memory short. */
TLAPI tlmx *tlmx_fmx2fviabmx_freqswp(tlmx *table, tlmx *p, tlmx *t, tlmx *e, int64_t current,
                                     tlmx *zspec, int64_t exclude);
/* Column 0 and the port voltages of tlmx_fmx2fviabmx_freqswp with exclude set. */
TLAPI tlmx *tlmx_fmx2fvmx_freqswp(tlmx *table, tlmx *p, tlmx *e, int64_t current, tlmx *zspec,
                                  tlmx *t);
/* The sweep driven by voltage sources of 1e-9 ohms (exclude set) with the values of the N x 1
   excitation column on the ports whose entry is not 0. NULL when the column does not have N
   rows or drives no port. */
TLAPI tlmx *tlmx_fmx2fviabmx(tlmx *table, tlmx *excitation, tlmx *zspec);
TLAPI tlmx *tlmx_fmx2fvmx(tlmx *table, tlmx *excitation, tlmx *zspec);
/* Appends a port record holding (taking over) the termination and source tables to the port
   list (made when NULL; insertion order; records released with it). Returns the list; when the
   record cannot be stored the list is returned unchanged and the tables stay the caller's. */
TLAPI struct tlRB *_tlmx_fmxaddport(struct tlRB *list, tlmx *termination, tlmx *source,
                                    int64_t current);

TL_END_DECLS

#endif
