// AMI_Init as a channel simulator meets it: in a fresh process the model is loaded with dlopen
// and an instance made (the first), then a second one with the same parameters; both modes
// (statistical, time-domain) of each model on a 256-row impulse response, 6.25 ps samples, 16 per
// bit. Each figure is the median over fresh processes of the thread CPU time of each AMI_Init and
// of the peak resident memory the first one adds: VmHWM of /proc/self/status after it less before
// it, read in the child. (ru_maxrss would not do: posix_spawn starts the child as a vfork of this
// process, whose peak the child's ru_maxrss keeps across its exec.)
//
// Other builds of the models can be timed in the same run, side by side (bench_models.h).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_models.h"

extern char **environ;

namespace {

using namespace benchmodels;

struct Kind {
    const char *name, *file, *params, *timedomain;
};

const Kind kKinds[] = {
    {"rx", "ZORBIK_Rx.so", "(rx (alf 6) (f0 2g)", " (usegetwave 1))"},
    {"tx", "ZORBIK_Tx.so", "(tx (t0 -0.2) (t1 0.6) (t2 -0.2)", " (UseGetWave True))"},
    {"tx_rc_boost", "ZORBIK_Tx.so",
     "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (rc 20p) (max_boost 0.3) (boost_states 3)",
     " (UseGetWave True))"},
};
constexpr double kDt = 100e-12 / 16, kBit = 100e-12;
constexpr long kRows = 256;
constexpr int kProcesses = 5;

// This process's own peak resident memory in kB (VmHWM), -1 when it cannot be read.
long peak_kb()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    long kb = -1;
    char line[256];
    while (kb < 0 && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) != 1)
            kb = -1;
    std::fclose(f);
    return kb;
}

// The child: loads the model, makes two instances, prints "first_ms second_ms peak_kb".
int child(const char *path, const char *params)
{
    const Model *m = load(path);
    if (!m)
        return 2;
    void *mem[2] = {nullptr, nullptr};
    double ms[2] = {0, 0};
    const long before = peak_kb();
    long added = 0;
    if (before < 0)
        return 4;
    for (int i = 0; i < 2; ++i) {
        std::vector<double> h = channel(kRows, kDt);
        std::string p = params;
        char *out = nullptr, *msg = nullptr;
        const double t0 = thread_seconds();
        const long ok = m->init(h.data(), kRows, 0, kDt, kBit, p.data(), &out, &mem[i], &msg);
        ms[i] = 1e3 * (thread_seconds() - t0);
        free(msg);
        if (ok != 1)
            return 3;
        if (i == 0) {
            const long after = peak_kb();
            if (after < 0)
                return 4;
            added = after - before;
        }
    }
    for (void *h : mem)
        if (h)
            m->close(h);
    std::printf("%.4f %.4f %ld\n", ms[0], ms[1], added);
    return 0;
}

// One fresh process running child(); false when it fails.
bool run_child(const std::string &path, const std::string &params, double *first, double *second,
               double *kb)
{
    int fd[2];
    if (pipe(fd) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
    const char *argv[] = {"bench_init", "--child", path.c_str(), params.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &fa, nullptr,
                               const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fd[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; rc == 0 && (n = read(fd[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    /* The figures are the last line: the model prints its banner before them. */
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t line = text.rfind('\n');
    const std::string last = line == std::string::npos ? text : text.substr(line + 1);
    return std::sscanf(last.c_str(), "%lf %lf %lf", first, second, kb) == 3;
}

// Arguments: kind, time-domain mode (0 or 1), build.
void BM_Init(benchmark::State &state)
{
    const Kind &k = kKinds[state.range(0)];
    const bool td = state.range(1) != 0;
    const Build b = builds()[static_cast<size_t>(state.range(2))];
    const std::string path = b.dir + "/" + k.file;
    const std::string params = std::string(k.params) + (td ? k.timedomain : ")");
    std::vector<double> first, second, kb;
    for (auto _ : state) {
        for (int i = 0; i < kProcesses; ++i) {
            double f = 0, s = 0, m = 0;
            if (!run_child(path, params, &f, &s, &m)) {
                state.SkipWithError(("AMI_Init failed in a fresh process: " + path).c_str());
                return;
            }
            first.push_back(f);
            second.push_back(s);
            kb.push_back(m);
        }
    }
    state.SetLabel(std::string(k.name) + (td ? " time-domain " : " statistical ") + b.label);
    state.counters["first_ms"] = median(first);
    state.counters["second_ms"] = median(second);
    state.counters["peak_MB"] = median(kb) / 1024.0;
}

void init_args(benchmark::internal::Benchmark *bm)
{
    bm->ArgNames({"model", "td", "build"});
    const int64_t nbuilds = static_cast<int64_t>(builds().size());
    for (int64_t kind = 0; kind < int64_t{std::size(kKinds)}; ++kind)
        for (int64_t td = 0; td < 2; ++td)
            for (int64_t build = 0; build < nbuilds; ++build)
                bm->Args({kind, td, build});
}

} // namespace

BENCHMARK(BM_Init)->Apply(init_args)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
