/* Repeated convolutions of one size, as a tap refinement runs them: a pulse of a few thousand
   samples by a short ones column, first-part mode. */
#include <benchmark/benchmark.h>

#include <cmath>

#include "tlfft.h"
#include "tlobj_cxx.h"

namespace {

void BM_MxConvRepeated(benchmark::State &state)
{
    const int64_t n = state.range(0), m = 32;
    tl::owned<tlmx> x(tlmx_newlpk(n, 1, 0, nullptr)), h(tlmx_new_valr(m, 1, 1.0));
    for (int64_t i = 0; i < n; ++i)
        tlmx_installr(x.get(), i, 0, std::exp(-0.01 * double(i)) * std::sin(0.1 * double(i)));
    for (auto _ : state) {
        tl::owned<tlmx> y(tlfft_mxconv(x.get(), h.get(), 1));
        benchmark::DoNotOptimize(y.get());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MxConvRepeated)->Arg(1024)->Arg(4096)->Arg(16384);

} // namespace
