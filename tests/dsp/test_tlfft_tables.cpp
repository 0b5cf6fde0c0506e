/*
 * Checks transforms of tables whose first column is a time or frequency axis, and the completion
 * of a spectrum from its real part. A signal column corresponds to a pair of real and imaginary
 * columns, and N samples correspond to N/2 frequency rows without the Nyquist bin. That missing
 * bin shapes the inverse, round-trip and completion expectations, which come from worked numbers,
 * numpy or the original signal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfft.h"
#include "tlobj_cxx.h"

namespace {

using mxfixture::column;
using mxfixture::real;

TEST(RealFftTable, ForwardOfATimeTable)
{
    // Eight samples 0.5 apart give a frequency step of 1/(8 * 0.5) = 0.25 and four rows, ending
    // below the Nyquist frequency 1. The forward sum is unscaled, so the ones add up to 8.
    std::vector<double> t = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5};
    auto tbl = real({t, std::vector<double>(8, 1.0)});
    tl::owned<tlmx> f(tlfft_mxtblrealfft(tbl.get(), 1));
    ASSERT_TRUE(f);
    EXPECT_EQ(tlmx_colsize(f.get()), 3);
    EXPECT_EQ(column(f.get(), 0), (std::vector<double>{0, 0.25, 0.5, 0.75}));
    EXPECT_EQ(column(f.get(), 1), (std::vector<double>{8, 0, 0, 0}));
    EXPECT_EQ(column(f.get(), 2), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(tlfft_mxtblrealfft(nullptr, 1), nullptr);
}

// The inverse against numpy.fft.irfft with the one-sided packing's rules: bin 0 real part only,
// the Nyquist bin 0, scaled by 1/(2R); time step 1/(2 * span).
TEST(RealFftTable, InverseMatchesIrfft)
{
    std::mt19937 rng(3);
    std::normal_distribution<double> g;
    for (int64_t r : {2, 4, 5, 64, 1000}) {
        std::vector<double> f, re, im, re2, im2;
        for (int64_t k = 0; k < r; ++k) {
            f.push_back(static_cast<double>(k));
            re.push_back(g(rng));
            im.push_back(g(rng));
            re2.push_back(g(rng));
            im2.push_back(g(rng));
        }
        // One axis and two real/imaginary pairs go in, so one time axis and two signals come out.
        auto tbl = real({f, re, im, re2, im2});
        tl::owned<tlmx> t(tlfft_mxtblrealfft(tbl.get(), -1));
        ASSERT_TRUE(t) << r;
        ASSERT_EQ(tlmx_rowsize(t.get()), 2 * r);
        ASSERT_EQ(tlmx_colsize(t.get()), 3);
        // The step follows from the span r - 1, not from the row count: r = 5 gives 1/8, not 1/10.
        EXPECT_NEAR(tlmx_val(t.get(), 1, 0), 1.0 / (2.0 * static_cast<double>(r - 1)), 1e-15);
        // The appended zero is the Nyquist bin; irfft needs r + 1 bins for 2r samples.
        std::vector<double> want = oracle::run(
            "re=np.array(" + oracle::list(re) + ");im=np.array(" + oracle::list(im) +
            ");re2=np.array(" + oracle::list(re2) + ");im2=np.array(" + oracle::list(im2) + R"()
out=[]
for a,b in ((re,im),(re2,im2)):
    X=a+1j*b; X[0]=X[0].real; X=np.concatenate([X,[0]])
    out+=list(np.fft.irfft(X, 2*len(a)))
print(' '.join(repr(float(x)) for x in out)))");
        ASSERT_EQ(want.size(), static_cast<size_t>(4 * r));
        // The oracle lists the whole first signal before the second, so for r = 5 sample 3 of the
        // second is at 10 + 3 = 13.
        for (int64_t c = 0; c < 2; ++c)
            for (int64_t i = 0; i < 2 * r; ++i)
                EXPECT_NEAR(tlmx_val(t.get(), i, c + 1), want[static_cast<size_t>(c * 2 * r + i)], 1e-13)
                    << r << " " << c << " " << i;
    }
    // A single row spans no frequencies: no time axis can be made.
    auto one = real({{0.0}, {1.0}, {0.0}});
    EXPECT_EQ(tlfft_mxtblrealfft(one.get(), -1), nullptr);
}

TEST(RealFftTable, ForwardThenInverseGivesTheSignalBack)
{
    std::vector<double> t, x;
    for (int i = 0; i < 256; ++i) {
        t.push_back(i * 1e-12);
        x.push_back(std::exp(-0.05 * i) * std::sin(0.3 * i));
    }
    auto tbl = real({t, x});
    tl::owned<tlmx> f(tlfft_mxtblrealfft(tbl.get(), 1));
    ASSERT_TRUE(f);
    tl::owned<tlmx> back(tlfft_mxtblrealfft(f.get(), -1));
    ASSERT_TRUE(back);
    ASSERT_EQ(tlmx_rowsize(back.get()), 256);
    // The Nyquist bin is not carried: compare with the signal less its alternating component.
    double nyq = 0;
    // The alternating sum is the Nyquist bin. Divided by N = 256 it is the amplitude of the +1, -1
    // component that the round trip loses.
    for (int i = 0; i < 256; ++i)
        nyq += (i % 2 ? -1 : 1) * x[static_cast<size_t>(i)];
    nyq /= 256;
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(tlmx_val(back.get(), i, 1), x[static_cast<size_t>(i)] - nyq * (i % 2 ? -1 : 1), 1e-14);
}

TEST(InverseTableFft, FlatSpectrumRotatedIsACentredImpulse)
{
    const int64_t r = 16;
    // A spectrum of ones is an impulse at sample 0, which the rotation moves to the middle, n / 2.
    std::vector<double> f, re(r, 1.0), im(r, 0.0);
    for (int64_t k = 0; k < r; ++k)
        f.push_back(static_cast<double>(k) * 1e9);
    auto tbl = real({f, re, im});
    tl::owned<tlmx> t(tlfft_mxtblifft_rot(tbl.get(), 1));
    ASSERT_TRUE(t);
    ASSERT_EQ(tlmx_colsize(t.get()), 2);
    const int64_t n = tlmx_rowsize(t.get());
    double total = 0, top = 0;
    int64_t at = -1;
    for (int64_t i = 0; i < n; ++i) {
        double v = tlmx_val(t.get(), i, 1);
        total += v;
        // The strict comparison keeps the first of equal peaks; an all-zero result leaves at as -1
        // and fails the check.
        if (std::fabs(v) > top) {
            top = std::fabs(v);
            at = i;
        }
    }
    EXPECT_EQ(at, n / 2);
    // The samples of a scaled inverse add up to bin 0, which is 1 here.
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_EQ(tlfft_mxtblifft_rot(nullptr, 1), nullptr);
}

// Completion by the sign function: the imaginary part of a causal response's spectrum follows
// from its real part.
TEST(Hilbert, SignFunctionCompletionOfACausalResponse)
{
    // h = [1, 0.5, -0.5, 0, ...] of N = 16 samples: its spectrum's real part determines the rest.
    const int64_t n = 16, r = n / 2;
    // The second half of h stays zero. This causality is what lets the real part alone determine
    // the imaginary part.
    std::vector<double> h(n, 0.0);
    h[0] = 1.0;
    h[1] = 0.5;
    h[2] = -0.5; // no Nyquist content: the one-sided form does not carry it
    // rfft yields nine bins and the slice drops the Nyquist one, which is 1 - 0.5 - 0.5 = 0 for
    // this h. The eight real parts come first, then the eight imaginary parts.
    std::vector<double> want = oracle::run("h=np.array(" + oracle::list(h) + R"()
X=np.fft.rfft(h)[:-1]
print(' '.join(repr(float(x)) for x in np.concatenate([X.real, X.imag]))))");
    ASSERT_EQ(want.size(), static_cast<size_t>(2 * r));
    // The imaginary column is filled with 7 so that any use of it would show in the result.
    std::vector<double> re(want.begin(), want.begin() + r), garbage(r, 7.0);
    auto m = real({re, garbage});
    tl::owned<tlmx> c(_tlfft_mxhilbert_get_realorimag(m.get(), 0, nullptr, 0));
    ASSERT_TRUE(c);
    for (int64_t k = 0; k < r; ++k) {
        // The given real part must come through unchanged, so it is compared exactly; only the
        // computed part has a tolerance. At k = 4 the bin is 1.5-0.5j.
        EXPECT_EQ(tlmx_val(c.get(), k, 0), re[static_cast<size_t>(k)]);
        EXPECT_NEAR(tlmx_val(c.get(), k, 1), want[static_cast<size_t>(r + k)], 1e-13) << k;
    }
    EXPECT_EQ(_tlfft_mxhilbert_get_realorimag(m.get(), 0, "hanning", 2 * r), nullptr);
}

} // namespace
