/*
 * Checks the conversions between text and numbers: tlspcatof reads a number with a scale letter,
 * tlatoi an integer, tldtoa prints a double and tldbl2i64 turns a double into a range-checked
 * integer. Tables pair inputs with expected results, and random doubles go out through tldtoa and
 * back through strtod. The locale and the format behind tlLG12 are process-wide, so the tests that
 * change them put them back at their end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tlmem.h"
#include "tlobj.h"
#include "tlspctof.h"
#include "tltext.h"

namespace {

using tltext::take;

// The scan for a scale letter passes over characters that mean nothing: 5sec skips s and e, takes
// c as 1e-2 and gives 0.05. Case matters for some letters: 1x is 1e6 but 1X is 1. M alone is
// milli, so 10MHz is 0.01, while meg in any mix of cases is 1e6.
TEST(EngNumbers, ScaleLetterAnywhereInTheText)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"1k", 1000},      {"10MHz", 0.01},    {"3meg", 3e6},     {"3MEG", 3e6},
        {"2.5e-3", 0.0025}, {"5m", 0.005},     {"1.5GHz", 1.5e9}, {"4Hz", 4},
        {"2T", 2e12},      {"2t", 2},          {"1x", 1e6},       {"1X", 1},
        {"-3dB", -3},      {"abc", 0},         {"", 0},           {"1e3k", 1e6},
        {"10 ns", 1e-8},   {"2Meg", 2e6},      {"2mEG", 2e6},     {"2m", 0.002},
        {"2mV", 0.002},    {"inf", inf},       {"7", 7},          {"  42", 42},
        {"1f", 1e-15},     {"1P", 1e-12},      {"3u", 3e-6},      {"2c", 0.02},
        {"1G", 1e9},       {"1K", 1e3},        {"1N", 1e-9},      {"5sec", 0.05},
        {"-3dBm", -0.003}, {"1me", 1e-3},      {"x1", 0},         {"2\xff" "k", 2000},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(tlspcatof(c.text), c.value) << c.text;
    EXPECT_EQ(tlspcatof(nullptr), 0);
    EXPECT_TRUE(std::isnan(tlspcatof("nan")));
}

// EXPECT_EQ demands the identical double; the EXPECT_DOUBLE_EQ used for the table above tolerates
// 4 ULPs.
TEST(EngNumbers, ExactProducts)
{
    // The value is strtod's number times the factor, rounded once.
    EXPECT_EQ(tlspcatof("10n"), 10.0 * 1e-9);
    EXPECT_EQ(tlspcatof("3.3meg"), 3.3 * 1e6);
    EXPECT_EQ(tlspcatof("0.1"), 0.1);
}

TEST(EngNumbers, ReadAndPrintInTheCLocale)
{
    if (!setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    ASSERT_EQ(std::atof("1,5"), 1.5);  // the host's decimal comma is in force
    EXPECT_EQ(tlspcatof("1.5k"), 1500);
    // The number ends at the comma, leaving 1; the scan then passes ,5 and finds k, so the result
    // is 1 * 1000.
    EXPECT_EQ(tlspcatof("1,5k"), 1000);
    EXPECT_EQ(take(tldtoa(0.25)), "0.25");
    EXPECT_EQ(take(tldtoa(1.5e-7)), "1.5e-7");
    setlocale(LC_ALL, "C");
}

// Results saturate at the 32-bit limits although the type is int64_t: 99999999999 gives
// 2147483647.
TEST(EngNumbers, Atoi)
{
    struct Case {
        const char *text;
        int64_t value;
    } cases[] = {
        {"42abc", 42}, {"-7", -7},  {"  12", 12},          {"abc", 0},
        {"", 0},       {"+3", 3},   {"99999999999", 2147483647}, {"-99999999999", -2147483648LL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tlatoi(c.text), c.value) << c.text;
    EXPECT_EQ(tlatoi(nullptr), 0);
}

TEST(EngNumbers, DtoaForms)
{
    struct Case {
        double x;
        const char *text;
    } cases[] = {
        {0.1, "0.1"},  {1.23456789e-7, "1.23456789e-7"}, {0, "0"},       {-2.5, "-2.5"},
        {1e-5, "1e-5"}, {123456789, "1.23456789e8"},    {1e300, "1e300"}, {100, "100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(take(tldtoa(c.x)), c.text) << c.x;
    EXPECT_EQ(take(tldtoa(std::numeric_limits<double>::infinity())), "inf");
    EXPECT_EQ(take(tldtoa(-std::numeric_limits<double>::infinity())), "-inf");
}

TEST(EngNumbers, DtoaReadsBack)
{
    std::vector<double> xs = {0.1, std::nextafter(0.1, 1.0), 1.0 / 3, 2.0 / 3, DBL_MAX, DBL_MIN,
                              1e-320, 5e-324, -4.9406564584124654e-324, 123456.789, 9.999999e-5,
                              0.30000000000000004, 1e22, 1e23};
    std::mt19937_64 gen(7);
    // Raw bit patterns cover the whole exponent range, with infinities and NaNs dropped. The
    // second draw scales a 53-bit integer, which a double holds exactly, by 2^-60 to 2^19 to get
    // more ordinary magnitudes.
    for (int i = 0; i < 2000; i++) {
        uint64_t bits = gen();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x))
            xs.push_back(x);
        xs.push_back(std::ldexp((double)(gen() >> 11), (int)(gen() % 80) - 60));
    }
    for (double x : xs) {
        std::string t = take(tldtoa(x));
        ASSERT_EQ(std::strtod(t.c_str(), nullptr), x) << t;
        ASSERT_LT(t.size(), 80u) << t;
    }
}

// The precision can grow but not shrink: asking for 4 after 12 leaves 12. The second argument
// receives the precision in force before the call, 6 for a plain %lg, and may be null. tldtoa
// prints the same digits whatever this format says.
TEST(EngNumbers, PrintFormat)
{
    ASSERT_STREQ(tlLG12(), "%lg");
    int64_t d = -1;
    tlsetLG12(12, &d);
    EXPECT_EQ(d, 6);
    EXPECT_STREQ(tlLG12(), "%.12lg");
    tlsetLG12(4, &d);
    EXPECT_EQ(d, 12);
    EXPECT_STREQ(tlLG12(), "%.12lg");
    tlsetLG12(6, nullptr);
    EXPECT_STREQ(tlLG12(), "%.12lg");
    EXPECT_EQ(take(tldtoa(0.1)), "0.1");
    tlsetLG12(300, &d);
    EXPECT_STREQ(tlLG12(), "%.300lg");
    EXPECT_EQ(take(tldtoa(1.23456789e-7)), "1.23456789e-7");
    std::strcpy(tlLG12(), "%lg");  // the format is process-wide: restore it
}

// The fraction is cut off toward zero before the range test, so 10.99 passes a limit of 10 and
// -0.5 passes a limit of 0. 2^63 must be refused although INT64_MAX rounds up to it as a double;
// 2^63 - 1024 is the largest double that fits.
TEST(EngNumbers, CheckedIntegerConversion)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int64_t lo, hi;
        int64_t ok, value;
    } cases[] = {
        {2.9, 0, 10, 1, 2},
        {-2.9, -10, 10, 1, -2},
        {-0.5, 0, 10, 1, 0},
        {10.99, 0, 10, 1, 10},
        {11, 0, 10, 0, 0},
        {-1, 0, 10, 0, 0},
        {nan, INT64_MIN, INT64_MAX, 0, 0},
        {inf, INT64_MIN, INT64_MAX, 0, 0},
        {-inf, INT64_MIN, INT64_MAX, 0, 0},
        {9223372036854775808.0, INT64_MIN, INT64_MAX, 0, 0},
        {-9223372036854775808.0, INT64_MIN, INT64_MAX, 1, INT64_MIN},
        {9223372036854774784.0, INT64_MIN, INT64_MAX, 1, 9223372036854774784LL},
        {1e300, INT64_MIN, INT64_MAX, 0, 0},
        {4096, 0, 4095, 0, 0},
    };
    for (const Case &c : cases) {
        int64_t out = 0;
        EXPECT_EQ(tldbl2i64(c.x, c.lo, c.hi, &out), c.ok) << c.x;
        EXPECT_EQ(out, c.value) << c.x;
    }
    EXPECT_EQ(tldbl2i64(3.5, 0, 9, nullptr), 1);
}

} // namespace
