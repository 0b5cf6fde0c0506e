// FFTW's own allocations fail: a plan's workspace that cannot be allocated is no plan, the
// shortage is counted, and the receiver says that memory ran out; the receiver's AMI_Init runs
// its transforms without FFTW allocating while it runs them (which FFTW cannot survive), except
// for the sizes its parameters fix at values FFTW splits into Rader's or Bluestein's algorithm.
//
// FFTW (linked statically) allocates through memalign; this program defines memalign, so those
// allocations come here, where one of them can be made to fail: the first FFTW allocation of an
// operation (always a plan's workspace), or in a sweep each of them in turn with the library's
// own. A failure inside FFTW's planner aborts the process, so a sweep fails FFTW's allocations
// only once every plan it makes has been made before (a fresh process, warmed by one run).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "amifault.h"
#include "oom_sweep.h"
#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlmem_fault.h"
#include "tlmem_internal.h"
#include "tlzfft.h"
#include "tmpdir.h"

namespace {

// FFTW allocations left up to the one that fails; 0: none fails.
int64_t fftw_fail_in = 0;
// While set, FFTW's allocations count down with the library's (tlmem_fault.h).
bool fftw_in_countdown = false;
// FFTW's allocations so far.
int64_t fftw_allocations = 0;

} // namespace

extern "C" void *memalign(size_t alignment, size_t size) noexcept
{
    ++fftw_allocations;
    if (fftw_fail_in > 0 && --fftw_fail_in == 0)
        return nullptr;
    if (fftw_in_countdown && tlmem_failnow())
        return nullptr;
    void *p = nullptr;
    return posix_memalign(&p, alignment < sizeof(void *) ? sizeof(void *) : alignment, size) == 0
               ? p
               : nullptr;
}

namespace {

// Runs op with FFTW's next allocation failing; false (with a test failure) when FFTW did not
// allocate through memalign at all.
template <class Op>
bool with_fftw_allocation_failing(Op op)
{
    fftw_fail_in = 1;
    op();
    const bool failed = fftw_fail_in == 0;
    fftw_fail_in = 0;
    EXPECT_TRUE(failed) << "FFTW's allocation was not failed: it no longer goes through memalign";
    return failed;
}

TEST(FftwAllocationFailure, PlanIsNotMadeAndTheShortageIsCounted)
{
    using Create = zdfft_plan *(*)(int64_t);
    const struct {
        const char *kind;
        Create create;
        int64_t n;
    } cases[] = {{"complex", zfft_create_plan, 64},
                 {"complex", zfft_create_plan, 1000},
                 {"real", dfft_create_plan, 64},
                 {"real", dfft_create_plan, 999}};
    for (const auto &c : cases) {
        const int64_t before = tlmem_shortages();
        zdfft_plan *plan = nullptr;
        with_fftw_allocation_failing([&] { plan = c.create(c.n); });
        EXPECT_EQ(plan, nullptr) << c.kind << " n=" << c.n;
        EXPECT_EQ(tlmem_shortages(), before + 1) << c.kind << " n=" << c.n;
        zdfft_destroy_plan(plan);
        // Nothing of the failure stays: the next plan of the size is made.
        plan = c.create(c.n);
        EXPECT_NE(plan, nullptr) << c.kind << " n=" << c.n;
        zdfft_destroy_plan(plan);
    }
    EXPECT_TRUE(faults::no_leak());
}

// FFTW allocates while it runs a transform (and aborts when it gets nothing) for sizes with a
// prime factor it splits into Rader's or Bluestein's algorithm (37 or more, 43 excepted), and for
// some large ones it splits by a radix q of q^2 points times a power of two (complex 66248 =
// 2 x 182^2 and 2^19 = 2 x 512^2, real 132496 = 364^2: the README's figures); never for the sizes
// the library chooses, its block filters' frames of 2^a points (up to 2^21, for a response of
// 2^20 taps) and their partitions' of 2^a 5^b (b at most 3, up to 2^18), nor for the equalizer's
// inverse transforms of smaller sizes made of small primes, complex ones included.
TEST(FftwAllocationFailure, TransformsAllocateOnlyForLargePrimeFactors)
{
    struct Case {
        int64_t n;
        bool cmplx;
        bool allocates;
    };
    std::vector<Case> cases;
    for (int64_t fives : {1, 5, 25, 125})
        for (int64_t n = 2 * fives; n <= (int64_t{1} << (fives == 1 ? 21 : 18)); n *= 2)
            cases.push_back({n, false, false});
    for (int64_t n : {64, 130, 2000, 2048, 4096, 8192, 43 * 32})
        cases.push_back({n, true, false});
    for (int64_t n : {74, 2 * 41, 2 * 777, 2 * 1009, 1009})
        for (bool cmplx : {false, true})
            cases.push_back({n, cmplx, true});
    for (int64_t n : {66248, 1 << 19})
        cases.push_back({n, true, true});
    cases.push_back({132496, false, true});
    for (const Case &c : cases) {
        zdfft_plan *plan = c.cmplx ? zfft_create_plan(c.n) : dfft_create_plan(c.n);
        ASSERT_NE(plan, nullptr) << c.n;
        std::vector<double> x(static_cast<size_t>(c.cmplx ? 2 * c.n : c.n));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(0.1 * static_cast<double>(i));
        const int64_t before = fftw_allocations;
        zdfft(plan, x.data(), 1);
        zdfft(plan, x.data(), -1);
        EXPECT_EQ(fftw_allocations > before, c.allocates)
            << (c.cmplx ? "complex " : "real ") << c.n << ": " << fftw_allocations - before
            << " allocations while it ran";
        zdfft_destroy_plan(plan);
    }
}

// The first transform of AMI_Init builds the equalizer's impulse response from the pole/zero
// design, or, with an impulse-response profile, filters the channel's impulse response.
TEST(FftwAllocationFailure, ReceiverReportsOutOfMemory)
{
    tmpdir::TempDir d{"zorbik_alloc_fftw_rx"};
    {
        std::ofstream imp(d / "imp.txt");
        for (int i = 0; i < 65; ++i)
            imp << i * 25e-12 << " " << (i == 0 ? 0.75 : -0.25 * std::exp(-i / 4.0) / 4.0)
                << "\n";
    }
    const std::vector<std::string> params = {
        "(rx (alf 6) (f0 2.5g) (n 256))",
        "(rx (fmax 3e153) (profile " + (d / "imp.txt") + "))",
    };
    const std::vector<double> impulse = amifault::channel(96), w = amifault::wave(40);
    for (const std::string &p : params) {
        amifault::Result r;
        with_fftw_allocation_failing(
            [&] { r = amifault::run({p, 0, {}}, impulse, w, 25e-12, 100e-12); });
        EXPECT_EQ(r.init_rc, 0) << p;
        EXPECT_NE(r.msg.find("out of memory"), std::string::npos) << p << ": " << r.msg;
    }
    EXPECT_TRUE(faults::no_leak());
}

const double kDt = 25e-12, kBit = 100e-12;

// Runs in a fresh process: each call once with every allocation made (FFTW then plans every size
// the call transforms), then swept with each allocation failing in turn, FFTW's among them;
// exits 0 when no run aborted and every run was clean (oom_sweep.h), else 1 with what went wrong.
[[noreturn]] void sweep_with_fftw_allocations(const std::vector<std::string> &params)
{
    const std::vector<double> impulse = amifault::channel(96), w = amifault::wave(40);
    for (const std::string &p : params)
        if (amifault::run({p, 0, {}}, impulse, w, kDt, kBit).rc != 1) {
            std::fprintf(stderr, "%s: fails with every allocation made\n", p.c_str());
            _exit(1);
        }
    fftw_in_countdown = true;
    for (const std::string &p : params) {
        const std::string fault = oomsweep::first_fault({p, 0, {}}, impulse, w, kDt, kBit);
        if (!fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            _exit(1);
        }
    }
    fftw_in_countdown = false;
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}

// The equalizer's transforms whose sizes come from `n` and `full_ifft`: the inverse FFT of 2n
// points, with full_ifft the complex one of 2n points (n for a flat response, f0 0), and the
// filters' transforms, of sizes the library chooses. With n made of small primes FFTW runs them
// all without allocating: each allocation, FFTW's included, fails cleanly.
TEST(FftwAllocationFailure, ReceiverInitSurvivesEachAllocationFailing)
{
    const std::vector<std::string> params = {
        "(rx (alf 6) (f0 2g) (full_ifft 1))",
        "(rx (full_ifft 1) (usegetwave 1))",
        "(rx (alf 6) (f0 2g) (n 1000) (full_ifft 1) (usegetwave 1) (gain 1.5))",
        "(rx (alf 6) (f0 2g) (n 1000) (usegetwave 1))",
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(sweep_with_fftw_allocations(params), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Values of `n` with a prime factor FFTW splits into Rader's or Bluestein's algorithm (1009 is
// prime, 777 is 3 x 7 x 37): the size of that transform is the result's, and FFTW allocates while
// it runs it (the README says so). Every other allocation fails cleanly.
TEST(FftwAllocationFailure, ReceiverInitWithLargePrimeFactorsFailsEachOtherAllocationCleanly)
{
    const std::vector<std::string> params = {
        "(rx (alf 6) (f0 2g) (n 1009) (usegetwave 1))",
        "(rx (alf 6) (f0 2g) (n 777))",
        "(rx (alf 6) (f0 2g) (n 1009) (full_ifft 1))",
        "(rx (alf 6) (f0 2g) (n 777) (full_ifft 1) (usegetwave 1))",
    };
    const std::vector<double> impulse = amifault::channel(96), w = amifault::wave(40);
    for (const std::string &p : params)
        EXPECT_EQ(oomsweep::first_fault({p, 0, {}}, impulse, w, kDt, kBit), "");
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
