/* Substitution of names in an expression tree through a callback, walked with an explicit stack
   so that any nesting is handled without recursion. */
#include <cstring>
#include <vector>

#include "tlexpr_internal.h"
#include "tlguard.h"
#include "tlobj.h"

using namespace tlexpr;

namespace {

/* Whether the item goes to the callback: anything but a keyword, an operator string, a number
   or a built-in function name. */
bool is_candidate(tlTreeItem *item)
{
    const char *s = tlTreeStr(item);
    if (!s)
        return true;
    return strcmp(s, "if") != 0 && strcmp(s, "else") != 0 && strcmp(s, "elseif") != 0 &&
           !_tlexprisoprstr(s) && !_tlexprisdigitstr(s) && !builtin(s);
}

/* Deletes the items after `item` up to and including `last`. */
void delete_consumed(tlTree *level, tlTreeItem *item, tlTreeItem *last)
{
    while (item != last) {
        tlTreeItem *gone = _tlTreeNext(item);
        if (!gone)
            return;
        tlTreeDelete(level, gone);
        if (gone == last)
            return;
    }
}

/* The item after the one substituted at `item`; sub-trees met are pushed onto `pending`. */
tlTreeItem *substitute_one(tlTree *level, tlTreeItem *item, tlexpr_itemcb cb, void *data,
                           tlTree **unresolved, std::vector<tlTree *> &pending)
{
    if (tlTree *sub = tlTreeTree(item)) {
        pending.push_back(sub);
        return _tlTreeNext(item);
    }
    if (!is_candidate(item))
        return _tlTreeNext(item);
    tlTreeItem *iter = item;
    tlTreeItem *rep = cb ? cb(item, &iter, data, nullptr) : nullptr;
    /* only a new free-standing item replaces; anything else stays the callback's */
    const bool replace = rep && rep != item && !rep->hdr.parent;
    delete_consumed(level, item, last_consumed(item, iter));
    tlTreeItem *next = _tlTreeNext(item);
    if (replace) {
        tlTreeReplace(level, item, rep);
        if (rep->hdr.parent == level) {
            tlDestroy(item);
            return next;
        }
        /* refused (a tree that holds this level): it stays the callback's */
    }
    if (unresolved)
        if (tlTree *list = tlTreeAppendObj(*unresolved, item, nullptr))
            *unresolved = list;
    return next;
}

} // namespace

tlTree *_tlexprsubstitute(void *tree, int64_t compiled, tlexpr_itemcb cb, void *data,
                          tlTree **unresolved)
{
    if (!tree)
        return nullptr;
    tl::owned<tlTree> reparsed(compiled ? nullptr : reparse(tree));
    tlTree *top = compiled ? tlTreeTree(tree) : reparsed.get();
    if (!top)
        return nullptr;
    const bool done = tl::guarded([&] {
        std::vector<tlTree *> pending{top};
        while (!pending.empty()) {
            tlTree *level = pending.back();
            pending.pop_back();
            for (tlTreeItem *it = _tlTreeFirst(level); it;)
                it = substitute_one(level, it, cb, data, unresolved, pending);
        }
    });
    if (!done)
        return nullptr;
    reparsed.release();
    return top;
}
