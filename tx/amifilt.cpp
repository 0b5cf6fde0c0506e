/* The transmitter's sample-domain filters and the array/matrix copies they work through. */
#include "amifilt.h"

#include <math.h>
#include <string.h>

#include "amifilt_cxx.h"
#include "tlblkflt.h"
#include "tlmem.h"
#include "tlfltutl_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlsnr.h"

// Runs tap filters and an RC roll-off over plain sample arrays, with wrappers that carry matrices
// in and out. Arrays hold the columns one after another, so a matrix of several columns is
// filtered as one continuous sequence. The array filters overwrite their input, while the matrix
// forms work on copies and return a new matrix.
double *mx2a(tlmx *m)
{
    const int64_t rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    // Dividing is safe once cols is known to be at least 1, and it keeps rows * cols from
    // overflowing.
    if (rows < 1 || cols < 1 || rows > INT64_MAX / cols)
        return nullptr;
    double *a = static_cast<double *>(tlcalloc(rows * cols, sizeof(double)));
    if (!a)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c)
        tlmxcol::read(m, c, a + c * rows);
    return a;
}

tlmx *a2mx(const double *a, int64_t rows, int64_t cols)
{
    if (!a || rows < 1 || cols < 1)
        return nullptr;
    if (cols == 1)
        return tlmxcol::make(a, rows);
    tlmx *m = tlmx_newlpk(rows, cols, 0, nullptr);
    if (!m)
        return nullptr;
    for (int64_t c = 0; c < cols; ++c)
        memcpy(_tlmx_colvec(m, c), a + c * rows, static_cast<size_t>(rows) * sizeof(double));
    return m;
}

tlmx *a2mxcol(const double *a, int64_t rows, int64_t cols, int64_t c)
{
    if (!a || c < 0 || c >= cols || rows < 1)
        return nullptr;
    return a2mx(a + c * rows, rows, 1);
}

int64_t srfilt(double *x, int64_t n, const double *b, int64_t nb, int64_t k)
{
    if (!x || !b || n < 0 || nb < 0 || k < 0)
        return 0;
    tlfltutl::spaced_fir(x, n, b, nb, k, nullptr);
    return 1;
}

int64_t srfiltbwd(double *x, int64_t n, const double *a, int64_t na, int64_t k)
{
    if (!x || !a || n < 0 || na < 0 || k < 0)
        return 0;
    // Must run upwards: x[at - lag] has to hold finished output already. With k = 1 and a = {0.5},
    // the input 1, 0, 0 becomes 1, -0.5, 0.25.
    for (int64_t at = 0; at < n; ++at) {
        double sum = 0.0;
        for (int64_t j = 0, lag = k; j < na && lag <= at; ++j) {
            sum += x[at - lag] * a[j];
            // Stops when the next lag would reach before the first sample, tested by subtraction
            // so that lag + k cannot overflow.
            if (k > at - lag)
                break;
            lag += k;
        }
        x[at] = x[at] - sum;
    }
    return 1;
}

int64_t amiutl_filtfwdbwd(double *x, int64_t n, const double *b, int64_t nb, const double *a,
                          int64_t na, int64_t k)
{
    if (!b && !a)
        return 0;
    if (b && !srfilt(x, n, b, nb, k))
        return 0;
    return a ? srfiltbwd(x, n, a, na, k) : 1;
}

tlmx *ffefilt(tlmx *m, tlmx *taps, int64_t k)
{
    tl::owned_mem<double> x(mx2a(m)), b(mx2a(taps));
    if (!x || !b)
        return nullptr;
    // Cannot overflow, since mx2a has already refused such sizes.
    const int64_t n = tlmx_rowsize(m) * tlmx_colsize(m);
    const int64_t nb = tlmx_rowsize(taps) * tlmx_colsize(taps);
    if (!amiutl_filtfwdbwd(x.get(), n, b.get(), nb, nullptr, 0, k))
        return nullptr;
    return a2mx(x.get(), tlmx_rowsize(m), tlmx_colsize(m));
}

tlmx *getffepul(tlmx *impulse, tlmx *taps, int64_t k, int64_t spu, double *main, double *isi)
{
    tl::owned<tlmx> pulse(tlsnr_imp2pul(impulse, spu));
    tlmx *y = pulse ? ffefilt(pulse.get(), taps, k) : nullptr;
    if (y)
        _tlsnr_pul(y, spu, main, isi);
    return y;
}

bool amifilt::rcfilt_applies(double dt, double rc)
{
    // A NaN in either argument fails these comparisons and gives false.
    return dt > 0.0 && rc > 0.0 && dt / rc <= 1.0;
}

int64_t rcfilt(double *x, int64_t n, double dt, double rc)
{
    if (!x || n < 1 || !amifilt::rcfilt_applies(dt, rc))
        return 0;
    tl::owned<tlmx> hm(tlmx_newlpk(n, 1, 0, nullptr));
    if (!hm)
        return 0;
    double *h = _tlmx_colvec(hm.get(), 0);
    const double gain = dt / rc;
    double t = 0.0;
    // With dt = 1 and rc = 2, h starts 0.5, 0.303, 0.184. Computing t as i * dt could round
    // differently.
    for (int64_t i = 0; i < n; ++i) {
        h[i] = gain * exp(-t / rc);
        t += dt;
    }
    if (n == 1) { /* too short for the block filter: the convolution is the one product */
        x[0] *= h[0];
        return 1;
    }
    // Declared after hm, so the filter is released before the column that h points into.
    tl::owned<tlblkflt> filter(tlblkflt_init(h, n, 0.0));
    return filter ? tlblkflt_add(filter.get(), x, n) : 0;
}
