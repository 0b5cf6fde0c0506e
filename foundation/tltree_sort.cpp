/* Sorted trees: installing compare functions, finding, in-place sorting, compare-spelled
   trees. */
#include <algorithm>
#include <vector>

#include "tltree_internal.h"
#include "tlguard_cxx.h"
#include "tlrb2.h"
#include "tlstrm.h"

using namespace tltree;

namespace {

/* Extension numbers in the argument order of the compare lists (c0, c1, c2, c3, c4, c6, c5). */
constexpr int64_t kCmpIds[7] = {TLTREE_XT_ITEMSCMP, TLTREE_XT_TREECMP, TLTREE_XT_STRCMP,
                                 TLTREE_XT_OBJCMP,   TLTREE_XT_DBLCMP,  TLTREE_XT_CMPLXCMP,
                                 TLTREE_XT_MXCMP};

} // namespace

// Installs the compare functions on a tree, made here when NULL, and builds its index with c0.
// Without c0 nothing is installed. On failure a tree made here is destroyed and NULL returned,
// while a caller's tree comes back as usual, so the return value alone does not tell that caller
// of the failure.
tlTree *_tlTreeMakeComparable(tlTree *tree, tlCompareFn c0, tlCompareFn c1, tlCompareFn c2,
                              tlCompareFn c3, tlCompareFn c4, tlCompareFn c6, tlCompareFn c5)
{
    if (!c0 || (tree && !as_tree(tree)))
        return tree;
    bool made = false;
    if (!tree) {
        tree = tlTreeMake();
        if (!tree)
            return nullptr;
        made = true;
    }
    const tlCompareFn fns[7] = {c0, c1, c2, c3, c4, c6, c5};
    bool ok = true;
    // Starts at 1 because c0 is installed last, and only when the others went in. The call stands
    // before "&& ok" so that one failure does not keep the remaining functions from being tried.
    for (int i = 1; i < 7; i++)
        if (fns[i])
            ok = set_xt_cmp(tree, kCmpIds[i], fns[i]) && ok;
    ok = ok && set_xt_cmp(tree, TLTREE_XT_ITEMSCMP, c0);
    // Without a rebuilt index the items compare is taken off again, so that later lookups do not
    // rely on it.
    if (ok && !rebuild_index(tree, c0)) {
        set_xt_cmp(tree, TLTREE_XT_ITEMSCMP, nullptr);
        ok = false;
    }
    if (!ok && made) {
        tlDestroy(tree);
        return nullptr;
    }
    return tree;
}

tlCompareFn _tlTreeItemsCmp(void *tree) { return xt_cmp(tree, TLTREE_XT_ITEMSCMP); }
tlCompareFn _tlTreeTreeCmp(void *tree) { return xt_cmp(tree, TLTREE_XT_TREECMP); }
tlCompareFn _tlTreeStrCmp(void *tree) { return xt_cmp(tree, TLTREE_XT_STRCMP); }
tlCompareFn _tlTreeObjCmp(void *tree) { return xt_cmp(tree, TLTREE_XT_OBJCMP); }
tlCompareFn _tlTreeDblCmp(void *tree) { return xt_cmp(tree, TLTREE_XT_DBLCMP); }
tlCompareFn _tlTreeMatrixCmp(void *tree) { return xt_cmp(tree, TLTREE_XT_MXCMP); }
tlCompareFn _tlTreeCmplxCmp(void *tree) { return xt_cmp(tree, TLTREE_XT_CMPLXCMP); }

// Looks up an item in one of two ways. With a compare function it walks the list and returns the
// first match in list order, needing no index. Without one it searches the index using the
// installed items compare, and returns NULL if either is absent. The explicit compare receives the
// probe as its first argument and the item as its second.
tlTreeItem *_tlTreeFind(tlTree *tree, void *probe, tlCompareFn compare)
{
    tlTree *t = as_tree(tree);
    if (!t || !probe)
        return nullptr;
    if (compare) {
        for (tlTreeItem *it = _tlTreeFirst(t); it; it = _tlTreeNext(it))
            if (compare(probe, it) == 0)
                return it;
        return nullptr;
    }
    tlCompareFn cmp = xt_cmp(t, TLTREE_XT_ITEMSCMP);
    if (!cmp || !t->index)
        return nullptr;
    tlRBNode *node = nullptr;
    return static_cast<tlTreeItem *>(tlRBFindxtcomp2(t->index, probe, &node, cmp));
}

tlTreeItem *_tlTreeFindComparable(tlTree *tree, void *probe)
{
    return _tlTreeFind(tree, probe, nullptr);
}

// Swaps in the given functions for a single indexed lookup, then puts the old ones back. The index
// is not rebuilt in between, so the temporary functions must agree with the order in which it was
// built. The tree itself is modified during the call, so it must not be used concurrently.
tlTreeItem *_tlTreeFindComparableWithModifiedCompare(tlTree *tree, void *probe,
                                                     tlCompareFn c0, tlCompareFn c1,
                                                     tlCompareFn c2, tlCompareFn c3,
                                                     tlCompareFn c4, tlCompareFn c6,
                                                     tlCompareFn c5)
{
    tlTree *t = as_tree(tree);
    if (!t)
        return nullptr;
    const tlCompareFn fns[7] = {c0, c1, c2, c3, c4, c6, c5};
    tlCompareFn saved[7];
    for (int i = 0; i < 7; i++) {
        saved[i] = xt_cmp(t, kCmpIds[i]);
        if (fns[i])
            set_xt_cmp(t, kCmpIds[i], fns[i]);
    }
    tlTreeItem *found = _tlTreeFindComparable(t, probe);
    // Only replaced slots are restored. With just c2 given, for example, only TLTREE_XT_STRCMP is
    // written, once before the lookup and once after.
    for (int i = 0; i < 7; i++)
        if (fns[i])
            set_xt_cmp(t, kCmpIds[i], saved[i]);
    return found;
}

// Sorts pointers to the items in a vector, then relinks the list in that order; the items
// themselves are not copied. An empty tree returns 0, just as a failure does.
int64_t _tlTreeQSort(tlTree *tree, tlCompareFn compare)
{
    tlTree *t = as_tree(tree);
    if (!t || !compare || t->count == 0)
        return 0;
    std::vector<tlTreeItem *> items;
    if (!tl::guarded([&] {
            items.reserve(static_cast<size_t>(t->count));
            for (tlTreeItem *it = _tlTreeFirst(t); it; it = _tlTreeNext(it))
                items.push_back(it);
            // The stable sort keeps items that compare equal in their earlier relative order.
            std::stable_sort(items.begin(), items.end(), [compare](tlTreeItem *a, tlTreeItem *b) {
                return compare(a, b) > 0;
            });
        }))
        return 0;
    // This is the last exit before any link changes: a 0 from here or above leaves the list order
    // as it was, while a 0 from further down comes with the list already reordered.
    if (!set_xt_cmp(t, TLTREE_XT_QSORTCMP, compare))
        return 0;
    tlTreeItem *prev = nullptr;
    for (tlTreeItem *it : items) {
        it->prev = prev;
        if (prev)
            prev->next = it;
        prev = it;
    }
    // The last item may still point to its old successor, which would make the walk loop. The
    // vector cannot be empty here, since a zero count returned earlier.
    items.back()->next = nullptr;
    t->item.value = items.front();
    t->item.second = items.back();
    drop_search_array(t);
    if (!set_xt_cmp(t, TLTREE_XT_ITEMSCMP, compare))
        return 0;
    return rebuild_index(t, compare) ? 1 : 0;
}

// The compare function is used only when a tree has to be made; a tree passed in keeps its own. A
// zero duplicates argument leaves the existing setting alone rather than clearing it.
tlTree *_tlTreeCsplMake(tlTree *tree, tlCompareFn compare, const char *text, int64_t duplicates)
{
    if (tree && !as_tree(tree))
        return tree;
    if (!tree) {
        if (!compare)
            return nullptr;
        tree = _tlTreeMakeComparable(nullptr, compare, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
        if (!tree)
            return nullptr;
    }
    if (duplicates)
        set_dups(tree, 1);
    // The tree receives its own copy of the text, with tlfree registered to release it. If
    // installing fails, the copy still belongs to this function and is freed here.
    char *copy = text ? tlstrdup(text) : nullptr;
    if (!tlObjInstallDataXt(tree, copy, TLTREE_XT_CSPL, tlfree))
        tlfree(copy);
    return tree;
}

// Returns the stored pointer itself, not a copy, so the caller must not free it.
const char *_tlTreeCsplComp(tlTree *tree)
{
    return static_cast<const char *>(tlObjFindDataXt(as_tree(tree), TLTREE_XT_CSPL));
}
