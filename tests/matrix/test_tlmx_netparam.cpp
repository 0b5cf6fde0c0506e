/*
 * Checks conversions between S, Z and Y matrices, and the same operations on frequency tables,
 * against hand-worked values and against numpy and scikit-rf run through the Python oracle. Small
 * helpers build matrices from row-major vectors and read them back in the same order, so results
 * compare element by element. For an oracle test the inputs are written into a Python script, the
 * script prints its results as interleaved real and imaginary parts, and fixed offsets into the
 * returned numbers pick out the pieces. The order of the out calls in a script and those offsets
 * must therefore change together. Refusals are tested as null results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "pyoracle.h"
#include "skrforacle.h"
#include "tlmx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlstrm.h"

namespace {

using Mx = tl::owned<tlmx>;
using cd = std::complex<double>;
using CVec = std::vector<cd>;

// The vector must hold at least n * n values. With cmplx false the matrix is created real, and the
// callers here then pass values with a zero imaginary part.
Mx square(int64_t n, const CVec &rowmajor, bool cmplx = true)
{
    Mx m(tlmx_newlpk(n, n, cmplx, nullptr));
    for (int64_t r = 0; r < n; ++r)
        for (int64_t c = 0; c < n; ++c) {
            cd z = rowmajor[static_cast<size_t>(r * n + c)];
            tlmx_install(m.get(), r, c, {z.real(), z.imag()});
        }
    return m;
}

// Only the diagonal is written; the other elements keep what tlmx_newlpk left there.
Mx diag(const std::vector<double> &d)
{
    const int64_t n = static_cast<int64_t>(d.size());
    Mx m(tlmx_newlpk(n, n, 0, nullptr));
    for (int64_t k = 0; k < n; ++k)
        tlmx_installr(m.get(), k, k, d[static_cast<size_t>(k)]);
    return m;
}

// Flattens in the same row-major order that square reads, so a matrix built from a vector compares
// directly with that vector.
CVec values(tlmx *m)
{
    CVec v;
    for (int64_t r = 0; r < tlmx_rowsize(m); ++r)
        for (int64_t c = 0; c < tlmx_colsize(m); ++c) {
            tlcmplx z = tlmx_cval(m, r, c);
            v.emplace_back(z.re, z.im);
        }
    return v;
}

// The bound tol * (1 + |want|) is absolute near zero and relative for large values: tol 1e-12 with
// |want| = 99 allows 1e-10. A tol of 0 demands exact equality. The ASSERT on the sizes returns
// from this helper only, so the calling test carries on after it fails.
void expect_near(const CVec &got, const CVec &want, double tol, const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(std::abs(got[i] - want[i]), tol * (1 + std::abs(want[i])))
            << what << " element " << i << ": " << got[i] << " vs " << want[i];
}

// Python list of complex values as interleaved pairs turned back into complex numbers.
std::string pylist(const CVec &v)
{
    // For example {1+2i, 3} is sent as 1, 2, 3, 0. The even slice gives the real parts 1 and 3,
    // the odd slice the imaginary parts 2 and 0. The result is a flat array expression in
    // parentheses, so callers can append .reshape directly.
    std::vector<double> d;
    for (cd z : v) {
        d.push_back(z.real());
        d.push_back(z.imag());
    }
    return "(lambda d: np.array(d[0::2]) + 1j * np.array(d[1::2]))(" + oracle::list(d) + ")";
}

// The offset at counts doubles while n counts complex values: at = 8 with n = 4 reads d[8] to
// d[15]. The caller checks the length first, since the indexing has no bounds check.
CVec from_pairs(const std::vector<double> &d, size_t at, size_t n)
{
    CVec v;
    for (size_t i = 0; i < n; ++i)
        v.emplace_back(d[at + 2 * i], d[at + 2 * i + 1]);
    return v;
}

// ravel flattens in row-major order, so a 2 x 2 matrix prints 8 numbers: real and imaginary part
// of elements 11, 12, 21 and 22.
const char *kPrint = "def out(a):\n"
                     "    a = np.asarray(a, dtype=complex).ravel()\n"
                     "    print(np.column_stack([a.real, a.imag]).ravel().tolist())\n";

// The numbers drawn can differ between standard libraries even with a fixed seed. The tests allow
// for that because the same values go both to the code under test and to the Python script.
CVec random_matrix(std::mt19937_64 &gen, size_t n, double scale)
{
    std::normal_distribution<double> nd;
    CVec v;
    for (size_t i = 0; i < n * n; ++i)
        v.emplace_back(scale * nd(gen), scale * nd(gen));
    return v;
}

TEST(NetworkParameters, OnePortAtFiftyOhms)
{
    Mx z0 = diag({50});
    // The expected values follow z = 50 (1 + s) / (1 - s): s = 0.5 gives 50 * 1.5 / 0.5 = 150, and
    // s = -0.5 gives 50 * 0.5 / 1.5 = 50/3.
    struct {
        double s, z;
    } cases[] = {{0.0, 50.0}, {0.5, 150.0}, {-0.5, 50.0 / 3}};
    for (auto k : cases) {
        Mx s = square(1, {k.s}, false);
        Mx z(s2z(s.get(), z0.get()));
        ASSERT_TRUE(z);
        EXPECT_NEAR(tlmx_val(z.get(), 0, 0), k.z, 1e-12);
        // Y comes straight from S here and not through the Z above, so its agreement with 1 / z is
        // a separate check.
        Mx y(_tlmx_s2y(s.get(), z0.get()));
        EXPECT_NEAR(tlmx_val(y.get(), 0, 0), 1 / k.z, 1e-15);
        Mx back(z2s(z.get(), z0.get()));
        EXPECT_NEAR(tlmx_val(back.get(), 0, 0), k.s, 1e-15);
        Mx back2(y2s(y.get(), z0.get()));
        EXPECT_NEAR(tlmx_val(back2.get(), 0, 0), k.s, 1e-14);
    }
}

TEST(NetworkParameters, RefusedMatricesAndImpedances)
{
    Mx s = square(2, {0.1, 0.2, 0.3, 0.4}, false);
    // The first impedance is valid in each list, so the refusal has to come from checking the
    // second one: zero, negative, NaN or infinite.
    for (auto d : std::vector<std::vector<double>>{{50, 0}, {50, -75}, {50, NAN}, {50, INFINITY}})
        EXPECT_EQ(s2z(s.get(), diag(d).get()), nullptr) << d[1];
    // One reference impedance for a two-port matrix is a size mismatch and is not spread over both
    // ports.
    EXPECT_EQ(s2z(s.get(), diag({50}).get()), nullptr);
    Mx open = square(1, {1.0}, false), z0 = diag({50});
    EXPECT_EQ(s2z(open.get(), z0.get()), nullptr);   // I - S singular
    // An open has the finite limit S = 1, but the expected result is null: a singular Y counts as
    // a failure, not as a limit to be worked out.
    Mx zero = square(1, {0.0}, false);
    EXPECT_EQ(y2s(zero.get(), z0.get()), nullptr);   // Y singular
    // With K = sqrt(50), the sum is -50 / K + K = 0, so there is nothing to invert.
    Mx minus = square(1, {-50.0}, false);
    EXPECT_EQ(z2s(minus.get(), z0.get()), nullptr);  // Z K^-1 + K singular
    // Two rows and one column: the S matrix has to be square whatever the impedance matrix is.
    Mx rect(tlmx_newlpk(2, 1, 0, nullptr));
    EXPECT_EQ(s2z(rect.get(), z0.get()), nullptr);
    EXPECT_EQ(s2z(nullptr, z0.get()), nullptr);
}

// skrf's network conversions (real Z0 = [50, 75]) and the round trips.
TEST(NetworkParameters, ConversionsMatchSkrf)
{
    std::mt19937_64 gen(9);
    // Unequal impedances matter: with equal ones K is a multiple of the identity, and a factor K
    // applied on the wrong side would go unnoticed.
    Mx z0 = diag({50, 75});
    CVec s = random_matrix(gen, 2, 0.4);
    Mx sm = square(2, s);
    Mx z(s2z(sm.get(), z0.get())), y(_tlmx_s2y(sm.get(), z0.get()));
    ASSERT_TRUE(z && y);
    Mx zs(z2s(z.get(), z0.get())), ys(y2s(y.get(), z0.get()));
    expect_near(values(zs.get()), s, 1e-13, "z2s(s2z(S))");
    expect_near(values(ys.get()), s, 1e-13, "y2s(s2y(S))");
    // z2s and y2s of independent matrices too.
    CVec zin = random_matrix(gen, 2, 60.0), yin = random_matrix(gen, 2, 0.02);
    // The scales 60 and 0.02 are near the reference impedances and their reciprocals, so neither
    // term of the conversion swamps the other. The input matrices are temporaries destroyed once
    // each result is initialized, so the returned matrices must not refer to them.
    Mx zs2(z2s(square(2, zin).get(), z0.get())), ys2(y2s(square(2, yin).get(), z0.get()));
    // The arrays have the shape frequencies x ports x ports, hence the leading 1 in reshape. The
    // print order s2z, s2y, z2s, y2s fixes the offsets 0, 8, 16 and 24 used below.
    std::string py = std::string(kPrint) +
                     skrforacle::preamble() + "import skrf.network as N\n"
                     "z0 = np.array([50.0, 75.0])\n"
                     "s = " + pylist(s) + ".reshape(1, 2, 2)\n"
                     "out(N.s2z(s, z0)); out(N.s2y(s, z0))\n"
                     "out(N.z2s(" + pylist(zin) + ".reshape(1, 2, 2), z0))\n"
                     "out(N.y2s(" + pylist(yin) + ".reshape(1, 2, 2), z0))\n";
    std::vector<double> want = oracle::run(py);
    // Four conversions of four elements with two numbers each make 32.
    ASSERT_EQ(want.size(), 32u);
    expect_near(values(z.get()), from_pairs(want, 0, 4), 1e-12, "s2z");
    expect_near(values(y.get()), from_pairs(want, 8, 4), 1e-12, "s2y");
    expect_near(values(zs2.get()), from_pairs(want, 16, 4), 1e-12, "z2s");
    expect_near(values(ys2.get()), from_pairs(want, 24, 4), 1e-12, "y2s");
}

// A^H Y A of 2 x 2 matrices by hand.
CVec ahya(const cd (&a)[2][2], const cd (&y)[2][2])
{
    // Element (i, k) of A^H is conj(a[k][i]), which is why the first factor has its indices
    // swapped. With the real A and the Y of the test below, element (0, 0) is (1+i) + 6 + 9 +
    // (36-9i) = 52-8i.
    CVec out;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            cd acc = 0;
            for (int k = 0; k < 2; ++k)
                for (int l = 0; l < 2; ++l)
                    acc += std::conj(a[k][i]) * y[k][l] * a[l][j];
            out.push_back(acc);
        }
    return out;
}

TEST(NetworkParameters, PortTransformProduct)
{
    // Y is neither symmetric nor Hermitian, so using its transpose by mistake changes the product.
    const cd Y[2][2] = {{cd(1, 1), 2}, {3, cd(4, -1)}};
    Mx y = square(2, {Y[0][0], Y[0][1], Y[1][0], Y[1][1]});
    Mx a = square(2, {1.0, 2.0, 3.0, 4.0}, false);
    // This 2 x 3 matrix serves twice, first as a left factor R that does not fit and then as a Y
    // that is not square.
    Mx r(tlmx_newlpk(2, 3, 0, nullptr));
    EXPECT_EQ(tlmx_atya(a.get(), y.get(), r.get()), nullptr);        // R of the wrong size
    EXPECT_EQ(tlmx_atya(a.get(), r.get(), nullptr), nullptr);        // Y not square
    // R defaults to the conjugate transpose of A, real or complex.
    const cd A[2][2] = {{1, 2}, {3, 4}};
    // No element of C is real, so a plain transpose in place of the conjugate one would give a
    // different product.
    const cd C[2][2] = {{cd(1, 2), cd(0, -1)}, {cd(3, 0.5), cd(-2, 1)}};
    Mx ac = square(2, {C[0][0], C[0][1], C[1][0], C[1][1]});
    Mx p(tlmx_atya(a.get(), y.get(), nullptr)), pc(tlmx_atya(ac.get(), y.get(), nullptr));
    ASSERT_TRUE(p && pc);
    expect_near(values(p.get()), ahya(A, Y), 1e-15, "A^H Y A");
    expect_near(values(pc.get()), ahya(C, Y), 1e-15, "A^H Y A, complex A");
}

// A real fmx table in ri layout from frequencies and row-major matrices per frequency.
Mx fmx_ri(const std::vector<double> &f, const std::vector<CVec> &m, const char *tag = nullptr)
{
    // The matrix size is taken from m[0], so m must not be empty, must have an entry for each
    // frequency, and its matrices must all have the size of the first.
    const int64_t rows = static_cast<int64_t>(f.size());
    const int64_t nn = static_cast<int64_t>(m[0].size());
    // One frequency column and a pair for each element: a 2 x 2 matrix needs 2 * 4 + 1 = 9
    // columns.
    Mx t(tlmx_newlpk(rows, 2 * nn + 1, 0, nullptr));
    for (int64_t r = 0; r < rows; ++r) {
        tlmx_installr(t.get(), r, 0, f[size_t(r)]);
        for (int64_t k = 0; k < nn; ++k) {
            // Element k goes to columns 1 + 2k and 2 + 2k, so element 22 (k = 3) lands in columns
            // 7 and 8.
            tlmx_installr(t.get(), r, 1 + 2 * k, m[size_t(r)][size_t(k)].real());
            tlmx_installr(t.get(), r, 2 + 2 * k, m[size_t(r)][size_t(k)].imag());
        }
    }
    // The words of the tag become separate strings below "touchstonetag", the form in which
    // z0refmx gets them. Without a tag no descriptor is installed at all, which the test of a bare
    // table relies on.
    if (tag) {
        tlParam *dd = tlParamMake("datadescriptor");
        tlParam *tt = tlParamAddSubParamType(dd, "touchstonetag");
        tl::owned<tlTree> words(tlstrmtokenstree(tag, nullptr));
        tlTreeItem *h = nullptr;
        for (char *w = tlTreeFirstStr(words.get(), &h); w; w = tlTreeNextStr(&h))
            tlParamAppendStr(tt, w);
        installdatadescriptor(t.get(), dd);
    }
    return t;
}

TEST(NetworkParameters, ReferenceImpedancesFromTheDescriptor)
{
    // Nine zero elements make three ports; the values do not matter because the impedances come
    // from the tag.
    std::vector<CVec> m(1, CVec(9, 0.0));
    // Too few R values repeat the last one (50 75 becomes 50, 75, 75), surplus ones are dropped
    // (the 60), and a tag without R means 50 ohms, for Y data as well as S.
    struct {
        const char *tag;
        std::vector<double> z;
    } cases[] = {{"## hz S RI R 50 75", {50, 75, 75}}, {"## hz S RI", {50, 50, 50}},
                 {"## Hz Y RI", {50, 50, 50}}, {"## hz S RI R 20 30 40 60", {20, 30, 40}}};
    for (auto k : cases) {
        Mx t = fmx_ri({1e9}, m, k.tag);
        Mx z0(z0refmx(t.get(), 0));
        ASSERT_TRUE(z0) << k.tag;
        for (int64_t i = 0; i < 3; ++i)
            EXPECT_EQ(tlmx_val(z0.get(), i, i), k.z[size_t(i)]) << k.tag;
    }
    // With no descriptor the second argument decides: 0 gives null, 1 gives the 50 ohm default.
    Mx bare = fmx_ri({1e9}, m);
    EXPECT_EQ(z0refmx(bare.get(), 0), nullptr);
    Mx def(z0refmx(bare.get(), 1));
    EXPECT_EQ(tlmx_val(def.get(), 2, 2), 50.0);
}

TEST(NetworkParameters, MatrixAtAFrequency)
{
    // Complex table: halfway between rows, magnitude and phase are interpolated.
    Mx t(tlmx_newlpk(2, 2, 1, nullptr));
    // Column 0 holds the frequencies 1 and 3, column 1 goes from 1 to 3j. At 2 the magnitude is (1
    // + 3) / 2 = 2 and the phase 45 degrees. Interpolating real and imaginary parts instead would
    // give 0.5 + 1.5j with magnitude 1.58.
    tlmx_install(t.get(), 0, 0, {1, 0});
    tlmx_install(t.get(), 1, 0, {3, 0});
    tlmx_install(t.get(), 0, 1, {1, 0});
    tlmx_install(t.get(), 1, 1, {0, 3});
    Mx m(tlmx_fmxrow2mx(t.get(), 0, 2.0));
    ASSERT_TRUE(m);
    tlcmplx v = tlmx_cval(m.get(), 0, 0);
    EXPECT_NEAR(std::abs(cd(v.re, v.im)), 2.0, 1e-14);
    EXPECT_NEAR(std::arg(cd(v.re, v.im)), M_PI / 4, 1e-14);
    // At a table frequency the row itself; ri tables through complexify only.
    Mx ri = fmx_ri({1, 2}, {CVec{cd(0.1, 0.2), 0.3, 0.4, cd(0.5, -0.6)}, CVec(4, 0.0)});
    // The tolerance 0 below requires the stored values bit for bit: a frequency that is in the
    // table must not pick up rounding from interpolation.
    Mx at1(tlmx_fmxrow2mx(ri.get(), 0, 1.0));
    expect_near(values(at1.get()), {cd(0.1, 0.2), 0.3, 0.4, cd(0.5, -0.6)}, 0, "row 0");
    EXPECT_EQ(tlmx_fmxrow2mx_2(ri.get(), 0, 0, 1.0), nullptr);
    Mx odd(tlmx_newlpk(1, 4, 1, nullptr)); // 3 elements: no port count
    EXPECT_EQ(tlmx_fmxrow2mx(odd.get(), 0, 0.0), nullptr);
}

TEST(NetworkParameters, BuildRowAndZeroDiagonal)
{
    Mx m = square(2, {1, 2, 3, 4}, false);
    tlcmplx f{7, 0};
    // With no table given, one is created just large enough: writing row 1 needs two rows, and a
    // frequency plus four real elements needs five columns.
    Mx out(tlmx_fmxbuildrow(nullptr, 1, m.get(), &f));
    ASSERT_TRUE(out);
    EXPECT_EQ(tlmx_rowsize(out.get()), 2);
    EXPECT_EQ(tlmx_colsize(out.get()), 5);
    for (int64_t c = 0; c < 5; ++c)
        EXPECT_EQ(tlmx_val(out.get(), 1, c), (std::vector<double>{7, 1, 2, 3, 4})[size_t(c)]);
    // A negative row is refused. A null matrix hands back the table that was passed in, so that
    // pointer must not get a second owner; it is only compared here.
    EXPECT_EQ(tlmx_fmxbuildrow(out.get(), -1, m.get(), &f), nullptr);
    EXPECT_EQ(tlmx_fmxbuildrow(out.get(), 0, nullptr, &f), out.get());

    Mx ri = fmx_ri({1, 2}, {CVec{1, 2, 3, 4}, CVec{cd(5, 1), 6, 7, cd(8, 2)}});
    // The result is a separate matrix, so the input can still serve below as the reference for the
    // untouched columns.
    Mx z(tlmx_fmxsetzerodiag(ri.get()));
    ASSERT_TRUE(z);
    EXPECT_FALSE(tlmx_IsCmplx(z.get()));
    EXPECT_EQ(tlmx_colsize(z.get()), 9);
    for (int64_t r = 0; r < 2; ++r)
        for (int64_t c = 0; c < 9; ++c) {
            // Column 0 is the frequency. Element 11 occupies columns 1 and 2, element 22 columns 7
            // and 8, and the off-diagonal pairs lie between them in 3 to 6.
            bool diagonal = c == 1 || c == 2 || c == 7 || c == 8;
            if (diagonal)
                EXPECT_EQ(tlmx_val(z.get(), r, c), 0.0);
            else
                EXPECT_EQ(tlmx_val(z.get(), r, c), tlmx_val(ri.get(), r, c));
        }
}

// T-parameter tables cascaded and turned back to S equal skrf's connection n1 ** n2; the port
// transformation equals y2s(A^H s2y(S) A) in numpy.
TEST(NetworkParameters, CascadeAndPortTransformMatchOracles)
{
    std::mt19937_64 gen(21);
    const std::vector<double> f{1e9, 2e9, 3e9};
    std::vector<CVec> s1, s2;
    for (size_t i = 0; i < f.size(); ++i) {
        s1.push_back(random_matrix(gen, 2, 0.3));
        s2.push_back(random_matrix(gen, 2, 0.3));
    }
    // The matrices are joined in frequency order because the script splits them again with
    // reshape(3, 2, 2).
    CVec all1, all2;
    for (size_t i = 0; i < f.size(); ++i) {
        all1.insert(all1.end(), s1[i].begin(), s1[i].end());
        all2.insert(all2.end(), s2[i].begin(), s2[i].end());
    }
    // A is a column of ones, so both ports are tied together and Ym is the sum of the four
    // elements of Y. The remaining port is referred to 50 ohms. This part prints one complex
    // number per frequency, after the two T sets and the cascaded S.
    std::string py = std::string(kPrint) +
                     skrforacle::preamble() + "import skrf.network as N\n"
                     "fr = skrf.Frequency(1, 3, 3, 'ghz')\n"
                     "s1 = " + pylist(all1) + ".reshape(3, 2, 2)\n"
                     "s2 = " + pylist(all2) + ".reshape(3, 2, 2)\n"
                     "out(N.s2t(s1)); out(N.s2t(s2))\n"
                     "n1 = skrf.Network(frequency=fr, s=s1, z0=50)\n"
                     "n2 = skrf.Network(frequency=fr, s=s2, z0=50)\n"
                     "out((n1 ** n2).s)\n"
                     "z0 = np.diag([50.0, 75.0]); A = np.array([[1.0], [1.0]])\n"
                     "K = np.sqrt(z0)\n"
                     "for s in s1:\n"
                     "    Y = np.linalg.inv(K @ (np.eye(2) + s) @ np.linalg.inv(np.eye(2) - s) @ K)\n"
                     "    Ym = A.conj().T @ Y @ A\n"
                     "    Zm = np.linalg.inv(Ym); k = np.sqrt(50.0)\n"
                     "    out(np.linalg.inv(Zm / k + k) @ (Zm / k - k))\n";
    std::vector<double> want = oracle::run(py);
    // Three sets of three 2 x 2 matrices at 8 numbers each, then three single complex values: 72 +
    // 6 = 78.
    ASSERT_EQ(want.size(), 3u * 3 * 8 + 3 * 2);
    std::vector<CVec> t1, t2;
    for (size_t i = 0; i < 3; ++i) {
        // The T matrices of s1 fill the first 24 numbers and those of s2 the next 24, 8 for each
        // frequency.
        t1.push_back(from_pairs(want, 8 * i, 4));
        t2.push_back(from_pairs(want, 24 + 8 * i, 4));
    }
    // The inputs are real tables with nine columns, but the result is complex. Element k is
    // therefore read from column 1 + k and not from a pair of columns.
    Mx c(tlmx_fmxcascade(fmx_ri(f, t1).get(), fmx_ri(f, t2).get()));
    ASSERT_TRUE(c);
    ASSERT_TRUE(tlmx_IsCmplx(c.get()));
    // Back to S through t2s: S = [[T12/T22, T11 - T12 T21/T22], [1/T22, -T21/T22]].
    for (int64_t r = 0; r < 3; ++r) {
        EXPECT_EQ(tlmx_val(c.get(), r, 0), f[size_t(r)]);
        auto e = [&](int64_t k) {
            tlcmplx z = tlmx_cval(c.get(), r, 1 + k);
            return cd(z.re, z.im);
        };
        cd T11 = e(0), T12 = e(1), T21 = e(2), T22 = e(3);
        CVec s{T12 / T22, T11 - T12 * T21 / T22, 1.0 / T22, -T21 / T22};
        expect_near(s, from_pairs(want, 48 + 8 * size_t(r), 4), 1e-12, "cascade");
    }
    // One row with three columns matches the first table neither in frequencies nor in elements.
    Mx mism(tlmx_newlpk(1, 3, 0, nullptr));
    EXPECT_EQ(tlmx_fmxcascade(fmx_ri(f, t1).get(), mism.get()), nullptr);

    Mx a(tlmx_newlpk(2, 1, 0, nullptr));
    tlmx_installr(a.get(), 0, 0, 1.0);
    tlmx_installr(a.get(), 1, 0, 1.0);
    // The impedances in the tag must equal the z0 of the script, since tlmx_fmxn2m is given no
    // impedance matrix.
    Mx t = fmx_ri(f, s1, "## hz S RI R 50 75");
    Mx n2m(tlmx_fmxn2m(t.get(), a.get()));
    ASSERT_TRUE(n2m);
    // One port is left, so a row is the frequency and a single complex element.
    EXPECT_EQ(tlmx_colsize(n2m.get()), 2);
    for (int64_t r = 0; r < 3; ++r) {
        tlcmplx z = tlmx_cval(n2m.get(), r, 1);
        expect_near({cd(z.re, z.im)}, from_pairs(want, 72 + 2 * size_t(r), 1), 1e-12, "n2m");
    }
    Mx wide(tlmx_newlpk(2, 3, 0, nullptr));
    EXPECT_EQ(tlmx_fmxn2m(t.get(), wide.get()), nullptr); // M > N
}

// Conversion of whole tables to Y: S files as skrf's Network.y, Z and Y files from the values
// as written, the DC path alike, H and G refused, singular rows NaN.
TEST(NetworkParameters, TablesToY)
{
    char path[] = "/tmp/zorbik_y_XXXXXX.s2p";
    // mkstemps fills in the six X characters and keeps the 4-character suffix. The file is only
    // created here to reserve the name, so its descriptor is closed at once and the Python script
    // writes the contents.
    int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    // The script reads its own file back before computing Y, so both sides start from the same
    // rounded decimal text. It prints 4 * 8 numbers for the file and 8 for the inverse of the Z
    // matrix used further down.
    std::string py = std::string(kPrint) +
                     skrforacle::preamble() +
                     "rng = np.random.RandomState(2)\n"
                     "fr = skrf.Frequency(1, 4, 4, 'ghz')\n"
                     "s = 0.4 * (rng.randn(4, 2, 2) + 1j * rng.randn(4, 2, 2))\n"
                     "n = skrf.Network(frequency=fr, s=s, z0=50)\n"
                     "n.write_touchstone(filename='" + std::string(path) + "', form='db')\n"
                     "back = skrf.Network('" + std::string(path) + "')\n"
                     "out(back.y)\n"
                     "out(np.linalg.inv(np.array([[20 + 10j, 3 - 1j], [5 + 2j, 40 - 5j]])))\n";
    std::vector<double> want = oracle::run(py);
    ASSERT_EQ(want.size(), 40u);
    // The stream has to be made while the file still exists. It is then read once for each value
    // of dc, so the second read must find the data again.
    tl::owned<tlstrm> st(tlstrmFileName2Strm(path));
    std::remove(path);
    for (int64_t dc : {0, 1}) {
        Mx t(tlmx_readristrm(st.get(), dc));
        ASSERT_TRUE(t);
        Mx y(tlmx_fmx2y(t.get()));
        ASSERT_TRUE(y) << "dc " << dc;
        const int64_t first = dc ? 1 : 0; // the added DC row
        for (int64_t r = 0; r < 4; ++r)
            for (int64_t k = 0; k < 4; ++k) {
                cd got(tlmx_val(y.get(), r + first, 1 + 2 * k), tlmx_val(y.get(), r + first, 2 + 2 * k));
                cd w(want[size_t(8 * r + 2 * k)], want[size_t(8 * r + 2 * k + 1)]);
                // Purely relative, with no absolute floor, because Y elements are much smaller
                // than 1.
                EXPECT_LE(std::abs(got - w), 1e-12 * std::abs(w)) << "dc " << dc << " row " << r;
            }
        EXPECT_EQ(tlmx_val(y.get(), first, 0), 1e9);
        // The Y table reads back as RI Y data: converting it again copies it.
        Mx again(tlmx_fmx2y(y.get()));
        ASSERT_TRUE(again);
        for (int64_t c = 0; c < 9; ++c)
            EXPECT_EQ(tlmx_val(again.get(), first, c), tlmx_val(y.get(), first, c));
    }

    // Z and Y files: the inverse of the values as written (2-port order Z11 Z21 Z12 Z22), and
    // a copy.
    auto text_y = [](const char *text) {
        tl::owned<tlstrm> s(tlstrmStr2Strm(text));
        Mx t(tlmx_readristrm(s.get(), 0));
        return Mx(tlmx_fmx2y(t.get()));
    };
    // In file order this is Z11 = 20+10j, Z21 = 5+2j, Z12 = 3-1j, Z22 = 40-5j, the matrix inverted
    // in the script. The R 50 must not scale the values.
    Mx yz = text_y("# Hz Z RI R 50\n1 20 10 5 2 3 -1 40 -5\n");
    ASSERT_TRUE(yz);
    for (int64_t k = 0; k < 4; ++k) {
        cd got(tlmx_val(yz.get(), 0, 1 + 2 * k), tlmx_val(yz.get(), 0, 2 + 2 * k));
        cd w(want[size_t(32 + 2 * k)], want[size_t(33 + 2 * k)]);
        EXPECT_LE(std::abs(got - w), 1e-15) << "element " << k;
    }
    // Magnitude 2 at 90 degrees is 2j, so the value shows up in column 2, the imaginary part.
    Mx yy = text_y("# Hz Y MA R 50\n1 2 90\n");
    ASSERT_TRUE(yy);
    EXPECT_NEAR(tlmx_val(yy.get(), 0, 2), 2.0, 1e-15);
    EXPECT_EQ(text_y("# Hz H RI R 50\n1 2 3 4 5 6 7 8 9\n"), nullptr);
    EXPECT_EQ(text_y("# Hz G RI R 50\n1 2 3 4 5 6 7 8 9\n"), nullptr);
    // A zero reference impedance makes the whole conversion fail, unlike a singular row.
    EXPECT_EQ(text_y("# Hz S RI R 0\n1 0.5 0\n"), nullptr);
    // Only the row that cannot be converted becomes NaN. The second row has S = 0, a matched port,
    // and still gives Y = 1 / 50 = 0.02.
    Mx sing = text_y("# Hz S RI R 50\n1 1 0\n2 0 0\n"); // an open at 1 Hz
    ASSERT_TRUE(sing);
    EXPECT_TRUE(std::isnan(tlmx_val(sing.get(), 0, 1)));
    EXPECT_NEAR(tlmx_val(sing.get(), 1, 1), 0.02, 1e-15);
}

} // namespace
