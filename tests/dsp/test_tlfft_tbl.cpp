/*
 * Exercises table-level Fourier transforms, impulse scaling and resampling on small tables whose
 * first column is the axis. A test builds a table column by column, passes it to the library, and
 * compares the result with values numpy computes through oracle::run, or with hand arithmetic
 * where that is short. The oracle prints its arrays one after another, so the checks slice one
 * flat list in the order of the print call. Further tests pin down the refusals, where the library
 * returns null or 0 instead of a table.
 */
#include <gtest/gtest.h>

#include <string>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfft.h"
#include "tlfft_internal.h"

namespace {

using namespace mxfixture;

TEST(TableFft, ForwardPaddingContinuesTheAxisWithZeros)
{
    // Six rows plus two zero rows make eight, which is also the next power of two, so both calls
    // must give the same spectrum.
    Mx tbl = real({axis(6, 0, 0.5), Col(6, 1.0)});
    Mx padded(tlfft_mxtblrealfftpad(tbl.get(), 1, 2)), to2n(tlfft_mxtblrealfft2n(tbl.get(), 1));
    const auto want = oracle::run("X = np.fft.rfft([1]*6 + [0]*2)[:4]\n"
                                  "print(*X.real, *X.imag)\n");
    // The bin spacing is 1 / (8 * 0.5) = 0.25, which counts the padded rows. An eight-point rfft
    // has five bins, and the table keeps the first four, leaving out the one at half the sampling
    // rate.
    for (tlmx *t : {padded.get(), to2n.get()})
        expect_columns(t, {{0, 0.25, 0.5, 0.75}, Col(want.begin(), want.begin() + 4),
                           Col(want.begin() + 4, want.end())},
                       1e-13);
    Mx plain(tlfft_mxtblrealfftpad(tbl.get(), 1, 0)); // n <= 0: no padding
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(tlmx_rowsize(plain.get()), 3);
}

TEST(TableFft, InversePaddingResamplesTheSpectrum)
{
    // Three bins plus one padding bin make four, and the inverse yields twice that. The time step
    // of 0.25 comes from the span before padding, 1 / (2 * 2); a span reaching the padded bin at 3
    // would give 1/6.
    Mx tbl = real({{0, 1, 2}, {3, 1, 0.5}, {0, -1, 0.25}});
    Mx t(tlfft_mxtblrealfftpad(tbl.get(), -1, 1));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(tlmx_rowsize(t.get()), 8); // 2 * (3 + 1)
    EXPECT_NEAR(tlmx_val(t.get(), 1, 0), 0.25, 1e-15); // 1 / (2 span)
    double sum = 0;
    for (int64_t i = 0; i < 8; ++i)
        sum += tlmx_val(t.get(), i, 1);
    EXPECT_NEAR(sum, 3.0, 1e-12); // the time samples sum to the DC bin
}

TEST(TableFft, ComplexForwardResamplesShortTablesTo256Rows)
{
    // Ten rows are fewer than 256, so the data is first interpolated onto 256 even points, and the
    // lower 128 bins are returned.
    const Col x = axis(10, 0, 0.1), y = ramp(10, 0.4, 0.2);
    Mx tbl = real({x, y});
    Mx f(tlfft_mxtbl2(tbl.get(), 1, 2, 0));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(tlmx_rowsize(f.get()), 128);
    EXPECT_TRUE(tlmx_IsCmplx(f.get()));
    const auto want = oracle::run("x = " + oracle::list(x) + "\ny = " + oracle::list(y) +
                                  "\nxs = np.linspace(x[0], x[-1], 256)\n"
                                  "X = np.fft.fft(np.interp(xs, x, y))[:128]\n"
                                  "step = (x[-1] - x[0]) / 255\n"
                                  "print(*(np.arange(128) / step / 256), *X.real, *X.imag)\n");
    // The oracle prints 128 frequencies, then 128 real parts, then 128 imaginary parts, hence the
    // offsets 128 and 256 below.
    const auto axisc = ccolumn(f.get(), 0), data = ccolumn(f.get(), 1);
    for (size_t k = 0; k < 128; ++k) {
        // The tolerance is relative to the highest frequency, since the axis has its own scale,
        // unlike the data.
        EXPECT_NEAR(axisc[k].real(), want[k], 1e-9 * want[127]);
        EXPECT_NEAR(data[k].real(), want[128 + k], 1e-10);
        EXPECT_NEAR(data[k].imag(), want[256 + k], 1e-10);
    }
}

TEST(TableFft, ComplexInverseMirrorsOneSidedSpectra)
{
    // With 300 rows there is no resampling to 256: the result has exactly twice the input rows.
    std::vector<cd> f(300), d(300);
    for (size_t k = 0; k < 300; ++k) {
        f[k] = double(k) * 1e6;
        // Bin 0 is set apart because -0.5 / k would divide by zero there, and a real DC bin keeps
        // the mirrored spectrum conjugate-symmetric.
        d[k] = k ? cd(1.0 / double(1 + k), -0.5 / double(k)) : cd(2.0, 0.0);
    }
    Mx tbl = cmplx({f, d});
    Mx t(tlfft_mxtbl(tbl.get(), 0, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(tlmx_rowsize(t.get()), 600);
    std::vector<double> re, im;
    for (const cd &v : d) {
        re.push_back(v.real());
        im.push_back(v.imag());
    }
    // The full spectrum is the 300 bins, one zero at half the sampling rate, and the 299
    // conjugated bins in reverse without DC: 300 + 1 + 299 = 600.
    const auto want = oracle::run("d = np.array(" + oracle::list(re) + ") + 1j*np.array(" +
                                  oracle::list(im) + ")\n"
                                  "x = np.fft.ifft(np.r_[d, 0, np.conj(d[:0:-1])])\n"
                                  "print(*x.real, *x.imag)\n");
    const auto got = ccolumn(t.get(), 1);
    for (size_t i = 0; i < 600; ++i)
        EXPECT_LT(std::abs(got[i] - cd(want[i], want[600 + i])), 1e-15) << i;
    // The time step is one over twice the last frequency, 299 * 1e6.
    EXPECT_NEAR(tlmx_val(t.get(), 1, 0), 1.0 / (2 * 299e6), 1e-22);
}

TEST(TableFft, ImpulseScaling)
{
    Mx tbl = real({{0, 0.5, 1}, {2, 4, 6}});
    // The table is changed in place: its values are divided by the step of 0.5, so 2 becomes 4,
    // and the axis stays as it was. The return value 1 reports success.
    EXPECT_EQ(tlfft_mxtbl2imp(tbl.get()), 1);
    expect_columns(tbl.get(), {{0, 0.5, 1}, {4, 8, 12}}, 0);
    Mx one = real({{1}, {2}}), narrow = real({{1, 2}});
    EXPECT_EQ(tlfft_mxtbl2imp(one.get()), 0); // no step
    // A table with an axis but no data column has nothing to scale.
    EXPECT_EQ(tlfft_mxtbl2imp(narrow.get()), 0);
}

TEST(TableFft, TransformsResampledByPosition)
{
    // Three rows padded to four: positions fall on the rows, then the one-sided spectrum is
    // mirrored before the inverse transform.
    Mx m = real({{1, 2, 3}});
    Mx inv(tlifft2n(m.get(), 4));
    ASSERT_NE(inv, nullptr);
    // Padding gives 1, 2, 3, 0. The mirror adds a zero in the middle and then 0, 3, 2, which makes
    // eight values.
    const auto want = oracle::run("x = np.fft.ifft([1, 2, 3, 0, 0, 0, 3, 2])\n"
                                  "print(*x.real, *x.imag)\n");
    const auto got = ccolumn(inv.get(), 0);
    ASSERT_EQ(got.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_LT(std::abs(got[i] - cd(want[i], want[8 + i])), 1e-15);

    // Three rows read at j/4 of the axis i/3: 1, 1.75, 2.5, then the last value (no extrapolation).
    Mx inv3(tlifft2n(m.get(), 0));
    // A count of 0 takes three rows up to four points. In row units the positions are 0, 0.75, 1.5
    // and 2.25; the last lies past row 2, so it reads 3.
    const auto want3 = oracle::run("x = np.fft.ifft([1, 1.75, 2.5, 3, 0, 3, 2.5, 1.75])\n"
                                   "print(*x.real)\n");
    expect_columns(inv3.get(), {want3}, 1e-15);

    // Four rows are already a power of two, so the values go in as they are. Unlike the table
    // form, the full set of four bins comes back.
    Mx m4 = real({{1, -2, 0.5, 4}});
    Mx fwd(tlfft2n(m4.get(), 0));
    const auto wantf = oracle::run("x = np.fft.fft([1, -2, 0.5, 4])\nprint(*x.real, *x.imag)\n");
    const auto gotf = ccolumn(fwd.get(), 0);
    ASSERT_EQ(gotf.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(std::abs(gotf[i] - cd(wantf[i], wantf[4 + i])), 1e-14);
}

TEST(TableFft, NoneForNoDataColumnComplexPaddedSingleRowOrNull)
{
    Mx narrow = real({{1, 2, 3}});
    EXPECT_EQ(tlfft_mxtbl2(narrow.get(), 1, 0, 0), nullptr);
    EXPECT_EQ(tlfft_mxtbl2(nullptr, 1, 0, 0), nullptr);
    EXPECT_EQ(tlfft_mxtblrealfftpad(nullptr, 1, 3), nullptr);
    // The real transform refuses a table of complex values.
    Mx c = cmplx({{{0, 0}, {1, 0}}, {{1, 1}, {2, 0}}});
    EXPECT_EQ(tlfft_mxtblrealfftpad(c.get(), 1, 3), nullptr);
    Mx one = real({{0}, {1}});
    EXPECT_EQ(tlfft_mxtblrealfftpad(one.get(), 1, 3), nullptr); // no first step to continue
    EXPECT_EQ(tlifft2n(nullptr, 4), nullptr);
    EXPECT_EQ(tlfft2n(nullptr, 4), nullptr);
}

TEST(TableResample, LinearOntoAnEvenAxis)
{
    // The steps 0.5, 1.5 and 1 are uneven, so a resampler that assumed a constant step would fail
    // here.
    const Col x = {0, 0.5, 2, 3}, y = {1, -1, 4, 2};
    Mx tbl = real({x, y});
    Mx r(tlfft_mxtblresample(tbl.get(), 7));
    const auto want = oracle::run("xs = np.linspace(0, 3, 7)\nprint(*xs, *np.interp(xs, " +
                                  oracle::list(x) + ", " + oracle::list(y) + "))\n");
    expect_columns(r.get(), {Col(want.begin(), want.begin() + 7), Col(want.begin() + 7, want.end())},
                   1e-14);
    // The requested 5 rows are raised to 8, while a table that already has 4 rows stays at 4.
    Mx r2(tlfft_mxtblresample2(tbl.get(), 5)), p2(tlfft_mxtbl2pow2(tbl.get()));
    EXPECT_EQ(tlmx_rowsize(r2.get()), 8);
    EXPECT_EQ(tlmx_rowsize(p2.get()), 4);
    // An even axis needs two points to have a step, so a count of 1 is refused along with zero and
    // negative counts.
    for (int64_t n : {1, 0, -3})
        EXPECT_EQ(tlfft_mxtblresample(tbl.get(), n), nullptr) << n;
    Mx same(resamplemx2(tbl.get(), 7, 1)); // values times |0.5 / 0.5|
    expect_columns(same.get(), {column(r.get(), 0), column(r.get(), 1)}, 1e-14);
    // Four rows: a step of 1 against the table's first step of 0.5 doubles every value, not the
    // axis.
    Mx scaled(resamplemx2(tbl.get(), 4, 1));
    // At axis value 1 the line from (0.5, -1) to (2, 4) gives -1 + 5 * 0.5 / 1.5 = 2/3, which the
    // step ratio then doubles.
    expect_columns(scaled.get(), {{0, 1, 2, 3}, {2 * 1, 2 * (2.0 / 3), 2 * 4, 2 * 2}}, 1e-14);
}

TEST(TableResample, PaddingWithZeroRows)
{
    Mx m = real({{1, 2}, {3, 4}});
    // The second argument is the wanted row total, not the rows to add, and it has to exceed the
    // two rows present.
    EXPECT_EQ(tlfft_mxpad(m.get(), 2), nullptr);
    EXPECT_EQ(tlfft_mxpad(m.get(), 1), nullptr);
    Mx p(tlfft_mxpad(m.get(), 4));
    expect_columns(p.get(), {{1, 2, 0, 0}, {3, 4, 0, 0}}, 0);
}

TEST(TableResample, NonUniformAxisRepair)
{
    // The last step, 2, becomes the even step. The span of 5 holds two whole steps, so the axis is
    // 0, 2, 4 and the end point 5 drops out.
    Mx tbl = real({{0, 1, 2, 3, 5}, {0, 2, 4, 6, 10}, {1, 1, 1, 1, 1}});
    Mx r(tlfft_mxrinonuniform2uniform(tbl.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(tlmx_IsCmplx(r.get()));
    ASSERT_EQ(tlmx_colsize(r.get()), 3);
    EXPECT_EQ(column(r.get(), 0), (Col{0, 2, 4}));
    ASSERT_EQ(tlmx_rowsize(r.get()), 3);
    // Interpolated through magnitude and phase: rows 0 and 2 fall on (0, 1) and (4, 1); at 4 the
    // magnitude lies halfway between those of (6, 1) and (10, 1).
    const double mags[] = {1.0, std::hypot(4.0, 1.0), (std::hypot(6.0, 1.0) + std::hypot(10.0, 1.0)) / 2};
    for (int64_t i = 0; i < 3; ++i)
        EXPECT_NEAR(std::hypot(tlmx_val(r.get(), i, 1), tlmx_val(r.get(), i, 2)), mags[i], 1e-12);

    // An axis that is already even returns with its values unchanged, which the tolerance of 0
    // checks exactly.
    Mx uniform = real({{0, 1, 2}, {5, 6, 7}, {0, 0, 0}});
    Mx copy(tlfft_mxrinonuniform2uniform(uniform.get()));
    expect_columns(copy.get(), {{0, 1, 2}, {5, 6, 7}, {0, 0, 0}}, 0);

    // A last step of 1e-12 over a span of 2 would need 2e12 rows; a falling axis has no step.
    Mx tiny = real({{0, 1, 2, 2 + 1e-12}, {1, 1, 1, 1}, {0, 0, 0, 0}});
    EXPECT_EQ(tlfft_mxrinonuniform2uniform(tiny.get()), nullptr);
    Mx falling = real({{5, 4, 2}, {1, 1, 1}, {0, 0, 0}});
    EXPECT_EQ(tlfft_mxrinonuniform2uniform(falling.get()), nullptr);
}

} // namespace
