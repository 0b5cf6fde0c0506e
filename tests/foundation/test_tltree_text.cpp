// The text form of trees: the reader's grammar, the two printers, reading back what was
// printed, and input shaped to break a recursive or locale-dependent implementation.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdio.h>

#include <random>
#include <string>

#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlstrm.h"
#include "tltext.h"
#include "tltree.h"

namespace {

using Tree = tl::owned<tlTree>;

using tltext::nopp;
using tltext::take;

// A text without a readable group gives a null tree, which prints as "<null>".
std::string read_nopp(const std::string &text)
{
    Tree t(tlTreeReadStr(text.c_str()));
    return nopp(t.get());
}

struct Example {
    const char *input;
    const char *printed;
};

TEST(TreeText, WorkedExamples)
{
    // The end of the input closes open groups, and reading stops after the first one. Anything but
    // blanks before the first parenthesis gives no tree. A comment disappears together with its
    // line feed, so "b;c" and "d" on the next line join to "bd" unless a blank ends the token
    // first. A quoted run joins the text that touches it.
    const Example cases[] = {
        {"(root (fwd 5) (pulsein \"a b.txt\") ; comment\n (t0 -0.1))",
         "(root (fwd 5 ) (pulsein \"a b.txt\" ) (t0 -0.1 ) )"},
        {"  (a b", "(a b )"},
        {"(a b) (c d)", "(a b )"},
        {"x (a)", "<null>"},
        {"; note\n(a)", "<null>"},
        {")", "<null>"},
        {"", "<null>"},
        {"(a b;c\nd)", "(a bd )"},
        {"(a b ;c\nd)", "(a b d )"},
        {"(a b; c)", "(a b )"},
        {"(a x\"y z\"w \"\" \"p;q\")", "(a \"xy zw\" p;q )"},
        {"(a(b)c)", "(a (b ) c )"},
        {"(a 'b c)", "(a 'b c )"},
        {"((x 1) y)", "((x 1 ) y )"},
    };
    for (const Example &c : cases)
        EXPECT_EQ(read_nopp(c.input), c.printed) << "input: " << c.input;
}

TEST(TreeText, HostShapedInput)
{
    // An empty pair of double quotes adds no item, while two apostrophes are an ordinary token.
    // Surplus closing parentheses come after the group and are not read.
    const Example cases[] = {
        {"(a (b", "(a (b ) )"},                       // unbalanced at every depth
        {"(a \"p;q\nr", "(a \"p;q\nr\" )"},            // unterminated run keeps ; and LF
        {"(a b;x\r(c d)\r)", "(a b )"},                // CR does not end a comment
        {"(a b;x\r\n c)", "(a b c )"},                 // CRLF: the LF does
        {"(a\tb\r\nc)", "(a b c )"},
        {"(a \xff" "b \x80)", "(a \xff" "b \x80 )"},   // high bytes are ordinary
        {"\r\n\t (a))) (b)", "(a )"},
        {"(a \"\")", "(a )"},
        {"(a ;only comment", "(a )"},
        {"(''  x)", "('' x )"},
        {"(|a|)", "(|a| )"},
    };
    for (const Example &c : cases)
        EXPECT_EQ(read_nopp(c.input), c.printed) << "input: " << c.input;
}

TEST(TreeText, IbisVariantUsesBarAsComment)
{
    Tree t(tlTreeReadStrIbis("(a b|x\nc ;d)"));
    // The semicolon is ordinary text in this variant. As in the other reader, a comment ahead of
    // the group means no tree.
    EXPECT_EQ(nopp(t.get()), "(a bc ;d )");
    EXPECT_EQ(tlTreeReadStrIbis("| c\n(a)"), nullptr);
}

TEST(TreeText, QuotedFlagMarksApostropheTokensAndIsNotCopied)
{
    Tree t(tlTreeReadStr("(a 'b '' c)"));
    tlTreeItem *h = nullptr;
    std::string flags;
    for (tlTreeItem *it = tlTreeFirst(t.get(), &h); it; it = tlTreeNext(&h))
        flags += _tlTreeStrIsQuoted(it) ? 'q' : '-';
    EXPECT_EQ(flags, "-qq-");
    Tree copy(static_cast<tlTree *>(tlTreeCopy(t.get())));
    EXPECT_EQ(_tlTreeStrIsQuoted(_tlTreeNext(_tlTreeFirst(copy.get()))), 0);
    // The apostrophe is part of the text and the flag is separate, so the copy prints the same
    // without the flag.
    EXPECT_EQ(nopp(copy.get()), "(a 'b '' c )");
}

TEST(TreeText, PrettyPrintIndentsEachTreeByDepth)
{
    Tree t(tlTreeReadStr("(root (fwd 5) (pulsein \"a b.txt\") ; comment\n (t0 -0.1))"));
    // Each group starts on a new line, indented by one blank per level below the root, so the
    // outermost has a line feed but no blank.
    EXPECT_EQ(take(tlTreePrint(t.get())),
              "\n(root \n (fwd 5 ) \n (pulsein \"a b.txt\" ) \n (t0 -0.1 ) )");
    Tree deep(tlTreeReadStr("(a (b (c)))"));
    EXPECT_EQ(take(tlTreePrint(deep.get())), "\n(a \n (b \n  (c ) ) )");
    Tree empty(tlTreeMake());
    EXPECT_EQ(take(tlTreePrint(empty.get())), "\n()");
    EXPECT_EQ(nopp(empty.get()), "()");
    EXPECT_EQ(tlTreePrint(nullptr), nullptr);
    tl::owned<tlTreeItem> blank(_tlTreeStr2Tree(""));
    EXPECT_EQ(tlTreePrint(blank.get()), nullptr);
}

TEST(TreeText, PrintsDoublesInTheCLocaleWhateverTheHostSet)
{
    Tree t(tlTreeMake());
    double v = 2.5;
    tlTreeAppendSubTree(t.get(), _tlTreeDbl2Tree(&v));
    tlTreeAppendStr(t.get(), "x");
    const char *old = setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the returned text, so the name is copied before the
    // locale changes.
    std::string saved = old ? old : "C";
    // Skipping needs no restore, because a failed setlocale leaves the locale as it was.
    if (!setlocale(LC_ALL, "de_DE.utf8") && !setlocale(LC_ALL, "fr_FR.utf8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    std::string printed = nopp(t.get());
    // The locale belongs to the whole process, so it is put back before anything else runs.
    setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(printed, "(2.5 x )");
}

// Random trees of texts (blanks and parentheses included) read back from both prints.
TEST(TreeText, PrintedTreesReadBackToTheSameStructure)
{
    // The fixed seed gives the same trees on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const std::string alphabet = "ab(); \t\n\r'|x\xff";
    for (int round = 0; round < 200; round++) {
        Tree t(tlTreeMake());
        // Holds the path from the root to the group being filled. The root is not popped, so there
        // is a group to add to at every step.
        std::vector<tlTree *> open{t.get()};
        int steps = static_cast<int>(rng() % 30);
        for (int i = 0; i < steps; i++) {
            switch (rng() % 4) {
            case 0: {
                tlTree *sub = tlTreeMake();
                tlTreeAppendSubTree(open.back(), sub);
                open.push_back(sub);
                break;
            }
            case 1:
                if (open.size() > 1)
                    open.pop_back();
                break;
            default: {
                std::string s;
                for (int n = 1 + static_cast<int>(rng() % 4); n > 0; n--)
                    s += alphabet[rng() % alphabet.size()];
                // The printer does not quote a text such as "a;b", and reading it back would lose
                // everything from the semicolon on. The added blank forces the quotes.
                if (s.find(';') != std::string::npos && s.find_first_of(" \t\n\r()") == s.npos)
                    s += ' '; // a comment character is kept only inside a quoted run
                tlTreeAppendStr(open.back(), s.c_str());
            }
            }
        }
        std::string one = nopp(t.get());
        // The printed text stands for the structure: if reading and printing it again gives the
        // same text, nothing was lost. The indented form must lead to the same result.
        EXPECT_EQ(read_nopp(one), one);
        Tree again(tlTreeReadStr(take(tlTreePrint(t.get())).c_str()));
        EXPECT_EQ(nopp(again.get()), one);
    }
}

// A million nested groups: read, print, copy and destroy run without recursion.
TEST(TreeText, MillionNestedGroupsDoNotExhaustTheStack)
{
    const size_t depth = 1000000;
    // No group is closed in the input, so the reader has to close a million of them at its end.
    std::string text(depth, '(');
    text += "x";
    Tree t(tlTreeReadStr(text.c_str()));
    ASSERT_NE(t, nullptr);
    std::string printed = nopp(t.get());
    // The outermost group has no blank after it: 1000000 + 2 + 1000000 + 999999 = 3000001.
    EXPECT_EQ(printed.size(), depth * 3 + 1); // "(" per level, "x ", then ")" and " " per level
    EXPECT_EQ(printed.substr(depth - 2, 6), "((x ) ");
    Tree copy(static_cast<tlTree *>(tlTreeCopy(t.get())));
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(_tlTreeSize(copy.get()), static_cast<int64_t>(depth * sizeof(tlTree)));
    tlTree *leaf = copy.get();
    // Starts at 1 because the copy itself is the first level. The descent is a loop, so the test
    // does not recurse either.
    for (size_t i = 1; i < depth; i++)
        leaf = tlTreeTree(_tlTreeFirst(leaf));
    EXPECT_STREQ(tlTreeStr(_tlTreeFirst(leaf)), "x");
    EXPECT_EQ(tlTreeRoot(leaf), copy.get());
}

// The pretty form indents by depth, so its size grows with the square of the depth.
TEST(TreeText, DeepTreePrettyPrintsWithoutRecursion)
{
    const size_t depth = 3000;
    Tree t(tlTreeReadStr(std::string(depth, '(').c_str()));
    std::string pretty = take(tlTreePrint(t.get()));
    // The first term counts one line feed per group and indents of 0 to depth - 1, the second the
    // parentheses, the last the blanks after all but the outermost group. For 3000 levels this
    // makes 4501500 + 6000 + 2999 = 4510499.
    EXPECT_EQ(pretty.size(), depth * (depth + 1) / 2 + 2 * depth + (depth - 1));
    Tree back(tlTreeReadStr(pretty.c_str()));
    EXPECT_EQ(nopp(back.get()), nopp(t.get()));
}

TEST(TreeText, FileReaderStopsRightAfterTheGroup)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("  (a (b c)) rest \xff", f);
    rewind(f);
    Tree t(tlTreeReadFile(f));
    EXPECT_EQ(nopp(t.get()), "(a (b c ) )");
    // The reader must not take a character beyond the closing parenthesis, so that a caller can go
    // on reading from the same file.
    EXPECT_EQ(fgetc(f), ' ');
    EXPECT_EQ(fgetc(f), 'r');
    fclose(f);
    EXPECT_EQ(tlTreeReadFile(nullptr), nullptr);
    EXPECT_EQ(tlTreeReadFileName("/nonexistent/dir/x"), nullptr);
}

TEST(TreeText, ManyGroupsSkipCommentsAndStrayText)
{
    // Text between groups is skipped, including a stray parenthesis and a group inside a comment.
    // The end of the input closes the last group.
    const char *text = "junk ) ; (not this)\n(a 1) x (b (c)) ;z\n(d";
    tl::owned<tlstrm> s(tlstrmStr2Strm(text));
    Tree all(tlTreeReadStrmMany(s.get(), 0));
    EXPECT_EQ(nopp(all.get()), "((a 1 ) (b (c ) ) (d ) )");
    // A positive limit caps the number of groups; 0 above and -1 here read them all.
    const std::pair<int64_t, const char *> limits[] = {
        {1, "((a 1 ) )"}, {2, "((a 1 ) (b (c ) ) )"}, {-1, "((a 1 ) (b (c ) ) (d ) )"}};
    for (auto [limit, want] : limits) {
        // Reading uses up the stream, so each limit starts with a new one.
        tl::owned<tlstrm> s2(tlstrmStr2Strm(text));
        Tree some(tlTreeReadStrmMany(s2.get(), limit));
        EXPECT_EQ(nopp(some.get()), want) << "limit " << limit;
    }
    tl::owned<tlstrm> none(tlstrmStr2Strm("no groups ; (x)"));
    EXPECT_EQ(tlTreeReadStrmMany(none.get(), 0), nullptr);
    EXPECT_EQ(tlTreeReadStrmMany(nullptr, 0), nullptr);
}

TEST(TreeText, PrintToFileWritesTheTextAndALineFeed)
{
    std::string path = testing::TempDir() + "tltree_printfn.txt";
    Tree t(tlTreeReadStr("(a \"b c\")"));
    // The checks below read this file, so the test stops here if writing fails. A missing tree, a
    // missing name or a path that cannot be opened returns 0.
    ASSERT_EQ(tlTreePrintfn(t.get(), path.c_str(), nullptr), 1);
    Tree back(tlTreeReadFileName(path.c_str()));
    EXPECT_EQ(nopp(back.get()), "(a \"b c\" )");
    tl::owned<tlTree> many(tlTreeReadManyFileName(path.c_str()));
    EXPECT_EQ(tlTreeCount(many.get()), 1);
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[64] = {0};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    // The file holds the indented form, which begins with a line feed, plus one more at the end.
    EXPECT_EQ(std::string(buf, n), "\n(a \"b c\" )\n");
    remove(path.c_str());
    EXPECT_EQ(tlTreePrintfn(t.get(), nullptr, nullptr), 0);
    EXPECT_EQ(tlTreePrintfn(nullptr, path.c_str(), nullptr), 0);
    EXPECT_EQ(tlTreePrintfn(t.get(), "/nonexistent/dir/x", nullptr), 0);
}

} // namespace
