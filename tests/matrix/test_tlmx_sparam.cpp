/*
 * Checks the solver that drives a network given by S-parameters with sources at chosen ports, and
 * the curve and reference data attached to such a table. Touchstone text becomes a real table,
 * small helper tables describe sources, source impedances and driven ports, and the sweep returns
 * a complex table with the frequency first, then v, i, a and b for each port. One- and two-port
 * networks are checked against values worked out by hand, a random three-port against a numpy
 * solve. The curve tests install a curve table before looking elements up, because a lookup alone
 * creates nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlrb2.h"
#include "tlstrm.h"
#include "tlxyc.h"

namespace {

using mxfixture::Mx;
using cd = std::complex<double>;
using CVec = std::vector<cd>;

// Real fmx table (ri layout) of the Touchstone text.
Mx touch(const std::string &text)
{
    // The stream belongs to this scope and is gone on return, so the table must hold its own
    // values by then.
    tl::owned<tlstrm> s(tlstrmStr2Strm(text.c_str()));
    return Mx(tlmx_readristrm(s.get(), 0));
}

// Complex table from rows of values.
Mx ctable(const std::vector<CVec> &rows)
{
    // The width is taken from rows[0], so there must be at least one row and the others should be
    // as long as the first.
    Mx m(tlmx_newlpk(int64_t(rows.size()), int64_t(rows[0].size()), 1, nullptr));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            tlmx_install(m.get(), int64_t(r), int64_t(c), {rows[r][c].real(), rows[r][c].imag()});
    return m;
}

Mx column(const std::vector<double> &v)
{
    return mxfixture::real({v});
}

cd at(tlmx *m, int64_t r, int64_t c)
{
    tlcmplx z = tlmx_cval(m, r, c);
    return {z.re, z.im};
}

TEST(PortSweep, OnePortDrivenThroughItsSource)
{
    Mx t = touch("# Hz S RI R 50\n1 0 0\n2 0 0\n");
    // Ports count from 0. After its first entry, a row of P holds one source value for each port
    // listed in E, in the same order.
    Mx p = ctable({{0, 1}}), e = column({0});
    for (int64_t exclude : {1, 0}) {
        // S = 0 makes the port look like 50 ohms. A source of 1 without impedance gives v = 1, i =
        // 1/50 = 0.02, a = (v/√50 + √50·i)/2 = 1/√50 and b = 0. An ideal source fixes v, so
        // exclude changes nothing.
        Mx r(tlmx_fmx2fviabmx_freqswp(t.get(), p.get(), nullptr, e.get(), 0, nullptr, exclude));
        ASSERT_TRUE(r);
        ASSERT_EQ(tlmx_colsize(r.get()), 5);
        for (int64_t row = 0; row < 2; ++row) {
            EXPECT_EQ(at(r.get(), row, 0), cd(double(row + 1), 0));
            EXPECT_NEAR(std::abs(at(r.get(), row, 1) - 1.0), 0, 1e-9) << exclude;
            EXPECT_NEAR(std::abs(at(r.get(), row, 2) - 0.02), 0, 1e-9) << exclude;
            EXPECT_NEAR(std::abs(at(r.get(), row, 3) - 1 / std::sqrt(50.0)), 0, 1e-9);
            EXPECT_NEAR(std::abs(at(r.get(), row, 4)), 0, 1e-9);
        }
    }
    Mx v(tlmx_fmx2fvmx(t.get(), column({1}).get(), nullptr));
    ASSERT_TRUE(v);
    EXPECT_EQ(tlmx_colsize(v.get()), 2);
    EXPECT_NEAR(std::abs(at(v.get(), 0, 1) - 1.0), 0, 1e-9);
}

TEST(PortSweep, ThruPassesTheVoltage)
{
    // For this ideal thru both I - S and I + S are singular, so neither Z nor Y exists, and a
    // solver that relied on one of them would fail. The 0 given for port 1 below means undriven,
    // not shorted: that port still reads 1.
    Mx t = touch("# Hz S RI R 50\n1 0 0 1 0 1 0 0 0\n");
    Mx v(tlmx_fmx2fvmx(t.get(), column({1, 0}).get(), nullptr));
    ASSERT_TRUE(v);
    EXPECT_EQ(tlmx_colsize(v.get()), 3);
    EXPECT_NEAR(std::abs(at(v.get(), 0, 2) - at(v.get(), 0, 1)), 0, 1e-9);
    EXPECT_NEAR(std::abs(at(v.get(), 0, 1) - 1.0), 0, 1e-9);
}

// A numpy nodal solve from Z = s2z(S): voltage and current sources behind their impedances, the
// other ports loaded by their reference impedances.
TEST(PortSweep, MatchesANodalSolve)
{
    std::mt19937_64 gen(17);
    std::normal_distribution<double> nd;
    // Three different reference impedances make a mix-up between ports visible.
    std::string text = "# Hz S RI R 50 75 60\n";
    std::vector<double> all;
    for (int f = 1; f <= 3; ++f) {
        text += std::to_string(f);
        for (int k = 0; k < 9; ++k) {
            double re = 0.3 * nd(gen), im = 0.3 * nd(gen);
            all.push_back(re);
            all.push_back(im);
            text += " " + std::to_string(re) + " " + std::to_string(im);
            // With three or more ports, Touchstone text lists the matrix row by row, so a line
            // ends after every third pair.
            if (k % 3 == 2)
                text += "\n";
        }
    }
    Mx t = touch(text);
    ASSERT_TRUE(t);
    // Read back the values as the table holds them (the text rounds them).
    std::vector<double> s;
    for (int64_t r = 0; r < 3; ++r)
        for (int64_t c = 1; c < 19; ++c)
            s.push_back(tlmx_val(t.get(), r, c));
    Mx p = ctable({{0, cd(1, 0.5), cd(0.01, 0)}});
    Mx tt = ctable({{0, 10, 5}});
    Mx e = column({0, 2});
    // The oracle inverts Z to get Y, then adds 1/z0 as a load at each port, leaving out driven
    // ports 0 and 2 when exclude is set. A voltage source becomes its Norton form, val/T into a
    // conductance 1/T, while a current source injects val and ignores T. The currents are Y @ v,
    // so they count what enters the network, not what the loads take.
    std::string py =
        "S = (lambda d: np.array(d[0::2]) + 1j * np.array(d[1::2]))(" + oracle::list(s) +
        ").reshape(3, 3, 3)\n"
        "z0 = np.array([50.0, 75.0, 60.0]); K = np.diag(np.sqrt(z0))\n"
        "for current in (0, 1):\n"
        "  for exclude in (1, 0):\n"
        "    for s in S:\n"
        "        Y = np.linalg.inv(K @ (np.eye(3) + s) @ np.linalg.inv(np.eye(3) - s) @ K)\n"
        "        G = Y.copy(); rhs = np.zeros(3, complex)\n"
        "        for k in range(3):\n"
        "            if not (exclude and k in (0, 2)): G[k, k] += 1 / z0[k]\n"
        "        for port, val, T in ((0, 1 + 0.5j, 10.0), (2, 0.01, 5.0)):\n"
        "            if current: rhs[port] += val\n"
        "            else: G[port, port] += 1 / T; rhs[port] += val / T\n"
        "        v = np.linalg.solve(G, rhs); i = Y @ v; r = np.sqrt(z0)\n"
        "        a = (v / r + r * i) / 2; b = (v / r - r * i) / 2\n"
        "        o = np.column_stack([v, i, a, b]).ravel()\n"
        "        print(np.column_stack([o.real, o.imag]).ravel().tolist())\n";
    std::vector<double> want = oracle::run(py);
    ASSERT_EQ(want.size(), 2u * 2 * 3 * 24);
    size_t at_w = 0;
    // These loops must run in the same order as the Python ones, exclude 1 before 0, because at_w
    // only moves forward through the flat results.
    for (int64_t current : {0, 1})
        for (int64_t exclude : {1, 0}) {
            Mx r(tlmx_fmx2fviabmx_freqswp(t.get(), p.get(), tt.get(), e.get(), current, nullptr,
                                          exclude));
            ASSERT_TRUE(r);
            for (int64_t row = 0; row < 3; ++row)
                for (int64_t k = 0; k < 12; ++k, at_w += 2) {
                    cd w(want[at_w], want[at_w + 1]);
                    // The limit is absolute for values near 0 and grows with the size of larger
                    // ones.
                    EXPECT_LE(std::abs(at(r.get(), row, k + 1) - w), 1e-10 * (1 + std::abs(w)))
                        << "current " << current << " exclude " << exclude << " row " << row
                        << " variable " << k;
                }
        }
    // The voltages alone.
    Mx v(tlmx_fmx2fvmx_freqswp(t.get(), p.get(), e.get(), 0, nullptr, tt.get()));
    ASSERT_TRUE(v);
    EXPECT_EQ(tlmx_colsize(v.get()), 4);
    // Each port takes eight numbers, the real and imaginary parts of v, i, a and b, so port 2
    // starts at index 16. That first block comes from voltage sources with exclude 1, which is
    // what the voltage-only call must match.
    EXPECT_LE(std::abs(at(v.get(), 0, 3) - cd(want[16], want[17])), 1e-10);
}

TEST(PortSweep, RefusedDescriptionsAndSingularFrequencies)
{
    Mx t = touch("# Hz S RI R 50\n1 0 0 0 0 0 0 0 0\n");
    Mx p = ctable({{0, 1}}), e = column({0});
    // Only the description tables vary. The network, the voltage sources and exclude 1 stay fixed,
    // so a refusal comes from the table under test.
    auto sweep = [&](tlmx *pp, tlmx *tt, tlmx *ee, tlmx *z) {
        return Mx(tlmx_fmx2fviabmx_freqswp(t.get(), pp, tt, ee, 0, z, 1));
    };
    EXPECT_TRUE(sweep(p.get(), nullptr, e.get(), nullptr));
    // Port 2 is one past the last port. NaN and 1e300 have no int64_t value and converting them is
    // undefined, so the range check must come before the conversion.
    for (double port : {2.0, -1.0, double(NAN), 1e300})
        EXPECT_FALSE(sweep(p.get(), nullptr, column({port}).get(), nullptr)) << port;
    Mx two = ctable({{0, 1, 1}});
    EXPECT_FALSE(sweep(two.get(), nullptr, e.get(), nullptr));           // E shorter than P
    EXPECT_FALSE(sweep(ctable({{0, 1, 1, 1}}).get(), nullptr, column({0, 1, 1}).get(), nullptr));
    EXPECT_FALSE(sweep(p.get(), ctable({{0}}).get(), e.get(), nullptr));  // T without column
    EXPECT_FALSE(sweep(p.get(), ctable({{0, 0}}).get(), e.get(), nullptr)); // T of 0 ohms
    EXPECT_FALSE(sweep(p.get(), nullptr, e.get(), column({50, 0}).get())); // z0 of 0
    EXPECT_FALSE(sweep(p.get(), nullptr, e.get(), column({50}).get()));   // Zspec of no form
    EXPECT_TRUE(sweep(p.get(), nullptr, e.get(), column({50, 75}).get()));
    EXPECT_TRUE(sweep(p.get(), nullptr, e.get(), ctable({{0, 50, 75}, {10, 50, 75}}).get()));
    EXPECT_FALSE(sweep(nullptr, nullptr, e.get(), nullptr));
    // An excitation with no driven port is refused, and so is one with fewer entries than the
    // network has ports.
    EXPECT_EQ(tlmx_fmx2fviabmx(t.get(), column({0, 0}).get(), nullptr), nullptr);
    EXPECT_EQ(tlmx_fmx2fviabmx(t.get(), column({1}).get(), nullptr), nullptr);

    // An open port fed by a current source without load has no solution at that frequency.
    Mx open = touch("# Hz S RI R 50\n1 0 0\n2 1 0\n");
    // At frequency 1 the port is 50 ohms, so a current of 1 gives 50 volts. At frequency 2, S = 1
    // leaves the current no path. Only that row becomes NaN, and it keeps its frequency.
    Mx r(tlmx_fmx2fviabmx_freqswp(open.get(), p.get(), nullptr, e.get(), 1, nullptr, 1));
    ASSERT_TRUE(r);
    EXPECT_TRUE(std::isfinite(tlmx_val(r.get(), 0, 1)));
    EXPECT_NEAR(tlmx_val(r.get(), 0, 1), 50.0, 1e-9);
    EXPECT_TRUE(std::isnan(tlmx_val(r.get(), 1, 1)));
    EXPECT_EQ(tlmx_val(r.get(), 1, 0), 2.0);
}

TEST(SParameterData, ElementCurvesFromTheComplexTable)
{
    // A two-port line runs S11, S21, S12, S22, while the table stores rows of the matrix. The
    // values 1, 2, 3, 4 are therefore held as 1, 3, 2, 4, and element (1, 0) reads 2.
    Mx t = touch("# Hz S RI R 50 75\n1 1 0 2 0 3 0 4 0\n2 5 0 6 0 7 0 8 0\n");
    Mx c(tlmx_2c(t.get()));
    tlTree *xy = tlxyc_tblreadmx(c.get());
    ASSERT_TRUE(_tlmxsp_install(t.get(), xy));
    EXPECT_EQ(tlmx_spsize(t.get()), 2);
    // Element (1, 0) is data column 3: S21 (the file's third pair, reordered to row-major).
    tlRBNode *h = nullptr;
    tlxyc *curve = tlmx_spxyfirstxy(tlmx_spxy(t.get(), 1, 0), &h);
    ASSERT_TRUE(curve);
    EXPECT_EQ(tlxycpredictr(curve, 1, 0), 2.0);
    EXPECT_EQ(tlxycpredictr(curve, 2, 0), 6.0);
    EXPECT_EQ(tlmx_spxynextxy(&h), nullptr);
    EXPECT_EQ(tlmx_spxy(t.get(), 2, 0), nullptr);
    int64_t found = -1;
    // The flag tells a missing port from a real impedance, since port 2 here returns plain 0.
    EXPECT_EQ(tlmx_spz0ref(t.get(), 1, &found).re, 75.0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(tlmx_spz0ref(t.get(), 2, &found).re, 0.0);
    EXPECT_EQ(found, 0);
    Mx z(tlmx_spz0refmx(t.get()));
    ASSERT_TRUE(z);
    EXPECT_EQ(at(z.get(), 1, 1), cd(75, 0));

    // Installing the curve table the data already hold keeps it.
    ASSERT_TRUE(_tlmxsp_install(t.get(), xy));
    EXPECT_EQ(tlxycpredictr(tlmx_spxyfirstxy(tlmx_spxy(t.get(), 1, 0), &h), 1, 0), 2.0);

    // Eight curves for a 2-port: the lists stay empty.
    Mx wide(tlmx_newlpk(2, 9, 1, nullptr));
    // Nine columns are one frequency and eight curves, but a two-port needs four. The install
    // still succeeds, and the curves from before must be gone rather than left mixed in.
    ASSERT_TRUE(_tlmxsp_install(t.get(), tlxyc_tblreadmx(wide.get())));
    EXPECT_EQ(tlmx_spxy(t.get(), 1, 0), nullptr);
    EXPECT_EQ(tlmx_spxy(t.get(), 0, 0), nullptr);
}

TEST(SParameterData, MadeOnDemandFromTheDescriptor)
{
    Mx t = touch("# Hz S RI R 60\n1 0 0\n");
    EXPECT_EQ(tlmx_spxy(t.get(), 0, 0), nullptr); // makes nothing
    EXPECT_EQ(tlmx_spsize(t.get()), 1);
    EXPECT_EQ(tlmx_spz0ref(t.get(), 0, nullptr).re, 60.0);
    EXPECT_EQ(tlmx_spsize(nullptr), 0);
    EXPECT_EQ(_tlmxsp_install(nullptr, nullptr), nullptr);

    // A null list starts a new one, and release() hands both columns over to it. The tlDestroy at
    // the end is then their only release.
    tlRB *ports = _tlmx_fmxaddport(nullptr, column({50}).release(), column({1}).release(), 1);
    ports = _tlmx_fmxaddport(ports, nullptr, nullptr, 0);
    ASSERT_TRUE(ports);
    EXPECT_EQ(tlRBCount(ports), 2);
    tlRBNode *h = nullptr;
    auto *port = static_cast<tlmxport *>(tlRBFirst(ports, &h));
    EXPECT_EQ(port->row, -1);
    EXPECT_EQ(port->srccur, -1);
    EXPECT_EQ(port->current, 1);
    EXPECT_EQ(tlmx_val(port->term, 0, 0), 50.0);
    tlDestroy(ports);
}

} // namespace
