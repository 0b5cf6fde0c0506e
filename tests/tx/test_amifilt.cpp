// The transmitter's sample-domain filters against scipy's lfilter and closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "amifilt.h"
#include "amifilt_cxx.h"
#include "pyoracle.h"
#include "tlmem.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

using Mx = tl::owned<tlmx>;

// The fixed seed makes this repeatable: calling it again with the same n and seed gives the same
// samples, so a test can print them into the oracle script and later rebuild them as the filter's
// input.
std::vector<double> noise(size_t n, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> d;
    std::vector<double> v(n);
    for (double &x : v)
        x = d(gen);
    return v;
}

Mx column(const std::vector<double> &v)
{
    return Mx(a2mx(v.data(), static_cast<int64_t>(v.size()), 1));
}

// Flattens m column after column, the order a2mx reads. The array from mx2a belongs to the caller,
// so it is copied and then released with tlfree. m must not be null, since mx2a then gives no
// array to copy from.
std::vector<double> values(tlmx *m)
{
    double *a = mx2a(m);
    std::vector<double> v(a, a + tlmx_rowsize(m) * tlmx_colsize(m));
    tlfree(a);
    return v;
}

using oracle::peak;

void expect_close(const std::vector<double> &got, const std::vector<double> &want, double tol,
                  const std::string &what)
{
    // The sizes are checked first because the loop indexes want by got's length. A failed ASSERT
    // here leaves only this helper; the calling test carries on with its next statement.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol) << what << ", sample " << i;
}

// Taps spread k samples apart, as lfilter's coefficient arrays: b[0], 0 x (k-1), b[1], ...
const char *kSpread = R"(
def spread(t, k, lead):
    out = np.zeros(len(t) * max(k, 1) + 1)
    out[0] = lead
    for i, v in enumerate(t):
        out[(i + (1 if lead else 0)) * k] += v
    return out
)";

TEST(TxFilters, ForwardAndFeedbackTapsMatchLfilter)
{
    struct Case { std::vector<double> b, a; int64_t k; int64_t n; };
    const Case cases[] = {
        {{-0.2, 0.6, -0.2}, {}, 8, 100},   // the transmitter's FIR, taps one bit apart
        {{0.5, 0.3}, {}, 1, 40},
        {{}, {0.4, -0.1}, 3, 60},          // feedback only
        {{0.7, 0.2, 0.1}, {0.3}, 5, 90},   // both: the FIR, then the recursion on its output
        {{1.0, 2.0}, {0.5}, 200, 50},      // spacing beyond the samples: only tap 0 acts
    };
    // One oracle run for every case: its outputs one after the other.
    std::string py = kSpread;
    for (const Case &c : cases) {
        // Must use the same length and seed as the input rebuilt in the checking loop below, or
        // the two sides would filter different samples.
        py += "x = np.array(" + oracle::list(noise(static_cast<size_t>(c.n), 7)) + ")\n";
        py += "k = " + std::to_string(c.k) + "\n";
        // With lead 0, tap i lands at index i * k, and [:-1] drops the spare last element: three
        // taps at k = 8 give 24 coefficients, with the taps at 0, 8 and 16.
        if (!c.b.empty())
            py += "x = scipy.signal.lfilter(spread(" + oracle::list(c.b) +
                  ", k, 0)[:-1], [1.0], x)\n";
        // With lead 1, the feedback taps follow lfilter's leading 1: {0.4, -0.1} at k = 3 becomes
        // 1, 0, 0, 0.4, 0, 0, -0.1, so y[n] = x[n] - 0.4 y[n-3] + 0.1 y[n-6]. This line comes
        // after the FIR's because it takes the x that the FIR has already replaced.
        if (!c.a.empty())
            py += "x = scipy.signal.lfilter([1.0], spread(" + oracle::list(c.a) + ", k, 1), x)\n";
        py += "print(' '.join(map(repr, x.tolist())))\n";
    }
    oracle::Numbers all(oracle::run(py));
    for (const Case &c : cases) {
        // The outputs are taken in the order they were printed, so both loops must walk the cases
        // alike.
        const std::vector<double> want = all.take(static_cast<size_t>(c.n));
        ASSERT_EQ(want.size(), static_cast<size_t>(c.n));
        std::vector<double> y = noise(static_cast<size_t>(c.n), 7);
        EXPECT_EQ(amiutl_filtfwdbwd(y.data(), c.n, c.b.empty() ? nullptr : c.b.data(),
                                    static_cast<int64_t>(c.b.size()),
                                    c.a.empty() ? nullptr : c.a.data(),
                                    static_cast<int64_t>(c.a.size()), c.k),
                  1);
        // The filter worked in place, so y now holds its output. The tolerance scales with the
        // largest expected value, making it relative to the signal.
        expect_close(y, want, 1e-12 * peak(want), "k " + std::to_string(c.k));
    }
}

TEST(TxFilters, BadArgumentsChangeNothing)
{
    std::vector<double> x = {1, 2, 3, 4};
    const std::vector<double> before = x;
    const double b[] = {0.5, 0.5};
    EXPECT_EQ(amiutl_filtfwdbwd(x.data(), 4, nullptr, 0, nullptr, 0, 1), 0); // no taps at all
    EXPECT_EQ(amiutl_filtfwdbwd(nullptr, 4, b, 2, nullptr, 0, 1), 0);
    EXPECT_EQ(amiutl_filtfwdbwd(x.data(), 4, b, 2, nullptr, 0, -1), 0);    // would read ahead
    EXPECT_EQ(amiutl_filtfwdbwd(x.data(), 4, nullptr, 0, b, 2, -3), 0);
    EXPECT_EQ(srfilt(x.data(), -1, b, 2, 1), 0);
    EXPECT_EQ(srfiltbwd(x.data(), 4, b, -2, 1), 0);
    // One comparison covers all the refused calls above, since those given samples share x.
    EXPECT_EQ(x, before);
    // Zero samples is a success with nothing to do, unlike the negative count refused above.
    EXPECT_EQ(srfilt(x.data(), 0, b, 2, 1), 1);
    // A spacing so large that k * i overflows still reads only tap 0.
    EXPECT_EQ(srfilt(x.data(), 4, b, 2, INT64_MAX), 1);
    EXPECT_EQ(srfiltbwd(x.data(), 4, b, 2, INT64_MAX), 1);
    // srfilt halved the samples through tap 0. The first feedback tap already looks k samples
    // back, so srfiltbwd found nothing to subtract and left the halved values alone.
    EXPECT_EQ(x, (std::vector<double>{0.5, 1, 1.5, 2}));
}

// h_i = (dt/rc) exp(-i dt/rc): the first n samples of the convolution, kept with its DC gain
// (dt/rc) / (1 - exp(-dt/rc)) rather than 1.
TEST(TxFilters, RcRollOffIsTheConvolutionWithItsClosedForm)
{
    const double dt = 1e-12;
    struct Case { double rc; int64_t n; };
    // rc equal to dt is the smallest time constant accepted, and the last case filters a single
    // sample.
    const Case cases[] = {{1e-12, 300}, {10e-12, 3000}, {37.5e-12, 5000}, {5e-12, 1}};
    // Adds a square wave, 100 samples at +1 and 100 at -1, to the noise, so the input also has
    // long steady stretches in which the roll-off can settle.
    auto input = [](int64_t n) {
        std::vector<double> x = noise(static_cast<size_t>(n), 3);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += i % 200 < 100 ? 1.0 : -1.0;
        return x;
    };
    std::string py;
    // Cutting h to the length of x loses nothing, because the first len(x) outputs use no later
    // coefficient.
    for (const Case &c : cases)
        py += "x = np.array(" + oracle::list(input(c.n)) + ")\ndt, rc = " +
              oracle::list({dt, c.rc}) +
              "\nh = dt / rc * np.exp(-np.arange(len(x)) * dt / rc)\n"
              "print(' '.join(map(repr, scipy.signal.fftconvolve(x, h)[:len(x)].tolist())))\n";
    oracle::Numbers all(oracle::run(py));
    for (const Case &c : cases) {
        const std::vector<double> want = all.take(static_cast<size_t>(c.n));
        ASSERT_EQ(want.size(), static_cast<size_t>(c.n));
        std::vector<double> y = input(c.n);
        EXPECT_EQ(rcfilt(y.data(), c.n, dt, c.rc), 1);
        expect_close(y, want, 1e-12 * peak(want), "rc " + std::to_string(c.rc));
    }

    std::vector<double> one(4000, 1.0);
    ASSERT_EQ(rcfilt(one.data(), 4000, dt, 10e-12), 1);
    // For dt/rc = 0.1 the gain is about 1.0508. After 4000 samples the part still missing is of
    // the order of exp(-400), far below the tolerance.
    EXPECT_NEAR(one.back(), 0.1 / (1.0 - std::exp(-0.1)), 1e-12);
}

TEST(TxFilters, RcRollOffAppliesOnlyToATimeConstantOfOneSampleOrMore)
{
    const double dt = 1e-12;
    // Pairs of dt and rc. The first lies just under the accepted limit of rc = dt; the others are
    // zero, negative or NaN in either place.
    const double cases[][2] = {{dt, 0.99e-12}, {dt, 0.0}, {dt, -1e-12}, {dt, NAN},
                               {0.0, 1e-12}, {-dt, 1e-12}, {NAN, 1e-12}};
    for (const auto &c : cases) {
        std::vector<double> x = {1, 2, 3};
        EXPECT_EQ(rcfilt(x.data(), 3, c[0], c[1]), 0) << c[0] << " " << c[1];
        EXPECT_EQ(x, (std::vector<double>{1, 2, 3}));
    }
    std::vector<double> x = {1, 2, 3};
    EXPECT_EQ(rcfilt(nullptr, 3, dt, dt), 0);
    // An empty input is refused here, whereas srfilt reports success for one.
    EXPECT_EQ(rcfilt(x.data(), 0, dt, dt), 0);
}

// ffefilt runs the samples of every column as one sequence; getffepul filters the one-bit pulse
// and measures it.
TEST(TxFilters, EqualisedPulseAndItsEnergies)
{
    const std::vector<double> imp = noise(300, 11);
    const std::vector<double> taps = {-0.1, 0.7, -0.2};
    const int64_t spu = 8;
    Mx i = column(imp), t = column(taps);
    double main = 0, isi = 0;
    Mx y(getffepul(i.get(), t.get(), spu, spu, &main, &isi));
    ASSERT_NE(y, nullptr);
    // Convolving with spu ones turns the impulse into a one-bit pulse. The main energy sums
    // squared deviations from y[0] over the samples within spu/2 = 4 of the largest deviation,
    // clipped at the ends; the ISI is all the rest.
    std::vector<double> want = oracle::run(
        std::string(kSpread) + "x = np.array(" + oracle::list(imp) + ")\nspu = 8\n"
        "p = np.convolve(x, np.ones(spu))[:len(x)]\n"
        "y = scipy.signal.lfilter(spread(" + oracle::list(taps) + ", spu, 0)[:-1], [1.0], p)\n"
        "d = (y - y[0]) ** 2\ne = int(np.argmax(np.abs(y - y[0])))\n"
        "lo, hi = max(e - spu // 2, 0), min(e + spu // 2, len(y) - 1)\n"
        "m = d[lo:hi + 1].sum()\n"
        "print(' '.join(map(repr, y.tolist() + [m, d.sum() - m])))\n");
    ASSERT_EQ(want.size(), imp.size() + 2);
    // The two energies follow the samples in the oracle's output, so they are read before the
    // resize cuts them off.
    const double mw = want[imp.size()], iw = want[imp.size() + 1];
    want.resize(imp.size());
    expect_close(values(y.get()), want, 1e-12 * peak(want), "pulse");
    EXPECT_NEAR(main, mw, 1e-12 * mw);
    EXPECT_NEAR(isi, iw, 1e-12 * iw);

    // Two columns are one sequence: the second column continues the first.
    Mx two(a2mx(imp.data(), 150, 2));
    Mx f(ffefilt(two.get(), t.get(), 4));
    std::vector<double> seq = imp;
    srfilt(seq.data(), 300, taps.data(), 3, 4);
    ASSERT_EQ(tlmx_colsize(f.get()), 2);
    // Compared exactly, not within a tolerance. The second column's first sample is index 150 of
    // the sequence, so its later taps read samples 146 and 142 from the first column.
    EXPECT_EQ(values(f.get()), seq);
    EXPECT_EQ(ffefilt(nullptr, t.get(), 4), nullptr);
    EXPECT_EQ(ffefilt(two.get(), t.get(), -1), nullptr);
    EXPECT_EQ(getffepul(nullptr, t.get(), 4, 4, &main, &isi), nullptr);
}

TEST(TxFilters, ArrayCopies)
{
    const std::vector<double> v = {1, 2, 3, 4, 5, 6};
    // Element (r, c) comes from v[3 * c + r], so (0, 1) is v[3] = 4.
    Mx m(a2mx(v.data(), 3, 2));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(tlmx_val(m.get(), 2, 0), 3);
    EXPECT_EQ(tlmx_val(m.get(), 0, 1), 4);
    EXPECT_EQ(values(m.get()), v);
    Mx c(a2mxcol(v.data(), 3, 2, 1));
    EXPECT_EQ(values(c.get()), (std::vector<double>{4, 5, 6}));
    // Column indices run from 0 to 1 here; 2 and -1 lie just outside.
    EXPECT_EQ(a2mxcol(v.data(), 3, 2, 2), nullptr);
    EXPECT_EQ(a2mxcol(v.data(), 3, 2, -1), nullptr);
    EXPECT_EQ(a2mx(nullptr, 3, 2), nullptr);
    EXPECT_EQ(a2mx(v.data(), 0, 2), nullptr);
    EXPECT_EQ(mx2a(nullptr), nullptr);
    // A sparse matrix is read without making its absent elements.
    Mx s(tlmx_new(3, 3, 0, nullptr));
    tlmx_installr(s.get(), 1, 2, 9.0);
    double *a = mx2a(s.get());
    // Row 1, column 2 of a 3-row matrix lands at 2 * 3 + 1 = 7; elements never installed read as
    // 0.
    EXPECT_EQ(a[7], 9.0);
    EXPECT_EQ(a[0], 0.0);
    tlfree(a);
}

} // namespace
