// Least squares as the transmitter's tap design uses it (a tall design matrix of a few columns),
// inverse and SVD of small dense matrices.
#include <benchmark/benchmark.h>

#include <cmath>

#include "tlmx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

// Dense rows x cols matrix of smooth, well-conditioned values.
tlmx *filled(int64_t rows, int64_t cols)
{
    tlmx *m = tlmx_newlpk(rows, cols, 0, nullptr);
    for (int64_t c = 0; c < cols; c++)
        for (int64_t r = 0; r < rows; r++)
            tlmx_installr(m, r, c, std::sin(0.37 * double(r + 1) * double(c + 1)) + (r == c ? 4 : 0));
    return m;
}

void BM_TapDesignLsq(benchmark::State &state)
{
    const int64_t rows = state.range(0);
    tl::owned<tlmx> a(filled(rows, 3)), b(filled(rows, 1));
    for (auto _ : state) {
        tl::owned<tlmx> x(tlmx_lsqgetsol(a.get(), b.get(), nullptr, 1));
        benchmark::DoNotOptimize(x.get());
    }
}
BENCHMARK(BM_TapDesignLsq)->Arg(256)->Arg(4096);

void BM_Inverse(benchmark::State &state)
{
    const int64_t n = state.range(0);
    tl::owned<tlmx> a(filled(n, n));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tlmx_inv(a.get()));
    }
}
BENCHMARK(BM_Inverse)->Arg(16)->Arg(128);

void BM_SvdValues(benchmark::State &state)
{
    const int64_t n = state.range(0);
    tl::owned<tlmx> a(filled(n, n));
    for (auto _ : state) {
        tlmx_installr(a.get(), 0, 0, 4.5); // drops the cache, so each pass decomposes
        benchmark::DoNotOptimize(tlmx_svds(a.get()));
    }
}
BENCHMARK(BM_SvdValues)->Arg(16)->Arg(128);

} // namespace
