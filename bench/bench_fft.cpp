/* The plan layer's transforms against bare FFTW on the same sizes and planner flags: the
   difference is the layer's overhead (dispatch and the repacking of the real spectrum). */
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tlzfft.h"

namespace {

// Owns count doubles from fftw_malloc, filled with a fixed pattern of sines so that every run
// transforms the same data. Copying is deleted because the destructor frees p, and a copy would
// free it twice.
struct Aligned {
    double *p;
    // fftw_malloc takes bytes, 8 per double, and returns memory aligned for FFTW's SIMD code.
    explicit Aligned(size_t count) : p(static_cast<double *>(fftw_malloc(8 * count)))
    {
        for (size_t i = 0; i < count; ++i)
            p[i] = std::sin(0.37 * double(i)) + 0.25 * std::cos(1.3 * double(i));
    }
    ~Aligned() { fftw_free(p); }
    Aligned(const Aligned &) = delete;
    Aligned &operator=(const Aligned &) = delete;
};

// Counts n items per iteration whatever the element type: n doubles in the real benchmarks, n
// complex values in the complex ones, so rates compare only within a kind.
void set_items(benchmark::State &state, int64_t n)
{
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlanRealForward(benchmark::State &state)
{
    const int64_t n = state.range(0);
    zdfft_plan *plan = dfft_create_plan(n);
    // The layer's output gets n doubles, where the bare r2c transform below needs n + 2.
    Aligned src(n), dst(n);
    for (auto _ : state) {
        zdfft2(plan, src.p, dst.p, 1);
        benchmark::DoNotOptimize(dst.p);
    }
    zdfft_destroy_plan(plan);
    set_items(state, n);
}

void BM_FftwR2C(benchmark::State &state)
{
    const int64_t n = state.range(0);
    // r2c writes n/2 + 1 complex bins of two doubles each: for n = 1024, 513 bins or 1026 doubles.
    Aligned src(n), dst(n + 2);
    auto *out = reinterpret_cast<fftw_complex *>(dst.p);
    // FFTW_ESTIMATE leaves the arrays untouched while planning, so the pattern from Aligned is
    // still there for the first transform.
    fftw_plan p = fftw_plan_dft_r2c_1d(int(n), src.p, out, FFTW_ESTIMATE);
    for (auto _ : state) {
        fftw_execute_dft_r2c(p, src.p, out);
        benchmark::DoNotOptimize(dst.p);
    }
    fftw_destroy_plan(p);
    set_items(state, n);
}

void BM_PlanRealBackward(benchmark::State &state)
{
    const int64_t n = state.range(0);
    zdfft_plan *plan = dfft_create_plan(n);
    // The input is the sine pattern read as a packed spectrum, not the output of a forward
    // transform.
    Aligned src(n), dst(n);
    for (auto _ : state) {
        zdfft2(plan, src.p, dst.p, -1);
        benchmark::DoNotOptimize(dst.p);
    }
    zdfft_destroy_plan(plan);
    set_items(state, n);
}

/* c2r overwrites its input; like the layer, the input is the same scratch array every time. */
void BM_FftwC2R(benchmark::State &state)
{
    const int64_t n = state.range(0);
    Aligned src(n + 2), dst(n);
    auto *in = reinterpret_cast<fftw_complex *>(src.p);
    fftw_plan p = fftw_plan_dft_c2r_1d(int(n), in, dst.p, FFTW_ESTIMATE);
    for (auto _ : state) {
        fftw_execute_dft_c2r(p, in, dst.p);
        benchmark::DoNotOptimize(dst.p);
    }
    fftw_destroy_plan(p);
    set_items(state, n);
}

void BM_PlanComplex(benchmark::State &state)
{
    const int64_t n = state.range(0);
    zdfft_plan *plan = zfft_create_plan(n);
    Aligned a(2 * n);
    // The direction flips on every pass over the one in-place array, so the figure averages
    // forward and backward transforms.
    int dir = 1;
    for (auto _ : state) {
        zdfft(plan, a.p, dir);
        dir = -dir;
        benchmark::DoNotOptimize(a.p);
    }
    zdfft_destroy_plan(plan);
    set_items(state, n);
}

void BM_FftwC2C(benchmark::State &state)
{
    const int64_t n = state.range(0);
    Aligned a(2 * n);
    auto *c = reinterpret_cast<fftw_complex *>(a.p);
    // Both directions are planned before the loop, in place on c, since the execute calls must
    // match the plan's in-place layout and alignment.
    fftw_plan fwd = fftw_plan_dft_1d(int(n), c, c, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan bwd = fftw_plan_dft_1d(int(n), c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
    bool forward = true;
    for (auto _ : state) {
        fftw_execute_dft(forward ? fwd : bwd, c, c);
        forward = !forward;
        benchmark::DoNotOptimize(a.p);
    }
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(bwd);
    set_items(state, n);
}

/* A column of a real matrix can start on an odd double: the layer then copies through its
   aligned workspace. */
void BM_PlanRealForwardMisaligned(benchmark::State &state)
{
    const int64_t n = state.range(0);
    zdfft_plan *plan = dfft_create_plan(n);
    // One spare double each leaves room for n values from p + 1, which lies 8 bytes past the
    // aligned start.
    Aligned src(n + 1), dst(n + 1);
    for (auto _ : state) {
        zdfft2(plan, src.p + 1, dst.p + 1, 1);
        benchmark::DoNotOptimize(dst.p);
    }
    zdfft_destroy_plan(plan);
    set_items(state, n);
}

// Times planning and release together, with no transform run and no item count reported.
void BM_PlanCreateDestroyReal(benchmark::State &state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        zdfft_plan *plan = dfft_create_plan(n);
        benchmark::DoNotOptimize(plan);
        zdfft_destroy_plan(plan);
    }
}

} // namespace

// Reduces the values of all repetitions to the smallest; v must not be empty.
static double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

/* With repetitions, the fastest run is the figure least disturbed by other work on the host. */
#define FFT_SIZES RangeMultiplier(2)->Range(1 << 10, 1 << 17)->ComputeStatistics("min", fastest)
// The sizes double from 1024 to 131072, eight in all; the multiplier has to be set before Range,
// which uses it to build the list.
BENCHMARK(BM_PlanRealForward)->FFT_SIZES;
BENCHMARK(BM_FftwR2C)->FFT_SIZES;
BENCHMARK(BM_PlanRealBackward)->FFT_SIZES;
BENCHMARK(BM_FftwC2R)->FFT_SIZES;
BENCHMARK(BM_PlanComplex)->FFT_SIZES;
BENCHMARK(BM_FftwC2C)->FFT_SIZES;
BENCHMARK(BM_PlanRealForwardMisaligned)->FFT_SIZES;
BENCHMARK(BM_PlanCreateDestroyReal)->Arg(1 << 12)->Arg(1 << 16);
