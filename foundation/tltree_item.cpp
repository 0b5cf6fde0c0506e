/* Tree items: making, reading the fields, destroying (without recursion over the depth). */
#include <string.h>

#include "tltree_internal.h"
#include "tllsttmpl.h"
#include "tlobj_cxx.h"
#include "tlrb2.h"
#include "tlspctof.h"
#include "tlstrm.h"

using namespace tltree;

namespace {

// The destroy hook of non-tree items. What happens to value depends on the kind: an object or
// matrix belongs to someone else unless second holds a destroy function, while the other kinds own
// their value as a heap cell.
void item_destroy(void *obj)
{
    tlTreeItem *it = static_cast<tlTreeItem *>(obj);
    switch (kind(it)) {
    case TLTREE_OBJ:
    case TLTREE_MATRIX:
        // A null second marks a borrowed pointer, so the pointee outlives the item. Copies made
        // without ownership rely on this to avoid a double destroy.
        if (it->second && it->value)
            ptr2fn<tlDestroyFn>(it->second)(it->value);
        break;
    default:
        // For a handle this releases the cell only; the pointer stored in the cell is not
        // followed.
        tlfree(it->value);
        break;
    }
    tlfree(it);
}

/* Takes every item out of `t` at once and returns them chained through `next` in iteration
   order; `t` is left empty and without index. */
tlTreeItem *unlink_all(tlTree *t)
{
    // A sorted tree is rechained by index order, which can differ from the insertion order held in
    // the links. The walk depends on node alone, so rewriting next and rbnode on the way does not
    // disturb it. Only next is rebuilt; prev keeps its old value.
    if (t->index) {
        tlTreeItem *head = nullptr, *tail = nullptr;
        tlRBNode *node = nullptr;
        for (void *o = tlRBFirst(t->index, &node); o; o = tlRBNext(&node)) {
            tlTreeItem *it = static_cast<tlTreeItem *>(o);
            it->rbnode = nullptr;
            if (tail)
                tail->next = it;
            else
                head = it;
            tail = it;
        }
        // The last item in index order may still have a successor from the insertion order, so the
        // chain has to be ended explicitly.
        if (tail)
            tail->next = nullptr;
        tlDestroy(t->index);
        t->index = nullptr;
        t->item.value = head;
    }
    tlTreeItem *head = first_link(t);
    // With links and count cleared, the tree reads as empty, and tree_destroy does not expand it a
    // second time.
    t->item.value = nullptr;
    t->item.second = nullptr;
    t->count = 0;
    return head;
}

/* Destroys every item of a tree, sub-trees included, with a work chain threaded through the
   items' own links: a sub-tree's items are spliced in front of it, so it is reached again only
   once empty. */
void tree_destroy(void *obj)
{
    tlTree *t = static_cast<tlTree *>(obj);
    drop_search_array(t);
    tlTreeItem *work = unlink_all(t);
    while (work) {
        tlTreeItem *it = work;
        work = it->next;
        tlTree *sub = as_tree(it);
        // Example: with work = S, B and S holding x, y, the splice gives x, y, S, B. When S comes
        // up again its count is 0 and it is destroyed like a plain item, so nesting depth costs no
        // call stack.
        if (sub && sub->count > 0) {
            tlTreeItem *head = unlink_all(sub);
            tlTreeItem *tail = head;
            // A count above 0 guarantees a non-null head here.
            while (tail->next)
                tail = tail->next;
            tail->next = it;
            it->next = work;
            work = head;
            continue;
        }
        // The item is made free-standing first, so nothing in it points to neighbours or a parent
        // that may already be gone.
        it->next = it->prev = nullptr;
        it->hdr.parent = nullptr;
        tlDestroy(it);
    }
    tlfree(t);
}

} // namespace

namespace tltree {

// Trees and plain items differ in size and destroy hook, so the kind must be right from the start.
// Callers cast the returned pointer to tlTree, which relies on the item part sitting at the start
// of that struct.
tlTreeItem *new_item(int64_t k)
{
    tlTreeItem *it = nullptr;
    if (k != TLTREE_TREE)
        it = tl::new_obj<tlTreeItem>(item_destroy);
    else if (tlTree *t = tl::new_obj<tlTree>(tree_destroy))
        it = &t->item;
    if (it) {
        it->hdr.code = k;
        // as_item accepts only objects carrying this code; without it the accessors would treat
        // the item as foreign.
        it->hdr.tmplcode = TLTREE_TMPLCODE;
    }
    return it;
}

} // namespace tltree

tlTree *tlTreeMake(void)
{
    return reinterpret_cast<tlTree *>(new_item(TLTREE_TREE));
}

// The text is duplicated, so the caller keeps its own. The copy is handed to the item only once
// both allocations have succeeded.
tlTreeItem *_tlTreeStr2Tree(const char *text)
{
    if (!text)
        return nullptr;
    char *copy = tlstrdup(text);
    tlTreeItem *it = copy ? new_item(TLTREE_STR) : nullptr;
    if (!it) {
        tlfree(copy);
        return nullptr;
    }
    it->value = copy;
    return it;
}

namespace {

// Makes an item owning a cell of size bytes. With no src the cell stays zeroed, which is how a new
// handle starts out.
tlTreeItem *cell_item(int64_t k, const void *src, int64_t size)
{
    void *cell = tlcalloc(1, size);
    tlTreeItem *it = cell ? new_item(k) : nullptr;
    if (!it) {
        tlfree(cell);
        return nullptr;
    }
    if (src)
        memcpy(cell, src, static_cast<size_t>(size));
    it->value = cell;
    return it;
}

// Stores p itself, not a copy. A null destroy means the item only refers to p; on failure NULL is
// returned and p is left untouched.
tlTreeItem *pointer_item(int64_t k, void *p, tlDestroyFn destroy)
{
    if (!p)
        return nullptr;
    tlTreeItem *it = new_item(k);
    if (it) {
        it->value = p;
        it->second = fn2ptr(destroy);
    }
    return it;
}

} // namespace

tlTreeItem *_tlTreeDbl2Tree(const double *value)
{
    return value ? cell_item(TLTREE_DBL, value, sizeof(double)) : nullptr;
}

tlTreeItem *_tlTreeCmplx2Tree(const tlcmplx *pair)
{
    return pair ? cell_item(TLTREE_CMPLX, pair, sizeof(tlcmplx)) : nullptr;
}

tlTreeItem *_tlTreeObj2Tree(void *obj, tlDestroyFn destroy)
{
    return pointer_item(TLTREE_OBJ, obj, destroy);
}

tlTreeItem *_tlTreeMatrix2Tree(tlmx *mx, tlDestroyFn destroy)
{
    return pointer_item(TLTREE_MATRIX, mx, destroy);
}

tlTreeItem *_tlTreeMakePhandle(void)
{
    return cell_item(TLTREE_HANDLE, nullptr, sizeof(void *));
}

// Returns the address of the cell, so the caller can both read and set the handle. It stays valid
// as long as the item does.
void **_tlTreePhandle(void *item)
{
    return value_of<void *>(item, TLTREE_HANDLE);
}

char *tlTreeStr(void *item)
{
    return value_of<char>(item, TLTREE_STR);
}

double *tlTreeDbl(void *item)
{
    return value_of<double>(item, TLTREE_DBL);
}

tlcmplx *tlTreeCmplx(void *item)
{
    return value_of<tlcmplx>(item, TLTREE_CMPLX);
}

void *tlTreeObj(void *item)
{
    return value_of<void>(item, TLTREE_OBJ);
}

tlmx *tlTreeMatrix(void *item)
{
    return value_of<tlmx>(item, TLTREE_MATRIX);
}

// Gives the object only when its subtype was set to 1; an object with another subtype yields NULL.
void *tlTreeMx(void *item)
{
    tlTreeItem *it = as_kind(item, TLTREE_OBJ);
    return (it && it->subtype == 1) ? it->value : nullptr;
}

tlTree *tlTreeTree(void *x)
{
    return as_tree(x);
}

// The result is the new subtype on success, the item's kind when it is not an object, and 0 when x
// is no item at all.
int64_t _tlTreeSetObjSubType(void *item, int64_t subtype)
{
    tlTreeItem *it = as_item(item);
    if (!it)
        return 0;
    if (kind(it) != TLTREE_OBJ)
        return kind(it);
    it->subtype = subtype;
    return subtype;
}

int64_t _tlTreeObjSubType(void *item)
{
    tlTreeItem *it = as_item(item);
    return it ? it->subtype : 0;
}

// Only reads the slot, which keeps its function. NULL means either a non-object item or an object
// held without ownership.
tlDestroyFn _tltreeunsetdestroy(void *item)
{
    tlTreeItem *it = as_kind(item, TLTREE_OBJ);
    return it ? ptr2fn<tlDestroyFn>(it->second) : nullptr;
}

// A nonzero column selects the column field, zero the row field.
int64_t _tlTreeSetRowCol(void *item, int64_t value, int64_t column)
{
    tlTreeItem *it = as_item(item);
    if (!it)
        return 0;
    (column ? it->col : it->row) = value;
    return 1;
}

int64_t _tlTreeRow(void *item)
{
    tlTreeItem *it = as_item(item);
    return it ? it->row : -1;
}

int64_t _tlTreeCol(void *item)
{
    tlTreeItem *it = as_item(item);
    return it ? it->col : -1;
}

int64_t _tlTreeSetCellOwner(void *item, void *owner)
{
    tlTreeItem *it = as_item(item);
    if (!it)
        return 0;
    it->cellowner = owner;
    return 1;
}

void *_tlTreeCellOwner(void *item)
{
    tlTreeItem *it = as_item(item);
    return it ? it->cellowner : nullptr;
}

int64_t tlTreeCount(void *x)
{
    tlTree *t = as_tree(x);
    return t ? t->count : 0;
}

// Anything that is not a tree gives 0 here, as it does in tlTreeCount, so a 0 from both means
// there is no tree.
int64_t _tlTreeIsEmpty(void *x)
{
    tlTree *t = as_tree(x);
    return (t && t->count == 0) ? 1 : 0;
}

// A pointer that is not an item comes back unchanged.
void *tlTreeRoot(void *x)
{
    tlTreeItem *it = as_item(x);
    if (!it)
        return x;
    while (it->hdr.parent)
        it = static_cast<tlTreeItem *>(it->hdr.parent);
    return it;
}

// Example: a tree holding "abc" and one double counts sizeof(tlTree) + 2 * sizeof(tlTreeItem) + 4
// + 8 bytes. Objects and matrices count as the bare item, without what they point to.
int64_t _tlTreeSize(void *x)
{
    tlTreeItem *top = as_item(x);
    if (!top)
        return 0;
    /* Pre-order walk through the links; climbing back up uses the parent pointers. */
    int64_t total = 0;
    tlTreeItem *it = top;
    while (it) {
        switch (kind(it)) {
        case TLTREE_STR:
            total += static_cast<int64_t>(sizeof(tlTreeItem)) +
                     (it->value ? static_cast<int64_t>(strlen(static_cast<char *>(it->value))) + 1
                                : 0);
            break;
        case TLTREE_DBL:
        case TLTREE_HANDLE:
            total += static_cast<int64_t>(sizeof(tlTreeItem) + sizeof(double));
            break;
        case TLTREE_CMPLX:
            total += static_cast<int64_t>(sizeof(tlTreeItem) + 2 * sizeof(double));
            break;
        case TLTREE_TREE:
            total += static_cast<int64_t>(sizeof(tlTree));
            break;
        default:
            total += static_cast<int64_t>(sizeof(tlTreeItem));
            break;
        }
        tlTree *t = as_tree(it);
        if (t && first_link(t)) {
            it = first_link(t);
            continue;
        }
        // Stopping at top keeps the walk from running on into the siblings of x when x itself sits
        // in a tree.
        while (it != top && !it->next)
            it = static_cast<tlTreeItem *>(it->hdr.parent);
        it = (it == top) ? nullptr : it->next;
    }
    return total;
}

// Turns a string item into a number in place, so its links and parent stay. A given value is used
// without looking at the text; otherwise the text must begin with a digit after at most one sign:
// "-3" passes, ".5" and " 5" are refused.
int64_t _tlTreeStr2TreeDbl(void *item, const double *value)
{
    tlTreeItem *it = as_kind(item, TLTREE_STR);
    if (!it)
        return 0;
    double v = 0.0;
    if (value) {
        v = *value;
    } else {
        const char *s = static_cast<const char *>(it->value);
        if (!s)
            return 0;
        const char *d = (*s == '+' || *s == '-') ? s + 1 : s;
        if (*d < '0' || *d > '9')
            return 0;
        v = tlspcatof(s);
    }
    // Allocated before the text is released, so a failure leaves the string item intact.
    double *cell = static_cast<double *>(tlcalloc(1, sizeof(double)));
    if (!cell)
        return 0;
    *cell = v;
    tlfree(it->value);
    it->value = cell;
    it->second = nullptr;
    it->hdr.code = TLTREE_DBL;
    return 1;
}
