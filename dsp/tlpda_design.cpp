/* FFE/DFE tap design by least squares: FFE taps one unit interval apart that make the
   filtered response equal its baseline everywhere but over the main-cursor window, where it
   equals the response's peak, with DFE taps cancelling whole unit intervals after the cursor;
   the older symbol-spaced design; and the application of designed taps to a response. */
#include <float.h>
#include <math.h>

#include <algorithm>

#include "tlfltutl_cxx.h"
#include "tlguard_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlpda_cxx.h"
#include "tlpda_internal.h"
#include "tlsnr.h"

namespace tlpda {

Column fir(Column x, const Column &w, int64_t ntaps, int64_t s, const double *before)
{
    tlfltutl::spaced_fir(x.data(), static_cast<int64_t>(x.size()), w.data(), ntaps, s, before);
    return x;
}

bool normffedfecoeff(tlmx *w)
{
    const int64_t rows = tlmx_rowsize(w);
    double big = 0.0;
    for (int64_t i = 0; i < rows; ++i) {
        const double v = tlmx_val(w, i, 0);
        if (fabs(v) > fabs(big) || !isfinite(v))
            big = v;
    }
    if (big == 0.0 || !isfinite(big))
        return false;
    for (int64_t i = 0; i < rows; ++i)
        tlmx_installr(w, i, 0, tlmx_val(w, i, 0) / big);
    return true;
}

} // namespace tlpda

using namespace tlpda;

namespace {

/* Taps of a design: nffe >= 1 FFE taps and ndfe (negative: none) DFE taps; false when the
   design would have more taps than equations or more elements than kMaxDesign. */
bool designsize(int64_t rows, int64_t nffe, int64_t *ndfe, int64_t *ncols)
{
    if (*ndfe < 0)
        *ndfe = 0;
    return nffe >= 1 && !__builtin_add_overflow(nffe, *ndfe, ncols) && *ncols <= rows &&
           *ncols <= kMaxDesign / rows;
}

/* True when the n x n upper triangle of qr (the R of a QR factorisation of an m-row matrix)
   has full rank in floating point: its smallest singular value, which is the matrix's own,
   lies above max(m, n) * eps * the largest. Dependent columns that rounding keeps apart would
   otherwise give taps made of rounding noise (a constant pulse gives (5e-17, -5e-15, 1)). */
bool fullrank(tlmx *qr, int64_t m, int64_t n)
{
    tl::owned<tlmx> r(tlmx_newlpk(n, n, 0, nullptr));
    if (!r)
        return false;
    for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i <= j; ++i)
            tlmx_installr(r.get(), i, j, tlmx_val(qr, i, j));
    tlmx *s = tlmx_svds(r.get());
    if (!s)
        return false;
    const double largest = tlmx_val(s, 0, 0), smallest = tlmx_val(s, n - 1, n - 1);
    return smallest > static_cast<double>(std::max(m, n)) * DBL_EPSILON * largest;
}

/* Least-squares taps of a x = t, normalised when asked; NULL when the solve fails, a is
   rank-deficient (within rounding) or taps to normalise are all zero. */
tlmx *solve(tlmx *a, tlmx *t, int64_t normalise)
{
    const int64_t m = tlmx_rowsize(a), n = tlmx_colsize(a);
    tl::owned<tlmx> qr(tlmx_dup(a)), x(tlmx_dup(t));
    if (!qr || !x || !_tlmx_lsq(qr.get(), x.get(), nullptr) || !fullrank(qr.get(), m, n))
        return nullptr;
    tl::owned<tlmx> w(tlmx_submx(x.get(), 0, n - 1, 0, 0));
    if (!w || (normalise && !normffedfecoeff(w.get())))
        return nullptr;
    return w.release();
}

/* The designed response's byproducts: eq (when asked) and its pulse SNR over that of p. */
void byproducts(tlmx *p, tlmx *response, int64_t spu, tlmx **eq, double *snrgain)
{
    if (snrgain) {
        /* A ratio that is not finite (0 / 0 for a flat response) reads 0: no gain to report. */
        const double g = tlsnr_pul(response, spu) / tlsnr_pul(p, spu);
        *snrgain = isfinite(g) ? g : 0.0;
    }
    tl::give(eq, response);
}

/* The design matrix of _tlpda_ffedfelmscoeff4: FFE column j holds p delayed by j unit
   intervals (y0 before its start), weighted by wt when given; DFE column nffe + k holds -d
   delayed by k unit intervals (-d[0] before its start). */
tlmx *designmatrix(const Column &p, const Column *wt, const Column &d, int64_t spu, int64_t nffe,
                   int64_t ndfe)
{
    const int64_t rows = static_cast<int64_t>(p.size());
    tl::owned<tlmx> a(tlmx_newlpk(rows, nffe + ndfe, 0, nullptr));
    if (!a)
        return nullptr;
    for (int64_t j = 0; j < nffe + ndfe; ++j) {
        double *col = _tlmx_colvec(a.get(), j);
        const bool ffe = j < nffe;
        const int64_t delay = shifted(0, ffe ? j : j - nffe, spu);
        for (int64_t i = 0; i < rows; ++i) {
            const int64_t b = i - delay;
            const size_t at = static_cast<size_t>(b);
            if (ffe)
                col[i] = b < 0 ? p[0] : wt ? p[at] * (*wt)[at] : p[at];
            else
                col[i] = -(b < 0 ? d[0] : d[at]);
        }
    }
    return a.release();
}

/* Sets v[i] = x over the window [lo, hi) clamped to v. */
void fill(Column &v, int64_t lo, int64_t hi, double x)
{
    clamp(static_cast<int64_t>(v.size()), &lo, &hi);
    for (int64_t i = lo; i < hi; ++i)
        v[static_cast<size_t>(i)] = x;
}

tlmx *design4(tlmx *p, int64_t spu, int64_t offset, int64_t nffe, int64_t ndfe, tlmx **eq,
              double cw, int64_t npre, int64_t normalise, double *snrgain, int64_t impwin)
{
    const int64_t rows = tlmx_rowsize(p);
    int64_t ncols, shift, c;
    Peak pk;
    /* A weight that is not a number is refused rather than read as "no weighting". */
    if (!designsize(rows, nffe, &ndfe, &ncols) || spu > kMaxPhase || !isfinite(cw) ||
        !peak(p, 0, &pk) || __builtin_mul_overflow(npre, spu, &shift) ||
        !phase(pk.row, offset, &c) || !phase(c, shift, &c))
        return nullptr;
    const Column y = tlmxcol::values(p, 0);
    if (!tl::all_finite(y))
        return nullptr;
    const double y0 = y[0], xe = pk.value;
    const int64_t v = impwin ? 1 : spu, start = c - v / 2, end = start + v;
    Column t(y.size(), y0), d(y.size(), 0.0), wt(y.size(), 1.0);
    fill(t, start, end, xe);
    fill(d, end, end + v, xe > y0 ? 1.0 : -1.0);
    fill(wt, pk.row - v / 2, pk.row - v / 2 + v, cw);
    tl::owned<tlmx> a(designmatrix(y, nullptr, d, spu, nffe, ndfe));
    tl::owned<tlmx> aw(cw > 0.0 ? designmatrix(y, &wt, d, spu, nffe, ndfe) : nullptr);
    tl::owned<tlmx> target(tlmxcol::make(t));
    if (!a || (cw > 0.0 && !aw) || !target)
        return nullptr;
    tl::owned<tlmx> w(solve(aw ? aw.get() : a.get(), target.get(), normalise));
    if (!w)
        return nullptr;
    if (eq || snrgain) {
        tlmx *response = tlmx_mul(a.get(), w.get());
        if (!response)
            return nullptr;
        byproducts(p, response, spu, eq, snrgain);
    }
    return w.release();
}

/* `ffedfemodpul`: p filtered by the first nffe taps spaced spu samples apart (samples before
   the start omitted), DFE tap j (from 1) subtracted over the unit interval centred j unit
   intervals after b. NULL when w has fewer than nffe rows. */
tlmx *ffedfemodpul(tlmx *p, tlmx *w, int64_t spu, int64_t nffe, int64_t b)
{
    const int64_t ntaps = tlmx_rowsize(w);
    if (ntaps < nffe)
        return nullptr;
    const Column taps = tlmxcol::values(w, 0);
    Column y = fir(tlmxcol::values(p, 0), taps, nffe, spu, nullptr);
    for (int64_t j = 1; j <= ntaps - nffe; ++j) {
        const int64_t centre = shifted(b, j, spu);
        const double tap = taps[static_cast<size_t>(nffe + j - 1)];
        int64_t lo = shifted(centre, -1, spu / 2), hi = shifted(centre, 1, spu / 2);
        clamp(static_cast<int64_t>(y.size()), &lo, &hi);
        for (int64_t i = lo; i < hi; ++i)
            y[static_cast<size_t>(i)] -= tap;
    }
    return tlmxcol::make(y);
}

tlmx *design(tlmx *p, int64_t spu, int64_t offset, int64_t nffe, int64_t ndfe, tlmx **eq,
             int64_t npre, int64_t normalise, double *snrgain)
{
    Peak pk;
    int64_t b;
    if (spu > kMaxPhase || !peak(p, 0, &pk) || !phase(pk.row, offset, &b))
        return nullptr;
    const Column y = tlmxcol::values(p, 0);
    if (!tl::all_finite(y))
        return nullptr;
    const Seq q = sequence(static_cast<int64_t>(y.size()), b, spu);
    int64_t n = 2, ncols;
    while (n < 2 * q.count)
        n *= 2;
    if (!q.inside() || !designsize(n, nffe, &ndfe, &ncols))
        return nullptr;
    Column cur(static_cast<size_t>(n), 0.0), t(static_cast<size_t>(n), 0.0);
    for (int64_t k = 0; k < q.count; ++k)
        cur[static_cast<size_t>(k)] = y[static_cast<size_t>(q.pos(k))];
    const int64_t target = shifted(q.main, 1, npre);
    fill(t, target, shifted(target, 1, 1), 1.0);
    tl::owned<tlmx> a(tlmx_newlpk(n, ncols, 0, nullptr));
    tl::owned<tlmx> tm(tlmxcol::make(t));
    if (!a || !tm)
        return nullptr;
    for (int64_t j = 0; j < nffe; ++j)
        for (int64_t i = j; i < n; ++i)
            tlmx_installr(a.get(), i, j, cur[static_cast<size_t>(i - j)]);
    for (int64_t k = 0; k < ncols - nffe; ++k) {
        const int64_t row = shifted(target, k + 1, 1);
        if (row >= 0 && row < n)
            tlmx_installr(a.get(), row, nffe + k, -1.0);
    }
    tl::owned<tlmx> w(solve(a.get(), tm.get(), normalise));
    if (!w)
        return nullptr;
    if (eq || snrgain) {
        tlmx *response = ffedfemodpul(p, w.get(), spu, nffe, shifted(b, npre, spu));
        if (!response)
            return nullptr;
        byproducts(p, response, spu, eq, snrgain);
    }
    return w.release();
}

tlmx *modimp(tlmx *x, tlmx *w, int64_t nffe, int64_t k, int64_t c)
{
    const int64_t ntaps = tlmx_rowsize(w);
    const Column taps = tlmxcol::values(w, 0), in = tlmxcol::values(x, 0);
    if (!tl::all_finite(taps) || !tl::all_finite(in))
        return nullptr;
    tl::owned<tlmx> y(tlmxcol::make(fir(in, taps, nffe, k, &in[0])));
    if (!y || ntaps <= 1 || ntaps <= nffe || c <= 0)
        return y.release();
    Peak pk;
    if (!peak(y.get(), 0, &pk))
        return nullptr;
    const int64_t rows = tlmx_rowsize(y.get());
    for (int64_t m = 0; nffe + m < ntaps; ++m) {
        const int64_t at = shifted(pk.row, m + 1, c);
        if (at >= rows)
            break;
        tlmx_addr(y.get(), at, 0, -taps[static_cast<size_t>(nffe + m)]);
    }
    return y.release();
}

/* The entry of a design: NULL for no pulse or spu < 1, else the outs cleared and run_design()
   run; NULL when it throws. */
template <class Design>
tlmx *design_entry(tlmx *p, int64_t spu, tlmx **eq, double *snrgain, Design &&run_design)
{
    if (!p || spu < 1)
        return nullptr;
    if (eq)
        *eq = nullptr;
    if (snrgain)
        *snrgain = 0.0;
    return tl::guarded(static_cast<tlmx *>(nullptr), run_design);
}

} // namespace

tlmx *_tlpda_ffedfelmscoeff4(tlmx *p, int64_t spu, int64_t offset, int64_t nffe, int64_t ndfe,
                             tlmx **eq, double cw, int64_t npre, int64_t normalise,
                             double *snrgain, int64_t impwin)
{
    return design_entry(p, spu, eq, snrgain, [&] {
        return design4(p, spu, offset, nffe, ndfe, eq, cw, npre, normalise, snrgain, impwin);
    });
}

tlmx *_tlpda_ffedfelmscoeff3(tlmx *p, int64_t spu, int64_t offset, int64_t nffe, int64_t ndfe,
                             tlmx **eq, int64_t npre, int64_t normalise, double *snrgain,
                             int64_t impwin)
{
    return _tlpda_ffedfelmscoeff4(p, spu, offset, nffe, ndfe, eq, 0.0, npre, normalise, snrgain,
                                  impwin);
}

tlmx *_tlpda_ffedfelmscoeff2(tlmx *p, int64_t spu, int64_t offset, int64_t nffe, int64_t ndfe,
                             tlmx **eq, int64_t npre, int64_t normalise, double *snrgain)
{
    return _tlpda_ffedfelmscoeff3(p, spu, offset, nffe, ndfe, eq, npre, normalise, snrgain, 0);
}

tlmx *_tlpda_ffedfelmscoeff(tlmx *p, int64_t spu, int64_t offset, int64_t nffe, int64_t ndfe,
                            tlmx **eq, int64_t npre, int64_t normalise, double *snrgain)
{
    return design_entry(p, spu, eq, snrgain, [&] {
        return design(p, spu, offset, nffe, ndfe, eq, npre, normalise, snrgain);
    });
}

tlmx *tlpda_ffedfe_modimp(tlmx *x, tlmx *w, int64_t nffe, int64_t k, int64_t c)
{
    /* A negative tap spacing would read samples after the current one: refused. */
    if (!x || nffe < 1 || tlmx_rowsize(w) < nffe || k < 0)
        return nullptr;
    return tl::guarded(static_cast<tlmx *>(nullptr), [&] { return modimp(x, w, nffe, k, c); });
}
