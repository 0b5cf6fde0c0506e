/*
 * Checks the calls that change the bin spacing or the frequency range of a one-sided spectrum, by
 * redoing each change on the time function in numpy. The spectrum is a bare pair of real and
 * imaginary columns, or a table with a frequency axis in front. The reference scripts start from
 * the same time function and print all real parts before all imaginary parts, so each result is
 * split at half its length.
 */
#include <gtest/gtest.h>

#include <string>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfft.h"

namespace {

using namespace mxfixture;

// One-sided spectrum of R = 6 bins as a bare ri pair, and its time function in numpy.
const Col kRe = {2.0, 1.0, -0.5, 0.25, 0.1, -0.05}, kIm = {0.0, -1.0, 0.3, 0.2, -0.1, 0.02};

std::string time_function()
{
    // irfft needs 7 bins for N = 12 rows, so a zero is appended as the Nyquist bin that the 6-bin
    // form lacks. The script uses np without importing it, so oracle::run has to provide it.
    return "X = np.array(" + oracle::list(kRe) + ") + 1j*np.array(" + oracle::list(kIm) + ")\n"
           "N = 2*len(X)\nt = np.fft.irfft(np.r_[X, 0], N)\n";
}

TEST(FrequencyGrid, RefinementZeroExtendsTheTimeFunctionInItsMiddle)
{
    Mx m = real({kRe, kIm});
    // A factor of 2 gives a = 12 and 24 time rows, hence 12 bins. With 0.75, a = -3 leaves 9 time
    // rows: 4 from each end and a zero between them, hence 5 bins. A new factor must be exact in
    // the six decimals std::to_string writes.
    for (double x : {2.0, 1.5, 0.75, 0.5}) {
        Mx r(tlfft_mxrealfdinterpol(m.get(), x));
        ASSERT_NE(r, nullptr) << x;
        const auto want = oracle::run(time_function() +
                                      "x = " + std::to_string(x) + "\na = int(np.floor(N*(x - 1)))\n"
                                      "e = N if a > 0 else N + a\nz = np.zeros(N + a)\n"
                                      "z[:e//2] = t[:e//2]\nz[len(z) - e//2:] = t[N - e//2:]\n"
                                      "Y = np.fft.rfft(z)[:(len(z) + 1)//2]\nprint(*Y.real, *Y.imag)\n");
        const size_t n = want.size() / 2;
        expect_columns(r.get(), {Col(want.begin(), want.begin() + long(n)), Col(want.begin() + long(n), want.end())},
                       1e-13);
    }
    EXPECT_EQ(tlfft_mxrealfdinterpol(m.get(), 0.0), nullptr); // no rows left
    EXPECT_EQ(tlfft_mxrealfdinterpol(m.get(), -3.0), nullptr);
}

TEST(FrequencyGrid, WideningResamplesTheTimeFunction)
{
    Mx m = real({kRe, kIm});
    Mx r(tlfft_mxrealfdresample(m.get(), 2.0));
    ASSERT_NE(r, nullptr);
    // The 24 points lie at k*11/23, so the first and last samples keep their places. Halving makes
    // up for summing twice as many samples.
    const auto want = oracle::run(time_function() +
                                  "n = 2*N\ns = np.interp(np.arange(n)*(N - 1)/(n - 1), np.arange(N), t) / 2\n"
                                  "Y = np.fft.rfft(s)[:n//2]\nprint(*Y.real, *Y.imag)\n");
    const size_t n = want.size() / 2;
    expect_columns(r.get(), {Col(want.begin(), want.begin() + long(n)), Col(want.begin() + long(n), want.end())},
                   1e-13);
    EXPECT_EQ(tlfft_mxrealfdresample(m.get(), 0.0), nullptr);
    EXPECT_EQ(tlfft_mxrealfdresample(m.get(), 0.01), nullptr); // fewer than two time rows
}

TEST(FrequencyGrid, TableAxes)
{
    Mx tbl = real({{0, 1, 2, 3, 4, 5}, kRe, kIm});
    Mx fine(tlfft_mxtblrealfdinterpolate(tbl.get(), 2.0));
    ASSERT_NE(fine, nullptr);
    ASSERT_EQ(tlmx_rowsize(fine.get()), 12);
    // Refining keeps the axis end at 5 with a step of 5/11; widening below moves the end to 10
    // over the same 12 rows.
    EXPECT_NEAR(tlmx_val(fine.get(), 11, 0), 5.0, 1e-15);
    EXPECT_NEAR(tlmx_val(fine.get(), 1, 0), 5.0 / 11, 1e-15);
    Mx wide(tlfft_mxtblrealfdresample(tbl.get(), 2.0));
    ASSERT_EQ(tlmx_rowsize(wide.get()), 12);
    EXPECT_NEAR(tlmx_val(wide.get(), 11, 0), 10.0, 1e-14);

    Mx both(tlfft_mxtblrealfdresampleandinterpolate(tbl.get(), 2.0, 2.0));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(tlmx_rowsize(both.get()), 24);
    Mx copy(tlfft_mxtblrealfdresampleandinterpolate(tbl.get(), 1.0, 1.0));
    expect_columns(copy.get(), {{0, 1, 2, 3, 4, 5}, kRe, kIm}, 0);
    EXPECT_EQ(tlfft_mxtblrealfdresampleandinterpolate(tbl.get(), 0.0, 1.0), nullptr);
    EXPECT_EQ(tlfft_mxtblrealfdresampleandinterpolate(tbl.get(), 1.0, -1.0), nullptr);
}

} // namespace
