// Both models' AMI_GetWave as a channel simulator drives them: each model loaded with dlopen,
// AMI_Init in time-domain mode, a first block of some length, then blocks of one size. Steady
// state in ns per sample for host blocks of 64, 77, 100, 333, 1000, 1024, 1471, 1600, 2000, 4096,
// 4097 and 65536 samples, each after first blocks of 1, 37, 64 and 1000 samples, with the ratio to
// 65536-sample blocks.
// Each figure is timed in turns with the 65536-sample stream of the same model (thread CPU time,
// median of the turns), so that the ratios hold while the machine's load changes.
//
// Other builds of the models can be timed in the same run, side by side (bench_models.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

const int64_t kBlocks[] = {64, 77, 100, 333, 1000, 1024, 1471, 1600, 2000, 4096, 4097, 65536};
const int64_t kFirsts[] = {1, 37, 64, 1000};
constexpr int64_t kLargest = 65536;
// Samples per timed turn, and the source cycled through them: NRZ levels of a PRBS-7 pattern at
// 16 samples per bit.
constexpr int64_t kTurn = 1 << 17;
constexpr int64_t kSource = 1 << 18;

std::vector<double> source()
{
    std::vector<double> w(kSource + kLargest);
    unsigned state = 0x7f;
    double level = 0.5;
    for (size_t i = 0; i < w.size(); ++i) {
        if (i % 16 == 0) {
            const unsigned bit = ((state >> 6) ^ (state >> 5)) & 1;
            state = ((state << 1) | bit) & 0x7f;
            level = bit ? 0.5 : -0.5;
        }
        w[i] = level;
    }
    return w;
}

// One instance fed one stream: a first block, then blocks of one size.
struct Stream {
    const Model *model = nullptr;
    void *mem = nullptr;
    int64_t block = 0, at = 0;
    std::vector<double> buf;

    bool open(const Model *m, const Kind &k, int64_t first, int64_t blk, const std::vector<double> &src)
    {
        model = m;
        block = blk;
        std::vector<double> h = channel(k.rows, k.dt);
        std::string params = k.params;
        char *out = nullptr, *msg = nullptr;
        if (m->init(h.data(), k.rows, 0, k.dt, k.bit, params.data(), &out, &mem, &msg) != 1 || !mem)
            return false;
        buf.resize(static_cast<size_t>(std::max(first, blk)));
        std::copy(src.begin(), src.begin() + first, buf.begin());
        at = first;
        if (model->getwave(buf.data(), first, nullptr, nullptr, mem) != 1)
            return false;
        run(src, 4 * kLargest); // past the transmitter's level measurement, caches warm
        return true;
    }

    void run(const std::vector<double> &src, int64_t total)
    {
        for (int64_t done = 0; done < total; done += block) {
            std::copy(src.begin() + at, src.begin() + at + block, buf.begin());
            model->getwave(buf.data(), block, nullptr, nullptr, mem);
            at = (at + block) % kSource;
        }
    }

    ~Stream()
    {
        if (mem)
            model->close(mem);
    }
};

// Arguments: kind, build, first block, block size.
void BM_GetWave(benchmark::State &state)
{
    const Kind &k = kKinds[state.range(0)];
    const Build b = builds()[static_cast<size_t>(state.range(1))];
    const int64_t first = state.range(2), block = state.range(3);
    const Model *m = load(b.dir + "/" + k.file);
    if (!m) {
        state.SkipWithError(("cannot load " + b.dir + "/" + k.file).c_str());
        return;
    }
    const std::vector<double> src = source();
    Stream s, big;
    if (!s.open(m, k, first, block, src) || !big.open(m, k, first, kLargest, src)) {
        state.SkipWithError("AMI_Init or the first block failed");
        return;
    }
    const int64_t turn = (kTurn + block - 1) / block * block;
    std::vector<double> ns, nsbig;
    for (auto _ : state) {
        double t0 = thread_seconds();
        s.run(src, turn);
        ns.push_back(1e9 * (thread_seconds() - t0) / double(turn));
        t0 = thread_seconds();
        big.run(src, kTurn);
        nsbig.push_back(1e9 * (thread_seconds() - t0) / double(kTurn));
    }
    state.SetLabel(std::string(k.name) + " " + b.label);
    state.counters["ns"] = median(ns);
    state.counters["ns_65536"] = median(nsbig);
    state.counters["ratio"] = median(ns) / median(nsbig);
}

void getwave_args(benchmark::internal::Benchmark *bm)
{
    bm->ArgNames({"model", "build", "first", "block"});
    const int64_t nbuilds = static_cast<int64_t>(builds().size());
    for (int64_t kind = 0; kind < 2; ++kind)
        for (int64_t block : kBlocks)
            for (int64_t first : kFirsts)
                for (int64_t build = 0; build < nbuilds; ++build)
                    bm->Args({kind, build, first, block});
}

} // namespace

BENCHMARK(BM_GetWave)->Apply(getwave_args)->Iterations(9)->Unit(benchmark::kMillisecond);
