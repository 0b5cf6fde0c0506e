// Tap limits, sum normalisation, quantisation into hardware codes, DFE scaling and output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "ZORBIK_Tx_internal.h"
#include "tlmem.h"
#include "tlmem_internal.h"
#include "tlmx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tmpdir.h"

namespace {

using Col = std::vector<double>;
using Mx = tl::owned<tlmx>;

// The caller owns the returned matrix through Mx, which frees it at the end of the scope, so the
// tests hand the functions under test m.get() and keep ownership.
Mx col(const Col &v)
{
    Mx m(tlmx_newlpk(int64_t(v.size()), 1, 0, nullptr));
    for (size_t i = 0; i < v.size(); ++i)
        tlmx_installr(m.get(), int64_t(i), 0, v[i]);
    return m;
}

Col values(tlmx *m)
{
    Col v(size_t(tlmx_rowsize(m)));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = tlmx_val(m, int64_t(i), 0);
    return v;
}

void expect_col(tlmx *m, const Col &want, double tol, const std::string &what)
{
    ASSERT_NE(m, nullptr) << what;
    Col got = values(m);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " row " << i;
}

// Limits carry a sign, and a code is the tap divided by its limit, times the number of levels:
// -0.2 under -0.44 gives a positive code, +0.1 under -0.44 a negative one.
const Col kLimits = {-0.44, 1.0, -0.56};
// Six bits give 2^6 - 1 = 63 levels, so a tap equal to its limit has code 63.
const Col kBits = {6, 6, 6};

// By hand: 0.2 / 0.44 * 63 = 28.64 goes to 29, 0.6 * 63 = 37.8 to 38, and 0.2 / 0.56 * 63 = 22.5,
// an exact half, down to 22.
TEST(TxQuantize, TapsSummingToOneQuantiseToCodes29_38_22)
{
    Mx taps = col({-0.2, 0.6, -0.2}), lffe = col(kLimits), qffe = col(kBits);
    ASSERT_EQ(sumlmtcoeff(taps.get(), nullptr), 1);
    expect_col(taps.get(), {-0.2, 0.6, -0.2}, 1e-15, "sum of magnitudes already 1");
    quantize(qffe.get(), lffe.get(), taps.get(), 0);
    // Doubles between 0.5 and 1 lie about 1.1e-16 apart, so this tolerance makes the middle tap
    // match bit for bit.
    expect_col(taps.get(), {-0.44 * 29 / 63, 38.0 / 63, -0.56 * 22 / 63}, 1e-16, "applied taps");
    expect_col(taps.get(), {-0.2025397, 0.6031746, -0.1955556}, 5e-8, "printed taps");
    // quantize has already replaced the taps in place, so the codes are recovered from the
    // quantised values, the same order in which AMI_Init makes them for `qcoeffout`.
    Mx codes(getqcoeff(taps.get(), qffe.get(), lffe.get(), 0));
    expect_col(codes.get(), {29, 38, 22}, 0.0, "codes");
}

TEST(TxQuantize, RoundingOfOneTap)
{
    struct Case {
        const char *name;
        double tap, limit, q;
        int64_t dec;
        double code, quantised;
    };
    // With dec set, q itself, truncated, is the number of levels: 0.55 * 6 = 3.3 gives code 3 and
    // the tap 3 / 6 = 0.5. Otherwise 2^q - 1 is truncated: q = 2.5 gives 4.66, so 4 levels, and
    // 0.6 * 4 = 2.4 gives code 2. A tap whose sign differs from its limit's is cut toward zero
    // instead of rounded: 0.1 / -0.44 * 63 = -14.3 and the next case's -14.9 both give -14.
    const Case cases[] = {
        {"nearest level", -0.2, -0.44, 6, 0, 29, -0.44 * 29 / 63},
        {"exact half rounds down", -0.2, -0.56, 6, 0, 22, -0.56 * 22 / 63},
        {"just above a half rounds up", 22.5000001 / 63, 1.0, 6, 0, 23, 23.0 / 63},
        {"opposite sign truncates toward zero", 0.1, -0.44, 6, 0, -14, -0.44 * -14 / 63},
        {"opposite sign, large fraction", 0.35 / 63 * 14.9, -0.35, 6, 0, -14, -0.35 * -14 / 63},
        {"decimal quantisation: q levels", 0.55, 1.0, 6, 1, 3, 0.5},
        {"decimal quantisation truncates q", 0.55, 1.0, 6.9, 1, 3, 0.5},
        {"levels of 2^q - 1 truncated (4)", 0.6, 1.0, 2.5, 0, 2, 0.5},
        {"top code", 1.0, 1.0, 6, 0, 63, 1.0},
    };
    for (const Case &c : cases) {
        Mx taps = col({c.tap}), lffe = col({c.limit}), qffe = col({c.q});
        quantize(qffe.get(), lffe.get(), taps.get(), c.dec);
        EXPECT_NEAR(tlmx_val(taps.get(), 0, 0), c.quantised, 1e-15) << c.name;
        Mx codes(getqcoeff(taps.get(), qffe.get(), lffe.get(), c.dec));
        EXPECT_EQ(tlmx_val(codes.get(), 0, 0), c.code) << c.name;
    }
}

TEST(TxQuantize, TapsThatCannotBeQuantisedStayAsTheyAre)
{
    // q <= 0 (a separator without bit values), a missing bit row, and a limit of 0.
    Mx taps = col({0.3, -0.2, 0.4, 0.1}), lffe = col({1.0, -1.0, 0.0, 1.0}),
       qffe = col({0.0, -2.0, 6.0});
    quantize(qffe.get(), lffe.get(), taps.get(), 0);
    expect_col(taps.get(), {0.3, -0.2, 0.4, 0.1}, 0.0, "unquantised");
    Mx codes(getqcoeff(taps.get(), qffe.get(), lffe.get(), 0));
    expect_col(codes.get(), {0, 0, 0, 0}, 0.0, "codes of taps without levels");
    // Row 1 has a negative tap, and the comparison above would accept -0.0 as 0, hence the
    // separate look at the sign bit.
    EXPECT_FALSE(std::signbit(tlmx_val(codes.get(), 1, 0))) << "no negative zero in the file";
    EXPECT_EQ(getqcoeff(taps.get(), nullptr, lffe.get(), 0), nullptr);
}

// A tap or limit that is not a number has no code (0 is a valid one); a tap quantised to code 0
// under a negative limit is +0, so the taps file never reads -0.
TEST(TxQuantize, NoCodeForWhatIsNotANumberAndNoNegativeZero)
{
    // One bad row, here the middle one, denies the whole column its codes: the result is null, not
    // a column with a 0 that would read as a valid code.
    struct Case {
        const char *name;
        Col taps, limits, bits;
    } const cases[] = {
        {"NaN tap", {-0.2, NAN, -0.2}, kLimits, kBits},
        {"infinite tap", {-0.2, INFINITY, -0.2}, kLimits, kBits},
        {"NaN limit", {-0.2, 0.6, -0.2}, {-0.44, NAN, -0.56}, kBits},
        {"NaN bit count", {-0.2, 0.6, -0.2}, kLimits, {6, NAN, 6}},
    };
    for (const Case &c : cases) {
        Mx taps = col(c.taps), lffe = col(c.limits), qffe = col(c.bits);
        EXPECT_EQ(Mx(getqcoeff(taps.get(), qffe.get(), lffe.get(), 0)), nullptr) << c.name;
    }
    // Both outer taps reach zero by way of a negative limit: 0 / -0.44 is -0.0, and 0.004 / -0.56
    // * 63 = -0.45 is cut to zero with a minus sign.
    Mx taps = col({0.0, 0.6, 0.004}), lffe = col(kLimits), qffe = col(kBits);
    quantize(qffe.get(), lffe.get(), taps.get(), 0);
    const Col q = values(taps.get());
    EXPECT_EQ(q[0], 0.0);
    EXPECT_FALSE(std::signbit(q[0])) << "zero tap under a negative limit";
    EXPECT_FALSE(std::signbit(q[2])) << "tap quantised to code 0 under a negative limit";
}

// Every code of a 6-bit tap, under limits of both signs, comes back from getqcoeff exactly, and
// quantize keeps a quantised tap where it is.
TEST(TxQuantize, EveryCodeRoundTrips)
{
    // Limits such as 0.3 and -1/3 have no exact binary form, so tap / limit * 63 can land a hair
    // beside the whole number. For negative k the fraction is truncated, and a plain cut of
    // -13.999... would lose a code.
    for (double limit : {-0.44, 1.0, -0.56, 0.3, -1.0 / 3.0}) {
        for (int k = -63; k <= 63; ++k) {
            const double tap = k * limit / 63.0;
            Mx taps = col({tap}), lffe = col({limit}), qffe = col({6});
            // The codes are read before quantize runs, so they come from the tap as computed here
            // and not from one already moved to a level.
            Mx codes(getqcoeff(taps.get(), qffe.get(), lffe.get(), 0));
            ASSERT_EQ(tlmx_val(codes.get(), 0, 0), double(k)) << "limit " << limit;
            quantize(qffe.get(), lffe.get(), taps.get(), 0);
            ASSERT_EQ(tlmx_val(taps.get(), 0, 0), tap) << "limit " << limit << " code " << k;
        }
    }
}

TEST(TxTaps, SumNormalisation)
{
    // The magnitudes sum to 0.5, so each tap is doubled and keeps its sign.
    Mx taps = col({-0.1, 0.3, -0.1});
    ASSERT_EQ(sumlmtcoeff(taps.get(), nullptr), 1);
    expect_col(taps.get(), {-0.2, 0.6, -0.2}, 1e-15, "scaled up");
    // The last: magnitudes so small that 1 / sum overflows.
    for (const Col &bad : {Col{0.0, 0.0, 0.0}, Col{0.1, NAN, 0.2}, Col{INFINITY, 0.1, 0.0},
                           Col{1e-320, 0.0, 0.0}}) {
        Mx t = col(bad);
        EXPECT_EQ(sumlmtcoeff(t.get(), nullptr), 0);
        // A refused column must come back unchanged. NaN differs from itself, so it needs its own
        // branch in the comparison.
        Col got = values(t.get());
        for (size_t i = 0; i < bad.size(); ++i)
            EXPECT_TRUE(got[i] == bad[i] || (std::isnan(got[i]) && std::isnan(bad[i])));
    }
    EXPECT_EQ(sumlmtcoeff(nullptr, nullptr), 0);
}

// A sum normalisation that scales taps up past a limit is limited again, so every code fits the
// tap's bits.
TEST(TxTaps, FinishingLimitsAgainAfterTheSumNormalisation)
{
    Mx taps = col({-0.4, 0.1, 0.0}), dfe = col({0.5, -0.25}), lffe = col(kLimits),
       qffe = col(kBits);
    // The magnitudes sum to 0.5, which doubles the taps. The first is then 0.8 against a limit of
    // 0.44, so all of them shrink by 0.55 and keep their ratios; 0.11 * 63 = 6.93 becomes code 7.
    // The DFE taps follow the final peak, 0.44.
    ASSERT_EQ(amitx_finishtaps(lffe.get(), qffe.get(), taps.get(), dfe.get(), 0), 1);
    // (-0.8, 0.2, 0) after the sum normalisation; limited to (-0.44, 0.11, 0); quantised.
    expect_col(taps.get(), {-0.44, 7.0 / 63, 0.0}, 1e-15, "taps");
    Mx codes(getqcoeff(taps.get(), qffe.get(), lffe.get(), 0));
    expect_col(codes.get(), {63, 7, 0}, 0.0, "codes");
    expect_col(dfe.get(), {0.5 * 0.44, -0.25 * 0.44}, 1e-15, "DFE scaled by the peak tap");

    Mx zero = col({0.0, 0.0, 0.0});
    // A null DFE column is allowed, as AMI_Init passes one whenever the user gives the taps or
    // `ndfe` asks for none. The 0 here comes from taps that have no sum to normalise.
    EXPECT_EQ(amitx_finishtaps(lffe.get(), qffe.get(), zero.get(), nullptr, 0), 0);
    EXPECT_EQ(amitx_finishtaps(lffe.get(), qffe.get(), nullptr, nullptr, 0), 0);
}

TEST(TxTaps, ScaleDfeByPeakMagnitude)
{
    // The factor is the magnitude 0.8, not the signed peak -0.8, so the DFE taps keep their signs.
    Mx ffe = col({-0.2, 0.6, -0.8}), dfe = col({0.5, -0.25});
    scaledfe(dfe.get(), ffe.get());
    expect_col(dfe.get(), {0.4, -0.2}, 1e-15, "largest tap -0.8");
    scaledfe(nullptr, ffe.get());
    // Short memory never leaves the DFE taps unscaled.
    Mx again = col({0.5, -0.25});
    tlmem_failafter(1);
    scaledfe(again.get(), ffe.get());
    // The forced failure is switched off before the result is checked, so it covers scaledfe
    // alone.
    tlmem_failafter(0);
    expect_col(again.get(), {0.4, -0.2}, 1e-15, "scaled with the first allocation failing");
}

TEST(TxLimits, CombinedColumns)
{
    struct Case {
        const char *name;
        Col combined;
        Col limits;
        bool hasbits;
        Col bits;
    };
    // A row of 100 or -100 parts limits from bit values. The derived limits equal 1 minus the
    // other limits' magnitudes: 1 - (0.4 + 1) = -0.4 and 1 - (0.25 + 2) = -1.25. Bit rows short of
    // the limit count take the fill value 9, surplus ones are kept, and a separator with nothing
    // after it gives 0 in the first row, which quantize treats as not to be quantised.
    const Case cases[] = {
        {"derived limit and one bit value", {-0.4, 1, -1, 100, 5}, {-0.4, 1, -0.4}, true, {5, 9, 9}},
        {"separator without values", {-0.4, 1, -0.5, 100}, {-0.4, 1, -0.5}, true, {0, 9, 9}},
        {"negative separator, second ignored", {-0.4, 1, -100, 4, 100, 3}, {-0.4, 1}, true, {4, 3}},
        {"more bits than limits", {1, 100, 2, 3, 4}, {1}, true, {2, 3, 4}},
        {"no limits before the separator", {100, 7}, {0}, true, {7}},
        {"no separator", {-0.44, 1, -0.56}, {-0.44, 1, -0.56}, false, {}},
        {"only the first derived limit", {-1, 0.25, -2}, {-1.25, 0.25, -2}, false, {}},
    };
    for (const Case &c : cases) {
        Mx in = col(c.combined);
        // The start value is a non-null dummy, so the no-separator cases prove that the function
        // itself stores null. It must be overwritten before own takes it, since own would try to
        // free it.
        tlmx *bits = reinterpret_cast<tlmx *>(1);
        Mx limits(lffe2lffeqffe(in.get(), &bits, 9));
        Mx own(bits);
        expect_col(limits.get(), c.limits, 1e-15, c.name);
        if (c.hasbits)
            expect_col(own.get(), c.bits, 0.0, c.name);
        else
            EXPECT_EQ(own.get(), nullptr) << c.name;
    }
    Mx in = col({-0.4, 1, -1, 100, 5});
    Mx limits(lffe2lffeqffe(in.get(), nullptr, 9));
    expect_col(limits.get(), {-0.4, 1, -0.4}, 1e-15, "bits not asked for");
    EXPECT_EQ(lffe2lffeqffe(nullptr, nullptr, 6), nullptr);
}

TEST(TxLimits, StandardBitsFromTheDefaultColumn)
{
    struct Case {
        const char *name;
        Col combined, defbits, bits;
    };
    // Default bits are truncated to whole numbers, 5.9 to 5, and limits beyond the default column
    // get the fill value 6.
    const Case cases[] = {
        {"built-in texts", kLimits, kBits, {6, 6, 6}},
        {"default bits truncated, missing rows filled", {-0.3, 1, -0.2, 0.1}, {5.9, 4}, {5, 4, 6, 6}},
        {"separator in the combined column wins", {-0.4, 1, -0.5, 100, 3}, kBits, {3, 6, 6}},
    };
    for (const Case &c : cases) {
        Mx in = col(c.combined), def = col(c.defbits);
        tlmx *bits = nullptr;
        Mx limits(lffe2lffeqffestd(in.get(), def.get(), &bits, 6));
        Mx own(bits);
        ASSERT_NE(limits.get(), nullptr) << c.name;
        expect_col(own.get(), c.bits, 0.0, c.name);
    }
    Mx in = col(kLimits);
    tlmx *bits = reinterpret_cast<tlmx *>(1);
    // Unlike lffe2lffeqffe, this variant needs somewhere to put the bits and returns no limits
    // without it.
    EXPECT_EQ(lffe2lffeqffestd(in.get(), nullptr, nullptr, 6), nullptr);
    EXPECT_EQ(lffe2lffeqffestd(nullptr, nullptr, &bits, 6), nullptr);
    // Even a failed call clears the output, so a caller such as init can hand it to an owner
    // unconditionally.
    EXPECT_EQ(bits, nullptr);
    Mx limits(lffe2lffeqffestd(in.get(), nullptr, &bits, 6));
    Mx own(bits);
    expect_col(own.get(), {6, 6, 6}, 0.0, "no default column: the fill value");
}

TEST(TxLimits, NormaliseByTheSignedLargestLimit)
{
    struct Case {
        const char *name;
        Col in, out;
    };
    // Dividing by the signed value of largest magnitude makes that limit +1 and may flip the
    // others: {0.5, -2, 1} / -2 = {-0.25, 1, -0.5}. An all-zero column has nothing to divide by
    // and stays.
    const Case cases[] = {
        {"built-in limits unchanged", kLimits, kLimits},
        {"negative largest", {0.5, -2, 1}, {-0.25, 1, -0.5}},
        {"positive largest", {-0.2, 0.5, -0.1}, {-0.4, 1, -0.2}},
        {"all zero kept", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        Mx l = col(c.in);
        normlffein(l.get());
        expect_col(l.get(), c.out, 1e-15, c.name);
    }
    normlffein(nullptr);
}

class TxNdfeOut : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(tmp.path.empty()); }
    tl::owned<tlParam> params(const std::string &value)
    {
        return tl::owned<tlParam>(tlParamReadStr(("(tx (NDFEOUT " + value + "))").c_str()));
    }
    bool exists() const { return access(path.c_str(), F_OK) == 0; }
    // Members are initialised in declaration order, so tmp must stay ahead of dir and path, which
    // are built from it.
    tmpdir::TempDir tmp{"zorbik_ndfe"};
    const std::string dir = tmp.path.string(), path = tmp / "dfe.txt";
};

TEST_F(TxNdfeOut, WritesTheDfeColumn)
{
    // Both values are powers of two with short decimal forms, so the trip through the text file
    // can be compared exactly.
    Mx dfe = col({0.25, -0.125});
    auto p = params(path);
    ASSERT_EQ(printndfe(dfe.get(), p.get()), 1);
    Mx back(tlmx_readfile(path.c_str(), 0));
    expect_col(back.get(), {0.25, -0.125}, 0.0, "file");
}

// Having nothing to write counts as success, because init gives up when printndfe returns 0. `NiL`
// as the value means no file.
TEST_F(TxNdfeOut, NothingToWrite)
{
    Mx dfe = col({0.25});
    auto nil = params("NiL");
    EXPECT_EQ(printndfe(dfe.get(), nil.get()), 1);
    auto p = params(path);
    EXPECT_EQ(printndfe(nullptr, p.get()), 1);
    EXPECT_EQ(printndfe(dfe.get(), nullptr), 1);
    EXPECT_FALSE(exists());
}

TEST_F(TxNdfeOut, WriteFailureIsReported)
{
    Mx dfe = col({0.25});
    // The parent directory does not exist, so the file cannot be opened; init turns the resulting
    // 0 into its 'ndfeout' error.
    auto p = params(dir + "/missing/dfe.txt");
    EXPECT_EQ(printndfe(dfe.get(), p.get()), 0);
}

} // namespace
