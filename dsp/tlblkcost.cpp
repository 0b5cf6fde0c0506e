/* The block convolvers' cost model: constants measured with bench_blkflt and bench_fft on x86-64
   (CPU time, 2 GHz class). */
#include "tlblkcost_cxx.h"

namespace {

constexpr double kDirectNs = 0.13; /* direct multiply-add, per tap and sample */
constexpr double kCopyNs = 0.03;   /* moving one double (packing, copies) */
constexpr double kCallNs = 60.0;   /* fixed cost of one block or frame */
constexpr double kFrameNsPerPoint = 0.1; /* an overlap-save frame's products and copies */

/* Complex multiply-add of split spectra, per bin, by the size of the spectra multiplied: in the
   first caches, in the second, beyond. */
double mac_ns(double bytes)
{
    return bytes <= 256e3 ? 0.22 : bytes <= 1e6 ? 0.32 : 0.45;
}

/* One real transform of 2^e points, per point and stage: small transforms carry fixed costs,
   large ones leave the caches. */
constexpr double kFftPerPoint[] = {0.40, 0.40, 0.40, 0.40, 0.40, 0.30, 0.24, 0.135, 0.155,
                                   0.13, 0.11, 0.095, 0.09, 0.12, 0.13,  0.155, 0.145, 0.16,
                                   0.26, 0.30};

} // namespace

double tlblkcost_direct_ns(int64_t taps, int64_t n)
{
    return static_cast<double>(taps) * static_cast<double>(n) * kDirectNs;
}

double tlblkcost_direct_block_ns(int64_t taps, int64_t n)
{
    return tlblkcost_direct_ns(taps, n) + kCallNs;
}

/* n points, times the stages of the next power of two at its rate per point and stage. */
double tlblkcost_fft_ns(int64_t n)
{
    int e = 0;
    while ((int64_t{1} << e) < n)
        ++e;
    constexpr int last = sizeof kFftPerPoint / sizeof kFftPerPoint[0] - 1;
    return kFftPerPoint[e < last ? e : last] * static_cast<double>(n) * e;
}

double tlblkcost_block_ns(int64_t B, int64_t K)
{
    const double b = static_cast<double>(B), k = static_cast<double>(K);
    const double bins = b + 8.0, bytes = 2.0 * k * bins * 16.0;
    return 2.0 * tlblkcost_fft_ns(2 * B) + k * bins * mac_ns(bytes) + 9.0 * b * kCopyNs + kCallNs;
}

double tlblkcost_window_ns(int64_t B)
{
    return tlblkcost_fft_ns(2 * B) + 3.0 * static_cast<double>(B) * kCopyNs;
}

double tlblkcost_frame_ns(int64_t N)
{
    return 2.0 * tlblkcost_fft_ns(N) + kFrameNsPerPoint * static_cast<double>(N) + kCallNs;
}
