// A model's entry points under allocation failures (tlmem_fault.h), for the program that links
// that model: one AMI_Init call and, for a time-domain instance, a waveform through AMI_GetWave,
// with everything they hand back, and the checks that hold whatever allocation failed.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ami_cxx.h"
#include "tlmem.h"
#include "tlmem_fault.h"

namespace amifault {

// A channel's impulse response of n samples (a smooth rise and a slow tail, in 1/s).
inline std::vector<double> channel(size_t n)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 3.0;
        v[i] = 1e9 * t * std::exp(-t) * (1.0 + 0.1 * std::sin(static_cast<double>(i)));
    }
    return v;
}

// NRZ levels of a fixed pattern, 4 samples per bit, steady at first.
inline std::vector<double> wave(size_t bits)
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

inline std::string contents(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The banner's value as printed, "" when no banner was printed.
inline std::string snrgain(const std::string &out)
{
    const size_t at = out.find("snrgain  = ");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

// What one AMI_Init call handed back.
struct Result {
    long rc = -1;
    long init_rc = -1; // what AMI_Init returned (rc is 0 too when a block failed)
    std::string msg;   // what a failed AMI_Init left in msg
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

// One AMI_Init call; a time-domain instance then filters the wave in blocks of 100 and is
// closed. A failure is 0 with a message, no instance and the host's matrix as it was; with
// `armed_getwave` the blocks take part in the countdown, and a block that fails (0) makes the
// result 0 too.
inline Result run(const Call &c, const std::vector<double> &impulse, const std::vector<double> &w,
                  double dt, double bit, bool armed_getwave = false)
{
    using faults::unarmed;
    Result r;
    r.matrix = unarmed([&] { return impulse; });
    void *handle = &r;
    char *msg = nullptr;
    std::string out;
    {
        Captured cap;
        std::string p = unarmed([&] { return c.params; });
        r.rc = AMI_Init(r.matrix.data(), static_cast<long>(impulse.size()) / (c.aggressors + 1),
                        c.aggressors, dt, bit, p.data(), nullptr, &handle, &msg);
        unarmed([&] { out = cap.text(); });
    }
    const long init_rc = r.init_rc = r.rc;
    const auto getwave = [&] {
        unarmed([&] { return r.waveform = w, 0; });
        for (size_t at = 0; at < w.size(); at += 100) {
            const long rc = AMI_GetWave(r.waveform.data() + at,
                                        static_cast<long>(std::min<size_t>(100, w.size() - at)),
                                        nullptr, nullptr, handle);
            if (!armed_getwave) {
                EXPECT_EQ(rc, 1) << c.params;
            } else if (rc != 1) {
                EXPECT_EQ(rc, 0) << c.params;
                r.rc = 0;
                return;
            }
        }
    };
    if (armed_getwave && init_rc == 1 && handle)
        getwave();
    unarmed([&] {
        if (init_rc != 1) {
            EXPECT_EQ(init_rc, 0) << c.params;
            EXPECT_NE(msg, nullptr) << c.params << ": a failure without a message";
            EXPECT_EQ(handle, nullptr) << c.params;
            EXPECT_EQ(r.matrix, impulse) << c.params << ": the host's matrix changed";
            if (msg)
                r.msg = msg;
        } else {
            EXPECT_EQ(msg, nullptr) << c.params;
            r.banner = snrgain(out);
            for (const std::string &f : c.files)
                r.files.push_back(contents(f));
            if (handle && !armed_getwave)
                getwave();
            if (handle)
                AMI_Close(handle);
        }
        tlfree(msg);
        return 0;
    });
    return r;
}

// Each call with each of its allocations failing in turn: a run whose AMI_Init fails says in its
// message that memory ran out (the only cause here), never blaming the parameters or a file; a
// run that returns 1 hands back exactly what the run without a failure does (a banner that could
// not be printed is a notice lost; one printed holds the value).
template <class Impulse>
void expect_same_or_clean_failure(const std::vector<Call> &calls, Impulse impulse,
                                  const std::vector<double> &w, double dt, double bit,
                                  bool armed_getwave = false)
{
    for (const Call &c : calls) {
        const std::vector<double> &in = impulse(c);
        const Result want = run(c, in, w, dt, bit);
        ASSERT_EQ(want.rc, 1) << c.params;
        ASSERT_FALSE(want.banner.empty()) << c.params;
        faults::each_allocation_fails(c.params, [&] {
            const Result r = run(c, in, w, dt, bit, armed_getwave);
            if (r.init_rc == 0) {
                EXPECT_NE(r.msg.find("out of memory"), std::string::npos)
                    << c.params << ": a failure for want of memory that blames something else: "
                    << r.msg;
            }
            if (r.rc != 1)
                return false;
            EXPECT_EQ(r.matrix, want.matrix) << c.params;
            EXPECT_EQ(r.files, want.files) << c.params;
            EXPECT_EQ(r.waveform, want.waveform) << c.params;
            if (!r.banner.empty()) {
                EXPECT_EQ(r.banner, want.banner) << c.params;
            }
            return true;
        });
    }
}

// Blocks of a time-domain instance allocate nothing, whatever their sizes: the wave goes
// through the instance that AMI_Init makes from the parameters, cut by each schedule (the rest
// in one last block), with every allocation counted; all schedules give the same output (to
// `tol`).
inline void expect_getwave_allocates_nothing(const std::vector<double> &impulse,
                                             const std::vector<double> &w, double dt, double bit,
                                             const char *params,
                                             const std::vector<std::vector<size_t>> &schedules,
                                             double tol)
{
    std::vector<double> want;
    for (const std::vector<size_t> &blocks : schedules) {
        std::vector<double> m = impulse;
        void *handle = nullptr;
        std::string text = params;
        {
            Captured quiet;
            ASSERT_EQ(AMI_Init(m.data(), static_cast<long>(m.size()), 0, dt, bit, text.data(),
                               nullptr, &handle, nullptr),
                      1)
                << params;
        }
        std::vector<double> x = w;
        size_t at = 0;
        const int64_t allocations = faults::each_allocation_fails(params, [&] {
            for (size_t b : blocks) {
                const size_t n = std::min(b, x.size() - at);
                if (AMI_GetWave(x.data() + at, static_cast<long>(n), nullptr, nullptr, handle) !=
                    1)
                    return false;
                at += n;
            }
            return AMI_GetWave(x.data() + at, static_cast<long>(x.size() - at), nullptr, nullptr,
                               handle) == 1;
        });
        EXPECT_EQ(allocations, 0) << params;
        AMI_Close(handle);
        if (want.empty())
            want = x;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(x[i], want[i], tol) << params << ", sample " << i;
    }
}

} // namespace amifault
