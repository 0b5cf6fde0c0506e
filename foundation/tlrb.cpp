/* Red-black tree nodes: insertion with equal-key chains, deletion that relinks nodes (objects
   never move between nodes), in-order iteration, destruction and diagnostics.
   "left" holds what sorts before, "right" what sorts after; walks use parent links, never
   recursion. */
#include "tlrb.h"

#include <string.h>

#include "tlmem.h"

namespace {

constexpr uint8_t RED = 1;
constexpr uint8_t BLACK = 0;

bool is_red(const tlRBNode *n)
{
    return n && n->colour == RED;
}

/* A red node holding obj, or a private copy of len bytes of it. NULL when memory runs out. */
tlRBNode *new_node(void *obj, int64_t len, tlDestroyFn destroy)
{
    tlRBNode *n = static_cast<tlRBNode *>(tlcalloc(1, sizeof(tlRBNode)));
    if (!n)
        return nullptr;
    if (len > 0) {
        void *copy = tlcalloc(1, len);
        if (!copy) {
            tlfree(n);
            return nullptr;
        }
        memcpy(copy, obj, (size_t)len);
        n->obj = copy;
        n->objdestroy = tlfree;
    } else {
        n->obj = obj;
        n->objdestroy = destroy;
    }
    n->colour = RED;
    return n;
}

/* Runs the object's destroy function and frees the node alone (not its chain). */
void free_node(tlRBNode *n)
{
    if (n->obj && n->objdestroy)
        n->objdestroy(n->obj);
    tlfree(n);
}

/* Points parent's link (or the root) that held old at nw. */
void replace_child(tlRBNode **root, tlRBNode *parent, tlRBNode *old, tlRBNode *nw)
{
    if (!parent)
        *root = nw;
    else if (parent->left == old)
        parent->left = nw;
    else
        parent->right = nw;
}

/* nw takes old's place in the tree: parent, children and colour; nw becomes a tree node. */
void take_place(tlRBNode **root, tlRBNode *old, tlRBNode *nw)
{
    nw->parent = old->parent;
    nw->left = old->left;
    nw->right = old->right;
    nw->colour = old->colour;
    nw->member = 0;
    replace_child(root, old->parent, old, nw);
    if (nw->left)
        nw->left->parent = nw;
    if (nw->right)
        nw->right->parent = nw;
}

/* Makes the members from first (linked by right) to last the chain of tree node t. */
void set_chain(tlRBNode *t, tlRBNode *first, tlRBNode *last)
{
    t->first = first;
    t->last = first ? last : nullptr;
    if (first)
        first->left = nullptr;
    for (tlRBNode *m = first; m; m = m->right) {
        m->parent = t;
        m->member = 1;
    }
}

void chain_append(tlRBNode *t, tlRBNode *n)
{
    n->member = 1;
    n->parent = t;
    n->right = nullptr;
    n->left = t->last;
    if (t->last)
        t->last->right = n;
    else
        t->first = n;
    t->last = n;
}

/* n takes tree node t's place; t and then t's former chain become n's chain. */
void chain_prepend(tlRBNode **root, tlRBNode *t, tlRBNode *n)
{
    tlRBNode *first = t->first;
    tlRBNode *last = t->last;
    take_place(root, t, n);
    t->left = nullptr;
    t->right = first;
    t->first = t->last = nullptr;
    if (first)
        first->left = t;
    set_chain(n, t, last ? last : t);
}

void chain_unlink(tlRBNode *m)
{
    tlRBNode *owner = m->parent;
    if (m->left)
        m->left->right = m->right;
    else
        owner->first = m->right;
    if (m->right)
        m->right->left = m->left;
    else
        owner->last = m->left;
}

/* A side of a node: `same` the child link on that side, `opposite` the other. The balancing
   steps below are written once for the left side and run mirrored for the right. */
using Link = tlRBNode *tlRBNode::*;
struct Side {
    Link same;
    Link opposite;
};
constexpr Side kLeft{&tlRBNode::left, &tlRBNode::right};
constexpr Side kRight{&tlRBNode::right, &tlRBNode::left};

Side mirror(Side s) { return {s.opposite, s.same}; }

/* Rotates x down to side s: x's opposite child takes x's place and holds x on side s. */
void rotate(tlRBNode **root, tlRBNode *x, Side s)
{
    tlRBNode *y = x->*s.opposite;
    x->*s.opposite = y->*s.same;
    if (y->*s.same)
        (y->*s.same)->parent = x;
    y->parent = x->parent;
    replace_child(root, x->parent, x, y);
    y->*s.same = x;
    x->parent = y;
}

void insert_fixup(tlRBNode **root, tlRBNode *z)
{
    while (is_red(z->parent)) {
        tlRBNode *p = z->parent;
        tlRBNode *g = p->parent; /* exists: a red node is never the root */
        const Side s = p == g->left ? kLeft : kRight;
        tlRBNode *u = g->*s.opposite;
        if (is_red(u)) {
            p->colour = u->colour = BLACK;
            g->colour = RED;
            z = g;
            continue;
        }
        if (z == p->*s.opposite) {
            z = p;
            rotate(root, z, s);
            p = z->parent;
        }
        p->colour = BLACK;
        g->colour = RED;
        rotate(root, g, mirror(s));
    }
    (*root)->colour = BLACK;
}

/* x (possibly NULL) carries an extra black at the place below xparent. */
void delete_fixup(tlRBNode **root, tlRBNode *x, tlRBNode *xparent)
{
    while (x != *root && !is_red(x)) {
        const Side s = x == xparent->left ? kLeft : kRight;
        tlRBNode *w = xparent->*s.opposite;
        if (is_red(w)) {
            w->colour = BLACK;
            xparent->colour = RED;
            rotate(root, xparent, s);
            w = xparent->*s.opposite;
        }
        if (!is_red(w->left) && !is_red(w->right)) {
            w->colour = RED;
            x = xparent;
            xparent = x->parent;
            continue;
        }
        if (!is_red(w->*s.opposite)) {
            (w->*s.same)->colour = BLACK;
            w->colour = RED;
            rotate(root, w, mirror(s));
            w = xparent->*s.opposite;
        }
        w->colour = xparent->colour;
        xparent->colour = BLACK;
        (w->*s.opposite)->colour = BLACK;
        rotate(root, xparent, s);
        x = *root;
    }
    if (x)
        x->colour = BLACK;
}

/* The last node reached from n down its `s.same` links. */
tlRBNode *outermost(tlRBNode *n, Side s)
{
    while (n->*s.same)
        n = n->*s.same;
    return n;
}

tlRBNode *leftmost(tlRBNode *n) { return outermost(n, kLeft); }
tlRBNode *rightmost(tlRBNode *n) { return outermost(n, kRight); }

/* Replaces u by v (possibly NULL) under u's parent. */
void transplant(tlRBNode **root, tlRBNode *u, tlRBNode *v)
{
    replace_child(root, u->parent, u, v);
    if (v)
        v->parent = u->parent;
}

/* Standard red-black removal of tree node z without chain; a node with two children is
   replaced by its successor node itself, relinked into z's place. */
void tree_unlink(tlRBNode **root, tlRBNode *z)
{
    tlRBNode *x;
    tlRBNode *xparent;
    uint8_t removed_colour = z->colour;
    if (!z->left) {
        x = z->right;
        xparent = z->parent;
        transplant(root, z, z->right);
    } else if (!z->right) {
        x = z->left;
        xparent = z->parent;
        transplant(root, z, z->left);
    } else {
        tlRBNode *y = leftmost(z->right);
        removed_colour = y->colour;
        x = y->right;
        if (y->parent == z) {
            xparent = y;
        } else {
            xparent = y->parent;
            transplant(root, y, y->right);
            y->right = z->right;
            y->right->parent = y;
        }
        transplant(root, z, y);
        y->left = z->left;
        y->left->parent = y;
        y->colour = z->colour;
    }
    if (removed_colour == BLACK)
        delete_fixup(root, x, xparent);
}

/* Next tree node in order inside the subtree under top (chains ignored); NULL after the last. */
tlRBNode *subtree_next(tlRBNode *n, tlRBNode *top)
{
    if (n->right)
        return leftmost(n->right);
    while (n != top && n == n->parent->right)
        n = n->parent;
    return n == top ? nullptr : n->parent;
}

/* The tree node next to n toward side s (kRight: the successor), chains ignored; NULL past the
   last node that way. */
tlRBNode *tree_step(tlRBNode *n, Side s)
{
    if (n->*s.same)
        return outermost(n->*s.same, mirror(s));
    tlRBNode *p = n->parent;
    while (p && n == p->*s.same) {
        n = p;
        p = p->parent;
    }
    return p;
}

tlRBNode *tree_next(tlRBNode *n) { return tree_step(n, kRight); }
tlRBNode *tree_prev(tlRBNode *n) { return tree_step(n, kLeft); }

tlRBNode *last_of_group(tlRBNode *n)
{
    return n && n->last ? n->last : n;
}

} // namespace

tlRBNode *_tlrbaddfind(tlRBNode **root, void *obj, int64_t len, tlCompareFn cmp,
                       tlDestroyFn destroy, int64_t *added, int64_t mode)
{
    if (added)
        *added = 0;
    if (!root || !obj || !cmp)
        return nullptr;
    tlRBNode *parent = nullptr;
    tlRBNode *cur = *root;
    int64_t r = 0;
    while (cur) {
        r = cmp(obj, cur->obj);
        if (r == 0)
            break;
        parent = cur;
        cur = r < 0 ? cur->right : cur->left;
    }
    if (cur && mode != TLRB_APPEND && mode != TLRB_PREPEND)
        return cur;
    tlRBNode *n = new_node(obj, len, destroy);
    if (!n)
        return nullptr;
    if (cur && mode == TLRB_PREPEND) {
        chain_prepend(root, cur, n);
    } else if (cur) {
        chain_append(cur, n);
    } else {
        n->parent = parent;
        if (!parent)
            *root = n;
        else if (r < 0)
            parent->right = n;
        else
            parent->left = n;
        insert_fixup(root, n);
    }
    if (added)
        *added = 1;
    return n;
}

tlRBNode *_tlrbfind(tlRBNode *root, void *key, tlCompareFn cmp)
{
    if (!key || !cmp)
        return nullptr;
    tlRBNode *cur = root;
    while (cur) {
        int64_t r = cmp(key, cur->obj);
        if (r == 0)
            return last_of_group(cur);
        cur = r < 0 ? cur->right : cur->left;
    }
    return nullptr;
}

int64_t _tlrbdelete(tlRBNode **root, tlRBNode *node)
{
    if (!root || !*root || !node)
        return 0;
    if (node->member) {
        chain_unlink(node);
    } else if (node->first) {
        tlRBNode *heir = node->first;
        tlRBNode *rest = heir->right;
        tlRBNode *last = node->last;
        take_place(root, node, heir);
        set_chain(heir, rest, last);
    } else {
        tree_unlink(root, node);
    }
    free_node(node);
    return 1;
}

void _tlrbreplace(tlRBNode **root, tlRBNode *node, void *obj, tlDestroyFn fn)
{
    (void)root;
    _tlrbreplace2(node, obj, fn);
}

void _tlrbreplace2(tlRBNode *node, void *obj, tlDestroyFn fn)
{
    if (!node)
        return;
    if (fn && node->obj && node->obj != obj)
        fn(node->obj);
    node->obj = obj;
}

tlRBNode *_tlrbfirst(tlRBNode *root)
{
    return root ? leftmost(root) : nullptr;
}

tlRBNode *_tlrblast(tlRBNode *root)
{
    return root ? last_of_group(rightmost(root)) : nullptr;
}

tlRBNode *_tlrbnext(tlRBNode *node)
{
    if (!node)
        return nullptr;
    if (node->member) {
        if (node->right)
            return node->right;
        node = node->parent;
    } else if (node->first) {
        return node->first;
    }
    return tree_next(node);
}

tlRBNode *_tlrbprev(tlRBNode *node)
{
    if (!node)
        return nullptr;
    if (node->member)
        return node->left ? node->left : node->parent;
    return last_of_group(tree_prev(node));
}

void *_tlrbobj(tlRBNode *node)
{
    return node ? node->obj : nullptr;
}

void _tlrbinstallrbowner(tlRBNode *node, tlRB *tree)
{
    if (node)
        node->owner = tree;
}

tlRB *_tlrbowner(tlRBNode *node)
{
    return node ? node->owner : nullptr;
}

void _tlrbdestroy(tlRBNode *root)
{
    /* Post-order, right subtree before left, cutting each node loose from its parent. */
    tlRBNode *n = root;
    while (n) {
        if (n->right) {
            n = n->right;
            continue;
        }
        if (n->left) {
            n = n->left;
            continue;
        }
        tlRBNode *parent = n == root ? nullptr : n->parent;
        if (parent) {
            if (parent->right == n)
                parent->right = nullptr;
            else
                parent->left = nullptr;
        }
        tlRBNode *m = n->first;
        if (n->obj && n->objdestroy)
            n->objdestroy(n->obj);
        while (m) {
            tlRBNode *next = m->right;
            free_node(m);
            m = next;
        }
        tlfree(n);
        n = parent;
    }
}

void *_tlrblinlist(tlRBNode *root, void *acc, tlRBFoldFn fn)
{
    if (!root || !fn)
        return acc;
    for (tlRBNode *n = leftmost(root); n;) {
        tlRBNode *next = subtree_next(n, root);
        acc = fn(acc, n);
        n = next;
    }
    return acc;
}

void _tlrbblkheight(tlRBNode *root, int64_t *min, int64_t *max)
{
    if (!root)
        return;
    for (tlRBNode *n = leftmost(root); n; n = subtree_next(n, root)) {
        if (n->left || n->right)
            continue;
        int64_t blacks = 0;
        for (tlRBNode *p = n;; p = p->parent) {
            blacks += p->colour == BLACK;
            if (p == root)
                break;
        }
        if (min && (*min == 0 || *min > blacks))
            *min = blacks;
        if (max && *max < blacks)
            *max = blacks;
    }
}

int64_t _tlrbchkredviol(tlRBNode *root)
{
    if (!root)
        return 0;
    for (tlRBNode *n = leftmost(root); n; n = subtree_next(n, root))
        if (is_red(n) && (is_red(n->left) || is_red(n->right)))
            return 1;
    return 0;
}
