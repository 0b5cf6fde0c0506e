// A model's own thread-local state under memory failure and across loads: a host thread's first
// call into a loaded model must not need memory for it (the C library allocates a dlopen'ed
// library's dynamic thread-local block at its first use in each thread and ends the process when
// that allocation fails), and a host may load and unload models in any order as often as it
// likes (static thread-local space, once taken by a loaded library, is not always given back).
//
// This program's malloc, calloc and realloc fail on demand in the thread that arms them (the
// allocation countdown of tlmem_fault.h), so that the C library's allocations for the model fail
// too. Not under AddressSanitizer, whose own allocator they would replace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

#include "amihost.h"
#include "channel.h"
#include "tlmem_fault.h"

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(size_t n);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t n);
}

namespace {
// Whether this thread's allocations take part in the countdown (placed with the program: no
// allocation of its own).
thread_local bool t_armed = false;

bool fail_now()
{
    return t_armed && tlmem_failnow();
}
} // namespace

extern "C" void *malloc(size_t n) { return fail_now() ? nullptr : __libc_malloc(n); }
extern "C" void *calloc(size_t count, size_t size)
{
    return fail_now() ? nullptr : __libc_calloc(count, size);
}
extern "C" void *realloc(void *p, size_t n) { return fail_now() ? nullptr : __libc_realloc(p, n); }
#endif

namespace {

#if !defined(__SANITIZE_ADDRESS__)
struct Subject {
    const char *name;
    const char *path;
    const char *params;
};

const Subject kSubjects[] = {
    {"rx", ZORBIK_RX_SO, "(rx (alf 6) (f0 2g))"},
    {"rx time-domain", ZORBIK_RX_SO, "(rx (alf 6) (f0 2g) (usegetwave 1))"},
    {"tx", ZORBIK_TX_SO, "(tx)"},
    {"tx time-domain", ZORBIK_TX_SO, "(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (UseGetWave 1))"},
};

// One AMI_Init (and, with an instance, a few blocks and AMI_Close) on a fresh thread whose
// allocations count down; the thread is made before it counts any. The call's result, and
// whether it ended cleanly (a success, or a failure with a message and no instance).
long call_on_fresh_thread(const amihost::Model &m, const Subject &s, bool *clean)
{
    const amihost::Link link;
    std::vector<double> impulse = amihost::lossy_channel(link, 256);
    std::vector<double> wave(1000, 0.25);
    std::string params = s.params;
    long rc = -1;
    *clean = true;
    std::thread t([&] {
        t_armed = true;
        void *memory = nullptr;
        char *msg = nullptr;
        rc = m.init(impulse.data(), 256, 0, link.sample_interval(), link.bit_time, params.data(),
                    nullptr, &memory, &msg);
        if (rc == 1 && memory) {
            for (int b = 0; b < 4; ++b)
                m.getwave(wave.data() + 250 * b, 250, nullptr, nullptr, memory);
        }
        t_armed = false;
        if (memory)
            m.close(memory);
        *clean = (rc == 1 && !msg) || (rc == 0 && !memory && msg);
        std::free(msg);
    });
    t.join();
    return rc;
}

// Runs in a fresh process: each model's entry points on fresh threads, each allocation failing
// in turn; exits 0 when every call ended cleanly and the run without a failure succeeded.
[[noreturn]] void fresh_threads_under_failure()
{
    if (!std::freopen("/dev/null", "w", stdout)) // the models' notices
        _exit(5);
    for (const Subject &s : kSubjects) {
        amihost::Model m;
        if (!m.load(s.path))
            _exit(2);
        long last = -1;
        bool clean = false;
        faults::each_allocation_fails(s.name, [&] {
            last = call_on_fresh_thread(m, s, &clean);
            if (!clean)
                _exit(3);
            return last == 1;
        });
        if (last != 1 || testing::Test::HasFailure())
            _exit(4);
    }
    std::exit(0);
}
#endif

TEST(ModelTls, FreshThreadsSurviveEachAllocationFailing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocation failures replace malloc, which AddressSanitizer owns";
#else
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fresh_threads_under_failure(), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
#endif
}

// Loads both models, unloads the first loaded first, again and again; exits 0 when every load
// succeeded (1 with the loader's message otherwise).
[[noreturn]] void load_unload_out_of_order(int times)
{
    for (int i = 0; i < times; ++i) {
        void *a = dlopen(ZORBIK_TX_SO, RTLD_NOW | RTLD_LOCAL);
        void *b = dlopen(ZORBIK_RX_SO, RTLD_NOW | RTLD_LOCAL);
        if (!a || !b) {
            std::fprintf(stderr, "load %d: %s\n", i, dlerror());
            _exit(1);
        }
        dlclose(a);
        dlclose(b);
    }
    std::exit(0);
}

TEST(ModelTls, ModelsLoadAndUnloadInAnyOrderAgainAndAgain)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(load_unload_out_of_order(150), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
