/*
 * Checks how the stream library cuts a text into a tree of strings, first at blanks alone and then
 * also at operators held in a second tree. The test builds its operator trees with ops, passes
 * them to the splitter and flattens the result with strings_of to compare it with plain vectors.
 * The same operator trees serve many cases, so a call must leave them intact and owned by the
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tltree.h"

namespace {

using Tree = tl::owned<tlTree>;

// Comparing the count with the strings visited makes a tree fail if it holds items that the string
// walk does not return.
std::vector<std::string> strings_of(tlTree *tree)
{
    std::vector<std::string> out;
    tlTreeItem *h = nullptr;
    for (char *s = tlTreeFirstStr(tree, &h); s; s = tlTreeNextStr(&h))
        out.push_back(s);
    EXPECT_EQ(tlTreeCount(tree), (int64_t)out.size());
    return out;
}

tlTree *ops(std::vector<const char *> list)
{
    tlTree *t = tlTreeMake();
    for (const char *op : list)
        t = tlTreeAppendStr(t, op);
    return t;
}

TEST(TokenTrees, CopiesTheTokens)
{
    std::string text = " a\tbb  c ";
    Tree t(tlstrmtokenstree(text.c_str(), nullptr));
    EXPECT_EQ(strings_of(t.get()), (std::vector<std::string>{"a", "bb", "c"}));
    EXPECT_EQ(text, " a\tbb  c ");
    EXPECT_EQ(tlstrmtokenstree("  ", nullptr), nullptr);
    EXPECT_EQ(tlstrmtokenstree(nullptr, nullptr), nullptr);
}

TEST(TokenTrees, SplitAtOperators)
{
    Tree le_first(ops({"<=", "<", "+"}));
    Tree lt_first(ops({"<", "<=", "+"}));
    Tree with_empty(ops({"", "+"}));
    Tree none(tlTreeMake());
    // The first operator in tree order that matches wins, not the longest: with "<" ahead of "<=",
    // "a<=b" splits into "a", "<", "=b". Quotes protect an operator where they open a token, as in
    // 'b+c' d+e, but not right after an operator.
    struct Case {
        const char *text, *delim;
        tlTree *ops;
        const char *quote;
        std::vector<std::string> want;
    } cases[] = {
        {"a<=b+c", nullptr, le_first.get(), nullptr, {"a", "<=", "b", "+", "c"}},
        {"+x", nullptr, le_first.get(), nullptr, {"+", "x"}},
        {"a<=b", nullptr, lt_first.get(), nullptr, {"a", "<", "=b"}},
        {"a+", nullptr, le_first.get(), nullptr, {"a", "+"}},
        {"a b+c", " ", le_first.get(), nullptr, {"a", "b", "+", "c"}},
        {"a b+c", nullptr, le_first.get(), nullptr, {"a b", "+", "c"}},
        {"x+'b+c' d", " ", le_first.get(), "'", {"x", "+", "'b", "+", "c'", "d"}},
        {"'b+c' d+e", " ", le_first.get(), "'", {"'b+c'", "d", "+", "e"}},
        {"a+b", nullptr, with_empty.get(), nullptr, {"a", "+", "b"}},
        {"a+b c", " ", none.get(), nullptr, {"a+b", "c"}},
        {"a+b c", " ", nullptr, nullptr, {"a+b", "c"}},
    };
    for (const Case &c : cases) {
        Tree t(tlstrmtokenstree2(c.text, c.delim, c.ops, c.quote));
        EXPECT_EQ(strings_of(t.get()), c.want) << c.text;
    }
    Tree t3(tlstrmtokenstree3("a<=b", le_first.get(), nullptr));
    EXPECT_EQ(strings_of(t3.get()), (std::vector<std::string>{"a", "<=", "b"}));
    EXPECT_EQ(tlstrmtokenstree2(nullptr, " ", le_first.get(), nullptr), nullptr);
    EXPECT_EQ(tlstrmtokenstree2("", nullptr, le_first.get(), nullptr), nullptr);
    // Without delimiters or operators a blank is itself a token, whereas empty text gives null.
    Tree blank(tlstrmtokenstree3(" ", nullptr, nullptr));
    EXPECT_EQ(strings_of(blank.get()), (std::vector<std::string>{" "}));
}

} // namespace
