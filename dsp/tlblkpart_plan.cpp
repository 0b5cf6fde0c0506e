/* The partitioned convolver's shape and costs, from the block convolvers' cost model: the levels
   that make a steady stream cheapest, the overlap-save frame sizes worth keeping beside them, and
   what a set of levels costs for calls of each length. */
#include <algorithm>
#include <cmath>
#include <limits>

#include "tlblkcost_cxx.h"
#include "tlblkpart_internal.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

/* Block of level 0: the latency the head covers directly. Longer responses get longer blocks so
   that planning stays quick. */
constexpr int64_t kHeadBlock = 64;
constexpr int64_t kMaxStates = 4096;
/* Longest level block and most partitions in one level. */
constexpr int64_t kMaxBlock = 65536;
constexpr int64_t kMaxPartitions = 128;
/* Block factors of the frame sizes considered. */
constexpr double kFactors[] = {2, 4, 8, 16, 32, 64, 128};

/* Modelled ns per sample of a level of K partitions of B. */
double level_ns(int64_t B, int64_t K)
{
    return tlblkcost_block_ns(B, K) / static_cast<double>(B);
}

/* Level 0 per sample: its block through the spectra, or its head summed directly when it is the
   only partition and that is cheaper. */
double head_ns(int64_t B0, int64_t K0, int64_t M, bool *fft)
{
    const double spectral = level_ns(B0, K0);
    const double direct = tlblkcost_direct_block_ns(M < B0 ? M : B0, B0) / B0;
    *fft = K0 > 1 || spectral < direct;
    return *fft ? spectral : direct;
}

/* Partition counts tried for a level of block B before `left` taps remain: 1 up to the count
   that covers them all, beyond kMaxPartitions only that last count: tries() of them, the n-th
   (from 1) partitions(n). */
struct PartitionCounts {
    int64_t all;

    PartitionCounts(int64_t left, int64_t B) : all((left + B - 1) / B) {}
    int64_t tries() const
    {
        return all <= kMaxPartitions ? all : kMaxPartitions + 1;
    }
    int64_t partitions(int64_t n) const
    {
        return n <= kMaxPartitions ? n : all;
    }
};

/* Levels after the head level, planned backwards over the tap where a level starts (a multiple
   of B0 below M) and its block (B0 * 2^e, growing from level to level): cost[i][e] is the
   cheapest way to cover taps i*B0 .. M-1 with a first level of block B0 * 2^e, K[i][e] that
   level's partitions; above[i][e] the cheapest over blocks larger than B0 * 2^e. */
struct Tail {
    int64_t states = 0, sizes = 0, B0 = 0;
    tl::owned_mem<double[]> cost, above;
    tl::owned_mem<int64_t[]> K;

    size_t at(int64_t i, int64_t e) const
    {
        return static_cast<size_t>(i * sizes + e);
    }
};

bool plan_tail(Tail *t, int64_t M, int64_t B0)
{
    t->B0 = B0;
    t->states = (M + B0 - 1) / B0;
    while ((B0 << t->sizes) <= (kMaxBlock > B0 ? kMaxBlock : B0))
        ++t->sizes;
    const int64_t n = t->states * t->sizes;
    t->cost = tl::calloc_array<double>(n);
    t->above = tl::calloc_array<double>(n);
    t->K = tl::calloc_array<int64_t>(n);
    if (!t->cost || !t->above || !t->K)
        return false;
    const double none = std::numeric_limits<double>::infinity();
    for (int64_t i = t->states - 1; i >= 1; --i) {
        const int64_t s = i * B0;
        for (int64_t e = 0; e < t->sizes; ++e) {
            const int64_t B = B0 << e;
            double &best = t->cost[t->at(i, e)];
            best = none;
            if (s % B != 0)
                continue;
            const PartitionCounts counts(M - s, B);
            for (int64_t n = 1; n <= counts.tries(); ++n) {
                const int64_t K = counts.partitions(n);
                const int64_t end = s + K * B;
                const double rest = end >= M ? 0.0 : t->above[t->at(end / B0, e)];
                if (level_ns(B, K) + rest < best) {
                    best = level_ns(B, K) + rest;
                    t->K[t->at(i, e)] = K;
                }
            }
        }
        double lowest = none;
        for (int64_t e = t->sizes - 1; e >= 0; --e) {
            t->above[t->at(i, e)] = lowest;
            lowest = std::min(lowest, t->cost[t->at(i, e)]);
        }
    }
    return true;
}

/* Follows the cheapest plan from tap s, whose previous level had block B0 * 2^e. */
void record_tail(const Tail &t, tlblkpart_shape *shape, int64_t M, int64_t s, int64_t e)
{
    while (s < M && shape->nlevels < TLBLKPART_MAXLEVELS) {
        const int64_t i = s / t.B0;
        int64_t next = e + 1;
        if (next >= t.sizes)
            break;
        for (int64_t f = e + 2; f < t.sizes; ++f)
            if (t.cost[t.at(i, f)] < t.cost[t.at(i, next)])
                next = f;
        const int64_t B = t.B0 << next, K = t.K[t.at(i, next)];
        shape->B[shape->nlevels] = B;
        shape->start[shape->nlevels] = s;
        shape->K[shape->nlevels] = K;
        ++shape->nlevels;
        s += B * K;
        e = next;
    }
}

/* The first block for a response of M taps: kHeadBlock, or longer for very long responses. */
int64_t first_block(int64_t M)
{
    int64_t B0 = kHeadBlock;
    while ((M + B0 - 1) / B0 > kMaxStates)
        B0 *= 2;
    return B0;
}

bool plan_levels(int64_t M, int64_t B0, tlblkpart_shape *shape)
{
    Tail tail;
    if (!plan_tail(&tail, M, B0))
        return false;
    double best = std::numeric_limits<double>::infinity();
    int64_t bestK0 = 1;
    const PartitionCounts counts(M, B0);
    for (int64_t n = 1; n <= counts.tries(); ++n) {
        const int64_t K0 = counts.partitions(n);
        const int64_t end = K0 * B0;
        bool fft = false;
        const double rest = end >= M ? 0.0 : tail.above[tail.at(end / B0, 0)];
        const double c = head_ns(B0, K0, M, &fft) + rest;
        if (c < best) {
            best = c;
            bestK0 = K0;
        }
    }
    bool fft = false;
    head_ns(B0, bestK0, M, &fft);
    shape->headfft = fft ? 1 : 0;
    shape->level_ns_per_sample = best;
    shape->B[0] = B0;
    shape->start[0] = 0;
    shape->K[0] = bestK0;
    shape->nlevels = 1;
    record_tail(tail, shape, M, B0 * bestK0, 0);
    return true;
}

/* The frame size of highest throughput and the next three smaller ones (so that a call finds a
   frame it fills), each kept only when a full frame beats the levels per sample. */
void plan_frames(int64_t M, tlblkpart_shape *shape)
{
    constexpr int64_t most = sizeof kFactors / sizeof kFactors[0];
    int64_t sizes[most];
    double factors[most], per[most];
    int64_t n = 0, best = 0;
    for (double f : kFactors) {
        const int64_t N = std::llround(setfftblkfactor(M, f) * static_cast<double>(M));
        if (N > M && (n == 0 || N > sizes[n - 1])) {
            sizes[n] = N;
            factors[n] = f;
            per[n] = tlblkcost_frame_ns(N) / static_cast<double>(N - M);
            best = per[n] < per[best] ? n : best;
            ++n;
        }
    }
    shape->nframes = 0;
    for (int64_t j = best >= TLBLKPART_MAXFRAMES ? best - TLBLKPART_MAXFRAMES + 1 : 0;
         j <= best && j < n; ++j) {
        if (per[j] >= shape->level_ns_per_sample)
            continue;
        shape->factor[shape->nframes] = factors[j];
        shape->framesize[shape->nframes] = sizes[j];
        ++shape->nframes;
    }
}

/* A block whose transforms (2B points) run in radix 2 and 5 only: 2^a 5^b samples, b <= 3. */
bool fast_block(int64_t B)
{
    for (int b = 0; b <= 3 && B > 0; ++b) {
        if ((B & (B - 1)) == 0)
            return true;
        if (B % 5 != 0)
            return false;
        B /= 5;
    }
    return false;
}

} // namespace

int64_t tlblkpart_plan(int64_t M, tlblkpart_shape *shape)
{
    if (!shape || M < 1 || !plan_levels(M, first_block(M), shape))
        return 0;
    plan_frames(M, shape);
    return 1;
}

int64_t tlblkpart_plan_from(int64_t M, int64_t B0, tlblkpart_shape *shape)
{
    if (!shape || M < 1 || B0 < first_block(M) || !fast_block(B0) || B0 > kMaxBlock ||
        !plan_levels(M, B0, shape))
        return 0;
    shape->nframes = 0;
    return 1;
}

/* Earlier windows a level of K partitions of B from tap start keeps at a block's start: its K-1
   earlier windows when it starts at tap 0 (the current one is taken with the block), else the
   windows m .. m+K-1 blocks back (first tap m*B). */
int64_t tlblkpart_earlier_windows(int64_t B, int64_t start, int64_t K)
{
    const int64_t m = start / B;
    return m == 0 ? K - 1 : m + K - 1;
}

void tlblkpart_cost_of(const tlblkpart_shape *shape, int64_t M, tlblkpart_cost *cost)
{
    const int64_t B0 = shape->B[0], K0 = shape->K[0];
    cost->first = B0;
    cost->head = M < B0 ? M : B0;
    cost->headfft = shape->headfft;
    cost->level_ns_per_sample = shape->level_ns_per_sample;
    /* Off the grid the first level's block cost covers its later partitions only. */
    const double first = shape->headfft ? tlblkcost_block_ns(B0, K0)
                                        : tlblkcost_direct_ns(cost->head, B0);
    const double later = K0 > 1 ? tlblkcost_block_ns(B0, K0 - 1) : 0.0;
    cost->offgrid_ns_per_sample =
        shape->level_ns_per_sample + (later - first) / static_cast<double>(B0);
    cost->headrun_ns = tlblkcost_block_ns(B0, 1);
    cost->direct_max = B0 + 1;
    if (shape->headfft)
        while (cost->direct_max > 0 &&
               tlblkcost_direct_ns(cost->head, cost->direct_max) > cost->headrun_ns)
            --cost->direct_max;
    cost->sync_ns = 0.0;
    for (int64_t i = 0; i < shape->nlevels; ++i)
        cost->sync_ns +=
            static_cast<double>(tlblkpart_earlier_windows(shape->B[i], shape->start[i],
                                                          shape->K[i])) *
            tlblkcost_window_ns(shape->B[i]);
}

double tlblkpart_set_ns_per_sample(const tlblkpart_cost *cost, int64_t c, int64_t aligned)
{
    const int64_t B0 = cost->first;
    if (aligned && c % B0 == 0)
        return cost->level_ns_per_sample;
    const bool one = c <= B0 + 1;
    double run = tlblkcost_direct_ns(cost->head, one ? c : B0 / 2);
    if (cost->headfft && cost->headrun_ns < run)
        run = cost->headrun_ns;
    return (one ? cost->offgrid_ns_per_sample : cost->level_ns_per_sample) +
           (one ? 1.0 : 2.0) * run / static_cast<double>(c);
}

double tlblkpart_frame_piece_ns(int64_t N, int64_t M, int64_t n)
{
    return std::min(tlblkcost_frame_ns(N), tlblkcost_direct_ns(M, n));
}
