// The error registry: types, routines, per-second stamps, messages, the process table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tlerror.h"
#include "tlerror_internal.h"

namespace {

// The time in seconds that the registry sees; tests move it by hand, so stamps do not depend on
// when they run.
int64_t g_now = 0;
int64_t fake_clock()
{
    return g_now;
}

// Every test starts from an empty registry with the fake clock, and leaves none behind.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears first, in case something earlier in the same process has registered errors.
        clear_all();
        // Keeps the clock that was in use, so that TearDown can put it back.
        old_ = _tlerr_setclock(fake_clock);
        g_now = 1700000000;
    }
    void TearDown() override
    {
        clear_all();
        _tlerr_setclock(old_);
    }
    // Empties the registry whether or not processes are registered. They have to go first, because
    // tlerr_clear(nullptr) leaves everything in place while there are any.
    static void clear_all()
    {
        tlParam *table = tlParamFind1(*_tlerr(), "process_table");
        tlTreeItem *h = nullptr;
        // The process pointers are collected before any is cleared, since clearing removes entries
        // from the very table being walked.
        std::vector<void *> procs;
        for (tlTree *t = tlTreeFirstTree(table, &h); t; t = tlTreeNextTree(&h))
            procs.push_back(tlTreeObj(_tlTreeFirst(t)));
        for (void *p : procs)
            tlerr_clear(p);
        tlerr_clear(nullptr);
    }
    // Reads the message strings under one stamp, in stored order.
    static std::vector<std::string> messages(tlParam *second)
    {
        std::vector<std::string> out;
        tlTreeItem *h = nullptr;
        for (const char *s = tlParamFirstStr(second, &h); s; s = tlParamNextStr(&h))
            out.emplace_back(s);
        return out;
    }
    tlerrClockFn old_ = nullptr;
};

TEST_F(Registry, EmptyUntilAnAbort)
{
    EXPECT_EQ(tlerr_Abort(), nullptr);
    // Reading the registry gives an empty tree even before the first error, while the ABORT type
    // does not exist until something is registered under it.
    ASSERT_NE(tlerr(), nullptr);
    EXPECT_STREQ(tlParamId(tlerr()), "gerror");
    EXPECT_EQ(tlParamCount(tlerr()), 0);
    EXPECT_EQ(*_tlerr(), tlerr());
}

TEST_F(Registry, SameSecondSharesOneStamp)
{
    ASSERT_EQ(tlerr_reg("tlmx_inv", "ABORT", " Unable to allocate memory"), 1);
    ASSERT_EQ(tlerr_reg("tlmx_inv", "ABORT", "second %d", 2), 1);
    // The levels are type, routine, second and then the messages: ABORT holds tlmx_inv, which
    // holds 1700000000, which holds the two strings.
    tlParam *routine = tlParamFind1(tlerr_Abort(), "tlmx_inv");
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(tlParamCount(routine), 1);
    tlParam *second = tlParamFind1(routine, "1700000000");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(messages(second),
              (std::vector<std::string>{" Unable to allocate memory", "second 2"}));
    // A second later: a second stamp.
    ++g_now;
    ASSERT_EQ(tlerr_reg("tlmx_inv", "ABORT", "third"), 1);
    // The routine found before the second stamp is still the live one and now counts both.
    EXPECT_EQ(tlParamCount(routine), 2);
    EXPECT_EQ(messages(tlParamFind1(routine, "1700000001")), (std::vector<std::string>{"third"}));
    // Other types and routines get their own parameters; no format adds no message.
    ASSERT_EQ(tlerr_reg("other", "WARN", nullptr), 1);
    ASSERT_NE(_tlerr_type("WARN"), nullptr);
    EXPECT_EQ(tlParamCount(tlParamFind2(_tlerr_type("WARN"), "other", "1700000001")), 0);
}

TEST_F(Registry, StampIsTheLow32BitsUnsigned)
{
    // Only the low half, 0xFFFFFFF0, should remain, which is 4294967280 unsigned; read as a signed
    // number it would be -16.
    g_now = (int64_t{5} << 32) + 0xFFFFFFF0;
    ASSERT_EQ(tlerr_reg("r", "ABORT", "x"), 1);
    EXPECT_NE(tlParamFind2(tlerr_Abort(), "r", "4294967280"), nullptr);
}

TEST_F(Registry, RefusedArguments)
{
    // The type and the routine are both required. A refused call returns 0 and leaves no empty
    // parameter behind.
    EXPECT_EQ(tlerr_reg("r", nullptr, "x"), 0);
    EXPECT_EQ(tlerr_reg(nullptr, "ABORT", "x"), 0);
    EXPECT_EQ(tlerr_Abort(), nullptr);
    EXPECT_EQ(tlParamCount(tlerr()), 0);
}

TEST_F(Registry, MessagesAreStoredWhole)
{
    // Three ways to a long message: a long string, a number with many digits and a field width
    // taken from an argument. They come to 302, 308 and 256 characters, so a short fixed buffer
    // would cut them.
    const std::string long_arg(300, 'a');
    char big[400];
    std::snprintf(big, sizeof big, "%f", 1e300);
    ASSERT_EQ(tlerr_reg("r", "ABORT", "<%s>", long_arg.c_str()), 1);
    ASSERT_EQ(tlerr_reg("r", "ABORT", "%f", 1e300), 1);
    ASSERT_EQ(tlerr_reg("r", "ABORT", "100%% %*d|", 250, 7), 1);
    const std::vector<std::string> got = messages(tlParamFind2(tlerr_Abort(), "r", "1700000000"));
    // The count is asserted first, because the checks below index the vector.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "<" + long_arg + ">");
    EXPECT_EQ(got[1], big);
    EXPECT_EQ(got[2], "100% " + std::string(249, ' ') + "7|");
}

TEST_F(Registry, ProcessTable)
{
    // Only the addresses of these variables matter; their values are never used.
    int proc = 0, log = 0, other = 0;
    ASSERT_EQ(tlerr_regproc(&proc, "main", &log), 1);
    // The name and the log may be null, but the process may not, as the next call shows.
    ASSERT_EQ(tlerr_regproc(&other, nullptr, nullptr), 1);
    EXPECT_EQ(tlerr_regproc(nullptr, "x", nullptr), 0);
    tlParam *table = tlParamFind1(tlerr(), "process_table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(tlParamCount(table), 2);
    tlTreeItem *h = nullptr;
    tlTree *entry = tlTreeFirstTree(table, &h);
    ASSERT_NE(entry, nullptr);
    // An entry holds the process pointer, its name and a log parameter, in that order.
    EXPECT_EQ(tlTreeCount(entry), 3);
    tlTreeItem *it = _tlTreeFirst(entry);
    EXPECT_EQ(tlTreeObj(it), &proc);
    EXPECT_STREQ(tlTreeStr(_tlTreeNext(it)), "main");
    tlParam *logp = tlTreeTree(_tlTreeNext(_tlTreeNext(it)));
    EXPECT_STREQ(tlParamId(logp), "log");
    EXPECT_EQ(tlParamFirstObj(logp, &h), &log);

    // Without a process the registry stays while processes are registered.
    ASSERT_EQ(tlerr_reg("r", "ABORT", "kept"), 1);
    tlParam *before = tlerr();
    tlerr_clear(nullptr);
    EXPECT_EQ(tlerr(), before);
    EXPECT_NE(tlerr_Abort(), nullptr);
    // With a process: its entry goes, and the registry with it.
    tlerr_clear(&proc);
    // The whole registry is gone although `other` was never cleared: clearing one registered
    // process is enough.
    EXPECT_EQ(tlerr_Abort(), nullptr);
    EXPECT_EQ(tlParamFind1(tlerr(), "process_table"), nullptr);
}

} // namespace
