/* What both expression evaluators share: failure state and nesting guard, built-in functions,
   double operators, operator items, iteration after a callback and re-parsing. */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tlerf.h"
#include "tlexpr_internal.h"
#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlspctof.h"
#include "tlstrm.h"

namespace tlexpr {

// Status frees the message it holds, so these constants are recorded only as tlstrdup or tlmsgadd
// copies. kMsgConditional is a format whose one %s takes the keyword.
const char kMsgCannotParse[] = "ExpAbort: Unable to parse expression";
const char kMsgNoMemory[] = "ExpAbort: Unable to allocate memory";
const char kMsgUnresolvedObj[] = "ExpAbort: Unresolved obj in expression";
const char kMsgCannotResolve[] = "ExprAbort: Unable to resolve compiled expression";
const char kMsgConditional[] =
    "ERROR: Wrong syntax. Conditional string '%s' should be followed by expression";
const char kMsgElse[] = "ExpError: Wrong Syntax. Conditional 'else' should befollowed by an "
                        "enclosed '(..)' expression";

// Takes ownership of text. A null text still marks the evaluation as failed, so a message that
// could not be allocated does not hide the failure.
void Status::fail(char *text)
{
    failed = true;
    if (!msg)
        msg = text;
    else
        tlfree(text);
}

void Status::fail_parse()
{
    // After a shortage msg stays empty, which is the condition under which hand_over puts in
    // kMsgNoMemory.
    fail(tlmem_shortages() != shortages ? nullptr : tlstrdup(kMsgCannotParse));
}

void Status::append(const char *format, const char *arg)
{
    if (!msg)
        return;
    char *longer = tlmsgadd(msg, format, arg ? arg : "");
    // The old message is freed only once the longer one exists; otherwise the shorter one is kept.
    if (longer) {
        tlfree(msg);
        msg = longer;
    }
}

void Status::hand_over(char **msgp)
{
    if (!msg && tlmem_shortages() != shortages)
        msg = tlstrdup(kMsgNoMemory);
    if (msgp)
        *msgp = msg;
    else
        tlfree(msg);
    // Ownership has passed on or ended here. Status has no destructor, so an evaluation that
    // recorded a message must end with this call or the message leaks.
    msg = nullptr;
}

// The depth is raised even when the limit is passed, because the destructor lowers it in both
// cases. Callers must test ok() before going deeper.
Nesting::Nesting(Status &st) : st_(st), ok_(++st.depth <= TLEXPR_MAXDEPTH)
{
    if (!ok_ && !st.failed_now())
        st.fail(tlmsgadd(nullptr, "ExpAbort: Expression nested deeper than %d levels",
                         TLEXPR_MAXDEPTH));
}

namespace {

double tl_abs(double x) { return std::fabs(x); }
double tl_acos(double x) { return std::acos(x); }
double tl_asin(double x) { return std::asin(x); }
double tl_atan(double x) { return std::atan(x); }
double tl_acosh(double x) { return std::acosh(x); }
double tl_asinh(double x) { return std::asinh(x); }
double tl_atanh(double x) { return std::atanh(x); }
double tl_cos(double x) { return std::cos(x); }
double tl_sin(double x) { return std::sin(x); }
double tl_tan(double x) { return std::tan(x); }
double tl_cosh(double x) { return std::cosh(x); }
double tl_sinh(double x) { return std::sinh(x); }
double tl_tanh(double x) { return std::tanh(x); }
double tl_exp(double x) { return std::exp(x); }
// "ln" is the natural logarithm and "log" the base 10 one, so log of 100 gives 2.
double tl_ln(double x) { return std::log(x); }
double tl_log(double x) { return std::log10(x); }
double tl_sqrt(double x) { return std::sqrt(x); }

struct Builtin {
    const char *name;
    RealFn fn;
};

// Names here take precedence over the callbacks when an argument sub-tree follows. The tree
// evaluator looks for "quote" and "int" first and does not search this table for a name starting
// with a lower-case 'q' or 'i' that has an argument.
const Builtin kBuiltins[] = {
    {"abs", tl_abs},     {"acos", tl_acos},   {"asin", tl_asin},   {"atan", tl_atan},
    {"acosh", tl_acosh}, {"asinh", tl_asinh}, {"atanh", tl_atanh}, {"cos", tl_cos},
    {"sin", tl_sin},     {"tan", tl_tan},     {"cosh", tl_cosh},   {"sinh", tl_sinh},
    {"tanh", tl_tanh},   {"exp", tl_exp},     {"erf", tlerf},      {"erfc", tlerfc},
    {"ln", tl_ln},       {"log", tl_log},     {"sqrt", tl_sqrt},
};

// Marks a result out of range without failing the evaluation; as a condition it counts as true.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/* The remainder of a and b, each truncated to a 32-bit integer; not a number when either does
   not fit, the divisor truncates to 0, or the quotient overflows. */
double remainder_i32(double a, double b)
{
    int64_t ia = 0, ib = 0;
    if (!tldbl2i64(a, INT32_MIN, INT32_MAX, &ia) || !tldbl2i64(b, INT32_MIN, INT32_MAX, &ib) ||
        ib == 0 || (ia == INT32_MIN && ib == -1))
        return kNaN;
    // The sign follows the dividend: 7.9 and 3.2 give 7 % 3 = 1, and -7 and 3 give -1.
    return static_cast<double>(ia % ib);
}

double truth(bool b) { return b ? 1.0 : 0.0; }

} // namespace

RealFn builtin(const char *name)
{
    if (!name)
        return nullptr;
    for (const Builtin &b : kBuiltins)
        if (tlstrcmpci(name, b.name) == 0)
            return b.fn;
    return nullptr;
}

double trunc_i32(double v)
{
    int64_t i = 0;
    return tldbl2i64(v, INT32_MIN, INT32_MAX, &i) ? static_cast<double>(i) : kNaN;
}

double apply(double a, const char *op, double b)
{
    const char c = op ? op[0] : '\0';
    // op[1] is read only when op[0] is not the terminator, so an empty or null operator is not
    // read past its end.
    const bool eq = c != '\0' && op[1] == '=';
    switch (c) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    case '/':
        return a / b;
    case '^':
        return std::pow(a, b);
    case '&':
        // Only values above 0 count as true here, so -1 && 1 gives 0, although -1 as a condition
        // is true.
        return truth(a > 0 && b > 0);
    case '|':
        return truth(a > 0 || b > 0);
    case '=':
        return eq ? truth(a == b) : truth(a < b);
    case '!':
        return eq ? truth(a != b) : truth(a < b);
    case '>':
        return eq ? truth(a >= b) : truth(a > b);
    case '<':
        return eq ? truth(a <= b) : truth(a < b);
    default:
        return remainder_i32(a, b);
    }
}

bool is_operator(tlTreeItem *item)
{
    const char *s = tlTreeStr(item);
    if (!s || !_tlexprisoprstr(s))
        return false;
    // "-" alone is an operator, but a longer text starting with a sign is left to be read as an
    // operand.
    return !((s[0] == '+' || s[0] == '-') && s[1] != '\0');
}

int64_t opchar(tlTreeItem *item)
{
    const char *s = tlTreeStr(item);
    // The unsigned cast keeps bytes above 127 from turning negative, since the evaluators use -1
    // as the bound that means no operator.
    return s ? static_cast<unsigned char>(s[0]) : 0;
}

tlTreeItem *after_operand(tlTreeItem *it)
{
    if (!it)
        return nullptr;
    tlTreeItem *next = _tlTreeNext(it);
    // From sin in "sin (x) * 2" this steps over (x) to '*'. A sub-tree operand takes no argument,
    // so a tree after it is not skipped.
    if (!tlTreeTree(it) && tlTreeTree(next))
        next = _tlTreeNext(next);
    return next;
}

// Callers resume after the returned item. For f, x, y with the callback on f: iter at x resumes at
// y, a null iter ends the level, and an iter outside the level resumes at x. iter is only
// compared, not dereferenced.
tlTreeItem *last_consumed(tlTreeItem *item, tlTreeItem *iter)
{
    tlTreeItem *last = item;
    for (tlTreeItem *p = item; p; p = _tlTreeNext(p)) {
        if (p == iter)
            return p;
        last = p;
    }
    return iter ? item : last;
}

bool whole_text(const char *text)
{
    int64_t depth = 0;
    bool quoted = false;
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        // Tested before the quote state, so this byte is refused inside quotes too.
        if (static_cast<unsigned char>(c) == 0xFF)
            return false; /* ends the reader's input */
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == ';')
            return false; /* would start a comment */
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

tlTree *whole_tree(const char *text)
{
    return text && whole_text(text) ? _tlmakeexprtree(text) : nullptr;
}

tlTree *reparse(void *item)
{
    /* On one line a tree's print starts and ends with its outer parentheses; the pretty print
       starts with a line feed and indents each level, which grows with the square of the depth.
       An item that is not a tree is read as printed. */
    char *text = tlTreePrint_nopp(item);
    // A print that failed counts as length 0 and gives no tree; fail_parse then tells a shortage
    // from a parse error.
    const size_t n = text ? strlen(text) : 0;
    tlTree *tree = nullptr;
    if (tlTreeTree(item) && n >= 2) {
        // The outer parentheses are overwritten in place, so "(a + b)" becomes 'a + b' in single
        // quotes at the same length. Needing two characters keeps the two writes apart.
        text[0] = '\'';
        text[n - 1] = '\'';
        tree = whole_tree(text);
    } else if (!tlTreeTree(item) && n > 0) {
        tree = whole_tree(text);
    }
    tlfree(text);
    return tree;
}

bool is_keyword(tlTreeItem *item, const char *kw)
{
    // The whole text is compared, so "elseif" does not match "else"; an item without text matches
    // no keyword.
    const char *s = tlTreeStr(item);
    return s && tlstrcmpci(s, kw) == 0;
}

} // namespace tlexpr
