// What the models share at the host boundary: parameters and switches, the host's arguments,
// failures and the banner.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "ami_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tlparam.h"

namespace {

// The parameter name and the word nil are both matched without regard to case, but only the whole
// word counts: nil.txt and nill are ordinary paths. A parameter without a value, or one nested
// inside another, gives no file either.
TEST(Ami, PathOfNilInAnyCaseMeansNoFile)
{
    struct Case {
        const char *params;
        const char *path; // nullptr: no file
    };
    const Case cases[] = {
        {"(m (impout out.txt))", "out.txt"},
        {"(m (IMPOUT out.txt))", "out.txt"},
        {"(m (impout nil))", nullptr},
        {"(m (impout NIL))", nullptr},
        {"(m (impout Nil))", nullptr},
        {"(m (impout nil.txt))", "nil.txt"},
        {"(m (impout nill))", "nill"},
        {"(m (impout))", nullptr},
        {"(m (other out.txt))", nullptr},
        {"(m (sub (impout out.txt)))", nullptr},
    };
    for (const Case &c : cases) {
        tl::owned<tlParam> tree(tlParamReadStr(c.params));
        ASSERT_TRUE(tree) << c.params;
        const char *got = tl::ami_path(tree.get(), "impout");
        EXPECT_EQ(got ? std::string(got) : "<none>", c.path ? std::string(c.path) : "<none>")
            << c.params;
    }
    EXPECT_EQ(tl::ami_path(nullptr, "impout"), nullptr);
}

TEST(Ami, NumberTakesItsDefaultOnlyWhenAbsent)
{
    tl::owned<tlParam> tree(tlParamReadStr("(m (Gain 2k) (none))"));
    ASSERT_TRUE(tree);
    // The suffix k multiplies by 1000, and the lower-case name finds the parameter written as
    // Gain.
    EXPECT_EQ(tl::ami_number(tree.get(), "gain", 1.0), 2000.0);
    // A parameter that is there but has no value counts as absent and takes the default.
    EXPECT_EQ(tl::ami_number(tree.get(), "none", 1.0), 1.0);
    EXPECT_EQ(tl::ami_number(tree.get(), "other", 1.0), 1.0);
    // A null tree is accepted too; the different default shows that the argument itself comes
    // back.
    EXPECT_EQ(tl::ami_number(nullptr, "gain", -3.0), -3.0);
}

// Each rule on the same values: the rules differ in "0" against a number, in a parameter without
// a value, and in an infinite value (on for `nonzero`, off for `nonzero_finite`).
TEST(Ami, SwitchesReadByTheirRule)
{
    struct Case {
        const char *param; // "(s ...)" or nullptr for a missing parameter
        // The expected answer under each rule, in the order in which the loop asks for them.
        bool present, not_zero, nonzero, nonzero_finite;
    };
    // `not_zero` goes by the text: "0" is off but "00" is on. `nonzero` goes by a number without
    // its fraction: 0.5 is off and -1.5 is on, as if cut to 0 and -1. The word false turns off
    // every rule, even `present`, and even with a 1 after it, while true turns all of them on.
    const Case cases[] = {
        {nullptr, false, false, false, false},
        {"(s)", true, true, false, false},
        {"(s 0)", true, false, false, false},
        {"(s 00)", true, true, false, false},
        {"(s 0.5)", true, true, false, false},
        {"(s -1.5)", true, true, true, true},
        {"(s 1)", true, true, true, true},
        {"(s 2k)", true, true, true, true},
        {"(s inf)", true, true, true, false},
        {"(s -inf)", true, true, true, false},
        {"(s 1e400)", true, true, true, false},
        {"(s nan)", true, true, false, false},
        {"(s yes)", true, true, false, false},
        {"(s True)", true, true, true, true},
        {"(s TRUE)", true, true, true, true},
        {"(s false)", false, false, false, false},
        {"(s FALSE 1)", false, false, false, false},
    };
    using rule = tl::ami_switch_rule;
    for (const Case &c : cases) {
        // The row without a parameter still gets a valid tree, holding only an unrelated one, so
        // it tests a missing name and not a missing tree.
        const std::string text = std::string("(m ") + (c.param ? c.param : "(other 1)") + ")";
        tl::owned<tlParam> tree(tlParamReadStr(text.c_str()));
        ASSERT_TRUE(tree) << text;
        // The switch is asked for as "S" while the rows spell it "s", so each row also checks that
        // case does not matter.
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::present), c.present) << text;
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::not_zero), c.not_zero) << text;
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::nonzero), c.nonzero) << text;
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::nonzero_finite), c.nonzero_finite)
            << text;
    }
}

TEST(Ami, HostIntervalsMustBePositiveNumbers)
{
    struct Case {
        double sample_interval, bit_time;
        const char *fault;
    };
    // The sample interval is judged first: in the row where both values are bad, only
    // sample_interval is named. NaN needs its own rows because every ordering comparison with it
    // is false, and infinity because it is greater than zero and still refused.
    const Case cases[] = {
        {1e-12, 1e-10, nullptr},
        {0.0, 1e-10, "sample_interval must be a positive number"},
        {-1e-12, 0.0, "sample_interval must be a positive number"},
        {NAN, 1e-10, "sample_interval must be a positive number"},
        {INFINITY, 1e-10, "sample_interval must be a positive number"},
        {1e-12, 0.0, "bit_time must be a positive number"},
        {1e-12, NAN, "bit_time must be a positive number"},
        {1e-12, INFINITY, "bit_time must be a positive number"},
    };
    for (const Case &c : cases) {
        // A null result means that both intervals are accepted.
        const char *got = tl::ami_interval_fault(c.sample_interval, c.bit_time);
        EXPECT_EQ(got ? std::string(got) : "<none>", c.fault ? std::string(c.fault) : "<none>")
            << c.sample_interval << " " << c.bit_time;
    }
}

TEST(Ami, ParameterStringIsATreeOrNothing)
{
    struct Case {
        const char *text;
        // The expected return value. It is true for null, empty or blank text as well, although no
        // tree results, so success alone does not mean that there is a tree.
        bool read;
        const char *id; // nullptr: no tree
    };
    const Case cases[] = {
        {nullptr, true, nullptr},    {"", true, nullptr},        {" \t\r\n", true, nullptr},
        {"(rx (alf 4))", true, "rx"}, {" (tx) ", true, "tx"},     {"alf 4", false, nullptr},
        {"(", false, nullptr},        {"((a 1))", false, nullptr},
    };
    for (const Case &c : cases) {
        tl::owned<tlTree> tree(tlTreeReadStr("(stale)"));
        EXPECT_EQ(tl::ami_read_tree(c.text, tree), c.read) << (c.text ? c.text : "NULL");
        const char *id = tree ? tlParamId(tree.get()) : nullptr;
        EXPECT_EQ(id ? std::string(id) : "<none>", c.id ? std::string(c.id) : "<none>")
            << (c.text ? c.text : "NULL");
    }
}

// A failure prints its text (the line-end variant with a line end the message does not get) and
// replaces a message already in msg, which is freed (the leak check of the sanitizer build sees
// one that is not).
TEST(Ami, FailureReplacesAPreviousMessage)
{
    struct Case {
        // Both failure functions have this printf-like signature, so one loop can drive them.
        long (*fail)(char **, const char *, ...);
        const char *printed;
    };
    const Case cases[] = {{tl::ami_fail, " failed 7 'x'"}, {tl::ami_fail_line, " failed 7 'x'\n"}};
    for (const Case &c : cases) {
        // The earlier message comes from the library's own allocator, because the failure call
        // frees it; the replacement is released with tlfree for the same reason.
        char *msg = tlstrdup("earlier");
        testing::internal::CaptureStdout();
        // The result is 0 in both variants, so a caller can return it directly as its own failure
        // code.
        EXPECT_EQ(c.fail(&msg, " failed %d '%s'", 7, "x"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        ASSERT_NE(msg, nullptr);
        // The stored message is the same for both variants; the line end goes only to the output.
        EXPECT_STREQ(msg, " failed 7 'x'");
        tlfree(msg);

        // With no place for a message the text is still printed. Calling rfind with position 0
        // tests for a prefix, so the check holds with or without the line end.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.fail(nullptr, " no place %s", "here"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(" no place here", 0), 0u);
    }

    // ami_leave replaces the message in the same way but prints nothing.
    char *msg = tlstrdup("earlier");
    testing::internal::CaptureStdout();
    tl::ami_leave(&msg, " left %s", "quietly");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(msg, " left quietly");
    tlfree(msg);
}

TEST(Ami, BannerFramesTheTitleAndClearsTheMessage)
{
    // The row of stars ends in its own line break, so the extra one after the first row in the
    // expected text makes a blank line above the title.
    const std::string stars = "******************************************************\n";
    char *msg = tlstrdup("earlier");
    testing::internal::CaptureStdout();
    EXPECT_EQ(tl::ami_banner(&msg, "*  title  *\n", 2.5, "\n\n"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n" + stars + "\n*  title  *\n" + stars + "   snrgain  = 2.5 \n" + stars +
                  "\n\n\n");
    // Success leaves no message behind, so there is nothing for the test to free.
    EXPECT_EQ(msg, nullptr);

    // Without a place for a message the banner still returns 1, but nothing is printed.
    testing::internal::CaptureStdout();
    EXPECT_EQ(tl::ami_banner(nullptr, "*  title  *\n", 2.5, ""), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
