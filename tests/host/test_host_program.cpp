// Our host as a user runs it: its options, its eye figures, and how it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "amihost.h"
#include "channel.h"
#include "hostrun.h"
#include "tlobj_cxx.h"
#include "tlmem.h"
#include "tlparam.h"
#include "tlstrm.h"
#include "tltree.h"
#include "tmpdir.h"

namespace {

using hostrun::Exit;
using hostrun::printed;
using hostrun::run;
using tmpdir::TempDir;

// A stand-in model built beside the host: it takes every call and hands no instance.
const std::string kStubModel =
    (std::filesystem::path(ZORBIK_HOST).parent_path() / "zorbik_stub_model.so").string();

// The host's command line with "RX" and "TX" standing for the built models, "STUB" for the
// stand-in.
std::vector<std::string> host(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {ZORBIK_HOST};
    for (const std::string &a : args)
        argv.push_back(a == "RX" ? ZORBIK_RX_SO : a == "TX" ? ZORBIK_TX_SO : a == "STUB" ? kStubModel : a);
    return argv;
}

// What a model reads as its time-domain switch in a parameter string: the first value of the
// root's first `usegetwave` parameter, by the models' own reader and lookup; "" when none.
std::string switch_read(const std::string &params)
{
    tl::owned<tlTree> root(tlTreeReadStr(params.c_str()));
    tlParam *sw = root ? tlParamFind1ci(root.get(), "usegetwave") : nullptr;
    tlTreeItem *at = nullptr;
    const char *value = sw ? tlParamFirstStr(sw, &at) : nullptr;
    return value ? value : "";
}

// The root's name and its parameters other than the time-domain switch, as the models read them;
// "" when the string is no parameter tree.
std::string all_but_switch(const std::string &params)
{
    tl::owned<tlTree> root(tlTreeReadStr(params.c_str()));
    if (!root || !tlParamId(root.get()))
        return "";
    std::string read = tlParamId(root.get());
    tlTreeItem *at = nullptr;
    for (tlParam *p = tlParamFirstParam(root.get(), &at); p; p = tlParamNextParam(&at)) {
        if (tlstrcmpci(tlParamId(p), "usegetwave") == 0)
            continue;
        tl::owned_mem<char> text(tlTreePrint_nopp(p));
        read += "|" + std::string(text ? text.get() : "");
    }
    return read;
}

// The least bit count the host names when it refuses one; 0 when it names none.
int64_t least_bits_named(const std::string &out)
{
    const std::string says = "BITS must be 0 or at least ";
    const size_t at = out.find(says);
    return at == std::string::npos ? 0 : std::atoll(out.c_str() + at + says.size());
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
// lives, so its figures stay those of the response itself. The receiver's equalizer (4096 taps,
// 256 bits) shows whole only in 16384 rows or more: its eye then leaves out the bits over which
// its filter settles, and is no narrower.
TEST(HostProgram, EyeFiguresDoNotDependOnTheImpulseTableLength)
{
    TempDir tmp;
    std::vector<std::vector<double>> channel, receiver;
    const char *rows[] = {"512", "1024", "16384", "65536"};
    for (const char *n : rows) {
        // The longer tables' eye takes 648 bits.
        const Exit r = run(host({"RX", "-p", "(rx (alf 6) (f0 3g))", "-r", n, "-b", "700"}),
                           tmp.path);
        ASSERT_EQ(r.status, 0) << r.out;
        channel.push_back(printed(r.out, "channel output"));
        receiver.push_back(printed(r.out, "receiver output"));
        ASSERT_EQ(channel.back().size(), 2u) << r.out;
        ASSERT_EQ(receiver.back().size(), 2u) << r.out;
    }
    for (size_t k = 1; k < channel.size(); ++k) {
        // Printed with 6 decimals.
        EXPECT_NEAR(channel[k][0], channel[0][0], 2e-6) << rows[k];
        EXPECT_EQ(channel[k][1], channel[0][1]) << rows[k];
        EXPECT_EQ(receiver[k][1], receiver[0][1]) << rows[k];
        EXPECT_GE(receiver[k][0] + 2e-6, receiver[k - 1][0]) << rows[k];
    }
    for (size_t k : {1, 3})
        EXPECT_NEAR(receiver[k][0], receiver[k - 1][0], 2e-6) << rows[k];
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
        // A switch the root holds, in any case of its name, is set where it stands.
        {"(rx (usegetwave 0))", "(rx (usegetwave 1))"},
        {"(tx (UseGetWave False) (t1 1))", "(tx (UseGetWave 1) (t1 1))"},
        {"(rx (USEGETWAVE \"0\") (alf 6))", "(rx (USEGETWAVE 1) (alf 6))"},
        {"(rx (usegetwave) (alf 6))", "(rx (usegetwave 1) (alf 6))"},
        {"(rx (usegetwave(a 1)))", "(rx (usegetwave 1(a 1)))"},
        {"(rx (usegetwave (a 1) 0 2))", "(rx (usegetwave (a 1) 1 2))"},
        {"(rx (use\"Get\"wave 0))", "(rx (use\"Get\"wave 1))"},
        {"(rx (usegetwave 0;c\n5))", "(rx (usegetwave 1))"},
        {"(rx (usegetwave 0) (UseGetWave 0))", "(rx (usegetwave 1) (UseGetWave 1))"},
        {"(rx (usegetwave 0", "(rx (usegetwave 1"},
        {"(rx (usegetwave \"0", "(rx (usegetwave 1"},
        {"(rx (usegetwave;c", "(rx (usegetwave 1"},
        // Names that are not the root's switch get one added.
        {"(rx (group (usegetwave 0)))", "(rx (group (usegetwave 0)) (usegetwave 1))"},
        {"(rx ((usegetwave 0)))", "(rx ((usegetwave 0)) (usegetwave 1))"},
        {"(rx ('usegetwave 0))", "(rx ('usegetwave 0) (usegetwave 1))"},
        {"(rx (usegetwave2 0))", "(rx (usegetwave2 0) (usegetwave 1))"},
        {"(usegetwave 0)", "(usegetwave 0 (usegetwave 1))"},
        {"(rx (impout \"(usegetwave 0)\"))", "(rx (impout \"(usegetwave 0)\") (usegetwave 1))"},
        {"(rx ; (usegetwave 0)\n)", "(rx ; (usegetwave 0)\n (usegetwave 1))"},
    };
    for (const Case &c : cases) {
        const std::string with_switch = amihost::with_getwave(c.params);
        EXPECT_EQ(with_switch, c.with_switch) << c.params;
        // What the models read: the switch on.
        EXPECT_EQ(switch_read(with_switch), "1") << with_switch;
    }

    // A parameter string without its last bracket, which the model reads, runs both modes.
    TempDir tmp;
    const Exit r = run(host({"RX", "-p", "(ZORBIK_Rx (alf 6) (f0 2g)", "-r", "256", "-b", "300"}),
                       tmp.path);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(printed(r.out, "receiver output").size(), 2u) << r.out;
}

// Strings made of the reader's delimiters and the switch's name: in every one the models read as a
// parameter tree, the host's string has the switch on and the rest as it was.
TEST(HostProgram, TimeDomainSwitchIsSetAndNothingElseInAnyParameterString)
{
    const char *pieces[] = {"(", ")", " ", "\n", ";", "\"", "'", "0", "x", "usegetwave",
                            "UseGetWave", "use", "getwave", "(rx ", "(usegetwave ", " 0)", "(a 1)"};
    std::mt19937 random(2024);
    int trees = 0;
    for (int n = 0; n < 40000; ++n) {
        std::string params;
        for (unsigned k = random() % 12; k > 0; --k)
            params += pieces[random() % std::size(pieces)];
        const std::string before = all_but_switch(params);
        if (before.empty())
            continue;
        ++trees;
        const std::string with_switch = amihost::with_getwave(params);
        ASSERT_EQ(switch_read(with_switch), "1") << params << "\n" << with_switch;
        ASSERT_EQ(all_but_switch(with_switch), before) << params << "\n" << with_switch;
    }
    EXPECT_GT(trees, 1000); // the strings reach the reader's trees, not only its refusals
}

// A switch the user's string holds with its statistical value: the time-domain run sets it and
// goes as with a string without it.
TEST(HostProgram, TimeDomainRunSetsTheSwitchTheStringHolds)
{
    struct Case {
        std::vector<std::string> args; // with the switch off in the model's string
        std::vector<std::string> plain; // the same run without it
        const char *stage;
    };
    const Case cases[] = {
        {{"RX", "-p", "(rx (usegetwave 0))"}, {"RX", "-p", "(rx)"}, "receiver output"},
        {{"RX", "-p", "(ZORBIK_Rx (alf 6) (f0 2g) (UseGetWave False))"},
         {"RX", "-p", "(ZORBIK_Rx (alf 6) (f0 2g))"},
         "receiver output"},
        {{"-t", "TX", "-P", "(tx (UseGetWave 0))"}, {"-t", "TX", "-P", "(tx)"},
         "transmitter output"},
        {{"-t", "TX", "-P", "(tx (t0 -0.1) (t1 0.7) (usegetwave \"0\") (t2 -0.2))"},
         {"-t", "TX", "-P", "(tx (t0 -0.1) (t1 0.7) (t2 -0.2))"},
         "transmitter output"},
    };
    TempDir tmp;
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args, plain = c.plain;
        for (std::vector<std::string> *a : {&args, &plain})
            a->insert(a->end(), {"-r", "256", "-b", "300"});
        const Exit r = run(host(args), tmp.path);
        const Exit p = run(host(plain), tmp.path);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_EQ(p.status, 0) << p.out;
        EXPECT_NE(r.out.find("time-domain AMI_Init returned 1\n"), std::string::npos) << r.out;
        const std::vector<double> eye = printed(r.out, c.stage);
        ASSERT_EQ(eye.size(), 2u) << r.out;
        EXPECT_EQ(eye, printed(p.out, c.stage)) << r.out;
    }
}

// AMI_Init that returns 1 in time-domain mode but hands no instance: the host says why it stops.
TEST(HostProgram, TimeDomainInitWithoutAnInstanceIsNamed)
{
    struct Case {
        std::vector<std::string> args;
        const char *names; // the stage and the parameters it was given
    };
    const Case cases[] = {
        {{"STUB", "-p", "(rx (alf 6))"},
         "the receiver handed no instance for AMI_GetWave: it read no time-domain switch in "
         "\"(rx (alf 6) (usegetwave 1))\""},
        {{"-t", "STUB", "-P", "(tx (UseGetWave 0))"},
         "the transmitter handed no instance for AMI_GetWave: it read no time-domain switch in "
         "\"(tx (UseGetWave 1))\""},
    };
    TempDir tmp;
    for (const Case &c : cases) {
        std::vector<std::string> a = c.args;
        a.insert(a.end(), {"-r", "256", "-b", "300"});
        const Exit r = run(host(a), tmp.path);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("statistical AMI_Init returned 1\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("time-domain AMI_Init returned 1\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.names), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("AMI_GetWave over"), std::string::npos) << r.out;
    }
}

// A bit count too small to measure an eye is refused once statistical mode has given the
// responses' span, naming the least; from the least on, the eye figures are those of many bits
// (the receiver's own filter settles over its 4096 taps: its eye moves by less than 1e-3 after).
TEST(HostProgram, TooFewBitsForAnEyeAreRefusedAndTheLeastGivesTheEyeOfManyBits)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<const char *> exact; // eyes measured to the last printed digit at the least
        const char *settling;            // the receiver's eye, within 1e-3; nullptr when none
    };
    const Case cases[] = {
        {{"-t", "TX", "-P", "(tx (t0 -0.1) (t1 0.7) (t2 -0.2))"},
         {"transmitter output", "channel output"},
         nullptr},
        {{"RX", "-p", "(rx (alf 8) (f0 3g))", "-r", "512"}, {"channel output"}, "receiver output"},
        {{"RX", "-p", "(rx (alf 6) (f0 2g))", "-t", "TX", "-P", "(tx (t0 -0.1) (t1 0.7) (t2 -0.2))"},
         {"transmitter output", "channel output"},
         "receiver output"},
    };
    TempDir tmp;
    for (const Case &c : cases) {
        auto with_bits = [&](int64_t bits) {
            std::vector<std::string> a = c.args;
            a.insert(a.end(), {"-b", std::to_string(bits)});
            return run(host(a), tmp.path);
        };
        const Exit one = with_bits(1);
        const int64_t least = least_bits_named(one.out);
        EXPECT_EQ(one.status, 2) << one.out;
        // The pattern's period after the bits the responses span, twice.
        ASSERT_GE(least, 2 + 126) << one.out;
        ASSERT_LT(least, 4000) << one.out;
        for (int64_t refused : {int64_t{1}, least - 1}) {
            const Exit r = refused == 1 ? one : with_bits(refused);
            EXPECT_EQ(r.status, 2) << r.out;
            EXPECT_NE(r.out.find("zorbik_host: -b " + std::to_string(refused) +
                                 ": BITS must be 0 or at least " + std::to_string(least) + " "),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("main/ISI"), std::string::npos) << r.out; // statistical mode ran
            EXPECT_EQ(r.out.find("time-domain"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("\neye "), std::string::npos) << r.out;
        }
        const Exit at_least = with_bits(least);
        const Exit many = with_bits(4000);
        ASSERT_EQ(at_least.status, 0) << at_least.out;
        ASSERT_EQ(many.status, 0) << many.out;
        for (const char *stage : c.exact) {
            const std::vector<double> e = printed(at_least.out, stage);
            ASSERT_EQ(e.size(), 2u) << at_least.out;
            EXPECT_EQ(e, printed(many.out, stage)) << stage << "\n" << at_least.out;
        }
        if (c.settling) {
            const std::vector<double> e = printed(at_least.out, c.settling);
            const std::vector<double> m = printed(many.out, c.settling);
            ASSERT_EQ(e.size(), 2u) << at_least.out;
            ASSERT_EQ(m.size(), 2u) << many.out;
            EXPECT_NEAR(e[0], m[0], 1e-3) << at_least.out;
            EXPECT_EQ(e[1], m[1]) << at_least.out;
        }
    }
    // 0 bits: statistical mode only.
    std::vector<std::string> none = cases[0].args;
    none.insert(none.end(), {"-b", "0"});
    const Exit r = run(host(none), tmp.path);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("time-domain"), std::string::npos) << r.out;
}

// The inner opening of an eye at one latency: the lowest one less the highest zero among bits
// from `skip` on whose sample the waveform holds.
double opening_at(int64_t spb, const std::vector<int> &bits, const std::vector<double> &wave,
                  int64_t skip, int64_t latency)
{
    double low_one = 1e300, high_zero = -1e300;
    for (size_t k = static_cast<size_t>(skip); k < bits.size(); ++k) {
        const size_t at = k * static_cast<size_t>(spb) + static_cast<size_t>(latency);
        if (at >= wave.size())
            break;
        if (bits[k])
            low_one = std::min(low_one, wave[at]);
        else
            high_zero = std::max(high_zero, wave[at]);
    }
    return low_one - high_zero;
}

// The eye window's least bit count measures a whole period of the pattern at every latency: for
// every rotation of the pattern, the channel's waveform at the least count opens at every latency
// as several periods more do, and so gives their eye.
TEST(HostProgram, EyeAtTheLeastBitsIsTheEyeOfEveryRotationOfThePattern)
{
    const amihost::Link link;
    const std::vector<double> impulse = amihost::lossy_channel(link, 512);
    const int64_t span = amihost::response_end(link, impulse);
    const amihost::EyeWindow w = amihost::eye_window(link, span);
    const int64_t spb = link.samples_per_bit;
    ASSERT_EQ(w.skip_bits, span / spb + 1);
    for (unsigned seed = 1; seed <= amihost::kPrbs7Period; ++seed) {
        const std::vector<int> bits = amihost::prbs7(w.least_bits + 4 * amihost::kPrbs7Period, seed);
        const std::vector<double> wave = amihost::channel_waveform(link, bits, impulse);
        // The waveform is causal: its first samples are those of the first bits alone.
        const std::vector<int> few(bits.begin(), bits.begin() + w.least_bits);
        const std::vector<double> start(wave.begin(), wave.begin() + w.least_bits * spb);
        const amihost::EyeStats at_least = amihost::eye(link, few, start, w.skip_bits, span);
        const amihost::EyeStats longer = amihost::eye(link, bits, wave, w.skip_bits, span);
        EXPECT_NEAR(at_least.height, longer.height, 1e-9) << seed;
        EXPECT_EQ(at_least.latency, longer.latency) << seed;
        for (int64_t lat = 0; lat <= span; ++lat)
            ASSERT_NEAR(opening_at(spb, few, start, w.skip_bits, lat),
                        opening_at(spb, bits, wave, w.skip_bits, lat), 1e-9)
                << "seed " << seed << ", latency " << lat;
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

    const Exit block = run(host({"RX", "-r", "256", "-b", "200", "-k", "16777216"}), tmp.path,
                           limit);
    EXPECT_EQ(block.status, 0) << block.out;
    EXPECT_EQ(printed(block.out, "receiver output").size(), 2u) << block.out;
#endif
}

} // namespace
