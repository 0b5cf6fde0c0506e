/*
 * Covers the common object header: what destroying an object releases and in which order, access
 * to the header fields, null arguments, and the basic allocator. Records carry a hook that writes
 * their name to a shared log, so a test clears the log, destroys an object and compares the
 * sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tlobj.h"
#include "tlobj_cxx.h"

namespace {

// A record whose destroy hook and owned pieces log what happens, in order.
std::vector<std::string> g_log;

struct Rec {
    // First member, so a pointer to the record is also a pointer to its header.
    tlObj hdr;
    const char *name;
};

void rec_destroy(void *obj)
{
    Rec *r = static_cast<Rec *>(obj);
    // Logged before the free, because the name is read from the record itself.
    g_log.push_back(std::string("hook:") + r->name);
    tlfree(r);
}

Rec *make(const char *name)
{
    Rec *r = tl::new_obj<Rec>(rec_destroy);
    r->name = name;
    return r;
}

TEST(ObjBase, DestroyReleasesExtensionsThenChildrenThenHook)
{
    g_log.clear();
    Rec *obj = make("obj");
    obj->hdr.dataxt = make("ext");
    obj->hdr.children = make("kids");
    tlDestroy(obj);
    EXPECT_EQ(g_log, (std::vector<std::string>{"hook:ext", "hook:kids", "hook:obj"}));
}

TEST(ObjBase, ObjectWithoutHookKeepsRecordButReleasesWhatItOwns)
{
    g_log.clear();
    Rec *obj = make("obj");
    obj->hdr.dataxt = make("ext");
    obj->hdr.children = make("kids");
    // Returns the hook and clears it, so the destroy below has nothing to free the record with; it
    // releases the owned pieces and sets both pointers to null.
    tlDestroyFn fn = tlObjFlushDestroyFunc(obj);
    EXPECT_EQ(fn, &rec_destroy);
    EXPECT_EQ(tlObjDestroyFunc(obj), nullptr);
    tlDestroy(obj);
    EXPECT_EQ(g_log, (std::vector<std::string>{"hook:ext", "hook:kids"}));
    EXPECT_EQ(obj->hdr.dataxt, nullptr);
    EXPECT_EQ(obj->hdr.children, nullptr);
    fn(obj); // the record is still ours to free
}

TEST(ObjBase, HeaderAccessors)
{
    Rec *obj = make("obj");
    Rec *parent = make("parent");
    tlObjInstallParent(obj, parent);
    EXPECT_EQ(tlObjParent(obj), parent);
    tlObjInstallCode(obj, -7);
    EXPECT_EQ(tlObjCode(obj), -7);
    // 258 is stored as 2, that is 258 - 256, so a code this large does not come back whole.
    tlObjInstallTmplCode(obj, 258);
    EXPECT_EQ(obj->hdr.tmplcode, 2);
    EXPECT_EQ(tlVisitFlg(obj), 0);
    tlSetVisitFlg(obj);
    EXPECT_EQ(tlVisitFlg(obj), 1);
    tlUnSetVisitFlg(obj);
    EXPECT_EQ(tlVisitFlg(obj), 0);
    tlDestroy(obj);
    tlDestroy(parent);
}

TEST(ObjBase, NullIsIgnoredEverywhere)
{
    tlDestroy(nullptr);
    tlObjInstallDestroyFunc(nullptr, rec_destroy);
    tlObjInstallParent(nullptr, nullptr);
    tlObjInstallCode(nullptr, 3);
    tlObjInstallTmplCode(nullptr, 3);
    tlSetVisitFlg(nullptr);
    tlUnSetVisitFlg(nullptr);
    EXPECT_EQ(tlObjDestroyFunc(nullptr), nullptr);
    EXPECT_EQ(tlObjFlushDestroyFunc(nullptr), nullptr);
    EXPECT_EQ(tlObjParent(nullptr), nullptr);
    EXPECT_EQ(tlObjCode(nullptr), 0);
    EXPECT_EQ(tlVisitFlg(nullptr), 0);
}

TEST(ObjBase, OwnedPointerDestroysOnce)
{
    g_log.clear();
    {
        tl::owned<Rec> p(make("tmp"));
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"hook:tmp"}));
}

TEST(Mem, CallocRefusesNegativeAndOverflowingRequests)
{
    EXPECT_EQ(tlcalloc(-1, 8), nullptr);
    EXPECT_EQ(tlcalloc(8, -1), nullptr);
    // Each factor fits on its own, but their product exceeds 64 bits, so it has to be checked
    // before it is used.
    EXPECT_EQ(tlcalloc(INT64_MAX / 2, 16), nullptr);
    char *p = static_cast<char *>(tlcalloc(4, 4));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0);
    tlfree(p);
    tlfree(nullptr);
}

} // namespace
