/*
 * Compares the energy around a pulse response's largest deviation with the energy in the rest, and
 * builds the pulses and impulses this needs. A table is resampled to spu rows per unit interval,
 * scaled by the step and summed over a sliding window, and the resulting column goes to the
 * measure. The crosstalk split sends one response column at a time down that same path.
 */
#include "tlsnr.h"

#include <math.h>

#include <vector>

#include "tlguard_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlsnr_cxx.h"

namespace {

/* Sums x[j-n+1 .. j] over a window of n samples, as many samples as x. */
std::vector<double> window_sums(const std::vector<double> &x, int64_t n)
{
    std::vector<double> out(x.size(), 0.0);
    tlsnr::window_sums(x.data(), static_cast<int64_t>(x.size()), n, out.data());
    return out;
}

} // namespace

namespace tlsnr {

// Keeps one running sum, so the cost does not grow with n: a sample enters at j and leaves n
// samples later. For x = 1, 2, 3, 4 and n = 2 the output is 1, 3, 5, 7.
void window_sums(const double *x, int64_t count, int64_t n, double *out) noexcept
{
    if (n <= 0) {
        for (int64_t j = 0; j < count; ++j)
            out[j] = 0.0;
        return;
    }
    long double run = 0.0L;
    for (int64_t j = 0; j < count; ++j) {
        run += x[j];
        // Rereads an input n steps after out[j - n] was written, hence the rule that the arrays
        // must not overlap.
        if (j >= n)
            run -= x[j - n];
        out[j] = static_cast<double>(run);
    }
}

// The first pass finds the cursor, the second splits the deviations around it. With v = 0, 2, 4,
// 1, 1, spu = 2 and p = 2 the cursor is index 2, main is 4 + 16 + 1 = 21 and ISI is 1.
double pulm(const double *v, int64_t count, int64_t spu, double *main, double *isi,
            double p) noexcept
{
    if (main)
        *main = 0.0;
    if (isi)
        *isi = 0.0;
    if (count <= 0)
        return 0.0;
    const double base = v[0];
    int64_t e = 0;
    double peakdev = fabs(v[0] - base);
    for (int64_t i = 1; i < count; ++i) {
        double d = fabs(v[i] - base);
        if (d > peakdev) {
            peakdev = d;
            e = i;
        }
    }
    // Halving drops the remainder, so spu = 4 and spu = 5 both give a 5-sample window, cut short
    // where it passes an end of the array.
    const int64_t half = spu / 2;
    /* pow(x, 1) is x exactly: the common exponent 1 skips the call. */
    const bool linear = p == 1.0;
    /* Below `tiny`, pow(a, p) (p > 0) is far below the least subnormal: exactly 0, without the
       call's slow path for results that underflow. */
    const double tiny = p > 0.0 ? exp2(-1100.0 / p) : 0.0;
    double summain = 0.0, sumisi = 0.0;
    for (int64_t i = 0; i < count; ++i) {
        const double a = fabs(v[i] - base);
        const double d = linear ? a : a < tiny ? 0.0 : pow(a, p);
        if (i >= e - half && i <= e + half)
            summain += d;
        else
            sumisi += d;
    }
    if (main)
        *main = summain;
    if (isi)
        *isi = sumisi;
    return summain / (sumisi == 0.0 ? 1e-32 : sumisi);
}

// Values 0, 0.5, 1.2, 1 pass, as 1 > 0.6; a pulse 0, 1, 0.2, 0 fails, as it returns to its start.
// A constant column fails too, because the comparison is strict.
bool is_step(tlmx *table) noexcept
{
    const int64_t rows = tlmx_rowsize(table);
    if (rows == 0 || tlmx_colsize(table) < 2)
        return false;
    const double y0 = tlmx_val(table, 0, 1);
    double peak = y0;
    for (int64_t i = 1; i < rows; ++i) {
        const double y = tlmx_val(table, i, 1);
        if (fabs(y) > fabs(peak))
            peak = y;
    }
    return fabs(tlmx_val(table, rows - 1, 1) - y0) > fabs(peak - y0) / 2.0;
}

// Times 0, 1, 3 with values 0, 2, 6 give slopes 0, 2, 2, or 0, 2, 4 with `plain`. Without `plain`,
// neighbouring times must differ.
tlmx *step_to_impulse(tlmx *table, StepStart start, bool plain) noexcept
{
    const int64_t rows = tlmx_rowsize(table);
    tlmx *out = tlmx_newlpk(rows, tlmx_colsize(table), 0, nullptr);
    if (!out)
        return nullptr;
    double prev_t = 0.0, prev_y = 0.0;
    for (int64_t i = 0; i < rows; ++i) {
        const double t = tlmx_val(table, i, 0), y = tlmx_val(table, i, 1);
        tlmx_installr(out, i, 0, t);
        double v;
        if (i > 0)
            v = plain ? y - prev_y : (y - prev_y) / (t - prev_t);
        else if (start == StepStart::zero)
            v = 0.0;
        else
            v = plain ? y : y / (rows > 1 ? tlmx_val(table, 1, 0) - t : 0.0);
        tlmx_installr(out, i, 1, v);
        prev_t = t;
        prev_y = y;
    }
    return out;
}

} // namespace tlsnr

double _tlsnr_pulm(tlmx *y, int64_t spu, double *main, double *isi, double p)
{
    // Cleared before any return, so the caller reads 0 even if copying the column fails.
    if (main)
        *main = 0.0;
    if (isi)
        *isi = 0.0;
    int64_t rows = tlmx_rowsize(y);
    if (rows == 0 && spu <= 1)
        return 0.0;
    const double *d = (y && !y->cmplx) ? _tlmx_colvec(y, 0) : nullptr;
    if (d)
        return tlsnr::pulm(d, rows, spu, main, isi, p);
    return tl::guarded(0.0, [&]() {
        std::vector<double> v = tlmxcol::values(y, 0);
        return tlsnr::pulm(v.data(), rows, spu, main, isi, p);
    });
}

double _tlsnr_pul(tlmx *y, int64_t spu, double *main, double *isi)
{
    return _tlsnr_pulm(y, spu, main, isi, 2.0);
}

double tlsnr_pul(tlmx *y, int64_t spu)
{
    return _tlsnr_pul(y, spu, nullptr, nullptr);
}

tlmx *tlsnr_imp2pul(tlmx *x, int64_t n)
{
    return tl::guarded(nullptr, [&]() -> tlmx * {
        if (!x)
            return nullptr;
        return tlmxcol::make(window_sums(tlmxcol::values(x, 0), n));
    });
}

tlmx *tlsnr_2imp(tlmx *table)
{
    return tl::guarded(nullptr, [&]() -> tlmx * {
        // Tested first because is_step also answers false for such tables, which would then be
        // duplicated instead of refused.
        if (tlmx_colsize(table) < 2 || tlmx_rowsize(table) == 0)
            return nullptr;
        if (!tlsnr::is_step(table))
            return tlmx_dup(table);
        return tlsnr::step_to_impulse(table, tlsnr::StepStart::zero, false);
    });
}

double _tlsnr_imp2(tlmx *table, int64_t spu, double *main, double *isi, double ui)
{
    return tl::guarded(0.0, [&]() {
        if (main)
            *main = 0.0;
        if (isi)
            *isi = 0.0;
        if (tlmx_colsize(table) < 2 || !(ui > 0.0))
            return 0.0;
        if (spu <= 0)
            spu = 32;
        int64_t rows = tlmx_rowsize(table);
        const double step = ui / static_cast<double>(spu);
        const double span = tlmx_val(table, rows - 1, 0) - tlmx_val(table, 0, 0);
        const double count = span / step;
        /* A row count that no memory could hold, or none, leaves nothing to measure. */
        if (!(count >= 2.0 && count < 1e9))
            return 0.0;
        // The range test above also stops NaN and negative spans, so this cast is defined; it
        // truncates, 40.7 becoming 40 rows.
        int64_t n = static_cast<int64_t>(count);
        tl::owned<tlmx> resampled(tlmx_resample(table, n, 0));
        if (!resampled)
            return 0.0;
        std::vector<double> y = tlmxcol::values(resampled.get(), 1);
        // With the step as weight, a window sum approximates the integral over one unit interval.
        // Main and ISI thus scale with the step squared, while their ratio normally does not
        // change.
        for (double &v : y)
            v *= step;
        /* A window of spu ones within an n-row column: none when spu >= n. */
        std::vector<double> pulse =
            spu < n ? window_sums(y, spu) : std::vector<double>(y.size(), 0.0);
        tl::owned<tlmx> col(tlmxcol::make(pulse));
        if (!col)
            return 0.0;
        return _tlsnr_pul(col.get(), spu, main, isi);
    });
}

double tlsnr_imp2(tlmx *table, int64_t spu, double ui)
{
    return _tlsnr_imp2(table, spu, nullptr, nullptr, ui);
}

int64_t _tlsnr_imp2_norm_withxtk(tlmx *table, double ui, int64_t spu, double *mainfrac,
                                 double *isifrac, double *xtkfrac)
{
    if (!table || !(ui > 0.0))
        return 0;
    if (spu <= 0)
        spu = 50;
    int64_t rows = tlmx_rowsize(table), cols = tlmx_colsize(table);
    // Summed in locals, so a failed allocation returns 0 with the caller's fractions untouched.
    double m = 0.0, isi = 0.0, xtk = 0.0;
    for (int64_t c = 1; c < cols; ++c) {
        tl::owned<tlmx> pair(tlmx_newlpk(rows, 2, 0, nullptr));
        if (!pair)
            return 0;
        for (int64_t i = 0; i < rows; ++i) {
            tlmx_installr(pair.get(), i, 0, tlmx_val(table, i, 0));
            tlmx_installr(pair.get(), i, 1, tlmx_val(table, i, c));
        }
        double mc = 0.0, ic = 0.0;
        _tlsnr_imp2(pair.get(), spu, &mc, &ic, ui);
        // Only column 1 has a useful cursor; both parts of a further column count as interference.
        // Column 1 split 8 and 1 plus a crosstalk energy of 1 gives fractions 0.8, 0.2 and 0.1.
        if (c == 1) {
            m = mc;
            isi = ic;
        } else {
            isi += mc + ic;
            xtk += mc + ic;
        }
    }
    double total = m + isi;
    if (mainfrac)
        *mainfrac = m / total;
    if (isifrac)
        *isifrac = isi / total;
    if (xtkfrac)
        *xtkfrac = xtk / total;
    return 1;
}
