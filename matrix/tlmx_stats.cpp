/* Column statistics: sums, means and spreads, shares and medians, norms, areas, chi-square,
   the rating of columns against a reference, and histograms. */
#include "tlmx.h"

#include <math.h>

#include "tlmx_cxx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"

namespace {


/* Positions an area may read per column: a step tiny against the range would otherwise run
   nearly without end. */
constexpr int64_t kMaxAreaPositions = int64_t(1) << 24;

/* Bins of a histogram without edges. */
constexpr int64_t kDefaultBins = 10;

tlcmplx scaled(tlcmplx z, double f)
{
    return {z.re * f, z.im * f};
}

/* Sum of column c. */
tlcmplx column_sum(tlmx *m, int64_t c)
{
    tlcmplx s = tlcmplx_zero();
    for (int64_t r = 0; r < m->rows; ++r)
        s = tlcmplx_add(s, _tlmx_peek(m, r, c));
    return s;
}

/* Sum of abs(element) over rows r0 .. r1 of column c. */
double column_abssum(tlmx *m, int64_t c, int64_t r0, int64_t r1)
{
    double s = 0.0;
    for (int64_t r = r0; r <= r1; ++r)
        s += tlcmplx_mag(_tlmx_peek(m, r, c));
    return s;
}

/* Bin table of K rows (complex when `cmplx`): column 1 the bin indexes, column 0 left for the
   edges; read by linear interpolation, complex tables included. */
tlmx *bin_table(int64_t K, int64_t cmplx)
{
    tlmx *t = tlmx_newlpk(K, 2, cmplx, nullptr);
    if (!t)
        return nullptr;
    // The default mode would interpolate a complex table by magnitude and phase, and magnitudes
    // lose the sign of the edges: -2 and 1 would be placed at 2 and 1.
    t->interpol = TLMX_INTERPOL_LINEAR;
    for (int64_t k = 0; k < K; ++k)
        _tlmx_store(t, k, 1, {double(k), 0.0});
    return t;
}

} // namespace

tlmx *tlmx_sum(tlmx *m)
{
    if (!m)
        return nullptr;
    tlmx *out = tlmx_newlpk(1, m->cols, m->cmplx, nullptr);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c)
        _tlmx_store(out, 0, c, column_sum(m, c));
    return out;
}

// Row r of the result holds the sum of rows 0 to r, restarted for each column, so 1, 2, 3 gives 1,
// 3, 6 and the last row equals tlmx_sum.
tlmx *tlmx_cumsum(tlmx *m)
{
    if (!m)
        return nullptr;
    tlmx *out = tlmx_newlpk(m->rows, m->cols, m->cmplx, nullptr);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        tlcmplx s = tlcmplx_zero();
        for (int64_t r = 0; r < m->rows; ++r) {
            s = tlcmplx_add(s, _tlmx_peek(m, r, c));
            _tlmx_store(out, r, c, s);
        }
    }
    return out;
}

tlmx *tlmx_sd(tlmx *m, tlmx **dev)
{
    if (!m || m->rows <= 1)
        return nullptr;
    const double n = double(m->rows);
    tl::owned<tlmx> out(tlmx_newlpk(2, m->cols, m->cmplx, nullptr));
    tl::owned<tlmx> d(dev ? tlmx_newlpk(m->rows, m->cols, m->cmplx, nullptr) : nullptr);
    if (!out || (dev && !d))
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        // The mean needs a full pass over the column before any deviation can be taken, hence the
        // second loop over the rows.
        const tlcmplx mu = scaled(column_sum(m, c), 1.0 / n);
        tlcmplx acc = tlcmplx_zero();
        for (int64_t r = 0; r < m->rows; ++r) {
            const tlcmplx e = tlcmplx_sub(_tlmx_peek(m, r, c), mu);
            const tlcmplx sq = tlcmplx_mul(e, e); /* the complex square, not abs(e)^2 */
            acc = tlcmplx_add(acc, sq);
            // Taking the root of the square drops the sign for real data: elements 1 and 3 around
            // a mean of 2 both store 1.
            if (d)
                _tlmx_store(d.get(), r, c, tlcmplx_pow(sq, 0.5));
        }
        _tlmx_store(out.get(), 0, c, mu);
        _tlmx_store(out.get(), 1, c, scaled(tlcmplx_pow(acc, 0.5), 1.0 / (n - 1.0)));
    }
    if (dev)
        *dev = d.release();
    return out.release();
}

// Divides each element by its column's total, and on request also returns the running sum of these
// shares. A column 1, 1, 2 gives shares 0.25, 0.25, 0.5 and running sums 0.25, 0.5, 1. The
// caller's cum is written only on success.
tlmx *tlmx_dim(tlmx *m, tlmx **cum)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(m->rows, m->cols, m->cmplx, nullptr));
    tl::owned<tlmx> run(cum ? tlmx_newlpk(m->rows, m->cols, m->cmplx, nullptr) : nullptr);
    if (!out || (cum && !run))
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        const tlcmplx total = column_sum(m, c);
        tlcmplx s = tlcmplx_zero();
        for (int64_t r = 0; r < m->rows; ++r) {
            const tlcmplx share = tlcmplx_div(_tlmx_peek(m, r, c), total);
            _tlmx_store(out.get(), r, c, share);
            s = tlcmplx_add(s, share);
            if (run)
                _tlmx_store(run.get(), r, c, s);
        }
    }
    if (cum)
        *cum = run.release();
    return out.release();
}

// Gives a row index per column, not an element value: the first row where the running share from
// tlmx_dim exceeds one half in magnitude. For 1, 1, 2 the running shares are 0.25, 0.5, 1, so the
// answer is row 2, because exactly 0.5 does not pass.
tlmx *tlmx_median(tlmx *m)
{
    tlmx *cum = nullptr;
    tl::owned<tlmx> shares(tlmx_dim(m, &cum));
    tl::owned<tlmx> run(cum);
    // A null m or a failed tlmx_dim leaves run empty, so this one test covers those cases as well
    // as a failed allocation.
    tl::owned<tlmx> out(run ? tlmx_newlpk(1, m->cols, 0, nullptr) : nullptr);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c)
        for (int64_t r = 0; r < m->rows; ++r)
            if (tlcmplx_mag(_tlmx_peek(run.get(), r, c)) > 0.5) {
                _tlmx_store(out.get(), 0, c, {double(r), 0.0});
                break;
            }
    return out.release();
}

// Sums magnitudes over rows r0 to r1, both included. The optional normalised block holds only
// those rows, with r0 moved to row 0: a column 3, -1 gives the sum 4 and the block 0.75, -0.25.
tlmx *_tlmx_norm(tlmx *m, int64_t r0, int64_t r1, tlmx **normalised)
{
    if (!m || r0 < 0 || r1 >= m->rows || r0 > r1) /* an empty range too: no rows to sum */
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(1, m->cols, 0, nullptr));
    tl::owned<tlmx> nm(normalised ? tlmx_newlpk(r1 - r0 + 1, m->cols, m->cmplx, nullptr) : nullptr);
    if (!out || (normalised && !nm))
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        const double s = column_abssum(m, c, r0, r1);
        _tlmx_store(out.get(), 0, c, {s, 0.0});
        if (nm)
            for (int64_t r = r0; r <= r1; ++r)
                _tlmx_store(nm.get(), r - r0, c, scaled(_tlmx_peek(m, r, c), 1.0 / s));
    }
    if (normalised)
        *normalised = nm.release();
    return out.release();
}

tlmx *_tlmx_area(tlmx *m, double h, double a, double b)
{
    // The limits are fractions of the column's length. The test is written as a negated condition
    // so that a NaN limit is refused too.
    if (!m || !(a >= 0.0 && a <= b && b <= 1.0))
        return nullptr;
    if (h <= 0.0)
        h = 1.0 / double(m->rows);
    /* The positions are accumulated: bounded in number, and each one moving past the last. */
    int64_t steps = 0;
    // If the step still moves b, the largest position, it moves every smaller one, so the loop
    // below must end. A step of 1e-9 over 0 to 1 asks for about 1e9 positions, far above the limit
    // of 16777216.
    if (!tldbl2i64((b - a) / h, 0, kMaxAreaPositions, &steps) || !(b + h > b))
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(1, m->cols, 0, nullptr));
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < m->cols; ++c) {
        double s = 0.0;
        for (double f = a; f <= b; f += h)
            s += tlcmplx_mag(tlmx_cvaldim(m, f, c));
        _tlmx_store(out.get(), 0, c, {s * h, 0.0});
    }
    return out.release();
}

tlmx *tlmx_area(tlmx *m, double h)
{
    return _tlmx_area(m, h, 0.0, 1.0);
}

// Returns one row per column of p, a standing vector rather than the single row that the sums
// give. The optional s must match p in shape and divides each squared difference by its own
// square: p = 5, q = 3, s = 2 adds 4 / 4 = 1.
tlmx *tlmx_chisq(tlmx *p, tlmx *q, tlmx *s)
{
    if (!p || !q || p->rows != q->rows || p->cols != q->cols
        || (s && (s->rows != p->rows || s->cols != p->cols)))
        return nullptr;
    tlmx *out = tlmx_newlpk(p->cols, 1, 0, nullptr);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < p->cols; ++c) {
        double sum = 0.0;
        for (int64_t r = 0; r < p->rows; ++r) {
            const tlcmplx d = tlcmplx_sub(_tlmx_peek(p, r, c), _tlmx_peek(q, r, c));
            // Multiplying by the conjugate gives the squared magnitude with no imaginary part, so
            // without s the real part taken below is the whole term.
            tlcmplx v = tlcmplx_mul(d, tlcmplx_conj(d));
            if (s) {
                const tlcmplx e = _tlmx_peek(s, r, c);
                v = tlcmplx_div(v, tlcmplx_mul(e, e));
            }
            sum += v.re;
        }
        _tlmx_store(out, c, 0, {sum, 0.0});
    }
    return out;
}

// Returns only the first column's value. Failure is NaN because 0 is a valid result, that of two
// equal columns.
double tlmx_vecchisq(tlmx *p, tlmx *q, tlmx *s)
{
    tl::owned<tlmx> c(tlmx_chisq(p, q, s));
    return c ? _tlmx_peek(c.get(), 0, 0).re : NAN;
}

tlmx *tlmx_errormx(tlmx *p, tlmx *q)
{
    if (!p || !q || p->cols != q->cols)
        return nullptr;
    tl::owned<tlmx> e(_tlmx_minmax(q, nullptr));
    tl::owned<tlmx> out(e ? tlmx_newlpk(p->rows, p->cols, 0, nullptr) : nullptr);
    if (!out)
        return nullptr;
    const double n = double(p->rows);
    for (int64_t c = 0; c < p->cols; ++c) {
        double s = 0.0;
        // Row j of p is compared with q at the fraction j / n of its length, so the two may differ
        // in row count. With 4 rows the fractions are 0, 0.25, 0.5 and 0.75.
        for (int64_t j = 0; j < p->rows; ++j)
            s += tlcmplx_mag(
                tlcmplx_sub(_tlmx_peek(p, j, c), tlmx_cvaldim(q, double(j) / n, c)));
        const double range = fabs(_tlmx_peek(e.get(), 1, c).re - _tlmx_peek(e.get(), 0, c).re);
        _tlmx_store(out.get(), 0, c, {s / (n * range), 0.0});
    }
    return out.release();
}

// A histogram passed in through h must have one row per bin and one column per column of m, and
// the counts are added to what it holds. With a null *h a new one is made and handed over only
// after all counting succeeds.
int64_t _tlmx_hist(tlmx *m, tlmx *e, tlmx **h, int64_t weighted)
{
    if (!m || !h)
        return 0;
    const int64_t K = e ? e->rows : kDefaultBins;
    if (*h && ((*h)->rows != K || (*h)->cols != m->cols))
        return 0;
    /* Without edges each column spans its signed extremes (real parts). */
    tl::owned<tlmx> ext(e ? nullptr : _tlmx_minmax_real(m));
    tl::owned<tlmx> bins(bin_table(K, m->cmplx));
    tl::owned<tlmx> fresh(*h ? nullptr : tlmx_newlpk(K, m->cols, 0, nullptr));
    if ((!e && !ext) || !bins || (!*h && !fresh))
        return 0;
    tlmx *H = *h ? *h : fresh.get();
    if (e)
        for (int64_t k = 0; k < K; ++k)
            _tlmx_store(bins.get(), k, 0, _tlmx_peek(e, k, 0));
    // The weight counts all rows, including the NaN ones skipped below, so a weighted column with
    // such rows sums to less than 1.
    const double w = weighted ? 1.0 / double(m->rows) : 1.0;
    for (int64_t c = 0; c < m->cols; ++c) {
        if (!e) {
            const double lo = _tlmx_peek(ext.get(), 0, c).re, hi = _tlmx_peek(ext.get(), 1, c).re;
            // These are lower edges: a column from 0 to 20 in 10 bins gets 0, 2, up to 18. The
            // maximum 20 lies past the last edge and still counts in bin 9, because the lookup
            // holds its end rows.
            for (int64_t k = 0; k < K; ++k)
                _tlmx_store(bins.get(), k, 0, {lo + double(k) * (hi - lo) / double(K), 0.0});
        }
        for (int64_t r = 0; r < m->rows; ++r) {
            const tlcmplx v = _tlmx_peek(m, r, c);
            if (isnan(v.re) || isnan(v.im))
                continue; /* not a number: in no bin */
            // Looks v up among the edges and returns a fractional bin position: 5 between edges 4
            // and 6 gives 2.5. Values below the first edge get 0, and so does a constant column,
            // whose edges are all equal.
            const tlcmplx p = _tlmxtbl_predict(bins.get(), v, 0, 1, 0, nullptr, nullptr);
            int64_t k = 0;
            if (tldbl2i64(p.re, 0, K - 1, &k) && !tlmx_addr(H, k, c, w))
                return 0;
        }
    }
    if (!*h)
        *h = fresh.release();
    return 1;
}

tlmx *tlmx_hist(tlmx *m, tlmx *e)
{
    tlmx *h = nullptr;
    return _tlmx_hist(m, e, &h, 0) ? h : nullptr;
}

tlmx *tlmx_histw(tlmx *m, tlmx *e)
{
    tlmx *h = nullptr;
    return _tlmx_hist(m, e, &h, 1) ? h : nullptr;
}
