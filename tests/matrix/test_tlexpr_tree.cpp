// The tree evaluator (strings, quote, int, short circuit, callbacks, messages) and substitution.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tlexpr.h"
#include "tlmem.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tltree.h"

namespace {

// An item in one line: "s:<text>", "d:<value>", "t:<printed tree>", "null".
std::string show(void *x)
{
    tlTreeItem *item = static_cast<tlTreeItem *>(x);
    if (!item)
        return "null";
    if (const double *d = tlTreeDbl(item)) {
        // printf may spell this "nan" or "-nan" depending on the sign bit and the library, so one
        // fixed form is returned.
        if (std::isnan(*d))
            return "d:nan";
        char buf[64];
        // 17 significant digits identify a double exactly, while short values stay short: 1004
        // prints as "d:1004".
        std::snprintf(buf, sizeof buf, "d:%.17g", *d);
        return buf;
    }
    if (const char *s = tlTreeStr(item))
        return std::string("s:") + s;
    char *p = tlTreePrint_nopp(item);
    std::string out = std::string("t:") + (p ? p : "");
    tlfree(p);
    return out;
}

struct Result {
    std::string value, msg;
};

Result literal(const char *text)
{
    char *msg = nullptr;
    tlTreeItem *v = tlmoretleralevalexprstr(text, &msg);
    Result r{show(v), msg ? msg : ""};
    tlDestroy(v);
    tlfree(msg);
    return r;
}

// A text and its value by the tree evaluator, shown as show() shows it.
struct Value {
    const char *text, *value;
};

// Each text's value; with `silent`, the evaluation leaves no message either.
void expect_values(std::initializer_list<Value> cases, bool silent)
{
    for (const Value &c : cases) {
        const Result r = literal(c.text);
        EXPECT_EQ(r.value, c.value) << c.text;
        if (silent) {
            EXPECT_EQ(r.msg, "") << c.text;
        }
    }
}

TEST(TlexprTreeEval, ValuesOfStringsNumbersAndBuiltins)
{
    // Text is a value for this evaluator: '+' joins strings, '-' takes out the first occurrence
    // (abcabc without bc leaves aabc), and a string that reads as a number, such as "12", becomes
    // one. quote returns its argument as an unevaluated tree. A single '<' works here, unlike in
    // tlevalexprstr, and "-(2)" gives NULL where that function gives -2. None of these cases, the
    // NULL ones included, leaves a message.
    expect_values({
        {"abc", "s:abc"},
        {"\"ab\" + \"cd\"", "s:abcd"},
        {"int(2.7)", "d:2"},
        {"int(-2.7)", "d:-2"},
        {"int(1e10)", "d:nan"},
        {"int(0/0)", "d:nan"},
        {"int(abc)", "null"},
        {"quote(1+x)", "t:(1 + x )"},
        {"1+2*3", "d:7"},
        {"2^3^2", "d:64"},
        {"Sqrt(16) + 1k", "d:1004"},
        {"\"12\"", "d:12"},
        {"1 > 2", "d:0"},
        {"2 > 1", "d:1"},
        {"1 < 2", "d:1"},
        {"1 & 1", "d:1"},
        {"0 | 1", "d:1"},
        {"7 % 0", "d:nan"},
        {"\"ab\" == \"ab\"", "d:1"},
        {"\"ab\" >= \"ab\"", "d:0"},
        {"\"b\" >= \"a\"", "d:1"},
        {"\"ab\" != \"ab\"", "d:0"},
        {"\"ab\" < \"b\"", "d:1"},
        {"\"ab\" > \"b\"", "d:0"},
        {"abcabc - bc", "s:aabc"},
        {"abc - x", "s:abc"},
        {"x == 1", "d:0"},
        {"x != 1", "d:1"},
        {"if (0) (a) elseif (x) (b) else (c)", "s:b"},
        {"if (0) (a) elseif (0) (b)", "null"},
        {"if (0/0) (a) else (b)", "s:a"},
        {"-(2)", "null"},
        {"", "null"},
    }, true);
    EXPECT_EQ(tlmoretleralevalexprstr(nullptr, nullptr), nullptr);
}

TEST(TlexprTreeEval, ShortCircuitSkipsOnlyTheRightOperand)
{
    // && and || are taken left to right at one level. In "0 && 1 || 1" the 0 skips just the middle
    // operand, and the result 0 then meets || 1. When || stops at its left operand it returns that
    // operand itself, so "3 || 0" is 3, and not-a-number, which counts as true, is passed on. "1
    // || ... && 0" is (1) && 0 = 0.
    expect_values({
        {"0 && 1 || 1", "d:1"},
        {"0 && 1", "d:0"},
        {"3 || 0", "d:3"},
        {"(0/0) || 0", "d:nan"},
        {"0 && \"a\" * 2 == 3 || 1", "d:1"}, // the skipped operand is never evaluated
        {"1 || \"a\" * \"b\" && 0", "d:0"},
        {"1 | \"a\" * \"b\"", "d:1"},
        {"0 & \"a\"", "null"}, // only "&&" short-circuits: "&" meets a string and fails
    }, false);
}

// Texts the tree evaluator cannot evaluate, with the message each leaves.
struct Failure {
    const char *text, *msg;
};
// The levels a failure passes through append their own print of the expression, innermost first:
// the case with the nested (x * ...) group ends with two such lines. The '%' characters must come
// through unchanged. The table is used twice, with and without a message address.
const Failure kFailures[] = {
    {"\"a\" * 2",
     "ExpError: expression error for non double types   '*' operator cannot be resolved"
     "\nLHS = a\nRHS = 2\n The error occured in expression '(a * 2 )'\n"},
    {"1 = 2",
     "ExpError: expression error for non double types   '=' operator cannot be resolved"
     "\nLHS = 1\nRHS = 2\n The error occured in expression '(1 = 2 )'\n"},
    {"1 ! 2",
     "ExpError: expression error for non double types   '!' operator cannot be resolved"
     "\nLHS = 1\nRHS = 2\n The error occured in expression '(1 ! 2 )'\n"},
    {"7 mod 2",
     "ExpError: expression error for non double types   'mod' operator cannot be resolved"
     "\nLHS = 7\nRHS = 2\n The error occured in expression '(7 mod 2 )'\n"},
    {"1 + (x * \"%s%n\")",
     "ExpError: expression error for non double types   '*' operator cannot be resolved"
     "\nLHS = x\nRHS = %s%n\n The error occured in expression '(x * %s%n )'\n"
     "\n The error occured in expression '(1 + (x * %s%n ) )'\n"},
    {"if (1) 5",
     "ERROR: Wrong syntax. Conditional string 'if' should be followed by expression"},
    {"if (0) (1) else 2", "ExpError: Wrong Syntax. Conditional 'else' should befollowed by "
                          "an enclosed '(..)' expression"},
    {"\"x", "ExpAbort: Unable to parse expression"},
    // The whole text or nothing: a stray ')', a ';', a missing ')'.
    {"1 + 2) * 3", "ExpAbort: Unable to parse expression"},
    {"2*(3;)+4", "ExpAbort: Unable to parse expression"},
    {")1", "ExpAbort: Unable to parse expression"},
    {"2 * (3 + 4", "ExpAbort: Unable to parse expression"},
};

TEST(TlexprTreeEval, MessagesOfFailures)
{
    for (const Failure &c : kFailures) {
        const Result r = literal(c.text);
        EXPECT_EQ(r.value, "null") << c.text;
        EXPECT_EQ(r.msg, c.msg) << c.text;
    }
}

// Name callback: "v..." gives 5; "f" consumes the argument sub-tree after it and gives its item
// count; "s..." gives the string "12"; "end" consumes the rest of the level and gives 100;
// a non-string item gives NULL; anything else its upper-case copy. Records what it saw.
struct Names {
    std::string seen;
};

// The contract differs from the numeric evaluator's callback: the result is a new item, and NULL
// means unresolved or failed. iter is the evaluator's position, so advancing it takes the items
// passed over out of the evaluation.
tlTreeItem *names(tlTreeItem *item, tlTreeItem **iter, void *data, char **msg)
{
    auto *n = static_cast<Names *>(data);
    const char *s = tlTreeStr(item);
    n->seen += std::string(s ? s : "?") + ";";
    if (!s)
        return nullptr;
    const std::string name = s;
    double v = 0;
    // The tests run in order: the prefixes 'v' and 's' match whole families of names, while "f"
    // needs a sub-tree after it; a bare "f" is upper-cased like an ordinary name.
    if (name[0] == 'v')
        v = 5;
    else if (name == "f" && tlTreeTree(_tlTreeNext(item)))
        v = static_cast<double>(tlTreeCount(tlTreeNext(iter)));
    else if (name[0] == 's')
        return _tlTreeStr2Tree("12");
    else if (name == "end") {
        // Draining iter leaves nothing after this item, so in "end + bad" the name bad is not
        // asked for.
        while (*iter)
            tlTreeNext(iter);
        v = 100;
    } else if (name == "bad") {
        if (msg)
            *msg = tlstrdup("no bad names");
        return nullptr;
    } else {
        std::string up = name;
        for (char &c : up)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return _tlTreeStr2Tree(up.c_str());
    }
    return _tlTreeDbl2Tree(&v);
}

// Operator callback: joins the printed operands around the operator; "nope" is unresolved.
tlTreeItem *joiner(tlTreeItem *l, tlTreeItem *r, const char *op)
{
    // NULL tells the evaluator that the operator cannot be applied; it then writes the failure
    // message.
    if (std::string(op) == "nope")
        return nullptr;
    // show() puts its prefixes into the text, so "abc + 1" gives "s:ABC+d:1", which the test sees
    // as "s:s:ABC+d:1".
    std::string out = show(l) + op + show(r);
    return _tlTreeStr2Tree(out.c_str());
}

TEST(TlexprTreeEval, Callbacks)
{
    struct Case {
        const char *text, *value, *msg, *seen;
    };
    // v1 * 2 + f(a b c) is 5 * 2 + 3 = 13. In "0 && v1 || v2" v1 is skipped, so the callback sees
    // just v2, and the result is 1 and not 5. "nope" stands where an operator is expected and goes
    // to the operator callback, not to the name callback; its message shows the operands as
    // evaluated (ABC, 5) but the expression as written.
    const Case cases[] = {
        {"v1 * 2 + f(a b c)", "d:13", "", "v1;f;"},
        {"s1 + 1", "d:13", "", "s1;"}, // a numeric string becomes a double
        {"abc + 1", "s:s:ABC+d:1", "", "abc;"},
        {"end + bad", "d:100", "", "end;"},
        {"abc nope v", "null",
         "ExpError: expression error for non double types   'nope' operator cannot be resolved"
         "\nLHS = ABC\nRHS = 5\n The error occured in expression '(abc nope v )'\n",
         "abc;v;"},
        {"1 + bad + v", "null", "no bad names\n The error occured in expression '(1 + bad + v )'\n",
         "bad;"},
        {"0 && v1 || v2", "d:1", "", "v2;"},
    };
    for (const Case &c : cases) {
        tlTree *t = _tlmakeexprtree(c.text);
        ASSERT_NE(t, nullptr);
        Names n;
        char *msg = nullptr;
        tlTreeItem *v = _tlmoretleralexpreval(t, 1, &msg, names, &n, joiner);
        EXPECT_EQ(show(v), c.value) << c.text;
        EXPECT_EQ(std::string(msg ? msg : ""), c.msg) << c.text;
        EXPECT_EQ(n.seen, c.seen) << c.text;
        tlDestroy(v);
        tlfree(msg);
        tlDestroy(t);
    }
}

TEST(TlexprTreeEval, EntryChecks)
{
    Names n;
    // A message already present: nothing is done and the message stays.
    char *msg = tlstrdup("earlier");
    tlTree *t = _tlmakeexprtree("v + 1");
    EXPECT_EQ(_tlmoretleralexpreval(t, 1, &msg, names, &n, nullptr), nullptr);
    EXPECT_STREQ(msg, "earlier");
    // The empty list of seen names proves that the callback was not run.
    EXPECT_EQ(n.seen, "");
    tlfree(msg);
    // The message must be cleared, since a non-null one would stop the calls below at the same
    // check.
    msg = nullptr;
    // Re-parsed from the print.
    tlTreeItem *v = _tlmoretleralexpreval(t, 0, &msg, names, &n, nullptr);
    EXPECT_EQ(show(v), "d:6");
    tlDestroy(v);
    tlDestroy(t);
    // Quoted strings and doubles are copied as they are.
    tlTree *q = tlTreeReadStr("('v1 2.5)");
    tlTreeItem *quoted = _tlTreeFirst(q);
    ASSERT_EQ(_tlTreeStrIsQuoted(quoted), 1);
    v = _tlmoretleralexpreval(quoted, 1, &msg, names, &n, nullptr);
    // The callback would have turned this text into "'V1", so the unchanged copy shows it was not
    // asked.
    EXPECT_EQ(show(v), "s:'v1");
    tlDestroy(v);
    const double x = 2.5;
    tlTreeItem *d = _tlTreeDbl2Tree(&x);
    v = _tlmoretleralexpreval(d, 0, &msg, nullptr, nullptr, nullptr);
    EXPECT_EQ(show(v), "d:2.5");
    tlDestroy(v);
    tlDestroy(d);
    // A non-string item the name callback cannot resolve.
    tlTree *holder = tlTreeMake();
    static int object;
    // The item holds neither text, number nor sub-tree, so tlTreeStr gives NULL and names()
    // returns NULL without a message; the evaluator supplies its own.
    tlTreeAppendObj(holder, &object, nullptr);
    v = _tlmoretleralexpreval(holder, 1, &msg, names, &n, nullptr);
    EXPECT_EQ(v, nullptr);
    // rfind from position 0 is a prefix test; what the evaluator appends after the prefix is not
    // compared.
    EXPECT_EQ(std::string(msg ? msg : "").rfind("ExprAbort: Unable to resolve compiled expression", 0),
              0u);
    tlfree(msg);
    tlDestroy(holder);
    tlDestroy(q);
    EXPECT_EQ(_tlmoretleralexpreval(nullptr, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(TlexprTreeEval, ReparsesASingleItemAsWritten)
{
    // plain is the value without a name callback, where a name stands for itself; named is the
    // value with names(). The string "12" becomes a number either way and the callback is not
    // asked.
    const struct Case {
        const char *item, *plain, *named, *seen;
    } cases[] = {
        {"abc", "s:abc", "s:ABC", "abc;"},
        {"zz", "s:zz", "s:ZZ", "zz;"},
        {"v", "s:v", "d:5", "v;"},
        {"12", "d:12", "d:12", ""},
    };
    for (const Case &c : cases) {
        tl::owned<tlTreeItem> item(_tlTreeStr2Tree(c.item));
        tl::owned<tlTreeItem> plain(_tlmoretleralexpreval(item.get(), 0, nullptr, nullptr,
                                                          nullptr, nullptr));
        EXPECT_EQ(show(plain.get()), c.plain) << c.item;
        Names n;
        tl::owned<tlTreeItem> named(_tlmoretleralexpreval(item.get(), 0, nullptr, names, &n,
                                                          nullptr));
        EXPECT_EQ(show(named.get()), c.named) << c.item;
        EXPECT_EQ(n.seen, c.seen) << c.item;
    }
}

// Without a message address a failure still ends the evaluation with NULL: the message is
// dropped, nothing is written through the missing address and nothing leaks.
TEST(TlexprTreeEval, FailuresWithoutAMessageAddressGiveNull)
{
    for (const Failure &c : kFailures)
        EXPECT_EQ(tlmoretleralevalexprstr(c.text, nullptr), nullptr) << c.text;
    // Failures met through the callbacks: an operator that cannot be applied, a name callback
    // that fails with a message, a non-string item it cannot resolve.
    for (const char *text : {"abc nope v", "1 + bad + v"}) {
        tl::owned<tlTree> t(_tlmakeexprtree(text));
        ASSERT_NE(t, nullptr);
        Names n;
        EXPECT_EQ(_tlmoretleralexpreval(t.get(), 1, nullptr, names, &n, joiner), nullptr) << text;
    }
    tl::owned<tlTree> holder(tlTreeMake());
    static int object;
    tlTreeAppendObj(holder.get(), &object, nullptr);
    Names n;
    EXPECT_EQ(_tlmoretleralexpreval(holder.get(), 1, nullptr, names, &n, nullptr), nullptr);
}

TEST(TlexprTreeEval, ItemIsTrueWhenNonZeroNanOrTextFalseWhenZeroOrNull)
{
    const double zero = 0, nan = std::nan(""), two = 2;
    tlTreeItem *items[] = {_tlTreeDbl2Tree(&zero), _tlTreeDbl2Tree(&nan), _tlTreeDbl2Tree(&two),
                           _tlTreeStr2Tree("")};
    const int64_t expected[] = {0, 1, 1, 1};
    for (size_t i = 0; i < std::size(items); ++i) {
        EXPECT_EQ(_tlexprtruetest(items[i]), expected[i]) << i;
        tlDestroy(items[i]);
    }
    EXPECT_EQ(_tlexprtruetest(nullptr), 0);
}

TEST(TlexprSubstitute, ReplacesConsumesAndListsUnresolvedNames)
{
    struct Case {
        const char *text, *after, *seen, *unresolved;
    };
    // Operators, numbers, if and else, and the built-in sin are left alone and not shown to the
    // callback, as the seen lists prove. f(p q) is replaced by 2, its argument sub-tree going with
    // it, and "end" takes the rest of the level along. A name that gives NULL stays in the tree
    // and is listed as unresolved, while the pass continues with v.
    const Case cases[] = {
        {"v + 2*sin(abc) - f(p q) + 1k", "(5 + 2 * sin (ABC ) - 2 + 1k )", "v;abc;f;", ""},
        {"if (v >= 1) (x) else (y)", "(if (5 >= 1 ) (X ) else (Y ) )", "v;x;y;", ""},
        {"a end b (c)", "(A 100 )", "a;end;", ""},
        {"bad + v", "(bad + 5 )", "bad;v;", "bad;"},
    };
    for (const Case &c : cases) {
        tlTree *t = _tlmakeexprtree(c.text);
        Names n;
        tlTree *unresolved = nullptr;
        // With compiled 1 the tree is changed in place and the same pointer comes back, so just t
        // is destroyed.
        EXPECT_EQ(_tlexprsubstitute(t, 1, names, &n, &unresolved), t);
        EXPECT_EQ(show(t), std::string("t:") + c.after) << c.text;
        EXPECT_EQ(n.seen, c.seen) << c.text;
        std::string listed;
        tlTreeItem *h = nullptr;
        // Each list entry wraps a pointer to an item, so the name is reached through tlTreeObj and
        // then tlTreeStr.
        for (tlTreeItem *it = tlTreeFirst(unresolved, &h); it; it = tlTreeNext(&h))
            listed += std::string(tlTreeStr(static_cast<tlTreeItem *>(tlTreeObj(it)))) + ";";
        EXPECT_EQ(listed, c.unresolved) << c.text;
        tlDestroy(unresolved);
        tlDestroy(t);
    }
}

TEST(TlexprSubstitute, ReparsedCopyAndNoCallback)
{
    tlTree *t = _tlmakeexprtree("x + (y * 2)");
    tlTree *unresolved = nullptr;
    // Compiled 0 works on a copy parsed from the print, which the caller must destroy as well as
    // t. With no callback x and y both stay unresolved, which gives the count 2.
    tlTree *s = _tlexprsubstitute(t, 0, nullptr, nullptr, &unresolved);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, t);
    EXPECT_EQ(tlTreeCount(unresolved), 2);
    EXPECT_EQ(show(t), "t:(x + (y * 2 ) )"); // the caller's tree is untouched
    tlDestroy(unresolved);
    tlDestroy(s);
    tlDestroy(t);
    EXPECT_EQ(_tlexprsubstitute(nullptr, 1, nullptr, nullptr, nullptr), nullptr);
}

TEST(TlexprTreeEval, DeepNestingFailsWithAMessage)
{
    const std::string deep = std::string(1000000, '(') + "x" + std::string(1000000, ')');
    const Result r = literal(deep.c_str());
    EXPECT_EQ(r.value, "null");
    // The levels append their own prints after the message, so just the beginning is compared.
    EXPECT_EQ(r.msg.rfind("ExpAbort: Expression nested deeper than 256 levels", 0), 0u);
    EXPECT_LT(r.msg.size(), 70000u); // the levels' prints stop before they grow huge
    tlTree *t = _tlmakeexprtree(deep.c_str());
    Names n;
    // The depth limit is the evaluator's: substitution goes through the same million levels and
    // still reaches x. A null address for the unresolved list is accepted.
    EXPECT_EQ(_tlexprsubstitute(t, 1, names, &n, nullptr), t);
    EXPECT_EQ(n.seen, "x;");
    tlDestroy(t);
}

} // namespace
