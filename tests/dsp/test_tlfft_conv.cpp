/*
 * Checks the FFT convolution, filter and deconvolution calls against hand-worked rows, scipy and a
 * time-domain result. Fixture columns go into a call, and the returned matrix is compared column
 * by column within a rounding tolerance. The row count matters as much as the values, because the
 * calls differ in how far they pad: Lx + Lh - 1 rows, Lx + Lh, or a power of two. The last tests
 * cover refused inputs and the product of packed spectra held in bare arrays.
 */
#include <gtest/gtest.h>

#include <string>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfft.h"

namespace {

using namespace mxfixture;

TEST(FftConv, WorkedExampleModes)
{
    Mx x = real({{1, 2, 3}}), h = real({{1, 1}});
    // The full result is [1, 2+1, 3+2, 3]. Mode 1 keeps its first 3 rows, the length of x; mode 2
    // keeps 3 rows from (3+2-1)/2 - 3/2 = 1. Mode -7 must act as mode 2, not be refused.
    const struct {
        int64_t mode;
        Col want;
    } cases[] = {{0, {1, 3, 5, 3}}, {1, {1, 3, 5}}, {2, {3, 5, 3}}, {-7, {3, 5, 3}}};
    for (const auto &c : cases) {
        Mx y(tlfft_mxconv(x.get(), h.get(), c.mode));
        SCOPED_TRACE(c.mode);
        expect_columns(y.get(), {c.want}, 1e-14);
        EXPECT_FALSE(tlmx_IsCmplx(y.get()));
    }
}

TEST(FftConv, ModesMatchScipyForSeveralColumns)
{
    const Col x0 = ramp(37, 0.3, 0.1), x1 = ramp(37, 1.1, 0.7);
    const Col h0 = ramp(11, 0.5, 0.2), h1 = ramp(11, 0.05, 1.3);
    Mx x = real({x0, x1}), h = real({h0, h1});
    // The centred part starts at 47//2 - 37//2 = 5. Both halves are floored before subtracting,
    // which a shortcut such as (Lh - 1)//2 would not match for an even Lh.
    const std::string py = "from scipy.signal import fftconvolve\n"
                           "xs = [" + oracle::list(x0) + ", " + oracle::list(x1) + "]\n"
                           "hs = [" + oracle::list(h0) + ", " + oracle::list(h1) + "]\n"
                           "for x, h in zip(xs, hs):\n"
                           "    y = fftconvolve(x, h)\n"
                           "    f = (len(x) + len(h) - 1)//2 - len(x)//2\n"
                           "    print(*y, *y[:len(x)], *y[f:f+len(x)])\n";
    const std::vector<double> want = oracle::run(py);
    ASSERT_EQ(want.size(), size_t(2 * (47 + 37 + 37)));
    size_t at = 0;
    // Column outside, mode inside: the order in which the script prints. The offset moves on by
    // the rows actually returned, so a wrong length also upsets the comparisons after it.
    for (int64_t c = 0; c < 2; ++c)
        for (int64_t mode : {0, 1, 2}) {
            Mx y(tlfft_mxconv(x.get(), h.get(), mode));
            ASSERT_NE(y, nullptr);
            const size_t n = size_t(tlmx_rowsize(y.get()));
            expect_near(column(y.get(), c), Col(want.begin() + long(at), want.begin() + long(at + n)),
                        1e-12);
            at += n;
        }
}

TEST(FftConv, ComplexConvolutionMatchesScipy)
{
    Mx x = cmplx({{{1, 2}, {0, -1}, {3, 0.5}, {2, 2}, {-1, 0}}});
    Mx h = cmplx({{{0.5, -1}, {2, 0}, {0, 1}}});
    Mx y(tlfft_mxconv(x.get(), h.get(), 0));
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(tlmx_IsCmplx(y.get()));
    const auto want = oracle::run("from scipy.signal import fftconvolve\n"
                                  "y = fftconvolve([1+2j, -1j, 3+0.5j, 2+2j, -1], [0.5-1j, 2, 1j])\n"
                                  "for v in y: print(v.real, v.imag)\n");
    const auto got = ccolumn(y.get(), 0);
    ASSERT_EQ(got.size() * 2, want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LT(std::abs(got[i] - cd(want[2 * i], want[2 * i + 1])), 1e-13) << i;
}

TEST(FftConv, CircularAndLinearLengths)
{
    Mx x = real({{1, 0, 0, 1}}), h = real({{1, 1, 0, 0}});
    // At equal lengths the third argument decides. With 0 the product x[3]*h[1] wraps round to row
    // 0, giving 1 + 1 = 2; with 1 it lands in row 4 of 8.
    Mx circ(tlzfft_filt(x.get(), h.get(), 0, 0));
    expect_columns(circ.get(), {{2, 1, 0, 1}}, 1e-15);
    Mx lin(tlzfft_filt(x.get(), h.get(), 1, 0));
    expect_columns(lin.get(), {{1, 1, 0, 1, 1, 0, 0, 0}}, 1e-15);

    Mx a = real({{1, 2, 3}}), b = real({{1, 1}});
    Mx lin2(tlzfft_filt(a.get(), b.get(), 0, 0)); // unequal lengths: linear over Lx + Lh
    expect_columns(lin2.get(), {{1, 3, 5, 3, 0}}, 1e-14);
    Mx padded(tlzfft_filt2(a.get(), b.get(), 0));
    expect_columns(padded.get(), {{1, 3, 5, 3, 0, 0, 0, 0}}, 1e-14);
    Mx filt(tlfft_mxfilt(a.get(), b.get(), 0, 0));
    expect_columns(filt.get(), {{1, 3, 5, 3, 0, 0, 0, 0}}, 1e-14);
}

TEST(FftConv, DeconvolutionUndoesConvolution)
{
    const Col xs = ramp(20, 0.7, 0.4);
    // The taps after the first sum to 0.75, so the spectrum's magnitude stays at or above 0.25 and
    // the division magnifies rounding little.
    Mx x = real({xs}), h = real({{1, 0.5, 0.25}}); // no zero in its spectrum
    Mx y(tlfft_mxconv(x.get(), h.get(), 0));
    Mx back(tlfft_mxconvordeconv(y.get(), h.get(), 1, 1));
    Col want = xs;
    want.resize(22, 0.0);
    expect_columns(back.get(), {want}, 1e-12);
}

TEST(FftConv, ToeplitzReferenceAgreesWithFft)
{
    Mx x = real({ramp(9, 0.2, 0.3), ramp(9, 0.9, 0.1)}), h = real({ramp(4, 1.0, 0.5), ramp(4, 0.1, 0.8)});
    Mx td(tlfft_mxfilt_t(x.get(), h.get(), 1)), fd(tlfft_mxfilt_t(x.get(), h.get(), 0));
    ASSERT_NE(td, nullptr);
    ASSERT_EQ(tlmx_rowsize(td.get()), 13);
    expect_columns(fd.get(), {column(td.get(), 0), column(td.get(), 1)}, 1e-13);
    // Lx + Lh = 13 is one row more than the convolution's 12, so no product reaches row 12 and the
    // time-domain result must be exactly zero there.
    EXPECT_NEAR(tlmx_val(td.get(), 12, 0), 0.0, 0.0);
}

TEST(FftConv, FrequencyDomainProductDividesSecondByFirst)
{
    Mx x = cmplx({{{2, 0}, {0, 1}}}), h = cmplx({{{4, 2}, {1, 0}, {5, 5}}});
    Mx mul(tlfft_mxfilt(x.get(), h.get(), 0, 1));
    ASSERT_NE(mul, nullptr);
    ASSERT_EQ(tlmx_rowsize(mul.get()), 8); // P(2 + 3)
    const auto p = ccolumn(mul.get(), 0);
    EXPECT_EQ(p[0], cd(8, 4));
    EXPECT_EQ(p[1], cd(0, 1));
    EXPECT_EQ(p[2], cd(0, 0)); // x is zero-padded
    // h over x: (4+2j)/2 = 2+j and 1/j = -j. Rows from 2 on are left out because the padded
    // divisor x is zero there.
    Mx div(tlfft_mxfilt(x.get(), h.get(), 1, 1));
    const auto q = ccolumn(div.get(), 0);
    EXPECT_EQ(q[0], cd(2, 1));
    EXPECT_EQ(q[1], cd(0, -1));
}

TEST(FftConv, NoneForMixedRealAndComplexDifferingColumnsOrNull)
{
    // r1 and r2 differ in column count, and c1 beside r1 mixes complex with real. Their unequal
    // row counts are no reason for refusal.
    Mx r1 = real({{1, 2, 3}}), r2 = real({{1, 2}, {3, 4}}), c1 = cmplx({{{1, 1}, {2, 0}}});
    EXPECT_EQ(tlzfft_filt(c1.get(), r1.get(), 1, 0), nullptr);
    EXPECT_EQ(tlzfft_filt(r1.get(), r2.get(), 1, 0), nullptr);
    EXPECT_EQ(tlfft_mxfilt(r1.get(), r2.get(), 0, 1), nullptr);
    EXPECT_EQ(tlfft_mxfilt_t(r1.get(), r2.get(), 1), nullptr);
    EXPECT_EQ(tlfft_mxconv(r1.get(), c1.get(), 0), nullptr);
    EXPECT_EQ(tlfft_mxconv(nullptr, r1.get(), 0), nullptr);
    EXPECT_EQ(tlzfft_filt2(r1.get(), nullptr, 0), nullptr);
}

TEST(FftConv, PackedSpectrumProduct)
{
    // n = 5: element 0 real, two complex pairs; n = 4: element 0, one pair, element 3 real.
    const double a5[] = {2, 1, 2, 3, -1}, b5[] = {3, 0, 1, 2, 2};
    double c5[5];
    // The pairs multiply as complex numbers: (1+2j)*j = -2+j and (3-j)*(2+2j) = 8+4j.
    _tlzfft_dfftconvolve(a5, b5, c5, 5, 0);
    EXPECT_EQ(std::vector<double>(c5, c5 + 5), (std::vector<double>{6, -2, 1, 8, 4}));
    const double a4[] = {2, 1, 2, 3}, b4[] = {4, 0, 1, 6};
    double c4[4];
    // With the last argument 1 the first array is divided by the second, the reverse of
    // tlfft_mxfilt. Element 3 stands alone: 3/6 = 0.5.
    _tlzfft_dfftconvolve(a4, b4, c4, 4, 1);
    EXPECT_DOUBLE_EQ(c4[0], 0.5);
    EXPECT_DOUBLE_EQ(c4[1], 2.0);  // (1 + 2j) / j = 2 - j
    EXPECT_DOUBLE_EQ(c4[2], -1.0);
    EXPECT_DOUBLE_EQ(c4[3], 0.5);
}

} // namespace
