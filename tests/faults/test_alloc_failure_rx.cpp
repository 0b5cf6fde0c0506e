// The receiver's entry points with each of their allocations failing in turn (the library's and
// the standard library's), AMI_GetWave's blocks included: every run ends in 0 with a message and
// the host's matrix as it was, or in 1 with exactly what the run without a failure gives (the
// equalized column, the files, the banner's snrgain, the waveform); never a crash, an exception
// or a leak.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "amifault.h"
#include "tmpdir.h"

namespace {

using amifault::channel;
using amifault::wave;

const double kDt = 25e-12, kBit = 100e-12;

// Profile files: a magnitude table (f, |H|) whose span exceeds 10, a three-column (f, re, im)
// response and an impulse response (t, h), each a mild high-pass up to 20 GHz.
void write_profiles(const tmpdir::TempDir &d)
{
    std::ofstream mag(d / "mag.txt"), ri(d / "ri.txt"), imp(d / "imp.txt");
    for (int i = 0; i < 65; ++i) {
        const double f = 20e9 * i / 64, x = f / 5e9;
        const double m = std::sqrt((0.25 + x * x) / (1.0 + x * x));
        mag << f << " " << m << "\n";
        ri << f << " " << m / (1.0 + x * x) << " " << -m * x / (1.0 + x * x) << "\n";
        imp << i * kDt << " " << (i == 0 ? 0.75 : -0.25 * std::exp(-i / 4.0) / 4.0) << "\n";
    }
}

// The pole/zero design cannot be built with an fmax whose squares overflow: the profile serves
// then.
TEST(AllocationFailure, ReceiverInitOnEachPath)
{
    tmpdir::TempDir d{"zorbik_alloc_rx"};
    write_profiles(d);
    const std::string outputs = "(magphout " + (d / "aph.txt") + ") (impin " + (d / "in.txt") +
                                ") (impout " + (d / "out.txt") + ")";
    const std::vector<std::string> written = {d / "aph.txt", d / "in.txt", d / "out.txt"};
    const std::string profile = "(fmax 3e153) (profile ";
    const std::vector<amifault::Call> calls = {
        {"(rx " + profile + (d / "mag.txt") + ") " + outputs + ")", 0, written},
        {"(rx " + profile + (d / "mag.txt") + ") (usegetwave 1) (gain 1.5))", 0, {}},
        // A magnitude profile that could not be given its phase is a failure, never a response.
        {"(rx " + profile + (d / "mag.txt") + ") (full_ifft 1))", 0, {}},
        {"(rx " + profile + (d / "ri.txt") + ") (full_ifft 1))", 0, {}},
        {"(rx " + profile + (d / "imp.txt") + ") (usegetwave 1))", 0, {}},
        {"(rx (alf 6) (f0 2.5g) (n 256) " + outputs + ")", 0, written},
        // A design that runs out of memory is a failure, never a reason to read the profile.
        {"(rx (alf 6) (f0 2.5g) (n 256) (profile " + (d / "mag.txt") + "))", 0, {}},
        {"(rx (alf 6) (f0 2.5g) (n 256) (full_ifft 1))", 0, {}},
        {"(rx (alf 6) (f0 2.5g) (n 256) (usegetwave 1) (gain 1.5))", 0, {}},
    };
    const std::vector<double> impulse = channel(96), w = wave(160);
    amifault::expect_same_or_clean_failure(
        calls, [&](const amifault::Call &) -> const std::vector<double> & { return impulse; }, w,
        kDt, kBit, true);
    EXPECT_TRUE(faults::no_leak());
}

// Everything a time-domain instance needs is made by AMI_Init: its blocks allocate nothing,
// whatever their sizes, and so cannot fail for memory.
TEST(AllocationFailure, ReceiverGetWaveAllocatesNothing)
{
    tmpdir::TempDir d{"zorbik_alloc_rx_getwave"};
    write_profiles(d);
    const std::vector<double> impulse = channel(96), w = wave(400);
    const std::string params[] = {
        "(rx (alf 6) (f0 2.5g) (usegetwave 1))",
        "(rx (alf 6) (f0 2.5g) (n 8) (usegetwave 1) (gain 2))",
        "(rx (fmax 3e153) (profile " + (d / "mag.txt") + ") (usegetwave 1))",
    };
    const std::vector<std::vector<size_t>> schedules = {
        {w.size()}, {1, 1, 0, 1, 7}, {0, 333, 1, 1000}, {64, 64, 64, 65, 4096}};
    for (const std::string &p : params)
        amifault::expect_getwave_allocates_nothing(impulse, w, kDt, kBit, p.c_str(), schedules,
                                                   1e-12);
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
