// The library's streaming block filter as each build carries it: tlblkflt_init, tlblkflt_add and
// tlDestroy looked up by dlsym in the build's ZORBIK_Rx.so (a model exports every library C
// function), so that builds are compared in one run (ZORBIK_BENCH_MODELS, bench_models.h).
// Responses of 192, 4096 and 50000 taps (random, decaying); a first block of 37 samples, then
// host blocks of 1, 64 or 65536 samples, so that the blocks timed are the stream's second on.
// Steady ns per sample, timed in turns with 65536-sample blocks after the same first block of
// the same build (thread CPU time, median of five turns: 1-sample blocks through 50000 taps cost
// microseconds per sample in some builds, and each figure should stay under a second), and the
// ratio.
//
// The benchmarks are named BM_BlkfltStream/taps:<n>/<build>/first:37/block:<n>, so that
// --benchmark_filter picks a subset: 'BM_BlkfltStream/taps:4096/.*/block:1/'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench_models.h"
#include "tlblkflt.h"
#include "tlobj.h"

namespace {

using namespace benchmodels;

const int64_t kTaps[] = {192, 4096, 50000};
const int64_t kBlocks[] = {1, 64, 65536};
constexpr int64_t kFirst = 37;

// The library filter's functions in one build's model; all NULL when it cannot be loaded.
struct FilterLib {
    decltype(&tlblkflt_init) init = nullptr;
    decltype(&tlblkflt_add) add = nullptr;
    decltype(&tlDestroy) destroy = nullptr;
};

FilterLib filter_lib(const Build &b)
{
    FilterLib f;
    void *lib = library(b.dir + "/ZORBIK_Rx.so");
    if (!lib)
        return f;
    f.init = reinterpret_cast<decltype(f.init)>(dlsym(lib, "tlblkflt_init"));
    f.add = reinterpret_cast<decltype(f.add)>(dlsym(lib, "tlblkflt_add"));
    f.destroy = reinterpret_cast<decltype(f.destroy)>(dlsym(lib, "tlDestroy"));
    if (!f.init || !f.add || !f.destroy)
        f = FilterLib{};
    return f;
}

// M taps uniform in [-1, 1) under an envelope that falls to e^-4, scaled by 4 / M (the same
// taps in every run).
std::vector<double> response(int64_t M)
{
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> h(static_cast<size_t>(M));
    for (int64_t i = 0; i < M; ++i)
        h[static_cast<size_t>(i)] = u(rng) * std::exp(-4.0 * double(i) / double(M)) * 4.0 / double(M);
    return h;
}

// One filter fed one stream.
struct Filter : BlockStream<Filter> {
    FilterLib lib;
    tlblkflt *filter;

    Filter(const FilterLib &l, const std::vector<double> &h)
        : lib(l), filter(lib.init(h.data(), int64_t(h.size()), 0.0))
    {
    }

    bool take(double *x, int64_t n) { return filter && lib.add(filter, x, n) == 1; }

    ~Filter()
    {
        if (filter)
            lib.destroy(filter);
    }
};

void stream(benchmark::State &state, const Build &b, int64_t taps, int64_t block)
{
    state.SetLabel(b.label);
    const FilterLib lib = filter_lib(b);
    if (!lib.init) {
        state.SkipWithError(("no library filter in " + b.dir + "/ZORBIK_Rx.so").c_str());
        return;
    }
    const std::vector<double> h = response(taps);
    Filter s(lib, h), largest(lib, h);
    time_in_turns(state, s, largest, kFirst, block, "filter not made or its first block refused");
}

// Each figure's builds side by side.
const bool registered = [] {
    const std::vector<Build> all = builds();
    for (int64_t taps : kTaps)
        for (int64_t block : kBlocks)
            for (const Build &b : all)
                benchmark::RegisterBenchmark(("BM_BlkfltStream/taps:" + std::to_string(taps) + "/" +
                                              b.label + "/first:" + std::to_string(kFirst) +
                                              "/block:" + std::to_string(block))
                                                 .c_str(),
                                             stream, b, taps, block)
                    ->Iterations(5)
                    ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
