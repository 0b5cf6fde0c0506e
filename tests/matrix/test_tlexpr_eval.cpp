// The real evaluator: worked examples, conditionals, messages, callbacks, re-parsing and limits.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "tlexpr.h"
#include "tlmem.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tltree.h"

namespace {

struct Eval {
    double value;
    std::string msg; // "" when none
};

Eval eval(const char *text)
{
    char *msg = nullptr;
    // A braced list is evaluated left to right, so the call has set msg before the second
    // initialiser reads it. The text is copied into the string, which lets msg be freed before
    // returning.
    Eval r{tlevalexprstr(text, &msg), msg ? msg : ""};
    tlfree(msg);
    return r;
}

TEST(TlexprEval, WorkedExamples)
{
    struct Case {
        const char *text;
        double value;
    };
    // Operators of one level group from the left, '^' included: 2^3^2 is 8^2 = 64. '%' truncates
    // both operands and keeps the dividend's sign, so 5.9 % 2.1 is 5 % 2 = 1 and -7 % 3 is -1.
    // Conditions are truncated too: 0.5 and -0.9 count as 0. ">>" and "<<" compare, and of
    // adjacent groups such as (2)(3) the last one gives the value.
    const Case cases[] = {
        {"1+2*3", 7},          {"2^3^2", 64},
        {"(1+2)*(3+4)", 21},   {"10/4", 2.5},
        {"7%3", 1},            {"2*-3", -6},
        {"1k+1", 1001},        {"sin(0)+LOG(100)", 2},
        {"ln(1)", 0},          {"if (0) (1) else (2)", 2},
        {"if (0.5) (1) else (2)", 2}, {"3 >= 2", 1},
        {"1 && 0", 0},         {"-(2)", -2},
        {"1-2*3^2-1", -18},    {"2*3-4/8+1", 6.5},
        {"1-2-3", -4},         {"8/2/2", 2},
        {"1+2 >= 3 && 4 != 5", 1}, {"if (1) (5) elseif (1) (6) else (7)", 5},
        {"IF (0) (5) ElseIf (2.5) (6) else (7)", 6}, {"if (0) (5) elseif (-0.9) (6) else (7)", 7},
        {"-7 % 3", -1},        {"7 % -3", 1},
        {"5.9 % 2.1", 1},      {"2 >> 1", 1},
        {"2 << 1", 0},         {"1 == 1", 1},
        {"(2)(3)", 3},         {"", 0},
    };
    for (const Case &c : cases) {
        const Eval r = eval(c.text);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.msg, "") << c.text;
    }
    EXPECT_NEAR(eval("atanh(0.5)").value, 0.5493, 5e-5);
    EXPECT_EQ(tlevalexprstr(nullptr, nullptr), 0.0);
}

TEST(TlexprEval, UndefinedIntegerOperationsGiveNotANumber)
{
    // A remainder by a divisor truncating to 0, of INT32_MIN by -1, or of operands outside the
    // 32-bit range; a condition outside that range is true by its truncated value.
    for (const char *text : {"7 % 0.5", "7 % 0", "-2147483648 % -1", "1e10 % 3", "3 % 1e10",
                             "(0/0) % 2", "(1/0) % 2"}) {
        const Eval r = eval(text);
        EXPECT_TRUE(std::isnan(r.value)) << text;
        EXPECT_EQ(r.msg, "") << text;
    }
    // INT32_MIN is itself a valid operand: 2147483648 = 7 * 306783378 + 2, and the remainder takes
    // the dividend's sign.
    EXPECT_EQ(eval("-2147483648 % 7").value, -2.0);
    EXPECT_EQ(eval("if (1e10) (1) else (2)").value, 1.0);
    EXPECT_EQ(eval("if (0/0) (1) else (2)").value, 1.0);
    EXPECT_EQ(eval("if (-0.99) (1) else (2)").value, 2.0);
}

TEST(TlexprEval, FailuresGiveZeroAndTheirMessage)
{
    struct Case {
        const char *text;
        const char *msg;
    };
    // The texts are compared whole, so a change of wording in the evaluator shows up here. A
    // single '<' is not an operator for this evaluator, and an 'if' that is false needs an 'else'
    // or it counts as unresolved. The "%s%n" case requires text from the expression to appear in
    // the message literally and not be read as a format.
    const Case cases[] = {
        {"x+1", "ExpAbort: Unresolved function 'x' in expression"},
        {"2 < 3", "ExpAbort: Unresolved function '<' in expression"},
        {"if (1) 5", "ERROR: Wrong syntax. Conditional string 'if' should be followed by "
                     "expression"},
        {"if (0) (1) elseif 2", "ERROR: Wrong syntax. Conditional string 'elseif' should be "
                                "followed by expression"},
        {"if (0) (1) else 2", "ExpError: Wrong Syntax. Conditional 'else' should befollowed by "
                              "an enclosed '(..)' expression"},
        {"if (0) (1)", "ExpAbort: Unresolved function 'if' in expression"},
        {"sqrt + 1", "ExpAbort: Unresolved arguments to function 'sqrt'"},
        {"1 + \"%s%n\"", "ExpAbort: Unresolved function '%s%n' in expression"},
        {"1 +", "ExpAbort: Unresolved obj in expression"},
        {"2 * \"ab", "ExpAbort: Unable to parse expression"},
        {"sin(x) + 1", "ExpAbort: Unresolved function 'x' in expression"},
    };
    for (const Case &c : cases) {
        const Eval r = eval(c.text);
        EXPECT_EQ(r.value, 0.0) << c.text;
        EXPECT_EQ(r.msg, c.msg) << c.text;
    }
    EXPECT_EQ(tlevalexprstr("x+1", nullptr), 0.0); // stops also without a message address
}

// Resolves names starting with 'v' to 5, "f" followed by an argument sub-tree to 10 times the
// argument's item count (consuming the sub-tree); "bad" sets a message; "end" consumes the rest
// of the level and gives 100. Records the names it saw.
struct Names {
    std::string seen;
    int64_t advance_past_end = 0;
};

// A value counts as resolved once *resolved is set; the returned number alone does not, so the
// final 7 still ends in the unresolved message. iter is the evaluator's own position in the level:
// moving it makes the evaluator skip what the callback consumed.
double resolve(tlTreeItem *item, tlTreeItem **iter, void *data, void **resolved, char **msg)
{
    auto *n = static_cast<Names *>(data);
    const char *s = tlTreeStr(item);
    n->seen += std::string(s ? s : "?") + ";";
    if (!s)
        return 0;
    if (s[0] == 'v') {
        *resolved = item;
        return 5;
    }
    // _tlTreeNext peeks at the following item without moving iter, so a plain "f" without an
    // argument falls through with the position intact.
    if (std::string(s) == "f" && tlTreeTree(_tlTreeNext(item))) {
        tlTreeNext(iter);
        *resolved = item;
        // iter now stands on the argument: f(a b c) has three items and gives 30.
        return 10.0 * tlTreeCount(tlTreeTree(*iter));
    }
    if (std::string(s) == "bad") {
        *msg = tlstrdup("callback says no");
        return 1;
    }
    if (std::string(s) == "end") {
        while (*iter)
            tlTreeNext(iter);
        *resolved = item;
        return 100;
    }
    return 7; // not resolved
}

// A text or item evaluated with the name callback: its value, message and the names seen.
struct Resolved {
    const char *text;
    double value;
    const char *msg;
    const char *seen;
};

void expect_resolved(void *tree, int64_t compiled, const Resolved &c)
{
    Names n;
    char *msg = nullptr;
    EXPECT_EQ(_tlexpreval(tree, compiled, &msg, resolve, &n), c.value) << c.text;
    EXPECT_EQ(std::string(msg ? msg : ""), c.msg) << c.text;
    EXPECT_EQ(n.seen, c.seen) << c.text;
    tlfree(msg);
}

TEST(TlexprEval, NameCallback)
{
    // "v;f;" in the last case shows that the branch not taken is not evaluated, and "bad;" that a
    // message stops the evaluation before v. "end" empties the level, so "+ 1000 + v" is not
    // added.
    const Resolved cases[] = {
        {"v1 + 2*vx", 15, "", "v1;vx;"},
        {"f(a b c) + 1", 31, "", "f;"},
        {"end + 1000 + v", 100, "", "end;"},
        {"1 + nope", 0, "ExprAbort: Unable to resolve compiled expression", "nope;"},
        {"1 + bad + v", 0, "callback says no", "bad;"},
        {"if (v) (f(x)) else (nope)", 10, "", "v;f;"},
    };
    for (const Resolved &c : cases) {
        tlTree *t = _tlmakeexprtree(c.text);
        ASSERT_NE(t, nullptr);
        expect_resolved(t, 1, c);
        tlDestroy(t);
    }
}

TEST(TlexprEval, ReparsesAPrintedTree)
{
    tlTree *t = _tlmakeexprtree("2*(v+1.5) - 1");
    Names n;
    char *msg = nullptr;
    // With compiled 0 the tree is printed and parsed again before evaluation: 2 * (5 + 1.5) - 1 =
    // 12.
    EXPECT_EQ(_tlexpreval(t, 0, &msg, resolve, &n), 12.0);
    EXPECT_EQ(msg, nullptr);
    tlDestroy(t);
    // An item that is not a tree is one operand.
    tlTreeItem *x = _tlTreeStr2Tree("x");
    msg = nullptr;
    n.seen.clear();
    EXPECT_EQ(_tlexpreval(x, 1, &msg, resolve, &n), 0.0);
    EXPECT_STREQ(msg, "ExprAbort: Unable to resolve compiled expression");
    EXPECT_EQ(n.seen, "x;");
    tlfree(msg);
    tlDestroy(x);
    EXPECT_EQ(_tlexpreval(nullptr, 1, nullptr, nullptr, nullptr), 0.0);
}

TEST(TlexprEval, EvaluatesTheWholeTextOrFails)
{
    // Text the tree reader would stop early on (a stray ')', a ';' that starts a comment, the
    // byte that ends its input) or whose missing ')' it would supply.
    for (const char *text : {"1 + 2) * 3", "1+2;*100", "2*(3;)+4", ")1", "2 * (3 + 4", "((1)",
                             "1+2 ; note", "1 + \xff 2", "(1))(("}) {
        // Evaluating just the part before the stop would give plausible numbers, such as 3 for "1
        // + 2) * 3"; requiring 0 and the message excludes that.
        const Eval r = eval(text);
        EXPECT_EQ(r.value, 0.0) << text;
        EXPECT_EQ(r.msg, "ExpAbort: Unable to parse expression") << text;
    }
    // Brackets and ';' inside a double-quoted run are text.
    EXPECT_EQ(eval("1 + \"a;(b\"").msg, "ExpAbort: Unresolved function 'a;(b' in expression");
    EXPECT_EQ(eval("((1)+(2))").value, 3.0);
}

TEST(TlexprEval, ReparsesASingleItemAsWritten)
{
    // Numeric strings become numbers before names are looked up, so the callback sees nothing for
    // "12" and "2.5".
    const Resolved cases[] = {
        {"zz", 0, "ExprAbort: Unable to resolve compiled expression", "zz;"},
        {"abc", 0, "ExprAbort: Unable to resolve compiled expression", "abc;"},
        {"x", 0, "ExprAbort: Unable to resolve compiled expression", "x;"},
        {"vq", 5, "", "vq;"},
        {"12", 12, "", ""},
        {"2.5", 2.5, "", ""},
    };
    for (const Resolved &c : cases) {
        tl::owned<tlTreeItem> item(_tlTreeStr2Tree(c.text));
        expect_resolved(item.get(), 0, c);
    }
    const double x = 2.5;
    tl::owned<tlTreeItem> d(_tlTreeDbl2Tree(&x));
    EXPECT_EQ(_tlexpreval(d.get(), 0, nullptr, nullptr, nullptr), 2.5);
}

TEST(TlexprEval, DeepNestingFailsWithAMessage)
{
    // 200 levels lie below the limit of 256 and must still evaluate.
    std::string ok = std::string(200, '(') + "1+1" + std::string(200, ')');
    EXPECT_EQ(eval(ok.c_str()).value, 2.0);
    // At a million levels the evaluator must return its message; recursion to that depth could
    // exhaust the stack.
    const std::string deep = std::string(1000000, '(') + "1" + std::string(1000000, ')');
    const Eval r = eval(deep.c_str());
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.msg, "ExpAbort: Expression nested deeper than 256 levels");
    // This text is both too deep and unclosed; the test fixes the value 0 but not which message is
    // given.
    const std::string open = std::string(1000000, '(') + "1";
    EXPECT_EQ(eval(open.c_str()).value, 0.0);
}

TEST(TlexprEval, NumbersReadInTheCLocaleWhateverTheHostSet)
{
    const char *comma = nullptr;
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed";
    const Eval r = eval("1.5*2 + 2.5m");
    // The locale belongs to the whole process, so it is put back before the expectation and later
    // tests run. Under a decimal comma strtod would stop at the '.' and read 1 from "1.5"; the
    // expected value is 3 + 0.0025.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(r.value, 3.0025);
}

} // namespace
