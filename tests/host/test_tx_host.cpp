// The transmitter model as a channel simulator sees it: loaded with dlopen, driven through its
// three entry points, alone and beside the receiver.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "amihost.h"
#include "badinput.h"
#include "channel.h"
#include "hostcall.h"
#include "pyffenl.h"
#include "pyoracle.h"
#include "pyxtea.h"
#include "tmpdir.h"

namespace {

using hostcall::peak;

// The models stay loaded for the whole run, as in a simulator (unloading is tested on its own).
amihost::Model &loaded(const char *path)
{
    amihost::Model *m = new amihost::Model;
    EXPECT_TRUE(m->load(path)) << m->error();
    return *m;
}

amihost::Model &tx()
{
    static amihost::Model &m = loaded(ZORBIK_TX_SO);
    return m;
}

amihost::Model &rx()
{
    static amihost::Model &m = loaded(ZORBIK_RX_SO);
    return m;
}

const amihost::Link kLink; // 16 samples per bit
const double kDt = kLink.sample_interval();
const int64_t kSpb = kLink.samples_per_bit;

hostcall::Args args(long aggressors = 0) { return hostcall::on_link(kLink, aggressors); }

hostcall::Init init(const std::vector<double> &impulse, const std::string &params,
                    const hostcall::Args &a = args())
{
    return hostcall::init(tx(), impulse, params, a);
}

std::vector<double> channel(long rows = 1024) { return amihost::lossy_channel(kLink, rows); }

using tmpdir::TempDir;

// The numbers of a numeric table file, row by row.
std::vector<double> numbers(const std::string &path)
{
    std::ifstream in(path);
    std::vector<double> v;
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

// numpy: the taps limited by (-0.44, 1, -0.56) row by row, scaled so that their magnitudes sum to
// 1, limited again and quantised to 63 levels per limit (exact halves down, toward zero for the
// opposite sign); then the column filtered by them one bit apart, rolled off when rc > 0, scaled.
const char *kTxOracle = R"(
def finish(t):
    t = np.array(t, dtype=float); L = np.array([-0.44, 1.0, -0.56])
    def limit(t):
        for i in range(3):
            if L[i] < 0 and t[i] >= 0: continue
            if abs(t[i]) > abs(L[i]): t = t * abs(L[i] / t[i])
        return t
    t = limit(t); t = t / np.abs(t).sum(); t = limit(t)
    a = t / L * 63; k = np.trunc(a); k = k + (a - k > 0.5)
    global margin; margin = np.abs(np.abs(a - k) - 0.5).min()
    return k * L / 63, k
def design(P, spu, offset, nffe, ndfe, cw, npre, impwin):
    n = len(P); y0 = P[0]
    e = int(np.argmin(P)) if abs(P.min()) > abs(P.max()) else int(np.argmax(P))
    xe = P[e]; s = 1.0 if xe > y0 else -1.0
    c = e + offset + npre * spu; v = 1 if impwin else spu
    start = c - v // 2; end = start + v
    T = np.full(n, y0); T[max(start, 0):max(min(end, n), 0)] = xe
    D = np.zeros(n); D[max(end, 0):max(min(end + v, n), 0)] = s
    W = np.ones(n)
    if cw > 0: W[max(e - v // 2, 0):max(e - v // 2 + v, 0)] = cw
    A = np.zeros((n, nffe + ndfe))
    for j in range(nffe):
        A[:j * spu, j] = y0; A[j * spu:, j] = (P * W)[:n - j * spu]
    for k in range(ndfe):
        A[:k * spu, nffe + k] = -D[0]; A[k * spu:, nffe + k] = -D[:n - k * spu]
    w = np.linalg.lstsq(A, T, rcond=None)[0]
    return w / w[int(np.argmax(np.abs(w)))]
def peak(v):
    return v.min() if abs(v.min()) > abs(v.max()) else v.max()
def through(x, t, spb, dt, rc, scale):
    b = np.zeros(2 * spb + 1); b[::spb] = t * scale
    y = scipy.signal.lfilter(b, [1.0], x)
    if rc > 0 and dt / rc <= 1:
        h = dt / rc * np.exp(-np.arange(len(x)) * dt / rc)
        y = scipy.signal.fftconvolve(y, h)[:len(x)]
    return y
)";

std::string pylist(const std::vector<double> &v) { return "np.array(" + oracle::list(v) + ")"; }
std::string num(double v) { return oracle::list({v}) + "[0]"; }

TEST(TxHost, GivenTapsAreQuantisedAndEqualiseTheThroughColumn)
{
    struct Case { const char *extra; double rc, scale; int64_t spb; };
    const Case cases[] = {
        {"", 0.0, 1.0, kSpb},
        {"(rc 20p)", 20e-12, 1.0, kSpb},
        {"(SCALEF 0.5) (noautoscale)", 0.0, 0.5, kSpb},
        {"(rc 3p)", 3e-12, 1.0, kSpb}, // shorter than a sample: no roll-off
        {"", 0.0, 1.0, 1},             // one sample per bit
    };
    TempDir d;
    const std::vector<double> x = channel(2048);
    std::string py = kTxOracle;
    py += "t, k = finish([-0.2, 0.6, -0.2])\nprint(' '.join(map(repr, list(t) + list(k))))\n";
    for (const Case &c : cases)
        py += "print(' '.join(map(repr, through(" + pylist(x) + ", t, " + std::to_string(c.spb) +
              ", " + num(kDt) + ", " + num(c.rc) + ", " + num(c.scale) + ").tolist())))\n";
    oracle::Numbers all(oracle::run(py));
    ASSERT_EQ(all.left(), static_cast<long>(6 + std::size(cases) * x.size()));
    const std::vector<double> taps = all.take(3);
    EXPECT_NEAR(taps[0], -0.2025397, 1e-7);
    EXPECT_NEAR(taps[1], 0.6031746, 1e-7);
    EXPECT_NEAR(taps[2], -0.1955556, 1e-7);
    EXPECT_EQ(all.take(3), (std::vector<double>{29, 38, 22}));

    for (const Case &c : cases) {
        const std::vector<double> want = all.take(x.size());
        const std::string params = std::string("(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (qcoeffout ") +
                                   (d / "q.txt") + ") (TapsToFile " + (d / "t.txt") + ") " +
                                   c.extra + ")";
        hostcall::Args a = args();
        if (c.spb != kSpb)
            a.bit_time = static_cast<double>(c.spb) * kDt;
        hostcall::Init r = init(x, params, a);
        ASSERT_EQ(r.rc, 1) << params << r.out << r.msg;
        EXPECT_FALSE(r.msg_set);
        EXPECT_NE(r.out.find("ZORBIK_Tx: reading user supplied coefficients"), std::string::npos);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(r.impulse[i], want[i], 1e-12 * peak(want)) << c.extra << ", row " << i;
        EXPECT_EQ(numbers(d / "q.txt"), (std::vector<double>{29, 38, 22}));
        const std::vector<double> written = numbers(d / "t.txt"); // before scalef, %lg
        ASSERT_EQ(written.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(written[static_cast<size_t>(i)], taps[static_cast<size_t>(i)], 1e-6);
    }
}

// Designed taps: the least-squares FFE/DFE design on the impulse response times the sample
// interval (its one-bit pulse with OptimizePulse), then limited, normalised and quantised. The
// codes and the equalised column agree with numpy's design of the same matrices (the fixtures'
// quantiser inputs lie far from a half, where the two solvers' last bits could round apart).
TEST(TxHost, DesignedTapsMatchALeastSquaresDesign)
{
    // lift: a share of the column's peak added to every sample, so that it does not start at 0.
    struct Case {
        const char *params; int64_t offset, ndfe; double cw; int64_t npre; bool pulse, norm;
        double lift;
    };
    const Case cases[] = {
        {"", 0, 0, 1.0, 1, false, false, 0.0},
        {"(OptimizePulse 1)", 0, 0, 1.0, 1, true, false, 0.0},
        {"(pre 0) (center_wt 3)", 0, 0, 3.0, 0, false, false, 0.0},
        {"(offsetf 0.25) (NormPulse 1)", 4, 0, 1.0, 1, false, true, 0.0},
        {"(NormPulse 1)", 0, 0, 1.0, 1, false, true, 0.1},
        {"(ndfe 2)", 0, 2, 1.0, 1, false, false, 0.0},
        {"(pre 2) (center_wt -1) (OptimizePulse True)", 0, 0, 1.0, 2, true, false, 0.0},
    };
    TempDir d;
    const std::vector<double> channel_x = channel(1024);
    std::vector<std::vector<double>> columns;
    std::string py = kTxOracle;
    py += "dt = " + num(kDt) + "\nspb = " + std::to_string(kSpb) + "\n";
    for (const Case &c : cases) {
        std::vector<double> x = channel_x;
        for (double &v : x)
            v += c.lift * peak(channel_x);
        columns.push_back(x);
        py += "x = " + pylist(x) + "\nP = x * dt\n";
        if (c.pulse)
            py += "P = np.convolve(x, np.ones(spb))[:len(x)] * dt\n";
        if (c.norm)
            py += "P = (P - P[0]) / (peak(P) - P[0])\n";
        py += "w = design(P, spb, " + std::to_string(c.offset) + ", 3, " + std::to_string(c.ndfe) +
              ", " + num(c.cw) + ", " + std::to_string(c.npre) + ", " +
              (c.pulse ? "False" : "True") + ")\n"
              "t, k = finish(w[:3])\n"
              "dfe = w[3:] * abs(peak(t))\n"
              "print(margin, ' '.join(map(repr, list(k) + list(dfe) + "
              "through(x, t, spb, 1.0, 0.0, 1.0).tolist())))\n";
    }
    oracle::Numbers all(oracle::run(py));
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case &c = cases[n];
        const std::vector<double> &x = columns[n];
        const std::vector<double> margin = all.take(1), codes = all.take(3),
                                  dfe = all.take(static_cast<size_t>(c.ndfe)),
                                  want = all.take(x.size());
        ASSERT_EQ(want.size(), x.size()) << c.params;
        ASSERT_GT(margin[0], 1e-6) << c.params << ": the fixture lies too close to a half";
        const std::string params = std::string("(tx ") + c.params + " (qcoeffout " +
                                   (d / "q.txt") + ") (ndfeout " + (d / "dfe.txt") + "))";
        hostcall::Init r = init(x, params);
        ASSERT_EQ(r.rc, 1) << params << r.out;
        EXPECT_EQ(numbers(d / "q.txt"), codes) << c.params;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(r.impulse[i], want[i], 1e-12 * peak(want)) << c.params << ", row " << i;
        const std::vector<double> written = numbers(d / "dfe.txt");
        ASSERT_EQ(written.size(), dfe.size()) << c.params;
        for (size_t i = 0; i < dfe.size(); ++i)
            EXPECT_NEAR(written[i], dfe[i], 1e-5 * std::fabs(dfe[i])) << c.params; // %lg
        std::remove((d / "dfe.txt").c_str());
    }
}

// The banner's value is main/ISI of the host column's one-bit pulse equalised by the taps:
// squared deviations from its first sample within half a bit either side of the largest one,
// over all the others.
TEST(TxHost, BannerReportsMainOverIsiOfTheEqualisedPulse)
{
    const std::vector<double> x = channel(1024);
    const char *params = "(tx (t0 -0.1) (t1 0.7) (t2 -0.2))";
    hostcall::Init r = init(x, params);
    ASSERT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("******************************************************\n\n"
                         "*     ZORBIK_Tx,  ami ffe filter                   *\n"
                         "******************************************************\n"
                         "   snrgain  = "),
              std::string::npos)
        << r.out;
    const size_t at = r.out.find("   snrgain  = ");
    ASSERT_NE(at, std::string::npos);
    const double printed = std::strtod(r.out.c_str() + at + 14, nullptr);
    const std::vector<double> want = oracle::run(
        std::string(kTxOracle) + "t, k = finish([-0.1, 0.7, -0.2])\nx = " + pylist(x) +
        "\nspb = " + std::to_string(kSpb) +
        "\np = np.convolve(x, np.ones(spb))[:len(x)]\n"
        "y = through(p, t, spb, 1.0, 0.0, 1.0)\n"
        "d = (y - y[0]) ** 2\ne = int(np.argmax(np.abs(y - y[0])))\n"
        "m = d[max(e - spb // 2, 0):e + spb // 2 + 1].sum()\n"
        "print(repr(m / (d.sum() - m)))\n");
    ASSERT_EQ(want.size(), 1u);
    EXPECT_NEAR(printed, want[0], 1e-5 * want[0]); // %lg keeps 6 digits

    // Without msg: no banner, the same equalised column.
    hostcall::Args quiet = args();
    quiet.with_msg = false;
    hostcall::Init q = init(x, params, quiet);
    ASSERT_EQ(q.rc, 1);
    EXPECT_EQ(q.out.find("snrgain"), std::string::npos);
    EXPECT_EQ(q.impulse, r.impulse);
}

// The banner's ratio does not depend on the scale of the host's column: columns of huge, tiny or
// subnormal values print what the column itself prints, a number.
TEST(TxHost, BannerRatioIsTheSameForAnyScaleOfTheColumn)
{
    const char *params = "(tx (t0 -0.1) (t1 0.7) (t2 -0.2))";
    auto banner = [&](const std::vector<double> &x) {
        hostcall::Init r = init(x, params);
        EXPECT_EQ(r.rc, 1) << r.msg;
        const size_t at = r.out.find("   snrgain  = ");
        return at == std::string::npos ? std::string()
                                       : r.out.substr(at, r.out.find('\n', at) - at);
    };
    const std::vector<double> x = channel(512);
    const std::string want = banner(x);
    ASSERT_FALSE(want.empty());
    for (double top : {1e300, 1e-300, 0x1p-1040}) {
        std::vector<double> y = x;
        const double scale = top / peak(x);
        for (double &v : y)
            v *= scale;
        EXPECT_EQ(banner(y), want) << "peak " << top;
    }
}

// Refinement: the given taps refined on column 0 times the sample interval (also in crosstalk
// mode), one bit apart, with the objective's exponent from the second value, then limited,
// normalised and quantised; the codes follow the search recomputed in Python. Repeats are
// bit-identical, also with the pulse objective.
TEST(TxHost, RefinedTapsFollowTheSearchOnTheThroughColumn)
{
    struct Case {
        const char *refine;
        double p;
        long aggressors;
    };
    const Case cases[] = {
        {"(refine_coeff 1)", 1.0, 0},
        {"(refine_coeff 1 2)", 2.0, 0},
        {"(refine_coeff 1 -3) (ami_xtalk_mode)", 1.0, 1},
    };
    const long rows = 384;
    const std::vector<double> x = channel(rows);
    std::vector<double> xtalk = x;
    for (long i = 0; i < rows; ++i)
        xtalk.push_back(0.1 * x[static_cast<size_t>(i)]);
    std::string py = std::string(kTxOracle) + pyxtea::kSource + pyffenl::kSource;
    py += "x = [v * " + num(kDt) + " for v in " + oracle::list(x) + "]\n";
    for (const Case &c : cases)
        py += "t, k = finish(refine(x, [-0.44, 1.0, -0.56], [-0.1, 0.7, -0.2], " +
              std::to_string(kSpb) + ", " + num(c.p) + "))\nprint(*k, margin)\n";
    const std::vector<double> want = oracle::run(py);
    ASSERT_EQ(want.size(), 4 * std::size(cases));
    TempDir d;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case &c = cases[n];
        const std::string params = std::string("(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (qcoeffout ") +
                                   (d / "q.txt") + ") " + c.refine + ")";
        const std::vector<double> &in = c.aggressors ? xtalk : x;
        hostcall::Init r = init(in, params, args(c.aggressors));
        ASSERT_EQ(r.rc, 1) << params << r.msg;
        EXPECT_GT(want[4 * n + 3], 1e-6) << params; // no quantiser input near a half
        EXPECT_EQ(numbers(d / "q.txt"),
                  std::vector<double>(want.begin() + static_cast<long>(4 * n),
                                      want.begin() + static_cast<long>(4 * n + 3)))
            << params;
        EXPECT_EQ(init(in, params, args(c.aggressors)).impulse, r.impulse) << params;
    }
    const std::string pulse = "(tx (refine_coeff 1 1 1))";
    hostcall::Init a = init(x, pulse), b = init(x, pulse);
    ASSERT_EQ(a.rc, 1) << a.msg;
    EXPECT_EQ(a.impulse, b.impulse);
    EXPECT_NE(a.impulse, init(x, "(tx)").impulse);
}

// Time-domain mode filters a waveform exactly as the statistical path filters the same samples
// (boost off, the stream at rest before it), whatever the blocks the host cuts it into.
TEST(TxHost, GetWaveMatchesStatisticalPathForAnyBlockSchedule)
{
    std::vector<double> wave(64, 0.0);
    const std::vector<double> bits = amihost::channel_waveform(kLink, amihost::prbs7(300),
                                                               channel(512));
    wave.insert(wave.end(), bits.begin(), bits.end());
    const long n = static_cast<long>(wave.size());
    for (const char *params : {"(tx (t0 -0.15) (t1 0.65) (t2 -0.2))",
                               "(tx (t0 -0.15) (t1 0.65) (t2 -0.2) (rc 15p) (scalef 2))"}) {
        hostcall::Init stat = init(wave, params);
        ASSERT_EQ(stat.rc, 1);
        const double tol = 1e-12 * peak(stat.impulse);
        std::string td_params = amihost::with_getwave(params);
        for (const auto &blocks : hostcall::schedules(n, {47, 48, 49, 1023, 1024}, 3, 5)) {
            hostcall::Init td = init(channel(256), td_params);
            ASSERT_EQ(td.rc, 1) << td.out;
            ASSERT_NE(td.memory, nullptr);
            EXPECT_EQ(td.impulse, channel(256)); // the host's impulse is left as it was
            std::vector<double> out = hostcall::getwave(tx(), td.memory, wave, blocks);
            EXPECT_EQ(tx().close(td.memory), 1);
            for (long i = 0; i < n; ++i)
                ASSERT_NEAR(out[static_cast<size_t>(i)], stat.impulse[static_cast<size_t>(i)],
                            tol)
                    << params << ", sample " << i << ", schedule of " << blocks.size();
        }
    }
}

// Two instances (one with the boost), interleaved or on their own threads, give exactly what
// each gives alone.
TEST(TxHost, InstancesAreIndependent)
{
    const std::vector<double> wave = amihost::nrz(kLink, amihost::prbs7(600));
    const char *params[2] = {
        "(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (UseGetWave 1) (max_boost 0.2) (boost_states 3))",
        "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (rc 10p) (UseGetWave True))"};
    hostcall::expect_independent_instances(
        tx(), [&](int k) { return init(channel(256), params[k]); }, wave, 500);
}

// Crosstalk mode equalises the single aggressor column and measures the banner on it; the through
// column is left as the host passed it.
TEST(TxHost, CrosstalkModeEqualisesTheAggressorColumn)
{
    const long rows = 512;
    std::vector<double> m = channel(rows);
    const std::vector<double> aggressor = amihost::lossy_channel(amihost::Link{200e-12, 32}, rows);
    m.insert(m.end(), aggressor.begin(), aggressor.end());
    const char *taps = "(t0 -0.2) (t1 0.6) (t2 -0.2)";
    hostcall::Init x = init(m, std::string("(tx ") + taps + " (ami_xtalk_mode))", args(1));
    ASSERT_EQ(x.rc, 1) << x.out;
    hostcall::Init plain = init(aggressor, std::string("(tx ") + taps + ")");
    ASSERT_EQ(plain.rc, 1);
    EXPECT_EQ(std::vector<double>(x.impulse.begin(), x.impulse.begin() + rows), channel(rows));
    EXPECT_EQ(std::vector<double>(x.impulse.begin() + rows, x.impulse.end()), plain.impulse);
    EXPECT_EQ(x.out.substr(x.out.find("snrgain")), plain.out.substr(plain.out.find("snrgain")));

    // Declared False by a host that passes every Boolean: not crosstalk mode.
    hostcall::Init off = init(m, std::string("(tx ") + taps + " (ami_xtalk_mode False))",
                              args(1));
    ASSERT_EQ(off.rc, 1);
    EXPECT_NE(std::vector<double>(off.impulse.begin(), off.impulse.begin() + rows),
              channel(rows));
    EXPECT_EQ(std::vector<double>(off.impulse.begin() + rows, off.impulse.end()), aggressor);

    std::vector<double> three = m;
    three.insert(three.end(), aggressor.begin(), aggressor.end());
    hostcall::Init two = init(three, std::string("(tx ") + taps + " (ami_xtalk_mode))", args(2));
    EXPECT_EQ(two.rc, 0);
    EXPECT_EQ(two.msg, " ZORBIK_Tx: error xtalk mode is on but number of aggressors != 1");
    EXPECT_EQ(two.impulse, three);
    hostcall::Init none = init(channel(rows), std::string("(tx ") + taps + " (ami_xtalk_mode))");
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(none.msg, two.msg);
    EXPECT_EQ(none.impulse, channel(rows));
}

TEST(TxHost, ReadsTapsFiles)
{
    TempDir d;
    auto file = [&](const char *name, const char *text) {
        std::ofstream(d / name) << text;
        return d / name;
    };
    const std::vector<double> x = channel(512);
    hostcall::Init given = init(x, "(tx (t0 -0.2) (t1 0.6) (t2 -0.2))");
    ASSERT_EQ(given.rc, 1);

    // One tap per line; t0..t2 are then not read.
    const std::string good = file("good.txt", "-0.2\n0.6\n-0.2\n");
    hostcall::Init f = init(x, "(tx (TapsFromFile " + good + ") (t0 5))");
    ASSERT_EQ(f.rc, 1) << f.out;
    EXPECT_EQ(f.impulse, given.impulse);
    EXPECT_NE(f.out.find(" \nZORBIK_Tx: reading user supplied coefficients from file '" + good +
                         "'\n"),
              std::string::npos);
    EXPECT_NE(f.out.find("\nZORBIK_Tx: using user supplied coefficient\n"), std::string::npos);
    // "nil" in any case: the file is not read, t0..t2 are.
    hostcall::Init nil = init(x, "(tx (TapsFromFile NIL) (t0 -0.2) (t1 0.6) (t2 -0.2))");
    EXPECT_EQ(nil.impulse, given.impulse);

    struct Bad { const char *name; std::string path; std::string msg; };
    const std::string missing = d / "missing.txt";
    const std::string text = file("text.txt", "these are not taps\n");
    const Bad bad[] = {
        {"missing", missing, " unable to open user taps file '" + missing + "'"},
        {"text", text, " unable to open user taps file '" + text + "'"},
        {"empty", file("empty.txt", ""),
         " unable to open user taps file '" + (d / "empty.txt") + "'"},
        {"four rows", file("four.txt", "-0.1\n0.6\n-0.2\n0.1\n"),
         "ZORBIK_Tx: lffe size is not same as use supplied coeff size"},
        {"two rows", file("two.txt", "0.6\n-0.2\n"),
         "ZORBIK_Tx: lffe size is not same as use supplied coeff size"},
    };
    auto not_finite = [&](const char *name, const char *text, int line) {
        return Bad{name, file(name, text),
                   " ZORBIK_Tx: error the taps file '" + (d / name) +
                       "' holds a value that is not a finite number (line " +
                       std::to_string(line) + ")"};
    };
    // Taps that are not finite numbers, whether the table reader takes their line for data or
    // not: named with their line, never read as a file of another size.
    const Bad nonfinite[] = {
        not_finite("nan.txt", "-0.2\nnan\n-0.2\n", 2),
        not_finite("inf.txt", "-inf\n0.6\n-0.2\n", 1),
        not_finite("overflow.txt", "-0.2\n0.6\n1e400\n", 3),
        not_finite("after.txt", "-0.2\n0.6\n-0.2\n\nNaN\n", 5),
        not_finite("zero.txt", "0\n0\n0\ninfinity\n", 4),
    };
    std::vector<Bad> all(std::begin(bad), std::end(bad));
    all.insert(all.end(), std::begin(nonfinite), std::end(nonfinite));
    for (const Bad &b : all) {
        hostcall::Init r = init(x, "(tx (TapsFromFile " + b.path + "))");
        EXPECT_EQ(r.rc, 0) << b.name;
        EXPECT_EQ(r.msg, b.msg) << b.name;
        EXPECT_EQ(r.impulse, x) << b.name;
    }
    // A readable all-zero file is not used: the taps are designed (t0..t2 are not read).
    const std::string zero = file("zero.txt", "0\n0\n0\n");
    hostcall::Init z = init(x, "(tx (TapsFromFile " + zero + ") (t1 1))");
    ASSERT_EQ(z.rc, 1) << z.out;
    EXPECT_EQ(z.impulse, init(x, "(tx)").impulse);
    EXPECT_NE(z.out.find(" \nZORBIK_Tx: The coefficient from file '" + zero +
                         "' are all zero and will not be used\n"),
              std::string::npos);

    // A missing file prints both notices.
    hostcall::Init m = init(x, "(tx (TapsFromFile " + missing + "))");
    EXPECT_NE(m.out.find(" \nZORBIK_Tx: unable to open user taps file '" + missing + "'"),
              std::string::npos);
    EXPECT_NE(m.out.find("are all zero and will not be used"), std::string::npos);
}

// Host input never crashes the host: each bad call fails cleanly with a message, leaves the
// impulse matrix as it was and hands back no instance.
TEST(TxHost, BadHostInputFailsCleanly)
{
    for (const amihost::BadInput &c : amihost::bad_inputs("tx", kLink)) {
        hostcall::StdoutCapture cap;
        EXPECT_EQ(amihost::check_bad_input(tx(), c, kLink), "") << c.name;
        cap.finish();
    }
    auto with = [](const char *extra) {
        return std::string("(tx (t0 -0.2) (t1 0.6) (t2 -0.2) ") + extra + ")";
    };
    // No taps can be designed on a response that is all zero.
    const std::vector<double> flat(64, 0.0);
    for (const char *p : {"(tx)", "(tx (UseGetWave 1))", "(tx (NormPulse 1))"}) {
        hostcall::Init r = init(flat, p);
        EXPECT_EQ(r.rc, 0) << p;
        EXPECT_EQ(r.memory, nullptr) << p;
        EXPECT_NE(r.msg.find("no FFE taps"), std::string::npos) << p << ": " << r.msg;
    }

    // Values that are no error: each gives exactly what the call it stands for gives.
    struct Same { const char *params, *as; };
    const Same same[] = {
        {"(tx (pre 2.9))", "(tx (pre 2))"}, // a whole number's leading digits
        {"(tx (pre -7))", "(tx)"},          // automatic
        {"(tx (ndfe -4))", "(tx)"},
        {"(tx (center_wt -2))", "(tx)"},
        {"(tx (rc -1))", "(tx)"},
        {"(tx (max_boost -1) (boost_states 3))", "(tx)"},
        {"(tx (boost_states -3) (min_conseq_states -5))", "(tx)"},
        {"", "(tx)"}, // empty or blank: the defaults
        {" \t\r\n", "(tx)"},
        {"(tx (t0 -0.2) (t1 0.6) (t2 -0.2)", "(tx (t0 -0.2) (t1 0.6) (t2 -0.2))"}, // unclosed
        {"(tx (t0 -0.2) (t1 0.6) (t2 \"-0.2", "(tx (t0 -0.2) (t1 0.6) (t2 -0.2))"},
    };
    for (const Same &c : same) {
        hostcall::Init r = init(channel(256), c.params);
        EXPECT_EQ(r.rc, 1) << c.params << r.msg;
        EXPECT_EQ(r.impulse, init(channel(256), c.as).impulse) << c.params;
    }
    // A given string that is not a parameter tree fails with the transmitter's message.
    hostcall::Init no_tree = init(channel(256), "t0 -0.1");
    EXPECT_EQ(no_tree.rc, 0);
    EXPECT_EQ(no_tree.msg, " ZORBIK_Tx: error the parameter string is not a parameter tree "
                           "\"(name (parameter value) ...)\": 't0 -0.1'");
    std::vector<double> none = channel(256); // no parameter string at all: the defaults
    EXPECT_EQ(tx().init(none.data(), 256, 0, kDt, kLink.bit_time, nullptr, nullptr, nullptr,
                        nullptr),
              1);
    EXPECT_EQ(none, init(channel(256), "(tx)").impulse);
    hostcall::Init wide = init(channel(256), "(tx (center_wt 1e300))");
    EXPECT_EQ(wide.rc, 1) << wide.msg;
    for (double v : wide.impulse)
        ASSERT_TRUE(std::isfinite(v));

    // Huge taps are limited like any others.
    hostcall::Init huge = init(channel(64), "(tx (t0 -2e300) (t1 6e300) (t2 -2e300))");
    EXPECT_EQ(huge.rc, 1);
    EXPECT_EQ(huge.impulse, init(channel(64), with("")).impulse);

    // Switches written as words.
    hostcall::Init off = init(channel(64), with("(UseGetWave False)"));
    EXPECT_EQ(off.rc, 1);
    EXPECT_EQ(off.memory, nullptr);
    for (const char *on : {"(UseGetWave TRUE)", "(UseGetWave)", "(UseGetWave 00)"}) {
        hostcall::Init r = init(channel(64), with(on));
        EXPECT_EQ(r.rc, 1) << on;
        EXPECT_NE(r.memory, nullptr) << on;
        EXPECT_EQ(r.impulse, channel(64)) << on;
        tx().close(r.memory);
    }

    // AMI_GetWave and AMI_Close with nothing to work on.
    hostcall::Init on = init(channel(64), with("(UseGetWave 1)"));
    hostcall::expect_calls_with_nothing_to_work_on(tx(), on.memory);
}

// A number whose text is not finite fails, whatever it sets and in either mode (statistical
// mode has no boost, yet refuses an infinite `max_boost`); so do the counts truncated beyond what
// 64 bits hold, even with the boost off, each bound named. The call changes nothing.
TEST(TxHost, NumbersThatAreNotFiniteFailInEitherMode)
{
    struct Case { const char *extra, *msg; };
    const Case cases[] = {
        {"(NormPulse nan)", "'NormPulse' must be a finite number, not 'nan'"},
        {"(NormPulse inf)", "'NormPulse' must be a finite number, not 'inf'"},
        {"(refine_coeff nan)", "'refine_coeff' must be a finite number, not 'nan'"},
        {"(refine_coeff -inf)", "'refine_coeff' must be a finite number, not '-inf'"},
        {"(refine_coeff 1 2 nan)",
         "the third value of 'refine_coeff' must be a finite number, not 'nan'"},
        {"(pre nan)", "'pre' must be a finite number, not 'nan'"},
        {"(ndfe inf)", "'ndfe' must be a finite number, not 'inf'"},
        {"(max_boost inf)", "'max_boost' must be a finite number, not 'inf'"},
        {"(boost_states -1e19)", "'boost_states' must be at least -2^63, not '-1e19'"},
        {"(min_conseq_states 1e19)", "'min_conseq_states' must be below 2^63, not '1e19'"},
    };
    const std::vector<double> x = channel(256);
    for (const Case &c : cases) {
        for (const char *mode : {"", " (UseGetWave 1)"}) {
            const std::string params =
                std::string("(tx (t0 -0.2) (t1 0.6) (t2 -0.2) ") + c.extra + mode + ")";
            hostcall::Init r = init(x, params);
            EXPECT_EQ(r.rc, 0) << params;
            EXPECT_EQ(r.memory, nullptr) << params;
            if (r.memory)
                tx().close(r.memory);
            EXPECT_EQ(r.msg, std::string(" ZORBIK_Tx: error ") + c.msg) << params;
            EXPECT_EQ(r.impulse, x) << params;
        }
    }
}

// The input level AMI_GetWave carries is one for every schedule: a block whose largest
// magnitude plus the boost's max_boost, times twice the taps' magnitudes summed, times 2^64, is
// not finite fails however the host cuts its blocks; within it blocks succeed. A boost of a
// quarter of what the taps carry takes a quarter of the level.
TEST(TxHost, GetWaveCarriesOneInputLevelUnderEverySchedule)
{
    const std::string taps = "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (UseGetWave 1)";
    const double carried =
        DBL_MAX / 0x1p64 / (2.0 * hostcall::response_magnitudes(tx(), init(channel(64), taps + ")"),
                                                                 4 * kSpb));
    char boost[64];
    std::snprintf(boost, sizeof boost, "%.17g", carried / 4.0);
    struct Case { std::string params; double limit; };
    const Case cases[] = {
        {taps + " (rc 20p))", carried},
        {taps + " (rc 20p) (max_boost " + boost + ") (boost_states 3))", carried * 0.75},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        hostcall::expect_one_level_under_every_schedule(
            tx(), [&] { return init(channel(64), c.params); }, c.limit);
    }
}

// A block holding a NaN or an infinite sample fails before anything of it is used: it is left
// as it was, and nothing of it enters the filter's history, the stream's starting level or the
// boost's counters, history and level measurement.
TEST(TxHost, RefusedBlockLeavesNoTraceUnderEverySchedule)
{
    const std::string taps = "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (UseGetWave True)";
    const std::string cases[] = {
        taps + " (max_boost 0.3) (boost_states 3))",
        taps + " (rc 20p))",
    };
    const std::vector<double> wave =
        amihost::nrz(kLink, amihost::prbs7(3 * 4097 / kLink.samples_per_bit));
    for (const std::string &params : cases) {
        SCOPED_TRACE(params);
        hostcall::expect_refused_block_leaves_no_trace(
            tx(), [&] { return init(channel(64), params); }, wave);
    }
}

// What a time-domain instance needs is refused in that mode only: the roll-off's tail, and a tap
// scale or boost that leaves its filter no headroom (its blocks' success would depend on their
// size). Statistical mode rolls off the host's column itself and has no boost.
TEST(TxHost, TimeDomainLimitsHoldInThatModeOnly)
{
    const char *taps = "(t0 -0.2) (t1 0.6) (t2 -0.2)";
    struct Case { std::string params; const char *refused; };
    const Case cases[] = {
        {"(scalef 1e308)", "'scalef'"},
        {"(scalef 1e300)", "'scalef'"},
        {"(max_boost 1e308) (boost_states 3)", "'max_boost'"},
        {"(max_boost 1e295) (boost_states 3) (scalef 1e20)", "'max_boost'"},
        {"(max_boost 1e308)", nullptr}, // no boost without boost_states
        {"(scalef 1e250)", nullptr},
        {"(max_boost 1e250) (boost_states 3)", nullptr},
    };
    const std::vector<double> x = channel(256);
    for (const Case &c : cases) {
        const std::string params = std::string("(tx ") + taps + " (UseGetWave 1) " + c.params + ")";
        hostcall::Init r = init(x, params);
        if (c.refused) {
            EXPECT_EQ(r.rc, 0) << params;
            EXPECT_EQ(r.memory, nullptr) << params;
            EXPECT_NE(r.msg.find(c.refused), std::string::npos) << params << ": " << r.msg;
            continue;
        }
        ASSERT_EQ(r.rc, 1) << params << ": " << r.msg;
        tx().close(r.memory);
        // Accepted: single samples and long blocks succeed alike and agree.
        const std::vector<double> w = amihost::channel_waveform(kLink, amihost::prbs7(200), x);
        std::vector<double> outs[2];
        const std::vector<long> cuts[2] = {std::vector<long>(w.size(), 1), {1000}};
        for (int k = 0; k < 2; ++k) {
            hostcall::Init td = init(x, params);
            ASSERT_EQ(td.rc, 1);
            outs[k] = hostcall::getwave(tx(), td.memory, w, cuts[k]);
            tx().close(td.memory);
        }
        for (size_t i = 0; i < w.size(); ++i)
            ASSERT_NEAR(outs[0][i], outs[1][i], 1e-12 * peak(outs[1])) << params << ", " << i;
    }

    // rc 0.1 us at 1 ps: a tail of 5e6 samples, beyond a waveform filter's bound; statistical
    // mode rolls the column off as the oracle does.
    hostcall::Args fine = args();
    fine.dt = 1e-12;
    fine.bit_time = 16e-12;
    const std::string rc = std::string("(tx ") + taps + " (rc 1e-7))";
    const std::vector<double> want = oracle::run(
        std::string(kTxOracle) + "t, k = finish([-0.2, 0.6, -0.2])\nprint(' '.join(map(repr, "
        "through(" + pylist(x) + ", t, 16, 1e-12, 1e-7, 1.0).tolist())))\n");
    hostcall::Init stat = init(x, rc, fine);
    ASSERT_EQ(stat.rc, 1) << stat.msg;
    ASSERT_EQ(want.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(stat.impulse[i], want[i], 1e-12 * peak(want)) << "row " << i;
    hostcall::Init td = init(x, amihost::with_getwave(rc), fine);
    EXPECT_EQ(td.rc, 0);
    EXPECT_NE(td.msg.find("'rc'"), std::string::npos) << td.msg;
    // The tail (1048560 samples) is shorter than the bound, but not with the taps' 3 bits.
    hostcall::Init tail = init(x, std::string("(tx ") + taps + " (UseGetWave 1) (rc 131.07n))");
    EXPECT_EQ(tail.rc, 0);
    EXPECT_EQ(tail.msg, " ZORBIK_Tx: error 'rc' makes the waveform filter longer than 1048576 "
                        "samples: the taps' 3 bits (48 samples) and the roll-off's tail of "
                        "50 rc / sample_interval samples");
}

// The tap design's work is bounded: row_size x (3 + ndfe)^2 at most 2^27 and row_size x
// (3 + ndfe) at most 2^21. More DFE taps than that allows are refused with the bound, before any
// work; given taps design nothing.
TEST(TxHost, DfeTapsAreBoundedByTheDesignsWork)
{
    auto most = [](long rows) { // the largest n within both bounds
        long n = 0;
        while (static_cast<double>(rows) * (n + 4) * (n + 4) <= 0x1p27 &&
               static_cast<double>(rows) * (n + 4) <= 0x1p21)
            ++n;
        return n;
    };
    EXPECT_EQ(most(12980), 98); // as documented
    struct Case { long rows, ndfe; };
    for (const Case c : {Case{12980, 4096}, Case{12980, most(12980) + 1},
                         Case{16384, most(16384) + 1}, Case{1024, most(1024) + 1},
                         Case{200000, most(200000) + 1}, Case{1 << 20, 1}}) {
        const std::string params = "(tx (ndfe " + std::to_string(c.ndfe) + "))";
        hostcall::Init r = init(channel(c.rows), params);
        EXPECT_EQ(r.rc, 0) << params << ", " << c.rows << " rows";
        EXPECT_NE(r.msg.find("'ndfe' must be at most " + std::to_string(most(c.rows)) + " for " +
                             std::to_string(c.rows) + " rows"),
                  std::string::npos)
            << r.msg;
    }
    hostcall::Init given = init(channel(12980), "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (ndfe 4096))");
    EXPECT_EQ(given.rc, 1) << given.msg;
    hostcall::Init small = init(channel(512), "(tx (ndfe 8))");
    EXPECT_EQ(small.rc, 1) << small.msg;
    // Refused before the design input is made: it is not written either.
    TempDir d;
    hostcall::Init early = init(channel(1024), "(tx (ndfe 360) (pulsein " + (d / "in.txt") + "))");
    EXPECT_EQ(early.rc, 0);
    EXPECT_NE(early.msg.find("'ndfe' must be at most 359"), std::string::npos) << early.msg;
    EXPECT_FALSE(std::ifstream(d / "in.txt").good()) << "the design input was made";
}

// The refinement's work is bounded: it filters and measures the whole impulse response for each
// of its objective evaluations, so it runs on at most 2^17 rows. More rows are refused with the
// bound before any work, given taps or designed, in either mode; refinement off takes any rows.
TEST(TxHost, RefinementIsBoundedByItsWork)
{
    const long bound = 1 << 17;
    const std::string refused = " ZORBIK_Tx: error 'refine_coeff' needs row_size at most 131072, "
                                "not 131073 (the refinement's work: up to 543 passes over the "
                                "impulse response)";
    TempDir d;
    const std::string in = " (pulsein " + (d / "in.txt") + ")";
    struct Case { const char *params; long rows; bool accepted; };
    const Case cases[] = {
        {"(tx (refine_coeff 1)", bound + 1, false},
        {"(tx (refine_coeff 1 2 1) (t0 -0.1) (t1 0.7) (t2 -0.2)", bound + 1, false},
        {"(tx (refine_coeff 1) (UseGetWave 1)", bound + 1, false},
        {"(tx (refine_coeff 1)", bound, true},
        {"(tx (refine_coeff 0)", bound + 1, true},
    };
    for (const Case &c : cases) {
        const std::string params = c.params + in + ")";
        hostcall::Init r = init(channel(c.rows), params);
        if (r.memory)
            tx().close(r.memory);
        std::ifstream written(d / "in.txt");
        if (c.accepted) {
            EXPECT_EQ(r.rc, 1) << params << ": " << r.msg;
            EXPECT_TRUE(written.good()) << params;
        } else {
            EXPECT_EQ(r.rc, 0) << params;
            EXPECT_EQ(r.msg, refused) << params;
            EXPECT_FALSE(written.good()) << params << ": work was done before the refusal";
        }
        written.close();
        std::remove((d / "in.txt").c_str());
    }
}

// A value of the host's impulse response that is not a finite number is named as such, with its
// column and row, whether the taps are given or designed.
TEST(TxHost, NonFiniteImpulseResponseIsNamed)
{
    struct Case { const char *params; long aggressors; size_t at; const char *where; };
    const Case cases[] = {
        {"(tx (t0 -0.2) (t1 0.6) (t2 -0.2))", 0, 5, "column 0, row 5"},
        {"(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (UseGetWave 1))", 0, 7, "column 0, row 7"},
        {"(tx)", 0, 100, "column 0, row 100"},
        {"(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (ami_xtalk_mode))", 1, 256 + 9, "column 1, row 9"},
    };
    for (const Case &c : cases) {
        for (double bad : {NAN, INFINITY}) {
            std::vector<double> x = channel(256);
            if (c.aggressors) {
                const std::vector<double> second = channel(256);
                x.insert(x.end(), second.begin(), second.end());
            }
            x[c.at] = bad;
            hostcall::Init r = init(x, c.params, args(c.aggressors));
            EXPECT_EQ(r.rc, 0) << c.params;
            EXPECT_EQ(r.msg, std::string(" ZORBIK_Tx: error the host's impulse response holds a "
                                         "value that is not a finite number (") +
                                 c.where + ")")
                << c.params;
        }
    }
}

TEST(TxHost, WritesRequestedFiles)
{
    TempDir d;
    const std::vector<double> x = channel(128);
    const std::string params = "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (pulsein " + (d / "in.txt") +
                               ") (pulseout " + (d / "out.txt") + "))";
    hostcall::Init r = init(x, params);
    ASSERT_EQ(r.rc, 1);
    const std::vector<double> in = numbers(d / "in.txt"), out = numbers(d / "out.txt");
    ASSERT_EQ(in.size(), x.size());
    ASSERT_EQ(out.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(in[i], x[i] * kDt, 1e-5 * peak(x) * kDt) << i; // the design input, %lg
        EXPECT_NEAR(out[i], r.impulse[i], 1e-5 * peak(r.impulse)) << i;
    }
    // "nil" in any case means no file.
    hostcall::Init n = init(x, "(tx (t0 -0.2) (t1 0.6) (t2 -0.2) (pulsein NIL) (pulseout nil))");
    EXPECT_EQ(n.rc, 1);
}

// Both models in one process: the whole link transmitter -> receiver gives the same in
// statistical mode (each AMI_Init in turn on the impulse) as in time-domain mode (the same
// samples through both AMI_GetWave), and each model's result is what it gives alone.
TEST(TxHost, WholeLinkInBothModes)
{
    const char *txp = "(tx (t0 -0.1) (t1 0.7) (t2 -0.2) (rc 10p))";
    const char *rxp = "(rx (alf 6) (f0 3g))";
    std::vector<double> x(32, 0.0);
    const std::vector<double> ch = channel(1024);
    x.insert(x.end(), ch.begin(), ch.end());

    hostcall::Init t = init(x, txp);
    ASSERT_EQ(t.rc, 1);
    hostcall::Init r = hostcall::init(rx(), t.impulse, rxp, args());
    ASSERT_EQ(r.rc, 1);
    hostcall::Init t_again = init(x, txp);
    EXPECT_EQ(t_again.impulse, t.impulse);

    hostcall::Init ti = init(x, amihost::with_getwave(txp));
    hostcall::Init ri = hostcall::init(rx(), x, amihost::with_getwave(rxp), args());
    ASSERT_EQ(ti.rc, 1);
    ASSERT_EQ(ri.rc, 1);
    std::vector<double> w = hostcall::getwave(tx(), ti.memory, x, {100, 1, 0, 500});
    w = hostcall::getwave(rx(), ri.memory, w, {333, 7});
    tx().close(ti.memory);
    rx().close(ri.memory);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(w[i], r.impulse[i], 1e-9 * peak(r.impulse)) << i;
}

std::string text_of(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream t;
    t << in.rdbuf();
    return t.str();
}

// A host that runs in a locale with a decimal comma changes nothing: the parameters' numbers,
// the results and the files are those of the C locale.
TEST(TxHost, HostLocaleChangesNothing)
{
    TempDir d;
    struct Case { amihost::Model &(*model)(); std::string params; std::string file; };
    const Case cases[] = {
        {tx, "(tx (t0 -0.25) (t1 0.6) (t2 -0.15) (rc 12.5p) (scalef 0.75) (TapsToFile " +
                 (d / "taps.txt") + "))", d / "taps.txt"},
        {rx, "(rx (alf 6.5) (f0 2.5g) (gain 0.5) (impout " + (d / "imp.txt") + "))",
         d / "imp.txt"},
    };
    for (const Case &c : cases) {
        const hostcall::Init plain = hostcall::init(c.model(), channel(256), c.params, args());
        const std::string written = text_of(c.file);
        ASSERT_EQ(plain.rc, 1) << c.params;
        ASSERT_NE(written.find('.'), std::string::npos);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "no de_DE.UTF-8 locale";
        const hostcall::Init comma = hostcall::init(c.model(), channel(256), c.params, args());
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(comma.rc, 1) << c.params;
        EXPECT_EQ(comma.impulse, plain.impulse) << c.params;
        EXPECT_EQ(text_of(c.file), written) << c.params;
    }
}

// AMI_Init sets the host's memory handle to NULL first: statistical mode and failures hand back
// none, whatever the handle held.
TEST(TxHost, BothModelsSetTheMemoryHandleToNull)
{
    struct Case { amihost::Model &(*model)(); const char *params; long rc; };
    const Case cases[] = {
        {tx, "(tx (t0 -0.2) (t1 0.6) (t2 -0.2))", 1},
        {tx, "(tx (t0 nan))", 0},
        {rx, "(rx (alf 6))", 1},
        {rx, "(rx (alf -1))", 0},
    };
    for (const Case &c : cases) {
        std::vector<double> x = channel(64);
        std::string p = c.params;
        char *msg = nullptr;
        int stale = 0;
        void *memory = &stale;
        EXPECT_EQ(c.model().init(x.data(), 64, 0, kDt, kLink.bit_time, p.data(), nullptr, &memory,
                                 &msg),
                  c.rc)
            << c.params;
        EXPECT_EQ(memory, nullptr) << c.params;
        amihost::take_message(msg);
    }
}

// Both models in one process: the statistical column of each, as exact hexadecimal text.
const char *kLinkTx = "(tx (OptimizePulse 1))";
const char *kLinkRx = "(rx (alf 6) (f0 3g))";

std::string column_text(const amihost::Model &m, const char *params)
{
    std::vector<double> x = channel(512);
    std::string p = params;
    void *memory = nullptr;
    if (m.init(x.data(), 512, 0, kDt, kLink.bit_time, p.data(), nullptr, &memory, nullptr) != 1)
        return "AMI_Init failed";
    std::string text = "column";
    char buf[64];
    for (double v : x) {
        std::snprintf(buf, sizeof buf, " %a", v);
        text += buf;
    }
    return text + "\n";
}

// In a fresh process that loads nothing else: the model's column on standard error.
[[noreturn]] void alone(const char *so, const char *params)
{
    amihost::Model m;
    if (!m.load(so))
        std::_Exit(2);
    std::fputs(column_text(m, params).c_str(), stderr);
    std::exit(0);
}

// Matches what a fresh process printed against the column that this process, with both models
// loaded, computes once the fresh process has ended.
class GivesHereToo : public testing::MatcherInterface<const std::string &> {
public:
    GivesHereToo(amihost::Model &(*model)(), const char *params) : model_(model), params_(params) {}
    bool MatchAndExplain(const std::string &printed, testing::MatchResultListener *) const override
    {
        tx();
        rx();
        return printed.find(column_text(model_(), params_)) != std::string::npos;
    }
    void DescribeTo(std::ostream *os) const override
    {
        *os << "the column this process computes with both models loaded";
    }

private:
    amihost::Model &(*model_)();
    const char *params_;
};

// Both models loaded into one process give, bit for bit, what each gives in a process of its
// own.
TEST(TxHost, BothModelsInOneProcessGiveWhatEachGivesAlone)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, not a fork of this one
    EXPECT_EXIT(alone(ZORBIK_TX_SO, kLinkTx), testing::ExitedWithCode(0),
                testing::Matcher<const std::string &>(new GivesHereToo(tx, kLinkTx)));
    EXPECT_EXIT(alone(ZORBIK_RX_SO, kLinkRx), testing::ExitedWithCode(0),
                testing::Matcher<const std::string &>(new GivesHereToo(rx, kLinkRx)));
    GTEST_FLAG_SET(death_test_style, style);
}

// The model carries its own FFT, LAPACK and C++ runtime.
TEST(TxHost, NeedsOnlyTheBaseRuntime)
{
    EXPECT_EQ(hostcall::unexpected_dependencies(ZORBIK_TX_SO), std::vector<std::string>{});
}

} // namespace
