// The transmitter's entry points with each of their allocations failing in turn (the library's
// and the standard library's): every run ends in 0 with a message and the host's matrix as it
// was, or in 1 with exactly what the run without a failure gives (the equalised column, the
// files, the banner's snrgain, the waveform); never a crash, an exception or a leak.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ami.h"
#include "tlmem.h"
#include "tlmem_fault.h"
#include "tmpdir.h"

namespace {

using faults::each_allocation_fails;
using faults::unarmed;

const double kDt = 25e-12, kBit = 100e-12; // 4 samples per bit

// A channel's impulse response of n samples (a smooth rise and a slow tail, in 1/s).
std::vector<double> channel(size_t n)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 3.0;
        v[i] = 1e9 * t * std::exp(-t) * (1.0 + 0.1 * std::sin(static_cast<double>(i)));
    }
    return v;
}

// NRZ levels of a fixed pattern, 4 samples per bit, steady at first.
std::vector<double> wave(size_t bits)
{
    std::vector<double> w;
    unsigned state = 0x5b;
    for (size_t b = 0; b < bits; ++b) {
        state = ((state << 1) | (((state >> 6) ^ (state >> 5)) & 1)) & 0x7f;
        const double level = b < 4 || (state & 1) ? 0.4 : -0.4;
        w.insert(w.end(), 4, level);
    }
    return w;
}

// What standard output received during the object's life.
struct Captured {
    int saved;
    FILE *file;
    Captured() : saved(dup(1)), file(std::tmpfile())
    {
        std::fflush(stdout);
        dup2(fileno(file), 1);
    }
    std::string text()
    {
        std::fflush(stdout);
        std::rewind(file);
        std::string out;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;)
            out.append(buf, n);
        return out;
    }
    ~Captured()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::fclose(file);
    }
};

std::string contents(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The banner's value as printed, "" when no banner was printed.
std::string snrgain(const std::string &out)
{
    const size_t at = out.find("snrgain  = ");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// What one AMI_Init call handed back.
struct Result {
    long rc = -1;
    std::vector<double> matrix;
    std::vector<std::string> files;
    std::string banner;
    std::vector<double> waveform; // time-domain: the wave through the instance, in blocks
};

struct Call {
    std::string params;
    long aggressors;
    std::vector<std::string> files; // written by the call
};

// One AMI_Init call; a time-domain instance then filters the wave (unarmed: its blocks are
// checked on their own) and is closed.
Result run(const Call &c, const std::vector<double> &impulse, const std::vector<double> &w)
{
    Result r;
    r.matrix = unarmed([&] { return impulse; });
    void *handle = &r;
    char *msg = nullptr;
    std::string out;
    {
        Captured cap;
        std::string p = unarmed([&] { return c.params; });
        r.rc = AMI_Init(r.matrix.data(), static_cast<long>(impulse.size()) / (c.aggressors + 1),
                        c.aggressors, kDt, kBit, p.data(), nullptr, &handle, &msg);
        unarmed([&] { out = cap.text(); });
    }
    unarmed([&] {
        if (r.rc != 1) {
            EXPECT_EQ(r.rc, 0) << c.params;
            EXPECT_NE(msg, nullptr) << c.params << ": a failure without a message";
            EXPECT_EQ(handle, nullptr) << c.params;
            EXPECT_EQ(r.matrix, impulse) << c.params << ": the host's matrix changed";
        } else {
            EXPECT_EQ(msg, nullptr) << c.params;
            r.banner = snrgain(out);
            for (const std::string &f : c.files)
                r.files.push_back(contents(f));
            if (handle) {
                r.waveform = w;
                for (size_t at = 0; at < w.size(); at += 100)
                    EXPECT_EQ(AMI_GetWave(r.waveform.data() + at,
                                          static_cast<long>(std::min<size_t>(100, w.size() - at)),
                                          nullptr, nullptr, handle),
                              1);
                AMI_Close(handle);
            }
        }
        tlfree(msg);
        return 0;
    });
    return r;
}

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
    const Call calls[] = {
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
    for (const Call &c : calls) {
        const std::vector<double> &impulse = c.aggressors ? two : one;
        const Result want = run(c, impulse, w);
        ASSERT_EQ(want.rc, 1) << c.params;
        ASSERT_FALSE(want.banner.empty()) << c.params;
        each_allocation_fails(c.params, [&] {
            const Result r = run(c, impulse, w);
            if (r.rc != 1)
                return false;
            EXPECT_EQ(r.matrix, want.matrix) << c.params;
            EXPECT_EQ(r.files, want.files) << c.params;
            EXPECT_EQ(r.waveform, want.waveform) << c.params;
            // A banner that could not be printed is a notice lost; one printed holds the value.
            if (!r.banner.empty()) {
                EXPECT_EQ(r.banner, want.banner) << c.params;
            }
            return true;
        });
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
    for (const char *p : params) {
        std::vector<double> want;
        for (const std::vector<size_t> &blocks : schedules) {
            std::vector<double> m = impulse;
            void *handle = nullptr;
            std::string text = p;
            {
                Captured quiet;
                ASSERT_EQ(AMI_Init(m.data(), static_cast<long>(m.size()), 0, kDt, kBit,
                                   text.data(), nullptr, &handle, nullptr),
                          1)
                    << p;
            }
            std::vector<double> x = w;
            size_t at = 0;
            const int64_t allocations = each_allocation_fails(p, [&] {
                for (size_t b : blocks) {
                    const size_t n = std::min(b, x.size() - at);
                    if (AMI_GetWave(x.data() + at, static_cast<long>(n), nullptr, nullptr,
                                    handle) != 1)
                        return false;
                    at += n;
                }
                return AMI_GetWave(x.data() + at, static_cast<long>(x.size() - at), nullptr,
                                   nullptr, handle) == 1;
            });
            EXPECT_EQ(allocations, 0) << p;
            AMI_Close(handle);
            if (want.empty())
                want = x;
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(x[i], want[i], 1e-12) << p << ", sample " << i;
        }
    }
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
