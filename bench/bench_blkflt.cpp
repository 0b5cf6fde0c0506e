// The streaming block filter in ns per sample, for impulse responses of 192, 4096 and 50000 taps:
// host blocks of 1, 64, 1024, L and 65536 samples one by one; the small-block figures over the
// large-block one, timed in turns; the models' primed filter at host blocks of 64 to 65536 after
// first blocks of 1, 37, 64 and 1000 samples, with the ratio to 65536; and
// scipy.signal.oaconvolve on the same response and input, timed in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tlblkflt.h"
#include "tlblkflt_cxx.h"
#include "tlobj_cxx.h"

namespace {

const int64_t kTaps[] = {192, 4096, 50000};
// Host block sizes; 0 stands for the filter's own L.
const int64_t kBlocks[] = {1, 64, 1024, 0, 65536};
// Input cycled through the blocks: a long stretch of a busy waveform.
constexpr int64_t kSource = 1 << 18;

std::vector<double> response(int64_t M)
{
    std::vector<double> h(M);
    for (int64_t i = 0; i < M; ++i)
        h[i] = std::exp(-4.0 * double(i) / double(M)) * std::cos(0.05 * double(i)) / double(M);
    return h;
}

// Seconds per sample (printed with an SI prefix: 2.5n is 2.5 ns).
void per_sample(benchmark::State &state, int64_t samples_per_iteration)
{
    state.counters["per_sample"] =
        benchmark::Counter(double(samples_per_iteration) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BlockFilter(benchmark::State &state)
{
    const int64_t M = state.range(0);
    const std::vector<double> h = response(M);
    tl::owned<tlblkflt> f(tlblkflt_init(h.data(), M, 0.5));
    if (!f) {
        state.SkipWithError("filter not made");
        return;
    }
    const int64_t block = state.range(1) ? state.range(1) : f->L;
    std::vector<double> source(kSource + block), buf(block);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = std::sin(0.37 * double(i)) + 0.25 * std::cos(1.3 * double(i));
    int64_t at = 0;
    for (auto _ : state) {
        std::memcpy(buf.data(), source.data() + at, sizeof(double) * block);
        tlblkflt_add(f.get(), buf.data(), block);
        benchmark::DoNotOptimize(buf.data());
        at = (at + block) % kSource;
    }
    state.counters["L"] = double(f->L);
    state.counters["block"] = double(block);
    per_sample(state, block);
}

// CPU time of this thread in seconds: the machine may be busy, and time spent waiting for a core
// is not the filter's.
double thread_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Filters the first `total` samples of source through f in blocks of `block`; CPU seconds.
double timed_run(tlblkflt *f, const std::vector<double> &source, int64_t total, int64_t block,
                 std::vector<double> &buf)
{
    std::memcpy(buf.data(), source.data(), sizeof(double) * total);
    const double t0 = thread_seconds();
    for (int64_t at = 0; at < total; at += block)
        tlblkflt_add(f, buf.data() + at, std::min(block, total - at));
    benchmark::DoNotOptimize(buf.data());
    return thread_seconds() - t0;
}

std::vector<double> source_of(int64_t n)
{
    std::vector<double> x(n);
    for (int64_t i = 0; i < n; ++i)
        x[i] = std::sin(0.37 * double(i)) + 0.25 * std::cos(1.3 * double(i));
    return x;
}

// Host blocks of 1, 64 and 65536 samples through three filters of the same response, taking
// turns on the same stretch of input and each timed on its own, so that their ratios hold even
// while the machine's load changes: ns per sample of each and the ratios of the small-block
// figures to the large-block one (the fastest turn of each counts).
void BM_BlockRatio(benchmark::State &state)
{
    const int64_t M = state.range(0);
    const std::vector<double> h = response(M);
    const int64_t blocks[] = {1, 64, 65536};
    const int64_t total = 65536;
    std::vector<tl::owned<tlblkflt>> filters;
    for (int k = 0; k < 3; ++k)
        filters.emplace_back(tlblkflt_init(h.data(), M, 0.5));
    const std::vector<double> source = source_of(total);
    std::vector<double> buf(total);
    double best[3] = {1e300, 1e300, 1e300};
    for (auto _ : state)
        for (int k = 0; k < 3; ++k)
            best[k] = std::min(best[k], timed_run(filters[k].get(), source, total, blocks[k], buf));
    for (int k = 0; k < 3; ++k)
        state.counters["ns_" + std::to_string(blocks[k])] = 1e9 * best[k] / double(total);
    state.counters["ratio_1"] = best[0] / best[2];
    state.counters["ratio_64"] = best[1] / best[2];
}

// scipy.signal.oaconvolve's ns per sample on this benchmark's response of M taps and its first
// `total` input samples, from the script bench/oaconvolve.py under the oracles' Python; 0 when it
// could not run.
double scipy_ns_per_sample(int64_t M, int64_t total)
{
    const std::string cmd = std::string(ZORBIK_PYTHON) + " " + ZORBIK_SOURCE_DIR +
                            "/bench/oaconvolve.py " + std::to_string(M) + " " +
                            std::to_string(total) + " 7";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return 0.0;
    double ns = 0.0;
    if (std::fscanf(p, "%lf", &ns) != 1)
        ns = 0.0;
    return pclose(p) == 0 ? ns : 0.0;
}

// The filter fed 2^20 input samples in host blocks of 65536 (one stream), beside scipy on the
// same response and input in the same run: ns per sample of each and scipy's over the filter's.
void BM_VsScipy(benchmark::State &state)
{
    const int64_t M = state.range(0), total = int64_t{1} << 20;
    const std::vector<double> h = response(M);
    const std::vector<double> source = source_of(total);
    std::vector<double> buf(total);
    tl::owned<tlblkflt> f(tlblkflt_init(h.data(), M, 0.0));
    double best = 1e300, scipy = 0.0;
    for (auto _ : state) {
        best = std::min(best, timed_run(f.get(), source, total, 65536, buf));
        if (scipy == 0.0)
            scipy = scipy_ns_per_sample(M, total);
    }
    if (scipy == 0.0) {
        state.SkipWithError("scipy not run");
        return;
    }
    const double filter = 1e9 * best / double(total);
    state.counters["filter_ns"] = filter;
    state.counters["scipy_ns"] = scipy;
    state.counters["speedup"] = scipy / filter;
}

// A filter made and primed as the models make theirs, fed a first block of `first` samples and
// warmed up with blocks of `block`; CPU seconds of the next `total` samples in those blocks.
struct Primed {
    tl::owned<tlblkflt> f;
    double gain = 0.0;
    int64_t block = 0, at = 0;
    std::vector<double> buf;

    Primed(const std::vector<double> &h, int64_t first, int64_t blk, const std::vector<double> &src)
        : f(tl::blkflt_primed(h.data(), int64_t(h.size()), &gain)), block(blk),
          buf(size_t(std::max(first, blk)))
    {
        if (!f)
            return;
        std::memcpy(buf.data(), src.data(), sizeof(double) * first);
        tl::blkflt_around(f.get(), buf.data(), first, 0.5, gain);
        at = first;
        run(src, 4 * 65536);
    }

    double run(const std::vector<double> &src, int64_t total)
    {
        const double t0 = thread_seconds();
        for (int64_t done = 0; done < total; done += block) {
            std::memcpy(buf.data(), src.data() + at, sizeof(double) * block);
            tl::blkflt_around(f.get(), buf.data(), block, 0.5, gain);
            at = (at + block) % kSource;
        }
        benchmark::DoNotOptimize(buf.data());
        return thread_seconds() - t0;
    }
};

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Steady ns per sample of the models' filter (primed, the level around it) for host blocks of
// one size after a first block of another, timed in turns with 65536-sample blocks after the
// same first block: the ratio to those is printed. Arguments: taps (208: the transmitter's taps
// and RC tail at 16 samples per bit; 4096: the receiver's equalizer), first block, block.
void BM_BlockSchedule(benchmark::State &state)
{
    const int64_t M = state.range(0), first = state.range(1), block = state.range(2);
    const std::vector<double> h = response(M);
    const std::vector<double> src = source_of(kSource + 65536);
    Primed s(h, first, block, src), big(h, first, 65536, src);
    if (!s.f || !big.f) {
        state.SkipWithError("filter not made");
        return;
    }
    const int64_t turn = (131072 + block - 1) / block * block;
    std::vector<double> ns, nsbig;
    for (auto _ : state) {
        ns.push_back(1e9 * s.run(src, turn) / double(turn));
        nsbig.push_back(1e9 * big.run(src, 131072) / 131072.0);
    }
    state.counters["ns"] = median_of(ns);
    state.counters["ns_65536"] = median_of(nsbig);
    state.counters["ratio"] = median_of(ns) / median_of(nsbig);
}

void schedule_args(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"taps", "first", "block"});
    for (int64_t M : {208, 4096})
        for (int64_t block : {64, 100, 1000, 1024, 2000, 4096, 65536})
            for (int64_t first : {1, 37, 64, 1000})
                b->Args({M, first, block});
}

// The machine may be busy: the fastest of the repetitions is the figure to compare.
double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

void filter_args(benchmark::internal::Benchmark *b)
{
    b->ComputeStatistics("min", fastest);
    for (int64_t M : kTaps)
        for (int64_t block : kBlocks)
            b->Args({M, block});
}

void taps_args(benchmark::internal::Benchmark *b)
{
    for (int64_t M : kTaps)
        b->Args({M});
}

} // namespace

BENCHMARK(BM_BlockFilter)->Apply(filter_args);
BENCHMARK(BM_BlockRatio)->Apply(taps_args)->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockSchedule)->Apply(schedule_args)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VsScipy)->Apply(taps_args)->Iterations(5)->Unit(benchmark::kMillisecond);
