// What the models share at the host boundary: parameters and switches, the host's arguments,
// failures and the banner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "ami_cxx.h"
#include "tlmem.h"
#include "tlmem_fault.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tlparam.h"
#include "tmpdir.h"

namespace {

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
    EXPECT_EQ(tl::ami_number(tree.get(), "gain", 1.0), 2000.0);
    EXPECT_EQ(tl::ami_number(tree.get(), "none", 1.0), 1.0);
    EXPECT_EQ(tl::ami_number(tree.get(), "other", 1.0), 1.0);
    EXPECT_EQ(tl::ami_number(nullptr, "gain", -3.0), -3.0);
}

// Each rule on the same values: the rules differ in "0" against a number ("0.0" and "0.5" are not
// the text "0" but truncate to 0), in a parameter without a value, and in an infinite value (on
// for `truncated_nonzero`, off for `finite_truncated_nonzero`).
TEST(Ami, SwitchesReadByTheirRule)
{
    struct Case {
        const char *param; // "(s ...)" or nullptr for a missing parameter
        bool present, text_not_0, truncated_nonzero, finite_truncated_nonzero;
    };
    const Case cases[] = {
        {nullptr, false, false, false, false},
        {"(s)", true, true, false, false},
        {"(s 0)", true, false, false, false},
        {"(s 00)", true, true, false, false},
        {"(s 0.0)", true, true, false, false},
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
        const std::string text = std::string("(m ") + (c.param ? c.param : "(other 1)") + ")";
        tl::owned<tlParam> tree(tlParamReadStr(text.c_str()));
        ASSERT_TRUE(tree) << text;
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::present), c.present) << text;
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::text_not_0), c.text_not_0) << text;
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::truncated_nonzero), c.truncated_nonzero)
            << text;
        EXPECT_EQ(tl::ami_switch(tree.get(), "S", rule::finite_truncated_nonzero),
                  c.finite_truncated_nonzero)
            << text;
    }
}

TEST(Ami, HostIntervalsMustBePositiveNumbers)
{
    struct Case {
        double sample_interval, bit_time;
        const char *fault;
    };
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
        const char *got = tl::ami_interval_fault(c.sample_interval, c.bit_time);
        EXPECT_EQ(got ? std::string(got) : "<none>", c.fault ? std::string(c.fault) : "<none>")
            << c.sample_interval << " " << c.bit_time;
    }
}

TEST(Ami, ParameterStringIsATreeOrNothing)
{
    struct Case {
        const char *text;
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

// For AMI_Init: a parameter string that is not a tree fails with the model's message, formatted
// with the text; one that could not be read for want of memory fails with the model's
// out-of-memory text, never with the message that blames the host's string.
TEST(Ami, ParameterStringThatIsNoTreeFailsWithTheModelsMessageOrForMemory)
{
    const char *kOutOfMemory = " m: out of memory";
    const char *kNotATree = " m: no tree '%.5s'";
    struct Case {
        const char *text;
        bool read;
        const char *msg; // nullptr: none
    };
    const Case cases[] = {
        {"(rx (alf 4))", true, nullptr},
        {"", true, nullptr},
        {"alf 4 (f0 3g)", false, " m: no tree 'alf 4'"},
    };
    for (const Case &c : cases) {
        tl::owned<tlTree> tree;
        char *msg = nullptr;
        EXPECT_EQ(tl::ami_read_tree_or_fail(c.text, tree, &msg, tl::ami_fail, kOutOfMemory,
                                            kNotATree),
                  c.read)
            << c.text;
        EXPECT_EQ(msg ? std::string(msg) : "<none>", c.msg ? std::string(c.msg) : "<none>")
            << c.text;
        tlfree(msg);
    }
    faults::each_allocation_fails("a tree read short of memory", [&] {
        tl::owned<tlTree> tree;
        char *msg = nullptr;
        const bool read = tl::ami_read_tree_or_fail("(rx (alf 4) (f0 3g) (n 64))", tree, &msg,
                                                    tl::ami_fail_line, kOutOfMemory, kNotATree);
        EXPECT_EQ(read ? "<read>" : std::string(msg ? msg : "<none>"),
                  read ? "<read>" : std::string(kOutOfMemory));
        tlfree(msg);
        return read;
    });
}

// A failure prints its text (the line-end variant with a line end the message does not get) and
// replaces a message already in msg, which is freed (the leak check of the sanitizer build sees
// one that is not).
TEST(Ami, FailureReplacesAPreviousMessage)
{
    struct Case {
        long (*fail)(char **, const char *, ...);
        const char *printed;
    };
    const Case cases[] = {{tl::ami_fail, " failed 7 'x'"}, {tl::ami_fail_line, " failed 7 'x'\n"}};
    for (const Case &c : cases) {
        char *msg = tlstrdup("earlier");
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.fail(&msg, " failed %d '%s'", 7, "x"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, " failed 7 'x'");
        tlfree(msg);

        testing::internal::CaptureStdout();
        EXPECT_EQ(c.fail(nullptr, " no place %s", "here"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(" no place here", 0), 0u);
    }

    char *msg = tlstrdup("earlier");
    testing::internal::CaptureStdout();
    tl::ami_leave(&msg, " left %s", "quietly");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(msg, " left quietly");
    tlfree(msg);
}

TEST(Ami, BannerFramesTheTitleAndClearsTheMessage)
{
    const std::string stars = "******************************************************\n";
    char *msg = tlstrdup("earlier");
    testing::internal::CaptureStdout();
    EXPECT_EQ(tl::ami_banner(&msg, "*  title  *\n", 2.5, "\n\n"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n" + stars + "\n*  title  *\n" + stars + "   snrgain  = 2.5 \n" + stars +
                  "\n\n\n");
    EXPECT_EQ(msg, nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(tl::ami_banner(nullptr, "*  title  *\n", 2.5, ""), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Files named by path parameters are read only when they are regular files within the bound,
// and whole: a device that never ends, a FIFO without a writer (whose plain open would wait), a
// directory or a larger file gives nothing, at once.
TEST(Ami, ReadsOnlyRegularFilesWithinTheBound)
{
    tmpdir::TempDir d{"zorbik_ami_read"};
    ASSERT_FALSE(d.path.empty());
    const std::string text("0.1\t-0.2\n\0x 1e3\r\n", 16);
    std::ofstream(d / "taps.txt", std::ios::binary) << text;
    std::ofstream(d / "empty.txt");
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    // Sparse files: the bound's size reads back, one byte more is refused unread.
    for (const auto &[name, size] : {std::pair{"bound.bin", tl::ami_file_limit},
                                     std::pair{"over.bin", tl::ami_file_limit + 1}}) {
        std::ofstream(d / name).close();
        ASSERT_EQ(truncate((d / name).c_str(), size), 0);
    }

    struct Case {
        std::string path;
        int64_t bytes; // -1: refused
    };
    const Case cases[] = {
        {d / "taps.txt", static_cast<int64_t>(text.size())},
        {d / "empty.txt", 0},
        {d / "bound.bin", tl::ami_file_limit},
        {d / "over.bin", -1},
        {d / "fifo", -1},
        {d / "missing.txt", -1},
        {d.path.string(), -1},
        {"/dev/zero", -1},
        {"/dev/full", -1},
        {"/dev/urandom", -1},
        {"/dev/null", -1},
    };
    for (const Case &c : cases) {
        tl::owned<tlstrm> s(tl::ami_read_file(c.path.c_str()));
        ASSERT_EQ(s ? s->len : -1, c.bytes) << c.path;
        if (c.bytes == static_cast<int64_t>(text.size())) {
            EXPECT_EQ(std::string(s->buf, static_cast<size_t>(s->len)), text);
        }
    }
    EXPECT_EQ(tl::ami_read_file(nullptr), nullptr);
}

bool sigpipe_pending()
{
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// Output files are written whole. A FIFO without a reader fails at once (a plain open would wait
// for one); one whose reader is there gets the text; one whose reader leaves in the middle fails
// the write without a SIGPIPE (this program would end with it), leaving the signal neither
// pending nor blocked.
TEST(Ami, WritesWholeFilesWithoutWaitingForOrDyingOfAReader)
{
    tmpdir::TempDir d{"zorbik_ami_write"};
    ASSERT_FALSE(d.path.empty());
    const std::string fifo = d / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big(1 << 20, 'x'); // more than a pipe holds

    EXPECT_EQ(tl::ami_write_file((d / "out.txt").c_str(), tlstrdup("1\t\n2\t\n")), 1);
    std::ifstream in(d / "out.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1\t\n2\t\n");
    EXPECT_EQ(tl::ami_write_file(fifo.c_str(), tlstrdup("1\n")), 0);
    EXPECT_EQ(tl::ami_write_file(d.path.c_str(), tlstrdup("1\n")), 0);
    EXPECT_EQ(tl::ami_write_file((d / "none/out.txt").c_str(), tlstrdup("1\n")), 0);
    EXPECT_EQ(tl::ami_write_file("/dev/full", tlstrdup("1\n")), 0);
    EXPECT_EQ(tl::ami_write_file(nullptr, tlstrdup("1\n")), 0);
    EXPECT_EQ(tl::ami_write_file((d / "out.txt").c_str(), nullptr), -1);

    for (bool reader_stays : {true, false}) {
        SCOPED_TRACE(reader_stays ? "reader reads all" : "reader leaves");
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        std::string got;
        std::thread reader([&] {
            struct pollfd p = {fd, POLLIN, 0};
            char buf[4096];
            while (poll(&p, 1, 10000) > 0) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<size_t>(n));
                if (n == 0 || (n > 0 && !reader_stays))
                    break;
            }
            close(fd);
        });
        const int64_t wrote = tl::ami_write_file(fifo.c_str(), tlstrdup(big.c_str()));
        reader.join();
        EXPECT_EQ(wrote, reader_stays ? 1 : 0);
        if (reader_stays) {
            EXPECT_EQ(got, big);
        }
        EXPECT_FALSE(sigpipe_pending());
        EXPECT_FALSE(sigpipe_blocked());
    }
}

} // namespace
