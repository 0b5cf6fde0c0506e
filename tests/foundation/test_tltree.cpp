// Parameter trees: building, iterating, ownership, the sorted index, copies, sorting, merging.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "tlobj_cxx.h"
#include "tltext.h"
#include "tltree.h"

namespace {

using Tree = tl::owned<tlTree>;

using tltext::nopp;

Tree read(const char *text) { return Tree(tlTreeReadStr(text)); }

// Items that are not strings add nothing here, whereas strings_backwards shows them as "T". In a
// tree with a compare function the order is the sorted one.
std::string strings_in_order(tlTree *t)
{
    std::string out;
    for (const std::string &s : tltext::strings(t))
        out += s;
    return out;
}

std::string strings_backwards(tlTree *t)
{
    std::string out;
    tlTreeItem *h = nullptr;
    for (tlTreeItem *it = tlTreeLast(t, &h); it; it = tlTreePrev(&h))
        out += tlTreeStr(it) ? tlTreeStr(it) : "T";
    return out;
}

// Objects that count their destruction.
int g_destroyed = 0;
// Frees nothing, so the tests can pass it the address of a local int, even twice for the same one.
void count_destroy(void *) { g_destroyed++; }

// Texts in descending order; items that are not strings count as the empty text.
const char *key_text(void *item) { return tlTreeStr(item) ? tlTreeStr(item) : ""; }
// A positive result puts a ahead of b: "d" against "b" gives 1, so "d" comes first. The last line
// reduces strcmp's result to -1, 0 or 1.
int64_t str_desc(void *a, void *b)
{
    int r = strcmp(key_text(a), key_text(b));
    return (r > 0) - (r < 0);
}

TEST(Tree, AppendIterateAndRead)
{
    // Appending to a null tree makes a new one, but a null string makes nothing: the call gives
    // back null or the unchanged tree.
    tlTree *t = tlTreeAppendStr(nullptr, "a");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(tlTreeAppendStr(nullptr, nullptr), nullptr);
    EXPECT_EQ(tlTreeAppendStr(t, nullptr), t);
    double d = -1.5;
    tlcmplx z{1, 2};
    tlTreeAppendSubTree(t, _tlTreeDbl2Tree(&d));
    tlTreeAppendSubTree(t, _tlTreeCmplx2Tree(&z));
    tlTreeAppendSubTree(t, _tlTreeMakePhandle());
    tlTreeAppendSubTree(t, tlTreeAppendStr(nullptr, "sub"));
    tlTreeAppendStr(t, "b");
    EXPECT_EQ(tlTreeCount(t), 6);
    // The assignments inside the checks below move the item along the tree, so these lines depend
    // on their order. After the last of them the item is the sub-tree.
    tlTreeItem *it = _tlTreeFirst(t);
    EXPECT_STREQ(tlTreeStr(it), "a");
    EXPECT_EQ(*tlTreeDbl(it = _tlTreeNext(it)), -1.5);
    EXPECT_EQ(tlTreeStr(it), nullptr);
    EXPECT_EQ(tlTreeCmplx(it = _tlTreeNext(it))->im, 2);
    EXPECT_EQ(*_tlTreePhandle(it = _tlTreeNext(it)), nullptr);
    tlTree *sub = tlTreeTree(it = _tlTreeNext(it));
    ASSERT_NE(sub, nullptr);
    // The root is found through all levels: the string inside the sub-tree reports the outer tree,
    // not the sub-tree.
    EXPECT_EQ(tlTreeRoot(_tlTreeFirst(sub)), t);
    EXPECT_EQ(strings_in_order(t), "ab");
    EXPECT_EQ(strings_backwards(t), "bTTTTa");
    tlTreeItem *h = nullptr;
    EXPECT_EQ(tlTreeFirstTree(t, &h), sub);
    EXPECT_EQ(tlTreeNextTree(&h), nullptr);
    // Iteration needs a place to keep its position; without a handle it returns null even though
    // the tree has items.
    EXPECT_EQ(tlTreeFirst(t, nullptr), nullptr);
    EXPECT_EQ(_tlTreeRow(nullptr), -1);
    EXPECT_EQ(_tlTreeRow(it), 0);
    // The last argument chooses the field: 1 sets the column, 0 the row.
    EXPECT_EQ(_tlTreeSetRowCol(it, 7, 1), 1);
    EXPECT_EQ(_tlTreeCol(it), 7);
    EXPECT_EQ(_tlTreeIsEmpty(t), 0);
    // Two trees and six items, the sixth being the string inside the sub-tree. Their data follows:
    // "a" and "b" take 2 bytes each with the terminator, then come the double, the complex number
    // as two doubles, the pointer handle counted as one double, and "sub" with 4 bytes.
    EXPECT_EQ(_tlTreeSize(t), static_cast<int64_t>(2 * sizeof(tlTree) + 6 * sizeof(tlTreeItem) +
                                                   2 + 2 + sizeof(double) + 2 * sizeof(double) +
                                                   sizeof(double) + 4));
    tlDestroy(t);
}

TEST(Tree, ObjectItemsOwnTheirObjectOnlyWithADestroyFunction)
{
    int a = 0, b = 0;
    g_destroyed = 0;
    Tree t(tlTreeAppendObj(nullptr, &a, count_destroy));
    tlTreeAppendObj(t.get(), &b, nullptr);
    tlTreeItem *first = _tlTreeFirst(t.get());
    EXPECT_EQ(tlTreeObj(first), &a);
    // The call reports the destroy function but leaves it in force: the reset below still counts
    // one destruction, that of the first object. The second was added without a destroy function
    // and is left alone.
    EXPECT_EQ(_tltreeunsetdestroy(first), count_destroy);
    EXPECT_EQ(tlTreeMx(first), nullptr);
    // An object item can be read through tlTreeMx once its sub type is 1. On a tree the same call
    // returns TLTREE_TREE instead of the requested value.
    EXPECT_EQ(_tlTreeSetObjSubType(first, 1), 1);
    EXPECT_EQ(tlTreeMx(first), &a);
    EXPECT_EQ(_tlTreeSetObjSubType(t.get(), 1), TLTREE_TREE);
    t.reset();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Tree, RefusesItemsWithAParentAndCycles)
{
    Tree t = read("(a (b (c)))");
    // The first item of a group is its name, so the nested group is the second.
    tlTree *b = tlTreeTree(_tlTreeNext(_tlTreeFirst(t.get())));
    tlTree *c = tlTreeTree(_tlTreeNext(_tlTreeFirst(b)));
    ASSERT_NE(c, nullptr);
    // Each of these five calls must change nothing. Had one linked the root below itself, a walk
    // or the final destruction would run in a circle.
    tlTreeAppendSubTree(c, b);       // b already has a parent
    tlTreeAppendSubTree(c, t.get()); // the root into its own descendant
    tlTreeAppendSubTree(t.get(), t.get());
    _tlTreeInsertAfter(_tlTreeFirst(c), t.get());
    tlTreeReplace(c, _tlTreeFirst(c), t.get());
    EXPECT_EQ(nopp(t.get()), "(a (b (c ) ) )");
    // A free-standing item is accepted, and the tree owns it from then on, so the test does not
    // destroy it.
    tlTreeItem *loose = _tlTreeStr2Tree("x");
    tlTreeAppendSubTree(c, loose);
    EXPECT_EQ(nopp(t.get()), "(a (b (c x ) ) )");
}

TEST(Tree, DeleteAndReplaceOnlyThroughTheParent)
{
    Tree t = read("(a b c)");
    Tree other = read("(z)");
    tlTreeItem *b = _tlTreeNext(_tlTreeFirst(t.get()));
    // The item belongs to the first tree, so deleting or replacing it through the other tree has
    // no effect.
    tlTreeDelete(other.get(), b);
    // A refused replacement stays with the caller, hence the owner here. That it is still its own
    // root shows it gained no parent.
    tl::owned<tlTreeItem> never(_tlTreeStr2Tree("never"));
    tlTreeReplace(other.get(), b, never.get());
    EXPECT_EQ(nopp(t.get()), "(a b c )");
    EXPECT_EQ(tlTreeRoot(never.get()), never.get());
    tlTreeItem *y = _tlTreeStr2Tree("y");
    // A successful replace takes over the new item and hands the old one back, which is why the
    // test destroys that one by hand below.
    tlTreeReplace(t.get(), b, y);
    EXPECT_EQ(nopp(t.get()), "(a y c )");
    EXPECT_EQ(tlTreeRoot(b), b); // taken out, free-standing, still ours
    tlDestroy(b);
    // For a moment both the tree and this owner hold the item. The replace must follow at once, as
    // it detaches the item without destroying it; otherwise it would be destroyed twice.
    tl::owned<tlTreeItem> c(_tlTreeLast(t.get()));
    tlTreeReplace(t.get(), c.get(), nullptr);
    EXPECT_EQ(strings_backwards(t.get()), "ya");
    EXPECT_EQ(tlTreeRoot(c.get()), c.get());
    tlTreeDelete(t.get(), _tlTreeFirst(t.get()));
    EXPECT_EQ(nopp(t.get()), "(y )");
    EXPECT_EQ(tlTreeCount(t.get()), 1);
}

TEST(Tree, SortedTreeKeepsOneItemPerKeyUnlessDuplicatesAreOn)
{
    for (int64_t dups : {0, 1}) {
        Tree t(_tlTreeCsplMake(nullptr, str_desc, "desc", dups));
        ASSERT_NE(t, nullptr);
        // "b" and "d" come twice. Without duplicates the later ones are dropped, which leaves four
        // of the six items.
        for (const char *s : {"b", "d", "a", "d", "c", "b"})
            tlTreeAppendStr(t.get(), s);
        EXPECT_EQ(strings_in_order(t.get()), dups ? "ddcbba" : "dcba");
        EXPECT_EQ(tlTreeCount(t.get()), dups ? 6 : 4);
        EXPECT_STREQ(_tlTreeCsplComp(t.get()), "desc");
        // The probe only carries the key. The search returns the tree's own item with an equal
        // key, and the probe stays with the test.
        tl::owned<tlTreeItem> probe(_tlTreeStr2Tree("c"));
        EXPECT_STREQ(tlTreeStr(_tlTreeFindComparable(t.get(), probe.get())), "c");
        // Inserting after an item makes the tree plain: insertion order, new item in place.
        _tlTreeInsertAfter(_tlTreeFirst(t.get()), _tlTreeStr2Tree("z"));
        EXPECT_EQ(_tlTreeItemsCmp(t.get()), nullptr);
        // The first item in sorted order is "d", which was appended second. So "z" lands after the
        // second item in insertion order: b d z a d c b with duplicates, b d z a c without.
        EXPECT_EQ(strings_in_order(t.get()), dups ? "bdzadcb" : "bdzac");
        // With the compare function gone the indexed search finds nothing, while a search that is
        // handed its own compare function still works.
        EXPECT_EQ(_tlTreeFindComparable(t.get(), probe.get()), nullptr);
        EXPECT_NE(_tlTreeFind(t.get(), probe.get(), str_desc), nullptr);
    }
}

TEST(Tree, MakeComparableIndexesWhatTheTreeHolds)
{
    // The two equal items already present are both kept, but a "b" appended later is dropped,
    // because the tree now takes one item per key.
    Tree t = read("(b a c a)");
    _tlTreeMakeComparable(t.get(), str_desc, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
    EXPECT_EQ(strings_in_order(t.get()), "cbaa"); // equal items kept, not lost
    tlTreeAppendStr(t.get(), "b");
    EXPECT_EQ(strings_in_order(t.get()), "cbaa");
    // First means first in sorted order, so this removes "c" and not "b", which was read first.
    tlTreeDelete(t.get(), _tlTreeFirst(t.get()));
    EXPECT_EQ(strings_backwards(t.get()), "aab");
    // A second call with a compare in the next position returns the tree, but the tree compare
    // remains unset.
    EXPECT_EQ(_tlTreeMakeComparable(t.get(), nullptr, str_desc, nullptr, nullptr, nullptr,
                                    nullptr, nullptr),
              t.get());
    EXPECT_EQ(_tlTreeTreeCmp(t.get()), nullptr);
}

int64_t key_of(void *item) { return static_cast<int64_t>(*tlTreeDbl(item)); }
// Comparing 4294967296 with twice that value gives 4294967296, whose low 32 bits are zero. A sort
// that cut the result to an int would take the two for equal.
int64_t key_asc(void *a, void *b)
{
    int64_t x = key_of(a), y = key_of(b);
    return x < y ? (y - x) : -(x - y); // positive magnitudes above 32 bits
}

TEST(Tree, QSortUsesTheSignOfWideCompareResults)
{
    Tree t(tlTreeMake());
    for (double v : {3.0 * 4294967296.0, 1.0, 2.0 * 4294967296.0, 5.0, 4294967296.0})
        tlTreeAppendSubTree(t.get(), _tlTreeDbl2Tree(&v));
    EXPECT_EQ(_tlTreeQSort(t.get(), key_asc), 1);
    std::vector<double> order;
    tlTreeItem *h = nullptr;
    for (tlTreeItem *it = tlTreeFirst(t.get(), &h); it; it = tlTreeNext(&h))
        order.push_back(*tlTreeDbl(it));
    EXPECT_EQ(order, (std::vector<double>{1, 5, 4294967296.0, 2 * 4294967296.0,
                                          3 * 4294967296.0}));
    // 7 belongs between 5 and 4294967296, so it must be the third item, two steps from the first.
    double v = 7;
    tlTreeAppendSubTree(t.get(), _tlTreeDbl2Tree(&v)); // later insertions keep the order
    EXPECT_EQ(*tlTreeDbl(_tlTreeNext(_tlTreeNext(_tlTreeFirst(t.get())))), 7);
    Tree empty(tlTreeMake());
    // A return of 0 means that nothing was sorted, here for an empty tree and for a missing
    // compare function.
    EXPECT_EQ(_tlTreeQSort(empty.get(), key_asc), 0);
    EXPECT_EQ(_tlTreeQSort(t.get(), nullptr), 0);
}

TEST(Tree, CopiesAreDeepAndDropPerItemMarks)
{
    Tree t = read("(a 'q (b c) ((d)))");
    // The handle, the row and the quoted flag are set on the source so that the checks below can
    // show them cleared in the copy. The text itself is kept, including its apostrophe.
    tlTreeAppendSubTree(t.get(), _tlTreeMakePhandle());
    *_tlTreePhandle(_tlTreeLast(t.get())) = t.get();
    _tlTreeSetRowCol(_tlTreeFirst(t.get()), 3, 0);
    Tree copy(static_cast<tlTree *>(tlTreeCopy(t.get())));
    EXPECT_EQ(nopp(copy.get()), nopp(t.get()));
    EXPECT_EQ(*_tlTreePhandle(_tlTreeLast(copy.get())), nullptr);
    EXPECT_EQ(_tlTreeRow(_tlTreeFirst(copy.get())), 0);
    EXPECT_EQ(_tlTreeStrIsQuoted(_tlTreeNext(_tlTreeFirst(copy.get()))), 0);
    // Different addresses prove that the text was duplicated, so the copy can outlive its source.
    EXPECT_NE(tlTreeStr(_tlTreeFirst(copy.get())), tlTreeStr(_tlTreeFirst(t.get())));
    // Copying an item from inside a tree gives a free-standing one with no parent, which the
    // caller must destroy.
    tl::owned<tlTreeItem> one(static_cast<tlTreeItem *>(tlTreeCopy(_tlTreeFirst(t.get()))));
    EXPECT_EQ(tlTreeRoot(one.get()), one.get());
    EXPECT_STREQ(tlTreeStr(one.get()), "a");
}

TEST(Tree, CopiedObjectsAreDestroyedOnceWhateverTheCopyableMark)
{
    int obj = 0;
    for (bool mark : {false, true}) {
        // The counter is shared by several tests, so each one resets it before use.
        g_destroyed = 0;
        Tree t(tlTreeAppendObj(nullptr, &obj, count_destroy));
        if (mark)
            tlObjInstallDataXt(_tlTreeFirst(t.get()), &obj, TLTREE_XT_COPYABLE, nullptr);
        // A plain copy refers to the same object without owning it. Destroying the copy counts
        // nothing, and the source still destroys the object once.
        tlDestroy(tlTreeCopy(t.get()));
        EXPECT_EQ(g_destroyed, 0) << "mark " << mark;
        t.reset();
        EXPECT_EQ(g_destroyed, 1) << "mark " << mark;
    }
    // With the ownership change the copy destroys the object and the source no longer does.
    g_destroyed = 0;
    Tree t(tlTreeAppendObj(nullptr, &obj, count_destroy));
    // The second object sits in a sub-tree, so a final count of 2 shows that ownership moved at
    // both levels.
    tlTreeAppendSubTree(t.get(), tlTreeAppendObj(nullptr, &obj, count_destroy));
    void *copy = _tlTreeCopyComparableWithObjOwnerChange(t.get(), nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr);
    t.reset();
    EXPECT_EQ(g_destroyed, 0);
    tlDestroy(copy);
    EXPECT_EQ(g_destroyed, 2);
}

TEST(Tree, SortedCopyKeepsTheSourceOrderOfSortedSubTrees)
{
    Tree t(tlTreeMake());
    tlTree *sub = _tlTreeCsplMake(nullptr, str_desc, "s", 1);
    for (const char *s : {"x", "z", "x", "y"})
        tlTreeAppendStr(sub, s);
    tlTreeAppendSubTree(t.get(), sub);
    // In the copy's top level the sub-tree compares as the empty text. It therefore sorts last and
    // cannot be dropped as a duplicate of "a" or "b".
    for (const char *s : {"b", "a", "b"})
        tlTreeAppendStr(t.get(), s);
    Tree copy(static_cast<tlTree *>(tlTreeCopyComparable(t.get(), str_desc, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr)));
    // The copied sub-tree takes over its own compare, text and duplicates switch.
    tlTreeItem *h = nullptr;
    tlTree *csub = tlTreeFirstTree(copy.get(), &h);
    ASSERT_NE(csub, nullptr);
    EXPECT_EQ(strings_in_order(csub), "zyxx");
    EXPECT_STREQ(_tlTreeCsplComp(csub), "s");
    tlTreeAppendStr(csub, "y");
    EXPECT_EQ(strings_in_order(csub), "zyyxx");
    EXPECT_EQ(strings_in_order(copy.get()), "ba"); // top level: sorted, no duplicates
}

// A tree sorted in place keeps equal items without the duplicates switch; its copy holds them all.
TEST(Tree, CopyOfASortedTreeKeepsEqualItems)
{
    Tree t(tlTreeMake());
    for (const char *s : {"d", "b", "a", "c", "b"})
        tlTreeAppendStr(t.get(), s);
    ASSERT_EQ(_tlTreeQSort(t.get(), str_desc), 1);
    Tree sub(tlTreeMake());
    tlTreeAppendSubTree(sub.get(), tlTreeCopy(t.get()));
    // The sorted tree is copied once as the top level and once as a sub-tree of a plain tree,
    // since both must keep the second "b".
    for (tlTree *src : {t.get(), sub.get()}) {
        Tree copy(static_cast<tlTree *>(tlTreeCopy(src)));
        EXPECT_EQ(nopp(copy.get()), nopp(src));
    }
    tlTreeItem *h = nullptr;
    EXPECT_EQ(strings_in_order(tlTreeFirstTree(sub.get(), &h)), "dcbba");
}

// A group is matched by the text of its first item, its name, so two groups named "g" match
// whatever else they hold. Null tells the merge that the item has no counterpart.
tlTreeItem *find_same_text(tlTree *dst, tlTreeItem *item)
{
    tlTreeItem *h = nullptr;
    const char *key = tlTreeStr(item) ? tlTreeStr(item) : tlTreeStr(_tlTreeFirst(tlTreeTree(item)));
    for (tlTreeItem *it = tlTreeFirst(dst, &h); it; it = tlTreeNext(&h)) {
        const char *k = tlTreeStr(it) ? tlTreeStr(it) : tlTreeStr(_tlTreeFirst(tlTreeTree(it)));
        if (k && key && strcmp(k, key) == 0)
            return it;
    }
    return nullptr;
}

TEST(Tree, MergeModes)
{
    struct Case {
        int64_t mode;
        const char *dst_after;
        const char *src_after;
    };
    // Mode 0 moves what the destination lacks, here "z" and "c", out of the source and leaves
    // matches in both. Mode 1 removes the matches from both sides and moves nothing. Mode 2 moves
    // the missing items and removes the matches from the destination alone.
    const Case cases[] = {
        // The default walk includes the sub-trees' names, which match each other.
        {0, "(a b (g x y z ) c )", "(a (g y ) )"},
        {1, "(b (x ) )", "((z ) c )"},
        {2, "(b (x z ) c )", "(a (g y ) )"},
    };
    for (const Case &c : cases) {
        // The merge changes both trees, so each mode needs fresh ones.
        Tree dst = read("(a b (g x y))");
        Tree src = read("(a (g y z) c)");
        EXPECT_EQ(_tlTreeMerge(dst.get(), src.get(), c.mode, find_same_text, nullptr, nullptr),
                  dst.get());
        EXPECT_EQ(nopp(dst.get()), c.dst_after) << "mode " << c.mode;
        EXPECT_EQ(nopp(src.get()), c.src_after) << "mode " << c.mode;
    }
    Tree src = read("(q r)");
    // With a null destination the merge makes a new tree, but without a find function it returns
    // null.
    Tree made(_tlTreeMerge(nullptr, src.get(), 0, find_same_text, nullptr, nullptr));
    EXPECT_EQ(nopp(made.get()), "(q r )");
    EXPECT_EQ(_tlTreeMerge(nullptr, src.get(), 0, nullptr, nullptr, nullptr), nullptr);
}

TEST(Tree, StringToDouble)
{
    Tree t = read("(-5 abc 2k +.5)");
    tlTreeItem *it = _tlTreeFirst(t.get());
    // The item is converted in place, so the pointer stays valid and the tree keeps its order.
    // "2k" is read with its scale suffix as 2000; a text that is not accepted returns 0 and stays
    // as it is.
    EXPECT_EQ(_tlTreeStr2TreeDbl(it, nullptr), 1);
    EXPECT_EQ(*tlTreeDbl(it), -5);
    EXPECT_EQ(_tlTreeStr2TreeDbl(it = _tlTreeNext(it), nullptr), 0);
    EXPECT_STREQ(tlTreeStr(it), "abc");
    EXPECT_EQ(_tlTreeStr2TreeDbl(it = _tlTreeNext(it), nullptr), 1);
    EXPECT_EQ(*tlTreeDbl(it), 2000);
    EXPECT_EQ(_tlTreeStr2TreeDbl(it = _tlTreeNext(it), nullptr), 0);
    // Given a value, the call stores it whatever the text says, so "+.5" becomes 9.
    double v = 9;
    EXPECT_EQ(_tlTreeStr2TreeDbl(it, &v), 1);
    EXPECT_EQ(nopp(t.get()), "(-5 abc 2000 9 )");
}

TEST(ObjChildren, DestroyingTheParentDestroysEachChildOnce)
{
    struct Rec {
        tlObj hdr;
    };
    g_destroyed = 0;
    auto destroy = [](void *o) {
        g_destroyed++;
        tlfree(o);
    };
    Rec *parent = tl::new_obj<Rec>(destroy);
    Rec *kid1 = tl::new_obj<Rec>(destroy);
    Rec *kid2 = tl::new_obj<Rec>(destroy);
    tlObjAddChild(parent, kid1);
    tlObjAddChild(parent, kid2);
    // A null child or a null parent is ignored, so the count below stays at 2.
    tlObjAddChild(parent, nullptr);
    tlObjAddChild(nullptr, kid1);
    EXPECT_EQ(tlTreeCount(parent->hdr.children), 2);
    // An added child no longer reports a destroy function of its own, yet destroying the parent
    // still runs it: two children and the parent make three.
    EXPECT_EQ(tlObjDestroyFunc(kid1), nullptr);
    tlDestroy(parent);
    EXPECT_EQ(g_destroyed, 3);
}

} // namespace
