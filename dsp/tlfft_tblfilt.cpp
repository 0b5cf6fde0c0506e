/* Filtering of a time table by an impulse-response table on another time step, and the pulse
   and step responses of impulse-response tables. */
#include "tlfft.h"
#include "tlfft_internal.h"

#include <math.h>

#include "tlcmplx.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"

namespace {

/* Rows of any table these operations build: a step tiny against the span would otherwise ask
   for an unbounded table. */
constexpr int64_t kMaxTableRows = int64_t(1) << 24;


/* floor(Re(q)) + 1 rows when that is a row count within the bound; 0 otherwise. A span that is
   a whole number of steps but for rounding (within 1e-9 relative) counts as that number, so a
   table already on the step keeps its last row and is not resampled. */
int64_t rows_for(tlcmplx q)
{
    double whole = floor(q.re);
    const double nearest = round(q.re);
    if (fabs(q.re - nearest) <= 1e-9 * fmax(1.0, fabs(q.re)))
        whole = nearest;
    int64_t n = 0;
    if (!tldbl2i64(whole, 0, kMaxTableRows - 1, &n))
        return 0;
    return n + 1;
}

/* A first axis step that moves forward by a finite amount. */
bool rising(tlcmplx step)
{
    return step.re > 0.0 && isfinite(tlcmplx_mag(step));
}

/* The table itself when it already has n rows, else the table resampled linearly to n rows
   (values scaled by the step ratio with `scale`) into `hold`. NULL when that fails. */
tlmx *on_step(tlmx *tbl, int64_t n, int64_t scale, tl::owned<tlmx> &hold)
{
    if (tlmx_rowsize(tbl) == n)
        return tbl;
    hold.reset(resamplemx2(tbl, n, scale));
    return hold.get();
}

/* The data columns of a table (axis dropped) in a dense matrix of P(rows) rows, complex when
   `cmplx`: the rows beyond the table repeat its last row (`repeat`) or are zero. */
tlmx *extended_data(tlmx *tbl, int64_t cmplx, int64_t repeat)
{
    const int64_t rows = tlmx_rowsize(tbl), cols = tlmx_colsize(tbl) - 1;
    const int64_t n = tlfft_pow2(rows);
    if (n == 0)
        return nullptr;
    tlmx *out = tlmx_newlpk(n, cols, cmplx, nullptr);
    if (!out)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c) {
        const tlcmplx last = tlmx_cval(tbl, rows - 1, c + 1);
        for (int64_t r = 0; r < n; ++r) {
            const tlcmplx v = r < rows ? tlmx_cval(tbl, r, c + 1)
                                       : (repeat ? last : tlcmplx_zero());
            tlmx_install(out, r, c, v);
        }
    }
    return out;
}

/* x filtered by h (both tables of at least two rows and the same column count) on the common
   step: the engine of tlfft_mxtblfilt (normr clear) and tlfft_mxtblfilt_normr (normr set). */
tlmx *table_filter(tlmx *x, tlmx *h, double scale, int64_t normr)
{
    const int64_t cols = tlmx_colsize(x);
    if (!x || !h || cols < 2 || cols != tlmx_colsize(h) || tlmx_rowsize(x) < 2
        || tlmx_rowsize(h) < 2)
        return nullptr;
    const tlcmplx x0 = tlmx_cval(x, 0, 0), h0 = tlmx_cval(h, 0, 0);
    const tlcmplx dx = tlcmplx_sub(tlmx_cval(x, 1, 0), x0);
    const tlcmplx dh = tlcmplx_sub(tlmx_cval(h, 1, 0), h0);
    /* A repeated first time (a step 0), a falling or non-finite axis gives no common step;
       both steps count, since h's enters its scaling. */
    if (!rising(dx) || !rising(dh))
        return nullptr;
    const tlcmplx d = tlcmplx_mag(dh) < tlcmplx_mag(dx) ? dh : dx;

    tl::owned<tlmx> xhold, hhold;
    tlmx *xs = x, *hs = h;
    if (!tlcmplx_IsZero(tlcmplx_sub(dh, dx)) || tlmx_rowsize(x) != tlmx_rowsize(h)) {
        const int64_t nx = rows_for(
            tlcmplx_div(tlcmplx_sub(tlmx_cval(x, tlmx_rowsize(x) - 1, 0), x0), d));
        const int64_t nh = rows_for(
            tlcmplx_div(tlcmplx_sub(tlmx_cval(h, tlmx_rowsize(h) - 1, 0), h0), d));
        if (nx == 0 || nh == 0)
            return nullptr;
        xs = on_step(x, nx, 0, xhold);
        hs = on_step(h, nh, normr ? 0 : 1, hhold);
        if (!xs || !hs)
            return nullptr;
    }

    /* x's last value continues (a signal held at its end level); the response ends at zero:
       padding it with its last value would add taps it does not have. The convolution is
       linear, so nothing wraps onto the first rows. */
    const int64_t cmplx = tlmx_IsCmplx(xs) || tlmx_IsCmplx(hs);
    tl::owned<tlmx> xe(extended_data(xs, cmplx, 1)), he(extended_data(hs, cmplx, 0));
    tl::owned<tlmx> y(xe && he ? tlzfft_filt(xe.get(), he.get(), 1, 0) : nullptr);
    if (!y)
        return nullptr;

    const int64_t b = tlmx_rowsize(xs) > tlmx_rowsize(hs) ? tlmx_rowsize(xs) : tlmx_rowsize(hs);
    tl::owned<tlmx> out(tlmx_newlpk(b, cols, 0, nullptr));
    if (!out)
        return nullptr;
    tlcmplx f = {1.0, 0.0};
    if (!normr && scale != 0.0)
        f = tlcmplx_div(d, {scale, 0.0});
    tlcmplx t = tlmx_cval(xs, 0, 0);
    for (int64_t r = 0; r < b; ++r) {
        tlmx_install(out.get(), r, 0, t);
        for (int64_t c = 1; c < cols; ++c)
            tlmx_install(out.get(), r, c, tlcmplx_mul(tlmx_cval(y.get(), r, c - 1), f));
        t = tlcmplx_add(t, d);
    }
    if (normr) /* b >= 2: both tables have two rows or more on the step d */
        _tlmx_scalmul(out.get(), 0, {tlmx_val(out.get(), 1, 0) - tlmx_val(out.get(), 0, 0), 0.0});
    return out.release();
}

/* Value at t of the trapezoid pulse: rising over `rise`, flat, falling over `fall`, `width`
   long from `delay` (0 at the start itself). */
double trapezoid(double t, double width, double rise, double fall, double delay)
{
    if (!(t > delay && t <= delay + width))
        return 0.0;
    const double r = t - delay;
    if (rise <= 0.0 && fall <= 0.0)
        return 1.0;
    if (r < rise)
        return r / rise;
    if (r >= rise && r <= width - fall)
        return 1.0;
    if (r <= width)
        return (width - r) / fall;
    return 0.0;
}

} // namespace

tlmx *tlfft_mxtblfilt(tlmx *x, tlmx *h, double scale)
{
    return table_filter(x, h, scale, 0);
}

tlmx *tlfft_mxtblfilt_normr(tlmx *x, tlmx *h)
{
    return table_filter(x, h, 0.0, 1);
}

tlmx *_tlfft_mxtblpulresp(tlmx *imp, int64_t spu, tlmx **pulse, double width, double rise,
                          double fall, double delay)
{
    const int64_t rows = tlmx_rowsize(imp), cols = tlmx_colsize(imp);
    if (!imp || cols < 2 || !isfinite(width) || !isfinite(rise) || !isfinite(fall)
        || !isfinite(delay) || width <= 0.0 || rise + fall >= width)
        return nullptr;
    if (spu <= 0)
        spu = 64;
    const double step = width / double(spu);
    int64_t count = 0;
    if (!tldbl2i64(floor((tlmx_val(imp, rows - 1, 0) - tlmx_val(imp, 0, 0)) / step), 1,
                   kMaxTableRows, &count))
        return nullptr;

    /* One pulse column per data column, each data column sampled from time 0 on. */
    const int64_t cmplx = tlmx_IsCmplx(imp);
    tl::owned<tlmx> p(tlmx_newlpk(count, cols - 1, cmplx, nullptr));
    tl::owned<tlmx> s(tlmx_newlpk(count, cols - 1, cmplx, nullptr));
    tl::owned<tlmx> shape(pulse ? tlmx_newlpk(count, 2, 0, nullptr) : nullptr);
    if (!p || !s || (pulse && !shape))
        return nullptr;
    for (int64_t i = 0; i < count; ++i) {
        const double t = double(i) * step;
        const double v = trapezoid(t, width, rise, fall, delay);
        if (shape) {
            tlmx_installr(shape.get(), i, 0, t);
            tlmx_installr(shape.get(), i, 1, v);
        }
        for (int64_t c = 1; c < cols; ++c) {
            tlmx_installr(p.get(), i, c - 1, v);
            tlmx_install(s.get(), i, c - 1,
                         _tlmxtbl_predict(imp, {t, 0.0}, 0, c, 0, nullptr, nullptr));
        }
    }
    tl::owned<tlmx> y(tlfft_mxconv(p.get(), s.get(), 1));
    if (!y)
        return nullptr;
    _tlmx_scalmul(y.get(), -1, {step, 0.0});
    tlmx *out = tlfft_tblattach(y.get(), count, nullptr, step, 1);
    if (out && pulse)
        *pulse = shape.release();
    return out;
}

tlmx *tlfft_mxtblpulresp(tlmx *imp, int64_t spu, double width)
{
    return _tlfft_mxtblpulresp(imp, spu, nullptr, width, 0.0, 0.0, 0.0);
}

tlmx *tlfft_imp2ramp(tlmx *imp, tlmx **summary)
{
    const int64_t rows = tlmx_rowsize(imp), cols = tlmx_colsize(imp);
    if (!imp || cols < 2)
        return nullptr;
    const int64_t cmplx = tlmx_IsCmplx(imp);
    tl::owned<tlmx> out(tlmx_newlpk(rows, cols, cmplx, nullptr));
    tl::owned<tlmx> sum(tlmx_newlpk(7, cols, cmplx, nullptr));
    if (!out || !sum)
        return nullptr;
    for (int64_t j = 0; j < rows; ++j)
        tlmx_install(out.get(), j, 0, tlmx_cval(imp, j, 0));
    for (int64_t c = 1; c < cols; ++c) {
        tlcmplx acc = tlcmplx_zero();
        tlcmplx lo = tlmx_cval(imp, 0, c), hi = lo;
        int64_t ilo = 0, ihi = 0;
        for (int64_t j = 1; j < rows; ++j) {
            const tlcmplx y = tlmx_cval(imp, j, c);
            const tlcmplx dt = tlcmplx_sub(tlmx_cval(imp, j, 0), tlmx_cval(imp, j - 1, 0));
            acc = tlcmplx_add(acc, tlcmplx_mul(y, dt));
            tlmx_install(out.get(), j, c, acc);
            if (y.re > hi.re) {
                hi = y;
                ihi = j;
            } else if (y.re < lo.re) {
                lo = y;
                ilo = j;
            }
        }
        const tlcmplx rowsv[7] = {acc,
                                  lo,
                                  hi,
                                  tlmx_cval(imp, ilo, 0),
                                  tlmx_cval(imp, ihi, 0),
                                  {double(ilo), 0.0},
                                  {double(ihi), 0.0}};
        for (int64_t k = 0; k < 7; ++k)
            tlmx_install(sum.get(), k, c, rowsv[k]);
    }
    if (summary)
        *summary = sum.release();
    return out.release();
}
