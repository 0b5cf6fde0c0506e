// Random add/find/delete sequences against std::multimap (same order of equal keys), with the
// tree's invariants checked and node addresses confirmed stable after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "tlrb2.h"
#include "tlrb_check.h"

using rbtest::by_key;
using rbtest::Item;

namespace {

// Holds the ids passed to note_destroy since the last clear. Each delete clears it first, so it
// then shows the effect of that one call.
std::vector<int64_t> g_destroyed;
void note_destroy(void *obj)
{
    g_destroyed.push_back(static_cast<Item *>(obj)->id);
}

struct Params {
    uint64_t seed;
    int64_t keys;  // keys drawn from [0, keys): small ranges make long chains
    bool copies;   // private copies instead of the caller's objects
};

// Applies each operation to the tree and to the multimap alike, so the two must agree after every
// step. Ids tie them together: the multimap gives the expected order of ids, and node_of gives the
// node in which each id must still be found.
class RBRandom : public ::testing::TestWithParam<Params> {
protected:
    std::mt19937_64 rng;
    std::deque<Item> pool;
    std::multimap<int64_t, int64_t> oracle; // key -> id, equal keys in iteration order
    std::unordered_map<int64_t, tlRBNode *> node_of;
    tlRB *tree = nullptr;
    int64_t next_id = 1;

    void TearDown() override
    {
        g_destroyed.clear();
        tlDestroy(tree);
        // After a step that failed, the tree may still hold objects, and each of them must be
        // destroyed once. After a full run both sides are empty and 0 equals 0.
        if (!GetParam().copies) {
            EXPECT_EQ(g_destroyed.size(), oracle.size());
        }
    }

    // n must be above 0, because it is the divisor.
    int64_t draw(int64_t n) { return (int64_t)(rng() % (uint64_t)n); }
    int64_t len() const { return GetParam().copies ? (int64_t)sizeof(Item) : 0; }

    // An id is used up even if the add is refused later, so no two items share one. The deque
    // keeps the addresses stored in the tree valid.
    Item *new_item(int64_t key)
    {
        pool.push_back({key, next_id++});
        return &pool.back();
    }

    std::multimap<int64_t, int64_t>::iterator newest(int64_t key)
    {
        // upper_bound gives the first entry past the key, so the one before it is the newest of
        // the group if its key matches. With keys 2, 2, 5, looking for 2 gives the second entry;
        // looking for 3 also steps back to a 2, which differs, so the result is end().
        auto it = oracle.upper_bound(key);
        return it == oracle.begin() || std::prev(it)->first != key ? oracle.end() : std::prev(it);
    }

    // Private copies are freed plainly: the given destroy function never runs on them.
    void expect_destroyed(int64_t id)
    {
        if (GetParam().copies) {
            EXPECT_TRUE(g_destroyed.empty());
        } else {
            EXPECT_EQ(g_destroyed, (std::vector<int64_t>{id}));
        }
    }

    void add_unique(int64_t key)
    {
        Item *it = new_item(key);
        int64_t added = -1;
        tlRBNode *n = nullptr;
        tree = tlRBAddBuff2(tree, it, len(), by_key, note_destroy, &added, &n);
        // lower_bound gives the oldest entry of the group. That is the one standing in the tree
        // itself, and the node a refused add must report.
        auto group = oracle.lower_bound(key);
        if (group != oracle.end() && group->first == key) {
            ASSERT_EQ(added, 0);
            ASSERT_EQ(n, node_of[group->second]) << "the equal tree node";
        } else {
            ASSERT_EQ(added, 1);
            oracle.emplace(key, it->id);
            node_of[it->id] = n;
        }
    }

    void add_sort(int64_t key)
    {
        Item *it = new_item(key);
        tlRBNode *n = nullptr;
        tree = tlRBAddSortBuff2(tree, it, len(), by_key, note_destroy, &n);
        ASSERT_NE(n, nullptr);
        // emplace puts an equal key at the end of its group, the same place the tree gives it on
        // the chain.
        oracle.emplace(key, it->id);
        node_of[it->id] = n;
    }

    // New object first in its key's group: the node-level add in prepend mode.
    void add_first(int64_t key)
    {
        if (!tree)
            return add_sort(key); // the node-level add needs the tree object
        Item *it = new_item(key);
        int64_t added = 0;
        tlRBNode *n = _tlrbaddfind(&tree->root, it, len(), by_key, note_destroy, &added, TLRB_PREPEND);
        ASSERT_EQ(added, 1);
        // The node-level add gets only the address of the root, so the owner link and the count
        // have to be updated here by hand.
        _tlrbinstallrbowner(n, tree);
        tree->count++;
        // The hint makes the multimap insert just before the first entry of the group, which
        // matches the prepend in the tree.
        oracle.emplace_hint(oracle.lower_bound(key), key, it->id);
        node_of[it->id] = n;
    }

    void find(int64_t key)
    {
        Item probe{key, 0};
        tlRBNode *n = nullptr;
        void *o = tlRBFind2(tree, &probe, &n);
        auto it = newest(key);
        if (it == oracle.end()) {
            ASSERT_EQ(o, nullptr);
            ASSERT_EQ(n, nullptr);
        } else {
            ASSERT_EQ(n, node_of[it->second]);
            ASSERT_EQ(static_cast<Item *>(o)->id, it->second);
        }
    }

    void delete_key(int64_t key)
    {
        Item probe{key, 0};
        auto it = newest(key);
        g_destroyed.clear();
        tlRBDelete(tree, &probe);
        if (it == oracle.end()) {
            ASSERT_TRUE(g_destroyed.empty());
            return;
        }
        // The expectation and node_of both read the id through it, so the multimap entry is erased
        // last.
        expect_destroyed(it->second);
        node_of.erase(it->second);
        oracle.erase(it);
    }

    void delete_handle()
    {
        // Also keeps draw from being called with 0.
        if (oracle.empty())
            return;
        // Picks any entry, so deletes hit tree nodes as well as members in the middle of a chain.
        auto it = std::next(oracle.begin(), draw((int64_t)oracle.size()));
        g_destroyed.clear();
        tlRBDeleteHandle(tree, node_of[it->second]);
        expect_destroyed(it->second);
        node_of.erase(it->second);
        oracle.erase(it);
    }

    // Same objects in the same order both ways, each still in the node it was added with.
    void check()
    {
        if (!tree)
            return;
        // A fatal assertion inside a helper returns only from that helper. This wrapper passes the
        // failure on and stops the check here.
        ASSERT_NO_FATAL_FAILURE(rbtest::check_tree(tree, by_key));
        std::vector<int64_t> want;
        for (auto &[k, id] : oracle)
            want.push_back(id);
        std::vector<int64_t> got;
        tlRBNode *n = nullptr;
        for (void *o = tlRBFirst(tree, &n); o; o = tlRBNext(&n)) {
            int64_t id = static_cast<Item *>(o)->id;
            ASSERT_EQ(n, node_of[id]) << "object moved to another node";
            got.push_back(id);
        }
        ASSERT_EQ(got, want);
        got = rbtest::ids_backward(tree);
        ASSERT_EQ(got, std::vector<int64_t>(want.rbegin(), want.rend()));
    }
};

TEST_P(RBRandom, MatchesMultimap)
{
    rng.seed(GetParam().seed);
    const int steps = 3000;
    for (int s = 0; s < steps; ++s) {
        int64_t key = draw(GetParam().keys);
        // The threshold sets the mix. At 60, draws 0 to 59 add, 60 to 74 find and 75 to 99 delete,
        // so the tree grows. At 25, integer division gives unique adds 0 to 7, sorted adds 8 to 15
        // and prepends 16 to 24, while 40 to 99 delete, so it shrinks.
        int64_t grow = s < steps / 2 ? 60 : 25; // grow, then drain
        int64_t op = draw(100);
        if (op < grow / 3)
            add_unique(key);
        else if (op < 2 * grow / 3)
            add_sort(key);
        else if (op < grow)
            add_first(key);
        else if (op < grow + 15)
            find(key);
        else if (op < grow + 30)
            delete_key(key);
        else
            delete_handle();
        ASSERT_NO_FATAL_FAILURE(check()) << "step " << s;
    }
    // Each round removes one entry from the multimap, so the loop ends with both sides empty.
    while (!oracle.empty()) {
        delete_handle();
        ASSERT_NO_FATAL_FAILURE(check());
    }
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_EQ(tlRBCount(tree), 0);
}

// Few keys give long chains, down to 4 keys in the first row, while 100000 keys over 3000 steps
// give mostly single nodes. The last two rows repeat a small and a larger range with private
// copies.
INSTANTIATE_TEST_SUITE_P(Seeds, RBRandom,
                         ::testing::Values(Params{1, 4, false}, Params{2, 16, false},
                                           Params{3, 1000, false}, Params{4, 100000, false},
                                           Params{5, 8, true}, Params{6, 1000, true}),
                         [](const ::testing::TestParamInfo<Params> &info) {
                             const Params &p = info.param;
                             // Builds names such as seed1_keys4 or seed5_keys8_copies, using only
                             // letters, digits and underscores as test names require.
                             return "seed" + std::to_string(p.seed) + "_keys" +
                                    std::to_string(p.keys) + (p.copies ? "_copies" : "");
                         });

} // namespace
