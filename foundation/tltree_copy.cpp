/* Deep copies of trees and items, walked with an explicit stack. */
#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tlguard_cxx.h"
#include "tlobj_cxx.h"
#include "tltree_internal.h"
#include "tlstrm.h"

using namespace tltree;

namespace {

/* A sorted source tree passes its configuration on: compare functions, a new duplicates cell
   and a copy of the attached text. */
bool copy_tree_config(tlTree *src, tlTree *dst)
{
    if (!xt_cmp(src, TLTREE_XT_ITEMSCMP))
        return true;
    for (int64_t id = TLTREE_XT_ITEMSCMP; id <= TLTREE_XT_CMPLXCMP; id++) {
        tlCompareFn fn = xt_cmp(src, id);
        if (fn && !set_xt_cmp(dst, id, fn))
            return false;
    }
    if (tlObjFindDataXt(src, TLTREE_XT_DUPS) && !set_dups(dst, dups_allowed(src)))
        return false;
    if (const char *text = static_cast<const char *>(tlObjFindDataXt(src, TLTREE_XT_CSPL))) {
        char *copy = tlstrdup(text);
        if (!copy || !tlObjInstallDataXt(dst, copy, TLTREE_XT_CSPL, tlfree)) {
            tlfree(copy);
            return false;
        }
    }
    return true;
}

/* Copy of one item without its contents; a tree comes out empty. Objects are referred to
   without ownership: two owners of one object would destroy it twice. */
tlTreeItem *copy_one(tlTreeItem *src)
{
    tlTreeItem *c = nullptr;
    switch (kind(src)) {
    case TLTREE_STR:
        return _tlTreeStr2Tree(static_cast<const char *>(src->value));
    case TLTREE_DBL:
        return _tlTreeDbl2Tree(static_cast<const double *>(src->value));
    case TLTREE_CMPLX:
        return _tlTreeCmplx2Tree(static_cast<const tlcmplx *>(src->value));
    case TLTREE_HANDLE:
        return _tlTreeMakePhandle();
    case TLTREE_MATRIX:
        return _tlTreeMatrix2Tree(static_cast<tlmx *>(src->value), nullptr);
    case TLTREE_OBJ:
        c = _tlTreeObj2Tree(src->value, nullptr);
        if (c) {
            for (int64_t id : {int64_t{TLTREE_XT_PRINT}, int64_t{TLTREE_XT_COPYABLE}}) {
                void *data = tlObjFindDataXt(src, id);
                if (data && !tlObjInstallDataXt(c, data, id, nullptr)) {
                    tlDestroy(c);
                    return nullptr;
                }
            }
        }
        return c;
    case TLTREE_TREE:
        c = new_item(TLTREE_TREE);
        if (c && !copy_tree_config(reinterpret_cast<tlTree *>(src), reinterpret_cast<tlTree *>(c))) {
            tlDestroy(c);
            return nullptr;
        }
        return c;
    default:
        return nullptr;
    }
}

struct Frame {
    tlTree *dst;
    tlTreeItem *next_src; /* next source item to copy into dst */
};

struct Copier {
    bool move_owner;
    std::vector<std::pair<tlTreeItem *, tlTreeItem *>> owned; /* (source, copy) */
    tlTree *sorted_top = nullptr; /* the top made sorted with new compare functions */

    /* Puts c into dst. A copy keeps every item of its source, equal ones included; only the
       top of a sorted copy refuses equal items as its own duplicates switch says, and a
       refused copy is destroyed. */
    void place(tlTree *dst, tlTreeItem *src, tl::owned<tlTreeItem> c)
    {
        if (attach(dst, c.get(), false, dst != sorted_top)) {
            tlTreeItem *placed = c.release();
            if (move_owner && kind(src) == TLTREE_OBJ && src->second)
                owned.emplace_back(src, placed);
            return;
        }
        if (move_owner && as_tree(c.get()))
            forget_inside(as_tree(c.get()));
    }

    /* Drops the recorded copies that lie inside a tree about to be destroyed. */
    void forget_inside(tlTree *t)
    {
        std::unordered_set<tlTreeItem *> gone;
        for (tlTreeItem *it = first_link(t); it;) {
            gone.insert(it);
            tlTree *sub = as_tree(it);
            if (sub && first_link(sub)) {
                it = first_link(sub);
                continue;
            }
            while (it != &t->item && !it->next)
                it = static_cast<tlTreeItem *>(it->hdr.parent);
            it = (it == &t->item) ? nullptr : it->next;
        }
        std::erase_if(owned, [&](const auto &p) { return gone.count(p.second) != 0; });
    }

    /* The copy of x, built below `top`: frames above the first hold trees not yet placed in
       their parents, owned by the stack. Throws when memory runs out. */
    void copy_below(tlTreeItem *x, tlTreeItem *top, std::vector<Frame> &stack)
    {
        tlTree *src = as_tree(x);
        if (!src)
            return;
        std::vector<tlTreeItem *> src_of; /* source tree of each frame */
        src_of.push_back(x);
        stack.push_back({reinterpret_cast<tlTree *>(top), _tlTreeFirst(src)});
        while (!stack.empty()) {
            Frame &f = stack.back();
            tlTreeItem *s = f.next_src;
            if (!s) {
                tl::owned<tlTreeItem> done(&f.dst->item);
                tlTreeItem *done_src = src_of.back();
                stack.pop_back();
                src_of.pop_back();
                if (stack.empty())
                    (void)done.release(); /* the top: the caller's */
                else
                    place(stack.back().dst, done_src, std::move(done));
                continue;
            }
            f.next_src = _tlTreeNext(s);
            tl::owned<tlTreeItem> c(copy_one(s));
            if (!c)
                throw std::bad_alloc();
            tlTree *ssub = as_tree(s);
            if (ssub && ssub->count > 0) {
                src_of.push_back(s);
                stack.push_back({reinterpret_cast<tlTree *>(c.get()), _tlTreeFirst(ssub)});
                (void)c.release(); /* the stack holds it now */
            } else {
                place(f.dst, s, std::move(c));
            }
        }
    }

    /* Copies x; the top level is made sorted with cmps when cmps[0] is given. */
    tlTreeItem *run(tlTreeItem *x, const tlCompareFn *cmps)
    {
        tl::owned<tlTreeItem> top;
        std::vector<Frame> stack;
        const bool finished = tl::guarded([&] {
            if (as_tree(x) && cmps && cmps[0]) {
                sorted_top = _tlTreeMakeComparable(nullptr, cmps[0], cmps[1], cmps[2], cmps[3],
                                                   cmps[4], cmps[5], cmps[6]);
                top.reset(sorted_top ? &sorted_top->item : nullptr);
            } else {
                top.reset(copy_one(x));
            }
            if (top)
                copy_below(x, top.get(), stack);
        });
        if (!finished || !top) {
            /* The copies the stack still holds below the top; no source gives up its object. */
            for (size_t i = stack.size(); i-- > 1;)
                tlDestroy(stack[i].dst);
            owned.clear();
            return nullptr;
        }
        for (auto &[src, c] : owned) {
            c->second = src->second;
            src->second = nullptr;
        }
        if (move_owner && kind(x) == TLTREE_OBJ && x->second) {
            top->second = x->second;
            x->second = nullptr;
        }
        return top.release();
    }
};

void *copy_entry(void *x, const tlCompareFn *cmps, bool move_owner)
{
    tlTreeItem *it = as_item(x);
    if (!it)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        Copier c{move_owner, {}};
        return c.run(it, cmps);
    });
}

} // namespace

void *tlTreeCopy(void *x)
{
    return copy_entry(x, nullptr, false);
}

void *tlTreeCopyComparable(void *x, tlCompareFn c0, tlCompareFn c1, tlCompareFn c2,
                           tlCompareFn c3, tlCompareFn c4, tlCompareFn c6, tlCompareFn c5)
{
    const tlCompareFn cmps[7] = {c0, c1, c2, c3, c4, c6, c5};
    return copy_entry(x, cmps, false);
}

void *_tlTreeCopyComparableWithObjOwnerChange(void *x, tlCompareFn c0, tlCompareFn c1,
                                              tlCompareFn c2, tlCompareFn c3, tlCompareFn c4,
                                              tlCompareFn c6, tlCompareFn c5)
{
    const tlCompareFn cmps[7] = {c0, c1, c2, c3, c4, c6, c5};
    return copy_entry(x, cmps, true);
}
