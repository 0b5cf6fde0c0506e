/*
 * Runs the search-array list templates on a plain doubly linked chain, where the links are the
 * truth and the array is a cache for binary search. Callbacks give the templates access to the
 * nodes, and a small harness holds the ends, the count and the array, so a test can edit the chain
 * and then walk it to compare. A delete leaves the array stale until a search sees that the counts
 * differ and rebuilds it, while an insert without a comparison drops it at once. Fixed cases pin
 * these rules down, and a random run compares the results with std::multiset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "tllsttmpl.h"

namespace {

// A bare doubly linked structure driven through the template's callbacks.
struct Node {
    Node *prev;
    Node *next;
    int64_t key;
};

Node *node(void *e) { return static_cast<Node *>(e); }
void *n_next(void *e) { return node(e)->next; }
void *n_prev(void *e) { return node(e)->prev; }
void n_putprev(void *e, void *p)
{
    if (e)
        node(e)->prev = node(p);
}
void n_putnext(void *e, void *n)
{
    if (e)
        node(e)->next = node(n);
}
// Ascending keys from the front.
int64_t n_cmp(void *a, void *b)
{
    // The sign is the reverse of the usual one: a positive result means that a belongs before b.
    // Keys 2 and 5 give 1, 5 and 2 give -1. Comparing instead of subtracting avoids overflow for
    // distant keys.
    const int64_t x = node(a)->key, y = node(b)->key;
    return x < y ? 1 : (x > y ? -1 : 0);
}
void *n_fail(void *, int64_t) { return nullptr; }

// The template calls share this state: they receive the addresses of the ends, the count and the
// array and update them in place. Nodes belong to pool for the whole life of the chain, so one
// that was removed, or refused as a duplicate, can still be read.
struct Chain {
    void *first = nullptr;
    void *last = nullptr;
    int64_t count = 0;
    tlListBinArray *array = nullptr;
    std::vector<std::unique_ptr<Node>> pool;

    ~Chain() { __tlListTmplDestroyBinArray(&array); }

    Node *make(int64_t key)
    {
        pool.push_back(std::make_unique<Node>(Node{nullptr, nullptr, key}));
        return pool.back().get();
    }
    // Insertion (added given, so not a find-only call).
    Node *add(int64_t key, int64_t dups, int64_t *added)
    {
        int64_t local = 0;
        if (!added)
            added = &local;
        // The node is made before the search. When dups is 0 and the key exists, the existing node
        // comes back and the new one stays unlinked in pool.
        return node(__tlListTmplAddFindBin(&first, &last, make(key), &count, 0, added, dups,
                                           n_next, n_prev, n_putprev, n_putnext, n_cmp, nullptr,
                                           nullptr, &array));
    }
    Node *find(int64_t key)
    {
        // The probe can live on the stack because a find never links it. Passing count lets the
        // search notice an array that no longer matches.
        Node probe = {nullptr, nullptr, key};
        return node(__tlListTmplFind(first, &probe, &count, nullptr, n_cmp, n_next, n_prev, 1,
                                     &array));
    }
    void remove(Node *e)
    {
        // This call is not given the array, so a current array is left one element too long, with
        // e still in it.
        __tlListTmplDelete(&first, &last, e, &count, n_next, n_prev, n_putprev, n_putnext,
                           nullptr, nullptr);
    }
    std::vector<int64_t> keys() const
    {
        std::vector<int64_t> out;
        for (Node *e = node(first); e; e = e->next)
            out.push_back(e->key);
        return out;
    }
    // Links, ends, count, and the array (when present and current) agree with a walk.
    void check() const
    {
        // A failed assertion returns from this function only, so a caller that must stop has to
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        std::vector<Node *> walk;
        Node *prev = nullptr;
        for (Node *e = node(first); e; e = e->next) {
            ASSERT_EQ(e->prev, prev);
            walk.push_back(e);
            prev = e;
        }
        ASSERT_EQ(last, prev);
        ASSERT_EQ(count, static_cast<int64_t>(walk.size()));
        // Differing counts are a legal state after a delete, so the items are compared only when
        // the counts agree.
        if (array && array->count == count) {
            ASSERT_GE(array->capacity, 2);
            ASSERT_LT(array->count, array->capacity);
            for (size_t i = 0; i < walk.size(); ++i)
                ASSERT_EQ(array->items[i], walk[i]);
        }
    }
};

// The capacity doubles as soon as the count would reach it: the second insert takes 2 to 4, the
// fourth 4 to 8 and the eighth 8 to 16. One slot therefore stays free.
TEST(SearchArray, TenInsertsDoubleTheCapacityToSixteen)
{
    Chain c;
    std::vector<int64_t> keys = {7, 2, 9, 0, 5, 3, 8, 1, 6, 4};
    std::vector<int64_t> capacities;
    for (int64_t k : keys) {
        int64_t added = 0;
        ASSERT_NE(c.add(k, 0, &added), nullptr);
        EXPECT_EQ(added, 1);
        capacities.push_back(c.array->capacity);
        EXPECT_EQ(c.array->lastfound, -1);
    }
    EXPECT_EQ(capacities, (std::vector<int64_t>{2, 4, 4, 8, 8, 8, 8, 16, 16, 16}));
    EXPECT_EQ(c.array->count, 10);
    EXPECT_EQ(c.keys(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(node(c.first)->key, 0);
    EXPECT_EQ(node(c.last)->key, 9);
    c.check();
}

TEST(SearchArray, RebuildAfterDeleteHoldsCountPlusTen)
{
    Chain c;
    for (int64_t k : {1, 2, 3, 4})
        c.add(k, 0, nullptr);
    c.remove(node(c.first));
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.array->count, 4); // stale until the next search
    Node *found = c.find(3);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->key, 3);
    // A rebuild sizes the array from the current count, 3 + 10, and not by doubling.
    EXPECT_EQ(c.array->capacity, 13);
    EXPECT_EQ(c.array->count, 3);
    c.check();
}

TEST(SearchArray, MissingKeyMovesOnlyTheLastFoundIndex)
{
    Chain c;
    for (int64_t k : {1, 3, 5})
        c.add(k, 0, nullptr);
    tlListBinArray *before = c.array;
    EXPECT_EQ(c.find(4), nullptr);
    EXPECT_EQ(c.array, before);
    // A miss still leaves an index here, where the inserts had set -1, so a non-negative value is
    // no proof that the key was found.
    EXPECT_GE(c.array->lastfound, 0);
    EXPECT_EQ(c.keys(), (std::vector<int64_t>{1, 3, 5}));
    c.check();
    // A find on an empty structure changes nothing either.
    Chain empty;
    EXPECT_EQ(empty.find(1), nullptr);
    EXPECT_EQ(empty.first, nullptr);
    EXPECT_EQ(empty.array, nullptr);
}

TEST(SearchArray, EqualProbeFoundOrPlacedAfterTheProbedOne)
{
    Chain c;
    for (int64_t k : {1, 2, 3})
        c.add(k, 0, nullptr);
    Node *two = c.find(2);
    int64_t added = -1;
    EXPECT_EQ(c.add(2, 0, &added), two);
    EXPECT_EQ(added, 0);
    // With dups at 1 the equal key is linked directly behind the node that the search hit, not in
    // front of it.
    Node *dup = c.add(2, 1, &added);
    EXPECT_EQ(added, 1);
    ASSERT_NE(dup, two);
    EXPECT_EQ(two->next, dup);
    EXPECT_EQ(c.keys(), (std::vector<int64_t>{1, 2, 2, 3}));
    c.check();
}

TEST(SearchArray, FailedAllocationAddsNothing)
{
    Chain c;
    c.add(1, 0, nullptr);
    int64_t added = -1;
    Node probe = {nullptr, nullptr, 2};
    // The allocator callback returns null, and that has to end the call before any link or count
    // changes.
    void *got = __tlListTmplAddFindBin(&c.first, &c.last, &probe, &c.count, 8, &added, 0, n_next,
                                       n_prev, n_putprev, n_putnext, n_cmp, nullptr, n_fail,
                                       &c.array);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(added, 0);
    got = __tlListTmplAddFind(&c.first, &c.last, &probe, &c.count, 8, &added, 0, n_next, n_prev,
                              n_putprev, n_putnext, nullptr, nullptr, n_fail, 1, &c.array);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(c.keys(), (std::vector<int64_t>{1}));
    c.check();
}

TEST(SearchArray, UnsortedInsertLinksAtAnEndAndDropsTheArray)
{
    Chain c;
    for (int64_t k : {5, 6})
        c.add(k, 0, nullptr);
    ASSERT_NE(c.array, nullptr);
    struct Case {
        int64_t key, append;
    } cases[] = {{9, 1}, {0, 0}, {7, 1}};
    for (const Case &k : cases) {
        int64_t added = 0;
        // Without a comparison function the keys are not looked at and append picks the end. The
        // chain goes from 5 6 to 5 6 9, then 0 5 6 9, then 0 5 6 9 7, which is no longer sorted.
        void *got = __tlListTmplAddFind(&c.first, &c.last, c.make(k.key), &c.count, 0, &added, 0,
                                        n_next, n_prev, n_putprev, n_putnext, nullptr, nullptr,
                                        nullptr, k.append, &c.array);
        EXPECT_NE(got, nullptr);
        EXPECT_EQ(added, 1);
        EXPECT_EQ(c.array, nullptr);
    }
    EXPECT_EQ(c.keys(), (std::vector<int64_t>{0, 5, 6, 9, 7}));
    c.check();
    // Into an empty structure it becomes the only element.
    Chain e;
    __tlListTmplAddFind(&e.first, &e.last, e.make(3), &e.count, 0, nullptr, 0, n_next, n_prev,
                        n_putprev, n_putnext, nullptr, nullptr, nullptr, 0, &e.array);
    EXPECT_EQ(e.first, e.last);
    e.check();
}

// A delete and an unsorted insert leave the count where the array had it: the array must have
// been dropped, or the next search would read the deleted element.
TEST(SearchArray, DeleteThenUnsortedInsertRebuildsTheArray)
{
    Chain c;
    for (int64_t k : {1, 2, 3, 4})
        c.add(k, 0, nullptr);
    // The array holds 4 items here. The delete brings the count to 3 and the insert back to 4, so
    // comparing counts could not reveal a stale array.
    Node *gone = c.find(2);
    c.remove(gone);
    gone->key = 1000; // as if freed: a stale array would find it by this key
    __tlListTmplAddFind(&c.first, &c.last, c.make(0), &c.count, 0, nullptr, 0, n_next, n_prev,
                        n_putprev, n_putnext, nullptr, nullptr, nullptr, 0, &c.array);
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(c.find(1000), nullptr);
    for (int64_t k : {0, 1, 3, 4})
        EXPECT_NE(c.find(k), nullptr) << k;
    c.check();
}

TEST(SearchArray, LastFoundItemEditing)
{
    Chain c;
    for (int64_t k : {1, 2, 3})
        c.add(k, 0, nullptr);

    // Right after an insertion there is no last-found item: the array goes.
    __tlListTmplDelBinArrayLastFoundItem(&c.array, nullptr);
    EXPECT_EQ(c.array, nullptr);

    // The order matters: the find sets the last-found index, the delete unlinks the node, and then
    // the edit takes that entry out of the array. Both counts end at 2, so check compares the
    // items too.
    Node *two = c.find(2);
    c.remove(two);
    __tlListTmplDelBinArrayLastFoundItem(&c.array, two);
    ASSERT_NE(c.array, nullptr);
    EXPECT_EQ(c.array->count, 2);
    c.check();

    // Replacing checks the item at the last-found index.
    Node *three = c.find(3);
    // The index points at three, but two is named as the old item, so the mismatch drops the array
    // instead of overwriting the entry.
    __tlListTmplReplaceBinArrayLastFoundItem(&c.array, two, three);
    EXPECT_EQ(c.array, nullptr);
    three = c.find(3);
    __tlListTmplReplaceBinArrayLastFoundItem(&c.array, three, three);
    ASSERT_NE(c.array, nullptr);
    EXPECT_EQ(c.array->items[1], three);

    // Removing the wrong element, or the only one, drops the array.
    c.find(1);
    __tlListTmplDelBinArrayLastFoundItem(&c.array, three);
    EXPECT_EQ(c.array, nullptr);
    Chain one;
    one.add(1, 0, nullptr);
    one.find(1);
    __tlListTmplDelBinArrayLastFoundItem(&one.array, nullptr);
    EXPECT_EQ(one.array, nullptr);

    tlListBinArray *none = nullptr;
    __tlListTmplDestroyBinArray(&none);
    __tlListTmplDestroyBinArray(nullptr);
    __tlListTmplDelBinArrayLastFoundItem(nullptr, nullptr);
    __tlListTmplReplaceBinArrayLastFoundItem(nullptr, nullptr, nullptr);
}

TEST(SearchArray, LinearFindReturnsTheFirstEqual)
{
    Chain c;
    for (int64_t k : {4, 4, 2})
        c.add(k, 1, nullptr);
    // The chain is 2 4 4, so the first equal node is the second one. Without a count or an array,
    // walking the links is the only way to find it.
    Node probe = {nullptr, nullptr, 4};
    Node *got = node(__tlListTmplFind(c.first, &probe, nullptr, nullptr, n_cmp, n_next, n_prev, 0,
                                      nullptr));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, node(c.first)->next);
    probe.key = 3;
    EXPECT_EQ(__tlListTmplFind(c.first, &probe, nullptr, nullptr, n_cmp, n_next, n_prev, 0,
                               nullptr),
              nullptr);
}

// Random inserts (with and without duplicates), finds and deletes against std::multiset, both
// through the array and by walking; deletes either drop the array through the count or edit it
// at the last-found index.
TEST(SearchArray, RandomOperationsMatchMultiset)
{
    for (int use_array = 0; use_array < 2; ++use_array) {
        for (unsigned seed = 1; seed <= 15; ++seed) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " array " << use_array);
            std::mt19937_64 rng(seed);
            std::multiset<int64_t> oracle;
            Chain c;
            tlListBinArray **arr = use_array ? &c.array : nullptr;
            for (int step = 0; step < 500; ++step) {
                const int64_t key = static_cast<int64_t>(rng() % 50);
                Node probe = {nullptr, nullptr, key};
                // 0 inserts unless the key exists, 1 inserts regardless, 2 only finds, 3 also
                // deletes, and 4 deletes and edits the array. For inserts the value doubles as the
                // dups argument.
                const unsigned op = rng() % 5;
                if (op <= 1) {
                    int64_t added = -1;
                    Node *e = node(__tlListTmplAddFindBin(
                        &c.first, &c.last, c.make(key), &c.count, 0, &added, op, n_next, n_prev,
                        n_putprev, n_putnext, n_cmp, nullptr, nullptr, arr));
                    ASSERT_NE(e, nullptr);
                    ASSERT_EQ(e->key, key);
                    // Has to run before the oracle is updated, since the new key would be counted
                    // afterwards.
                    ASSERT_EQ(added, (op == 1 || !oracle.count(key)) ? 1 : 0);
                    if (added)
                        oracle.insert(key);
                } else {
                    Node *e = node(__tlListTmplFind(c.first, &probe, &c.count, nullptr, n_cmp,
                                                    n_next, n_prev, 1, arr));
                    ASSERT_EQ(e != nullptr, oracle.count(key) > 0);
                    if (e && op >= 3) {
                        ASSERT_EQ(e->key, key);
                        c.remove(e);
                        // Relies on the find above having left its index at e. In the pass without
                        // an array c.array is null and nothing is edited.
                        if (op == 4)
                            __tlListTmplDelBinArrayLastFoundItem(&c.array, e);
                        // Erasing by iterator removes one entry; erasing by key would take every
                        // duplicate.
                        oracle.erase(oracle.find(key));
                    }
                }
                ASSERT_EQ(c.keys(), std::vector<int64_t>(oracle.begin(), oracle.end()));
                ASSERT_NO_FATAL_FAILURE(c.check());
            }
        }
    }
}

} // namespace
