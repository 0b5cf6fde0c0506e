// The transmitter instance's waveform filter and pattern-dependent boost, block by block as a
// host's AMI_GetWave calls drive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ZORBIK_Tx_internal.h"
#include "amifilt.h"
#include "amifilt_cxx.h"
#include "pyoracle.h"
#include "tlobj_cxx.h"

namespace {

using Inst = tl::owned<amitx_mem>;
using Mx = tl::owned<tlmx>;
using Schedule = std::vector<int64_t>;

struct Config {
    std::vector<double> taps = {-0.2, 0.6, -0.2};
    double dt = 0.25;        // spb = 4 with bit_time 1: exact in binary
    double bit_time = 1.0;
    double rc = 0.0;
    double max_boost = 0.0;
    int64_t boost_states = 0;
    int64_t min_conseq = 0;
};

// The worked boost: 0.3 over 3 states.
Config boost3(int64_t min_conseq)
{
    Config c;
    c.max_boost = 0.3;
    c.boost_states = 3;
    c.min_conseq = min_conseq;
    return c;
}

Inst make(const Config &c)
{
    Mx taps(a2mx(c.taps.data(), static_cast<int64_t>(c.taps.size()), 1));
    return Inst(amitx_new(taps.get(), c.dt, c.bit_time, c.rc, c.max_boost, c.boost_states,
                          c.min_conseq));
}

// Runs the wave through the instance in blocks of the schedule's sizes, in turn; what is left
// after the schedule goes as one block.
std::vector<double> run(amitx_mem *m, std::vector<double> x, const Schedule &blocks)
{
    size_t at = 0;
    for (int64_t b : blocks) {
        b = std::min<int64_t>(b, static_cast<int64_t>(x.size() - at));
        EXPECT_EQ(amitx_getwave(m, x.data() + at, b), 1);
        at += static_cast<size_t>(b);
    }
    if (at < x.size()) {
        EXPECT_EQ(amitx_getwave(m, x.data() + at, static_cast<int64_t>(x.size() - at)), 1);
    }
    return x;
}

using oracle::peak;

// Schedules that cut the stream everywhere a filter could get it wrong: single samples, empty
// blocks, around the response length M, one block, and random sizes.
std::vector<Schedule> schedules(int64_t M, int64_t total, unsigned seed)
{
    std::vector<Schedule> s;
    s.push_back({total});
    Schedule ones(300, 1);
    s.push_back(ones);
    s.push_back({0, 0, M - 1, 0, M, M + 1, 1, M - 1, M, M + 1});
    s.push_back({2 * M + 1, 1, 0, 3 * M - 1});
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int64_t> size(0, 3 * M);
    Schedule r;
    for (int64_t at = 0; at < total;) {
        int64_t b = size(gen);
        r.push_back(b);
        at += b;
    }
    s.push_back(r);
    return s;
}

// NRZ levels of random bits with noise on top: steady at the start, as a host's waveform is.
std::vector<double> waveform(size_t bits, int64_t spb, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, 0.05);
    std::vector<double> w;
    for (size_t b = 0; b < bits; ++b) {
        const double level = b < 3 ? 0.5 : (gen() & 1) ? 0.5 : -0.5;
        for (int64_t j = 0; j < spb; ++j)
            w.push_back(level + (b < 3 ? 0.0 : d(gen)));
    }
    return w;
}

// Without the boost the block filter is the FIR y[n] = sum_i tap_i x[n - i spb], the samples
// before the first standing at the first one's level, followed (rc > 0) by the RC roll-off of
// the taps extended by 50 time constants.
TEST(TxGetWave, FilterIsTheSpreadTapsAndRollOffForAnyBlockSchedule)
{
    struct Case { double rc; int64_t spb; };
    const Case cases[] = {{0.0, 8}, {3.0, 8}, {0.25, 4}, {37.5, 16}, {0.1, 4}};
    auto config = [](const Case &c) {
        Config cfg;
        cfg.dt = 1.0;
        cfg.bit_time = static_cast<double>(c.spb);
        cfg.rc = c.rc;
        return cfg;
    };
    // One oracle run for every case: the response's length, then the output.
    std::string py;
    for (const Case &c : cases)
        py += "x = np.array(" + oracle::list(waveform(1200, c.spb, 5)) + ")\nt = np.array(" +
              oracle::list(config(c).taps) + ")\nspb, dt, rc = " + std::to_string(c.spb) +
              ", 1.0, " + oracle::list({c.rc}) + "[0]\n"
              "r = np.zeros(3 * spb)\nr[::spb] = t\n"
              "tail = int(50 * rc / dt)\n"
              "if tail > 0:\n"
              "    r = np.concatenate([r, np.zeros(tail)])\n"
              "    if dt / rc <= 1:\n"
              "        h = dt / rc * np.exp(-np.arange(len(r)) * dt / rc)\n"
              "        r = np.convolve(r, h)[:len(r)]\n"
              "xp = np.concatenate([np.full(len(r) - 1, x[0]), x])\n"
              "y = scipy.signal.fftconvolve(xp, r)[len(r) - 1:len(r) - 1 + len(x)]\n"
              "print(len(r), ' '.join(map(repr, y.tolist())))\n";
    oracle::Numbers all(oracle::run(py));
    for (const Case &c : cases) {
        const Config cfg = config(c);
        const std::vector<double> x = waveform(1200, c.spb, 5);
        const std::vector<double> length = all.take(1), want = all.take(x.size());
        ASSERT_EQ(length.size() + want.size(), x.size() + 1);
        const int64_t M = static_cast<int64_t>(length[0]);
        const double tol = 1e-12 * peak(want);
        for (const Schedule &s : schedules(M, static_cast<int64_t>(x.size()), 17)) {
            Inst m = make(cfg);
            ASSERT_NE(m, nullptr);
            std::vector<double> y = run(m.get(), x, s);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR(y[i], want[i], tol) << "rc " << c.rc << ", sample " << i
                                                << ", schedule of " << s.size() << " blocks";
        }
    }
}

// The first sample of the first non-empty block is the level the stream stood at before: a
// steady block comes out at V times the sum of the response from its first sample. Empty blocks
// before it start nothing.
TEST(TxGetWave, SteadyFirstBlockGivesSteadyStateFromSampleZero)
{
    for (double rc : {0.0, 2.0}) {
        Config cfg;
        cfg.dt = 1.0;
        cfg.bit_time = 8.0;
        cfg.rc = rc;
        Inst m = make(cfg);
        double none = 0.0;
        EXPECT_EQ(amitx_getwave(m.get(), &none, 0), 1);
        EXPECT_EQ(m->filter, nullptr);
        std::vector<double> w(100, 0.7);
        ASSERT_EQ(amitx_getwave(m.get(), w.data(), 100), 1);
        // The response's sum: the taps' 0.2, rolled off over a tail of 50 time constants.
        Mx spread(tlblkflt_coeff_2_r(m->taps, 8));
        Mx r(tlmx_pad(spread.get(), rc > 0.0 ? 100 : 0, 0));
        rcfilt(_tlmx_colvec(r.get(), 0), tlmx_rowsize(r.get()), 1.0, rc);
        double sum = 0.0;
        for (int64_t i = 0; i < tlmx_rowsize(r.get()); ++i)
            sum += tlmx_val(r.get(), i, 0);
        if (rc == 0.0) {
            EXPECT_NEAR(sum, 0.2, 1e-15);
        }
        for (size_t i = 0; i < w.size(); ++i)
            ASSERT_NEAR(w[i], 0.7 * sum, 1e-14) << "rc " << rc << ", sample " << i;
    }
}

TEST(TxGetWave, FailuresAreReported)
{
    Config cfg;
    std::vector<double> w(64, 0.5);
    EXPECT_EQ(amitx_getwave(nullptr, w.data(), 64), 0);
    Inst m = make(cfg);
    EXPECT_EQ(amitx_getwave(m.get(), nullptr, 64), 0);
    EXPECT_EQ(amitx_getwave(m.get(), nullptr, 0), 0);
    EXPECT_EQ(amitx_getwave(m.get(), w.data(), -1), 0);
    EXPECT_EQ(m->filter, nullptr);

    // No filter can be made: 0, the block untouched, and again on the next call.
    struct Bad { const char *why; double dt, bit_time, rc; bool taps; };
    const Bad bad[] = {
        {"no taps", 0.25, 1.0, 0.0, false},
        {"spb 0", 1.0, 0.5, 0.0, true},
        {"RC tail beyond the bound", 1.0, 4.0, 1e6, true},
        {"RC tail of infinite length", 1.0, 4.0, INFINITY, true},
        {"rc not a number", 1.0, 4.0, NAN, true},
    };
    for (const Bad &b : bad) {
        Mx taps(a2mx(cfg.taps.data(), 3, 1));
        Inst f(amitx_new(b.taps ? taps.get() : nullptr, b.dt, b.bit_time, b.rc, 0.0, 0, 0));
        ASSERT_NE(f, nullptr) << b.why;
        for (int call = 0; call < 2; ++call) {
            std::vector<double> v(64, 0.5);
            EXPECT_EQ(amitx_getwave(f.get(), v.data(), 64), 0) << b.why;
            EXPECT_EQ(v, w) << b.why;
            EXPECT_EQ(f->filter, nullptr) << b.why;
        }
    }

    // Finite samples that the taps carry beyond the largest double.
    cfg.taps = {1e308, 1e308, 0.0};
    Inst big = make(cfg);
    std::vector<double> v(64, 1.5);
    EXPECT_EQ(amitx_getwave(big.get(), v.data(), 64), 0);
    // A block holding a sample that is not a finite number is a failure, never 1, wherever the
    // sample stands and whatever the boost does.
    struct NonFinite { const char *why; double x; size_t at; double max_boost; int64_t states; };
    const NonFinite nonfinite[] = {
        {"NaN first", NAN, 0, 0.0, 0},
        {"infinity inside", INFINITY, 17, 0.0, 0},
        {"minus infinity last", -INFINITY, 63, 0.0, 0},
        {"NaN with the boost on", NAN, 5, 0.3, 3},
    };
    for (const NonFinite &c : nonfinite) {
        Config on;
        on.max_boost = c.max_boost;
        on.boost_states = c.states;
        Inst m2 = make(on);
        std::vector<double> x(64, 0.5);
        EXPECT_EQ(amitx_getwave(m2.get(), x.data(), 64), 1) << c.why;
        x.assign(64, 0.5);
        x[c.at] = c.x;
        EXPECT_EQ(amitx_getwave(m2.get(), x.data(), 64), 0) << c.why;
    }
}

TEST(TxGetWave, ResponseAndHistoryAreBounded)
{
    int64_t n = -1;
    EXPECT_EQ(amitx_rctail(0.0, 1.0, 12, &n), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(amitx_rctail(-5.0, 0.0, 12, &n), 1); // rc <= 0: no roll-off, whatever dt
    EXPECT_EQ(n, 0);
    EXPECT_EQ(amitx_rctail(1e-9, 1e-12, 12, &n), 1); // 1 ns at 1 ps
    EXPECT_EQ(n, 50000);
    EXPECT_EQ(amitx_rctail(0.5e-12, 1e-12, 12, &n), 1); // shorter than a sample: still a tail
    EXPECT_EQ(n, 25);
    n = -1;
    EXPECT_EQ(amitx_rctail(NAN, 1.0, 12, &n), 0);
    EXPECT_EQ(amitx_rctail(1.0, 0.0, 12, &n), 0);
    EXPECT_EQ(amitx_rctail(1e300, 1e-300, 12, &n), 0);
    EXPECT_EQ(amitx_rctail(AMITX_MAX_RESPONSE / 50.0, 1.0, 12, &n), 0);
    EXPECT_EQ(amitx_rctail(0.0, 1.0, AMITX_MAX_RESPONSE + 1, &n), 0);
    EXPECT_EQ(n, -1);

    EXPECT_EQ(amitx_historysize(3, 64, &n), 1);
    EXPECT_EQ(n, 320);
    n = -1;
    EXPECT_EQ(amitx_historysize(INT64_MAX / 2, 64, &n), 0);
    EXPECT_EQ(amitx_historysize(AMITX_MAX_HISTORY, 1, &n), 0);
    EXPECT_EQ(amitx_historysize(3, 0, &n), 0);
    EXPECT_EQ(amitx_historysize(-1, 64, &n), 0);
    EXPECT_EQ(n, -1);
}

// The bare constructor gives a zeroed record; the destructor releases whatever an instance made
// on its way (the leak checker watches), directly or through tlDestroy, and ignores NULL.
TEST(TxGetWave, InstanceConstructorAndDestructor)
{
    amitx_mem *bare = amitx_mem_new();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->taps, nullptr);
    EXPECT_EQ(bare->spb, 0);
    EXPECT_EQ(bare->max_boost, 0.0);
    tlDestroy(bare);

    Config c;
    c.max_boost = 0.3;
    c.boost_states = 3;
    std::vector<double> x = waveform(120, 4, 3);
    Inst m = make(c);
    ASSERT_EQ(amitx_getwave(m.get(), x.data(), static_cast<int64_t>(x.size())), 1);
    ASSERT_NE(m->filter, nullptr);
    ASSERT_NE(m->history, nullptr);
    ASSERT_NE(m->mid, nullptr);
    amitx_mem_dest(m.release());
    amitx_mem_dest(nullptr);
}

// Instances share nothing: two of them driven block by block in turn give what each gives alone.
TEST(TxGetWave, InterleavedInstancesEqualEachAlone)
{
    Config a;
    a.rc = 0.5;
    a.max_boost = 0.3;
    a.boost_states = 3;
    Config b;
    b.taps = {0.1, 0.8, -0.1};
    const std::vector<double> x = waveform(600, 4, 9);
    const Schedule blocks = {100, 7, 0, 333, 64, 1, 900};
    Inst ma = make(a), mb = make(b);
    std::vector<double> ya = x, yb = x;
    size_t at = 0;
    for (int64_t n : blocks) {
        ASSERT_EQ(amitx_getwave(ma.get(), ya.data() + at, n), 1);
        ASSERT_EQ(amitx_getwave(mb.get(), yb.data() + at, n), 1);
        at += static_cast<size_t>(n);
    }
    ASSERT_EQ(amitx_getwave(ma.get(), ya.data() + at, static_cast<int64_t>(x.size() - at)), 1);
    ASSERT_EQ(amitx_getwave(mb.get(), yb.data() + at, static_cast<int64_t>(x.size() - at)), 1);
    Inst sa = make(a), sb = make(b);
    EXPECT_EQ(run(sa.get(), x, blocks), ya);
    EXPECT_EQ(run(sb.get(), x, blocks), yb);
}

// ---------------------------------------------------------------------------------------------
// The boost

const int kMeasuredBits = 100;

// Levels +-1 held for spb samples per bit.
std::vector<double> nrz(const std::vector<int> &bits, int64_t spb)
{
    std::vector<double> w;
    for (int b : bits)
        w.insert(w.end(), static_cast<size_t>(spb), static_cast<double>(b));
    return w;
}

// The boost the pattern should get, in bit terms: the first 100 bits measure the levels (+-1, so
// the mid level is 0 and the middle band [-0.5, 0.5)). After them, each bit whose state differs
// from the state of the last decision (at first that of 0.0, +1) is a decision: the run of bits
// before it in the other state (at most boost_states of them) sets the boost
// max_boost / boost_states * run in the new direction (0 below min_conseq_states), which lasts
// from the bit's first sample through the first sample of the next bit. The k-th bit of the run
// (from 0) is read at the sample (k + 1) spb - spb/2 + 1 before the decision's: near the middle
// of the k-th bit before it, and with one sample per bit that of the bit before that.
std::vector<double> expected_boost(const std::vector<int> &bits, int64_t spb, const Config &c)
{
    std::vector<double> boost(bits.size() * static_cast<size_t>(spb), 0.0);
    int ref = 1;
    for (size_t b = kMeasuredBits; b < bits.size(); ++b) {
        const int st = bits[b];
        if (st == ref)
            continue;
        int64_t run = 0;
        for (; run < c.boost_states; ++run) {
            const int64_t at = static_cast<int64_t>(b) * spb - (run + 1) * spb + spb / 2 - 1;
            if (at < 0 || bits[static_cast<size_t>(at / spb)] == st)
                break;
        }
        const double v = run < c.min_conseq ? 0.0
                                            : c.max_boost / static_cast<double>(c.boost_states) *
                                                  static_cast<double>(run) * st;
        for (int64_t j = 0; j <= spb; ++j) {
            const size_t at = b * static_cast<size_t>(spb) + static_cast<size_t>(j);
            if (at < boost.size())
                boost[at] = v;
        }
        ref = st;
    }
    return boost;
}

// Bits: 100 measured ones alternating in runs of 1 to 4, then runs of every length from 1 to 9
// in turn, repeated: every run shorter and longer than the states counted.
std::vector<int> pattern()
{
    std::vector<int> bits;
    int level = 1;
    for (int i = 0; bits.size() < kMeasuredBits; ++i, level = -level)
        for (int j = 0; j <= i % 4 && bits.size() < kMeasuredBits; ++j)
            bits.push_back(level);
    for (int rep = 0; rep < 3; ++rep)
        for (int run = 1; run <= 9; ++run, level = -level)
            bits.insert(bits.end(), static_cast<size_t>(run), level);
    bits.insert(bits.end(), 3, level);
    return bits;
}

// The boost the instance added: the output of identity taps less the input, rounded to the
// boost's step max_boost / boost_states (the filter's rounding is far below it).
std::vector<double> observed_boost(const Config &c, const std::vector<double> &x,
                                   const std::vector<double> &y)
{
    const double step = c.max_boost / static_cast<double>(c.boost_states);
    std::vector<double> b(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR((y[i] - x[i]) / step, std::round((y[i] - x[i]) / step), 1e-9) << i;
        b[i] = std::round((y[i] - x[i]) / step) * step;
    }
    return b;
}

TEST(TxBoost, BoostsChangesOfStateByTheRunBeforeThemForAnyBlockSchedule)
{
    struct Case { int64_t spb; double max_boost; int64_t states, min_conseq; };
    const Case cases[] = {
        {4, 0.3, 3, 2},  // runs of 1 unboosted, 2 give 0.2, 3 and more 0.3
        {4, 0.3, 3, 0},
        {4, 0.25, 1, 0}, // every change of state gets the full boost
        {5, 0.8, 8, 3},  // odd samples per bit; runs up to 8 counted
        {4, 0.3, 3, 5},  // minimum run beyond the states counted: never boosted
        {16, 0.5, 2, 1},
        {1, 0.3, 3, 0},  // one sample per bit
    };
    const std::vector<int> bits = pattern();
    for (const Case &k : cases) {
        Config c;
        c.taps = {1.0, 0.0, 0.0};
        c.dt = 1.0;
        c.bit_time = static_cast<double>(k.spb);
        c.max_boost = k.max_boost;
        c.boost_states = k.states;
        c.min_conseq = k.min_conseq;
        const std::vector<double> x = nrz(bits, k.spb);
        const std::vector<double> want = expected_boost(bits, k.spb, c);
        for (const Schedule &s : schedules(3 * k.spb, static_cast<int64_t>(x.size()), 3)) {
            Inst m = make(c);
            const std::vector<double> got = observed_boost(c, x, run(m.get(), x, s));
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << "spb " << k.spb << ", states " << k.states
                                           << ", min " << k.min_conseq << ", sample " << i
                                           << " (bit " << i / k.spb << ")";
        }
    }
}

// The worked case: 3 states, 0.3, a change after exactly two bits of the other state: 0.2 in the
// new direction; and nothing at all during the measurement.
TEST(TxBoost, TwoBitRunOfThreeStatesGivesTwoThirds)
{
    Inst m = make(boost3(2));
    std::vector<int> bits;
    for (int i = 0; i < kMeasuredBits; ++i)
        bits.push_back(i % 2 ? 1 : -1);
    bits.insert(bits.end(), {1, 1, 1, -1, -1, 1});
    const std::vector<double> x = nrz(bits, 4);
    for (size_t i = 0; i < x.size(); ++i) {
        ++m->count;
        const double b = get_patdep_boost(m.get(), x[i]);
        const size_t bit = i / 4;
        const double want = bit == 103 || (bit == 104 && i % 4 == 0) ? -0.3
                            : bit == 105 ? 0.2
                                         : 0.0;
        ASSERT_NEAR(b, want, 1e-15) << "sample " << i;
    }
    ASSERT_NE(m->mid, nullptr);
    EXPECT_EQ(*m->mid, 0.0);
}

// The reference of the decision test is the input at the last decision, 0.0 before the first:
// a decision needs the state of the sample to differ from that reference's once more than the
// sampling phase (spb/2) has passed, whatever the samples in between did.
TEST(TxBoost, DecisionsAgainstTheInputAtTheLastDecision)
{
    struct Case {
        const char *name;
        double low, high;            // the two levels; the first 100 bits alternate, low first
        std::vector<double> after;   // samples after the measured bits, 8 per bit
        std::vector<double> want;    // their boosts
    };
    const std::vector<double> L(8, -1.0), H(8, 1.0), Z(8, 0.0), O(8, 1.0);
    auto cat = [](std::initializer_list<std::vector<double>> parts) {
        std::vector<double> v;
        for (const auto &p : parts)
            v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    auto held = [](double v, size_t n) { return std::vector<double>(n, v); };
    // A two-sample dip after a decision: the change back comes within the sampling phase, so the
    // sample-to-sample change is never tested; the decision follows at the first test after it,
    // its run the one low bit just before.
    const std::vector<double> dip = cat({H, H, {-1, -1}, held(1.0, 6 + 24)});
    const std::vector<double> dipboost =
        cat({held(0.0, 16), held(-0.3, 5), held(0.1, 9), held(0.0, 18)});
    // Levels 0 and 1: the reference 0.0 lies below the mid level 0.5, so low bits after the
    // measurement decide nothing; the first high bit decides, after a run of two low bits.
    const std::vector<double> rise = cat({Z, Z, O, O});
    const std::vector<double> riseboost = cat({Z, Z, held(0.2, 9), held(0.0, 7)});
    const Case cases[] = {
        {"a change within the sampling phase", -1.0, 1.0, dip, dipboost},
        {"the reference 0.0 below the mid level", 0.0, 1.0, rise, riseboost},
    };
    for (const Case &c : cases) {
        Config cfg = boost3(0);
        cfg.dt = 1.0;
        cfg.bit_time = 8.0;
        Inst m = make(cfg);
        std::vector<double> x;
        for (int b = 0; b < kMeasuredBits; ++b)
            x.insert(x.end(), 8, b % 2 ? c.high : c.low);
        x.insert(x.end(), c.after.begin(), c.after.end());
        ASSERT_EQ(c.want.size(), c.after.size()) << c.name;
        for (size_t i = 0; i < x.size(); ++i) {
            ++m->count;
            const double b = get_patdep_boost(m.get(), x[i]);
            const double want = i < 800 ? 0.0 : c.want[i - 800];
            ASSERT_NEAR(b, want, 1e-15) << c.name << ", sample " << i;
        }
    }
}

// A sample inside the middle band gets no boost, but the boost decided is held for the samples
// after it that lie outside the band, until the hold time has passed.
TEST(TxBoost, MiddleBandSamplesAreNotBoostedButKeepTheBoost)
{
    Inst m = make(boost3(0));
    std::vector<int> bits;
    for (int i = 0; i < kMeasuredBits; ++i)
        bits.push_back(i % 2 ? 1 : -1);
    bits.insert(bits.end(), {-1, -1, -1, 1, 1, 1});
    std::vector<double> x = nrz(bits, 4);
    const size_t change = 103 * 4;       // first sample of the change to +1
    x[change + 1] = 0.2;                 // inside [-0.5, 0.5)
    x[change + 2] = -0.5;                // the band's lower edge is inside
    x[change + 3] = 0.5;                 // its upper edge is outside
    std::vector<double> got;
    for (double v : x) {
        ++m->count;
        got.push_back(get_patdep_boost(m.get(), v));
    }
    EXPECT_NEAR(got[change], 0.3, 1e-15);
    EXPECT_EQ(got[change + 1], 0.0);
    EXPECT_EQ(got[change + 2], 0.0);
    EXPECT_NEAR(got[change + 3], 0.3, 1e-15);
    EXPECT_NEAR(got[change + 4], 0.3, 1e-15); // hold: spb samples after the decision
    EXPECT_EQ(got[change + 5], 0.0);
    EXPECT_EQ(m->boost, 0.0);
}

// With max_boost 0 or boost_states 0 the waveform passes through the filter only: bit for bit
// what an instance without boost parameters gives.
TEST(TxBoost, OffIsBitIdenticalToNoBoost)
{
    const std::vector<double> x = waveform(500, 4, 21);
    const Schedule s = {130, 1, 0, 977};
    Config off;
    Inst base = make(off);
    const std::vector<double> want = run(base.get(), x, s);
    Config zero_boost = off, zero_states = off, negative = off;
    zero_boost.boost_states = 3;
    zero_states.max_boost = 0.3;
    negative.boost_states = 3;
    negative.max_boost = -0.3;
    for (const Config &c : {zero_boost, zero_states, negative}) {
        Inst m = make(c);
        EXPECT_FALSE(isboost(m.get()));
        EXPECT_EQ(run(m.get(), x, s), want);
        EXPECT_EQ(m->history, nullptr);
        EXPECT_EQ(m->count, 0);
    }
}

TEST(TxBoost, StatesAndLevels)
{
    EXPECT_EQ(getstate(0.0, 0.0), 1);
    EXPECT_EQ(getstate(-1e-300, 0.0), -1);
    EXPECT_EQ(getstate(NAN, 0.0), -1);
    EXPECT_EQ(getstate(5.0, NAN), -1);

    Config c;
    c.max_boost = 0.3;
    c.boost_states = 3;
    Inst m = make(c);
    EXPECT_EQ(getvmeas(nullptr, 1, 0.0), nullptr);
    // Levels 0.2 .. 1.4 over the 400 measured samples; the 401st ends the measurement.
    for (int64_t i = 1; i <= 400; ++i)
        EXPECT_EQ(getvmeas(m.get(), i, i == 7 ? 1.4 : i == 9 ? 0.2 : 0.6), nullptr);
    double *mid = getvmeas(m.get(), 401, 100.0);
    ASSERT_NE(mid, nullptr);
    EXPECT_DOUBLE_EQ(*mid, 0.8);
    EXPECT_DOUBLE_EQ(m->band_lo, 0.5);
    EXPECT_DOUBLE_EQ(m->band_hi, 1.1);
    EXPECT_EQ(m->phase, 2);
    EXPECT_EQ(m->hold, 4);
    EXPECT_EQ(getvmeas(m.get(), 402, -7.0), mid);
    EXPECT_DOUBLE_EQ(*mid, 0.8);
}

} // namespace
