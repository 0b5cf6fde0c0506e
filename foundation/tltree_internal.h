/* Private helpers shared by the tltree_*.cpp files: kind tests, extension access, linking and
   the sorted index. Not part of the library's interface. */
#ifndef TLTREE_INTERNAL_H
#define TLTREE_INTERNAL_H

#include "tltree.h"

namespace tltree {

inline tlTreeItem *as_item(void *x)
{
    tlTreeItem *it = static_cast<tlTreeItem *>(x);
    return (it && it->hdr.tmplcode == TLTREE_TMPLCODE) ? it : nullptr;
}

inline int64_t kind(const tlTreeItem *it) { return it->hdr.code; }

inline tlTree *as_tree(void *x)
{
    tlTreeItem *it = as_item(x);
    return (it && kind(it) == TLTREE_TREE) ? reinterpret_cast<tlTree *>(it) : nullptr;
}

inline tlTreeItem *as_kind(void *x, int64_t k)
{
    tlTreeItem *it = as_item(x);
    return (it && kind(it) == k) ? it : nullptr;
}

/* The value of an item of kind k, as a T *; NULL for any other item. */
template <class T>
inline T *value_of(void *x, int64_t k)
{
    tlTreeItem *it = as_kind(x, k);
    return it ? static_cast<T *>(it->value) : nullptr;
}

inline tlTree *parent_of(const tlTreeItem *it) { return static_cast<tlTree *>(it->hdr.parent); }

inline tlTreeItem *first_link(tlTree *t) { return static_cast<tlTreeItem *>(t->item.value); }
inline tlTreeItem *last_link(tlTree *t) { return static_cast<tlTreeItem *>(t->item.second); }

/* Function pointers travel through void * slots (extensions, the item's second slot). */
template <class Fn>
inline void *fn2ptr(Fn fn) { return reinterpret_cast<void *>(fn); }
template <class Fn>
inline Fn ptr2fn(void *p) { return reinterpret_cast<Fn>(p); }

tlCompareFn xt_cmp(void *obj, int64_t id);
/* Installs fn (NULL removes) as extension id; false when memory ran out. */
bool set_xt_cmp(void *obj, int64_t id, tlCompareFn fn);
int64_t dups_allowed(tlTree *t);
/* Sets the duplicates switch to a new owned cell holding value. */
bool set_dups(tlTree *t, int64_t value);

/* Item record of a kind, template code and destroy hook installed; NULL when memory ran out. */
tlTreeItem *new_item(int64_t kind);

/* An item that may join `t`: free-standing, and not `t` itself or one of its ancestors (a walk
   up from `t`: callers that build fresh trees, which cannot form a cycle, skip it). */
bool can_join(tlTree *t, tlTreeItem *it);
/* Insertion: into the index when the tree is sorted (refused when an equal item is present
   and duplicates are off, unless `keep_equal`: then it joins the chain of equal items), then at
   the end of the insertion order. False when refused. */
bool attach(tlTree *t, tlTreeItem *it, bool check_cycle = true, bool keep_equal = false);
/* Takes an item out of its parent `t`: index, links, count, search array. */
void detach(tlTree *t, tlTreeItem *it);
/* Drops the index and clears every item's index node. */
void drop_index(tlTree *t);
/* Puts every item into a fresh index under cmp, equal items chained in their current order.
   False when memory ran out (the tree is then left without index). */
bool rebuild_index(tlTree *t, tlCompareFn cmp);
/* Index add that chains equal items; false when memory ran out. */
bool index_add_chained(tlTree *t, tlTreeItem *it, tlCompareFn cmp);
void drop_search_array(tlTree *t);

} // namespace tltree

#endif
