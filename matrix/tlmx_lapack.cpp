/* LAPACK call layer: checked calls of the reference Fortran routines (see tlmx_lapack_cxx.h). */
#include "tlmx_lapack_cxx.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

#include "tlerror.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"


using tl::lapack::cdouble;

/* The Fortran routines: integers by address, gfortran's hidden string lengths at the end. */
extern "C" {
void dgels_(const char *trans, const int *m, const int *n, const int *nrhs, double *a,
            const int *lda, double *b, const int *ldb, double *work, const int *lwork, int *info,
            size_t trans_len);
void zgels_(const char *trans, const int *m, const int *n, const int *nrhs, cdouble *a,
            const int *lda, cdouble *b, const int *ldb, cdouble *work, const int *lwork,
            int *info, size_t trans_len);
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
void zgetrf_(const int *m, const int *n, cdouble *a, const int *lda, int *ipiv, int *info);
void dgetri_(const int *n, double *a, const int *lda, const int *ipiv, double *work,
             const int *lwork, int *info);
void zgetri_(const int *n, cdouble *a, const int *lda, const int *ipiv, cdouble *work,
             const int *lwork, int *info);
void dgetrs_(const char *trans, const int *n, const int *nrhs, const double *a, const int *lda,
             const int *ipiv, double *b, const int *ldb, int *info, size_t trans_len);
void zgetrs_(const char *trans, const int *n, const int *nrhs, const cdouble *a, const int *lda,
             const int *ipiv, cdouble *b, const int *ldb, int *info, size_t trans_len);
void dgesv_(const int *n, const int *nrhs, double *a, const int *lda, int *ipiv, double *b,
            const int *ldb, int *info);
void zgesv_(const int *n, const int *nrhs, cdouble *a, const int *lda, int *ipiv, cdouble *b,
            const int *ldb, int *info);
void dgesdd_(const char *jobz, const int *m, const int *n, double *a, const int *lda, double *s,
             double *u, const int *ldu, double *vt, const int *ldvt, double *work,
             const int *lwork, int *iwork, int *info, size_t jobz_len);
void zgesdd_(const char *jobz, const int *m, const int *n, cdouble *a, const int *lda, double *s,
             cdouble *u, const int *ldu, cdouble *vt, const int *ldvt, cdouble *work,
             const int *lwork, double *rwork, int *iwork, int *info, size_t jobz_len);
void zgeev_(const char *jobvl, const char *jobvr, const int *n, cdouble *a, const int *lda,
            cdouble *w, cdouble *vl, const int *ldvl, cdouble *vr, const int *ldvr, cdouble *work,
            const int *lwork, double *rwork, int *info, size_t jobvl_len, size_t jobvr_len);
}

namespace tl::lapack {
namespace {

// Kept as int64_t so that comparisons and products against it are done in 64 bits; INT32_MAX is
// the limit of the 32-bit integers passed to Fortran.
constexpr int64_t kIntMax = INT32_MAX;

// Zero passes, since LAPACK accepts empty problems. This is also the range in which to_int keeps
// the value unchanged.
bool size_ok(int64_t v) { return v >= 0 && v <= kIntMax; }

/* A rows x cols array with leading dimension ld: the dimension covers the rows, and every entry
   index fits a LAPACK integer (LAPACK computes offsets into work arrays in 32-bit integers). */
template <class T>
bool array_ok(const T *p, int64_t ld, int64_t rows, int64_t cols)
{
    // This test must come first: once both factors are known to fit 32 bits, the product ld * cols
    // below cannot overflow int64_t. LAPACK wants a leading dimension of at least 1 even for an
    // empty array, so rows 0 with ld 0 is refused.
    if (!size_ok(rows) || !size_ok(cols) || !size_ok(ld) || ld < std::max<int64_t>(1, rows))
        return false;
    // Two sizes can fit while their product does not: ld 50000 with cols 50000 gives 2500000000,
    // above 2147483647.
    if (ld * cols > kIntMax)
        return false;
    // A null pointer is accepted for an array without entries, which the routine does not read.
    return p != nullptr || rows * cols == 0;
}

using tl::all_finite;

// Narrows without a check, so the value must have passed size_ok, array_ok or a comparison with
// kIntMax before.
int to_int(int64_t v) { return static_cast<int>(v); }

/* Work length to allocate: the routine's optimal size from a workspace query, never below the
   documented minimum; kBadArg when the minimum itself does not fit a LAPACK integer. */
int64_t work_length(int64_t minimum, double queried)
{
    // Callers that have not bounded their minimum beforehand must test the result for kBadArg
    // before allocating.
    if (minimum > kIntMax)
        return kBadArg;
    // Start from the minimum and raise it if the query gave a usable larger value. With minimum
    // 100, a query of 3300 gives 3300, while NaN or 5e9 leaves 100: the routine may then run
    // slower but still has enough room.
    int64_t len = minimum;
    if (std::isfinite(queried) && queried > static_cast<double>(minimum) && queried <= static_cast<double>(kIntMax))
        len = static_cast<int64_t>(queried);
    // An empty problem can have a minimum of 0, as gesdd has for m = n = 0, but LAPACK expects a
    // work length of at least 1.
    return std::max<int64_t>(1, len);
}

// A workspace query returns the optimal length in the first work element, as a floating-point
// number; the complex routines put it in the real part.
double work_value(double w) { return w; }
double work_value(const cdouble &w) { return w.real(); }

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, and plain char may be signed.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

/* Transposition letters each type accepts. */
bool trans_ok(char t, double *) { return t == 'N' || t == 'T'; }
// The pointer parameter serves to select the overload and is not read, so callers pass a typed
// null. Complex least squares takes the conjugate transpose 'C' and refuses 'T'; the real form is
// the reverse.
bool trans_ok(char t, cdouble *) { return t == 'N' || t == 'C'; }

/* Routine tables, so that each algorithm below is written once for both types. */
struct Real {
    using T = double;
    // The trailing 1 passed on below is the hidden length of the one-character option t. Routines
    // without character arguments get no such length.
    static void gels(const char *t, const int *m, const int *n, const int *k, T *a, const int *lda,
                     T *b, const int *ldb, T *w, const int *lw, int *info)
    {
        dgels_(t, m, n, k, a, lda, b, ldb, w, lw, info, 1);
    }
    static void getrf(const int *m, const int *n, T *a, const int *lda, int *ip, int *info)
    {
        dgetrf_(m, n, a, lda, ip, info);
    }
    static void getri(const int *n, T *a, const int *lda, const int *ip, T *w, const int *lw,
                      int *info)
    {
        dgetri_(n, a, lda, ip, w, lw, info);
    }
    static void getrs(const char *t, const int *n, const int *k, const T *a, const int *lda,
                      const int *ip, T *b, const int *ldb, int *info)
    {
        dgetrs_(t, n, k, a, lda, ip, b, ldb, info, 1);
    }
    static void gesv(const int *n, const int *k, T *a, const int *lda, int *ip, T *b,
                     const int *ldb, int *info)
    {
        dgesv_(n, k, a, lda, ip, b, ldb, info);
    }
};

// Must offer the same member names and parameter order as Real, because the templates below call
// either through R.
struct Complex {
    using T = cdouble;
    static void gels(const char *t, const int *m, const int *n, const int *k, T *a, const int *lda,
                     T *b, const int *ldb, T *w, const int *lw, int *info)
    {
        zgels_(t, m, n, k, a, lda, b, ldb, w, lw, info, 1);
    }
    static void getrf(const int *m, const int *n, T *a, const int *lda, int *ip, int *info)
    {
        zgetrf_(m, n, a, lda, ip, info);
    }
    static void getri(const int *n, T *a, const int *lda, const int *ip, T *w, const int *lw,
                      int *info)
    {
        zgetri_(n, a, lda, ip, w, lw, info);
    }
    static void getrs(const char *t, const int *n, const int *k, const T *a, const int *lda,
                      const int *ip, T *b, const int *ldb, int *info)
    {
        zgetrs_(t, n, k, a, lda, ip, b, ldb, info, 1);
    }
    static void gesv(const int *n, const int *k, T *a, const int *lda, int *ip, T *b,
                     const int *ldb, int *info)
    {
        zgesv_(n, k, a, lda, ip, b, ldb, info);
    }
};

// Least squares or minimum norm solution by QR or LQ. Both arrays are overwritten: a with its
// factorization, b with the solution.
template <class R>
int64_t gels_impl(char trans, int64_t m, int64_t n, int64_t nrhs, typename R::T *a, int64_t lda,
                  typename R::T *b, int64_t ldb)
{
    using T = typename R::T;
    trans = upper(trans);
    if (!trans_ok(trans, static_cast<T *>(nullptr)) || !size_ok(nrhs))
        return kBadArg;
    // b holds the right-hand sides on entry and the solution on exit, which may differ in height,
    // so it must have room for mx rows.
    const int64_t mx = std::max(m, n), mn = std::min(m, n);
    // Rows of b that carry input. For m = 5, n = 3, 'N' reads 5 rows; 'T' reads 3, and rows 4 and
    // 5 are room for the result.
    const int64_t brows = trans == 'N' ? m : n;
    if (!array_ok(a, lda, m, n) || !array_ok(b, ldb, mx, nrhs))
        return kBadArg;
    // Just the brows input rows of b are examined, so a caller may leave the remaining rows unset.
    if (!all_finite(a, lda, m, n) || !all_finite(b, ldb, brows, nrhs))
        return kBadArg;
    // For m = 5, n = 3, nrhs = 2 this is 3 + max(3, 2) = 6. The sum of two 32-bit sizes can exceed
    // kIntMax, which is why it is tested before the query.
    const int64_t minimum = std::max<int64_t>(1, mn + std::max(mn, nrhs));
    int im = to_int(m), in = to_int(n), ik = to_int(nrhs), ilda = to_int(lda), ildb = to_int(ldb);
    int info = 0, query = -1;
    T q{};
    // A work length of -1 asks for the optimal size and leaves a and b untouched. If the minimum
    // is too large the query is skipped, info stays 0, and work_length then returns kBadArg.
    if (minimum <= kIntMax)
        R::gels(&trans, &im, &in, &ik, a, &ilda, b, &ildb, &q, &query, &info);
    if (info != 0)
        return kBadArg;
    // A negative length is the error code from work_length and is handed on unchanged.
    const int64_t len = work_length(minimum, work_value(q));
    if (len < 0)
        return len;
    auto work = tl::calloc_array<T>(len);
    if (!work)
        return kNoMemory;
    int ilw = to_int(len);
    R::gels(&trans, &im, &in, &ik, a, &ilda, b, &ildb, work.get(), &ilw, &info);
    // Zero is success. A positive value means that the triangular factor has a zero on its
    // diagonal, so a lacks full rank and no solution was computed.
    return info;
}

// LU factorization with row exchanges, in place. ipiv receives min(m, n) row numbers counted from
// 1, in the form getri_impl and getrs_impl expect.
template <class R>
int64_t getrf_impl(int64_t m, int64_t n, typename R::T *a, int64_t lda, int32_t *ipiv)
{
    if (!array_ok(a, lda, m, n) || (!ipiv && std::min(m, n) > 0) || !all_finite(a, lda, m, n))
        return kBadArg;
    int im = to_int(m), in = to_int(n), ilda = to_int(lda), info = 0;
    R::getrf(&im, &in, a, &ilda, ipiv, &info);
    // A positive info reports an exactly zero pivot: the factorization is complete, but solving or
    // inverting with it would divide by zero.
    return info;
}

// Turns the LU factors in a into the inverse, in place. a and ipiv must come from the same getrf
// call.
template <class R>
int64_t getri_impl(int64_t n, typename R::T *a, int64_t lda, const int32_t *ipiv)
{
    using T = typename R::T;
    if (!array_ok(a, lda, n, n) || (!ipiv && n > 0))
        return kBadArg;
    // The pivots are used as row or column numbers, so a value outside 1..n would reach outside
    // the array. For n = 3, an index counted from 0 is caught here when it is 0.
    for (int64_t i = 0; i < n; i++)
        if (ipiv[i] < 1 || ipiv[i] > n)
            return kBadArg;
    int in = to_int(n), ilda = to_int(lda), info = 0, query = -1;
    T q{};
    R::getri(&in, a, &ilda, ipiv, &q, &query, &info);
    if (info != 0)
        return kBadArg;
    // array_ok has already bounded n by kIntMax, so this cannot return kBadArg and needs no test.
    const int64_t len = work_length(std::max<int64_t>(1, n), work_value(q));
    auto work = tl::calloc_array<T>(len);
    if (!work)
        return kNoMemory;
    int ilw = to_int(len);
    R::getri(&in, a, &ilda, ipiv, work.get(), &ilw, &info);
    return info;
}

// Solves with factors from getrf, leaving a unchanged and replacing b by the solution. It needs no
// workspace, hence no query.
template <class R>
int64_t getrs_impl(char trans, int64_t n, int64_t nrhs, const typename R::T *a, int64_t lda,
                   const int32_t *ipiv, typename R::T *b, int64_t ldb)
{
    trans = upper(trans);
    // Unlike gels_impl, the three letters are accepted for both types; for real data 'C' means the
    // same as 'T'.
    if ((trans != 'N' && trans != 'T' && trans != 'C') || !array_ok(a, lda, n, n) ||
        !array_ok(b, ldb, n, nrhs) || (!ipiv && n > 0))
        return kBadArg;
    for (int64_t i = 0; i < n; i++)
        if (ipiv[i] < 1 || ipiv[i] > n)
            return kBadArg;
    int in = to_int(n), ik = to_int(nrhs), ilda = to_int(lda), ildb = to_int(ldb), info = 0;
    R::getrs(&trans, &in, &ik, a, &ilda, ipiv, b, &ildb, &info);
    return info;
}

// Factors and solves in one call: a becomes its LU factors, b the solution. ipiv is output here,
// so its contents are not checked on entry.
template <class R>
int64_t gesv_impl(int64_t n, int64_t nrhs, typename R::T *a, int64_t lda, int32_t *ipiv,
                  typename R::T *b, int64_t ldb)
{
    if (!array_ok(a, lda, n, n) || !array_ok(b, ldb, n, nrhs) || (!ipiv && n > 0) ||
        !all_finite(a, lda, n, n) || !all_finite(b, ldb, n, nrhs))
        return kBadArg;
    int in = to_int(n), ik = to_int(nrhs), ilda = to_int(lda), ildb = to_int(ldb), info = 0;
    R::gesv(&in, &ik, a, &ilda, ipiv, b, &ildb, &info);
    // With a positive info the matrix is singular and b does not hold a solution.
    return info;
}

/* Shared checks of both SVD routines; the minimum work lengths of jobz "A". */
template <class T>
bool gesdd_args_ok(int64_t m, int64_t n, const T *a, int64_t lda, const double *s, const T *u,
                   int64_t ldu, const T *vt, int64_t ldvt)
{
    // jobz 'A' returns both orthogonal factors in full, so for m = 5, n = 3, u must be 5 x 5 and
    // vt 3 x 3, while s takes 3 singular values.
    return array_ok(a, lda, m, n) && array_ok(u, ldu, m, m) && array_ok(vt, ldvt, n, n) &&
           (s || std::min(m, n) == 0) && all_finite(a, lda, m, n);
}

} // namespace

bool entries_ok(int64_t rows, int64_t cols)
{
    // The size tests come first so that the product cannot overflow. 46340 x 46340 = 2147395600
    // passes, 46341 x 46341 = 2147488281 does not.
    return size_ok(rows) && size_ok(cols) && rows * cols <= kIntMax;
}

void register_abort(const char *who)
{
    // The routines of this file report a failed allocation by returning kNoMemory and do not call
    // this function themselves.
    tlerr_reg(who, "ABORT", " Unable to allocate memory");
}

// The pointer type of the arguments chooses between the real and the complex routine. The result
// is LAPACK's info, or kBadArg or kNoMemory from the checks made around the call.
int64_t gels(char trans, int64_t m, int64_t n, int64_t nrhs, double *a, int64_t lda, double *b,
             int64_t ldb)
{
    return gels_impl<Real>(trans, m, n, nrhs, a, lda, b, ldb);
}
int64_t gels(char trans, int64_t m, int64_t n, int64_t nrhs, cdouble *a, int64_t lda, cdouble *b,
             int64_t ldb)
{
    return gels_impl<Complex>(trans, m, n, nrhs, a, lda, b, ldb);
}

int64_t getrf(int64_t m, int64_t n, double *a, int64_t lda, int32_t *ipiv)
{
    return getrf_impl<Real>(m, n, a, lda, ipiv);
}
int64_t getrf(int64_t m, int64_t n, cdouble *a, int64_t lda, int32_t *ipiv)
{
    return getrf_impl<Complex>(m, n, a, lda, ipiv);
}

int64_t getri(int64_t n, double *a, int64_t lda, const int32_t *ipiv)
{
    return getri_impl<Real>(n, a, lda, ipiv);
}
int64_t getri(int64_t n, cdouble *a, int64_t lda, const int32_t *ipiv)
{
    return getri_impl<Complex>(n, a, lda, ipiv);
}

int64_t getrs(char trans, int64_t n, int64_t nrhs, const double *a, int64_t lda,
              const int32_t *ipiv, double *b, int64_t ldb)
{
    return getrs_impl<Real>(trans, n, nrhs, a, lda, ipiv, b, ldb);
}
int64_t getrs(char trans, int64_t n, int64_t nrhs, const cdouble *a, int64_t lda,
              const int32_t *ipiv, cdouble *b, int64_t ldb)
{
    return getrs_impl<Complex>(trans, n, nrhs, a, lda, ipiv, b, ldb);
}

int64_t gesv(int64_t n, int64_t nrhs, double *a, int64_t lda, int32_t *ipiv, double *b,
             int64_t ldb)
{
    return gesv_impl<Real>(n, nrhs, a, lda, ipiv, b, ldb);
}
int64_t gesv(int64_t n, int64_t nrhs, cdouble *a, int64_t lda, int32_t *ipiv, cdouble *b,
             int64_t ldb)
{
    return gesv_impl<Complex>(n, nrhs, a, lda, ipiv, b, ldb);
}

// Singular value decomposition by divide and conquer. The contents of a are destroyed, so a caller
// that still needs the matrix must pass a copy.
int64_t gesdd(int64_t m, int64_t n, double *a, int64_t lda, double *s, double *u, int64_t ldu,
              double *vt, int64_t ldvt)
{
    if (!gesdd_args_ok(m, n, a, lda, s, u, ldu, vt, ldvt))
        return kBadArg;
    const int64_t mn = std::min(m, n), mx = std::max(m, n);
    // For m = 5, n = 3 this is 36 + 18 + 5 = 59. The accepted array a has m * n <= kIntMax, so mn
    // * mn is no larger and these products stay well inside int64_t.
    const int64_t minimum = 4 * mn * mn + 6 * mn + mx;
    if (minimum > kIntMax || 8 * mn > kIntMax)
        return kBadArg;
    auto iwork = tl::calloc_array<int>(8 * mn);
    if (!iwork)
        return kNoMemory;
    const char jobz = 'A';
    int im = to_int(m), in = to_int(n), ilda = to_int(lda), ildu = to_int(ldu),
        ildvt = to_int(ldvt), info = 0, query = -1;
    double q = 0;
    dgesdd_(&jobz, &im, &in, a, &ilda, s, u, &ildu, vt, &ildvt, &q, &query, iwork.get(), &info, 1);
    if (info != 0)
        return kBadArg;
    // The minimum was compared with kIntMax above, so the length is positive here.
    const int64_t len = work_length(minimum, q);
    auto work = tl::calloc_array<double>(len);
    if (!work)
        return kNoMemory;
    int ilw = to_int(len);
    dgesdd_(&jobz, &im, &in, a, &ilda, s, u, &ildu, vt, &ildvt, work.get(), &ilw, iwork.get(), &info,
            1);
    // A positive info means that the iteration did not converge and the factors are not usable.
    return info;
}

int64_t gesdd(int64_t m, int64_t n, cdouble *a, int64_t lda, double *s, cdouble *u, int64_t ldu,
              cdouble *vt, int64_t ldvt)
{
    if (!gesdd_args_ok(m, n, a, lda, s, u, ldu, vt, ldvt))
        return kBadArg;
    const int64_t mn = std::min(m, n), mx = std::max(m, n);
    const int64_t minimum = mn * mn + 2 * mn + mx;
    /* rwork: the larger of the documented bounds, whichever path the routine takes. */
    const int64_t rlen = std::max(5 * mn * mn + 5 * mn, 2 * mx * mn + 2 * mn * mn + mn);
    // For m = 5, n = 3 the two rwork bounds are 60 and 51, so 60 is taken; for m = 50, n = 3 they
    // are 60 and 321, so the second one decides.
    if (minimum > kIntMax || rlen > kIntMax || 8 * mn > kIntMax)
        return kBadArg;
    auto iwork = tl::calloc_array<int>(8 * mn);
    auto rwork = tl::calloc_array<double>(rlen);
    if (!iwork || !rwork)
        return kNoMemory;
    const char jobz = 'A';
    int im = to_int(m), in = to_int(n), ilda = to_int(lda), ildu = to_int(ldu),
        ildvt = to_int(ldvt), info = 0, query = -1;
    cdouble q{};
    zgesdd_(&jobz, &im, &in, a, &ilda, s, u, &ildu, vt, &ildvt, &q, &query, rwork.get(),
            iwork.get(), &info, 1);
    if (info != 0)
        return kBadArg;
    const int64_t len = work_length(minimum, q.real());
    auto work = tl::calloc_array<cdouble>(len);
    if (!work)
        return kNoMemory;
    int ilw = to_int(len);
    zgesdd_(&jobz, &im, &in, a, &ilda, s, u, &ildu, vt, &ildvt, work.get(), &ilw, rwork.get(),
            iwork.get(), &info, 1);
    return info;
}

// Eigenvalues go to w and right eigenvectors to the columns of vr; a is overwritten.
int64_t geev(int64_t n, cdouble *a, int64_t lda, cdouble *w, cdouble *vr, int64_t ldvr)
{
    // The bound on 2 * n covers both the real work array and the minimum complex work length used
    // below.
    if (!array_ok(a, lda, n, n) || !array_ok(vr, ldvr, n, n) || (!w && n > 0) ||
        !all_finite(a, lda, n, n) || 2 * n > kIntMax)
        return kBadArg;
    auto rwork = tl::calloc_array<double>(2 * n);
    if (!rwork)
        return kNoMemory;
    const char jobvl = 'N', jobvr = 'V';
    // Left eigenvectors are not requested, yet LAPACK still checks that their leading dimension is
    // at least 1, so a single dummy element stands in for the array.
    const int ldvl = 1;
    cdouble vl{};
    int in = to_int(n), ilda = to_int(lda), ildvr = to_int(ldvr), info = 0, query = -1;
    cdouble q{};
    zgeev_(&jobvl, &jobvr, &in, a, &ilda, w, &vl, &ldvl, vr, &ildvr, &q, &query, rwork.get(),
           &info, 1, 1);
    if (info != 0)
        return kBadArg;
    const int64_t len = work_length(std::max<int64_t>(1, 2 * n), q.real());
    auto work = tl::calloc_array<cdouble>(len);
    if (!work)
        return kNoMemory;
    int ilw = to_int(len);
    zgeev_(&jobvl, &jobvr, &in, a, &ilda, w, &vl, &ldvl, vr, &ildvr, work.get(), &ilw,
           rwork.get(), &info, 1, 1);
    // A positive info means that the QR iteration failed to find every eigenvalue, and then no
    // eigenvectors were computed.
    return info;
}

} // namespace tl::lapack
