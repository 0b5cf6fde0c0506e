// Our host as a user runs it: its options, its eye figures, and how it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "amihost.h"
#include "hostrun.h"
#include "tmpdir.h"

namespace {

using hostrun::Exit;
using hostrun::printed;
using hostrun::run;
using tmpdir::TempDir;

// The host's command line with "RX" and "TX" standing for the built models.
std::vector<std::string> host(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {ZORBIK_HOST};
    for (const std::string &a : args)
        argv.push_back(a == "RX" ? ZORBIK_RX_SO : a == "TX" ? ZORBIK_TX_SO : a);
    return argv;
}

TEST(HostProgram, BadOptionsNameTheArgumentAndWhatIsWrong)
{
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string block = ": BLOCK must be a whole number from 1 to 16777216";
    const std::string rows = ": ROWS must be a whole number from 64 to 65536";
    const Case cases[] = {
        {{"RX", "-k", "0"}, "-k 0" + block},
        {{"RX", "-k", "-5"}, "-k -5" + block},
        {{"RX", "-k", "abc"}, "-k abc" + block},
        {{"RX", "-k", "12abc"}, "-k 12abc" + block},
        {{"RX", "-k", ""}, "-k " + block},
        {{"RX", "-k", "1073741824"}, "-k 1073741824" + block},
        {{"RX", "-r", "0"}, "-r 0" + rows},
        {{"RX", "-r", "65537"}, "-r 65537" + rows},
        {{"RX", "-r", "99999999999999999999"}, "-r 99999999999999999999" + rows},
        {{"RX", "-b", "-1"}, "-b -1: BITS must be a whole number from 0 to 1048576"},
        {{"RX", "-k"}, "-k needs a value"},
        {{"RX", "-x"}, "unknown option -x"},
        {{"RX", "RX"}, "a second model"},
        {{"RX", "-o", ""}, "-o: an empty directory name"},
        {{"RX", "-t", ""}, "-t: an empty model path"},
        {{"-t", "TX", "-p", "(rx (alf 6))"},
         "-p gives a receiver's parameters, but no receiver MODEL.so is given"},
        {{"RX", "-P", "(tx (t0 -0.1))"},
         "-P gives a transmitter's parameters, but no transmitter -t TX.so is given"},
        {{"-b", "10"}, "no model given"},
    };
    TempDir tmp;
    for (const Case &c : cases) {
        const Exit r = run(host(c.args), tmp.path);
        EXPECT_EQ(r.status, 2) << c.says << "\n" << r.out;
        EXPECT_NE(r.out.find("zorbik_host: " + c.says), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("usage: zorbik_host"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("AMI_Init"), std::string::npos) << r.out;
    }
}

// The same channel in a longer impulse table: the eye is looked for where the pulse response
// lives, so its figures stay those of the response itself.
TEST(HostProgram, EyeFiguresDoNotDependOnTheImpulseTableLength)
{
    TempDir tmp;
    std::vector<std::vector<double>> channel, receiver;
    for (const char *rows : {"512", "1024", "65536"}) {
        const Exit r = run(host({"RX", "-p", "(rx (alf 6) (f0 3g))", "-r", rows, "-b", "400"}),
                           tmp.path);
        ASSERT_EQ(r.status, 0) << r.out;
        channel.push_back(printed(r.out, "channel output"));
        receiver.push_back(printed(r.out, "receiver output"));
        ASSERT_EQ(channel.back().size(), 2u) << r.out;
        ASSERT_EQ(receiver.back().size(), 2u) << r.out;
    }
    for (size_t k = 1; k < channel.size(); ++k) {
        // Printed with 6 decimals; the receiver's equaliser sees the longer table's tail.
        EXPECT_NEAR(channel[k][0], channel[0][0], 2e-6) << k;
        EXPECT_EQ(channel[k][1], channel[0][1]) << k;
        EXPECT_NEAR(receiver[k][0], receiver[0][0], 1e-3) << k;
        EXPECT_EQ(receiver[k][1], receiver[0][1]) << k;
    }
}

TEST(HostProgram, TimeDomainSwitchGoesIntoTheRootGroup)
{
    struct Case {
        const char *params;
        const char *with_switch;
    };
    const Case cases[] = {
        {"(rx (alf 6) (f0 2g))", "(rx (alf 6) (f0 2g) (usegetwave 1))"},
        {"(rx (alf 6) (f0 2g)", "(rx (alf 6) (f0 2g) (usegetwave 1)"},
        {"(rx (alf 6) (f0 2g", "(rx (alf 6) (f0 2g) (usegetwave 1)"},
        {"(rx (alf 6)) (f0 2g)", "(rx (alf 6) (usegetwave 1)) (f0 2g)"},
        {"(rx (impout \"a)b\"))", "(rx (impout \"a)b\") (usegetwave 1))"},
        {"(rx (impout \"a)b", "(rx (impout \"a)b\") (usegetwave 1)"},
        {"(rx ; a ) remark\n(alf 6))", "(rx ; a ) remark\n(alf 6) (usegetwave 1))"},
        {"(rx (alf 6) ; a remark", "(rx (alf 6) ; a remark\n (usegetwave 1)"},
        {"", "(model  (usegetwave 1))"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(amihost::with_getwave(c.params), c.with_switch) << c.params;

    // A parameter string without its last bracket, which the model reads, runs both modes.
    TempDir tmp;
    const Exit r = run(host({"RX", "-p", "(ZORBIK_Rx (alf 6) (f0 2g)", "-r", "256", "-b", "300"}),
                       tmp.path);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(printed(r.out, "receiver output").size(), 2u) << r.out;
}

// AMI_Init that returns 1 in time-domain mode but hands no instance: the host says why it stops.
TEST(HostProgram, TimeDomainInitWithoutAnInstanceIsNamed)
{
    TempDir tmp;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"RX", "-p", "(rx (usegetwave 0))"},
          std::vector<std::string>{"-t", "TX", "-P", "(tx (UseGetWave 0))"}}) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"-r", "256", "-b", "300"});
        const Exit r = run(host(a), tmp.path);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("time-domain AMI_Init returned 1\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("handed no instance for AMI_GetWave"), std::string::npos) << r.out;
    }
}

// Parameters a model refuses in statistical mode end the run there, with the host's report on a
// line of its own after whatever the model printed.
TEST(HostProgram, RefusedParametersEndTheRunInStatisticalMode)
{
    TempDir tmp;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"RX", "-p", "garbage"},
          std::vector<std::string>{"-t", "TX", "-P", "garbage"}}) {
        const Exit r = run(host(args), tmp.path);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("\n" + std::string(args[0] == "RX" ? "receiver" : "transmitter") +
                             " statistical AMI_Init returned 0: "),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("time-domain"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("eye "), std::string::npos) << r.out;
    }
}

// Memory that runs out is reported; a block longer than the waveform needs none beyond it.
TEST(HostProgram, RunningOutOfMemoryIsReported)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a limited address space";
#else
    TempDir tmp;
    const rlim_t limit = 300u << 20;
    const Exit big = run(host({"RX", "-b", "1048576"}), tmp.path, limit);
    EXPECT_EQ(big.status, 1) << big.out;
    EXPECT_NE(big.out.find("zorbik_host: out of memory"), std::string::npos) << big.out;

    const Exit block = run(host({"RX", "-r", "256", "-b", "100", "-k", "16777216"}), tmp.path,
                           limit);
    EXPECT_EQ(block.status, 0) << block.out;
    EXPECT_EQ(printed(block.out, "receiver output").size(), 2u) << block.out;
#endif
}

} // namespace
