/* Linking items into trees: the extensions that configure a tree, insertion into the sorted
   index and the insertion order, appending, inserting, deleting and replacing. */
#include <vector>

#include "tltree_internal.h"
#include "tlguard_cxx.h"
#include "tllsttmpl.h"
#include "tlrb2.h"

using namespace tltree;

namespace tltree {

tlCompareFn xt_cmp(void *obj, int64_t id)
{
    return ptr2fn<tlCompareFn>(tlObjFindDataXt(obj, id));
}

// Removing a function counts as success whatever the install call returns, hence the test on fn.
bool set_xt_cmp(void *obj, int64_t id, tlCompareFn fn)
{
    return tlObjInstallDataXt(obj, fn2ptr(fn), id, nullptr) != nullptr || !fn;
}

// A tree without the cell has duplicates off.
int64_t dups_allowed(tlTree *t)
{
    const int64_t *cell = static_cast<const int64_t *>(tlObjFindDataXt(t, TLTREE_XT_DUPS));
    return cell ? *cell : 0;
}

// Once installed, the cell belongs to the extension, which releases it through tlfree; until then
// it is freed here.
bool set_dups(tlTree *t, int64_t value)
{
    int64_t *cell = static_cast<int64_t *>(tlcalloc(1, sizeof(int64_t)));
    if (!cell)
        return false;
    *cell = value;
    if (!tlObjInstallDataXt(t, cell, TLTREE_XT_DUPS, tlfree)) {
        tlfree(cell);
        return false;
    }
    return true;
}

void drop_search_array(tlTree *t)
{
    __tlListTmplDestroyBinArray(&t->binarray);
}

// The walk starts at t itself, so putting a tree into itself is caught as well as putting a root
// into its own grandchild. An item that already has a parent must be detached first.
bool can_join(tlTree *t, tlTreeItem *it)
{
    if (!t || !it || it->hdr.parent)
        return false;
    for (tlTreeItem *up = &t->item; up; up = static_cast<tlTreeItem *>(up->hdr.parent))
        if (up == it)
            return false;
    return true;
}

// The add call may return a different index pointer, as when t has none yet, so it is stored back
// each time. On failure the tree keeps the index it had.
bool index_add_chained(tlTree *t, tlTreeItem *it, tlCompareFn cmp)
{
    tlRBNode *node = nullptr;
    tlRB *idx = tlRBAddSortBuff2(t->index, it, 0, cmp, nullptr, &node);
    if (!idx || !node)
        return false;
    t->index = idx;
    it->rbnode = node;
    return true;
}

namespace {

// Adds under the tree's own duplicates switch. False covers both lack of memory and an equal item
// already present.
bool index_add(tlTree *t, tlTreeItem *it, tlCompareFn cmp)
{
    if (dups_allowed(t))
        return index_add_chained(t, it, cmp);
    tlRBNode *node = nullptr;
    int64_t added = 0;
    tlRB *idx = tlRBAddBuff2(t->index, it, 0, cmp, nullptr, &added, &node);
    if (!idx)
        return false;
    // Stored before added is looked at, so the tree holds the current index even when the item is
    // refused.
    t->index = idx;
    if (!added)
        return false;
    it->rbnode = node;
    return true;
}

// A null pos means the front. In an empty tree both neighbours are null, so the item becomes first
// and last at once. The index is not touched; callers deal with it beforehand.
void link_after(tlTree *t, tlTreeItem *pos, tlTreeItem *it)
{
    tlTreeItem *nx = pos ? pos->next : first_link(t);
    it->prev = pos;
    it->next = nx;
    if (pos)
        pos->next = it;
    else
        t->item.value = it;
    if (nx)
        nx->prev = it;
    else
        t->item.second = it;
    it->hdr.parent = t;
    t->count++;
}

} // namespace

// Goes through the links rather than the index, so it also works on a partly built index.
void drop_index(tlTree *t)
{
    for (tlTreeItem *it = first_link(t); it; it = it->next)
        it->rbnode = nullptr;
    tlDestroy(t->index);
    t->index = nullptr;
}

bool rebuild_index(tlTree *t, tlCompareFn cmp)
{
    std::vector<tlTreeItem *> order;
    // The order is saved before the old index goes, because iteration follows that index. If
    // memory runs out here, the tree is still unchanged.
    if (!tl::guarded([&] {
            order.reserve(static_cast<size_t>(t->count));
            tlTreeItem *h = nullptr;
            for (tlTreeItem *it = tlTreeFirst(t, &h); it; it = tlTreeNext(&h))
                order.push_back(it);
        }))
        return false;
    drop_index(t);
    // Without a compare function the tree simply ends up unsorted, in insertion order.
    if (!cmp)
        return true;
    for (tlTreeItem *it : order) {
        if (!index_add_chained(t, it, cmp)) {
            drop_index(t);
            return false;
        }
    }
    return true;
}

bool attach(tlTree *t, tlTreeItem *it, bool check_cycle, bool keep_equal)
{
    // The parent test is repeated here because callers may skip can_join, and linking an item
    // twice would corrupt both chains.
    if (!t || !it || it->hdr.parent || (check_cycle && !can_join(t, it)))
        return false;
    tlCompareFn cmp = xt_cmp(t, TLTREE_XT_ITEMSCMP);
    // The index comes first since it alone can refuse; the links and the count are then still
    // untouched.
    if (cmp && !(keep_equal ? index_add_chained(t, it, cmp) : index_add(t, it, cmp)))
        return false;
    link_after(t, last_link(t), it);
    return true;
}

// The item is not destroyed and passes to the caller. It must really be a child of t, which is not
// checked here.
void detach(tlTree *t, tlTreeItem *it)
{
    if (it->rbnode && t->index)
        tlRBDeleteHandle(t->index, it->rbnode);
    it->rbnode = nullptr;
    if (it->prev)
        it->prev->next = it->next;
    else
        t->item.value = it->next;
    if (it->next)
        it->next->prev = it->prev;
    else
        t->item.second = it->prev;
    it->next = it->prev = nullptr;
    it->hdr.parent = nullptr;
    t->count--;
    // The array was built for the former set of items and must not outlive the removal.
    drop_search_array(t);
}

} // namespace tltree

namespace {

/* Appends an item made for the caller's value; released when the tree refuses it. */
tlTree *append_made(tlTree *tree, tlTreeItem *it)
{
    if (!it)
        return tree;
    bool made_tree = false;
    if (!tree) {
        tree = tlTreeMake();
        made_tree = tree != nullptr;
    }
    if (!tree || !attach(tree, it)) {
        tlDestroy(it);
        // A tree made for this call alone is not left behind empty.
        if (made_tree && tree->count == 0) {
            tlDestroy(tree);
            return nullptr;
        }
    }
    return tree;
}

} // namespace

tlTree *tlTreeAppendStr(tlTree *tree, const char *text)
{
    if (!text || (tree && !as_tree(tree)))
        return tree;
    return append_made(tree, _tlTreeStr2Tree(text));
}

// If the tree refuses the item, releasing it also runs destroy on obj. If no item could be made,
// obj is left alone.
tlTree *tlTreeAppendObj(tlTree *tree, void *obj, tlDestroyFn destroy)
{
    if (!obj || (tree && !as_tree(tree)))
        return tree;
    return append_made(tree, _tlTreeObj2Tree(obj, destroy));
}

tlTree *tlTreeAppendSubTree(tlTree *tree, void *item)
{
    tlTreeItem *it = as_item(item);
    if (!it || (tree && !as_tree(tree)) || it->hdr.parent)
        return tree;
    if (!tree) {
        tree = tlTreeMake();
        if (!tree)
            return nullptr;
    }
    // Only an existing sorted tree can refuse on equality; a tree just made has no compare
    // function.
    attach(tree, it); /* a refused item stays the caller's */
    return tree;
}

void _tlTreeInsertAfter(void *item, void *newitem)
{
    tlTreeItem *pos = as_item(item);
    tlTreeItem *it = as_item(newitem);
    if (!pos || !it || !pos->hdr.parent)
        return;
    tlTree *t = parent_of(pos);
    if (!can_join(t, it))
        return;
    // A position chosen by the caller need not fit the sort order, so the tree stops being sorted
    // for good: the compare functions go along with the index, and iteration follows the links
    // from here on.
    for (int64_t id = TLTREE_XT_ITEMSCMP; id <= TLTREE_XT_CMPLXCMP; id++)
        set_xt_cmp(t, id, nullptr);
    drop_index(t);
    link_after(t, pos, it);
}

void tlTreeDelete(tlTree *tree, void *item)
{
    tlTreeItem *it = as_item(item);
    if (!it || !tree || it->hdr.parent != tree)
        return;
    detach(tree, it);
    tlDestroy(it);
}

// The old item is unlinked but not destroyed and becomes the caller's; a null replacement just
// takes it out. The count stays the same in a real exchange.
void tlTreeReplace(tlTree *tree, void *item, void *replacement)
{
    tlTreeItem *it = as_item(item);
    if (!it || !tree || it->hdr.parent != tree)
        return;
    if (!replacement) {
        detach(tree, it);
        return;
    }
    tlTreeItem *rep = as_item(replacement);
    if (!rep || !can_join(tree, rep))
        return;
    // No comparison takes place, so in a sorted tree the replacement has to sort where the old
    // item did.
    if (it->rbnode) {
        /* The replacement takes over the index entry where it stands. */
        _tlrbreplace2(it->rbnode, rep, nullptr);
        rep->rbnode = it->rbnode;
        // Cleared because the node now belongs to the replacement, and stepping from the old item
        // would otherwise lead back into this tree.
        it->rbnode = nullptr;
    }
    rep->prev = it->prev;
    rep->next = it->next;
    if (it->prev)
        it->prev->next = rep;
    else
        tree->item.value = rep;
    if (it->next)
        it->next->prev = rep;
    else
        tree->item.second = rep;
    rep->hdr.parent = tree;
    it->next = it->prev = nullptr;
    it->hdr.parent = nullptr;
    drop_search_array(tree);
}
