/*
 * Times a complex product divided back by the same factor, each result feeding the next pass.
 */
#include <benchmark/benchmark.h>

#include "tlcmplx.h"

static void BM_ComplexMulDiv(benchmark::State &state)
{
    tlcmplx z = {0.3, -0.7}, w = {1.1, 0.2};
    for (auto _ : state) {
        z = tlcmplx_div(tlcmplx_mul(z, w), w);
        benchmark::DoNotOptimize(z);
    }
}
BENCHMARK(BM_ComplexMulDiv);
