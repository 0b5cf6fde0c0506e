/*
 * Checks the text helpers: printf-style building, comparisons, case folding, replacement, wildcard
 * matching and the splitting of file names. Results that the caller must release go through take,
 * and a null result is expected as kNull, which keeps it apart from an empty text. Expected values
 * sit mostly in tables with one row for each rule or edge case. Tests that switch the locale do so
 * through LocaleScope, so that later tests find the C locale again.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "tlmem.h"
#include "tlstrm.h"
#include "tltext.h"

namespace {

const char *kNull = "<null>";

using tltext::take;

// The comparison functions are held to the sign of their result, not its size; this reduces it to
// -1, 0 or 1.
int sign(int64_t v) { return (v > 0) - (v < 0); }

// Switches the process to a locale for one scope (skips when the locale is not installed).
class LocaleScope {
public:
    // setlocale returns null for a locale that is not installed and then leaves the current one in
    // force.
    explicit LocaleScope(const char *name) : ok_(setlocale(LC_ALL, name) != nullptr) {}
    // Runs on early returns too, such as those made by GTEST_SKIP and a failed ASSERT.
    ~LocaleScope() { setlocale(LC_ALL, "C"); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// The formatted part is 5512 characters long: 200 padded, 5000 from big, 300 for the wide number
// and 12 others. The result therefore has to be sized from its content, and must agree with
// snprintf.
TEST(StrHelpers, MsgaddMatchesSnprintf)
{
    std::string big(5000, 'x');
    char expect[8000];
    std::snprintf(expect, sizeof expect, "[%-200s|%s|%%|%300lg|%ld|%c]", "pad", big.c_str(), 1.5,
                  -42L, 'q');
    EXPECT_EQ(take(tlmsgadd("pre:", "[%-200s|%s|%%|%300lg|%ld|%c]", "pad", big.c_str(), 1.5, -42L,
                            'q')),
              std::string("pre:") + expect);
    EXPECT_EQ(take(tlmsgadd(nullptr, "y_%ld", 3L)), "y_3");
    // Chaining: the caller releases each previous text.
    char *m = tlmsgadd(nullptr, "%s", "a");
    for (int i = 0; i < 3; i++) {
        // The new text contains a copy of m, so m can be released right after the call, but not
        // before it.
        char *next = tlmsgadd(m, ",%d", i);
        tlfree(m);
        m = next;
    }
    EXPECT_EQ(take(m), "a,0,1,2");
}

// When prefix and formatted text are both empty the result is null, not an empty text. A null
// format adds nothing and keeps the prefix.
TEST(StrHelpers, MsgaddNullAndEmpty)
{
    const char *no_format = nullptr;
    EXPECT_EQ(take(tlmsgadd("a", no_format)), "a");
    EXPECT_EQ(take(tlmsgadd(nullptr, no_format)), kNull);
    EXPECT_EQ(take(tlmsgadd(nullptr, "%s", "")), kNull);
    EXPECT_EQ(take(tlmsgadd("", "%s", "")), kNull);
    EXPECT_EQ(take(tlmsgadd("p", "%s", "")), "p");
    EXPECT_EQ(take(tlvararg(nullptr, nullptr, "%d-%s", 7, "z")), "7-z");
    EXPECT_EQ(take(tlvararg(nullptr, nullptr, no_format)), kNull);
}

TEST(StrHelpers, NumbersFormatInTheCLocale)
{
    LocaleScope de("de_DE.UTF-8");
    if (!de.ok())
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    char host[32];
    std::snprintf(host, sizeof host, "%g", 1.5);
    ASSERT_STREQ(host, "1,5");  // the host's locale is in force
    EXPECT_EQ(take(tlmsgadd("v=", "%g %.2f", 1.5, 0.25)), "v=1.5 0.25");
    EXPECT_EQ(take(tlvararg(nullptr, nullptr, "%lg", 2.5)), "2.5");
}

// A space follows each argument, the last one included. With no arguments or a null array the
// result is null.
TEST(StrHelpers, Cmdstr)
{
    char a[] = "prog", b[] = "-x", c[] = "1";
    char *argv[] = {a, b, c};
    EXPECT_EQ(take(tlcmdstr(3, argv)), "prog -x 1 ");
    EXPECT_EQ(take(tlcmdstr(0, argv)), kNull);
    EXPECT_EQ(take(tlcmdstr(2, nullptr)), kNull);
}

// Null is not equal to null here. The case-sensitive pair sorts null below a text, while the
// case-blind pair gives -1 whichever side is null. A count of 0 makes tlstrncmp report equality,
// but tlstrncmpci still finds meg5 greater than MEG.
TEST(StrHelpers, Comparisons)
{
    struct Case {
        const char *a, *b;
        int64_t n;
        int cmp, ncmp, ci, nci;  // signs of tlstrcmp, tlstrncmp, tlstrcmpci, tlstrncmpci
    } cases[] = {
        {nullptr, nullptr, 3, -1, -1, -1, -1},
        {nullptr, "a", 3, -1, -1, -1, -1},
        {"a", nullptr, 3, 1, 1, -1, -1},
        {"abc", "ABC", 3, 1, 1, 0, 0},
        {"meg5", "MEG", 3, 1, 1, 1, 0},
        {"meg5", "MEG", 0, 1, 0, 1, 1},
        {"meg5", "MEG", -2, 1, 1, 1, 1},
        {"abc", "abd", 2, -1, 0, -1, 0},
        {"", "", 5, 0, 0, 0, 0},
        {"a\xff", "a\x01", 9, 1, 1, 1, 1},  // bytes compare unsigned
        {"_", "a", 1, -1, -1, 1, 1},        // folded to upper case: '_' sorts after 'A'
    };
    for (const Case &c : cases) {
        // A std::string can't be built from a null pointer, so null operands are traced by name.
        SCOPED_TRACE(std::string(c.a ? c.a : "NULL") + " / " + (c.b ? c.b : "NULL"));
        EXPECT_EQ(sign(tlstrcmp(c.a, c.b)), c.cmp);
        EXPECT_EQ(sign(tlstrncmp(c.a, c.b, c.n)), c.ncmp);
        EXPECT_EQ(sign(tlstrcmpci(c.a, c.b)), c.ci);
        EXPECT_EQ(sign(tlstrncmpci(c.a, c.b, c.n)), c.nci);
    }
}

TEST(StrHelpers, CaseFoldingIgnoresTheHostLocale)
{
    LocaleScope tr("tr_TR.UTF-8");
    if (!tr.ok())
        GTEST_SKIP() << "tr_TR.UTF-8 not installed";
    EXPECT_EQ(tlstrcmpci("fwd", "FWD"), 0);
    EXPECT_EQ(tlstrcmpci("ui", "UI"), 0);
    char t[] = "Mixed i/I \xc4\xb0";
    EXPECT_STREQ(tlstr2upper(t), "MIXED I/I \xc4\xb0");
    EXPECT_STREQ(tlstrtolower(t), "mixed i/i \xc4\xb0");
    EXPECT_EQ(tlstr2upper(nullptr), nullptr);
    EXPECT_EQ(tlstrtoupper(nullptr), nullptr);
}

TEST(StrHelpers, TransReplacesBytesInPlaceAndTextsAllOrFirstCuttingRest)
{
    char t[] = "a.b.c";
    EXPECT_STREQ(tlstrtrans(t, '.', '/'), "a/b/c");
    // Byte 0 is not replaced, since that would overwrite the terminator.
    EXPECT_STREQ(tlstrtrans(t, 0, 'x'), "a/b/c");
    EXPECT_EQ(tlstrtrans(nullptr, 'a', 'b'), nullptr);

    // With first set, the first match is replaced and all text behind it is cut: aXbXc gives a--.
    // Without a match the text stays whole. Replacement does not look again at what it inserted:
    // aaaa with aa to a becomes aa, not a. An empty search text changes nothing, and an empty
    // result comes back as null.
    struct Case {
        const char *text, *find, *repl;
        int64_t first;
        const char *want;
    } cases[] = {
        {"aXbXc", "X", "--", 0, "a--b--c"},
        {"aXbXc", "X", "--", 1, "a--"},
        {"abc", "X", "--", 1, "abc"},
        {"aaaa", "aa", "a", 0, "aa"},
        {"abc", "", "-", 0, "abc"},
        {"abc", "abc", "", 0, kNull},
        {nullptr, "a", "b", 0, kNull},
        {"a", nullptr, "b", 0, kNull},
        {"a", "a", nullptr, 0, kNull},
    };
    for (const Case &c : cases)
        EXPECT_EQ(take(tlstrtrans2(c.text, c.find, c.repl, c.first)), c.want)
            << (c.text ? c.text : "NULL") << " " << (c.find ? c.find : "NULL");
}

// The pattern may be on either side, but two patterns do not match, not even a* with itself. A
// star at the end may stand for nothing, while one in the middle needs at least one character, so
// a*c rejects ac. It also rejects abcbc, as if the star ended at the first c.
TEST(StrHelpers, Wildcards)
{
    struct Case {
        const char *a, *b;
        int64_t wild;  // tlstrcmpwild: 0 match, 1 no match
    } cases[] = {
        {"ab*", "ab", 0},      {"ab", "ab*", 0},      {"ab*", "abcd", 0}, {"a*c", "abc", 0},
        {"a*c", "ac", 1},      {"a*c", "abcbc", 1},   {"*", "x", 0},      {"*", "", 0},
        {"a*", "a*", 1},       {nullptr, "a", 1},     {"a", nullptr, 1},  {"abc", "abc", 0},
        {"abc", "abd", 1},     {"*.txt", "n.txt", 0}, {"a*", "b", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tlstrcmpwild(c.a, c.b), c.wild)
            << (c.a ? c.a : "NULL") << " ~ " << (c.b ? c.b : "NULL");
    EXPECT_EQ(tlstrcmpwild("AB*", "abc"), 1);
    EXPECT_EQ(tlstrcmpciwild("AB*", "abc"), 0);
    EXPECT_EQ(tlstrcmpciwild(nullptr, "abc"), 1);
    EXPECT_EQ(tlstriswild("a*"), 1);
    EXPECT_EQ(tlstriswild("a"), 0);
    EXPECT_EQ(tlstriswild(nullptr), 0);
}

// The result is the reverse of tlstrcmpwild: 1 means a match. Here ? stands for one character and
// {xb} for one out of a set, and an unclosed brace matches nothing. The star differs too: a*c
// accepts ac, but * rejects an empty text.
TEST(StrHelpers, Patterns)
{
    struct Case {
        const char *a, *b;
        int64_t match;  // 1 match, 0 no match
    } cases[] = {
        {"abc", "a?c", 1},     {"a?c", "abc", 1},    {"abc", "a{xb}c", 1}, {"abc", "a{xy}c", 0},
        {"abc", "a{b", 0},     {"abc", "a*", 1},     {"abc", "a*c", 1},    {"ac", "a*c", 1},
        {"abcbc", "a*c", 0},   {"abc", "a*d", 0},    {"", "*", 0},         {"a*", "a*", 1},
        {"abc", "abc", 1},     {"abc", "ab", 0},     {"ab", "abc", 0},     {nullptr, "a", 0},
        {"a", nullptr, 0},     {"", "", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tlstrpatterncmp(c.a, c.b), c.match)
            << (c.a ? c.a : "NULL") << " ~ " << (c.b ? c.b : "NULL");
}

// The result counts the directory and the extension if present, not the base: dir/name.txt gives
// 2. A leading dot, or a dot in the directory, starts no extension, and n. has an empty extension,
// which still counts. A backslash separates only when there is no slash: x/y\z.q keeps y\z as its
// base.
TEST(StrHelpers, SplitFileName)
{
    struct Case {
        const char *path;
        const char *dir, *base, *ext;
        int64_t result;
    } cases[] = {
        {"dir/name.txt", "dir/", "name", "txt", 2},
        {"name", kNull, "name", kNull, 0},
        {".profile", kNull, ".profile", kNull, 0},
        {"a.b/c", "a.b/", "c", kNull, 1},
        {"a\\b.c", "a\\", "b", "c", 2},
        {"x/y\\z.q", "x/", "y\\z", "q", 2},
        {"a/", "a/", "", kNull, 1},
        {"", kNull, "", kNull, 0},
        {"n.tar.gz", kNull, "n.tar", "gz", 1},
        {"n.", kNull, "n", "", 1},
    };
    for (const Case &c : cases) {
        char *d = nullptr, *b = nullptr, *e = nullptr;
        EXPECT_EQ(tlstrmsplitfilename(c.path, &d, &b, &e), c.result) << c.path;
        EXPECT_EQ(take(d), c.dir) << c.path;
        EXPECT_EQ(take(b), c.base) << c.path;
        EXPECT_EQ(take(e), c.ext) << c.path;
    }
    char *b = nullptr;
    EXPECT_EQ(tlstrmsplitfilename("d/f.x", nullptr, &b, nullptr), 2);
    EXPECT_EQ(take(b), "f");
    // The invalid start value shows that the output is set to null even when the path is null.
    char *d = (char *)1;
    EXPECT_EQ(tlstrmsplitfilename(nullptr, &d, nullptr, nullptr), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(take(tlstrdup(nullptr)), kNull);
}

} // namespace
