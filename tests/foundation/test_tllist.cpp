/*
 * Exercises a doubly linked list that keeps objects by pointer or as private copies, in sorted,
 * address or plain insertion order. The first add creates the list, so callers must store the
 * returned pointer or pass the address of their own. A handle marks an object's place and is used
 * to step, delete and replace. The tests read the order back with keys_of and compare the links
 * with the count through check_links; the last one runs random operations beside a std::multiset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "tllist.h"
#include "tllist_cxx.h"
#include "tlmem.h"

namespace {

// `key` decides the order; `id` tells apart objects whose keys are equal.
struct Item {
    int64_t key;
    int64_t id;
};

// Ascending keys from the front: positive when a's key is the smaller.
int64_t by_key(void *a, void *b)
{
    const int64_t x = static_cast<Item *>(a)->key, y = static_cast<Item *>(b)->key;
    // A positive result puts a nearer the front: key 1 against key 2 gives 1. Comparing instead of
    // subtracting cannot overflow.
    return x < y ? 1 : (x > y ? -1 : 0);
}

// Shared by the tests that count destroyed objects, so each of them sets it to 0 before use.
int g_destroyed = 0;
// Counts without freeing, which suits the objects used with it, as they live on the stack.
void count_destroy(void *) { ++g_destroyed; }

std::vector<int64_t> keys_of(tlList *list)
{
    std::vector<int64_t> out;
    // The handle carries the position from one call to the next. A null list gives a null first
    // object, and so an empty result.
    tlListHandle *h = nullptr;
    for (void *o = tlListFirst(list, &h); o; o = tlListNext(&h))
        out.push_back(static_cast<Item *>(o)->key);
    return out;
}

// Links, ends and count agree with a walk in both directions.
void check_links(tlList *list)
{
    int64_t n = 0;
    tlListHandle *prev = nullptr;
    for (tlListHandle *h = _tlListFirstHandle(list); h; h = _tlListNextHandle(h)) {
        // A failed ASSERT only leaves this function, so a caller that must stop as well has to
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(_tlListPrevHandle(h), prev);
        ASSERT_NE(_tlListObjInHandle(h), nullptr);
        prev = h;
        ++n;
    }
    // After the walk `prev` is the last handle seen, or null for an empty list, and must be what
    // the list holds as its end.
    ASSERT_EQ(_tlListLastHandle(list), prev);
    ASSERT_EQ(tlListCount(list), n);
}

// Destroys the list at the end of the scope, also when an ASSERT returns early. The tests declare
// it after the objects that the list points to, so the list goes first.
struct Owned {
    tlList *list = nullptr;
    ~Owned() { tlDestroy(list); }
};

TEST(List, SortedAddOrdersAndRefusesEquals)
{
    Item items[] = {{3, 0}, {1, 1}, {2, 2}, {2, 3}};
    Owned l;
    int64_t added = -1;
    for (int i = 0; i < 3; ++i) {
        // A size of 0 stores the caller's pointer and makes no copy. The result is assigned back
        // because the first call starts from null and creates the list.
        l.list = tlListAddBuff(l.list, &items[i], 0, by_key, nullptr, &added);
        EXPECT_EQ(added, 1);
    }
    EXPECT_EQ(keys_of(l.list), (std::vector<int64_t>{1, 2, 3}));
    tlListHandle *h = nullptr;
    tlListFirst(l.list, &h);
    tlListNext(&h);
    tlListNext(&h);
    // From the third object there is no next: the call returns null and clears the handle as well.
    EXPECT_EQ(tlListNext(&h), nullptr);
    EXPECT_EQ(h, nullptr);

    // An equal key is refused and the handle of the one present comes back.
    tlListHandle *present = _tlListHandleAdd(&l.list, &items[3], 0, nullptr, nullptr, &added);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(_tlListObjInHandle(present), &items[2]);
    EXPECT_EQ(tlListCount(l.list), 3);

    // The Sort form keeps it, next to the other 2.
    l.list = tlListAddSortBuff(l.list, &items[3], 0, nullptr, nullptr);
    EXPECT_EQ(keys_of(l.list), (std::vector<int64_t>{1, 2, 2, 3}));
    EXPECT_EQ(_tlListCompareFunc(l.list), &by_key);
    check_links(l.list);
}

TEST(List, SortAddKeepsEveryEqualObject)
{
    Item items[] = {{5, 0}, {5, 1}, {5, 2}};
    Owned l;
    for (Item &it : items)
        l.list = tlListAddSortBuff(l.list, &it, 0, by_key, nullptr);
    EXPECT_EQ(tlListCount(l.list), 3);
    // The order among equal objects is left open, so the pointers are collected in a set and only
    // their number is checked.
    std::set<void *> seen;
    tlListHandle *h = nullptr;
    for (void *o = tlListFirst(l.list, &h); o; o = tlListNext(&h))
        seen.insert(o);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(List, PointerAddRunsFromHighestAddress)
{
    Item items[3] = {};
    Owned l;
    // Without a compare function tlListAdd sorts by address. Adding items[0] a second time is
    // refused, which is why the count below is 3 after four calls.
    l.list = tlListAdd(l.list, &items[1]);
    l.list = tlListAdd(l.list, &items[0]);
    l.list = tlListAdd(l.list, &items[2]);
    l.list = tlListAdd(l.list, &items[0]);
    tlListHandle *h = nullptr;
    EXPECT_EQ(tlListFirst(l.list, &h), &items[2]);
    EXPECT_EQ(tlListNext(&h), &items[1]);
    EXPECT_EQ(tlListNext(&h), &items[0]);
    EXPECT_EQ(tlListCount(l.list), 3);
    EXPECT_EQ(tlListFind(l.list, &items[1]), &items[1]);
    // The higher address gives 1, the same sign that means nearer the front in by_key.
    EXPECT_EQ(tlListPtrCompare(&items[1], &items[0]), 1);
    EXPECT_EQ(tlListPtrCompare(&items[0], &items[1]), -1);
    EXPECT_EQ(tlListPtrCompare(&items[0], &items[0]), 0);
}

TEST(List, PrivateCopiesAreFreedByTheList)
{
    Item items[] = {{2, 7}, {1, 8}};
    Owned l;
    for (Item &it : items)
        l.list = tlListAddBuff(l.list, &it, sizeof(Item), by_key, nullptr, nullptr);
    // No destroy function was given, so the list uses tlfree for its copies.
    EXPECT_EQ(_tlListObjDestroyFunc(l.list), &tlfree);
    tlListHandle *h = nullptr;
    Item *first = static_cast<Item *>(tlListFirst(l.list, &h));
    EXPECT_NE(first, &items[1]);
    EXPECT_EQ(first->key, 1);
    EXPECT_EQ(first->id, 8);
    first->id = 99; // the caller's object is separate
    EXPECT_EQ(items[1].id, 8);
    // Finding by an equal key finds the copy; the identity find of an unordered list does not.
    Item key = {2, 0};
    // Only the key is compared: the probe has id 0 and still finds the copy with id 7.
    EXPECT_EQ(static_cast<Item *>(tlListFind(l.list, &key))->id, 7);
}

TEST(List, UnorderedFindIsByIdentity)
{
    Item a = {4, 0}, copy = {4, 0};
    Owned l;
    // Appending sets no compare function, so a plain find matches the pointer and not the content.
    l.list = tlListAppend(l.list, &a);
    EXPECT_EQ(_tlListCompareFunc(l.list), nullptr);
    EXPECT_EQ(tlListFind(l.list, &a), &a);
    EXPECT_EQ(tlListFind(l.list, &copy), nullptr);
    // The same rule at handle level: an equal key counts only when a compare function is passed,
    // as in the next line.
    EXPECT_EQ(_tlListHandleNonOrderedListFind(l.list, &copy, nullptr), nullptr);
    EXPECT_EQ(_tlListObjInHandle(_tlListHandleNonOrderedListFind(l.list, &copy, by_key)), &a);
    // A given compare function searches even an unordered list.
    EXPECT_EQ(_tlListObjInHandle(_tlListHandleFind(l.list, &copy, by_key)), &a);
}

TEST(List, AppendAndPrependIgnoreTheOrder)
{
    Item items[] = {{1, 0}, {2, 0}, {3, 0}, {0, 0}};
    Owned l;
    l.list = tlListAddBuff(l.list, &items[1], 0, by_key, nullptr, nullptr);
    // The list is sorted and holds 2. Appending 1 and prepending 3 puts them at the ends
    // regardless, which gives 3, 2, 1.
    ASSERT_NE(_tlListHandleAppend(&l.list, &items[0], 0, nullptr), nullptr);
    ASSERT_NE(_tlListHandlePrepend(&l.list, &items[2], 0, nullptr), nullptr);
    EXPECT_EQ(keys_of(l.list), (std::vector<int64_t>{3, 2, 1}));
    // Without any compare function a buffered add appends.
    Owned u;
    int64_t added = 0;
    u.list = tlListAddBuff(u.list, &items[2], 0, nullptr, nullptr, &added);
    u.list = tlListAddBuff(u.list, &items[3], 0, nullptr, nullptr, &added);
    // An append cannot meet an equal object, so it reports the object as added.
    EXPECT_EQ(added, 1);
    EXPECT_EQ(keys_of(u.list), (std::vector<int64_t>{3, 0}));
    check_links(u.list);
}

TEST(List, DeleteRelinksEnds)
{
    Item items[] = {{1, 0}, {2, 0}, {3, 0}};
    // One case for each kind of relinking: the only object, which leaves both ends empty, the
    // front, the middle and the back.
    struct Case {
        const char *what;
        int count;
        int victim; // index from the front
        std::vector<int64_t> left;
    } cases[] = {
        {"only", 1, 0, {}},
        {"front of three", 3, 0, {2, 3}},
        {"middle of three", 3, 1, {1, 3}},
        {"back of three", 3, 2, {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Owned l;
        for (int i = 0; i < c.count; ++i)
            l.list = tlListAddBuff(l.list, &items[i], 0, by_key, nullptr, nullptr);
        tlListHandle *h = _tlListFirstHandle(l.list);
        for (int i = 0; i < c.victim; ++i)
            h = _tlListNextHandle(h);
        // No destroy function is passed, because the objects belong to the array above.
        _tlListDeleteHandle(l.list, h, nullptr);
        EXPECT_EQ(keys_of(l.list), c.left);
        check_links(l.list);
    }
}

TEST(List, ItemDestroyRunsOnlyOnDestroy)
{
    Item items[] = {{1, 0}, {2, 0}, {3, 0}};
    g_destroyed = 0;
    // A plain pointer instead of Owned, because the test destroys the list itself and then looks
    // at the counter.
    tlList *list = nullptr;
    for (Item &it : items)
        list = tlListAddBuff(list, &it, 0, by_key, count_destroy, nullptr);
    // A null destroy function means that nothing is destroyed; the delete does not fall back on
    // the function stored in the list.
    _tlListDeleteHandle(list, _tlListFirstHandle(list), nullptr);
    EXPECT_EQ(g_destroyed, 0);
    _tlListDeleteHandle(list, _tlListFirstHandle(list), count_destroy);
    EXPECT_EQ(g_destroyed, 1);
    // One object is left, and destroying the list runs the stored function on it, which brings the
    // counter from 1 to 2.
    tlDestroy(list);
    EXPECT_EQ(g_destroyed, 2);
}

TEST(List, ReplaceKeepsThePlace)
{
    Item items[] = {{1, 0}, {2, 0}, {3, 0}};
    // The replacement has the same key as the object it replaces, so the list stays sorted.
    Item other = {2, 5};
    Owned l;
    for (Item &it : items)
        l.list = tlListAddBuff(l.list, &it, 0, by_key, nullptr, nullptr);
    tlListHandle *h = _tlListNextHandle(_tlListFirstHandle(l.list));
    g_destroyed = 0;
    _tlListReplaceObjInHandle(l.list, h, &other, count_destroy);
    // The object that was in the handle is destroyed, while the handle itself stays and now holds
    // the new one.
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(_tlListObjInHandle(h), &other);
    // The same object again is kept, not destroyed and stored.
    _tlListReplaceObjInHandle(l.list, h, &other, count_destroy);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(tlListFind(l.list, &items[1]), &other);
    // Replacing with null removes the entry altogether, so `h` must not be used after this.
    _tlListReplaceObjInHandle(l.list, h, nullptr, count_destroy);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(keys_of(l.list), (std::vector<int64_t>{1, 3}));
}

TEST(List, NullsAreIgnored)
{
    // Starts with a value that is not null, so the null found afterwards must have been written by
    // the call.
    tlListHandle *h = reinterpret_cast<tlListHandle *>(&h);
    EXPECT_EQ(tlListFirst(nullptr, &h), nullptr);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(tlListLast(nullptr, nullptr), nullptr);
    EXPECT_EQ(tlListNext(nullptr), nullptr);
    EXPECT_EQ(tlListPrev(nullptr), nullptr);
    EXPECT_EQ(tlListCount(nullptr), 0);
    EXPECT_EQ(tlListFind(nullptr, &h), nullptr);
    EXPECT_EQ(tlListAdd(nullptr, nullptr), nullptr);
    EXPECT_EQ(tlListAppend(nullptr, nullptr), nullptr);
    EXPECT_EQ(_tlListHandleFind(nullptr, &h, by_key), nullptr);
    _tlListDeleteHandle(nullptr, nullptr, nullptr);
    _tlListReplaceObjInHandle(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(_tlListCompareFunc(nullptr), nullptr);
    EXPECT_EQ(_tlListObjDestroyFunc(nullptr), nullptr);
    EXPECT_EQ(_tlListObjInHandle(nullptr), nullptr);
    tlList *none = nullptr;
    int64_t added = 1;
    // A null object is refused before a list is made, and `added` is reset from 1 to 0 so that the
    // caller sees no stale value.
    EXPECT_EQ(_tlListHandleAdd(&none, nullptr, 0, by_key, nullptr, &added), nullptr);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(none, nullptr);
    // A find never makes a list.
    Item key = {1, 0};
    EXPECT_EQ(_tlListHandleFind(none, &key, by_key), nullptr);
}

TEST(List, FailedCopyIsNotAdded)
{
    // No allocator can provide 2^62 bytes, so the private copy fails without any help from a fault
    // injector.
    const int64_t huge = INT64_C(1) << 62;
    Item a = {1, 0}, b = {2, 0};
    Owned l;
    l.list = tlListAddBuff(l.list, &a, sizeof(Item), by_key, nullptr, nullptr);
    int64_t added = 1;
    tlList *same = l.list;
    EXPECT_EQ(_tlListHandleAdd(&same, &b, huge, by_key, nullptr, &added), nullptr);
    EXPECT_EQ(added, 0);
    // After a failed add the caller's pointer must still name the same list, with its one object
    // untouched.
    EXPECT_EQ(same, l.list);
    EXPECT_EQ(_tlListHandleAppend(&same, &b, huge, nullptr), nullptr);
    EXPECT_EQ(tlListCount(l.list), 1);
    check_links(l.list);
    // No list is left behind when the first add fails.
    tlList *none = nullptr;
    // Starting from null, the failed add must return null and not an empty list that nobody would
    // free.
    EXPECT_EQ(tlListAddBuff(none, &b, huge, by_key, nullptr, &added), nullptr);
    EXPECT_EQ(_tlListHandleAddSort(&none, &b, huge, by_key, nullptr), nullptr);
    EXPECT_EQ(none, nullptr);
}

// A delete followed by an append brings the count back to what the search cache held.
// The cache must not be trusted then: every search still finds what is there.
TEST(List, DeleteThenAppendDoesNotLeaveAStaleSearch)
{
    std::vector<Item> items;
    // Keys 0 to 5 make six objects, the count that the delete and append below return to.
    for (int64_t k = 0; k < 6; ++k)
        items.push_back({k, 0});
    Item extra = {10, 0};
    Owned l;
    for (Item &it : items)
        l.list = tlListAddBuff(l.list, &it, sizeof(Item), by_key, nullptr, nullptr);
    EXPECT_NE(tlListFind(l.list, &items[3]), nullptr); // builds the cache
    // The list holds copies made with a size, so deleting one by hand has to pass tlfree.
    _tlListDeleteHandle(l.list, _tlListHandleFind(l.list, &items[2], nullptr), tlfree);
    ASSERT_NE(_tlListHandleAppend(&l.list, &extra, sizeof(Item), nullptr), nullptr);
    // The count is the same as when the search cache was built, so a check of the count alone
    // would not notice the change.
    EXPECT_EQ(tlListCount(l.list), 6);
    for (const Item &it : items) {
        Item *found = static_cast<Item *>(tlListFind(l.list, const_cast<Item *>(&it)));
        // Key 2 was deleted, and a search through old positions could still return its freed copy.
        // The other keys must be found as before.
        if (it.key == 2) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->key, it.key);
        }
    }
    // Sorted adds after the change still land in order before the appended 10.
    Item mid = {2, 1};
    // The new 2 uses the list's own compare function and has to land between 1 and 3.
    l.list = tlListAddBuff(l.list, &mid, sizeof(Item), nullptr, nullptr, nullptr);
    EXPECT_EQ(keys_of(l.list), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 10}));
}

// Random sorted adds, finds and deletes against std::multiset; handles never move.
TEST(List, RandomOperationsMatchMultiset)
{
    // Fixed seeds make each run repeatable, and the trace names the seed that failed.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937_64 rng(seed);
        std::multiset<int64_t> oracle;
        // The list stores plain pointers, so each object is allocated on its own: growing the
        // vector then moves only the owners, not the objects.
        std::vector<std::unique_ptr<Item>> pool;
        // The handle each object got when it was added, compared after every step to prove that
        // later changes never move it.
        std::map<void *, tlListHandle *> handle_of;
        Owned l;
        for (int step = 0; step < 400; ++step) {
            // With only 40 keys in 400 steps, duplicates, refused adds and successful finds all
            // come up often.
            const int64_t key = static_cast<int64_t>(rng() % 40);
            Item probe = {key, 0};
            switch (rng() % 4) {
            case 0: { // unique add
                pool.push_back(std::make_unique<Item>(Item{key, step}));
                int64_t added = -1;
                tlListHandle *h =
                    _tlListHandleAdd(&l.list, pool.back().get(), 0, by_key, nullptr, &added);
                ASSERT_NE(h, nullptr);
                // The add is refused exactly when the key is already there. The refused object
                // stays in the pool but is recorded neither in the multiset nor in the handle map.
                ASSERT_EQ(added, oracle.count(key) ? 0 : 1);
                ASSERT_EQ(static_cast<Item *>(_tlListObjInHandle(h))->key, key);
                if (added) {
                    oracle.insert(key);
                    handle_of[pool.back().get()] = h;
                }
                break;
            }
            case 1: { // add keeping duplicates
                pool.push_back(std::make_unique<Item>(Item{key, step}));
                tlListHandle *h =
                    _tlListHandleAddSort(&l.list, pool.back().get(), 0, by_key, nullptr);
                ASSERT_NE(h, nullptr);
                oracle.insert(key);
                handle_of[pool.back().get()] = h;
                break;
            }
            case 2: { // find
                tlListHandle *h = _tlListHandleFind(l.list, &probe, nullptr);
                // Which of several equal objects is found stays open; the search only has to agree
                // with the multiset on whether there is one.
                ASSERT_EQ(h != nullptr, oracle.count(key) > 0);
                if (h) {
                    ASSERT_EQ(static_cast<Item *>(_tlListObjInHandle(h))->key, key);
                }
                break;
            }
            default: { // delete one equal object
                tlListHandle *h = _tlListHandleFind(l.list, &probe, nullptr);
                // Leaves only the switch, so the checks after it run for this step too.
                if (!h)
                    break;
                // The object is read from the handle before the delete, after which the handle is
                // no longer valid.
                handle_of.erase(_tlListObjInHandle(h));
                _tlListDeleteHandle(l.list, h, nullptr);
                // Erasing through an iterator removes a single entry; erasing by key would remove
                // every equal one, while the list lost just one.
                oracle.erase(oracle.find(key));
                break;
            }
            }
            std::vector<int64_t> want(oracle.begin(), oracle.end());
            // The multiset runs in ascending order, which is the list's order from the front under
            // by_key.
            ASSERT_EQ(keys_of(l.list), want);
            // The wrapper is needed to end the test at the first bad link, since an ASSERT inside
            // check_links returns only from there.
            ASSERT_NO_FATAL_FAILURE(check_links(l.list));
            // `at` throws for an object that was never recorded, so an object the list should not
            // hold also fails the test.
            for (tlListHandle *h = _tlListFirstHandle(l.list); h; h = _tlListNextHandle(h))
                ASSERT_EQ(handle_of.at(_tlListObjInHandle(h)), h);
        }
    }
}

} // namespace
