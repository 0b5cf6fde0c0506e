/*
 * Exercises the red-black tree through its public calls and its node-level functions. A test
 * starts from a null tree pointer, and the first add creates the tree, so the result of an add is
 * assigned back to t. Length 0 stores the caller's pointer, which means the objects must outlive
 * the tree; a positive length stores a private copy. Equal keys are either refused or chained
 * behind the tree node that holds the first of them. Destroy calls are recorded in one global
 * list, which has to be cleared before the step being measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tlrb2.h"
#include "tlrb_check.h"

using rbtest::by_key;
using rbtest::check_tree;
using rbtest::ids_backward;
using rbtest::ids_forward;
using rbtest::Item;
using Ids = std::vector<int64_t>;

namespace {

// Items live here; ids double as names in the expectations.
struct Pool {
    // A deque does not move its elements on push_back. The tree stores these addresses, so a
    // vector that reallocates would leave it with dangling pointers.
    std::deque<Item> items;
    Item *make(int64_t key, int64_t id)
    {
        items.push_back({key, id});
        return &items.back();
    }
};

std::vector<int64_t> g_destroyed;
void note_destroy(void *obj)
{
    g_destroyed.push_back(static_cast<Item *>(obj)->id);
}

// Length 0 makes the tree keep the pointer itself, and no destroy function is given, so the pool
// stays the owner.
tlRB *add_unique(tlRB *t, Item *it, int64_t *added = nullptr, tlRBNode **node = nullptr)
{
    return tlRBAddBuff2(t, it, 0, by_key, nullptr, added, node);
}

TEST(RBTree, UniqueAddsIterateInKeyOrderAndRefuseEquals)
{
    Pool p;
    tlRB *t = nullptr;
    int64_t added = -1;
    for (int64_t k : {5, 3, 8, 1}) {
        t = tlRBAddBuff(t, p.make(k, k), 0, by_key, nullptr, &added);
        EXPECT_EQ(added, 1);
    }
    EXPECT_EQ(ids_forward(t), (Ids{1, 3, 5, 8}));
    EXPECT_EQ(ids_backward(t), (Ids{8, 5, 3, 1}));

    Item *again = p.make(3, 33);
    tlRBNode *node = nullptr;
    // The new item has id 33 but key 3, which is already present. The add reports 0 and hands back
    // the node already in the tree, whose object has id 3.
    EXPECT_EQ(add_unique(t, again, &added, &node), t);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(tlRBCount(t), 4);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(rbtest::id_of(node), 3) << "the equal node found";
    EXPECT_EQ(_tlrbowner(node), t);
    EXPECT_EQ(t->hdr.tmplcode, TLRB_TMPLCODE);
    check_tree(t, by_key);
    tlDestroy(t);
}

TEST(RBTree, SortAddsChainEqualKeysFindGivesNewest)
{
    Pool p;
    tlRB *t = nullptr;
    tlRBNode *n3a = nullptr, *n3b = nullptr, *n3c = nullptr;
    t = tlRBAddSortBuff(t, p.make(1, 1), 0, by_key, nullptr);
    t = tlRBAddSortBuff2(t, p.make(3, 31), 0, by_key, nullptr, &n3a);
    t = tlRBAddSortBuff2(t, p.make(3, 32), 0, by_key, nullptr, &n3b);
    t = tlRBAddSortBuff(t, p.make(4, 4), 0, by_key, nullptr);
    t = tlRBAddSortBuff2(t, p.make(3, 33), 0, by_key, nullptr, &n3c);
    EXPECT_EQ(tlRBCount(t), 5);
    // Equal keys iterate in the order they were added. Node n3a stands in the tree, and 32 and 33
    // hang on its chain.
    EXPECT_EQ(ids_forward(t), (Ids{1, 31, 32, 33, 4}));
    EXPECT_EQ(ids_backward(t), (Ids{4, 33, 32, 31, 1}));

    Item key{3, 0};
    tlRBNode *found = nullptr;
    // Among equal keys a find returns the end of the chain, the newest object, and not the node
    // that stands in the tree.
    EXPECT_EQ(static_cast<Item *>(tlRBFind2(t, &key, &found))->id, 33);
    EXPECT_EQ(found, n3c);

    // n3a carries the chain, so its removal has to promote n3b into the tree with 33 still behind
    // it.
    tlRBDeleteHandle(t, n3a);
    EXPECT_EQ(n3b->member, 0) << "first chain member took the deleted node's place";
    EXPECT_EQ(ids_forward(t), (Ids{1, 32, 33, 4}));
    check_tree(t, by_key);

    tlRBDelete(t, &key); // the newest of the chain
    EXPECT_EQ(ids_forward(t), (Ids{1, 32, 4}));
    // With 33 gone n3b has no chain left, and its chain pointer must be null again.
    EXPECT_EQ(n3b->first, nullptr);
    check_tree(t, by_key);
    tlDestroy(t);
}

TEST(RBTree, BackwardsThroughAChain)
{
    Pool p;
    tlRB *t = nullptr;
    for (auto [k, id] : {std::pair{1, 1}, {2, 21}, {2, 22}, {3, 3}})
        t = tlRBAddSortBuff(t, p.make(k, id), 0, by_key, nullptr);
    // Going backwards, a chain is entered at its newest member: 22 comes first, and the tree node
    // 21 follows it.
    EXPECT_EQ(ids_backward(t), (Ids{3, 22, 21, 1}));
    tlDestroy(t);
}

// Appends and prepends keep insertion order (newest last or first); every delete order empties.
TEST(RBTree, AppendAndPrependOrderAndDeleteInAnyOrder)
{
    struct Case {
        bool prepend;
        Ids order;
    };
    for (const Case &c : {Case{false, {1, 2, 3}}, Case{true, {3, 2, 1}}}) {
        // next_permutation starts from the sorted order and returns false after the last one, so
        // all six delete orders run, each on a new tree.
        Ids del = {0, 1, 2};
        do {
            Pool p;
            tlRB *t = nullptr;
            tlRBNode *nodes[3];
            for (int i = 0; i < 3; ++i) {
                // The keys fall, 100, 99, 98, while the ids rise. Ordering by key would give ids
                // 3, 2, 1, so the 1, 2, 3 expected for appends can only come from insertion order.
                Item *it = p.make(100 - i, i + 1); // keys play no part
                t = c.prepend ? tlRBPrependBuff2(t, it, 0, nullptr, &nodes[i])
                              : tlRBAppend2(t, it, &nodes[i]);
            }
            ASSERT_EQ(ids_forward(t), c.order);
            for (int i : del) {
                tlRBDeleteHandle(t, nodes[i]);
                // No compare function was passed in, so the check uses the one stored in the tree.
                check_tree(t, t->cmp);
            }
            // Deleting the last node leaves an empty tree object behind, which still has to be
            // destroyed.
            EXPECT_EQ(t->root, nullptr);
            EXPECT_EQ(tlRBCount(t), 0);
            tlDestroy(t);
        } while (std::next_permutation(del.begin(), del.end()));
    }
}

TEST(RBTree, PrivateCopiesWithoutCompareKeepInsertionOrder)
{
    int64_t vals[] = {7, 7, 2, 9};
    tlRB *t = nullptr;
    int64_t added = 0;
    for (int64_t &v : vals) {
        // Without a compare function nothing counts as equal, so the second 7 is added too.
        t = tlRBAddBuff(t, &v, sizeof v, nullptr, note_destroy, &added);
        EXPECT_EQ(added, 1);
    }
    vals[0] = -1; // the tree holds copies
    std::vector<int64_t> seen;
    tlRBNode *n = nullptr;
    for (void *o = tlRBFirst(t, &n); o; o = tlRBNext(&n)) {
        // The stored object must lie outside the array vals, which shows that it is a copy.
        EXPECT_TRUE(o < (void *)vals || o >= (void *)(vals + 4));
        seen.push_back(*static_cast<int64_t *>(o));
    }
    EXPECT_EQ(seen, (Ids{7, 7, 2, 9}));
    g_destroyed.clear();
    tlDestroy(t); // copies freed, the given destroy function never runs
    EXPECT_TRUE(g_destroyed.empty());
}

TEST(RBTree, PointerCompareOrdersByAddressHighestFirst)
{
    Item items[3] = {{0, 0}, {0, 1}, {0, 2}};
    tlRB *t = nullptr;
    for (int i : {1, 0, 2})
        t = tlRBAdd(t, &items[i]);
    // The same address again is a duplicate, so the count stays 3. Array elements have rising
    // addresses, and the order is highest first: 2, 1, 0.
    t = tlRBAdd(t, &items[1]);
    EXPECT_EQ(tlRBCount(t), 3);
    EXPECT_EQ(ids_forward(t), (Ids{2, 1, 0}));
    EXPECT_EQ(tlRBFind(t, &items[0]), &items[0]);
    Item copy = items[0];
    EXPECT_EQ(tlRBFind(t, &copy), nullptr) << "identity, not equal contents";
    tlDestroy(t);
}

TEST(RBTree, TwoChildDeleteRelinksSuccessorWithItsChain)
{
    Pool p;
    tlRB *t = nullptr;
    // Eight slots leave index 0 unused, so node[k] belongs to key k.
    std::vector<tlRBNode *> node(8);
    for (int64_t k = 1; k <= 7; ++k)
        t = tlRBAddSortBuff2(t, p.make(k, 10 * k), 0, by_key, nullptr, &node[k]);
    // The successor of a node with two children: give it a chain.
    tlRBNode *victim = t->root;
    ASSERT_TRUE(victim->left && victim->right);
    // The in-order successor is the leftmost node of the right subtree.
    tlRBNode *succ = victim->right;
    while (succ->left)
        succ = succ->left;
    int64_t sk = static_cast<Item *>(succ->obj)->key;
    tlRBNode *m1 = nullptr, *m2 = nullptr;
    // Two more objects with the successor's key become its chain, which must come along when the
    // node moves.
    t = tlRBAddSortBuff2(t, p.make(sk, 10 * sk + 1), 0, by_key, nullptr, &m1);
    t = tlRBAddSortBuff2(t, p.make(sk, 10 * sk + 2), 0, by_key, nullptr, &m2);
    Item *succ_obj = static_cast<Item *>(succ->obj);

    int64_t vk = static_cast<Item *>(victim->obj)->key;
    tlRBDeleteHandle(t, victim);
    check_tree(t, by_key);
    // The successor is moved by relinking the node, not by copying its object into the victim.
    // Node pointers held by callers thus keep naming the same objects.
    EXPECT_EQ(succ->obj, succ_obj) << "the successor node keeps its own object";
    EXPECT_EQ(succ->first, m1);
    EXPECT_EQ(succ->last, m2);
    // Builds the expected order without the victim and with the successor's chain behind it. For
    // instance, victim key 2 and successor key 3 would give 10, 30, 31, 32, 40, 50, 60, 70.
    Ids expect;
    for (int64_t k = 1; k <= 7; ++k) {
        if (k == vk)
            continue;
        expect.push_back(10 * k);
        if (k == sk) {
            expect.push_back(10 * k + 1);
            expect.push_back(10 * k + 2);
        }
    }
    EXPECT_EQ(ids_forward(t), expect);
    tlDestroy(t);
}

TEST(RBTree, EmptyAndNullArguments)
{
    // The value 0x1 is never followed. It is there to show that the call overwrites the node
    // pointer with null even when there is no tree.
    tlRBNode *n = reinterpret_cast<tlRBNode *>(0x1);
    EXPECT_EQ(tlRBFirst(nullptr, &n), nullptr);
    EXPECT_EQ(n, nullptr);
    n = reinterpret_cast<tlRBNode *>(0x1);
    EXPECT_EQ(tlRBLast(nullptr, &n), nullptr);
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(tlRBFirst(nullptr, nullptr), nullptr);
    EXPECT_EQ(tlRBNext(nullptr), nullptr);
    EXPECT_EQ(tlRBPrev(nullptr), nullptr);
    n = nullptr;
    EXPECT_EQ(tlRBNext(&n), nullptr);
    EXPECT_EQ(tlRBCount(nullptr), 0);
    EXPECT_EQ(tlRBFind(nullptr, &n), nullptr);
    EXPECT_EQ(tlRBAdd(nullptr, nullptr), nullptr);
    tlRBDelete(nullptr, &n);

    Pool p;
    Item *it = p.make(1, 1);
    tlRB *t = tlRBAddSortBuff2(nullptr, it, 0, by_key, nullptr, &n);
    tlRBDeleteHandle(nullptr, n); // no tree: nothing happens
    EXPECT_EQ(tlRBCount(t), 1);
    EXPECT_EQ(tlRBFind(t, nullptr), nullptr);
    // The starting value 7 tells a written 0 from an untouched variable.
    int64_t added = 7;
    EXPECT_EQ(tlRBAddBuff(t, nullptr, 0, by_key, nullptr, &added), t);
    EXPECT_EQ(added, 0);
    tlRBDeleteHandle(t, nullptr);
    tlRBDeleteHandle(t, n);
    EXPECT_EQ(tlRBCount(t), 0);
    EXPECT_EQ(tlRBFirst(t, &n), nullptr);
    EXPECT_EQ(n, nullptr);
    tlRBDelete(t, it); // absent: nothing
    tlDestroy(t);

    // The node-level functions take the address of the root pointer. Without it, or without a
    // compare function in this mode, the add does nothing and returns null.
    EXPECT_EQ(_tlrbaddfind(nullptr, it, 0, by_key, nullptr, nullptr, 0), nullptr);
    tlRBNode *root = nullptr;
    EXPECT_EQ(_tlrbaddfind(&root, it, 0, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(_tlrbfind(nullptr, it, by_key), nullptr);
    EXPECT_EQ(_tlrbdelete(nullptr, n), 0);
    EXPECT_EQ(_tlrbdelete(&root, nullptr), 0);
    EXPECT_EQ(_tlrbobj(nullptr), nullptr);
    EXPECT_EQ(_tlrbowner(nullptr), nullptr);
    EXPECT_EQ(_tlrbfirst(nullptr), nullptr);
    EXPECT_EQ(_tlrblast(nullptr), nullptr);
}

// A copy that cannot be allocated adds nothing and says so.
TEST(RBTree, FailedCopyReportsNotAdded)
{
    // No allocation of 2 to the power 62 bytes can succeed, so making the private copy fails.
    const int64_t huge = INT64_C(1) << 62;
    Pool p;
    tlRBNode *n = reinterpret_cast<tlRBNode *>(0x1);
    int64_t added = 7;
    // The tree object is created even though the add fails. The result is an empty tree that the
    // caller must keep and destroy.
    tlRB *t = tlRBAddBuff2(nullptr, p.make(1, 1), huge, by_key, nullptr, &added, &n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(tlRBCount(t), 0);
    t = tlRBAddSortBuff2(t, p.make(2, 2), 0, by_key, nullptr, &n);
    // This time an equal key is present and n still holds the node of the previous add. The
    // failure must clear n and leave the chain alone.
    t = tlRBAddSortBuff2(t, p.make(2, 3), huge, by_key, nullptr, &n);
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(tlRBCount(t), 1);
    check_tree(t, by_key);
    tlDestroy(t);
}

// Destroy: right subtree, left subtree, then the node's object and its chain, first to last.
TEST(RBTree, DestroyRunsEveryObjectDestroyOnceInOrder)
{
    Pool p;
    tlRB *t = nullptr;
    for (auto [k, id] : {std::pair{2, 20}, {1, 10}, {3, 30}, {2, 21}, {2, 22}})
        t = tlRBAddSortBuff(t, p.make(k, id), 0, by_key, note_destroy);
    g_destroyed.clear();
    tlRBNode *n = nullptr;
    Item key{1, 0};
    tlRBFind2(t, &key, &n);
    // Deleting one node runs the destroy function for its object at once, and that object must not
    // turn up again when the tree is destroyed.
    tlRBDeleteHandle(t, n);
    EXPECT_EQ(g_destroyed, (Ids{10}));
    g_destroyed.clear();
    tlDestroy(t);
    // Key 3 is the right subtree and the left one is already gone, so 30 is followed by 20 and its
    // chain, 21 and 22.
    EXPECT_EQ(g_destroyed, (Ids{30, 20, 21, 22}));
}

TEST(RBTree, ReplaceKeepsNodeAndHandsOldObjectToFn)
{
    Pool p;
    tlRB *t = nullptr;
    tlRBNode *n = nullptr;
    t = tlRBAddSortBuff(t, p.make(1, 1), 0, by_key, nullptr);
    t = tlRBAddSortBuff2(t, p.make(2, 2), 0, by_key, nullptr, &n);
    Item *fresh = p.make(2, 99);
    g_destroyed.clear();
    // The second argument is the search key and the third the new object. Here fresh serves as
    // both: its key 2 finds the node with id 2, whose old object goes to the function.
    tlRBReplace(t, fresh, fresh, note_destroy);
    EXPECT_EQ(g_destroyed, (Ids{2}));
    EXPECT_EQ(n->obj, fresh);
    Item *other = p.make(2, 100);
    // At node level the node is given directly. With a null function the old object is just let
    // go, and the pool still owns it.
    _tlrbreplace(&t->root, n, other, nullptr);
    EXPECT_EQ(_tlrbobj(n), other);
    Item missing{5, 0};
    tlRBReplace(t, &missing, fresh, note_destroy); // absent: nothing
    EXPECT_EQ(g_destroyed.size(), 1u);
    // The object the node already holds is kept, not destroyed under the tree.
    tlRBReplace(t, other, other, note_destroy);
    EXPECT_EQ(g_destroyed.size(), 1u);
    EXPECT_EQ(tlRBFind(t, other), other);
    tlDestroy(t);
}

// A key of another type than the objects, with its own compare function.
int64_t raw_key_compare(void *key, void *obj)
{
    int64_t k = *static_cast<int64_t *>(key);
    int64_t o = static_cast<Item *>(obj)->key;
    // The result is positive when the key belongs before the object, so 1 for a smaller key means
    // ascending order. It has to agree with the order by_key built, or the search would take the
    // wrong branch.
    return k < o ? 1 : (k > o ? -1 : 0);
}

TEST(RBTree, FindWithGivenCompare)
{
    Pool p;
    tlRB *t = nullptr;
    for (int64_t k : {4, 2, 6})
        t = add_unique(t, p.make(k, k));
    int64_t key = 6;
    tlRBNode *n = nullptr;
    EXPECT_EQ(static_cast<Item *>(tlRBFindxtcomp(t, &key, raw_key_compare))->id, 6);
    EXPECT_EQ(static_cast<Item *>(tlRBFindxtcomp2(t, &key, &n, raw_key_compare))->id, 6);
    EXPECT_EQ(rbtest::id_of(n), 6);
    // Key 5 falls between 4 and 6. The miss must also reset n, which still holds the node for 6.
    key = 5;
    EXPECT_EQ(tlRBFindxtcomp2(t, &key, &n, raw_key_compare), nullptr);
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(_tlrbfind(t->root, &key, raw_key_compare), nullptr);
    tlDestroy(t);
}

// One step of the fold: the returned value is the accumulator for the next node, so the same list
// is handed on.
void *collect(void *acc, tlRBNode *node)
{
    static_cast<Ids *>(acc)->push_back(rbtest::id_of(node));
    return acc;
}

TEST(RBTree, FoldVisitsTreeNodesInOrderSkippingChains)
{
    Pool p;
    tlRB *t = nullptr;
    for (auto [k, id] : {std::pair{5, 5}, {1, 1}, {9, 9}, {5, 51}, {3, 3}, {7, 7}})
        t = tlRBAddSortBuff(t, p.make(k, id), 0, by_key, nullptr);
    Ids seen;
    EXPECT_EQ(_tlrblinlist(t->root, &seen, collect), &seen);
    // Id 51 is missing because it sits on the chain of the node with id 5, and the fold visits
    // tree nodes only.
    EXPECT_EQ(seen, (Ids{1, 3, 5, 7, 9}));
    EXPECT_EQ(_tlrblinlist(nullptr, &seen, collect), &seen);
    EXPECT_EQ(_tlrblinlist(t->root, &seen, nullptr), &seen);
    tlDestroy(t);
}

// The diagnostics on hand-made trees: a red-red pair, and unequal black heights.
TEST(RBTree, DiagnosticsFlagBrokenTrees)
{
    // Zero initialisation makes black nodes without links. Colour 1 is red, so b and its child c
    // form the forbidden pair.
    tlRBNode a{}, b{}, c{};
    a.left = &b;
    b.parent = &a;
    b.colour = 1;
    b.left = &c;
    c.parent = &b;
    c.colour = 1;
    EXPECT_EQ(_tlrbchkredviol(&a), 1);
    int64_t lo = 0, hi = 0;
    // lo and hi receive the smallest and largest number of black nodes on a way down. Only a is
    // black here, so both are 1.
    _tlrbblkheight(&a, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 1);

    c.colour = 0;
    tlRBNode d{};
    a.right = &d;
    d.parent = &a;
    EXPECT_EQ(_tlrbchkredviol(&a), 0);
    lo = hi = 0;
    _tlrbblkheight(&a, &lo, &hi);
    // The way to c passes the black nodes a and c, and the way to d passes a and d, so both counts
    // are 2. The missing right child of the red b does not lower the minimum.
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 2);
    d.colour = 1;
    // Both start from 0 again so that the previous result cannot carry over. With d red the way to
    // it counts only a, which gives 1 against 2 on the way to c.
    lo = hi = 0;
    _tlrbblkheight(&a, &lo, &hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
}

} // namespace
