// The receiver model as a channel simulator sees it: loaded with dlopen, driven through its three
// entry points.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "amihost.h"
#include "badinput.h"
#include "channel.h"
#include "hostcall.h"
#include "pyoracle.h"
#include "tmpdir.h"

namespace {

amihost::Model &rx()
{
    static amihost::Model m;
    static bool loaded = m.load(ZORBIK_RX_SO);
    EXPECT_TRUE(loaded) << m.error();
    return m;
}

using hostcall::StdoutCapture;
using hostcall::peak;

const amihost::Link kLink;
const double kDt = kLink.sample_interval();

hostcall::Init init(const std::vector<double> &impulse, const std::string &params,
                    const hostcall::Args &a = hostcall::on_link(kLink))
{
    return hostcall::init(rx(), impulse, params, a);
}

// The same call without msg.
hostcall::Init init_quiet(const std::vector<double> &impulse, const std::string &params)
{
    hostcall::Args a = hostcall::on_link(kLink);
    a.with_msg = false;
    return init(impulse, params, a);
}

std::vector<double> channel(long rows = 1024) { return amihost::lossy_channel(kLink, rows); }

double sum(const std::vector<double> &v, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n && i < v.size(); ++i)
        s += v[i];
    return s;
}

TEST(RxHost, StatisticalDcGainFollowsAttenuationAndGain)
{
    struct Case { const char *params; double dc; };
    const Case cases[] = {
        {"(rx)", 1.0},
        {"(rx (alf 6) (f0 2g))", std::pow(10.0, -6.0 / 20)},
        {"(rx (ALF 12) (F0 1.5g) (gain 2))", 2 * std::pow(10.0, -12.0 / 20)},
        {"(rx (alf 3) (f0 4g) (n 4k))", std::pow(10.0, -3.0 / 20)},
        {"(rx (alf 9) (f0 2g) (fmax 150g))", std::pow(10.0, -9.0 / 20)},
        {"(rx (alf 20) (f0 3g) (gain 0.5))", 0.5 * 0.1},
    };
    // The window holds the whole equalizer (2n taps) after the channel has settled, so that no
    // part of either is cut off.
    const long rows = 16384;
    std::vector<double> in = channel(rows);
    for (const Case &c : cases) {
        hostcall::Init r = init(in, c.params);
        ASSERT_EQ(r.rc, 1) << c.params << r.out;
        EXPECT_FALSE(r.msg_set) << c.params;
        EXPECT_NEAR(sum(r.impulse, rows) / sum(in, rows), c.dc, 1e-9 * c.dc) << c.params;
    }
}

TEST(RxHost, CrosstalkColumnsAreUntouched)
{
    const long rows = 512;
    std::vector<double> m = channel(rows);
    for (int a = 1; a <= 2; ++a)
        for (long i = 0; i < rows; ++i)
            m.push_back(std::sin(0.01 * i * a) * 1e9);
    hostcall::Init r = init(m, "(rx (alf 6) (f0 2g))", hostcall::on_link(kLink, 2));
    ASSERT_EQ(r.rc, 1);
    for (size_t i = rows; i < m.size(); ++i)
        ASSERT_EQ(r.impulse[i], m[i]) << i;
    EXPECT_NE(r.impulse[100], m[100]);
}

TEST(RxHost, BannerReportsTheSnrGain)
{
    const long rows = 1024;
    std::vector<double> in = channel(rows);
    hostcall::Init r = init(in, "(rx (alf 8) (f0 3g))");
    ASSERT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("*     ZORBIK_Rx equalizer                            *\n"),
              std::string::npos);
    size_t at = r.out.find("   snrgain  = ");
    ASSERT_NE(at, std::string::npos) << r.out;
    double printed = std::strtod(r.out.c_str() + at + 14, nullptr);
    std::vector<double> want = oracle::run("x=np.array(" + oracle::list(in) + ")\ny=np.array(" +
                                           oracle::list(r.impulse) + R"()
def snr(v):
    d=(v-v[0])**2; e=int(np.argmax(np.abs(v-v[0])))
    return d[e]/(np.sum(d)-d[e])
print(repr(snr(y)/snr(x))))");
    ASSERT_EQ(want.size(), 1u);
    EXPECT_NEAR(printed, want[0], 1e-5 * want[0]); // %lg keeps 6 digits

    // Without msg: no banner, the same equalized response.
    hostcall::Init q = init_quiet(in, "(rx (alf 8) (f0 3g))");
    ASSERT_EQ(q.rc, 1);
    EXPECT_EQ(q.out.find("snrgain"), std::string::npos);
    EXPECT_EQ(q.impulse, r.impulse);
}

// Time-domain mode filters a waveform exactly as the statistical path filters the same samples
// after the waveform's first level held for longer than the equalizer (the waveform stood there
// before its first block), whatever the blocks the host cuts it into.
TEST(RxHost, GetWaveMatchesStatisticalPathForAnyBlockSchedule)
{
    const char *params = "(rx (alf 7) (f0 2.5g) (gain 1.5))";
    std::vector<int> bits = amihost::prbs7(300);
    std::vector<double> wave = amihost::channel_waveform(kLink, bits, channel(512));
    // A level well away from 0 to start from.
    for (double &x : wave)
        x += 0.3;
    const long n = static_cast<long>(wave.size());
    const size_t held = 8192; // the equalizer has 4096 taps
    std::vector<double> stood(held, wave[0]);
    stood.insert(stood.end(), wave.begin(), wave.end());

    hostcall::Init stat = init(stood, params);
    ASSERT_EQ(stat.rc, 1);
    stat.impulse.erase(stat.impulse.begin(), stat.impulse.begin() + held);
    const double tol = 1e-12 * peak(stat.impulse);

    for (const auto &blocks :
         hostcall::schedules(n, {1023, 1024, 1025, 4095, 4096, 4097}, 4, 7)) {
        hostcall::Init td = init(channel(512), amihost::with_getwave(params));
        ASSERT_EQ(td.rc, 1);
        ASSERT_NE(td.memory, nullptr);
        EXPECT_EQ(td.impulse, channel(512)); // the host's impulse is left as it was
        std::vector<double> out = hostcall::getwave(rx(), td.memory, wave, blocks);
        EXPECT_EQ(rx().close(td.memory), 1);
        double worst = 0;
        for (long i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(out[static_cast<size_t>(i)] - stat.impulse[static_cast<size_t>(i)]));
        EXPECT_LE(worst, tol) << "schedule of " << blocks.size() << " blocks";
    }
}

// Two instances with different equalizers, interleaved or on their own threads, give exactly what
// each gives alone.
TEST(RxHost, InstancesAreIndependent)
{
    std::vector<int> bits = amihost::prbs7(400);
    std::vector<double> wave = amihost::channel_waveform(kLink, bits, channel(512));
    const char *params[2] = {"(rx (alf 6) (f0 2g) (usegetwave 1))",
                             "(rx (alf 12) (f0 4g) (gain 3) (usegetwave True))"};
    hostcall::expect_independent_instances(
        rx(), [&](int k) { return init(channel(256), params[k]); }, wave, 700);
}

// A constant waveform starts the filter in steady state: every output sample is the constant
// times the equalizer's DC gain.
TEST(RxHost, ConstantWaveStartsInSteadyState)
{
    hostcall::Init r = init(channel(256), "(rx (alf 6) (f0 2g) (usegetwave 1))");
    ASSERT_EQ(r.rc, 1);
    std::vector<double> wave(5000, 0.7);
    std::vector<double> out = hostcall::getwave(rx(), r.memory, wave, {1, 0, 100});
    rx().close(r.memory);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.7 * std::pow(10.0, -6.0 / 20), 1e-3) << i;
}

// Host input never crashes the host and never gets a broken result: each bad call fails cleanly
// (0, a message, no instance, the impulse matrix as it was).
TEST(RxHost, BadHostInputFailsCleanly)
{
    for (const amihost::BadInput &c : amihost::bad_inputs("rx", kLink)) {
        StdoutCapture cap;
        std::string msg;
        EXPECT_EQ(amihost::check_bad_input(rx(), c, kLink, &msg), "") << c.name;
        // What goes to msg is also printed; a design that cannot be built (its values
        // overflow) without a profile to fall back on prints its notice without the space
        // before the colon.
        const std::string noprofile =
            "VESKOL_Rx : ABORT: No profile file supplied through 'profile' parameter";
        const std::string printed =
            msg == noprofile
                ? " VESKOL_Rx: ABORT: No profile file supplied through 'profile' parameter"
                : msg;
        EXPECT_NE(cap.finish().find(printed), std::string::npos) << c.name << ": " << msg;
    }
    // The illegal alf notice names the root parameter.
    hostcall::Init a = init(channel(64), "(myrx (alf -1))");
    EXPECT_EQ(a.msg, "\n tesmunk: ABORT: equalizer filt config: illegal value for 'dbl' in 'myrx'\n");

    // A given string that is not a parameter tree fails with the receiver's message.
    hostcall::Init no_tree = init(channel(64), "alf 4");
    EXPECT_EQ(no_tree.rc, 0);
    EXPECT_EQ(no_tree.msg, " ZORBIK_Rx: ABORT: the parameter string is not a parameter tree "
                           "\"(name (parameter value) ...)\": 'alf 4'");

    // Empty, blank or missing parameter strings take the defaults, as do readable ones with an
    // unterminated quote or group.
    for (const char *p : {"", " \t\r\n", "(rx (alf \"6", "(rx (usegetwave 0)"}) {
        hostcall::Init r = init(channel(64), p);
        EXPECT_EQ(r.rc, 1) << p;
    }
    std::vector<double> m = channel(64);
    EXPECT_EQ(rx().init(m.data(), 64, 0, kDt, kLink.bit_time, nullptr, nullptr, nullptr, nullptr), 1);
    // usegetwave written as a word.
    hostcall::Init off = init(channel(64), "(rx (usegetwave False))");
    EXPECT_EQ(off.rc, 1);
    EXPECT_EQ(off.memory, nullptr);
    hostcall::Init on = init(channel(64), "(rx (usegetwave TRUE))");
    EXPECT_EQ(on.rc, 1);
    EXPECT_NE(on.memory, nullptr);

    // AMI_GetWave and AMI_Close with nothing to work on.
    hostcall::expect_calls_with_nothing_to_work_on(rx(), on.memory);
}

// A gain near what the waveform filter's headroom allows: a block whose output would overflow is
// a failure (left as it was), never 1 with infinities; a block that stays finite is a result.
TEST(RxHost, GetWaveFailsWhenItsOutputOverflows)
{
    struct Case { double level; bool overflows; };
    const Case cases[] = {{0.5, false}, {1e30, true}};
    for (const Case &c : cases) {
        hostcall::Init r = init(channel(256), "(ZORBIK_Rx (gain 1e285) (usegetwave 1))");
        ASSERT_EQ(r.rc, 1) << r.msg;
        std::vector<double> wave(2048);
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = (i / 64) % 2 ? c.level : -c.level;
        for (long at = 0; at < 2048; at += 512) {
            const long rc = rx().getwave(wave.data() + at, 512, nullptr, nullptr, r.memory);
            bool finite = true;
            for (long i = at; i < at + 512; ++i)
                finite = finite && std::isfinite(wave[static_cast<size_t>(i)]);
            EXPECT_EQ(rc, c.overflows ? 0 : 1) << c.level << " at " << at;
            EXPECT_TRUE(finite || rc == 0) << c.level << " at " << at;
        }
        EXPECT_EQ(rx().close(r.memory), 1);
    }
}

// The input level AMI_GetWave carries is one for every schedule: a block whose largest
// magnitude times the waveform filter's taps' magnitudes summed (the equalizer times `gain`),
// times 2^64, is not finite fails however the host cuts its blocks; within it blocks succeed.
TEST(RxHost, GetWaveCarriesOneInputLevelUnderEverySchedule)
{
    for (const char *gain : {"1", "1e20"}) {
        const std::string params =
            std::string("(ZORBIK_Rx (alf 6) (f0 2g) (gain ") + gain + ") (usegetwave 1))";
        auto make = [&] { return init(channel(256), params); };
        const double taps = hostcall::response_magnitudes(rx(), make(), 3 * 4096);
        SCOPED_TRACE(params);
        hostcall::expect_one_level_under_every_schedule(rx(), make, DBL_MAX / 0x1p64 / taps);
    }
}

// A block holding a NaN or an infinite sample fails before anything of it is used: it is left
// as it was, and nothing of it enters the filter's history or the stream's starting level.
TEST(RxHost, RefusedBlockLeavesNoTraceUnderEverySchedule)
{
    const std::string params = "(ZORBIK_Rx (alf 6) (f0 2g) (usegetwave 1))";
    hostcall::expect_refused_block_leaves_no_trace(
        rx(), [&] { return init(channel(256), params); },
        amihost::nrz(kLink, amihost::prbs7(3 * 4097 / kLink.samples_per_bit)));
}

// Time-domain mode refuses a gain that leaves the waveform filter no headroom (its taps'
// magnitudes summed, times 2^64, must be finite): blocks of a few thousand samples would overflow
// in its FFT frames where single samples pass. Statistical mode takes what its output carries.
TEST(RxHost, TimeDomainGainKeepsTheFiltersHeadroom)
{
    struct Case { const char *gain; bool statistical, time_domain; };
    const Case cases[] = {
        {"1e308", false, false},
        {"1e305", false, false},
        {"-1e305", false, false},
        {"1e290", true, false},
        {"1e280", true, true},
        {"-1e280", true, true},
    };
    const std::vector<double> x = channel(256);
    const std::vector<double> w = amihost::channel_waveform(kLink, amihost::prbs7(200), x);
    for (const Case &c : cases) {
        const std::string params = std::string("(ZORBIK_Rx (gain ") + c.gain + ")";
        hostcall::Init stat = init(x, params + ")");
        EXPECT_EQ(stat.rc, c.statistical ? 1 : 0) << c.gain << ": " << stat.msg;
        hostcall::Init r = init(x, params + " (usegetwave 1))");
        if (!c.time_domain) {
            EXPECT_EQ(r.rc, 0) << c.gain;
            EXPECT_EQ(r.memory, nullptr) << c.gain;
            EXPECT_NE(r.msg.find("'gain'"), std::string::npos) << c.gain << ": " << r.msg;
            EXPECT_EQ(r.impulse, x) << c.gain;
            continue;
        }
        ASSERT_EQ(r.rc, 1) << c.gain << ": " << r.msg;
        rx().close(r.memory);
        // Accepted: single samples, short and long blocks all succeed and agree.
        std::vector<double> outs[3];
        const std::vector<long> cuts[3] = {std::vector<long>(w.size(), 1),
                                           std::vector<long>(w.size() / 64 + 1, 64),
                                           {static_cast<long>(w.size())}};
        for (int k = 0; k < 3; ++k) {
            hostcall::Init td = init(x, params + " (usegetwave 1))");
            ASSERT_EQ(td.rc, 1);
            outs[k] = hostcall::getwave(rx(), td.memory, w, cuts[k]);
            rx().close(td.memory);
        }
        for (int k = 0; k < 2; ++k)
            for (size_t i = 0; i < w.size(); ++i)
                ASSERT_NEAR(outs[k][i], outs[2][i], 1e-12 * peak(outs[2])) << c.gain << ", " << i;
    }
}

// The rows of a numeric table file of `cols` columns (6 significant digits).
std::vector<std::vector<double>> table_rows(const std::string &path, size_t cols)
{
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    std::vector<double> row;
    for (double x; in >> x;) {
        row.push_back(x);
        if (row.size() == cols) {
            rows.push_back(row);
            row.clear();
        }
    }
    return rows;
}

// impin and impout: time from 0 in steps of the sample interval, beside the host's and the
// equalized impulse response; magphout: the default grid of 2048 frequencies from 0 to fmax
// raised to 0.5 / sample_interval.
TEST(RxHost, WritesRequestedFiles)
{
    tmpdir::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string d = dir.path.string();
    std::string params = "(rx (alf 6) (f0 2g) (fmax 1g) (impin " + d + "/in.txt) (impout " + d +
                         "/out.txt) (magphout " + d + "/mp.txt))";
    const std::vector<double> x = channel(128);
    hostcall::Init r = init(x, params);
    ASSERT_EQ(r.rc, 1);
    const std::vector<double> *columns[] = {&x, &r.impulse};
    const char *imp[] = {"/in.txt", "/out.txt"};
    for (int f = 0; f < 2; ++f) {
        const std::vector<std::vector<double>> rows = table_rows(d + imp[f], 2);
        ASSERT_EQ(rows.size(), x.size()) << imp[f];
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i][0], static_cast<double>(i) * kDt, 1e-5 * kDt * i) << imp[f] << i;
            EXPECT_NEAR(rows[i][1], (*columns[f])[i], 1e-5 * peak(*columns[f])) << imp[f] << i;
        }
    }
    const std::vector<std::vector<double>> mp = table_rows(d + "/mp.txt", 3);
    ASSERT_EQ(mp.size(), 2048u);
    EXPECT_EQ(mp.front()[0], 0.0);
    EXPECT_NEAR(mp.back()[0], 0.5 / kDt, 1e-5 * 0.5 / kDt);
    // "nil" in any case means no file.
    hostcall::Init n = init(channel(128), "(rx (impin NIL) (impout nil))");
    EXPECT_EQ(n.rc, 1);
    // A gain that is not finite fails before any file is written.
    hostcall::Init g = init(channel(128), "(rx (gain inf) (impin " + d + "/g.txt))");
    EXPECT_EQ(g.rc, 0);
    EXPECT_EQ(g.msg, " ZORBIK_Rx: ABORT: 'gain' must be a finite number");
    EXPECT_FALSE(std::ifstream(d + "/g.txt").good());
}

// The model carries its own FFT, LAPACK and C++ runtime.
TEST(RxHost, NeedsOnlyTheBaseRuntime)
{
    EXPECT_EQ(hostcall::unexpected_dependencies(ZORBIK_RX_SO), std::vector<std::string>{});
}

} // namespace
