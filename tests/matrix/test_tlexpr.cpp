// Expression parsing: the number test, operator classes and precedence, delimiting, trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tlexpr.h"
#include "tlexpr_internal.h"
#include "tlmem.h"
#include "tltree.h"

namespace {

struct Case {
    const char *text;
    int64_t expected;
};

// A number needs a digit right after optional blanks and one sign, so ".5" and "-.5" are refused
// while "1." passes. What follows the digits is judged loosely: "12abc", "3x4" and "1-2" all count
// as numbers, yet "1e+" fails because a signed exponent needs a digit.
TEST(TlexprNumberTest, AcceptsNumbersAndRefusesTheRest)
{
    const Case cases[] = {
        {"12", 1},     {"-5", 1},    {"  42  ", 1}, {"1.5", 1},    {"1.", 1},     {"1e5", 1},
        {"1e+5", 1},   {"1e", 1},    {"1k", 1},     {"10MHz", 1},  {"12abc", 1},  {"1-2", 1},
        {"3x4", 1},    {"7", 1},     {"\t+7", 1},   {"-0.44", 1},  {"2.5e-3", 1}, {"1e+09", 1},
        {"10n", 1},    {"2G", 1},    {"1E-5", 1},   {"", 0},       {"+", 0},      {".5", 0},
        {"-.5", 0},    {"1e+", 0},   {"1.e5", 0},   {"1..2", 0},   {"1 2", 0},    {"1_000", 0},
        {"12:30", 0},  {"abc", 0},   {"-x", 0},     {"e5", 0},     {"freq", 0},   {"!", 0},
        {"*", 0},      {"1e5e5x", 0}, {"1e+x", 0},  {"##", 0},     {"inf", 0},    {"nan", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(_tlexprisdigitstr(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(_tlexprisdigitstr(nullptr), 0);
}

TEST(TlexprOperators, OperatorStringsAndLogicCharacters)
{
    for (const char *s : {"+", "-", "*", "/", "^", "%", "==", "!=", ">=", "<=", "&&", "||", ">>",
                          "<<"})
        EXPECT_EQ(_tlexprisoprstr(s), 1) << s;
    // Single '&', '|', '!', '=', '>' and '<' are characters of tlexpr_oprchars, but on their own
    // they are not operator strings here.
    for (const char *s : {"&", "|", "!", "=", ">", "<", "+x", "a", ""})
        EXPECT_EQ(_tlexprisoprstr(s), 0) << s;
    EXPECT_EQ(_tlexprisoprstr(nullptr), 0);
    // The exact string is compared, so reordering the characters fails as well as adding or
    // removing one.
    EXPECT_STREQ(tlexpr_oprchars, "-+/^*%&!=|><");
    EXPECT_EQ(_tlexprislogicchar('&'), 1);
    EXPECT_EQ(_tlexprislogicchar('+'), 0);
    EXPECT_EQ(_tlexprisoprchar('^'), 1);
    EXPECT_EQ(_tlexprisoprchar('a'), 0);
}

TEST(TlexprOperators, PrecedenceLevels)
{
    struct P {
        char a, b;
        int64_t sign;
    };
    // The sign says how a binds against b: '^' over '*' gives 1, the swapped pair -1, equal levels
    // 0. '&' and '|' give 1 in both orders, so swapping the arguments does not always negate the
    // result.
    const P cases[] = {
        {'^', '*', 1},  {'*', '^', -1}, {'^', '+', 1},  {'*', '+', 1},  {'+', '*', -1},
        {'*', '/', 0},  {'%', '*', 0},  {'+', '-', 0},  {'-', '-', 0},  {'+', '=', 1},
        {'=', '+', -1}, {'>', '<', 0},  {'&', '|', 1},  {'|', '&', 1},  {'&', '=', -1},
        {'=', '&', 1},  {'^', '^', 0},  {'!', '*', -1},
    };
    for (const P &c : cases) {
        int64_t r = oprprec(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << ' ' << c.b;
    }
}

std::string delimited(const char *text)
{
    char *d = _tlexprdelimit(text);
    std::string out = d ? d : "<null>";
    tlfree(d);
    return out;
}

TEST(TlexprDelimit, OperatorsGroupsAndSigns)
{
    // A '-' is a sign after an operator or an opening bracket and stays attached: "2*-3" becomes
    // "(2 * -3)". After an operand it is spaced as an operator, even across a line break. In
    // "1e-5*x" it belongs to the exponent, but "xe-5" has no leading digit and splits into "xe -
    // 5". Enclosing single quotes are dropped; double-quoted runs keep their inner text.
    const std::pair<const char *, const char *> cases[] = {
        {"x*2+sin(y)", "(x * 2 + sin(y))"},
        {"a>=1&&b!=2", "(a >= 1 && b != 2)"},
        {"(1+2)*(3+4)", "((1 + 2) * (3 + 4))"},
        {"((1+2))", "((1 + 2))"},
        {"  (a+b)  ", "(a + b)"},
        {"a<b", "(a < b)"},
        {"a>=b", "(a >= b)"},
        {"2*-3", "(2 * -3)"},
        {"(-x)", "(-x)"},
        {"-x+1", "(-x + 1)"},
        {"1e-5*x", "(1e-5 * x)"},
        {"xe-5", "(xe - 5)"},
        {"2.5E+3", "(2.5E+3)"},
        {"a-b", "(a - b)"},
        {"a>=-1", "(a >= -1)"},
        {"a* -b", "(a *  -b)"},
        {"a*\n-b", "(a * \n-b)"},
        {"a*\r\n-b", "(a * \r\n-b)"},
        {"a\n-b", "(a\n - b)"},
        {"'a + -b'", "(a  +  -b)"},
        {"f(-2)", "(f(-2))"},
        {"a \"b c\" d", "(a  \"b c\"  d)"},
        {"\"x+y\"", "( \"x+y\" )"},
        {"", "()"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(delimited(c.first), c.second) << c.first;
    EXPECT_EQ(delimited("a \"b c d"), "<null>");
    EXPECT_EQ(delimited(nullptr), "<null>");
}

// Items of one tree level: strings as they stand, sub-trees as "(...)".
std::vector<std::string> level(tlTree *t)
{
    std::vector<std::string> out;
    tlTreeItem *h = nullptr;
    for (tlTreeItem *it = tlTreeFirst(t, &h); it; it = tlTreeNext(&h))
        out.push_back(tlTreeTree(it) ? "(...)" : tlTreeStr(it));
    return out;
}

TEST(TlexprTree, ItemsInTextOrder)
{
    // A call is not one item: "sin" and its bracketed argument are neighbours, which makes six
    // items at this level.
    tlTree *t = _tlmakeexprtree("x*2+sin(y)");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(level(t), (std::vector<std::string>{"x", "*", "2", "+", "sin", "(...)"}));
    tlTreeItem *h = nullptr;
    tlTree *arg = nullptr;
    for (tlTreeItem *it = tlTreeFirst(t, &h); it; it = tlTreeNext(&h))
        if (tlTreeTree(it))
            arg = tlTreeTree(it);
    EXPECT_EQ(level(arg), (std::vector<std::string>{"y"}));
    // There is no '!' in this text, so the check must leave the six items alone.
    treecheckunarynot(t);
    EXPECT_EQ(level(t).size(), 6u);
    tlDestroy(t);

    t = _tlmakeexprtree("a \"b c\" d");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(level(t), (std::vector<std::string>{"a", "b c", "d"}));
    tlDestroy(t);

    // The blank before '-' does not turn it into a sign: it follows the operand 2, so the level
    // has three items and not two.
    t = _tlmakeexprtree("2 -3");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(level(t), (std::vector<std::string>{"2", "-", "3"}));
    tlDestroy(t);

    t = _tlmakeexprtree("if (a>=1) (3) else (4)");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(level(t), (std::vector<std::string>{"if", "(...)", "(...)", "else", "(...)"}));
    tlDestroy(t);

    EXPECT_EQ(_tlmakeexprtree("a \"b"), nullptr);
    EXPECT_EQ(_tlmakeexprtree(nullptr), nullptr);
}

} // namespace
