/* tlRB: the tree object over tlrb nodes; adds, finds, deletes and iteration. */
#include "tlrb2.h"

#include "tllist.h"
#include "tllist_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"

namespace {

/* Everything is equal: objects keep the order of their adds. */
int64_t compare_none(void *, void *)
{
    return 0;
}

// The nodes go first, because their root is read from the tree; each object passes through its
// node's own destroy function.
void tree_destroy(void *obj)
{
    tlRB *tree = static_cast<tlRB *>(obj);
    _tlrbdestroy(tree->root);
    tlfree(tree);
}

// Picks the order once, at creation. A given cmp wins; copied buffers without one keep add order,
// since the addresses of private copies say nothing about their contents; plain pointers sort by
// address.
tlRB *tree_new(int64_t len, tlCompareFn cmp)
{
    tlRB *tree = tl::new_obj<tlRB>(tree_destroy);
    if (!tree)
        return nullptr;
    tlObjInstallTmplCode(tree, TLRB_TMPLCODE);
    if (cmp) {
        tree->cmp = cmp;
    } else if (len > 0) {
        tree->cmp = compare_none;
        tree->inorder = 1;
    } else {
        tree->cmp = tlListPtrCompare; /* highest address first */
    }
    return tree;
}

// Shared path of all adds. The first add makes the tree, so callers must keep the returned
// pointer. When a node can't be made, an existing or new tree still comes back, and only `added` 0
// and a NULL `node` tell of it.
tlRB *add(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy,
          int64_t *added, tlRBNode **node, int64_t mode)
{
    if (added)
        *added = 0;
    if (node)
        *node = nullptr;
    if (!obj)
        return tree;
    if (!tree) {
        tree = tree_new(len, cmp);
        if (!tree)
            return nullptr;
    }
    // A cmp given here serves this call only and is not stored, so it must agree with the order
    // the tree already has.
    tlCompareFn use = cmp ? cmp : tree->cmp;
    if (!use)
        return tree;
    // With compare_none everything matches the root, so unique mode would refuse the second
    // object. Three such buffers become one tree node with a chain of two, and count is 3.
    if (tree->inorder)
        mode = TLRB_APPEND;
    int64_t made = 0;
    tlRBNode *n = _tlrbaddfind(&tree->root, obj, len, use, destroy, &made, mode);
    // In unique mode n may be the equal node already present; made is then 0, count stays and obj
    // is not stored.
    _tlrbinstallrbowner(n, tree);
    tree->count += made;
    if (added)
        *added = made;
    if (node)
        *node = n;
    return tree;
}

// Among equal objects this gives the last of the chain, so tlRBDelete and tlRBReplace act on that
// one.
void *find(tlRB *tree, void *key, tlRBNode **node, tlCompareFn cmp)
{
    tlRBNode *n = tree ? _tlrbfind(tree->root, key, cmp ? cmp : tree->cmp) : nullptr;
    if (node)
        *node = n;
    return _tlrbobj(n);
}

/* Stores where the walk arrived (NULL past the end) and gives its object. */
void *step(tlRBNode **node, tlRBNode *to)
{
    if (!node)
        return nullptr;
    *node = to;
    return _tlrbobj(to);
}

} // namespace

tlRB *tlRBAddBuff(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy,
                  int64_t *added)
{
    return add(tree, obj, len, cmp, destroy, added, nullptr, TLRB_UNIQUE);
}

tlRB *tlRBAddBuff2(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy,
                   int64_t *added, tlRBNode **node)
{
    return add(tree, obj, len, cmp, destroy, added, node, TLRB_UNIQUE);
}

tlRB *tlRBAdd(tlRB *tree, void *obj)
{
    return add(tree, obj, 0, nullptr, nullptr, nullptr, nullptr, TLRB_UNIQUE);
}

tlRB *tlRBAddSortBuff(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy)
{
    return add(tree, obj, len, cmp, destroy, nullptr, nullptr, TLRB_APPEND);
}

tlRB *tlRBAddSortBuff2(tlRB *tree, void *obj, int64_t len, tlCompareFn cmp, tlDestroyFn destroy,
                       tlRBNode **node)
{
    return add(tree, obj, len, cmp, destroy, nullptr, node, TLRB_APPEND);
}

tlRB *tlRBAppendBuff2(tlRB *tree, void *obj, int64_t len, tlDestroyFn destroy, tlRBNode **node)
{
    return add(tree, obj, len, compare_none, destroy, nullptr, node, TLRB_APPEND);
}

tlRB *tlRBAppend2(tlRB *tree, void *obj, tlRBNode **node)
{
    return add(tree, obj, 0, compare_none, nullptr, nullptr, node, TLRB_APPEND);
}

// Each new node takes the root's place and pushes the older ones into its chain: prepending A, B,
// C to an empty tree iterates as C, B, A.
tlRB *tlRBPrependBuff2(tlRB *tree, void *obj, int64_t len, tlDestroyFn destroy, tlRBNode **node)
{
    return add(tree, obj, len, compare_none, destroy, nullptr, node, TLRB_PREPEND);
}

void *tlRBFind(tlRB *tree, void *key)
{
    return find(tree, key, nullptr, nullptr);
}

void *tlRBFind2(tlRB *tree, void *key, tlRBNode **node)
{
    return find(tree, key, node, nullptr);
}

void *tlRBFindxtcomp(tlRB *tree, void *key, tlCompareFn cmp)
{
    return find(tree, key, nullptr, cmp);
}

void *tlRBFindxtcomp2(tlRB *tree, void *key, tlRBNode **node, tlCompareFn cmp)
{
    return find(tree, key, node, cmp);
}

void tlRBDelete(tlRB *tree, void *key)
{
    tlRBNode *n = nullptr;
    find(tree, key, &n, nullptr);
    tlRBDeleteHandle(tree, n);
}

// The handle must come from this tree and is freed here, so a walk has to step past a node before
// deleting it.
void tlRBDeleteHandle(tlRB *tree, tlRBNode *node)
{
    if (tree && _tlrbdelete(&tree->root, node))
        tree->count--;
}

// The node is not moved, so obj must sort where the old object did. The node also keeps its
// original destroy function, which will later receive obj.
void tlRBReplace(tlRB *tree, void *key, void *obj, tlDestroyFn fn)
{
    tlRBNode *n = nullptr;
    find(tree, key, &n, nullptr);
    _tlrbreplace2(n, obj, fn);
}

void *tlRBFirst(tlRB *tree, tlRBNode **node)
{
    return step(node, tree ? _tlrbfirst(tree->root) : nullptr);
}

void *tlRBLast(tlRB *tree, tlRBNode **node)
{
    return step(node, tree ? _tlrblast(tree->root) : nullptr);
}

void *tlRBNext(tlRBNode **node)
{
    // *node is read before step could check node, hence the test here.
    return node ? step(node, _tlrbnext(*node)) : nullptr;
}

void *tlRBPrev(tlRBNode **node)
{
    return node ? step(node, _tlrbprev(*node)) : nullptr;
}

int64_t tlRBCount(tlRB *tree)
{
    return tree ? tree->count : 0;
}
