/*
 * Reads Touchstone network data from texts and files with tlmx_readristrm and checks the resulting
 * table: frequency in Hz in column 0, then a re, im pair for each parameter, whatever unit and
 * format the source used. The tests also cover the option words kept in the descriptor, sources
 * that must give no matrix at all, and the completion of a DC row. A last test compares whole
 * files with what scikit-rf reads from them.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "pyoracle.h"
#include "skrforacle.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlstrm.h"
#include "tmpdir.h"

namespace {

using Mx = tl::owned<tlmx>;
using Row = std::vector<double>;

// A nonzero dc asks for the DC completion. The position check also runs for sources that give no
// matrix, so a refused stream must be rewound as well.
Mx read(const std::string &text, int64_t dc = 0)
{
    tl::owned<tlstrm> s(tlstrmStr2Strm(text.c_str()));
    Mx m(tlmx_readristrm(s.get(), dc));
    EXPECT_EQ(tlstrmtell(s.get()), 0) << "stream left rewound";
    return m;
}

std::vector<Row> rows_of(tlmx *m)
{
    std::vector<Row> out;
    for (int64_t r = 0; r < tlmx_rowsize(m); ++r) {
        Row row;
        for (int64_t c = 0; c < tlmx_colsize(m); ++c)
            row.push_back(tlmx_val(m, r, c));
        out.push_back(row);
    }
    return out;
}

std::vector<std::string> tag_of(tlmx *m)
{
    std::vector<std::string> out;
    // h is the cursor that the First call sets and each Next call moves on; a null string ends the
    // walk.
    tlTreeItem *h = nullptr;
    tlParam *tag = tlParamFind1(tlmx_datadescriptors(m), "touchstonetag");
    for (const char *v = tlParamFirstStr(tag, &h); v; v = tlParamNextStr(&h))
        out.emplace_back(v);
    return out;
}

// Returns void because the ASSERT macros require it. A failed ASSERT leaves only this helper, and
// the calling test goes on.
void expect_rows(tlmx *m, const std::vector<Row> &want, const std::string &name)
{
    ASSERT_NE(m, nullptr) << name;
    std::vector<Row> got = rows_of(m);
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(got[r].size(), want[r].size()) << name << " row " << r;
        // The bound is absolute near zero and relative for large values: 1e-12 around 0, but about
        // 1e-3 at 1e9 Hz.
        for (size_t c = 0; c < want[r].size(); ++c)
            EXPECT_NEAR(got[r][c], want[r][c], 1e-12 * (1 + std::fabs(want[r][c])))
                << name << " row " << r << " column " << c;
    }
}

struct Case {
    const char *name;
    std::string text;
    std::vector<Row> rows;
};

// Two-port records are stored in the file as S11, S21, S12, S22, but the table goes row by row.
// The middle pairs therefore change places: 1 2 3 4 5 6 7 8 9 becomes 1 2 3 6 7 4 5 8 9. Records
// of three ports keep their order.
TEST(Touchstone, OptionLinesFormatsAndRecords)
{
    // Magnitude and angle become re and im, so 1 at 90 degrees is cos(pi/2), 1, and 20 dB is
    // magnitude 10. A two-port noise block is recognised by a frequency that does not rise: after
    // 2 comes 1, or after 1 comes 1 again. In data-point blocks, pairs before a complete "f =
    // value" line are dropped.
    const Case cases[] = {
        {"RI in GHz", "# GHz S RI R 50\n1 0.9 0.1\n", {{1e9, 0.9, 0.1}}},
        {"MA in MHz", "# MHz S MA R 50\n2 1 90\n", {{2e6, std::cos(M_PI / 2), 1}}},
        {"DB in Hz", "# Hz S DB R 50\n1 20 0\n", {{1, 10, 0}}},
        {"2-port order", "# Hz S RI R 50\n1 2 3 4 5 6 7 8 9\n", {{1, 2, 3, 6, 7, 4, 5, 8, 9}}},
        {"2-port record over two lines", "# Hz S RI R 50\n1 2 3 4 5\n6 7 8 9\n2 2 3 4 5\n6 7 8 9\n",
         {{1, 2, 3, 6, 7, 4, 5, 8, 9}, {2, 2, 3, 6, 7, 4, 5, 8, 9}}},
        {"3-port lines of 7, 6, 6",
         "# Hz S RI R 50\n1 1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n"
         "2 1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n",
         {{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
          {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}}},
        {"comments anywhere, also after data",
         "! head\n# Hz S RI R 50 ! options\n! between\n1 0.5 0.25 ! trailing\n2 0.5 0.5\n",
         {{1, 0.5, 0.25}, {2, 0.5, 0.5}}},
        {"short option line takes the defaults", "# MHz\n1 2 90\n", {{1e6, 2 * std::cos(M_PI / 2), 2}}},
        {"bare # is GHz S MA R 50", "#\n1 2 0\n", {{1e9, 2, 0}}},
        {"fields in any order", "# RI Hz S R 50\n3 0.5 0.25\n", {{3, 0.5, 0.25}}},
        {"further # lines are ignored", "# Hz S RI R 50\n1 0.5 0.25\n# GHz S MA\n2 0.5 0.5\n",
         {{1, 0.5, 0.25}, {2, 0.5, 0.5}}},
        {"frequency written .5", "# Hz S RI R 50\n.5 0.5 0.25\n1 0.5 0.5\n",
         {{0.5, 0.5, 0.25}, {1, 0.5, 0.5}}},
        {"2-port noise block ends the data",
         "# GHz S RI R 50\n1 1 0 0 0 0 0 1 0\n2 1 0 0 0 0 0 1 0\n! noise\n1 2.5 0.5 90 0.2\n"
         "2 2.7 0.4 80 0.25\n",
         {{1e9, 1, 0, 0, 0, 0, 0, 1, 0}, {2e9, 1, 0, 0, 0, 0, 0, 1, 0}}},
        {"one 2-port frequency and noise", "# GHz S RI R 50\n1 1 0 0 0 0 0 1 0\n1 2.5 0.5 90 0.2\n",
         {{1e9, 1, 0, 0, 0, 0, 0, 1, 0}}},
        {"glued #GHz is a plain table", "#GHz S MA R 50\n1 2 90\n", {{1, 2, 90}}},
        {"data-point block",
         "* deck\ndatapoints sparam\ndataunit = GHz\nR = 50\nf = 1\n0.5 0.1\nend\n",
         {{1e9, 0.5, 0.1}}},
        {"data points without unit or R: Hz",
         "datapoints sparam\n0.9 0.9\nf\n0.8 0.8\nf = 2\n0.5 0.1\nend\n", {{2, 0.5, 0.1}}},
    };
    for (const Case &k : cases) {
        Mx m = read(k.text);
        expect_rows(m.get(), k.rows, k.name);
    }
}

TEST(Touchstone, DescriptorCarriesTheOptionWords)
{
    Mx m = read("# GHz S RI R 50\n1 0.9 0.1\n");
    // The words describe the converted table, so the unit is Hz and the format RI even for MA
    // input, while parameter letter and resistance stay as written. The comparison is
    // case-sensitive: RI input gives "hz", MA input "HZ" and data points "Hz".
    EXPECT_EQ(tag_of(m.get()), (std::vector<std::string>{"##", "hz", "S", "RI", "R", "50"}));
    Mx ma = read("# GHz z ma r 75\n1 1 0\n");
    EXPECT_EQ(tag_of(ma.get()), (std::vector<std::string>{"##", "HZ", "z", "RI", "R", "75"}));
    Mx dp = read("datapoints sparam\nf=1\n0.5 0.1\nend\n");
    EXPECT_EQ(tag_of(dp.get()), (std::vector<std::string>{"##", "Hz", "S", "RI", "R", "50"}));
}

TEST(Touchstone, UnreadableSourcesGiveNothing)
{
    // One bad record refuses the whole source; the valid rows before it are not returned.
    const char *texts[] = {
        "[Version] 2.0\n# GHz S MA R 50\n[Number of Ports] 1\n1 0.5 0\n",
        "# Hz S RI R 50\n1 0.5 0.25\n2 0.5 0.5 0.7\n",      // a record of another length
        "# Hz S RI R 50\n1 1 2 3 4 5 6 7 8\n2 1 2 3 4 5 6 7\n", // truncated 2-port record
        "datapoints sparam\nR=50\nend\n",
        "# Hz S XX R 50\n1 1 2\n", // no format
        "",
    };
    for (const char *t : texts)
        EXPECT_EQ(read(t), nullptr) << t;
    EXPECT_EQ(tlmx_readristrm(nullptr, 0), nullptr);
}

TEST(Touchstone, PlainTableFrequenciesInHzWhateverTheFormat)
{
    // Here the line starts with "##", yet unit and format are converted just as after a single
    // "#".
    const Case cases[] = {
        {"RI in MHz", "## MHz S RI R 50\n1 0.5 0.1\n2 0.4 0.2\n", {{1e6, 0.5, 0.1}, {2e6, 0.4, 0.2}}},
        {"MA in MHz", "## MHz S MA R 50\n1 0.5 0\n2 0.4 90\n",
         {{1e6, 0.5, 0}, {2e6, 0.4 * std::cos(M_PI / 2), 0.4}}},
        {"DB in kHz", "## kHz S DB R 50\n1 20 0\n", {{1e3, 10, 0}}},
        {"RI in Hz", "## Hz S RI R 50\n1 0.5 0.1\n", {{1, 0.5, 0.1}}},
    };
    for (const Case &k : cases) {
        Mx m = read(k.text);
        expect_rows(m.get(), k.rows, k.name);
        Mx dc = read(k.text, 1);
        ASSERT_TRUE(dc) << k.name;
        // Completion puts a DC row in front, so the first frequency of the source moves to row 1.
        EXPECT_EQ(tlmx_val(dc.get(), 1, 0), k.rows[0][0]) << k.name;
    }
    Mx ri = read("## MHz S RI R 50\n1 0.5 0.1\n2 0.4 0.2\n");
    EXPECT_EQ(tag_of(ri.get()), (std::vector<std::string>{"##", "hz", "S", "RI", "R", "50"}));
    Mx y(tlmx_fmx2y(ri.get()));
    ASSERT_TRUE(y);
    // The frequency column must pass through the conversion unchanged; scaling by MHz a second
    // time would give 1e12.
    EXPECT_EQ(tlmx_val(y.get(), 0, 0), 1e6);
    EXPECT_EQ(tlmx_val(y.get(), 1, 0), 2e6);
}

TEST(Touchstone, NumbersThatAreNotFiniteGiveNothing)
{
    // A 1 and 400 zeros, without an exponent, is beyond the largest double of about 1.8e308.
    const std::string huge = "1" + std::string(400, '0');
    // Some of these are finite as written and overflow only on conversion: 1e300 THz is 1e312 Hz,
    // and 7000 dB is a magnitude of 1e350.
    const std::string texts[] = {
        "# GHz S RI R 50\n1 0.5 0.1\nnan 0.2 0.3\n3 0.1 0.1\n",
        "# GHz S RI R 50\n1 0.5 inf\n",
        "# GHz S RI R 50\n1 -INF 0.1\n",
        "# GHz S RI R 50\n1 1e400 0.1\n",
        "# Hz S RI R 50\n" + huge + " 0.5 0.1\n",
        "# THz S RI R 50\n1e300 0.5 0.1\n", // overflows once in Hz
        "# Hz S DB R 50\n1 7000 0\n",       // overflows once converted from dB
        "datapoints sparam\nf = 1\n0.5 nan\nend\n",
        "## MHz S RI R 50\n1 nan 0.1\n", // a plain table read as network data
        "1 0.5 inf\n",
    };
    for (const std::string &t : texts) {
        EXPECT_EQ(read(t), nullptr) << t;
        // The DC path must refuse them too, not build a row from a value that is not finite.
        EXPECT_EQ(read(t, 1), nullptr) << t;
    }
}

TEST(Touchstone, DcCompletion)
{
    // Added DC row: the first row's magnitudes, real, with the sign nearest its phase.
    Mx add = read("# GHz S MA R 50\n1 0.5 30\n2 0.25 170\n", 1);
    ASSERT_TRUE(add);
    EXPECT_EQ(tlmx_rowsize(add.get()), 3);
    EXPECT_EQ(tlmx_val(add.get(), 0, 0), 0.0);
    // 30 degrees is nearer to 0 than to 180, so the sign is positive and the full magnitude 0.5 is
    // kept, not its real part.
    EXPECT_NEAR(tlmx_val(add.get(), 0, 1), 0.5, 1e-15);
    EXPECT_EQ(tlmx_val(add.get(), 0, 2), 0.0);
    EXPECT_NEAR(tlmx_val(add.get(), 1, 1), 0.5 * std::cos(M_PI / 6), 1e-15);
    // 178 degrees is nearer to 180, so the added value is negative.
    Mx shorted = read("# GHz S MA R 50\n1 0.99 178\n", 1);
    EXPECT_NEAR(tlmx_val(shorted.get(), 0, 1), -0.99, 1e-15);

    // Existing DC row: phases turned by their distance from 0 or pi.
    Mx rot = read("# GHz S MA R 50\n0 0.5 30\n1 0.4 10\n", 1);
    ASSERT_TRUE(rot);
    EXPECT_EQ(tlmx_rowsize(rot.get()), 2);
    EXPECT_NEAR(tlmx_val(rot.get(), 0, 1), 0.5, 1e-15);
    // The DC phase of 30 degrees is taken off the later row too: 10 - 30 = -20 degrees.
    EXPECT_NEAR(std::atan2(tlmx_val(rot.get(), 1, 2), tlmx_val(rot.get(), 1, 1)), -20 * M_PI / 180,
                1e-14);
    // A phase of exactly pi is at distance 0, so nothing is turned.
    Mx sh = read("# Hz S RI R 50\n0 -1 0\n1 -0.5 0.5\n", 1); // a short keeps its sign
    expect_rows(sh.get(), {{0, -1, 0}, {1, -0.5, 0.5}}, "short");
    // The DC path's table converts like the plain one.
    EXPECT_EQ(tag_of(sh.get()), tag_of(read("# Hz S RI R 50\n0 -1 0\n").get()));
    Mx ma = read("# Hz S MA R 50\n0 1 0\n", 1);
    // Word 3 is the format.
    EXPECT_EQ(tag_of(ma.get())[3], "RI");
}

// skrf writes random 1- to 4-port networks in RI, MA and DB and reads them back; our reader
// must give the same frequencies and parameters, also under a decimal-comma locale.
TEST(Touchstone, SkrfFilesReadAlike)
{
    tmpdir::TempDir dir("zorbik_touch");
    ASSERT_FALSE(dir.path.empty());
    const std::string d = dir.path.string();
    // The script prints, per file, the frequency count, the frequencies, and then for each
    // frequency all real parts followed by all imaginary parts. The numbers come from skrf reading
    // its own file back, not from s, so rounding in the written text affects both sides alike.
    std::string py =
        std::string(skrforacle::preamble()) +
        "rng = np.random.RandomState(4)\n"
        "for n in range(1, 5):\n"
        "    f = skrf.Frequency(0.5, 20, 7, 'ghz')\n"
        "    s = rng.randn(7, n, n) + 1j * rng.randn(7, n, n)\n"
        "    net = skrf.Network(frequency=f, s=s, z0=50, name='n%d' % n)\n"
        "    for form in ('ri', 'ma', 'db'):\n"
        "        path = '" + d + "/n%d_%s.s%dp' % (n, form, n)\n"
        "        net.write_touchstone(filename=path, form=form)\n"
        "        back = skrf.Network(path)\n"
        "        print(len(back.f), back.f.tolist())\n"
        "        print(np.column_stack([back.s.reshape(len(back.f), -1).real, "
        "back.s.reshape(len(back.f), -1).imag]).tolist())\n";
    std::vector<double> want = oracle::run(py);
    const char *saved = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    std::string keep = saved ? saved : "C";
    for (const char *loc : {"C", "de_DE.UTF-8"}) {
        // A locale that is not installed is skipped, so on such a machine only "C" is covered.
        if (!std::setlocale(LC_ALL, loc))
            continue;
        // Restarts for each locale, as both runs walk through the same numbers.
        size_t at = 0;
        for (int n = 1; n <= 4; ++n)
            for (const char *form : {"ri", "ma", "db"}) {
                // Must match the names built in the script; the ending .s2p also carries the port
                // count.
                std::string path = d + "/n" + std::to_string(n) + "_" + form + ".s" +
                                   std::to_string(n) + "p";
                tl::owned<tlstrm> s(tlstrmFileName2Strm(path.c_str()));
                Mx m(tlmx_readristrm(s.get(), 0));
                ASSERT_TRUE(m) << path;
                ASSERT_LT(at, want.size());
                const int64_t nf = static_cast<int64_t>(want[at++]);
                ASSERT_EQ(tlmx_rowsize(m.get()), nf) << path;
                ASSERT_EQ(tlmx_colsize(m.get()), 2 * n * n + 1) << path;
                // An absolute 1e-3 Hz is tight for frequencies up to 20 GHz, about 5e-14 of the
                // value.
                for (int64_t r = 0; r < nf; ++r)
                    EXPECT_NEAR(tlmx_val(m.get(), r, 0), want[at++], 1e-3) << path << " " << loc;
                const int64_t nn = n * n;
                for (int64_t r = 0; r < nf; ++r) {
                    for (int64_t k = 0; k < nn; ++k) {
                        // The expected row holds nn real parts and then nn imaginary parts, while
                        // the table alternates them. For two ports and k = 1 that is at + 1 and at
                        // + 5 against columns 3 and 4.
                        double re = want[at + static_cast<size_t>(k)];
                        double im = want[at + static_cast<size_t>(nn + k)];
                        EXPECT_NEAR(tlmx_val(m.get(), r, 1 + 2 * k), re, 1e-12 * (1 + std::fabs(re)))
                            << path << " " << loc << " row " << r << " element " << k;
                        EXPECT_NEAR(tlmx_val(m.get(), r, 2 + 2 * k), im, 1e-12 * (1 + std::fabs(im)))
                            << path << " " << loc << " row " << r << " element " << k;
                    }
                    // Moves on only after the whole row, because the lookups above are relative to
                    // its start.
                    at += static_cast<size_t>(2 * nn);
                }
            }
        // Every expected number must have been used, otherwise the two layouts have drifted apart.
        EXPECT_EQ(at, want.size());
    }
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, keep.c_str());
}

} // namespace
