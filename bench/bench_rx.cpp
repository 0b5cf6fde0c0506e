// The receiver model's cost: AMI_Init on long impulse responses, and AMI_GetWave per sample for
// several host block sizes, beside the block filter's FFT bound.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "ZORBIK_Rx_internal.h"
#include "tlzfft.h"

namespace {

const double kDt = 100e-12 / 16;

std::vector<double> channel(long rows)
{
    std::vector<double> h(static_cast<size_t>(rows), 0.0);
    for (long i = 32; i < rows; ++i) {
        double t = (i - 32) / 7.0;
        h[static_cast<size_t>(i)] = t * std::exp(-t);
    }
    return h;
}

void BM_Init(benchmark::State &state)
{
    const long rows = static_cast<long>(state.range(0));
    std::string params = state.range(1) ? "(rx (alf 6) (f0 2g) (n 16k))" : "(rx)";
    const std::vector<double> h = channel(rows);
    for (auto _ : state) {
        std::vector<double> m = h;
        long rc = AMI_Init(m.data(), rows, 0, kDt, 100e-12, params.data(), nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_Init)->Args({16384, 0})->Args({16384, 1})->Args({131072, 0})->Args({131072, 1})
    ->Unit(benchmark::kMillisecond);

// ns per sample of AMI_GetWave with the default equalizer (4096 taps) for a host block size.
void BM_GetWave(benchmark::State &state)
{
    const long block = static_cast<long>(state.range(0));
    std::vector<double> h = channel(256);
    std::string params = "(rx (alf 6) (f0 2g) (usegetwave 1))";
    void *mem = nullptr;
    AMI_Init(h.data(), 256, 0, kDt, 100e-12, params.data(), nullptr, &mem, nullptr);
    std::vector<double> wave(static_cast<size_t>(block));
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = (i / 16) % 3 ? 0.5 : -0.5;
    for (auto _ : state)
        AMI_GetWave(wave.data(), block, nullptr, nullptr, mem);
    AMI_Close(mem);
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations() * block), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetWave)->Arg(1)->Arg(64)->Arg(1024)->Arg(65536)->Arg(1 << 20);

} // namespace
