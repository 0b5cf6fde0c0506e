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

   Sections of this header, by topic:
     record and storage kinds ............ tlmx_core.cpp
     element access, symbolic recording .. tlmx_access.cpp
     arithmetic ........................... tlmx_arith.cpp
     submatrices and column access ........ tlmx_sub.cpp, tlmx_block.cpp
     table lookup and interpolation ....... tlmx_table.cpp
   Module-internal declarations (not exported) close the header. */
#ifndef TLMX_H
#define TLMX_H

#include <stdint.h>
#include "tlcmplx.h"
#include "tlexport.h"
#include "tlobj.h"

TL_BEGIN_DECLS

struct tlTree; /* parameter trees and parameters (foundation) */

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
   logarithm (principal branches), power with a complex or real exponent. NULL when a step
   fails. */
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
/* New pseudo-inverse (cols(A) x rows(A)) from A's SVD; singular values of exactly 0 are left
   out. NULL on failure. */
TLAPI tlmx *_tlmx_svdinv(tlmx *a);
/* Replaces B (rows(A) x k) by pinv(A) x B; like _tlmx_lsq, B is grown to cols(A) rows when A
   has more columns than rows. A real A takes a complex B; a complex A refuses a real B. 1 on
   success, 0 with B unchanged on failure. */
TLAPI int64_t _tlmx_svdsolve(tlmx *a, tlmx *b);

/* ------------------------------------------------------------------------------------------ */
/* Resampling and column prediction (tlmx_resample.cpp)                                        */
/* ------------------------------------------------------------------------------------------ */

/* Column c of row r moved by t towards a neighbour: v + (neighbour - v) * t, with the neighbour
   row r+1 for t >= 0 and row r-1 for t < 0 (t keeps its sign); v itself when t = 0 or that
   neighbour is missing; 0 for a row outside the matrix. */
TLAPI tlcmplx _tlmx_colpredict(tlmx *m, int64_t r, int64_t c, double t);
/* New dense n-row matrix of every column read at the positions j * (rows - 1) / (n - 1), values
   scaled by that step in every column (mode -1), none (mode 0) or all but column `mode`. NULL for
   NULL, n <= 1, a matrix of one row, or when memory runs out. */
TLAPI tlmx *tlmx_resample(tlmx *m, int64_t n, int64_t mode);

/* ------------------------------------------------------------------------------------------ */
/* Complex layouts (tlmx_layout.cpp)                                                           */
/* ------------------------------------------------------------------------------------------ */

/* Complex matrix from the (re, im) column pairs of a ri-layout matrix (real parts read): an even
   column count pairs (0, 1), (2, 3), ...; an odd count keeps column 0 (the axis) as a real column
   and pairs (1, 2), (3, 4), .... NULL for NULL or when memory runs out. */
TLAPI tlmx *tlmx_2c(tlmx *m);

/* ------------------------------------------------------------------------------------------ */
/* Module-internal (not exported)                                                              */
/* ------------------------------------------------------------------------------------------ */

/* New matrix of the kind, without owner checks beyond the sizes; NULL on failure. */
tlmx *_tlmx_make(int64_t rows, int64_t cols, int64_t cmplx, uint32_t kind, void *owner);
/* Grows m (into table storage) so that (row, col) lies inside; 1, or 0 with m unchanged. */
int64_t _tlmx_grow(tlmx *m, int64_t row, int64_t col);
/* Drops the eigen and SVD caches. */
void _tlmx_dropcaches(tlmx *m);
/* Storage address of element (row, col) inside the size, or NULL; with `create` the element or
   cell is made when absent. No recording, no growth. */
double *_tlmx_slot(const tlmx *m, int64_t row, int64_t col, int64_t create);
/* Discards the recorded symbolic indexes (the flag stays as it is). */
void _tlmx_symclear(tlmx *m);
/* Value of (row, col) without making an element or recording; (0, 0) when absent or outside. */
tlcmplx _tlmx_peek(const tlmx *m, int64_t row, int64_t col);
/* 1 when m is lpk storage with data and not recording: its array may be read directly. */
int64_t _tlmx_isplaindense(const tlmx *m);
/* Copy of m in `kind`, complex when m is or `forcecmplx` is set (copying rules of the module). */
tlmx *_tlmx_copy(tlmx *m, uint32_t kind, int64_t forcecmplx);
/* Deep copies of the header, data descriptors and user parameters of src into dst; 1, or 0 when
   memory is short. */
int64_t _tlmx_copytrees(tlmx *dst, const tlmx *src);

TL_END_DECLS

#endif
