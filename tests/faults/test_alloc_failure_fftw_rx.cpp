// FFTW's own allocation of a plan's workspace fails: the plan is not made, the shortage is
// counted, and the receiver says that memory ran out.
//
// FFTW (linked statically) allocates through memalign; this program defines memalign, so those
// allocations come here, where one of them can be made to fail. Only the first FFTW allocation of
// an operation is failed: it is always a plan's workspace, while a failure inside FFTW's planner
// aborts the process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "amifault.h"
#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlmem_fault.h"
#include "tlzfft.h"
#include "tmpdir.h"

namespace {

// FFTW allocations left up to the one that fails; 0: none fails.
int64_t fftw_fail_in = 0;

} // namespace

extern "C" void *memalign(size_t alignment, size_t size) noexcept
{
    if (fftw_fail_in > 0 && --fftw_fail_in == 0)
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

} // namespace
