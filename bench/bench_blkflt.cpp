/* The streaming block filter in ns per sample, for impulse responses of 192, 4096 and 50000 taps
   and host blocks of 1, 64, 1024, L and 65536 samples, beside the FFTW bound of its frame size:
   one r2c plus one c2r of N points (same planner flags), divided by the L samples a frame
   serves. */
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <vector>

#include "tlblkflt.h"

namespace {

const int64_t kTaps[] = {192, 4096, 50000};
/* Host block sizes; 0 stands for the filter's own L. */
const int64_t kBlocks[] = {1, 64, 1024, 0, 65536};
/* Input cycled through the blocks: a long stretch of a busy waveform. */
constexpr int64_t kSource = 1 << 18;

std::vector<double> response(int64_t M)
{
    std::vector<double> h(M);
    for (int64_t i = 0; i < M; ++i)
        h[i] = std::exp(-4.0 * double(i) / double(M)) * std::cos(0.05 * double(i)) / double(M);
    return h;
}

/* Seconds per sample (printed with an SI prefix: 2.5n is 2.5 ns). */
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

/* One r2c and one c2r of N points on FFTW's own aligned arrays, with the plan layer's flags. */
struct FftwPair {
    int64_t N;
    double *real;
    fftw_complex *spec;
    fftw_plan r2c, c2r;

    explicit FftwPair(int64_t n)
        : N(n), real(static_cast<double *>(fftw_malloc(sizeof(double) * n))),
          spec(static_cast<fftw_complex *>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1))))
    {
        for (int64_t i = 0; i < n; ++i)
            real[i] = std::sin(0.37 * double(i));
        r2c = fftw_plan_dft_r2c_1d(int(n), real, spec, FFTW_ESTIMATE);
        c2r = fftw_plan_dft_c2r_1d(int(n), spec, real, FFTW_ESTIMATE);
    }
    ~FftwPair()
    {
        fftw_destroy_plan(r2c);
        fftw_destroy_plan(c2r);
        fftw_free(real);
        fftw_free(spec);
    }
    FftwPair(const FftwPair &) = delete;
    FftwPair &operator=(const FftwPair &) = delete;

    void run()
    {
        fftw_execute(r2c);
        fftw_execute(c2r);
        benchmark::DoNotOptimize(real);
    }
};

void BM_FftwBound(benchmark::State &state)
{
    const int64_t M = state.range(0);
    const std::vector<double> h = response(M);
    tl::owned<tlblkflt> f(tlblkflt_init(h.data(), M, 0.0));
    FftwPair pair(_tlblkflt_s_blk_size(f.get()));
    for (auto _ : state)
        pair.run();
    state.counters["N"] = double(pair.N);
    state.counters["L"] = double(f->L);
    per_sample(state, f->L);
}

/* Blocks of L samples through the filter and the FFTW pair of its frame size in turn, each timed
   on its own: their ratio holds even while the machine's load changes. */
void BM_FilterOverBound(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    const int64_t M = state.range(0);
    const std::vector<double> h = response(M);
    tl::owned<tlblkflt> f(tlblkflt_init(h.data(), M, 0.5));
    const int64_t L = f->L;
    FftwPair pair(_tlblkflt_s_blk_size(f.get()));
    std::vector<double> source(kSource + L), buf(L);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = std::sin(0.37 * double(i)) + 0.25 * std::cos(1.3 * double(i));
    int64_t at = 0;
    double filter_s = 0, bound_s = 0;
    for (auto _ : state) {
        std::memcpy(buf.data(), source.data() + at, sizeof(double) * L);
        at = (at + L) % kSource;
        const auto t0 = clock::now();
        tlblkflt_add(f.get(), buf.data(), L);
        benchmark::DoNotOptimize(buf.data());
        const auto t1 = clock::now();
        pair.run();
        const auto t2 = clock::now();
        filter_s += std::chrono::duration<double>(t1 - t0).count();
        bound_s += std::chrono::duration<double>(t2 - t1).count();
    }
    const double samples = double(L) * double(state.iterations());
    state.counters["filter_ns"] = 1e9 * filter_s / samples;
    state.counters["bound_ns"] = 1e9 * bound_s / samples;
    state.counters["ratio"] = filter_s / bound_s;
}

/* The machine may be busy: the fastest of the repetitions is the figure to compare. */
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

void bound_args(benchmark::internal::Benchmark *b)
{
    b->ComputeStatistics("min", fastest);
    for (int64_t M : kTaps)
        b->Args({M});
}

} // namespace

BENCHMARK(BM_FftwBound)->Apply(bound_args);
BENCHMARK(BM_FilterOverBound)->Apply(bound_args);
BENCHMARK(BM_BlockFilter)->Apply(filter_args);
