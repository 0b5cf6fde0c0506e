/* Table lookup: bisection on a rising or falling axis column, interpolation between the bracket
   rows (linear, magnitude/phase, or held), extrapolation from the end rows; interpolated rows,
   derivatives and integrals of tables; the complex orders and simple column searches. */
#include "tlmx.h"

#include <cmath>
#include <vector>

#include "tlguard_cxx.h"
#include "tlnumeric_cxx.h"

namespace {


struct Bracket {
    int64_t lo;
    int64_t hi;
};

tlcmplx cval(tlmx *t, int64_t row, int64_t col)
{
    return tlmx_cval(t, row, col);
}

/* `interpolated`: the straight line through (x0, y0) and (x1, y1) at x. */
double interpolated(double x0, double x1, double y0, double y1, double x)
{
    return y0 + (y1 - y0) / (x1 - x0) * (x - x0);
}

tlcmplx linear(tlcmplx x, tlcmplx xl, tlcmplx xh, tlcmplx yl, tlcmplx yh)
{
    tlcmplx slope = tlcmplx_div(tlcmplx_sub(yh, yl), tlcmplx_sub(xh, xl));
    return tlcmplx_add(yl, tlcmplx_mul(slope, tlcmplx_sub(x, xl)));
}

/* `magphinterpolate`: magnitude and phase interpolated separately against the magnitude of the
   axis, the phase along the shorter way round. Axis ends of equal magnitude give no line: the
   value is then interpolated linearly. */
tlcmplx magphinterpolate(tlcmplx x, tlcmplx xl, tlcmplx xh, tlcmplx yl, tlcmplx yh)
{
    const double p = tlcmplx_mag(x), pl = tlcmplx_mag(xl), ph = tlcmplx_mag(xh);
    if (pl == ph)
        return linear(x, xl, xh, yl, yh);
    const double m = interpolated(pl, ph, tlcmplx_mag(yl), tlcmplx_mag(yh), p);
    const double al = tlcmplx_ph(yl);
    double ah = tlcmplx_ph(yh);
    if (std::fabs(ah - al) > tl::pi)
        ah += al > ah ? 2 * tl::pi : -2 * tl::pi;
    const double a = interpolated(pl, ph, al, ah, p);
    return {m * std::cos(a), m * std::sin(a)};
}

/* `mxinterpolcode`: the table's interpolation mode. */
uint32_t mxinterpolcode(const tlmx *t)
{
    return t ? t->interpol : uint32_t{TLMX_INTERPOL_DEFAULT};
}

/* `bins`: the bracket of x in axis column c. */
Bracket bins(tlmx *t, int64_t c, tlcmplx x)
{
    const int64_t rows = tlmx_rowsize(t);
    if (rows < 1)
        return {-1, -1};
    const int64_t d = comparec(cval(t, 0, c), cval(t, rows - 1, c));
    if (d == 0)
        return {0, 0};
    const bool rising = d > 0;
    int64_t lo = 0, hi = rows - 1;
    for (;;) {
        const int64_t mid = lo + (hi - lo) / 2;
        /* `mxcompare`: one probe at mid and its neighbour toward x. */
        const int64_t r = comparec(cval(t, mid, c), x);
        if (r == 0)
            return {mid, mid};
        const int64_t n = (rising == (r < 0)) ? mid - 1 : mid + 1;
        if (n < 0)
            return {-1, mid};
        if (n >= rows)
            return {mid, rows};
        const int64_t r2 = comparec(cval(t, n, c), x);
        if (r * r2 < 0)
            return {mid < n ? mid : n, mid < n ? n : mid};
        if (rising == (r < 0))
            hi = mid - 1;
        else
            lo = mid + 1;
        if (lo > hi)
            return {-1, -1};
    }
}

/* Rows whose line gives the value at x: the bracket itself, or with extrapolation the two end
   rows. False when the value is a single row's (`row` receives it). */
bool line_rows(tlmx *t, Bracket b, int64_t xc, bool extrapolate, Bracket *line, int64_t *row)
{
    const int64_t rows = tlmx_rowsize(t);
    if (b.lo == b.hi) {
        *row = b.lo;
        return false;
    }
    if (b.lo >= 0 && b.hi < rows) {
        *line = b;
        return true;
    }
    *row = b.lo < 0 ? 0 : rows - 1;
    if (!extrapolate)
        return false;
    *line = b.lo < 0 ? Bracket{0, 1} : Bracket{rows - 2, rows - 1};
    /* End rows on one axis value make no line: hold the end value. */
    return comparec(cval(t, line->lo, xc), cval(t, line->hi, xc)) != 0;
}

/* `interpolate`: the value of data column yc at x from its bracket. */
tlcmplx interpolate(tlmx *t, Bracket b, tlcmplx x, int64_t xc, int64_t yc, bool extrapolate)
{
    if (b.lo < 0 && b.hi < 0)
        return {0.0, 0.0};
    const uint32_t mode = mxinterpolcode(t);
    if (mode == TLMX_INTERPOL_OFF)
        return cval(t, b.lo >= 0 ? b.lo : b.hi, yc);
    Bracket line{};
    int64_t row = 0;
    if (!line_rows(t, b, xc, extrapolate, &line, &row))
        return cval(t, row, yc);
    const tlcmplx xl = cval(t, line.lo, xc), xh = cval(t, line.hi, xc);
    const tlcmplx yl = cval(t, line.lo, yc), yh = cval(t, line.hi, yc);
    if (mode == TLMX_INTERPOL_DEFAULT && tlmx_IsCmplx(t))
        return magphinterpolate(x, xl, xh, yl, yh);
    return linear(x, xl, xh, yl, yh);
}

/* `interpolatemx`: the whole row at x, always linear. */
tlmx *interpolatemx(tlmx *t, Bracket b, tlcmplx x, int64_t xc, bool extrapolate)
{
    if (b.lo < 0 && b.hi < 0)
        return nullptr;
    const int64_t cols = tlmx_colsize(t);
    Bracket line{};
    int64_t row = 0;
    tlmx *r = nullptr;
    if (!line_rows(t, b, xc, extrapolate, &line, &row)) {
        r = tlmx_submx(t, row, row, 0, cols - 1);
    } else if ((r = tlmx_newlpk(1, cols, t->cmplx, nullptr))) {
        const tlcmplx xl = cval(t, line.lo, xc), xh = cval(t, line.hi, xc);
        for (int64_t c = 0; c < cols; ++c)
            if (c != xc)
                tlmx_install(r, 0, c, linear(x, xl, xh, cval(t, line.lo, c), cval(t, line.hi, c)));
    }
    if (r)
        tlmx_install(r, 0, xc, x);
    return r;
}

void store(Bracket b, int64_t *lo, int64_t *hi)
{
    if (lo)
        *lo = b.lo;
    if (hi)
        *hi = b.hi;
}

} // namespace

/* ---- complex orders ---- */

namespace {

/* The orders' sign: 1 when b is the larger, -1 when a is, 0 otherwise (equal, or a NaN). */
int64_t order(double a, double b)
{
    if (b > a)
        return 1;
    if (a > b)
        return -1;
    return 0;
}

} // namespace

int64_t comparec(tlcmplx a, tlcmplx b)
{
    if (const int64_t by_real = order(a.re, b.re))
        return by_real;
    return order(a.im, b.im);
}

int64_t comparecreal(tlcmplx a, tlcmplx b)
{
    return order(a.re, b.re);
}

int64_t comparecmag(tlcmplx a, tlcmplx b)
{
    return order(tlcmplx_mag(a), tlcmplx_mag(b));
}

/* ---- lookups ---- */

tlcmplx _tlmxtbl_predict(tlmxtbl *t, tlcmplx x, int64_t xcol, int64_t ycol, int64_t extrapolate,
                         int64_t *lo, int64_t *hi)
{
    const Bracket b = bins(t, xcol, x);
    store(b, lo, hi);
    return interpolate(t, b, x, xcol, ycol, extrapolate != 0);
}

tlcmplx _tlmxtbl_predict01(tlmxtbl *t, tlcmplx x, int64_t extrapolate)
{
    return _tlmxtbl_predict(t, x, 0, 1, extrapolate, nullptr, nullptr);
}

double _tlmxtbl_predictr(tlmxtbl *t, double x, int64_t xcol, int64_t ycol, int64_t extrapolate,
                         int64_t *lo, int64_t *hi)
{
    return _tlmxtbl_predict(t, {x, 0.0}, xcol, ycol, extrapolate, lo, hi).re;
}

double _tlmxtbl_predict01r(tlmxtbl *t, double x, int64_t extrapolate)
{
    return _tlmxtbl_predict01(t, {x, 0.0}, extrapolate).re;
}

tlmx *_tlmxtbl_predictmx(tlmxtbl *t, tlcmplx x, int64_t xcol, int64_t extrapolate, int64_t *lo,
                         int64_t *hi)
{
    const Bracket b = bins(t, xcol, x);
    store(b, lo, hi);
    if (xcol < 0 || xcol >= tlmx_colsize(t))
        return nullptr;
    return interpolatemx(t, b, x, xcol, extrapolate != 0);
}

tlmx *tlmxtbl_predictmx0(tlmxtbl *t, tlcmplx x, int64_t extrapolate)
{
    return _tlmxtbl_predictmx(t, x, 0, extrapolate, nullptr, nullptr);
}

int64_t _tlmx_locate(tlmx *m, int64_t col, tlcmplx x, int64_t *lo, int64_t *hi)
{
    store(bins(m, col, x), lo, hi);
    return 1;
}

int64_t _tlmx_locater(tlmx *m, int64_t col, double x, int64_t *lo, int64_t *hi)
{
    return _tlmx_locate(m, col, {x, 0.0}, lo, hi);
}

tlmxtbl *_tlmxtbl_diff(tlmxtbl *t, int64_t xcol, int64_t n)
{
    if (!t || xcol < 0 || xcol >= t->cols)
        return nullptr;
    if (n <= 200)
        n = 201;
    const int64_t rows = t->rows, cols = t->cols;
    const tlcmplx h =
        tlcmplx_div(tlcmplx_sub(cval(t, rows - 1, xcol), cval(t, 0, xcol)),
                    {static_cast<double>(n - 1), 0.0});
    tlmx *d = tlmx_newlpk(n - 1, cols, t->cmplx, nullptr);
    if (!d)
        return nullptr;
    if (!tl::guarded([&] {
            tlcmplx x = cval(t, 0, xcol);
            std::vector<tlcmplx> prev(static_cast<size_t>(cols));
            for (int64_t c = 0; c < cols; ++c)
                if (c != xcol)
                    prev[c] = _tlmxtbl_predict(t, x, xcol, c, 0, nullptr, nullptr);
            for (int64_t i = 0; i < n - 1; ++i) {
                x = tlcmplx_add(x, h);
                tlmx_install(d, i, xcol, x);
                for (int64_t c = 0; c < cols; ++c) {
                    if (c == xcol)
                        continue;
                    const tlcmplx v = _tlmxtbl_predict(t, x, xcol, c, 0, nullptr, nullptr);
                    tlmx_install(d, i, c, tlcmplx_div(tlcmplx_sub(v, prev[c]), h));
                    prev[c] = v;
                }
            }
        })) {
        tlDestroy(d);
        return nullptr;
    }
    return d;
}

tlcmplx _tlmxtbl_area(tlmxtbl *t, tlcmplx x1, tlcmplx x2, int64_t xcol, int64_t ycol,
                      int64_t extrapolate, int64_t n)
{
    if (n <= 0) {
        const Bracket b1 = bins(t, xcol, x1), b2 = bins(t, xcol, x2);
        n = b2.lo - (b1.lo >= 0 ? b1.lo : b1.hi);
    }
    if (n <= 200)
        n = 201;
    const tlcmplx h = tlcmplx_div(tlcmplx_sub(x2, x1), {static_cast<double>(n - 1), 0.0});
    tlcmplx s = {0.0, 0.0};
    for (int64_t k = 0; k < n - 1; ++k) {
        const tlcmplx x = tlcmplx_add(x1, tlcmplx_mul({static_cast<double>(k), 0.0}, h));
        s = tlcmplx_add(s, _tlmxtbl_predict(t, x, xcol, ycol, extrapolate, nullptr, nullptr));
    }
    return tlcmplx_mul(h, s);
}

int64_t tlmx_set_interpol_off(tlmx *m)
{
    if (!m)
        return 0;
    m->interpol = TLMX_INTERPOL_OFF;
    return 1;
}

int64_t tlmx_findidx(tlmx *m, int64_t col, double x)
{
    if (!m)
        return -1;
    int64_t lo = 0, hi = m->rows - 1;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (x < tlmx_val(m, mid, col))
            hi = mid;
        else
            lo = mid;
    }
    return x == tlmx_val(m, hi, col) ? hi : lo;
}

int64_t _tlmx_find(tlmx *m, double x, int64_t col)
{
    for (int64_t r = 0; r < tlmx_rowsize(m); ++r)
        if (tlmx_val(m, r, col) > x)
            return r;
    return -1;
}
