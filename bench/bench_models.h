// What the benchmarks that load the built models share: the builds to compare, a model loaded
// as a host loads it, the benchmarks' channel and input, thread CPU time and medians, and the
// timing of a stream in turns with the same build's 65536-sample stream.
//
// Other builds of the models can be timed in the same run, side by side: ZORBIK_BENCH_MODELS
// holds label=directory pairs separated by commas (each directory holding ZORBIK_Tx.so and
// ZORBIK_Rx.so); the models of this build are labelled "this".
#ifndef BENCH_MODELS_H
#define BENCH_MODELS_H

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench_nrz.h"

namespace benchmodels {

using InitFn = long (*)(double *, long, long, double, double, char *, char **, void **, char **);
using GetWaveFn = long (*)(double *, long, double *, char **, void *);
using CloseFn = long (*)(void *);

struct Model {
    void *lib = nullptr;
    InitFn init = nullptr;
    GetWaveFn getwave = nullptr;
    CloseFn close = nullptr;
};

struct Build {
    std::string label, dir;
};

// "this" build, then those of ZORBIK_BENCH_MODELS.
inline std::vector<Build> builds()
{
    std::vector<Build> b{{"this", ZORBIK_BINARY_DIR}};
    if (const char *env = std::getenv("ZORBIK_BENCH_MODELS")) {
        std::string s = env;
        size_t at = 0;
        while (at < s.size()) {
            size_t end = s.find(',', at);
            if (end == std::string::npos)
                end = s.size();
            const std::string item = s.substr(at, end - at);
            const size_t eq = item.find('=');
            if (eq != std::string::npos)
                b.push_back({item.substr(0, eq), item.substr(eq + 1)});
            at = end + 1;
        }
    }
    return b;
}

// The shared library at path opened once per process, privately (RTLD_LOCAL), as a host loads
// a model; NULL when it cannot be loaded.
inline void *library(const std::string &path)
{
    static std::vector<std::pair<std::string, void *>> opened;
    for (auto &[p, lib] : opened)
        if (p == path)
            return lib;
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    opened.emplace_back(path, lib);
    return lib;
}

// The model at path loaded once per process, as a host loads it; NULL when it cannot be loaded.
inline const Model *load(const std::string &path)
{
    static std::vector<std::pair<std::string, std::unique_ptr<Model>>> loaded;
    for (auto &[p, m] : loaded)
        if (p == path)
            return m->init ? m.get() : nullptr;
    auto m = std::make_unique<Model>();
    m->lib = library(path);
    if (m->lib) {
        m->init = reinterpret_cast<InitFn>(dlsym(m->lib, "AMI_Init"));
        m->getwave = reinterpret_cast<GetWaveFn>(dlsym(m->lib, "AMI_GetWave"));
        m->close = reinterpret_cast<CloseFn>(dlsym(m->lib, "AMI_Close"));
        if (!m->getwave || !m->close)
            m->init = nullptr;
    }
    const Model *r = m->init ? m.get() : nullptr;
    loaded.emplace_back(path, std::move(m));
    return r;
}

// The channel's impulse response (1/s) of rows samples of dt: a smooth pulse after 32 samples.
inline std::vector<double> channel(long rows, double dt)
{
    std::vector<double> h(static_cast<size_t>(rows), 0.0);
    for (long i = 32; i < rows; ++i) {
        const double t = double(i - 32) / 7.0;
        h[static_cast<size_t>(i)] = t * std::exp(-t) / (7.0 * dt);
    }
    return h;
}

inline double thread_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The largest host block, the reference of the ratios.
constexpr int64_t kLargest = 65536;
// Length of the input cycled through a stream's blocks.
constexpr int64_t kSource = 1 << 18;

// The input, made once: kSource + kLargest samples (a block may start anywhere below kSource)
// at 16 samples per bit (bench_nrz.h).
inline const std::vector<double> &source()
{
    static const std::vector<double> w = benchnrz::nrz(kSource + kLargest, 16);
    return w;
}

// Samples of one timed turn of host blocks of `block` samples, a whole number of blocks: 2^17,
// but 1024 blocks for blocks shorter than 128 samples, whose calls cost the most per sample, so
// that a figure stays cheap in a build where they are slow; 8192 samples at least, whole periods
// of the convolver's levels (up to 4096-sample blocks for a 50000-tap response), so that every
// turn does the same work.
inline int64_t turn_samples(int64_t block)
{
    const int64_t want = std::clamp<int64_t>(block * 1024, 8192, int64_t{1} << 17);
    return (want + block - 1) / block * block;
}

// A stream cut from source(): a first block of some length, then blocks of one size, each handed
// to Derived::take(samples, count), which is true when the block was taken.
template <class Derived>
struct BlockStream {
    int64_t block = 0, at = 0;
    std::vector<double> buf;

    // The first block of `first` samples, then two turns of blocks of blk (past the convolver's
    // deferred rebuilds and the transmitter's level measurement); false when the first block was
    // not taken.
    bool start(int64_t first, int64_t blk)
    {
        const std::vector<double> &src = source();
        block = blk;
        buf.assign(static_cast<size_t>(std::max(first, blk)), 0.0);
        std::copy(src.begin(), src.begin() + first, buf.begin());
        at = first;
        if (!static_cast<Derived *>(this)->take(buf.data(), first))
            return false;
        run(2 * turn_samples(block));
        return true;
    }

    // At least `total` samples, in blocks.
    void run(int64_t total)
    {
        const std::vector<double> &src = source();
        for (int64_t done = 0; done < total; done += block) {
            std::copy(src.begin() + at, src.begin() + at + block, buf.begin());
            static_cast<Derived *>(this)->take(buf.data(), block);
            at = (at + block) % kSource;
        }
        benchmark::DoNotOptimize(buf.data());
    }
};

// Starts `stream` and `largest` with a first block of `first` samples, then times the first in
// host blocks of `block` samples in turns with the second in kLargest-sample blocks, so that
// their ratio holds while the machine's load changes; one turn of each per iteration. Counters:
// the medians of the thread CPU ns per sample of each ("ns", "ns_65536") and their ratio. The
// benchmark is skipped with `refused` when a stream's first block is not taken.
template <class Stream>
void time_in_turns(benchmark::State &state, Stream &stream, Stream &largest, int64_t first,
                   int64_t block, const char *refused)
{
    if (!stream.start(first, block) || !largest.start(first, kLargest)) {
        state.SkipWithError(refused);
        return;
    }
    const int64_t turn = turn_samples(block), turn_largest = turn_samples(kLargest);
    std::vector<double> ns, ns_largest;
    for (auto _ : state) {
        double t0 = thread_seconds();
        stream.run(turn);
        ns.push_back(1e9 * (thread_seconds() - t0) / double(turn));
        t0 = thread_seconds();
        largest.run(turn_largest);
        ns_largest.push_back(1e9 * (thread_seconds() - t0) / double(turn_largest));
    }
    state.counters["ns"] = median(ns);
    state.counters["ns_65536"] = median(ns_largest);
    state.counters["ratio"] = median(ns) / median(ns_largest);
}

} // namespace benchmodels

#endif
