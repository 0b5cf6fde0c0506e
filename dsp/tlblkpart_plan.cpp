/* The partitioned convolver's shape: a cost model of its transforms and loops (fixed constants,
   so that a response always gets the same shape), the choice of levels that makes a steady
   stream cheapest, and the overlap-save frame sizes worth keeping beside them. */
#include <cmath>
#include <limits>
#include <vector>

#include "tlblkpart.h"

namespace {

/* Modelled costs in ns, measured with bench_blkflt and bench_fft on x86-64. */
constexpr double kMacNs = 0.30;    /* complex multiply-add of split spectra, per bin */
constexpr double kDirectNs = 0.12; /* direct multiply-add, per tap and sample */
constexpr double kCopyNs = 0.05;   /* moving one double (packing, copies) */
constexpr double kCallNs = 100.0;  /* fixed cost of one block or frame */

/* Block of level 0: the latency the head covers directly. Longer responses get longer blocks so
   that planning stays quick. */
constexpr int64_t kHeadBlock = 64;
constexpr int64_t kMaxStates = 4096;
/* Longest level block and most partitions in one level. */
constexpr int64_t kMaxBlock = 65536;
constexpr int64_t kMaxPartitions = 128;
/* Block factors of the frame sizes considered. */
constexpr double kFactors[] = {2, 4, 8, 16, 32, 64, 128};

/* One real transform of n points (a power of two); per n*log2(n) it grows once the arrays leave
   the caches. */
double fft_ns(int64_t n)
{
    const double per = n <= 8192 ? 0.11 : n <= 32768 ? 0.14 : 0.19;
    return per * static_cast<double>(n) * std::log2(static_cast<double>(n));
}

/* One block of a level: forward and inverse transform, K partitions' products, packing. */
double block_ns(int64_t B, int64_t K)
{
    const double b = static_cast<double>(B);
    return 2.0 * fft_ns(2 * B) + static_cast<double>(K) * (b + 2.0) * kMacNs + 10.0 * b * kCopyNs +
           kCallNs;
}

double level_ns(int64_t B, int64_t K)
{
    return block_ns(B, K) / static_cast<double>(B);
}

/* Level 0 per sample: its block through the spectra, or its head summed directly when it is the
   only partition and that is cheaper. */
double head_ns(int64_t B0, int64_t K0, int64_t M, bool *fft)
{
    const double spectral = level_ns(B0, K0);
    const double direct = static_cast<double>(M < B0 ? M : B0) * kDirectNs + kCallNs / B0;
    *fft = K0 > 1 || spectral < direct;
    return *fft ? spectral : direct;
}

struct Step {
    double cost = std::numeric_limits<double>::infinity();
    int64_t B = 0, K = 0;
};

/* best[i]: the cheapest levels covering taps i*B0 .. M-1 when the levels before end there. */
std::vector<Step> plan_tail(int64_t M, int64_t B0)
{
    const int64_t states = (M + B0 - 1) / B0;
    std::vector<Step> best(static_cast<size_t>(states));
    for (int64_t i = states - 1; i >= 1; --i) {
        const int64_t s = i * B0;
        Step &here = best[static_cast<size_t>(i)];
        for (int64_t B = B0; B <= s && B <= kMaxBlock && s % B == 0; B *= 2) {
            for (int64_t K = 1; K <= kMaxPartitions; ++K) {
                const int64_t end = s + K * B;
                const double rest = end >= M ? 0.0 : best[static_cast<size_t>(end / B0)].cost;
                const double c = level_ns(B, K) + rest;
                if (c < here.cost)
                    here = {c, B, K};
                if (end >= M)
                    break;
            }
        }
    }
    return best;
}

void plan_levels(int64_t M, tlblkpart_shape *shape)
{
    int64_t B0 = kHeadBlock;
    while ((M + B0 - 1) / B0 > kMaxStates)
        B0 *= 2;
    const std::vector<Step> tail = plan_tail(M, B0);
    double best = std::numeric_limits<double>::infinity();
    int64_t bestK0 = 1;
    for (int64_t K0 = 1; K0 <= kMaxPartitions; ++K0) {
        const int64_t end = K0 * B0;
        bool fft = false;
        const double rest = end >= M ? 0.0 : tail[static_cast<size_t>(end / B0)].cost;
        const double c = head_ns(B0, K0, M, &fft) + rest;
        if (c < best) {
            best = c;
            bestK0 = K0;
        }
        if (end >= M)
            break;
    }
    bool fft = false;
    head_ns(B0, bestK0, M, &fft);
    shape->headfft = fft ? 1 : 0;
    shape->levelcost = best;
    shape->nlevels = 0;
    int64_t s = 0, B = B0, K = bestK0;
    while (shape->nlevels < TLBLKPART_MAXLEVELS) {
        shape->B[shape->nlevels] = B;
        shape->start[shape->nlevels] = s;
        shape->K[shape->nlevels] = K;
        ++shape->nlevels;
        s += B * K;
        if (s >= M)
            break;
        const Step &next = tail[static_cast<size_t>(s / B0)];
        B = next.B;
        K = next.K;
    }
}

/* Frame of N samples of the overlap-save convolver. */
double frame_ns(int64_t N)
{
    const double n = static_cast<double>(N);
    return 2.0 * fft_ns(N) + n * (0.5 * kMacNs + 4.0 * kCopyNs) + kCallNs;
}

/* The frame size of highest throughput and the next two smaller ones, each kept only when a
   full frame beats the levels per sample. */
void plan_frames(int64_t M, tlblkpart_shape *shape)
{
    std::vector<int64_t> sizes;
    std::vector<double> factors;
    for (double f : kFactors) {
        const int64_t N = std::llround(setfftblkfactor(M, f) * static_cast<double>(M));
        if (N > M && (sizes.empty() || N > sizes.back())) {
            sizes.push_back(N);
            factors.push_back(f);
        }
    }
    size_t best = 0;
    auto per_sample = [&](size_t j) { return frame_ns(sizes[j]) / double(sizes[j] - M); };
    for (size_t j = 1; j < sizes.size(); ++j)
        if (per_sample(j) < per_sample(best))
            best = j;
    shape->nframes = 0;
    const size_t first = best >= TLBLKPART_MAXFRAMES - 1 ? best - (TLBLKPART_MAXFRAMES - 1) : 0;
    for (size_t j = first; j <= best && !sizes.empty(); ++j) {
        if (per_sample(j) >= shape->levelcost)
            continue;
        shape->factor[shape->nframes] = factors[j];
        shape->framecost[shape->nframes] = frame_ns(sizes[j]);
        ++shape->nframes;
    }
}

} // namespace

void tlblkpart_plan(int64_t M, tlblkpart_shape *shape)
{
    plan_levels(M, shape);
    plan_frames(M, shape);
}
