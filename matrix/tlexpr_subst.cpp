/* Substitution of names in an expression tree through a callback, walked with an explicit stack
   so that any nesting is handled without recursion. */
#include <cstring>
#include <vector>

#include "tlexpr_internal.h"
#include "tlguard_cxx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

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

/* Substitutes the candidate `item` of `level`; returns the item that follows it. */
tlTreeItem *substitute_one(tlTree *level, tlTreeItem *item, tlexpr_itemcb cb, void *data,
                           tlTree **unresolved)
{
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

/* A level being walked and its next item. */
struct Frame {
    tlTree *level;
    tlTreeItem *next;
};

/* Walks the tree depth first in text order. */
void substitute_all(tlTree *top, tlexpr_itemcb cb, void *data, tlTree **unresolved)
{
    std::vector<Frame> stack{{top, _tlTreeFirst(top)}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        tlTreeItem *item = f.next;
        if (!item) {
            stack.pop_back();
            continue;
        }
        if (tlTree *sub = tlTreeTree(item)) {
            f.next = _tlTreeNext(item);
            stack.push_back({sub, _tlTreeFirst(sub)});
        } else if (is_candidate(item)) {
            f.next = substitute_one(f.level, item, cb, data, unresolved);
        } else {
            f.next = _tlTreeNext(item);
        }
    }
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
    const bool done = tl::guarded([&] { substitute_all(top, cb, data, unresolved); });
    if (!done)
        return nullptr;
    reparsed.release();
    return top;
}
