/* The real evaluator: an expression tree to a double, names it does not know resolved by the
   caller's callback. */
#include <cmath>

#include "tlexpr_internal.h"
#include "tlmem.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"
#include "tlstrm.h"

using namespace tlexpr;

namespace {

struct Real {
    Status st;
    tlexpr_realcb cb = nullptr;
    void *data = nullptr;
};

double level(Real &r, tlTree *t);
double plain(Real &r, tlTreeItem *&it, int64_t bound);

/* The value of the operand at `it`, which moves past it (and past what it consumed). */
double operand(Real &r, tlTreeItem *&it)
{
    tlTreeItem *item = it;
    if (!item) {
        r.st.fail(tlstrdup(kMsgUnresolvedObj));
        return 0.0;
    }
    it = _tlTreeNext(item);
    if (tlTree *sub = tlTreeTree(item))
        return level(r, sub);
    const char *s = tlTreeStr(item);
    if (s && _tlexprisdigitstr(s))
        return tlspcatof(s);
    if (RealFn fn = builtin(s)) {
        tlTree *arg = tlTreeTree(it);
        if (!arg) {
            r.st.fail(tlmsgadd(nullptr, "ExpAbort: Unresolved arguments to function '%s'", s));
            return 0.0;
        }
        it = _tlTreeNext(it);
        const double x = level(r, arg);
        return r.st.failed_now() ? 0.0 : fn(x);
    }
    if (r.cb) {
        void *resolved = nullptr;
        tlTreeItem *iter = item;
        const double v = r.cb(item, &iter, r.data, &resolved, &r.st.msg);
        it = _tlTreeNext(last_consumed(item, iter));
        if (resolved)
            return v;
        r.st.fail(r.st.msg ? nullptr : tlstrdup(kMsgCannotResolve));
        return 0.0;
    }
    if (s)
        r.st.fail(tlmsgadd(nullptr, "ExpAbort: Unresolved function '%s' in expression", s));
    else
        r.st.fail(tlstrdup(kMsgUnresolvedObj));
    return 0.0;
}

/* Whether the operator item at `it` binds tighter than the operator character `bound`. */
bool tighter(int64_t bound, tlTreeItem *it)
{
    return is_operator(it) && oprprec(bound, opchar(it)) < 0;
}

/* Precedence climbing over one level from `it`; with a bound (an operator character, -1 for
   none) it returns once the next operator does not bind tighter than the bound. Recursion here
   only ever moves to a tighter precedence level, so its depth is bounded by the number of
   levels. */
double plain(Real &r, tlTreeItem *&it, int64_t bound)
{
    double acc = 0.0;
    while (it) {
        if (!is_operator(it)) {
            /* a second operand in a row replaces the first */
            acc = operand(r, it);
            if (r.st.failed_now())
                return 0.0;
            continue;
        }
        const char *op = tlTreeStr(it);
        it = _tlTreeNext(it);
        tlTreeItem *next = after_operand(it);
        const double right = (is_operator(next) && oprprec(op[0], opchar(next)) < 0)
                                 ? plain(r, it, op[0])
                                 : operand(r, it);
        if (r.st.failed_now())
            return 0.0;
        acc = apply(acc, op, right);
        if (bound >= 0 && !tighter(bound, it))
            return acc;
    }
    return acc;
}

/* One tree level: a conditional chain or a plain expression. */
double level(Real &r, tlTree *t)
{
    Nesting nest(r.st);
    if (!nest.ok())
        return 0.0;
    tlTreeItem *first = _tlTreeFirst(t);
    if (is_keyword(first, "if")) {
        tlTreeItem *kw = first;
        for (;;) {
            tlTreeItem *cond = _tlTreeNext(kw);
            tlTreeItem *body = _tlTreeNext(cond);
            if (!tlTreeTree(cond) || !tlTreeTree(body)) {
                r.st.fail(tlmsgadd(nullptr, kMsgConditional, tlTreeStr(kw)));
                return 0.0;
            }
            const double c = level(r, tlTreeTree(cond));
            if (r.st.failed_now())
                return 0.0;
            if (std::trunc(c) != 0.0) /* true also for not a number */
                return level(r, tlTreeTree(body));
            kw = _tlTreeNext(body);
            if (is_keyword(kw, "elseif"))
                continue;
            if (is_keyword(kw, "else")) {
                tlTree *alt = tlTreeTree(_tlTreeNext(kw));
                if (!alt) {
                    r.st.fail(tlstrdup(kMsgElse));
                    return 0.0;
                }
                return level(r, alt);
            }
            break; /* no clause was true: the level as a plain expression */
        }
    }
    tlTreeItem *it = first;
    return plain(r, it, -1);
}

double evaluate(void *tree, int64_t compiled, char **msg, tlexpr_realcb cb, void *data)
{
    Real r;
    r.cb = cb;
    r.data = data;
    double v = 0.0;
    tl::owned<tlTree> reparsed(compiled ? nullptr : reparse(tree));
    if (!compiled && !reparsed)
        r.st.fail_parse();
    else if (tlTree *t = reparsed ? reparsed.get() : tlTreeTree(tree))
        v = level(r, t);
    else {
        tlTreeItem *it = static_cast<tlTreeItem *>(tree);
        v = operand(r, it);
    }
    if (r.st.failed_now())
        v = 0.0;
    r.st.hand_over(msg);
    return v;
}

} // namespace

double _tlexpreval(void *tree, int64_t compiled, char **msg, tlexpr_realcb cb, void *data)
{
    if (msg)
        *msg = nullptr;
    if (!tree)
        return 0.0;
    return evaluate(tree, compiled, msg, cb, data);
}

double tlevalexprstr(const char *text, char **msg)
{
    if (msg)
        *msg = nullptr;
    if (!text)
        return 0.0;
    Status st;
    tl::owned<tlTree> tree(whole_tree(text));
    if (!tree) {
        st.fail_parse();
        st.hand_over(msg);
        return 0.0;
    }
    return evaluate(tree.get(), 1, msg, nullptr, nullptr);
}
