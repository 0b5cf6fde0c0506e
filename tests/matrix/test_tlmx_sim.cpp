// Simulator listings: ".sim" writing, recognition and conversion; HSPICE blocks; rlgc blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mxfixture.h"
#include "tlmem.h"
#include "tlmx.h"
#include "tlmx_internal.h"
#include "tlparam.h"
#include "tlstrm.h"
#include "tltext.h"
#include "tltree.h"

namespace {

using mxfixture::cd;

using tltext::strings;
using tltext::take;

// The first name becomes the name of the tree itself and the rest its strings, so n must not be
// empty. The tests pass the tree on to tlmx_hdrinstall and do not destroy it themselves.
tlTree *header(std::vector<const char *> n)
{
    tlTree *h = tlParamMake(n[0]);
    for (size_t k = 1; k < n.size(); ++k)
        tlParamAppendStr(h, n[k]);
    return h;
}

// An S line carries x, node number, value and node name. Lines with the same x form one row of the
// table.
const char *kSim = "A!x\nS!0!1!1!out!\nS!0!2!2!in!\nS!1e-9!1!0.5!out!\nS!1e-9!2!0.25!in!\n";

TEST(SimRead, ListingBecomesTable)
{
    // Two x values with two nodes each give a 2 x 3 table. The first column is called "Time" even
    // though the A line says x.
    tlmx *m = tlmx_readstr(kSim, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(tlmx_rowsize(m), 2);
    ASSERT_EQ(tlmx_colsize(m), 3);
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{0, 1, 2, 1e-9, 0.5, 0.25}));
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"Time", "out", "in"}));
    tlDestroy(m);
}

TEST(SimRead, HeaderScanAndConversionRewindTheStream)
{
    // Blank lines before the A line and CR LF line ends are accepted, and the space in "v out"
    // turns into a dot, so the name stays one word in the converted text.
    tlstrm *s = tlstrmStr2Strm("\n\nA!Time!\r\nS!0!1!1!v out!\r\nS!1!1!2!v out!\r\n");
    tlTree *h = getsimhdr(s);
    EXPECT_EQ(strings(h), (std::vector<std::string>{"Time", "v.out"}));
    // The position must be back at 0, because the conversion below reads the same stream from its
    // start.
    EXPECT_EQ(tlstrmtell(s), 0);
    tlDestroy(h);
    tlstrm *t = getsimstrm(s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(tlstrmtell(s), 0);
    EXPECT_EQ(take(tlstrmstrcpy(t)), "Time\tv.out\t\n\n0\t1\n1\t2");
    tlDestroy(t);
    tlDestroy(s);

    // Refused in turn: an A line with no S line, a different line after it, an A! that does not
    // start its line, empty text, and S lines with no A line before them.
    for (const char *text : {"A!\n", "A!\nfoo\n", "x A!\nS!0!1!1!a!\n", "", "S!0!1!1!a!\n"}) {
        s = tlstrmStr2Strm(text);
        EXPECT_EQ(getsimhdr(s), nullptr) << text;
        EXPECT_EQ(getsimstrm(s), nullptr) << text;
        tlDestroy(s);
    }
    EXPECT_EQ(getsimhdr(nullptr), nullptr);
    EXPECT_EQ(getsimstrm(nullptr), nullptr);
}

TEST(SimRead, ConversionKeepsFullPrecision)
{
    // The two x values differ only from the tenth digit on. Passing through text with fewer digits
    // would merge them into one row.
    tlmx *m = tlmx_readstr("A!\nS!1.23456789e-9!1!0.123456789012345!a!\n"
                           "S!1.23456789e-9!2!7!b!\nS!1.23456789012e-9!1!1!a!\n",
                           0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(tlmx_rowsize(m), 2); // x values equal to 6 digits are still two rows
    EXPECT_EQ(tlmx_val(m, 0, 0), 1.23456789e-9);
    EXPECT_EQ(tlmx_val(m, 0, 1), 0.123456789012345);
    EXPECT_EQ(tlmx_val(m, 1, 0), 1.23456789012e-9);
    tlDestroy(m);
}

TEST(SimRead, EmptyFieldsShiftAndLaterLongerRunsGrow)
{
    // "S!!1!..." has no empty field: x becomes 1, the value the name field.
    tlmx *m = tlmx_readstr("A!\nS!0!1!5!a!\nS!0!2!6!b!\nS!1!1!7!a!\nS!1!2!8!b!\nS!1!3!9!c!\n", 0);
    // The first x has two nodes and the second three, so the matrix grows to four columns. The
    // shorter row is filled with 0 and the result has no header.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, (uint32_t)TLMX_TABLE);
    EXPECT_EQ(tlmx_colsize(m), 4);
    EXPECT_EQ(tlmx_hdr(m), nullptr);
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{0, 5, 6, 0, 1, 7, 8, 9}));
    tlDestroy(m);

    m = tlmx_readstr("A!\nS!0!1!!a!\nS!!0!3!b!\n", 0);
    // Adjacent "!" count as one separator, so the fields after a gap move left. The words "a" and
    // "b" then stand where a number is expected and read as 0.
    ASSERT_NE(m, nullptr); // line 1: value field "a"; line 2: x 0, value "b"
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{0, 0, 0}));
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"Time", "a", "b"}));
    tlDestroy(m);
}

TEST(SimWrite, ByteExactListing)
{
    // The header name "t" of the x column does not appear in the listing, whose first line is
    // fixed; only the names of the data columns are used.
    tlmx *m = mxfixture::make_real(2, 2, {0, 1, 1e-9, 0.5});
    ASSERT_EQ(tlmx_hdrinstall(m, header({"t", "out"})), 1);
    EXPECT_EQ(take(tlmx_printsim(m)), "A!Time!Node!Potential!NodeName!\nS!0!1!1!out!\n"
                                      "S!1e-09!1!0.5!out!\n");
    tlDestroy(m);

    m = mxfixture::make_real(1, 3, {2, 3, 4}); // no header: names are the column numbers
    EXPECT_EQ(take(tlmx_printsim(m)), "A!Time!Node!Potential!NodeName!\nS!2!1!3!1!\nS!2!2!4!2!\n");
    // Without a name the column number takes its place, and the suffix goes on both the node and
    // the name: 2_i.
    EXPECT_EQ(take(getsimfile_S(2, nullptr, "_i", 1.5, -2)), "S!1.5!2_i!-2!2_i!");
    tlDestroy(m);
    EXPECT_EQ(tlmx_printsim(nullptr), nullptr);
}

TEST(SimWrite, ComplexListingReadBack)
{
    // A complex element takes two S lines, the real part under the plain name and the imaginary
    // part with "_i" added to node and name.
    tlmx *m = mxfixture::make(1, 2, {{1e-9, 0}, {0.5, -0.25}}, true);
    ASSERT_EQ(tlmx_hdrinstall(m, header({"f", "name"})), 1);
    std::string text = take(tlmx_printsim(m));
    EXPECT_EQ(text, "A!Time!Node!Potential!NodeName!\nS!1e-09!1!0.5!name!\n"
                    "S!1e-09!1_i!-0.25!name_i!\n");
    tlmx *back = tlmx_readstr(text.c_str(), 0);
    ASSERT_NE(back, nullptr);
    // Reading does not join the pair again: one complex column comes back as two real ones.
    EXPECT_EQ(mxfixture::values(back), (std::vector<cd>{1e-9, 0.5, -0.25}));
    EXPECT_EQ(strings(tlmx_hdr(back)), (std::vector<std::string>{"Time", "name", "name_i"}));
    tlDestroy(back);
    EXPECT_EQ(tlmx_readstr(text.c_str(), 1), nullptr);
    tlDestroy(m);
}

// A block runs from a line "x" to a line "y" and has two header lines before its numbers. The
// second block has one row more than the first.
const char *kHspice = "* HSPICE run of deck\n"
                      " ****** transient analysis\n"
                      "x\n\n"
                      "   time    voltage\n"
                      "              out\n"
                      " 0.         1.0000\n"
                      " 1.00000n   2.5000m\n"
                      "y\n"
                      "junk between blocks\n"
                      "x\n"
                      "   time    voltage\n"
                      "              in\n"
                      " 0.         3.0\n"
                      " 1.00000n   4.0\n"
                      " 2.00000n   5.0\n"
                      "y\n";

TEST(HspiceRead, BlocksJoinByPosition)
{
    tlmx *m = tlmx_readstr(kHspice, 0);
    ASSERT_NE(m, nullptr);
    // The first block sets the number of rows, so the third row of the second block is dropped.
    // Its time column is not repeated either: only the values 3 and 4 are added beside the first
    // block.
    ASSERT_EQ(tlmx_rowsize(m), 2);
    ASSERT_EQ(tlmx_colsize(m), 3);
    std::vector<cd> v = mxfixture::values(m);
    // The suffixes scale the numbers: 1.00000n is 1e-9 and 2.5000m is 2.5e-3.
    std::vector<cd> want{0, 1, 3, 1e-9, 2.5e-3, 4};
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_DOUBLE_EQ(v[k].real(), want[k].real()) << k;
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"time", "out", "in"}));
    tlDestroy(m);
}

TEST(HspiceRead, HeaderNamingRules)
{
    struct Case {
        const char *h1, *h2;
        std::vector<std::string> header;
    };
    // After "time voltage" the names come from the second line, after "time current" from the
    // first. When the first word is "volt", the two lines are combined, as in voltage_out.
    const Case cases[] = {
        {"volt voltage voltage", "out in", {"volt", "voltage_out", "voltage_in"}},
        {"time current", "ignored", {"time", "current"}}, // "time" alone: rest of line 1
        {"time voltage", "a b", {"time", "a", "b"}},
    };
    for (const Case &c : cases) {
        std::string text = std::string("* HSPICE\nx\n") + c.h1 + "\n" + c.h2 + "\n";
        // Builds one number for each expected column, such as "1 2 2" for three, so that the block
        // has a data row that fits its header.
        std::string row = "1";
        for (size_t k = 1; k < c.header.size(); ++k)
            row += " 2";
        text += row + "\ny\n";
        tlmx *m = tlmx_readstr(text.c_str(), 0);
        ASSERT_NE(m, nullptr) << text;
        EXPECT_EQ(strings(tlmx_hdr(m)), c.header) << text;
        tlDestroy(m);
    }
}

TEST(HspiceRead, NotAListingGoesToTheNumericReader)
{
    // No marker word: the numeric reader takes "*" "listing" as the header.
    tlmx *m = tlmx_readstr("* listing\nx\n1 2\ny\n", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(strings(tlmx_hdr(m)), (std::vector<std::string>{"*", "listing"}));
    EXPECT_EQ(mxfixture::values(m), (std::vector<cd>{1, 2}));
    tlDestroy(m);

    // The marker without a block, without a header, without data rows, and the word without the
    // leading star. After a refusal the stream must be back at 0 so that another reader can start
    // from the beginning.
    for (const char *text : {"* HSPICE\n", "* HSPICE\nx\n", "* HSPICE\nx\ntime\n", "hspice\n"}) {
        tlstrm *s = tlstrmStr2Strm(text);
        EXPECT_EQ(getlismx(s), nullptr) << text;
        EXPECT_EQ(tlstrmtell(s), 0);
        tlDestroy(s);
    }
    EXPECT_EQ(getlismx(nullptr), nullptr);

    // Successive calls continue behind the line found before. The last "x" counts although no
    // newline follows it, and then the result is null.
    tlstrm *s = tlstrmStr2Strm("a\nx\nb\nx");
    EXPECT_EQ(take(getnextlishdrline(s, "x")), "x");
    EXPECT_EQ(take(getnextlishdrline(s, "x")), "x");
    EXPECT_EQ(getnextlishdrline(s, "x"), nullptr);
    tlDestroy(s);
}

// The matrix still belongs to the tree, so the pointer is valid only until the tree is destroyed.
// Null means that the block has no matrix.
tlmx *mx_of(tlTree *block)
{
    tlParam *mx = tlParamFind1(block, "mx");
    tlTreeItem *h = nullptr;
    return mx ? static_cast<tlmx *>(tlParamFirstObj(mx, &h)) : nullptr;
}

TEST(RlgcRead, SquareMatrixPerBlock)
{
    // The cast only removes const from a string literal, so tlmx_readrlgc must not write through
    // the pointer.
    tlTree *t = tlmx_readrlgc(
        const_cast<char *>("(rlgc (L (1e-7 2e-8) (2e-8 1e-7)) (C (2p -0.5p) (-0.5p 2p)) "
                           "(R (1 2 3) (4 5 6) (7 8 9)))"),
        0);
    ASSERT_NE(t, nullptr);
    tlmx *l = mx_of(tlParamFind1(t, "L"));
    tlmx *c = mx_of(tlParamFind1(t, "C"));
    tlmx *r = mx_of(tlParamFind1(t, "R"));
    ASSERT_TRUE(l && c && r);
    EXPECT_EQ(mxfixture::values(l), (std::vector<cd>{1e-7, 2e-8, 2e-8, 1e-7}));
    // The suffix p scales by 1e-12, also for negative numbers: -0.5p is -5e-13.
    EXPECT_EQ(mxfixture::values(c), (std::vector<cd>{2e-12, -5e-13, -5e-13, 2e-12}));
    EXPECT_EQ(r->kind, (uint32_t)TLMX_SPARSE);
    EXPECT_EQ(mxfixture::values(r), (std::vector<cd>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    tlDestroy(t);

    EXPECT_EQ(tlmx_readrlgc(nullptr, 0), nullptr);
    EXPECT_EQ(tlmx_readrlgc(nullptr, 1), nullptr);
}

TEST(RlgcRead, RowsThatAreNotListsOrTooLong)
{
    // G has two entries, so k = 2. The word x is not a list and leaves row 0 at zero, while the
    // three numbers of the second entry widen the matrix to three columns. E has no entries and
    // gets no matrix.
    tlTree *t = tlmx_readrlgc(const_cast<char *>("(rlgc (G x (1 2 3)) (E))"), 0);
    ASSERT_NE(t, nullptr);
    tlmx *g = mx_of(tlParamFind1(t, "G"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(tlmx_rowsize(g), 2);
    EXPECT_EQ(tlmx_colsize(g), 3); // row 1 is longer than k = 2
    EXPECT_EQ(mxfixture::values(g), (std::vector<cd>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(mx_of(tlParamFind1(t, "E")), nullptr);
    tlDestroy(t);
}

} // namespace
