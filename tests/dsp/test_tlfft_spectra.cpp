/*
 * Checks discrete Fourier transforms of raw double arrays and of matrices transformed column by
 * column. Test data is written as lists of complex columns, turned into a matrix, transformed,
 * read back and compared within a tolerance, where 0 demands exact equality. Expected values are
 * worked by hand, computed by numpy in a helper process, or taken from a second transform of an
 * input that should be equivalent. Matrix results belong to the owning handle they are wrapped in,
 * while plain arrays must be released with tlfree. Several cases depend on the direction a result
 * stores, so the order of calls on one matrix matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>
#include <vector>

#include "pyoracle.h"
#include "tlfft.h"
#include "tlmem.h"
#include "tlobj_cxx.h"

namespace {

using cd = std::complex<double>;
using Column = std::vector<cd>;
using Mx = tl::owned<tlmx>;

/* A matrix from its columns (kind 0: lpk, else tlmx_new, i.e. sparse when square). */
Mx make(const std::vector<Column> &cols, bool cmplx, bool viaNew = false)
{
    // The first column sets the row count, so there must be at least one column and none may be
    // shorter than the first.
    const int64_t rows = int64_t(cols[0].size()), ncols = int64_t(cols.size());
    Mx m(viaNew ? tlmx_new(rows, ncols, cmplx, nullptr) : tlmx_newlpk(rows, ncols, cmplx, nullptr));
    for (int64_t c = 0; c < ncols; ++c)
        for (int64_t r = 0; r < rows; ++r)
            tlmx_install(m.get(), r, c, {cols[c][r].real(), cols[c][r].imag()});
    return m;
}

std::vector<Column> columns(tlmx *m)
{
    // One inner vector per matrix column, so the result has the same shape as the input of make
    // and can be passed back as an expectation.
    std::vector<Column> out(tlmx_colsize(m), Column(tlmx_rowsize(m)));
    for (size_t c = 0; c < out.size(); ++c)
        for (size_t r = 0; r < out[c].size(); ++r) {
            // Values are read as complex whatever the storage, so real, complex and sparse
            // matrices go through one comparison.
            tlcmplx v = tlmx_cval(m, int64_t(r), int64_t(c));
            out[c][r] = {v.re, v.im};
        }
    return out;
}

// A failed assertion leaves only this helper and the calling test goes on. The shape is checked
// before any element is read, and a NaN fails because it is not less than or equal to the
// tolerance.
void expect_columns(tlmx *m, const std::vector<Column> &want, double tol)
{
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(tlmx_colsize(m), int64_t(want.size()));
    ASSERT_EQ(tlmx_rowsize(m), int64_t(want[0].size()));
    auto got = columns(m);
    for (size_t c = 0; c < want.size(); ++c)
        for (size_t r = 0; r < want[c].size(); ++r)
            EXPECT_LE(std::abs(got[c][r] - want[c][r]), tol) << "row " << r << " col " << c;
}

// Copies the values and leaves p with the caller, who still has to free it.
std::vector<double> take(const double *p, size_t n) { return std::vector<double>(p, p + n); }

void expect_near_all(const std::vector<double> &got, const std::vector<double> &want, double tol)
{
    // Stops on a length mismatch, since the loop indexes got by the length of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

TEST(FftArray, WorkedExamples)
{
    // Arguments are data, complex flag, direction, length and power output. The forward sum of
    // four ones is 4 in bin 0. Direction 0 goes back with a factor 1/4, so 4/4 = 1 in each sample.
    const double ones[] = {1, 1, 1, 1};
    double *x = tlfft_array(ones, 0, 1, 4, nullptr);
    EXPECT_EQ(take(x, 8), std::vector<double>({4, 0, 0, 0, 0, 0, 0, 0}));
    double *y = tlfft_array(x, 1, 0, 4, nullptr);
    EXPECT_EQ(take(y, 8), std::vector<double>({1, 0, 1, 0, 1, 0, 1, 0}));
    tlfree(x);
    tlfree(y);

    // Bins 2, 2, 1 over a total of 5.
    const double impulse[] = {1, 0, 0, 0};
    // Each |X|^2 of the impulse is 1. Bin 0 counts twice, bin 1 adds X1 and X3, and bin 2 is its
    // own mirror and counts once, which gives 2/5, 2/5 and 1/5.
    double *power = nullptr;
    x = tlfft_array(impulse, 0, 1, 4, &power);
    ASSERT_NE(power, nullptr);
    expect_near_all(take(power, 3), {0.4, 0.4, 0.2}, 1e-16);
    tlfree(power);
    tlfree(x);

    // With 1 as the third argument the power is expected in decibels: 0.4 over 0.4 gives 0, and
    // 0.2 over 0.4 gives 20 log10(0.5), about -6.02.
    Mx m = make({{1, 0, 0, 0}}, false);
    int64_t forward = 1;
    tlmx *pw = nullptr;
    Mx X(tlfft_mx(m.get(), &pw, 1, &forward));
    Mx P(pw);
    expect_columns(P.get(), {{0, 0, 20 * std::log10(0.5)}}, 1e-15);
}

TEST(FftArray, SilenceHasZeroSpectrum)
{
    // The total power is 0 here, so a plain division would yield NaN; zeros are expected instead.
    // Six samples give 6/2 + 1 = 4 bins.
    const double zeros[6] = {};
    double *power = nullptr;
    double *x = tlfft_array(zeros, 0, 1, 6, &power);
    EXPECT_EQ(take(power, 4), std::vector<double>(4, 0.0));
    tlfree(power);
    tlfree(x);

    // In decibels silence must also read 0, not minus infinity. Three rows give 3/2 + 1 = 2 bins.
    Mx m = make({{0, 0, 0}, {0, 0, 0}}, true);
    tlmx *pw = nullptr;
    Mx X(_tlfft_mx(m.get(), &pw, 1, nullptr, 1));
    Mx P(pw);
    expect_columns(P.get(), {{0, 0}, {0, 0}}, 0);
}

TEST(FftArray, NoneForNullOrNonPositiveLengthOutputsCleared)
{
    const double v[] = {1, 2};
    // The pointer starts out non-null, with its own address as a handy value, so finding null
    // afterwards proves that the refused call cleared it.
    double *power = reinterpret_cast<double *>(&power);
    EXPECT_EQ(tlfft_array(nullptr, 0, 1, 2, &power), nullptr);
    EXPECT_EQ(power, nullptr);
    EXPECT_EQ(tlfft_array(v, 0, 1, 0, nullptr), nullptr);
    EXPECT_EQ(tlfft_array(v, 0, 1, -2, nullptr), nullptr);

    tlmx *pw = reinterpret_cast<tlmx *>(&pw);
    EXPECT_EQ(_tlfft_mx(nullptr, &pw, 0, nullptr, 1), nullptr);
    EXPECT_EQ(pw, nullptr);
    EXPECT_EQ(tlfftn(nullptr, 4), nullptr);
    EXPECT_EQ(tlifftn(nullptr, 4), nullptr);
    EXPECT_EQ(tlfft_mx2s(nullptr), nullptr);
    EXPECT_EQ(_tlfft_dir(nullptr, -1, nullptr), nullptr);
    EXPECT_EQ(_tlfftmx_is1sided(nullptr), 0);
}

/* Arrays and power spectra against numpy for real and complex input, both directions. */
TEST(FftArray, MatchesNumpy)
{
    const std::vector<int64_t> sizes = {1, 2, 3, 5, 8, 12, 97};
    std::ostringstream py;
    // For n = 5 the power bins are 2*a0, a1+a4 and a2+a3; for n = 8 the last bin is a4 alone. The
    // divisor counts a0 twice as well, so the bins add up to 1.
    py << "rng = np.random.default_rng(11)\n"
          "def out(a): print(' '.join(repr(float(v)) for v in a))\n"
          "def inter(c): return np.column_stack([c.real, c.imag]).ravel()\n"
          "def power(X):\n"
          "    n = len(X); a = np.abs(X)**2; h = n // 2\n"
          "    P = np.array([2*a[0]] + [a[k] + (0 if (n % 2 == 0 and k == h) else a[n-k])"
          " for k in range(1, h+1)])\n"
          "    return P / (2*a[0] + a[1:].sum())\n"
          "for n in [";
    for (int64_t n : sizes)
        py << n << ",";
    py << "]:\n"
          "    x = rng.standard_normal(n); z = rng.standard_normal(n) + 1j*rng.standard_normal(n)\n"
          "    out(x); out(inter(z))\n"
          "    for X in (np.fft.fft(x), np.fft.ifft(x), np.fft.fft(z), np.fft.ifft(z)):\n"
          "        out(inter(X)); out(power(X))\n";
    oracle::Numbers v(oracle::run(py.str()));
    auto next = [&](int64_t count) { return v.take(static_cast<size_t>(count)); };
    for (int64_t n : sizes) {
        const std::vector<double> x = next(n), z = next(2 * n);
        // Inputs of runs 0 to 3 in the order the script prints the spectra: real forward, real
        // inverse, complex forward, complex inverse. Changing either order alone pairs results
        // with the wrong expectations.
        const std::vector<double> *input[] = {&x, &x, &z, &z};
        for (int run = 0; run < 4; ++run) {
            const std::vector<double> want = next(2 * n), wantp = next(n / 2 + 1);
            ASSERT_EQ(wantp.size(), size_t(n / 2 + 1));
            double *power = nullptr;
            const int64_t direction = run % 2 == 0 ? -1 : 0; // any nonzero value is forward
            double *X = tlfft_array(input[run]->data(), run >= 2, direction, n, &power);
            SCOPED_TRACE("n=" + std::to_string(n) + " run=" + std::to_string(run));
            expect_near_all(take(X, 2 * n), want, 1e-13);
            expect_near_all(take(power, n / 2 + 1), wantp, 1e-15);
            tlfree(X);
            tlfree(power);
        }
    }
    // Nothing may be left over, which shows that the reads kept step with what the script printed.
    EXPECT_EQ(v.left(), 0);
}

/* Columns of real, complex and sparse matrices against numpy, with the flags the result gets. */
TEST(FftMatrix, ColumnsAndFlags)
{
    const std::vector<Column> cols = {{1, 2, -1, 0.5, 3}, {0, 1, 0, 0, -2}, {4, -4, 4, -4, 4}};
    // numpy holds each matrix column as a row, hence axis=1. The output runs through one column
    // after the other, so value i belongs to column i / 5 and row i % 5.
    std::vector<double> want = oracle::run(
        "X = np.fft.fft(np.array([[1, 2, -1, 0.5, 3], [0, 1, 0, 0, -2], [4, -4, 4, -4, 4]]), axis=1)\n"
        "print(' '.join(repr(float(v)) for v in np.column_stack([X.real.ravel(), X.imag.ravel()]).ravel()))");
    std::vector<Column> X(3, Column(5));
    // The second condition keeps short oracle output from being read past its end; the entries not
    // filled stay 0 and the comparison decides.
    for (size_t i = 0; i < 15 && 2 * i + 1 < want.size(); ++i)
        X[i / 5][i % 5] = {want[2 * i], want[2 * i + 1]};

    Mx real = make(cols, false);
    Mx spectrum(tlfftn(real.get(), 0));
    expect_columns(spectrum.get(), X, 1e-14);
    // The result records that it went forward, which the next call without a direction relies on.
    // It is not marked two-sided, because no explicit direction was given.
    EXPECT_EQ(spectrum->fftdir, 1);
    EXPECT_EQ(spectrum->twosided, 0);

    // Stored direction 1: without a direction the spectrum goes back to the signal.
    Mx back(tlfftn(spectrum.get(), 0));
    expect_columns(back.get(), cols, 1e-15);
    EXPECT_EQ(back->fftdir, 0);

    // Complex storage and, for a square matrix, sparse storage read the same values.
    Mx cm = make(cols, true);
    // A negative row count keeps all five rows, just as 0 does.
    Mx cspectrum(tlfftn(cm.get(), -3));
    expect_columns(cspectrum.get(), X, 1e-14);
    const std::vector<Column> square = {{1, 2, 3}, {0, -1, 5}, {2, 2, 0}};
    Mx sparse = make(square, false, true), dense = make(square, false);
    // Makes sure the sparse path is really the one under test before its result is compared
    // exactly with the dense one.
    ASSERT_EQ(sparse->kind, uint32_t(TLMX_SPARSE));
    Mx a(tlfftn(sparse.get(), 0)), b(tlfftn(dense.get(), 0));
    expect_columns(a.get(), columns(b.get()), 0);
}

/* Real signals of any length come back unchanged from tlifftn(tlfftn(x)): the forward
   spectrum of a real signal is exactly conjugate symmetric, so it is never taken for a
   one-sided spectrum and mirrored. */
TEST(FftMatrix, RealRoundTripKeepsLength)
{
    for (int64_t n : {2, 3, 5, 12, 97, 1000, 4097}) {
        Column x(n);
        for (int64_t i = 0; i < n; ++i)
            x[i] = std::sin(0.7 * double(i)) + 0.3 * std::cos(2.9 * double(i * i % 31));
        Mx m = make({x, x}, false);
        Mx spectrum(tlfftn(m.get(), 0));
        EXPECT_EQ(_tlfftmx_is1sided(spectrum.get()), 0) << n;
        // Had the spectrum been mirrored, this would have 2n rows and the shape check would fail.
        Mx back(tlifftn(spectrum.get(), 0));
        // The tolerance grows with log2(n): 4e-14 for n = 2, about 4.8e-13 for n = 4097.
        expect_columns(back.get(), {x, x}, 1e-14 * std::log2(double(n)) * 4);
    }
}

TEST(FftMatrix, MirroringBeforeInverse)
{
    // X1 = 1+1j is not the conjugate of X2 = 0: taken over the mirrored six rows.
    Mx one = make({{4, cd(1, 1), 0}}, true);
    EXPECT_EQ(_tlfftmx_is1sided(one.get()), 1);
    // The three rows 4, 1+1j, 0 are followed by a zero Nyquist row and then the conjugates of rows
    // 2 and 1, giving the six values here.
    std::vector<double> w = oracle::run(
        "x = np.fft.ifft([4, 1+1j, 0, 0, 0, 1-1j])\n"
        "print(' '.join(repr(float(v)) for v in np.column_stack([x.real, x.imag]).ravel()))");
    Column want(6);
    for (size_t i = 0; i < 6 && 2 * i + 1 < w.size(); ++i)
        want[i] = {w[2 * i], w[2 * i + 1]};
    int64_t inverse = 0;
    Mx x(tlfft_mx(one.get(), nullptr, 0, &inverse));
    expect_columns(x.get(), {want}, 1e-15);
    EXPECT_EQ(x->fftdir, 0);

    // sided 0 never mirrors; without an explicit direction nothing is mirrored either.
    Mx plain(_tlfft_mx(one.get(), nullptr, 0, &inverse, 0));
    EXPECT_EQ(tlmx_rowsize(plain.get()), 3);
    Mx implicit(tlfft_mx(one.get(), nullptr, 0, nullptr));
    EXPECT_EQ(tlmx_rowsize(implicit.get()), 3);

    // An explicit forward result is two-sided: its inverse is never mirrored, even where X1 is
    // not the conjugate of X(n-1) (complex signal).
    Mx sig = make({{1, cd(0, 2), 3, -1}}, true);
    // For this signal X1 = -1j and X3 = -4+1j, which are not conjugates, so the values alone would
    // pass for one-sided. Only the two-sided mark set by the explicit forward call prevents
    // mirroring.
    int64_t forward = 1;
    Mx spectrum(tlfft_mx(sig.get(), nullptr, 0, &forward));
    EXPECT_EQ(spectrum->twosided, 1);
    EXPECT_EQ(_tlfftmx_is1sided(spectrum.get()), 0);
    Mx back(tlifftn(spectrum.get(), 0));
    expect_columns(back.get(), {{1, cd(0, 2), 3, -1}}, 1e-15);

    // sided 2 mirrors a two-sided spectrum too.
    Mx always(_tlfft_mx(spectrum.get(), nullptr, 0, &inverse, 2));
    // Four rows become eight, although the matrix is marked two-sided.
    EXPECT_EQ(tlmx_rowsize(always.get()), 8);
}

TEST(FftMatrix, MirrorToTwoSided)
{
    Mx a = make({{cd(2, 3)}}, true);
    Mx a2(tlfft_mx2s(a.get()));
    expect_columns(a2.get(), {{cd(2, 3), 0}}, 0);
    // One row: X1 reads as 0, so [a] counts as one-sided unless a is 0.
    EXPECT_EQ(_tlfftmx_is1sided(a.get()), 1);

    // R rows become 2R: the originals, a zero row, then the conjugates of rows R-1 down to 1, so
    // 5, 6, 7 gives 5, 6, 7, 0, 7, 6. Real storage does not carry the imaginary parts given here,
    // so 2+1j arrives as 2.
    Mx m = make({{1, cd(2, 1), cd(0, -3)}, {5, 6, 7}}, false);
    Mx m2(tlfft_mx2s(m.get()));
    expect_columns(m2.get(),
                   {{1, cd(2, 0), cd(0, 0), 0, cd(0, 0), cd(2, 0)}, {5, 6, 7, 0, 7, 6}}, 0);
    EXPECT_EQ(tlmx_IsCmplx(m2.get()), 1);
    Mx c = make({{1, cd(2, 1), cd(0, -3)}}, true);
    Mx c2(tlfft_mx2s(c.get()));
    expect_columns(c2.get(), {{1, cd(2, 1), cd(0, -3), 0, cd(0, 3), cd(2, -1)}}, 0);
}

TEST(FftMatrix, CutPadAndFill)
{
    // The second argument of tlfftn sets the number of rows transformed: 2 cuts the columns, 6
    // extends them with zeros. Each result must equal that of a matrix built with those rows.
    Mx m = make({{1, 2, 3, 4}, {0, 1, 0, 1}}, false);
    Mx first2 = make({{1, 2}, {0, 1}}, false);
    Mx a(tlfftn(m.get(), 2)), b(tlfftn(first2.get(), 0));
    expect_columns(a.get(), columns(b.get()), 0);

    Mx padded = make({{1, 2, 3, 4, 0, 0}, {0, 1, 0, 1, 0, 0}}, false);
    Mx c(tlfftn(m.get(), 6)), d(tlfftn(padded.get(), 0));
    expect_columns(c.get(), columns(d.get()), 0);

    // Added rows take row 0 of the fill matrix, per column; power passes through.
    Mx fill = make({{7}, {-2}}, false);
    Mx filled = make({{1, 2, 3, 4, 7, 7}, {0, 1, 0, 1, -2, -2}}, false);
    tlmx *pw1 = nullptr, *pw2 = nullptr;
    Mx e(_tlfftn(m.get(), 6, fill.get(), &pw1, 0)), f(_tlfftn(filled.get(), 0, nullptr, &pw2, 0));
    Mx p1(pw1), p2(pw2);
    expect_columns(e.get(), columns(f.get()), 0);
    expect_columns(p1.get(), columns(p2.get()), 0);
    EXPECT_EQ(tlmx_rowsize(p1.get()), 4);

    // The cut keeps the stored direction: a spectrum cut to fewer rows still goes back.
    Mx spectrum(tlfftn(m.get(), 0));
    // The rebuilt two-row matrix does not carry the stored direction, so the inverse is given
    // explicitly. Sided 0 is needed because X1 = -2+2j is its own partner in two rows, is not its
    // own conjugate, and could pass for one-sided.
    auto sc = columns(spectrum.get());
    Mx spectrum2 = make({{sc[0][0], sc[0][1]}, {sc[1][0], sc[1][1]}}, true);
    int64_t inverse = 0;
    Mx g(_tlfft_mx(spectrum2.get(), nullptr, 0, &inverse, 0)), h(tlfftn(spectrum.get(), 2));
    expect_columns(h.get(), columns(g.get()), 0);
    EXPECT_EQ(h->fftdir, 0);
}

TEST(FftMatrix, ResampledToPowerOfTwo)
{
    // Three rows become four, read linearly at 0, 2/3, 4/3 and 2 rows.
    Mx m = make({{0, 10, 20}, {1, 1, 4}}, false);
    // The read positions are 2/3 of a row apart. In the second column, position 4/3 lies a third
    // of the way from 1 to 4, which gives 2.
    Mx r = make({{0, 20.0 / 3, 40.0 / 3, 20}, {1, 1, 2, 4}}, false);
    tlmx *pw1 = nullptr, *pw2 = nullptr;
    Mx a(tlfft_mx2(m.get(), &pw1, 0, nullptr)), b(tlfft_mx(r.get(), &pw2, 0, nullptr));
    Mx p1(pw1), p2(pw2);
    expect_columns(a.get(), columns(b.get()), 1e-14);
    expect_columns(p1.get(), columns(p2.get()), 1e-15);

    // A power of two keeps its rows; one row cannot be resampled.
    Mx four = make({{1, 2, 3, 4}}, false);
    Mx c(tlfft_mx2(four.get(), nullptr, 0, nullptr)), d(tlfft_mx(four.get(), nullptr, 0, nullptr));
    expect_columns(c.get(), columns(d.get()), 1e-15);
    Mx single = make({{5}}, false);
    tlmx *pw = reinterpret_cast<tlmx *>(&pw);
    EXPECT_EQ(tlfft_mx2(single.get(), &pw, 0, nullptr), nullptr);
    // The refusal clears the power output too, though 1 is itself a power of two.
    EXPECT_EQ(pw, nullptr);
}

TEST(FftMatrix, DirectTransformAgreesWithFft)
{
    const std::vector<Column> cols = {{1, cd(2, -1), 0, 3, cd(0, 1), -2, 1}, {0, 1, 2, 3, 4, 5, 6}};
    Mx m = make(cols, true);
    // A null W asks for a new matrix, which the caller then owns and can hand in again.
    tlmx *w = nullptr;
    Mx dir(_tlfft_dir(m.get(), -1, &w));
    Mx W(w);
    int64_t forward = 1, inverse = 0;
    Mx fft(tlfft_mx(m.get(), nullptr, 0, &forward));
    expect_columns(dir.get(), columns(fft.get()), 1e-13);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(tlmx_rowsize(w), 7);

    // W is refilled for the other sign: N times the inverse.
    Mx dir2(_tlfft_dir(m.get(), 1, &w));
    // The same pointer must come back, since W still owns it.
    EXPECT_EQ(w, W.get());
    Mx inv(_tlfft_mx(m.get(), nullptr, 0, &inverse, 0));
    auto want = columns(inv.get());
    // The direct sum is not scaled, while the inverse carries 1/7, so the expectation is
    // multiplied by the seven rows.
    for (auto &c : want)
        for (auto &v : c)
            v *= 7.0;
    expect_columns(dir2.get(), want, 1e-13);

    // A W of the wrong size is replaced.
    tlmx *small = tlmx_newlpk(2, 2, 1, nullptr);
    // The pointer is wrapped only after the call, because the call puts a different matrix in it.
    Mx dir3(_tlfft_dir(m.get(), -1, &small));
    Mx owner(small);
    EXPECT_EQ(tlmx_rowsize(small), 7);
    expect_columns(dir3.get(), columns(fft.get()), 1e-13);
}

} // namespace
