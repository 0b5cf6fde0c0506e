/*
 * Tests data attached to an object under three kinds of key: one user slot, application indexes
 * and general extension keys. Installing other data on a taken key runs the destroy callback of
 * the old data, installing null removes the entry, and destroying the object ends what is left.
 * The callback logs the address, so the tests can tell when a piece ended and that it ended once;
 * a random run compares this with std::map.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tllist.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

struct Rec {
    tlObj hdr;
};

Rec *make() { return tl::new_obj<Rec>(tl::free_record); }

// Every data destroy call, in order.
std::vector<void *> g_freed;
// Frees nothing: the data are addresses of members or vector elements, which have their own owner.
void log_destroy(void *data) { g_freed.push_back(data); }

struct Fixture : ::testing::Test {
    Rec *obj = make();
    int a = 1, b = 2, c = 3;
    void SetUp() override { g_freed.clear(); }
    // A test that destroys obj itself must set it to null, or this would destroy it twice; a null
    // object is ignored.
    void TearDown() override { tlDestroy(obj); }
};

using Ext = Fixture;

TEST_F(Ext, ReinstallDestroysTheOldData)
{
    EXPECT_NE(tlObjInstallUserData(obj, &a, log_destroy), nullptr);
    tlObjDataXt *x = tlObjInstallUserData(obj, &b, log_destroy);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->data, &b);
    EXPECT_EQ(x->key, 0);
    EXPECT_EQ(tlObjParent(x), obj);
    EXPECT_EQ(g_freed, (std::vector<void *>{&a}));
    EXPECT_EQ(tlObjFindUserData(obj), &b);
}

TEST_F(Ext, ReinstallingTheSameDataKeepsIt)
{
    tlObjInstallDataXt(obj, &a, 4, log_destroy);
    // Running the callback here would leave the entry pointing at destroyed data, so the same
    // address is kept until the object goes.
    EXPECT_NE(tlObjInstallDataXt(obj, &a, 4, log_destroy), nullptr);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(tlObjFindDataXt(obj, 4), &a);
    tlDestroy(obj);
    obj = nullptr;
    EXPECT_EQ(g_freed, (std::vector<void *>{&a}));
}

TEST_F(Ext, NullDataRemovesTheEntry)
{
    tlObjInstallApplData(obj, &a, 2, log_destroy);
    EXPECT_EQ(tlObjInstallApplData(obj, nullptr, 2, log_destroy), nullptr);
    EXPECT_EQ(g_freed, (std::vector<void *>{&a}));
    EXPECT_EQ(tlObjFindApplData(obj, 2), nullptr);
    // Removing what is not there changes nothing.
    EXPECT_EQ(tlObjInstallApplData(obj, nullptr, 2, log_destroy), nullptr);
    EXPECT_EQ(g_freed.size(), 1u);
}

TEST_F(Ext, RefusedKeysAndFindsMakeNothing)
{
    EXPECT_EQ(tlObjFindDataXt(obj, 0), nullptr);
    EXPECT_EQ(tlObjFindUserData(obj), nullptr);
    EXPECT_EQ(tlObjFindApplData(obj, 0), nullptr);
    EXPECT_EQ(tlObjInstallUserData(obj, nullptr, log_destroy), nullptr);
    // A removal with nothing to remove must not leave an empty list behind.
    EXPECT_EQ(obj->hdr.dataxt, nullptr);
    EXPECT_EQ(tlObjInstallDataXt(obj, &a, -1, log_destroy), nullptr);
    EXPECT_EQ(tlObjInstallApplData(obj, &a, -1, log_destroy), nullptr);
    // Application index i is stored under key i + 1, so the largest index has no key without
    // overflowing.
    EXPECT_EQ(tlObjInstallApplData(obj, &a, INT64_MAX, log_destroy), nullptr);
    EXPECT_EQ(obj->hdr.dataxt, nullptr);
    // Application index -1 would be the user data's key: it finds nothing.
    tlObjInstallUserData(obj, &a, nullptr);
    EXPECT_EQ(tlObjFindApplData(obj, -1), nullptr);
    EXPECT_EQ(tlObjFindDataXt(obj, 5), nullptr);
    EXPECT_EQ(tlObjInstallUserData(nullptr, &a, nullptr), nullptr);
    EXPECT_EQ(tlObjFindUserData(nullptr), nullptr);
}

TEST_F(Ext, KeysOfTheTwoBucketsAreSeparate)
{
    // User data and application data share a bucket: user data takes key 0, and application index
    // 0 becomes key 1. Extension key 0 lives in the other bucket and so collides with neither.
    tlObjInstallUserData(obj, &a, nullptr);
    tlObjInstallApplData(obj, &b, 0, nullptr);
    tlObjInstallDataXt(obj, &c, 0, nullptr);
    EXPECT_EQ(tlObjFindUserData(obj), &a);
    EXPECT_EQ(tlObjFindApplData(obj, 0), &b);
    EXPECT_EQ(tlObjFindDataXt(obj, 0), &c);
    // The extensions are two buckets, keys 0 and 1, each holding its entries largest key first.
    tlList *buckets = static_cast<tlList *>(obj->hdr.dataxt);
    ASSERT_EQ(tlListCount(buckets), 2);
    tlListHandle *h = nullptr;
    tlObjDataXt *b0 = static_cast<tlObjDataXt *>(tlListFirst(buckets, &h));
    tlObjDataXt *b1 = static_cast<tlObjDataXt *>(tlListNext(&h));
    EXPECT_EQ(b0->key, 0);
    EXPECT_EQ(b1->key, 1);
    std::vector<int64_t> keys;
    for (void *e = tlListFirst(static_cast<tlList *>(b0->data), &h); e; e = tlListNext(&h))
        keys.push_back(static_cast<tlObjDataXt *>(e)->key);
    EXPECT_EQ(keys, (std::vector<int64_t>{1, 0}));
    EXPECT_EQ(tlListCount(static_cast<tlList *>(b1->data)), 1);
}

TEST_F(Ext, DestroyRunsEachDataDestroyOnce)
{
    tlObjInstallUserData(obj, &a, log_destroy);
    tlObjInstallApplData(obj, &b, 3, log_destroy);
    tlObjInstallDataXt(obj, &c, 7, log_destroy);
    tlDestroy(obj);
    obj = nullptr;
    // A multiset leaves the order of destruction open but still shows a double call.
    std::multiset<void *> got(g_freed.begin(), g_freed.end());
    EXPECT_EQ(got, (std::multiset<void *>{&a, &b, &c}));
}

// Random installs and removals against std::map; every data is destroyed exactly once, when it
// is replaced, removed or the object goes.
TEST(ExtRandom, MatchesMap)
{
    // At most 600 addresses are used per seed, so none repeats within a run and a logged address
    // names one install.
    std::vector<int> pool(4000);
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        g_freed.clear();
        std::mt19937 rng(seed);
        Rec *obj = make();
        std::map<std::pair<int, int64_t>, void *> oracle; // (kind, key) -> data
        std::vector<void *> expect_freed;
        size_t next = 0;
        for (int step = 0; step < 600; ++step) {
            const int kind = static_cast<int>(rng() % 3);
            // User data has a single slot, so its key stays 0; the other kinds draw from 12 keys,
            // which makes replacement frequent.
            const int64_t key = kind == 0 ? 0 : static_cast<int64_t>(rng() % 12);
            const bool remove = rng() % 4 == 0;
            void *data = remove ? nullptr : &pool[next++ % pool.size()];
            auto it = oracle.find({kind, key});
            // Replacing and removing both end the old data, so the expectation is the same for
            // either.
            if (it != oracle.end()) {
                expect_freed.push_back(it->second);
                oracle.erase(it);
            }
            tlObjDataXt *x = kind == 0   ? tlObjInstallUserData(obj, data, log_destroy)
                             : kind == 1 ? tlObjInstallApplData(obj, data, key, log_destroy)
                                         : tlObjInstallDataXt(obj, data, key, log_destroy);
            ASSERT_EQ(x != nullptr, data != nullptr);
            if (data)
                oracle[{kind, key}] = data;
            // One step ends at most one piece, so the order is exact here; it is left open only
            // for the final destroy.
            ASSERT_EQ(g_freed, expect_freed);
            auto want = [&](int kd, int64_t kk) {
                auto f = oracle.find({kd, kk});
                return f == oracle.end() ? nullptr : f->second;
            };
            // Reading all 12 keys of both kinds shows an install that disturbed another key or the
            // other bucket.
            for (int64_t k = 0; k < 12; ++k) {
                ASSERT_EQ(tlObjFindApplData(obj, k), want(1, k));
                ASSERT_EQ(tlObjFindDataXt(obj, k), want(2, k));
            }
            ASSERT_EQ(tlObjFindUserData(obj), want(0, 0));
        }
        for (auto &kv : oracle)
            expect_freed.push_back(kv.second);
        tlDestroy(obj);
        std::multiset<void *> got(g_freed.begin(), g_freed.end());
        ASSERT_EQ(got, std::multiset<void *>(expect_freed.begin(), expect_freed.end()));
    }
}

} // namespace
