// Representative operations with each of their allocations failing in turn: the library's own
// (tlcalloc) and the standard library's (operator new, replaced: common/tlmem_fault_new.cpp).
// Every run ends in a clean failure or a success, without a crash, an exception across the C
// interface or a leak.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ZORBIK_Rx_internal.h"
#include "tlblkflt.h"
#include "tlfft.h"
#include "tlmem_fault.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlparam.h"

namespace {

using faults::each_allocation_fails;
using faults::unarmed;
using Mx = tl::owned<tlmx>;

// Nested groups, a quoted string, a quoted symbol and a longer list make the reader, printer and
// copier go through different kinds of node; AMI_Init gets the same text.
const char *const kParams =
    "(ZORBIK_Rx (alf 6) (f0 2.5e9) (usegetwave 1) "
    "(group (a 1 2 \"quoted text\") (b (c (d 1e-3))) 'q) (list 1 2 3 4 5 6 7 8))";

// Standard output goes to /dev/null while the receiver prints its banners.
struct Quiet {
    int saved;
    Quiet()
    {
        // Text already buffered has to reach the real output before descriptor 1 is switched.
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        // Descriptor 1 keeps /dev/null open, so this one is no longer needed.
        close(null);
    }
    ~Quiet()
    {
        // Flushing before the switch back sends the remaining banner text to /dev/null; in the
        // other order it would appear on the real output.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

// The new matrix is used without a null check, so this must run outside a sweep.
Mx column(const std::vector<double> &v)
{
    Mx m(tlmx_newlpk(static_cast<int64_t>(v.size()), 1, 0, nullptr));
    for (size_t i = 0; i < v.size(); ++i)
        tlmx_installr(m.get(), static_cast<int64_t>(i), 0, v[i]);
    return m;
}

// A decaying channel pulse of n samples.
std::vector<double> pulse(size_t n)
{
    // The vector throws when its allocation fails, so a call within a sweep has to be wrapped in
    // unarmed.
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = std::exp(-static_cast<double>(i) / 8.0) * (i % 3 == 0 ? 1.0 : 0.5);
    return v;
}

// The sweep repeats each callback with another allocation failing, and the callback returns
// whether its run succeeded. It must therefore free what it made on both outcomes, or the leak
// check at the end fails.
TEST(AllocationFailure, ParameterTrees)
{
    each_allocation_fails("read", [] {
        tl::owned<tlParam> p(tlParamReadStr(kParams));
        return p != nullptr;
    });
    // Read again with no failure set, so that the sweeps below test only the printing and copying.
    tl::owned<tlParam> p(tlParamReadStr(kParams));
    ASSERT_TRUE(p);
    each_allocation_fails("print", [&] {
        char *text = tlTreePrint(p.get());
        tlfree(text);
        return text != nullptr;
    });
    each_allocation_fails("copy", [&] {
        tl::owned<tlTree> copy(static_cast<tlTree *>(tlTreeCopy(p.get())));
        return copy != nullptr;
    });
    each_allocation_fails("sorted copy", [&] {
        tl::owned<tlParam> copy(tlParamCopyComparable(p.get(), nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr));
        return copy != nullptr;
    });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, Tables)
{
    const char *text = "! f re im\n0 1 0\n1e9 0.5 -0.25\n2e9 0.25 -0.5\n3e9 0.125 -0.75\n";
    each_allocation_fails("read", [&] {
        Mx m(tlmx_readstr(text, 0));
        return m != nullptr;
    });
    Mx m(tlmx_readstr(text, 0));
    ASSERT_TRUE(m);
    each_allocation_fails("print", [&] {
        char *out = tlmx_printhdr(m.get(), 1);
        tlfree(out);
        return out != nullptr;
    });
    const std::string path = ::testing::TempDir() + "zorbik_alloc_failure_table.txt";
    // Mode "w" starts the file afresh in each run, so a table cut short by a failed run does not
    // remain in the next.
    each_allocation_fails("write", [&] { return tlmx_printfn(m.get(), path.c_str(), "w") == 1; });
    std::remove(path.c_str());
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, ConvolutionAndBlockFilter)
{
    Mx x = column(pulse(300)), h = column(pulse(40));
    each_allocation_fails("FFT convolution", [&] {
        Mx y(tlfft_mxconv(x.get(), h.get(), 0));
        return y != nullptr;
    });
    const std::vector<double> taps = pulse(200);
    // The sweep covers both making the filter and running a block through it; a null filter counts
    // as a clean failure.
    each_allocation_fails("block filter", [&] {
        tl::owned<tlblkflt> f(tlblkflt_init(taps.data(), static_cast<int64_t>(taps.size()), 0.0));
        if (!f)
            return false;
        std::vector<double> block = unarmed([] { return pulse(1000); });
        return tlblkflt_add(f.get(), block.data(), static_cast<int64_t>(block.size())) == 1;
    });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, ReceiverEntryPoints)
{
    // Its destructor restores the output when the test ends, also after a failed assertion.
    Quiet quiet;
    const double interval = 25e-12, bit = 100e-12;
    const std::vector<double> channel = pulse(256);
    // Statistical mode: the impulse response equalized in place.
    each_allocation_fails("AMI_Init", [&] {
        // AMI_Init overwrites the impulse response, so each run starts from a fresh copy, made
        // unarmed so that the failure falls on the receiver's own allocations.
        std::vector<double> impulse = unarmed([&] { return channel; });
        // Starting from a non-null address shows that a failed AMI_Init really sets the handle to
        // null.
        void *handle = &impulse;
        char *msg = nullptr;
        const long rc = AMI_Init(impulse.data(), static_cast<long>(impulse.size()), 0, interval,
                                 bit, const_cast<char *>(kParams), nullptr, &handle, &msg);
        // The message belongs to the caller and is freed on success and failure alike.
        tlfree(msg);
        if (rc != 1) {
            EXPECT_EQ(handle, nullptr);
            return false;
        }
        AMI_Close(handle);
        return true;
    });
    // Time-domain mode: the blocks through an instance that AMI_Init made.
    each_allocation_fails("AMI_GetWave", [&] {
        // The instance is built unarmed, so failures fall on AMI_GetWave alone. Each run needs a
        // new one, since the blocks change its state.
        void *handle = unarmed([&] {
            std::vector<double> impulse = channel;
            void *h = nullptr;
            char *msg = nullptr;
            AMI_Init(impulse.data(), static_cast<long>(impulse.size()), 0, interval, bit,
                     const_cast<char *>(kParams), nullptr, &h, &msg);
            tlfree(msg);
            return h;
        });
        if (!handle)
            return false;
        std::vector<double> wave = unarmed([] { return pulse(2048); });
        const long rc = AMI_GetWave(wave.data(), static_cast<long>(wave.size()), nullptr,
                                    nullptr, handle);
        // The instance is closed whatever AMI_GetWave returned; without this each failed run would
        // leak it.
        unarmed([&] { return AMI_Close(handle); });
        return rc == 1;
    });
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
