// Numeric table files: reading (data rows, header, descriptor, complex switch), the header and
// descriptor accessors, and the byte-exact writers.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "mxfixture.h"
#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlmx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"
#include "tltext.h"
#include "tltree.h"
#include "tmpdir.h"

namespace {

using mxfixture::cd;

using tltext::strings;
using tltext::take;

// Binary mode keeps line ends untranslated, so comparisons see the bytes as written. A file that
// cannot be opened gives an empty string, not an error.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A fresh path in a private temporary directory.
class TmpDir : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test builds paths on an empty
    // directory.
    void SetUp() override { ASSERT_FALSE(tmp_.path.empty()); }
    std::string path(const char *name) const { return tmp_ / name; }
    // Must stay declared before dir_, whose initialiser reads tmp_.path; members are initialised
    // in declaration order.
    tmpdir::TempDir tmp_{"tlmx_file"};
    const std::string dir_ = tmp_.path.string();
};

// One descriptor line, one header line and two data rows of three values. The rows spell their
// frequency differently, 1e9 and 2G, so both number forms are covered.
const char *kTouchstone = "## GHz S RI R 50\nfreq s11re s11im\n1e9 0.5 -0.1\n2G 0.4 -0.2\n";

TEST(TlmxRead, DescriptorHeaderAndDataRows)
{
    tlmx *m = tlmx_readstr(kTouchstone, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, (uint32_t)TLMX_LPK);
    EXPECT_EQ(tlmx_IsCmplx(m), 0);
    ASSERT_EQ(tlmx_rowsize(m), 2);
    ASSERT_EQ(tlmx_colsize(m), 3);
    // Values are listed row by row, and 2G has to come out as exactly 2e9.
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{1e9, 0.5, -0.1, 2e9, 0.4, -0.2}));
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"freq", "s11re", "s11im"}));
    tlTree *dd = tlmx_datadescriptors(m);
    ASSERT_NE(dd, nullptr);
    EXPECT_STREQ(tlParamId(dd), "datadescriptor");
    tlTree *tag = touchstonetag(m);
    // strings() puts the node's own id first and its values after it; here each word of the ##
    // line is a separate value.
    EXPECT_EQ(strings(tag), (std::vector<std::string>{"touchstonetag", "##", "GHz", "S", "RI", "R",
                                                     "50"}));
    EXPECT_EQ(fmxtagtype(m), nullptr); // the first value is "##" alone
    tlDestroy(m);

    // The first row already has an odd count, so the complex read is refused.
    // ComplexSwitchPairsValues shows that an odd count in a later row is accepted.
    EXPECT_EQ(tlmx_readstr(kTouchstone, 1), nullptr); // three values per row
}

TEST(TlmxRead, ComplexSwitchPairsValues)
{
    // Four numbers a row become two complex columns: "1 0 2 -0.5" is read as 1+0i and 2-0.5i.
    tlmx *m = tlmx_readstr("0 0 1 0.5\n1 0 2 -0.5\n", 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(tlmx_IsCmplx(m), 1);
    ASSERT_EQ(tlmx_colsize(m), 2);
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{{0, 0}, {1, 0.5}, {1, 0}, {2, -0.5}}));
    tlDestroy(m);

    // A longer later row with an odd count: its last imaginary part reads 0.
    m = tlmx_readstr("1 2\n3 4 5\n", 1);
    ASSERT_NE(m, nullptr);
    // The first row makes one column, 1+2i. The second needs two, so the table grows, row one
    // gains 0+0i, and the unpaired 5 becomes 5+0i.
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{{1, 2}, {0, 0}, {3, 4}, {5, 0}}));
    tlDestroy(m);
}

TEST(TlmxRead, TapsTextAndEngineeringValues)
{
    // The only line has no line end and starts with a minus sign; it must still count as a data
    // row and not as a header.
    tlmx *m = tlmx_readstr("-0.44 1 -0.56", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(tlmx_rowsize(m), 1);
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{-0.44, 1, -0.56}));
    EXPECT_EQ(tlmx_hdr(m), nullptr);
    tlDestroy(m);

    m = tlmx_readstr("\t 10n   2G\t1k 3meg 10MHz\n", 0);
    ASSERT_NE(m, nullptr);
    // Suffixes scale the number: 10n is 1e-8 and 3meg is 3e6. A capital M means milli, not mega,
    // so 10MHz reads as 0.01 and the Hz adds nothing.
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{10e-9, 2e9, 1e3, 3e6, 0.01}));
    tlDestroy(m);
}

TEST(TlmxRead, HeaderCandidates)
{
    struct Case {
        const char *text;
        std::vector<std::string> header; // empty: no header
        int64_t rows;
    };
    // A text line is only a candidate header: it survives when its word count equals the column
    // count of the data, and it may stand before or after the rows. Comment markers such as ! get
    // no special treatment, so "!measured" can become a column name.
    const Case cases[] = {
        {"!measured data\n1 2 3\n", {}, 1},                         // 2 names, 3 columns
        {"!measured data\n1 2\n", {"!measured", "data"}, 1},         // 2 names, 2 columns
        {".5 1\n1 2\n", {".5", "1"}, 1},                             // .5 is not a data row
        {"x y\n.5 1\n1 2\n", {"x", "y"}, 1},                         // later candidate ignored
        {"1 2\nx y\n", {"x", "y"}, 1},                               // header after the data
        {"## a\n## b\n1 2\n", {"##", "b"}, 1},                       // a second ## line
        {"* a comment\n\n  \n1 2\n3 4\n", {}, 2},                    // 3 names, 2 columns
    };
    for (const Case &c : cases) {
        tlmx *m = tlmx_readstr(c.text, 0);
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(tlmx_rowsize(m), c.rows) << c.text;
        // An empty expected list stands for no header, for which strings() has to give an empty
        // vector.
        EXPECT_EQ(strings(tlmx_hdr(m)), c.header) << c.text;
        tlDestroy(m);
    }
}

TEST(TlmxRead, LongerRowGrowsAndDropsHeader)
{
    // The three names fit the first two rows, but the fourth value of the last row widens the
    // table to four columns. Earlier rows are filled with 0, the storage kind becomes TLMX_TABLE,
    // and the header goes because its count no longer matches.
    tlmx *m = tlmx_readstr("a b c\n1 2 3\n4 5 6\n7 8 9 10\n", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, (uint32_t)TLMX_TABLE);
    ASSERT_EQ(tlmx_rowsize(m), 3);
    ASSERT_EQ(tlmx_colsize(m), 4);
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 10}));
    EXPECT_EQ(tlmx_hdr(m), nullptr);
    tlDestroy(m);

    m = tlmx_readstr("1 2 3\n4\n", 0); // shorter rows keep zeros
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{1, 2, 3, 4, 0, 0}));
    tlDestroy(m);
}

TEST(TlmxRead, LineEndsAndNothingToRead)
{
    // Covers CRLF, a lone CR with no final line end, and blank lines between rows; blank lines add
    // no rows.
    for (const char *text : {"h1 h2\r\n1 2\r\n3 4\r\n", "h1 h2\r1 2\r3 4", "h1 h2\n1 2\n\n\n3 4"}) {
        tlmx *m = tlmx_readstr(text, 0);
        ASSERT_NE(m, nullptr) << text;
        EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{1, 2, 3, 4}));
        EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"h1", "h2"}));
        tlDestroy(m);
    }
    // Without a data row there is no matrix. ".5 .5" belongs here because a line starting with a
    // dot is a header candidate, not data.
    for (const char *text : {"", "\n\n", "freq a b\n! only words\n", ".5 .5\n", "\xff\xfe\x01"})
        EXPECT_EQ(tlmx_readstr(text, 0), nullptr) << text;
    EXPECT_EQ(tlmx_readstr(nullptr, 0), nullptr);
    EXPECT_EQ(tlmx_readstrm(nullptr, 0), nullptr);
    EXPECT_EQ(tlmx_readfile(nullptr, 0), nullptr);
    EXPECT_EQ(tlmx_readfile("/nonexistent/dir/file.txt", 0), nullptr);
}

// A line that starts with a NUL byte where the header would be names nothing: the table cannot
// be read, and that is no memory shortage.
TEST(TlmxRead, NulByteStartingAHeaderLineIsUnreadableNotAShortage)
{
    // The explicit lengths, 16 and 8, keep the embedded NUL bytes; building from a plain literal
    // would stop at the first one.
    const std::string texts[] = {std::string("-0.1\n0.7\n-0.2\n\0\n", 16),
                                 std::string("\0 a\n1 2\n", 8)};
    for (const std::string &text : texts) {
        tl::owned<tlstrm> s(tlstrmMake(nullptr));
        // The text goes in through a stream with its size, since a C string passed to tlmx_readstr
        // would end at the NUL.
        ASSERT_EQ(tl::strm_append(s.get(), text.data(), static_cast<int64_t>(text.size())), 0);
        const int64_t shortages = tlmem_shortages();
        EXPECT_EQ(tlmx_readstrm(s.get(), 0), nullptr) << text.size();
        EXPECT_EQ(tlmem_shortages(), shortages) << text.size();
    }
}

TEST(TlmxHeader, InstallRequiresOneNamePerColumn)
{
    tlmx *m = tlmx_readstr("a b c\n1 2 3\n", 0);
    ASSERT_NE(m, nullptr);
    // The id is the first column name and each appended value the next, so this tree names two
    // columns.
    tlTree *two = tlParamMake("x");
    tlParamAppendStr(two, "y");
    // Two names for three columns are refused and the old header stays. The tree remains the
    // caller's, which is why it can be extended and offered again below.
    EXPECT_EQ(tlmx_hdrinstall(m, two), 0);
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"a", "b", "c"}));
    tlParamAppendStr(two, "z");
    EXPECT_EQ(tlmx_hdrinstall(m, two), 1); // the matrix owns it now
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"x", "y", "z"}));
    // A null header is refused and does not clear the installed one: the hdrid checks below still
    // find x and y.
    EXPECT_EQ(tlmx_hdrinstall(m, nullptr), 0);
    EXPECT_EQ(tlmx_hdrinstall(nullptr, nullptr), 0);

    EXPECT_EQ(take(hdrid(tlmx_hdr(m), 1)), "y");
    EXPECT_EQ(take(hdrid(tlmx_hdr(m), 0)), "x");
    // An index beyond the names, or a missing header, gives the index itself as decimal text.
    EXPECT_EQ(take(hdrid(tlmx_hdr(m), 7)), "7");
    EXPECT_EQ(take(hdrid(nullptr, 12)), "12");
    EXPECT_EQ(tlmx_hdr(nullptr), nullptr);
    EXPECT_EQ(tlmx_sprowcolmap(m), nullptr);
    tlDestroy(m);
}

TEST(TlmxHeader, DescriptorsOfTheOtherForm)
{
    tlmx *m = tlmx_readstr("1 2\n", 0);
    ASSERT_NE(m, nullptr);
    tlTree *dd = tlParamMake("datadescriptors");
    // Here the whole tag is one value, "## Hz Y RI", unlike the reader's separate words.
    // fmxtagtype finds Y in this form, but returns null for the split form.
    tlParamAddSubParamTypeVal(dd, "touchstonetag", "## Hz Y RI");
    EXPECT_EQ(installdatadescriptor(m, dd), dd);
    EXPECT_EQ(tlmx_datadescriptors(m), dd);
    EXPECT_EQ(take(fmxtagtype(m)), "Y");
    // Installing null removes the descriptors, so both tag lookups afterwards find nothing.
    EXPECT_EQ(installdatadescriptor(m, nullptr), nullptr);
    EXPECT_EQ(touchstonetag(m), nullptr);
    EXPECT_EQ(fmxtagtype(m), nullptr);
    tlDestroy(m);
}

TEST(TlmxWrite, ByteExactText)
{
    tlmx *m = mxfixture::make_real(2, 3, {1e9, 0.5, -30, 2e9, 0.25, -60});
    tlTree *h = tlParamMake("freq");
    tlParamAppendStr(h, "mag");
    tlParamAppendStr(h, "phase");
    ASSERT_EQ(tlmx_hdrinstall(m, h), 1);
    // Every field is followed by a tab, the last one in a line included, so each line ends in tab
    // and newline.
    EXPECT_EQ(take(tlmx_printhdr(m, 1)), "freq\tmag\tphase\t\n1e+09\t0.5\t-30\t\n2e+09\t0.25\t-60\t\n");
    EXPECT_EQ(take(tlmx_print(m)), "1e+09\t0.5\t-30\t\n2e+09\t0.25\t-60\t\n");
    tlDestroy(m);

    m = mxfixture::make(1, 2, {{1, 2}, {3, 4}}, true);
    h = tlParamMake("a");
    tlParamAppendStr(h, "b");
    ASSERT_EQ(tlmx_hdrinstall(m, h), 1);
    // A complex column prints as two fields, real then imaginary, but has one name: two names
    // stand above four numbers.
    EXPECT_EQ(take(tlmx_printhdr(m, 1)), "a\tb\t\n1\t2\t3\t4\t\n");
    tlDestroy(m);

    EXPECT_EQ(tlmx_printhdr(nullptr, 1), nullptr);
    EXPECT_EQ(tlmx_print(nullptr), nullptr);
}

TEST(TlmxWrite, DecimalPointWhateverTheLocale)
{
    // Tries both spellings of the locale and skips only if neither exists. German uses a decimal
    // comma, which would show up in any locale-dependent parsing or printing.
    if (!std::setlocale(LC_NUMERIC, "de_DE.utf8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    tlmx *m = tlmx_readstr("0.5 1.25e-3 2,5\n", 0);
    std::string text = take(tlmx_print(m));
    // Restored before the first assertion, because a fatal one returns at once and would leave the
    // German locale set for later tests.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_NE(m, nullptr);
    // The comma is no decimal point even in this locale: "2,5" gives the single value 2.
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{0.5, 1.25e-3, 2}));
    EXPECT_EQ(text, "0.5\t0.00125\t2\t\n");
    tlDestroy(m);
}

using TlmxFile = TmpDir;

TEST_F(TlmxFile, PrintfnWritesWholeFileAndReadsBack)
{
    for (int cmplx = 0; cmplx < 2; ++cmplx) {
        tlmx *m = mxfixture::make(3, 2, {{0, 1}, {1.5e-9, -2}, {1e-9, 0.125}, {2, 3},
                                      {123456.789, 0}, {-7, 8}},
                               cmplx);
        tlTree *h = tlParamMake("time");
        tlParamAppendStr(h, "v");
        ASSERT_EQ(tlmx_hdrinstall(m, h), 1);
        std::string p = path(cmplx ? "c.txt" : "r.txt");
        ASSERT_EQ(tlmx_printfn(m, p.c_str(), "w"), 1);
        EXPECT_EQ(slurp(p), take(tlmx_printhdr(m, 1)));

        // The file does not say whether it is complex, so the reader gets the same switch as the
        // writer; read as real, the complex file would have four columns.
        tlmx *back = tlmx_readfile(p.c_str(), cmplx);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(tlmx_IsCmplx(back), cmplx);
        ASSERT_EQ(tlmx_rowsize(back), 3);
        ASSERT_EQ(tlmx_colsize(back), 2);
        EXPECT_EQ(strings(tlmx_hdr(back)), (std::vector<std::string>{"time", "v"}));
        std::vector<cd> a = mxfixture::values(m), b = mxfixture::values(back);
        for (size_t k = 0; k < a.size(); ++k) {
            // The real pass keeps only real parts, so the expected imaginary part is 0.
            cd want = cmplx ? a[k] : cd(a[k].real(), 0);
            // The relative bound suits six significant digits, where rounding costs at most 5e-6
            // of the value. For an expected 0 the bound is 0, so zeros must come back exactly.
            EXPECT_NEAR(b[k].real(), want.real(), 5e-6 * std::abs(want.real()));
            EXPECT_NEAR(b[k].imag(), want.imag(), 5e-6 * std::abs(want.imag()));
        }
        tlDestroy(back);
        tlDestroy(m);
    }
}

TEST_F(TlmxFile, ReadsCrlfFile)
{
    std::string p = path("crlf.txt");
    {
        // Binary mode writes the CR LF pairs as given, and the enclosing block closes the stream,
        // so the data is on disk before the read.
        std::ofstream f(p, std::ios::binary);
        f << "t\tv\r\n0\t1\r\n1e-9\t0.5\r\n";
    }
    tlmx *m = tlmx_readfile(p.c_str(), 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{0, 1, 1e-9, 0.5}));
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"t", "v"}));
    tlDestroy(m);
}

TEST_F(TlmxFile, FailedWritesAreFailures)
{
    tlmx *m = mxfixture::make_real(1, 2, {1, 2});
    EXPECT_EQ(tlmx_printfn(m, (dir_ + "/missing/dir/out.txt").c_str(), "w"), 0);
    EXPECT_EQ(tlmx_printfn(m, dir_.c_str(), "w"), 0); // a directory
    // Linux's /dev/full opens normally but fails writes with a no-space error, so success must not
    // be judged from the open alone. Systems without it skip this check.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(tlmx_printfn(m, "/dev/full", "w"), 0); // the write itself fails
    }
    EXPECT_EQ(tlmx_printfn(m, nullptr, "w"), 0);
    EXPECT_EQ(tlmx_printfn(m, path("x.txt").c_str(), nullptr), 0);
    EXPECT_EQ(tlmx_printfn(nullptr, path("y.txt").c_str(), "w"), 0);
    tlDestroy(m);
}

} // namespace
