// Calls of a loaded model's entry points as a host makes them, with what the model printed and
// left in msg: shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "amihost.h"
#include "badinput.h"
#include "channel.h"
#include "pyoracle.h"

namespace hostcall {

// Standard output of a call, captured through a temporary file. Standard output is one for the
// process: captures in several threads take turns, or one would restore another's file.
struct StdoutCapture {
    int saved = -1;
    FILE *file = nullptr;
    std::unique_lock<std::mutex> turn;
    static std::mutex &turns()
    {
        static std::mutex m;
        return m;
    }
    StdoutCapture() : turn(turns())
    {
        std::fflush(stdout);
        file = std::tmpfile();
        saved = dup(1);
        dup2(fileno(file), 1);
    }
    std::string finish()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::string text;
        std::rewind(file);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0)
            text.append(buf, n);
        std::fclose(file);
        turn.unlock();
        return text;
    }
};

struct Init {
    long rc = -1;
    std::vector<double> impulse; // the matrix after the call
    void *memory = nullptr;
    std::string msg;
    bool msg_set = false;        // the model left a text in msg
    std::string out;             // what it printed
};

// row_size of the matrix's size over (aggressors + 1).
const long kMatrixRows = LONG_MIN;

// What the host passes to AMI_Init besides the impulse matrix and the parameters.
struct Args {
    long rows = kMatrixRows;
    long aggressors = 0;
    double dt = 0.0;
    double bit_time = 0.0;
    bool with_msg = true;
    bool with_handle = true;
};

// The arguments of a host on the link: its sample interval and bit time, with the aggressors.
inline Args on_link(const amihost::Link &link, long aggressors = 0)
{
    Args a;
    a.aggressors = aggressors;
    a.dt = link.sample_interval();
    a.bit_time = link.bit_time;
    return a;
}

inline Init init(const amihost::Model &m, std::vector<double> impulse, const std::string &params,
                 const Args &a)
{
    Init r;
    std::string p = params;
    char *msg = nullptr;
    char *pout = nullptr;
    const long rows = a.rows != kMatrixRows
                          ? a.rows
                          : static_cast<long>(impulse.size()) / (a.aggressors + 1);
    StdoutCapture cap;
    r.rc = m.init(impulse.empty() ? nullptr : impulse.data(), rows, a.aggressors, a.dt,
                  a.bit_time, p.data(), &pout, a.with_handle ? &r.memory : nullptr,
                  a.with_msg ? &msg : nullptr);
    r.out = cap.finish();
    r.msg_set = msg != nullptr;
    r.msg = amihost::take_message(msg);
    r.impulse = std::move(impulse);
    return r;
}

// Runs AMI_GetWave over the wave cut at the given block sizes (the rest in one block).
inline std::vector<double> getwave(const amihost::Model &m, void *memory, std::vector<double> wave,
                                   const std::vector<long> &blocks)
{
    size_t at = 0;
    for (long b : blocks) {
        b = std::min<long>(b, static_cast<long>(wave.size() - at));
        EXPECT_EQ(m.getwave(wave.data() + at, b, nullptr, nullptr, memory), 1);
        at += static_cast<size_t>(b);
    }
    if (at < wave.size()) {
        EXPECT_EQ(m.getwave(wave.data() + at, static_cast<long>(wave.size() - at), nullptr,
                            nullptr, memory),
                  1);
    }
    return wave;
}

using oracle::peak;

// Block schedules over a wave of n samples: one block; single samples with an empty block; empty
// blocks before one too long; blocks of each length; and `random` schedules of sizes drawn from
// 0 to 3000 with the seed.
inline std::vector<std::vector<long>> schedules(long n, std::initializer_list<long> lengths,
                                                int random, unsigned seed)
{
    std::vector<std::vector<long>> s = {{n}, {1, 1, 1, 0, 5}, {0, 0, 3000}};
    for (long l : lengths)
        s.push_back(std::vector<long>(static_cast<size_t>(n / l), l));
    std::mt19937 gen(seed);
    for (int k = 0; k < random; ++k) {
        std::vector<long> blocks;
        for (long left = n; left > 0;) {
            long b = std::min<long>(left, std::uniform_int_distribution<long>(0, 3000)(gen));
            blocks.push_back(b);
            left -= b;
        }
        s.push_back(blocks);
    }
    return s;
}

// AMI_GetWave and AMI_Close with nothing to work on, on a time-domain instance (closed here): an
// empty block is a success, a missing wave a failure that changes nothing; then the calls
// without any instance.
inline void expect_calls_with_nothing_to_work_on(const amihost::Model &m, void *memory)
{
    std::vector<double> w(16, 1.0);
    EXPECT_EQ(m.getwave(w.data(), 0, nullptr, nullptr, memory), 1);
    EXPECT_EQ(m.getwave(nullptr, 16, nullptr, nullptr, memory), 0);
    EXPECT_EQ(w, std::vector<double>(16, 1.0));
    EXPECT_EQ(m.close(memory), 1);
    EXPECT_EQ(amihost::check_calls_without_instance(m), "");
}

// Two time-domain instances, made by make(0) and make(1) with different settings, give exactly
// what each gives alone, whether the host interleaves their blocks (of `block` samples) or runs
// them on threads of their own.
inline void expect_independent_instances(const amihost::Model &m,
                                         const std::function<Init(int)> &make,
                                         const std::vector<double> &wave, long block)
{
    const std::vector<long> blocks(wave.size() / static_cast<size_t>(block) + 1, block);
    auto alone = [&](int k) {
        Init r = make(k);
        EXPECT_EQ(r.rc, 1);
        std::vector<double> out = getwave(m, r.memory, wave, blocks);
        m.close(r.memory);
        return out;
    };
    const std::vector<double> want[2] = {alone(0), alone(1)};
    ASSERT_NE(want[0], want[1]);

    Init a = make(0);
    Init b = make(1);
    std::vector<double> wa = wave, wb = wave;
    for (size_t at = 0; at < wave.size(); at += static_cast<size_t>(block)) {
        long len = static_cast<long>(std::min<size_t>(static_cast<size_t>(block), wave.size() - at));
        EXPECT_EQ(m.getwave(wa.data() + at, len, nullptr, nullptr, a.memory), 1);
        EXPECT_EQ(m.getwave(wb.data() + at, len, nullptr, nullptr, b.memory), 1);
    }
    m.close(a.memory);
    m.close(b.memory);
    EXPECT_EQ(wa, want[0]);
    EXPECT_EQ(wb, want[1]);

    std::vector<double> threaded[2];
    std::thread t0([&] { threaded[0] = alone(0); });
    std::thread t1([&] { threaded[1] = alone(1); });
    t0.join();
    t1.join();
    EXPECT_EQ(threaded[0], want[0]);
    EXPECT_EQ(threaded[1], want[1]);
}

// The magnitudes of a time-domain instance's impulse response summed: its output for one unit
// sample after a stream standing at 0, over `length` samples. The instance is closed here.
inline double response_magnitudes(const amihost::Model &m, const Init &r, long length)
{
    std::vector<double> w(static_cast<size_t>(length), 0.0);
    w[1] = 1.0;
    EXPECT_EQ(m.getwave(w.data(), length, nullptr, nullptr, r.memory), 1);
    m.close(r.memory);
    double sum = 0.0;
    for (double x : w)
        sum += std::fabs(x);
    return sum;
}

// A stream within `limit`, the largest input magnitude the instances' waveform filter carries,
// but for one sample just beyond it, through a fresh instance (`make`) in blocks of 1, 64 and
// 4097 samples and in one block: the block that holds that sample fails, every other block
// succeeds with a finite output.
inline void expect_one_level_under_every_schedule(const amihost::Model &m,
                                                  const std::function<Init()> &make, double limit)
{
    const long n = 3 * 4097 + 50, beyond_at = 5000;
    std::vector<double> wave(static_cast<size_t>(n));
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = ((i / 48) % 2 ? 1.0 : -1.0) * limit * (1.0 - 1e-6);
    wave[beyond_at] = -limit * (1.0 + 1e-6);
    for (long block : {1L, 64L, 4097L, n}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        Init r = make();
        ASSERT_EQ(r.rc, 1) << r.msg;
        std::vector<double> w = wave;
        for (long at = 0; at < n; at += block) {
            const long len = std::min(block, n - at);
            const bool beyond = at <= beyond_at && beyond_at < at + len;
            ASSERT_EQ(m.getwave(w.data() + at, len, nullptr, nullptr, r.memory), beyond ? 0 : 1)
                << "block at " << at;
            for (long i = at; !beyond && i < at + len; ++i)
                ASSERT_TRUE(std::isfinite(w[static_cast<size_t>(i)])) << "sample " << i;
        }
        m.close(r.memory);
    }
}

// Blocks of `block` samples over the wave (the last one shorter), then over its negation: a
// stream of two passes whose second starts at another level than the first.
inline std::vector<std::vector<double>> two_passes(const std::vector<double> &wave, long block)
{
    std::vector<std::vector<double>> blocks;
    for (double sign : {1.0, -1.0})
        for (size_t from = 0; from < wave.size(); from += static_cast<size_t>(block)) {
            const size_t to = std::min(wave.size(), from + static_cast<size_t>(block));
            blocks.emplace_back(wave.begin() + static_cast<long>(from),
                                wave.begin() + static_cast<long>(to));
            for (double &x : blocks.back())
                x *= sign;
        }
    return blocks;
}

// What a fresh instance (`make`) gives for the blocks in turn, but for block `left_out` (none
// when it is past the end), which it never sees: each block's result (-1 when left out) and
// output.
struct BlockRun {
    std::vector<long> rc;
    std::vector<std::vector<double>> out;
};

inline BlockRun run_blocks(const amihost::Model &m, const std::function<Init()> &make,
                           std::vector<std::vector<double>> blocks, size_t left_out)
{
    Init r = make();
    EXPECT_EQ(r.rc, 1) << r.msg;
    BlockRun run{std::vector<long>(blocks.size(), -1), std::move(blocks)};
    for (size_t k = 0; k < run.out.size(); ++k)
        if (k != left_out)
            run.rc[k] = m.getwave(run.out[k].data(), static_cast<long>(run.out[k].size()), nullptr,
                                  nullptr, r.memory);
    m.close(r.memory);
    return run;
}

// Whether two blocks hold the same samples, bit for bit (NaN and the sign of 0 included).
inline bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A sample that is not a finite number (NaN or an infinity) fails the block that holds it and
// leaves no trace, under every schedule: the stream is the wave then its negation (two_passes)
// in blocks of 1, 64 and 4097 samples and in one block per pass, with the sample in the first
// pass, in its first block (at 0) or a later one. The block that holds it returns 0 and is left
// as it was, bit for bit; every other block returns 1 and equals, bit for bit, what a fresh
// instance gives for the same blocks without that one: the stream goes on as if it had not come.
inline void expect_refused_block_leaves_no_trace(const amihost::Model &m,
                                                 const std::function<Init()> &make,
                                                 const std::vector<double> &wave)
{
    const long n = static_cast<long>(wave.size());
    // Places of the sample in the vectorised check's lanes and in its tail, before and after the
    // transmitter's boost has measured its levels (100 bits).
    const long places[] = {0, 5000, 8193};
    ASSERT_GT(n, places[2]);
    for (double bad : {NAN, INFINITY})
        for (long at : places)
            for (long block : {1L, 64L, 4097L, n}) {
                SCOPED_TRACE(std::to_string(bad) + " at " + std::to_string(at) + ", blocks of " +
                             std::to_string(block));
                std::vector<std::vector<double>> blocks = two_passes(wave, block);
                const size_t refused = static_cast<size_t>(at / block);
                blocks[refused][static_cast<size_t>(at % block)] = bad;
                const BlockRun got = run_blocks(m, make, blocks, blocks.size());
                const BlockRun want = run_blocks(m, make, blocks, refused);
                EXPECT_EQ(got.rc[refused], 0);
                EXPECT_TRUE(same_bits(got.out[refused], blocks[refused]))
                    << "the refused block was changed";
                // The blocks that differ from the stream without the refused one.
                size_t failed = 0, differ = 0, first = blocks.size();
                double largest = 0.0;
                for (size_t k = 0; k < blocks.size(); ++k) {
                    if (k == refused)
                        continue;
                    EXPECT_EQ(want.rc[k], 1) << "block " << k << " without the refused one";
                    failed += got.rc[k] != 1;
                    if (got.rc[k] != 1 || !same_bits(got.out[k], want.out[k])) {
                        ++differ;
                        first = std::min(first, k);
                        for (size_t i = 0; i < got.out[k].size(); ++i)
                            largest = std::max(largest,
                                               std::fabs(got.out[k][i] - want.out[k][i]));
                    }
                }
                EXPECT_EQ(failed, 0u) << "blocks after the refused one (" << refused
                                      << ") that failed";
                EXPECT_EQ(differ, 0u) << "blocks that differ from the stream without the refused "
                                      << "one (" << refused << "), the first " << first
                                      << ", by up to " << largest;
            }
}

// The shared libraries that the model needs at run time (ldd) beyond the C library, libm,
// libgcc_s, libgfortran with its libquadmath, and the sanitizer runtimes (with libstdc++, which
// only they bring in): none, for a self-contained model.
inline std::vector<std::string> unexpected_dependencies(const char *so)
{
    std::vector<std::string> libs, unexpected;
    FILE *p = popen((std::string("ldd ") + so).c_str(), "r");
    if (!p)
        return {"(ldd cannot be run)"};
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream s(line);
        std::string lib;
        if (s >> lib)
            libs.push_back(lib);
    }
    pclose(p);
    bool sanitized = false;
    for (const std::string &l : libs)
        sanitized |= l.find("libasan") != std::string::npos;
    const char *allowed[] = {"linux-vdso", "libc.so", "libm.so", "libgcc_s.so", "libgfortran.so",
                             "libquadmath.so", "ld-linux", "libasan", "libubsan", "libdl.so",
                             "libpthread.so", "librt.so"};
    for (const std::string &l : libs) {
        bool ok = sanitized && l.find("libstdc++") != std::string::npos;
        for (const char *a : allowed)
            ok |= l.find(a) != std::string::npos;
        if (!ok)
            unexpected.push_back(l);
    }
    return unexpected;
}

} // namespace hostcall
