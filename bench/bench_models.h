// What the benchmarks that load the built models share: the builds to compare, a model loaded
// as a host loads it, the benchmarks' channel, thread CPU time and medians.
//
// Other builds of the models can be timed in the same run, side by side: ZORBIK_BENCH_MODELS
// holds label=directory pairs separated by commas (each directory holding ZORBIK_Tx.so and
// ZORBIK_Rx.so); the models of this build are labelled "this".
#ifndef BENCH_MODELS_H
#define BENCH_MODELS_H

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

// The model at path loaded once per process, privately (RTLD_LOCAL), as a host loads it; NULL
// when it cannot be loaded.
inline const Model *load(const std::string &path)
{
    static std::vector<std::pair<std::string, std::unique_ptr<Model>>> loaded;
    for (auto &[p, m] : loaded)
        if (p == path)
            return m->init ? m.get() : nullptr;
    auto m = std::make_unique<Model>();
    m->lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

} // namespace benchmodels

#endif
