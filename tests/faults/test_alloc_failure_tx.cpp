// The transmitter's entry points with each of their allocations failing in turn (the library's
// and the standard library's): every run ends in 0 with a message and the host's matrix as it
// was, or in 1 with exactly what the run without a failure gives (the equalised column, the
// files, the banner's snrgain, the waveform); never a crash, an exception or a leak.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "amifault.h"
#include "oom_sweep.h"
#include "tmpdir.h"

namespace {

using amifault::channel;
using amifault::wave;

const double kDt = 25e-12, kBit = 100e-12; // 4 samples per bit

TEST(AllocationFailure, TransmitterInit)
{
    tmpdir::TempDir d{"zorbik_alloc_tx"};
    std::ofstream(d / "taps.txt") << "-0.1\n0.7\n-0.2\n";
    const std::string given = "(t0 -0.1) (t1 0.7) (t2 -0.2)";
    const std::string outputs = "(pulsein " + (d / "in.txt") + ") (pulseout " + (d / "out.txt") +
                                ") (TapsToFile " + (d / "taps_out.txt") + ") (qcoeffout " +
                                (d / "codes.txt") + ")";
    const std::vector<std::string> written = {d / "in.txt", d / "out.txt", d / "taps_out.txt",
                                              d / "codes.txt"};
    const std::vector<amifault::Call> calls = {
        {"(tx " + given + " " + outputs + ")", 0, written},
        {"(tx (TapsFromFile " + (d / "taps.txt") + ") " + outputs + ")", 0, written},
        {"(tx " + outputs + ")", 0, written},
        {"(tx (ndfe 2) (ndfeout " + (d / "dfe.txt") + "))", 0, {d / "dfe.txt"}},
        {"(tx (OptimizePulse 1) (rc 50p))", 0, {}},
        {"(tx (NormPulse 1) (center_wt 2))", 0, {}},
        {"(tx " + given + " (refine_coeff 1))", 0, {}},
        {"(tx (refine_coeff 1 2 1))", 0, {}},
        {"(tx (ami_xtalk_mode) " + given + " " + outputs + ")", 1, written},
        {"(tx " + given + " (UseGetWave 1) (rc 50p) (max_boost 0.1) (boost_states 3))", 0, {}},
        {"(tx (UseGetWave 1) (scalef 0.5))", 0, {}},
    };
    const std::vector<double> one = channel(96), two = channel(192), w = wave(160);
    amifault::expect_same_or_clean_failure(
        calls, [&](const amifault::Call &c) -> const std::vector<double> & {
            return c.aggressors ? two : one;
        },
        w, kDt, kBit);
    EXPECT_TRUE(faults::no_leak());
}

// The banner's snrgain fails AMI_Init either for want of memory, and then says so alone, or
// because its value is not finite (finite samples whose ISI energy is subnormal, one sample per
// bit), and then says that alone.
TEST(AllocationFailure, TransmitterBannerNamesOneCause)
{
    std::vector<double> tiny_isi(64);
    for (size_t i = 0; i < tiny_isi.size(); ++i)
        tiny_isi[i] = 1e-155 * (1.0 + 0.5 * std::sin(static_cast<double>(i)));
    tiny_isi[10] = 1.0;
    const struct Case {
        const char *params;
        std::vector<double> impulse;
        double bit;
        const char *without_shortage; // the message with every allocation made; "" for success
    } cases[] = {
        {"(tx (t0 -0.1) (t1 0.7) (t2 -0.2))", channel(96), kBit, ""},
        {"(tx (OptimizePulse 1))", channel(96), kBit, ""},
        {"(tx (ami_xtalk_mode) (t0 -0.1) (t1 0.7) (t2 -0.2))", channel(192), kBit, ""},
        {"(tx (t0 0) (t1 1) (t2 0))", tiny_isi, kDt,
         " ZORBIK_Tx: error the banner's snrgain is not a finite number"},
    };
    const std::vector<double> w = wave(40);
    for (const Case &c : cases) {
        const amifault::Call call{c.params, c.impulse.size() == 192 ? 1 : 0, {}};
        if (*c.without_shortage) {
            const amifault::Result r = amifault::run(call, c.impulse, w, kDt, c.bit);
            EXPECT_EQ(r.rc, 0) << c.params;
            EXPECT_EQ(r.msg, c.without_shortage) << c.params;
            continue;
        }
        EXPECT_EQ(oomsweep::first_fault(call, c.impulse, w, kDt, c.bit), "");
    }
    EXPECT_TRUE(faults::no_leak());
}

// Everything a time-domain instance needs is made by AMI_Init: its blocks allocate nothing,
// whatever their sizes, and so cannot fail for memory.
TEST(AllocationFailure, TransmitterGetWaveAllocatesNothing)
{
    const std::vector<double> impulse = channel(96), w = wave(400);
    const char *const params[] = {
        "(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (UseGetWave 1))",
        "(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (UseGetWave 1) (rc 50p))",
        "(tx (UseGetWave 1) (rc 50p) (max_boost 0.2) (boost_states 2) (min_conseq_states 1))",
    };
    const std::vector<std::vector<size_t>> schedules = {
        {w.size()}, {1, 1, 0, 1, 7}, {0, 333, 1, 1000}, {64, 64, 64, 65, 4096}};
    for (const char *p : params)
        amifault::expect_getwave_allocates_nothing(impulse, w, kDt, kBit, p, schedules, 1e-12);
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
