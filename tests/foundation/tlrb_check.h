// Test kit for the red-black trees: keyed items, their compare function, and an independent
// check of every structural invariant of a tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tlrb2.h"

namespace rbtest {

struct Item {
    int64_t key;
    int64_t id;
};

// Positive when a's key is smaller: ascending keys from the front.
inline int64_t by_key(void *a, void *b)
{
    int64_t x = static_cast<Item *>(a)->key;
    int64_t y = static_cast<Item *>(b)->key;
    return x < y ? 1 : (x > y ? -1 : 0);
}

inline int64_t id_of(tlRBNode *n)
{
    return static_cast<Item *>(_tlrbobj(n))->id;
}

// Objects' ids in iteration order, forwards or backwards.
inline std::vector<int64_t> ids_forward(tlRB *tree)
{
    std::vector<int64_t> out;
    tlRBNode *n = nullptr;
    for (void *o = tlRBFirst(tree, &n); o; o = tlRBNext(&n))
        out.push_back(static_cast<Item *>(o)->id);
    return out;
}

inline std::vector<int64_t> ids_backward(tlRB *tree)
{
    std::vector<int64_t> out;
    tlRBNode *n = nullptr;
    for (void *o = tlRBLast(tree, &n); o; o = tlRBPrev(&n))
        out.push_back(static_cast<Item *>(o)->id);
    return out;
}

// Checks links, colours, black height over every NIL path, key order of the tree nodes,
// the chains, the owner of every node and the count; also the library's own diagnostics.
inline void check_tree(tlRB *tree, tlCompareFn cmp)
{
    ASSERT_NE(tree, nullptr);
    tlRBNode *root = tree->root;
    int64_t objects = 0;
    if (root) {
        ASSERT_EQ(root->parent, nullptr);
        ASSERT_EQ(root->colour, 0) << "red root";
    }
    int64_t nil_black = -1;
    tlRBNode *prev_tree_node = nullptr;
    // Explicit-stack in-order walk; the stack holds (node, blacks above and including it).
    std::vector<std::pair<tlRBNode *, int64_t>> stack;
    tlRBNode *cur = root;
    int64_t blacks_above = 0;
    while (cur || !stack.empty()) {
        while (cur) {
            int64_t b = blacks_above + (cur->colour == 0);
            ASSERT_EQ(cur->member, 0);
            ASSERT_TRUE(cur->colour == 0 || cur->colour == 1);
            if (cur->colour == 1) {
                ASSERT_FALSE(cur->left && cur->left->colour == 1) << "red-red";
                ASSERT_FALSE(cur->right && cur->right->colour == 1) << "red-red";
            }
            if (cur->left) {
                ASSERT_EQ(cur->left->parent, cur);
            }
            if (cur->right) {
                ASSERT_EQ(cur->right->parent, cur);
            }
            if (!cur->left || !cur->right) {
                if (nil_black < 0)
                    nil_black = b;
                ASSERT_EQ(b, nil_black) << "black height";
            }
            stack.push_back({cur, b});
            cur = cur->left;
            blacks_above = b;
        }
        auto [n, b] = stack.back();
        stack.pop_back();
        if (prev_tree_node) {
            ASSERT_GT(cmp(prev_tree_node->obj, n->obj), 0) << "tree nodes out of order";
        }
        prev_tree_node = n;
        ASSERT_EQ(n->owner, tree);
        ++objects;
        // The chain: members linked both ways, parent the tree node, keys equal to it.
        ASSERT_EQ(n->first == nullptr, n->last == nullptr);
        tlRBNode *before = nullptr;
        for (tlRBNode *m = n->first; m; m = m->right) {
            ASSERT_EQ(m->member, 1);
            ASSERT_EQ(m->parent, n);
            ASSERT_EQ(m->left, before);
            ASSERT_EQ(m->first, nullptr);
            ASSERT_EQ(m->owner, tree);
            ASSERT_EQ(cmp(m->obj, n->obj), 0);
            before = m;
            ++objects;
        }
        ASSERT_EQ(n->last, before);
        cur = n->right;
        blacks_above = b;
    }
    ASSERT_EQ(tlRBCount(tree), objects);
    ASSERT_EQ(_tlrbchkredviol(root), 0);
    int64_t lo = 0, hi = 0;
    _tlrbblkheight(root, &lo, &hi);
    ASSERT_EQ(lo, hi);
}

} // namespace rbtest
