/* The receiver's time-domain side: its instance, AMI_GetWave and AMI_Close, and the channel
   filtering that AMI_Init shares with them. */
#include "ZORBIK_Rx_internal.h"

#include <math.h>

#include <algorithm>
#include <vector>

#include "tlblkflt_cxx.h"
#include "tlguard_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlsnr.h"
#include "tlsnr_cxx.h"
#include "tltree.h"

namespace {

/* More positions than this are not a sampled response but a broken step. */
const int64_t kMaxPositions = int64_t(1) << 31;

/* Most taps of the equalizer at the sample interval: what the largest pole/zero design gives
   (2n values at a step of at most the interval), with room for rounding. A profile table that
   would give more is refused. */
const int64_t kMaxTaps = 2 * AMIRX_MAX_GRID_POINTS + 2;

void amirx_destroy(void *obj)
{
    amirx_mem *m = static_cast<amirx_mem *>(obj);
    tlDestroy(m->params);
    tlDestroy(m->eq);
    tlDestroy(m->filter);
    tlfree(m);
}

/* Whether the table's axis advances by one step throughout (to 1e-6 of it). */
bool uniform_axis(tlmx *table, double tau)
{
    int64_t rows = tlmx_rowsize(table);
    double prev = tlmx_val(table, 0, 0);
    for (int64_t i = 1; i < rows; ++i) {
        double t = tlmx_val(table, i, 0);
        if (fabs((t - prev) - tau) > 1e-6 * fabs(tau))
            return false;
        prev = t;
    }
    return true;
}

/* Spreads each table value, standing for the interval of one table step around its abscissa,
   over the taps whose own intervals (one `step` around each position) it overlaps; the first and
   last taps take whatever lies beyond them, so the taps sum to the table's sum. */
void area_resample(tlmx *table, double tau, double step, std::vector<double> &taps)
{
    const int64_t n = static_cast<int64_t>(taps.size());
    const int64_t rows = tlmx_rowsize(table);
    for (int64_t k = 0; k < rows; ++k) {
        const double h = tlmx_val(table, k, 1);
        const double a = static_cast<double>(k) * tau - tau / 2.0;
        const double b = a + tau;
        int64_t j = static_cast<int64_t>(floor(a / step + 0.5));
        j = std::clamp<int64_t>(j, 0, n - 1);
        for (;; ++j) {
            const double lo = j == 0 ? -HUGE_VAL : (static_cast<double>(j) - 0.5) * step;
            const double hi = j == n - 1 ? HUGE_VAL : (static_cast<double>(j) + 0.5) * step;
            const double overlap = std::min(b, hi) - std::max(a, lo);
            if (overlap > 0.0)
                taps[static_cast<size_t>(j)] += h * overlap / tau;
            if (hi >= b || j == n - 1)
                break;
        }
    }
}

} // namespace

amirx_mem *amirx_new(void *parent)
{
    amirx_mem *m = tl::new_obj<amirx_mem>(amirx_destroy);
    if (m)
        tlObjInstallParent(m, parent);
    return m;
}

/* amirx_resample with at most `limit` positions; NULL also when memory runs out. */
static tlmx *resample_upto(tlmx *table, int64_t valuesonly, double step, int64_t limit)
{
    return tl::guarded(static_cast<tlmx *>(nullptr), [&]() -> tlmx * {
        const int64_t rows = tlmx_rowsize(table);
        if (rows == 0 || tlmx_colsize(table) < 2 || !(step > 0.0) || !isfinite(step))
            return nullptr;
        const double first = tlmx_val(table, 0, 0);
        const double last = tlmx_val(table, rows - 1, 0);
        const double count = (last - first) / step + 1e-9;
        if (!(count >= 0.0) || !(count < static_cast<double>(limit)))
            return nullptr;
        const int64_t n = static_cast<int64_t>(count) + 1;

        std::vector<double> values(static_cast<size_t>(n), 0.0);
        const double tau = rows > 1 ? tlmx_val(table, 1, 0) - first : step;
        const bool uniform = tau > 0.0 && uniform_axis(table, tau);
        if (uniform && fabs(tau - step) <= 1e-9 * step) {
            for (int64_t i = 0; i < n && i < rows; ++i)
                values[static_cast<size_t>(i)] = tlmx_val(table, i, 1);
        } else if (uniform) {
            area_resample(table, tau, step, values);
        } else {
            for (int64_t i = 0; i < n; ++i)
                values[static_cast<size_t>(i)] = _tlmxtbl_predictr(
                    table, first + static_cast<double>(i) * step, 0, 1, 0, nullptr, nullptr);
        }

        tlmx *out = tlmx_newlpk(n, valuesonly ? 1 : 2, 0, nullptr);
        if (!out)
            return nullptr;
        double *v = _tlmx_colvec(out, valuesonly ? 0 : 1);
        std::copy(values.begin(), values.end(), v);
        if (!valuesonly) {
            double *t = _tlmx_colvec(out, 0);
            for (int64_t i = 0; i < n; ++i)
                t[i] = first + static_cast<double>(i) * step;
        }
        return out;
    });
}

tlmx *amirx_resample(tlmx *table, int64_t valuesonly, double step)
{
    return resample_upto(table, valuesonly, step, kMaxPositions);
}

/* The equalizer's taps at the sample interval; NULL beyond the most taps a filter may carry. */
static tlmx *equalizer_taps(tlmx *eq, double step)
{
    return resample_upto(eq, 1, step, kMaxTaps);
}

tlmx *amirx_filter(tlmx *input, tlmx *eq, double step)
{
    tl::owned<tlmx> x(amirx_resample(input, 1, step));
    tl::owned<tlmx> h(equalizer_taps(eq, step));
    if (!x || !h)
        return nullptr;
    tl::owned<tlblkflt> f(tl::blkflt_new(_tlmx_colvec(h.get(), 0), tlmx_rowsize(h.get()), 0.0));
    if (!f)
        return nullptr;
    const int64_t xrows = tlmx_rowsize(x.get());
    double *xv = _tlmx_colvec(x.get(), 0);
    if (!tlblkflt_add(f.get(), xv, xrows))
        return nullptr;
    const int64_t rows = tlmx_rowsize(input);
    double *t = nullptr, *y = nullptr;
    tlmx *out = tl::new_column_pair(rows, &t, &y);
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        t[i] = tlmx_val(input, i, 0);
        y[i] = i < xrows ? xv[i] : 0.0;
    }
    return out;
}

double amirx_getsnr(tlmx *table)
{
    int64_t rows = tlmx_rowsize(table);
    if (rows == 0 || tlmx_colsize(table) < 2)
        return 0.0;
    /* Measured in place: a copy that memory could not hold would read as a ratio of 0. */
    if (const double *v = tlmx_IsCmplx(table) ? nullptr : _tlmx_colvec(table, 1))
        return tlsnr::pulm(v, rows, 1, nullptr, nullptr, 2.0);
    tl::owned<tlmx> column(tlmx_submx(table, 0, rows - 1, 1, 1));
    if (!column)
        return 0.0;
    return tlsnr_pul(column.get(), 1);
}

int64_t amirx_ready(amirx_mem *m)
{
    if (!m || !m->eq)
        return 0;
    if (m->filter)
        return 1;
    tl::owned<tlmx> h(equalizer_taps(m->eq, m->sample_interval));
    if (!h)
        return 0;
    const double *taps = _tlmx_colvec(h.get(), 0);
    const int64_t n = tlmx_rowsize(h.get());
    /* Taps whose FFT frames could overflow where a direct sum would not make no filter: its
       blocks' success would depend on their size. */
    m->magnitudes = tl::ami_magnitudes(taps, n);
    if (!tl::ami_headroom(m->magnitudes))
        return 0;
    double gain = 0.0;
    m->filter = tl::blkflt_primed(taps, n, &gain);
    m->gain = gain;
    return m->filter != nullptr;
}

long AMI_GetWave(double *wave, long wave_size, double *clock_times, char **AMI_parameters_out,
                 void *AMI_memory)
{
    (void)clock_times;
    (void)AMI_parameters_out;
    amirx_mem *m = static_cast<amirx_mem *>(AMI_memory);
    if (!m || wave_size < 0 || (!wave && wave_size > 0))
        return 0;
    if (wave_size == 0)
        return 1;
    if (!m->filter)
        return 0;
    /* A block beyond what the filter carries fails whatever the host's blocks, and changes
       nothing: not even the level the stream starts from. */
    if (!tl::ami_block_fits(wave, wave_size, 0.0, m->magnitudes))
        return 0;
    /* The filter starts at the first non-empty block's first sample: the stream stood there. */
    if (!m->started) {
        m->level = isfinite(wave[0]) ? wave[0] : 0.0;
        m->started = 1;
    }
    tl::blkflt_around(m->filter, wave, wave_size, m->level, m->gain);
    /* A block that overflowed is a failure, not a result. */
    return tl::all_finite(wave, wave_size) ? 1 : 0;
}

long AMI_Close(void *AMI_memory)
{
    tlDestroy(AMI_memory);
    return 1;
}
