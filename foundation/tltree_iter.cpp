/* Walking a tree: index order for sorted trees, insertion order otherwise. */
#include "tltree_internal.h"
#include "tlrb2.h"

using namespace tltree;

// The node found here is dropped, since later steps start from the item's own rbnode.
tlTreeItem *_tlTreeFirst(tlTree *tree)
{
    tlTree *t = as_tree(tree);
    if (!t)
        return nullptr;
    if (t->index) {
        tlRBNode *node = nullptr;
        return static_cast<tlTreeItem *>(tlRBFirst(t->index, &node));
    }
    return first_link(t);
}

tlTreeItem *_tlTreeLast(tlTree *tree)
{
    tlTree *t = as_tree(tree);
    if (!t)
        return nullptr;
    if (t->index) {
        tlRBNode *node = nullptr;
        return static_cast<tlTreeItem *>(tlRBLast(t->index, &node));
    }
    return last_link(t);
}

// The item's rbnode decides the order, so no tree argument is needed. A detached item has neither
// node nor links and ends the walk.
tlTreeItem *_tlTreeNext(void *item)
{
    tlTreeItem *it = as_item(item);
    if (!it)
        return nullptr;
    if (it->rbnode) {
        tlRBNode *node = _tlrbnext(it->rbnode);
        return node ? static_cast<tlTreeItem *>(_tlrbobj(node)) : nullptr;
    }
    return it->next;
}

tlTreeItem *_tlTreePrev(void *item)
{
    tlTreeItem *it = as_item(item);
    if (!it)
        return nullptr;
    if (it->rbnode) {
        tlRBNode *node = _tlrbprev(it->rbnode);
        return node ? static_cast<tlTreeItem *>(_tlrbobj(node)) : nullptr;
    }
    return it->prev;
}

// The cursor *h is the current item itself. To delete while walking, step on first: detach clears
// the links that the next step would read.
tlTreeItem *tlTreeFirst(tlTree *tree, tlTreeItem **h)
{
    if (!h)
        return nullptr;
    return *h = _tlTreeFirst(tree);
}

tlTreeItem *tlTreeLast(tlTree *tree, tlTreeItem **h)
{
    if (!h)
        return nullptr;
    return *h = _tlTreeLast(tree);
}

tlTreeItem *tlTreeNext(tlTreeItem **h)
{
    if (!h)
        return nullptr;
    return *h = _tlTreeNext(*h);
}

tlTreeItem *tlTreePrev(tlTreeItem **h)
{
    if (!h)
        return nullptr;
    return *h = _tlTreePrev(*h);
}

namespace {

/* From *h on (included), the first item of kind k; stored in *h. */
tlTreeItem *seek_kind(tlTreeItem **h, int64_t k)
{
    while (*h && kind(*h) != k)
        *h = _tlTreeNext(*h);
    return *h;
}

} // namespace

tlTree *tlTreeFirstTree(tlTree *tree, tlTreeItem **h)
{
    if (!tlTreeFirst(tree, h))
        return nullptr;
    return as_tree(seek_kind(h, TLTREE_TREE));
}

// Steps once before seeking; otherwise the current tree would be found again. Over string, tree,
// string, the first tree is item two and the next call gives NULL.
tlTree *tlTreeNextTree(tlTreeItem **h)
{
    if (!tlTreeNext(h))
        return nullptr;
    return as_tree(seek_kind(h, TLTREE_TREE));
}

// The returned text belongs to the item and is not a copy.
char *tlTreeFirstStr(tlTree *tree, tlTreeItem **h)
{
    if (!tlTreeFirst(tree, h))
        return nullptr;
    return tlTreeStr(seek_kind(h, TLTREE_STR));
}

char *tlTreeNextStr(tlTreeItem **h)
{
    if (!tlTreeNext(h))
        return nullptr;
    return tlTreeStr(seek_kind(h, TLTREE_STR));
}
