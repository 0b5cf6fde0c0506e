// Parameters: lookups as the models use them, building and changing values, sorted form.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tltext.h"

namespace {

using Param = tl::owned<tlParam>;

using tltext::nopp;

// Gives the parsed tree an owner at once. A temporary such as read("(m (a))").get() therefore
// lives until the end of the full expression that uses it, and no longer.
Param read(const char *text) { return Param(tlParamReadStr(text)); }

TEST(Param, Lookups)
{
    struct Case {
        const char *text;
        const char *name;
        const char *ci;    // tlParamFind1ci result, printed
        const char *exact; // tlParamFind1 result, printed
    };
    // Both lookups search the direct sub-parameters in order and return the first match. With "(m
    // (fwd 1) (FWD 2))" and the name "FWD", the case-blind lookup stops at (fwd 1), while the
    // exact one passes it and returns (FWD 2). A plain string value fwd is no match, and neither
    // is a sub-parameter one level deeper, as in the group row.
    const Case cases[] = {
        {"(root (fwd 5) (t0 -0.1))", "FWD", "(fwd 5 )", "<null>"},
        {"(root (fwd 5) (t0 -0.1))", "fwd", "(fwd 5 )", "(fwd 5 )"},
        {"(m (fwd 1) (FWD 2))", "fwd", "(fwd 1 )", "(fwd 1 )"},
        {"(m (fwd 1) (FWD 2))", "FWD", "(fwd 1 )", "(FWD 2 )"},
        {"(m fwd (fwd 3))", "fwd", "(fwd 3 )", "(fwd 3 )"},
        {"(m (group (fwd 1)))", "fwd", "<null>", "<null>"},
        {"((fwd 5))", "fwd", "<null>", "<null>"},
        {"(fwd (x 1))", "fwd", "<null>", "<null>"},      // the own id takes no part
        {"(m ((fwd 1)) (fwd 2))", "fwd", "(fwd 2 )", "(fwd 2 )"}, // id-less sub-tree skipped
        {"(m (fwd))", "", "<null>", "<null>"},
        {"(m (Ab 1))", "aB", "(Ab 1 )", "<null>"},
    };
    for (const Case &c : cases) {
        Param p = read(c.text);
        EXPECT_EQ(nopp(tlParamFind1ci(p.get(), c.name)), c.ci) << c.text << " " << c.name;
        EXPECT_EQ(nopp(tlParamFind1(p.get(), c.name)), c.exact) << c.text << " " << c.name;
    }
    EXPECT_EQ(tlParamFind1ci(nullptr, "a"), nullptr);
    EXPECT_EQ(tlParamFind1ci(read("(m (a))").get(), nullptr), nullptr);
}

TEST(Param, CaseInsensitiveLookupIgnoresTheHostLocale)
{
    Param p = read("(m (UseGetWave 1) (offsetf 2))");
    const char *old = setlocale(LC_ALL, nullptr);
    // The text behind setlocale's pointer can be overwritten by the next setlocale call, so the
    // name is copied before the locale changes.
    std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so the skip, which returns from the test,
    // has nothing to restore.
    if (!setlocale(LC_ALL, "tr_TR.utf8") && !setlocale(LC_ALL, "tr_TR"))
        GTEST_SKIP() << "no Turkish locale installed";
    tlParam *a = tlParamFind1ci(p.get(), "usegetwave");
    tlParam *b = tlParamFind1ci(p.get(), "OFFSETF");
    // The locale is put back before the results are checked, so later tests run under the former
    // locale whatever the two expectations give.
    setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
}

TEST(Param, IdCountAndFirstValue)
{
    struct Case {
        const char *text;
        const char *id;
        int64_t count;
        const char *first;
    };
    // The count covers what follows the id position, strings and sub-trees alike: "(p (q 1) 2)"
    // has 2. That position is left out even when a sub-tree fills it, so "((a) b c)" has a null id
    // and still counts 2. The first value is the first string after it, with sub-trees passed
    // over.
    const Case cases[] = {
        {"(root (fwd 5) (t0 -0.1))", "root", 2, nullptr},
        {"(p (q 1) 2)", "p", 2, "2"},
        {"(p (q 1))", "p", 1, nullptr},
        {"(p)", "p", 0, nullptr},
        {"((fwd 5))", nullptr, 0, nullptr},
        {"((a) b c)", nullptr, 2, nullptr},
    };
    for (const Case &c : cases) {
        Param p = read(c.text);
        tlTreeItem *h = nullptr;
        EXPECT_STREQ(tlParamId(p.get()), c.id) << c.text;
        EXPECT_EQ(tlParamCount(p.get()), c.count) << c.text;
        EXPECT_STREQ(tlParamFirstStr(p.get(), &h), c.first) << c.text;
    }
    Param p = read("(refine_coeff 1 (x) 0.5 2)");
    std::string values;
    // The walk keeps its place in h, which tlParamFirstStr sets and tlParamNextStr moves on. It
    // passes over the sub-tree (x) and ends on null.
    tlTreeItem *h = nullptr;
    for (const char *v = tlParamFirstStr(p.get(), &h); v; v = tlParamNextStr(&h))
        values += std::string(v) + ",";
    EXPECT_EQ(values, "1,0.5,2,");
    // The first item of the tree is the id, and tlParamStr does not report that as a value. The
    // item after it is the first real value, "1".
    EXPECT_EQ(tlParamStr(_tlTreeFirst(p.get())), nullptr);
    EXPECT_STREQ(tlParamStr(_tlTreeNext(_tlTreeFirst(p.get()))), "1");
}

TEST(Param, PathsAndVariadicLookups)
{
    Param p = read("(root (a (b 1) (c 2)) (d))");
    // The first path entry stands for the starting parameter and is not compared: "ignored"
    // differs from "root", yet the walk goes on through a to c.
    const char *path[] = {"ignored", "a", "c", nullptr};
    EXPECT_EQ(nopp(tlParamFind(p.get(), path)), "(c 2 )");
    // An empty string ends a path as null does. The walk stops before "a" and returns the start,
    // and the array needs no null entry.
    const char *self[] = {"root", "", "a"};
    EXPECT_EQ(tlParamFind(p.get(), self), p.get());
    EXPECT_EQ(nopp(tlParamFind2(p.get(), "a", "b")), "(b 1 )");
    // Here an empty name is looked up and matches nothing. It does not end the search early as it
    // does in a path.
    EXPECT_EQ(tlParamFind2(p.get(), "a", ""), nullptr);
    EXPECT_EQ(nopp(tlParamFind2ci(p.get(), "A", "C")), "(c 2 )");
    EXPECT_EQ(nopp(tlParamFindv(p.get(), "a", "b", nullptr)), "(b 1 )");
    EXPECT_EQ(tlParamFindv(p.get(), "a", "x", nullptr), nullptr);
    EXPECT_EQ(tlParamFindv(p.get(), "", "a", nullptr), nullptr);

    tlParam *b = tlParamFind2(p.get(), "a", "b");
    // The path is a new parameter that the caller owns. Its id is the id of b, and its values are
    // the ids from the root down to b's parent.
    Param where(tlParamPath(b));
    EXPECT_EQ(nopp(where.get()), "(b root a )");
    // The path's first value stands for the root itself: the walk ends at b's parent.
    EXPECT_EQ(tlParamPathFind(p.get(), where.get()), tlParamParent(b));
    // Finding b again takes two steps: follow the path's values to the parent, then look there for
    // the path's own id.
    EXPECT_EQ(tlParamFind1(tlParamPathFind(p.get(), where.get()), tlParamId(where.get())), b);
}

TEST(Param, SetValAndSetFirst)
{
    struct Case {
        const char *text;
        const char *value;
        const char *after;
    };
    // The value set is the first string after the id, wherever it stands: in "(x (y 1) 7 8)" the 9
    // replaces the 7, while (y 1) and 8 stay. With no string present the value is appended. Null
    // and the empty string both remove the value, and count as success even when there is none.
    const Case cases[] = {
        {"(x)", "7", "(x 7 )"},
        {"(x 7)", "", "(x )"},
        {"(x 7)", nullptr, "(x )"},
        {"(x (y 1) 7 8)", "9", "(x (y 1 ) 9 8 )"},
        {"(x (y 1))", "a b", "(x (y 1 ) \"a b\" )"},
        {"(x)", nullptr, "(x )"},
    };
    for (const Case &c : cases) {
        Param p = read(c.text);
        EXPECT_EQ(tlParamSetVal(p.get(), c.value), 1);
        EXPECT_EQ(nopp(p.get()), c.after) << c.text;
    }
    EXPECT_EQ(tlParamSetVal(nullptr, "1"), 0);
    Param p = read("(x (y 1) 7)");
    // Unlike tlParamSetVal, this replaces the first item after the id whatever its kind, so the
    // whole sub-tree (y 1) gives way to z. Null removes that item and puts nothing in its place.
    tlParamSetFirst(p.get(), _tlTreeStr2Tree("z"));
    EXPECT_EQ(nopp(p.get()), "(x z 7 )");
    tlParamSetFirst(p.get(), nullptr);
    EXPECT_EQ(nopp(p.get()), "(x 7 )");
    tlParamPrepend(p.get(), _tlTreeStr2Tree("first"));
    EXPECT_EQ(nopp(p.get()), "(x first 7 )");
    tlParamReplaceId(p.get(), "renamed");
    // An empty name changes nothing, so the id stays "renamed".
    tlParamReplaceId(p.get(), "");
    EXPECT_EQ(nopp(p.get()), "(renamed first 7 )");
}

// An item the tree refuses (one with a parent, or an ancestor of the tree) stays its owner's.
TEST(Param, SetFirstRefusesAnItemThatBelongsElsewhere)
{
    // The two texts cover both situations: one tree has a first item that could be replaced, the
    // other has only its id. A refusal must leave the old first item in place as well.
    for (const char *text : {"(x (y 1) 7)", "(x)"}) {
        Param p = read(text);
        Param other = read("(o (held 2))");
        tlParam *held = tlParamFind1(other.get(), "held");
        EXPECT_EQ(tlParamSetFirst(p.get(), held), 0) << text;
        EXPECT_EQ(tlParamParent(held), other.get());
        EXPECT_EQ(nopp(other.get()), "(o (held 2 ) )");

        tlParam *inner = tlParamFind1(p.get(), "y");
        if (inner) {
            // p is the parent of inner, so taking it in would close a loop in the tree. The "(x)"
            // text has no y and skips this part.
            EXPECT_EQ(tlParamSetFirst(inner, p.get()), 0);
            EXPECT_EQ(tlParamParent(p.get()), nullptr);
        }
        EXPECT_EQ(nopp(p.get()), std::string(text) == "(x)" ? "(x )" : "(x (y 1 ) 7 )");
    }
}

TEST(Param, FindOrCreate)
{
    EXPECT_EQ(tlParamMake(""), nullptr);
    EXPECT_EQ(tlParamMake(nullptr), nullptr);
    Param p(tlParamMake("top"));
    // An empty name asks for no level below, so the parameter itself comes back. The empty name
    // list further down behaves the same.
    EXPECT_EQ(tlParamAddSubParamType(p.get(), ""), p.get());
    tlParam *a = tlParamAddSubParamType(p.get(), "a");
    EXPECT_EQ(tlParamAddSubParamType(p.get(), "a"), a);
    // Each name goes one level deeper. The existing a is reused, and b and c are created below it.
    tlParam *c = tlParamAddSubParamTypev(p.get(), "a", "b", "c", nullptr);
    EXPECT_EQ(tlParamAddSubParamTypev(p.get(), nullptr), p.get());
    tlParamAddSubParamTypeVal(c, "v", "1");
    tlParamAddSubParamTypeAppendVal(c, "v", "2");
    // The last string before the terminator is the value and the ones before it are names. The
    // parameter that received the value is returned, here e.
    EXPECT_EQ(nopp(tlParamAddSubParamTypeValv(p.get(), "a", "e", "42", nullptr)), "(e 42 )");
    // The value pointer also turns up earlier in the list. The walk over the names ends at that
    // first occurrence, so "same" becomes a value of a, and neither a sub-parameter same nor f is
    // made.
    const char *value = "same";
    EXPECT_EQ(nopp(tlParamAddSubParamTypeValv(p.get(), "a", value, "f", value, "")),
              "(a (b (c (v 1 2 ) ) ) (e 42 ) same )");
    EXPECT_EQ(nopp(p.get()), "(top (a (b (c (v 1 2 ) ) ) (e 42 ) same ) )");
    // A tree without an id cannot take a named sub-parameter, so the call gives null.
    Param noid(tlTreeMake());
    EXPECT_EQ(tlParamAddSubParamType(noid.get(), "a"), nullptr);

    char arg0[] = "prog", arg1[] = "-x";
    char *argv[] = {arg0, arg1};
    // With the program name alone there are no arguments to hold, and the result is null. With
    // more, the program name is kept as the first value.
    EXPECT_EQ(tlParamArgv(1, argv), nullptr);
    Param args(tlParamArgv(2, argv));
    EXPECT_EQ(nopp(args.get()), "(Argv prog -x )");
}

TEST(Param, SortedParametersOrderEachGroupDescending)
{
    // Null for all the compare functions selects the default ones.
    Param p(tlParamMakeComparable("id", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    for (const char *s : {"b", "zz", "a"})
        tlParamAppendStr(p.get(), s);
    // The default compare ranks not-a-number below every number and equal to itself. In descending
    // order it comes last, and a second one counts as a duplicate.
    for (double v : {1.0, double(NAN), 3.0, -2.0, double(NAN)}) {
        tl::owned<tlTreeItem> item(_tlTreeDbl2Tree(&v));
        tlTreeAppendSubTree(p.get(), item.get());
        // Ownership passes only if the tree took the item, which its parent shows. A refused item
        // stays with the owner and is freed at the end of the loop body.
        if (tlParamParent(reinterpret_cast<tlParam *>(item.get())) == p.get())
            item.release(); // taken; the second not-a-number is equal to the first: refused
    }
    for (const char *name : {"m", "x", "c"})
        tlParamAppendSubParam(p.get(), tlParamMake(name));
    tlParamAppendStr(p.get(), "b"); // equal: refused
    std::string order;
    tlTreeItem *h = nullptr;
    for (tlTreeItem *it = tlTreeFirst(p.get(), &h); it; it = tlTreeNext(&h)) {
        if (tlTreeStr(it))
            order += tlTreeStr(it);
        else if (tlTreeDbl(it))
            order += isnan(*tlTreeDbl(it)) ? "N" : std::to_string(static_cast<int>(*tlTreeDbl(it)));
        else
            order += std::string("(") + tlParamId(tlTreeTree(it)) + ")";
        order += " ";
    }
    // The id stays in front and takes no part in the sorting. After it come strings, numbers and
    // sub-parameters, each group from high to low, so zz stands before b and x before m.
    EXPECT_EQ(order, "id zz b a 3 1 -2 N (x) (m) (c) ");
    EXPECT_EQ(nopp(tlParamFind1(p.get(), "m")), "(m )");
    EXPECT_EQ(tlParamFind1(p.get(), "q"), nullptr);
    // The search goes by compare, not by address: this separate "a" finds the equal item in the
    // tree.
    tl::owned<tlTreeItem> probe(_tlTreeStr2Tree("a"));
    EXPECT_STREQ(tlTreeStr(_tlParamFindItem(p.get(), probe.get())), "a");

    Param plain = read("(id b (m) a (c))");
    Param sorted(tlParamCopyComparable(plain.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr));
    EXPECT_EQ(nopp(sorted.get()), "(id b a (m ) (c ) )");
    tlParam *m = tlParamFind1(plain.get(), "m");
    tlParamAppendStr(m, "2");
    tlParamAppendStr(m, "9");
    // Only m is turned into sorted form, so its values 2 and 9 become 9 2. The result takes the
    // old place between b and a, and the plain parent keeps its own order. Use the returned
    // pointer from here on.
    tlParam *ms = tlParamSubParam2SubParamComparable(plain.get(), m, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr);
    EXPECT_EQ(nopp(plain.get()), "(id b (m 9 2 ) a (c ) )");
    EXPECT_EQ(tlParamParent(ms), plain.get());
}

TEST(Param, MergeExclusionAndExclusiveOrLeaveTheIdOut)
{
    struct Case {
        tlParam *(*op)(tlParam *, tlParam *);
        const char *dst_after;
        const char *src_after;
    };
    // Both arguments are changed. Merge moves (b 2) into dst and leaves in src what both had, 1
    // and (a x). Exclusion takes the shared 1 and x out of both sides, leaving (a y) in dst.
    // Exclusive-or leaves dst with what just one side had, y and (b 2), and src with the shared
    // part. The ids d and s differ and do not matter.
    const Case cases[] = {
        {tlParamMerge, "(d 1 (a x y ) (b 2 ) )", "(s 1 (a x ) )"},
        {tlParamExcl, "(d (a y ) )", "(s (a ) (b 2 ) )"},
        {tlParamExclOr, "(d (a y ) (b 2 ) )", "(s 1 (a x ) )"},
    };
    for (const Case &c : cases) {
        Param dst = read("(d 1 (a x y))");
        Param src = read("(s 1 (a x) (b 2))");
        EXPECT_EQ(c.op(dst.get(), src.get()), dst.get());
        EXPECT_EQ(nopp(dst.get()), c.dst_after);
        EXPECT_EQ(nopp(src.get()), c.src_after);
    }
}

TEST(Param, CompareFunctions)
{
    double one = 1, two = 2, nan = NAN;
    EXPECT_EQ(defaultdblcompare(&two, &one), 1);
    EXPECT_EQ(defaultdblcompare(&one, &two), -1);
    EXPECT_EQ(defaultdblcompare(&one, &one), 0);
    EXPECT_EQ(defaultdblcompare(&nan, &one), -1);
    EXPECT_EQ(defaultdblcompare(&one, &nan), 1);
    EXPECT_EQ(defaultdblcompare(&nan, &nan), 0);
    // Null ranks below a value, for numbers here and for strings further down, and two null
    // strings are equal.
    EXPECT_EQ(defaultdblcompare(nullptr, &one), -1);
    char a[] = "a", b[] = "b";
    EXPECT_EQ(paramstrcmp(b, a), 1);
    EXPECT_EQ(paramstrcmp(a, b), -1);
    EXPECT_EQ(paramstrcmp(nullptr, nullptr), 0);
    EXPECT_EQ(paramstrcmp(nullptr, a), -1);
    EXPECT_EQ(paramstrcmp(a, nullptr), 1);
    EXPECT_EQ(defaultobjcompare(&b, &b), 0);
    // Objects are compared by address: b[1] lies above b[0], so the result is 1.
    EXPECT_EQ(defaultobjcompare(&b[1], &b[0]), 1);
}

} // namespace
