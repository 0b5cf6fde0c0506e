// The transmitter model's cost: AMI_Init on long impulse responses with each way of getting its
// taps, and its waveform filter per sample for several host block sizes, with and without the RC
// roll-off and the pattern-dependent boost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZORBIK_Tx_internal.h"
#include "amifilt.h"
#include "amifilt_cxx.h"
#include "bench_nrz.h"
#include "tlobj_cxx.h"

namespace {

// 10 Gb/s at 64 samples per bit.
const double kBitTime = 100e-12;
const double kDt = kBitTime / 64;

// A lossy channel's impulse response at 64 samples per bit.
std::vector<double> channel(long rows)
{
    std::vector<double> h(static_cast<size_t>(rows), 0.0);
    for (long i = 128; i < rows; ++i) {
        const double t = (i - 128) / 40.0;
        h[static_cast<size_t>(i)] = t * std::exp(-t) * 1e10;
    }
    return h;
}

// AMI_Init in statistical mode. Arguments: row_size; the taps (0 designed, 1 OptimizePulse,
// 2 refined on the impulse (h = 1), 3 refined on pulses (h = spb), 4 given with a 20 ps roll-off).
void BM_Init(benchmark::State &state)
{
    const long rows = static_cast<long>(state.range(0));
    const char *params[] = {"(tx)", "(tx (OptimizePulse 1))", "(tx (refine_coeff 1))",
                            "(tx (refine_coeff 1 1 1))",
                            "(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (rc 20p))"};
    std::string p = params[state.range(1)];
    const std::vector<double> h = channel(rows);
    for (auto _ : state) {
        std::vector<double> m = h;
        if (AMI_Init(m.data(), rows, 0, kDt, kBitTime, p.data(), nullptr, nullptr, nullptr) != 1) {
            state.SkipWithError("AMI_Init failed");
            break;
        }
    }
}
BENCHMARK(BM_Init)
    ->ArgNames({"rows", "taps"})
    ->ArgsProduct({{16384, 131072}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

// AMI_Init with the most DFE taps the design's bounds allow (row_size x (3 + ndfe)^2 <= 2^27,
// row_size x (3 + ndfe) <= 2^21), against the same design without DFE taps: the DFE taps add
// well under a second to any design. Arguments: row_size (1024 rows take 359 DFE taps; 12980
// rows 98; 2^17 rows 13; 2^20 rows none); dfe (0 none, 1 the most). One sample per bit, so that every DFE tap has
// samples of its own and the design succeeds.
void BM_InitMostDfeTaps(benchmark::State &state)
{
    const long rows = static_cast<long>(state.range(0));
    const int64_t ndfe = state.range(1) ? amitx_maxndfe(rows) : 0;
    std::string p = "(tx (ndfe " + std::to_string(ndfe) + "))";
    const std::vector<double> h = channel(rows);
    for (auto _ : state) {
        std::vector<double> m = h;
        if (AMI_Init(m.data(), rows, 0, kBitTime, kBitTime, p.data(), nullptr, nullptr,
                     nullptr) != 1) {
            state.SkipWithError("AMI_Init failed");
            break;
        }
    }
    state.counters["ndfe"] = static_cast<double>(ndfe);
}
BENCHMARK(BM_InitMostDfeTaps)
    ->ArgNames({"rows", "dfe"})
    ->ArgsProduct({{1024, 12980, 131072, 1 << 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// AMI_Init at the most rows the refinement takes (AMITX_MAX_REFINE_ROWS) with its costliest
// parameter strings: given taps (a search from them besides the two random starts) and a pulse
// objective, against the same call without refinement. The channel carries a small ripple
// throughout, so that no sample's deviation is exactly 0; an exponent of 124 puts its powers near
// the least normal number, where pow is slowest. Argument: refine (0 off, 1 exponent 1, 2
// exponent 1.5, 3 exponent 124).
void BM_InitRefineAtBound(benchmark::State &state)
{
    const long rows = static_cast<long>(AMITX_MAX_REFINE_ROWS);
    const char *refine[] = {"", " (refine_coeff 1 1 1)", " (refine_coeff 1 1.5 1)",
                            " (refine_coeff 1 124 1)"};
    std::string p = std::string("(tx (t0 -0.1) (t1 0.7) (t2 -0.2)") + refine[state.range(0)] + ")";
    std::vector<double> h = channel(rows);
    for (long i = 0; i < rows; ++i)
        h[static_cast<size_t>(i)] += 1e7 * std::sin(0.37 * static_cast<double>(i));
    for (auto _ : state) {
        std::vector<double> m = h;
        if (AMI_Init(m.data(), rows, 0, kDt, kBitTime, p.data(), nullptr, nullptr, nullptr) != 1) {
            state.SkipWithError("AMI_Init failed");
            break;
        }
    }
}
BENCHMARK(BM_InitRefineAtBound)->ArgName("refine")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// ns per sample of one AMI_GetWave block. Arguments: host block size; RC roll-off (0 none,
// 1 20 ps, a 640-sample tail; 2 1 ns, 32000 samples); boost (0 off, 1 on: 3 states, 0.3).
void BM_GetWave(benchmark::State &state)
{
    const int64_t block = state.range(0);
    const double rc = state.range(1) == 0 ? 0.0 : state.range(1) == 1 ? 20e-12 : 1e-9;
    const bool boost = state.range(2) != 0;
    const double t[] = {-0.2, 0.6, -0.2};
    tl::owned<tlmx> taps(a2mx(t, 3, 1));
    tl::owned<amitx_mem> m(amitx_new(taps.get(), kDt, kBitTime, rc, boost ? 0.3 : 0.0,
                                     boost ? 3 : 0, 0));
    const std::vector<double> source = benchnrz::nrz(static_cast<size_t>(block) * 16, 64);
    std::vector<double> wave(static_cast<size_t>(block));
    // Past the boost's level measurement (100 bits) before timing.
    size_t at = 0;
    for (int64_t done = 0; done < 100 * 64 + 2 * block; done += block) {
        std::memcpy(wave.data(), source.data() + at, sizeof(double) * static_cast<size_t>(block));
        amitx_getwave(m.get(), wave.data(), block);
        at = (at + static_cast<size_t>(block)) % (source.size() - static_cast<size_t>(block) + 1);
    }
    for (auto _ : state) {
        std::memcpy(wave.data(), source.data() + at, sizeof(double) * static_cast<size_t>(block));
        benchmark::DoNotOptimize(amitx_getwave(m.get(), wave.data(), block));
        at = (at + static_cast<size_t>(block)) % (source.size() - static_cast<size_t>(block) + 1);
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations() * block),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetWave)
    ->ArgNames({"block", "rc", "boost"})
    ->ArgsProduct({{64, 1024, 65536}, {0, 1, 2}, {0, 1}});

} // namespace
