// Both models' AMI_GetWave as a channel simulator drives them: each model loaded with dlopen,
// AMI_Init in time-domain mode, a first block of some length, then blocks of one size. Steady
// state in ns per sample for host blocks of 1, 7, 16, 33, 64, 77, 100, 333, 1000, 1024, 1471,
// 1600, 2000, 4096, 4097 and 65536 samples, each after first blocks of 1, 16, 37, 64, 1000, 4096
// and 65536 samples, with the ratio to 65536-sample blocks after the same first block.
// Each figure is timed in turns with the 65536-sample stream of the same model and build (thread
// CPU time, median of the turns), so that the ratios hold while the machine's load changes.
//
// Other builds of the models can be timed in the same run, side by side (bench_models.h). The
// benchmarks are named BM_GetWave/<model>/<build>/first:<n>/block:<n>, so that
// --benchmark_filter picks a subset: 'BM_GetWave/rx/.*/first:37/block:1/' (a number followed by
// '/' is matched whole).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_models.h"

namespace {

using namespace benchmodels;

// The two models with the parameters of their time-domain examples.
struct Kind {
    const char *name, *file, *params;
    double dt, bit;
    long rows;
};

const Kind kKinds[] = {
    {"rx", "ZORBIK_Rx.so", "(rx (alf 6) (f0 2g) (usegetwave 1))", 100e-12 / 16, 100e-12, 256},
    {"tx", "ZORBIK_Tx.so",
     "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (UseGetWave True) (rc 20p) (max_boost 0.3) "
     "(boost_states 3))",
     100e-12 / 16, 100e-12, 256},
};

const int64_t kBlocks[] = {1,    7,    16,   33,   64,   77,   100,  333,
                           1000, 1024, 1471, 1600, 2000, 4096, 4097, 65536};
const int64_t kFirsts[] = {1, 16, 37, 64, 1000, 4096, 65536};

// One instance of a model fed one stream.
struct Instance : BlockStream<Instance> {
    const Model *model;
    void *mem = nullptr;
    bool made = false;

    // AMI_Init in time-domain mode.
    Instance(const Model *m, const Kind &k) : model(m)
    {
        std::vector<double> h = channel(k.rows, k.dt);
        std::string params = k.params;
        char *out = nullptr, *msg = nullptr;
        made = m->init(h.data(), k.rows, 0, k.dt, k.bit, params.data(), &out, &mem, &msg) == 1 && mem;
    }

    bool take(double *x, int64_t n) { return made && model->getwave(x, n, nullptr, nullptr, mem) == 1; }

    ~Instance()
    {
        if (mem)
            model->close(mem);
    }
};

void getwave(benchmark::State &state, const Kind &k, const Build &b, int64_t first, int64_t block)
{
    state.SetLabel(b.label);
    const Model *m = load(b.dir + "/" + k.file);
    if (!m) {
        state.SkipWithError(("cannot load " + b.dir + "/" + k.file).c_str());
        return;
    }
    Instance s(m, k), largest(m, k);
    time_in_turns(state, s, largest, first, block, "AMI_Init or the first block failed");
}

// Each figure's builds side by side.
const bool registered = [] {
    const std::vector<Build> all = builds();
    for (const Kind &k : kKinds)
        for (int64_t block : kBlocks)
            for (int64_t first : kFirsts)
                for (const Build &b : all)
                    benchmark::RegisterBenchmark(("BM_GetWave/" + std::string(k.name) + "/" +
                                                  b.label + "/first:" + std::to_string(first) +
                                                  "/block:" + std::to_string(block))
                                                     .c_str(),
                                                 getwave, k, b, first, block)
                        ->Iterations(9)
                        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
