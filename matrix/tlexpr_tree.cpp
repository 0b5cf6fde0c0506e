/* The tree evaluator: an expression tree to a new tree item, with string operators, "int",
   "quote", short-circuit "&&" and "||", and unresolved names kept as strings. */
#include <cmath>
#include <cstring>

#include "tlexpr_internal.h"
#include "tlmem.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"
#include "tlstrm.h"

using namespace tlexpr;

namespace {

using Item = tl::owned<tlTreeItem>;

/* A failure's message grows by the print of each failing level up to this size. */
constexpr size_t kMaxContext = 65536;

struct TreeEval {
    Status st;
    tlexpr_itemcb cb = nullptr;
    void *data = nullptr;
    tlexpr_opcb op = nullptr;
    bool context_done = false; /* no more levels are printed into the message */
};

Item level(TreeEval &e, tlTree *t);
Item plain(TreeEval &e, tlTreeItem *&it, int64_t bound);

Item dbl_item(double v)
{
    return Item(_tlTreeDbl2Tree(&v));
}

/* A callback's result as an item the evaluation owns: one still held by a tree is copied. */
Item adopt(tlTreeItem *r)
{
    if (r && r->hdr.parent)
        return Item(static_cast<tlTreeItem *>(tlTreeCopy(r)));
    return Item(r);
}

/* A string that passes the number test becomes its double item. */
Item numbers_to_doubles(Item v)
{
    const char *s = tlTreeStr(v.get());
    if (s && _tlexprisdigitstr(s))
        return dbl_item(tlspcatof(s));
    return v;
}

/* "int" of a value: a double or the magnitude of a complex value truncated toward zero to a
   32-bit integer (not a number when it does not fit); no item for other values. */
Item int_of(Item v)
{
    if (const double *d = tlTreeDbl(v.get()))
        return dbl_item(trunc_i32(*d));
    if (const tlcmplx *c = tlTreeCmplx(v.get()))
        return dbl_item(trunc_i32(std::hypot(c->re, c->im)));
    return nullptr;
}

/* The value of a name, number or sub-tree at `it`, which moves past it and what it consumed. */
Item operand(TreeEval &e, tlTreeItem *&it)
{
    tlTreeItem *item = it;
    if (!item)
        return nullptr;
    it = _tlTreeNext(item);
    if (tlTree *sub = tlTreeTree(item))
        return level(e, sub);
    if (tlTreeDbl(item))
        return Item(static_cast<tlTreeItem *>(tlTreeCopy(item)));
    const char *s = tlTreeStr(item);
    if (s && _tlexprisdigitstr(s))
        return dbl_item(tlspcatof(s));
    tlTree *arg = tlTreeTree(it);
    if (s && arg && (s[0] == 'q' || s[0] == 'i')) {
        if (strcmp(s, "quote") == 0) {
            it = _tlTreeNext(it);
            return Item(static_cast<tlTreeItem *>(tlTreeCopy(arg)));
        }
        if (strcmp(s, "int") == 0) {
            it = _tlTreeNext(it);
            Item v = level(e, arg);
            return e.st.failed_now() ? nullptr : int_of(std::move(v));
        }
    } else if (RealFn fn = arg ? builtin(s) : nullptr) {
        it = _tlTreeNext(it);
        Item v = level(e, arg);
        const double *x = tlTreeDbl(v.get());
        return (x && !e.st.failed_now()) ? dbl_item(fn(*x)) : nullptr;
    }
    if (!e.cb)
        return numbers_to_doubles(Item(static_cast<tlTreeItem *>(tlTreeCopy(item))));
    tlTreeItem *iter = item;
    Item v = adopt(e.cb(item, &iter, e.data, &e.st.msg));
    it = _tlTreeNext(last_consumed(item, iter));
    if (!v && !s && !e.st.msg)
        e.st.fail(tlstrdup(kMsgCannotResolve));
    return numbers_to_doubles(std::move(v));
}

/* An operator the double operators take: an operator string, or a lone '>', '<', '&' or '|'. */
bool is_double_operator(const char *op)
{
    if (!op)
        return false;
    if (_tlexprisoprstr(op))
        return true;
    return op[1] == '\0' && (op[0] == '>' || op[0] == '<' || op[0] == '&' || op[0] == '|');
}

/* The built-in operators on operands that are not both doubles; NULL when unresolved. */
tlTreeItem *string_op(tlTreeItem *l, tlTreeItem *r, const char *op)
{
    const char *ls = tlTreeStr(l), *rs = tlTreeStr(r);
    if (!ls || !rs) {
        if (!ls && !rs)
            return nullptr;
        if (strcmp(op, "==") == 0)
            return dbl_item(0.0).release();
        if (strcmp(op, "!=") == 0)
            return dbl_item(1.0).release();
        return nullptr;
    }
    const int c = strcmp(ls, rs);
    const char f = op[0];
    if (f != '\0' && op[1] != '\0') {
        if (op[2] != '\0' || op[1] != '=' || !strchr("=<>!", f))
            return nullptr;
        const bool v = (c == 0 && f == '=') || (c > 0 && f == '>') || (c < 0 && f == '<') ||
                       (c != 0 && f == '!');
        return dbl_item(v ? 1.0 : 0.0).release();
    }
    switch (f) {
    case '+': {
        if (!*ls && !*rs)
            return _tlTreeStr2Tree("");
        tl::owned_mem<char> cat(tlmsgadd(ls, "%s", rs));
        return cat ? _tlTreeStr2Tree(cat.get()) : nullptr; /* memory short */
    }
    case '-': {
        const char *at = strstr(ls, rs);
        if (!at || !*rs)
            return static_cast<tlTreeItem *>(tlTreeCopy(l));
        const size_t head = static_cast<size_t>(at - ls), n = strlen(rs);
        tl::owned_mem<char> out(static_cast<char *>(tlcalloc(strlen(ls) - n + 1, 1)));
        if (!out)
            return nullptr;
        memcpy(out.get(), ls, head);
        strcpy(out.get() + head, at + n);
        return _tlTreeStr2Tree(out.get());
    }
    case '<':
        return dbl_item(c < 0 ? 1.0 : 0.0).release();
    case '>':
        return dbl_item(c > 0 ? 1.0 : 0.0).release();
    default:
        return nullptr;
    }
}

/* left op right; the operands are released. NULL, with a message, when unresolved or memory
   runs short. */
Item combine(TreeEval &e, Item l, const char *op, Item r)
{
    const char *opr = op ? op : "";
    const double *a = tlTreeDbl(l.get()), *b = tlTreeDbl(r.get());
    Item v;
    if (a && b) {
        if (is_double_operator(op))
            v = dbl_item(apply(*a, op, *b));
    } else if (e.op) {
        v = adopt(e.op(l.get(), r.get(), opr));
    } else {
        v = Item(string_op(l.get(), r.get(), opr));
    }
    if (v)
        return v;
    if (e.st.failed_now())
        return nullptr; /* memory ran short: the shortage is the message */
    e.st.fail(tlmsgadd(nullptr,
                       "ExpError: expression error for non double types   '%s' operator cannot "
                       "be resolved",
                       opr));
    tl::owned_mem<char> lp(tlTreePrint_nopp(l.get())), rp(tlTreePrint_nopp(r.get()));
    if (lp)
        e.st.append("\nLHS = %s", lp.get());
    if (rp)
        e.st.append("\nRHS = %s", rp.get());
    return nullptr;
}

bool tighter(int64_t bound, tlTreeItem *it)
{
    return it && oprprec(bound, opchar(it)) < 0;
}

/* A double accumulator that decides the operator at op: 0 before "&&", non-zero (not a number
   included) before an operator starting with '|'. */
bool short_circuits(tlTreeItem *acc, const char *op)
{
    const double *v = tlTreeDbl(acc);
    if (!v || !op)
        return false;
    return (*v == 0.0 && strcmp(op, "&&") == 0) || (!(*v == 0.0) && op[0] == '|');
}

/* Moves `it` past the right operand of the operator character op and everything that binds
   tighter to it. */
void skip_right(tlTreeItem *&it, int64_t op)
{
    while (it) {
        it = after_operand(it);
        if (!tighter(op, it))
            return;
        it = _tlTreeNext(it);
    }
}

/* Precedence climbing over one level from `it`: the first item is an operand, then operators
   and operands alternate. With a bound (an operator character, -1 for none) it returns once
   the next operator does not bind tighter than the bound. Recursion here only ever moves to a
   tighter precedence level, so its depth is bounded by the number of levels. */
Item plain(TreeEval &e, tlTreeItem *&it, int64_t bound)
{
    Item acc = operand(e, it);
    if (e.st.failed_now())
        return nullptr;
    while (it) {
        const char *op = tlTreeStr(it);
        const int64_t opc = opchar(it);
        it = _tlTreeNext(it);
        if (short_circuits(acc.get(), op)) {
            skip_right(it, opc);
        } else {
            tlTreeItem *next = after_operand(it);
            Item right = (next && oprprec(opc, opchar(next)) < 0) ? plain(e, it, opc)
                                                                  : operand(e, it);
            if (e.st.failed_now())
                return nullptr;
            acc = combine(e, std::move(acc), op, std::move(right));
            if (e.st.failed_now())
                return nullptr;
        }
        if (bound >= 0 && !tighter(bound, it))
            return acc;
    }
    return acc;
}

/* Appends the failing level's print to the message. Outer levels print longer: once one is
   too long, or the message is, no more are added. */
void add_context(TreeEval &e, tlTree *t)
{
    if (!e.st.msg || e.context_done)
        return;
    tl::owned_mem<char> text(tlTreePrint_nopp(t));
    if (!text || strlen(text.get()) + strlen(e.st.msg) > kMaxContext) {
        e.context_done = true;
        return;
    }
    e.st.append("\n The error occured in expression '%s'\n", text.get());
}

/* One tree level: a conditional chain or a plain expression. */
Item level(TreeEval &e, tlTree *t)
{
    Nesting nest(e.st);
    if (!nest.ok())
        return nullptr;
    tlTreeItem *first = _tlTreeFirst(t);
    if (is_keyword(first, "if")) {
        for (tlTreeItem *kw = first;;) {
            tlTreeItem *cond = _tlTreeNext(kw);
            tlTreeItem *body = _tlTreeNext(cond);
            if (!tlTreeTree(cond) || !tlTreeTree(body)) {
                e.st.fail(tlmsgadd(nullptr, kMsgConditional, tlTreeStr(kw)));
                return nullptr;
            }
            const bool truth = _tlexprtruetest(level(e, tlTreeTree(cond)).get()) != 0;
            if (e.st.failed_now())
                return nullptr;
            if (truth)
                return level(e, tlTreeTree(body));
            kw = _tlTreeNext(body);
            if (is_keyword(kw, "elseif"))
                continue;
            if (!is_keyword(kw, "else"))
                return nullptr; /* no clause was true */
            tlTree *alt = tlTreeTree(_tlTreeNext(kw));
            if (!alt) {
                e.st.fail(tlstrdup(kMsgElse));
                return nullptr;
            }
            return level(e, alt);
        }
    }
    if (!first || is_operator(first))
        return nullptr; /* a level cannot start with an operator */
    tlTreeItem *it = first;
    Item v = plain(e, it, -1);
    if (e.st.failed_now()) {
        add_context(e, t);
        return nullptr;
    }
    return v;
}

Item evaluate(TreeEval &e, void *tree, int64_t compiled)
{
    tl::owned<tlTree> reparsed(compiled ? nullptr : reparse(tree));
    if (!compiled && !reparsed) {
        e.st.fail_parse();
        return nullptr;
    }
    if (tlTree *t = reparsed ? reparsed.get() : tlTreeTree(tree))
        return level(e, t);
    tlTreeItem *it = static_cast<tlTreeItem *>(tree);
    return operand(e, it);
}

tlTreeItem *finish(TreeEval &e, Item v, char **msg)
{
    if (e.st.failed_now())
        v.reset();
    e.st.hand_over(msg);
    return v.release();
}

} // namespace

int64_t _tlexprtruetest(void *item)
{
    if (!item)
        return 0;
    if (const double *v = tlTreeDbl(item))
        return *v == 0.0 ? 0 : 1;
    return 1;
}

tlTreeItem *tlmoretleralevalexprstr(const char *text, char **msg)
{
    if (msg)
        *msg = nullptr;
    if (!text)
        return nullptr;
    TreeEval e;
    tl::owned<tlTree> tree(whole_tree(text));
    if (!tree) {
        e.st.fail_parse();
        return finish(e, nullptr, msg);
    }
    return finish(e, level(e, tree.get()), msg);
}

tlTreeItem *_tlmoretleralexpreval(void *tree, int64_t compiled, char **msg, tlexpr_itemcb cb,
                                  void *data, tlexpr_opcb op)
{
    if (msg && *msg)
        return nullptr;
    if (!tree)
        return nullptr;
    if (_tlTreeStrIsQuoted(tree) || tlTreeDbl(tree))
        return static_cast<tlTreeItem *>(tlTreeCopy(tree));
    TreeEval e;
    e.cb = cb;
    e.data = data;
    e.op = op;
    Item v = evaluate(e, tree, compiled);
    return finish(e, std::move(v), msg);
}
