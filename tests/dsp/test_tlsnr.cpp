#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlobj_cxx.h"
#include "tlsnr.h"

namespace {

using mxfixture::column;

std::vector<double> values(tlmx *m, int64_t c = 0)
{
    std::vector<double> v;
    for (int64_t i = 0; i < tlmx_rowsize(m); ++i)
        v.push_back(tlmx_val(m, i, c));
    return v;
}

struct PulseCase {
    const char *name;
    std::vector<double> y;
    int64_t spu;
    double main, isi;
};

TEST(PulseSnr, HandComputedWindows)
{
    std::vector<double> spike(20, 0.0);
    spike[10] = 2.0;
    std::vector<double> spread(20, 0.0);
    spread[5] = 1.0;   // outside the window 6..14
    spread[6] = 0.5;   // first sample inside
    spread[10] = 3.0;  // peak
    spread[14] = 0.25; // last sample inside
    spread[15] = 0.1;  // outside
    const PulseCase cases[] = {
        {"flat", {0.3, 0.3, 0.3, 0.3}, 4, 0.0, 0.0},
        {"spike, window 6..14", spike, 8, 4.0, 0.0},
        {"window ends included", spread, 8, 0.25 + 9.0 + 0.0625, 1.0 + 0.01},
        {"spu 1 is the peak alone", {0.0, 1.0, 2.0, 1.0}, 1, 4.0, 2.0},
        // Deviations from the first sample: the dip to 0.1 (0.4) is the peak, not the 0.8.
        {"baseline is the first sample", {0.5, 0.8, 0.1, 0.5}, 1, 0.16, 0.09},
    };
    for (const PulseCase &c : cases) {
        auto y = column(c.y);
        double main = -1, isi = -1;
        double r = _tlsnr_pul(y.get(), c.spu, &main, &isi);
        EXPECT_NEAR(main, c.main, 1e-15) << c.name;
        EXPECT_NEAR(isi, c.isi, 1e-15) << c.name;
        double want = c.main / (c.isi == 0.0 ? 1e-32 : c.isi);
        EXPECT_NEAR(r, want, 1e-12 * want) << c.name;
        EXPECT_EQ(tlsnr_pul(y.get(), c.spu), r) << c.name;
    }
}

TEST(PulseSnr, FreeExponentMatchesDefinition)
{
    std::vector<double> y;
    for (int i = 0; i < 200; ++i)
        y.push_back(std::sin(0.37 * i) * std::exp(-0.02 * i) + 0.1 * std::cos(1.3 * i));
    auto m = column(y);
    double main = 0, isi = 0;
    double r = _tlsnr_pulm(m.get(), 16, &main, &isi, 1.5);
    std::vector<double> want = oracle::run("y=np.array(" + oracle::list(y) + R"()
d=np.abs(y-y[0]); e=int(np.argmax(d)); i=np.arange(len(y))
w=(i>=e-8)&(i<=e+8)
m=np.sum(d[w]**1.5); s=np.sum(d[~w]**1.5)
print(repr(m), repr(s)))");
    ASSERT_EQ(want.size(), 2u);
    EXPECT_NEAR(main, want[0], 1e-12 * want[0]);
    EXPECT_NEAR(isi, want[1], 1e-12 * want[1]);
    EXPECT_NEAR(r, want[0] / want[1], 1e-12 * r);
}

// Large exponents take the deviations' powers down through the subnormal numbers to 0: the sums
// are exactly those of pow over every sample (the comparison is exact), deviations of 0, the
// least subnormal and values far below 1 included.
TEST(PulseSnr, LargeExponentsSumExactlyThePowers)
{
    std::vector<double> y = {0.0, 2.0, 4.9e-324, 2.2e-308, 1e-300};
    for (int i = 0; i < 400; ++i)
        y.push_back(std::pow(10.0, -0.02 * i) * (0.5 + 0.4 * std::sin(0.37 * i)));
    auto m = column(y);
    for (double p : {1.5, 2.0, 7.3, 124.0, 150.0, 1100.0, 1e300}) {
        double main = -1, isi = -1;
        _tlsnr_pulm(m.get(), 3, &main, &isi, p);
        double want_main = 0, want_isi = 0; // the peak is y[1], its window y[0..2]
        for (size_t i = 0; i < y.size(); ++i)
            (i <= 2 ? want_main : want_isi) += std::pow(std::fabs(y[i] - y[0]), p);
        EXPECT_EQ(main, want_main) << p;
        EXPECT_EQ(isi, want_isi) << p;
    }
}

TEST(PulseSnr, ImpulseToPulse)
{
    std::vector<double> impulse(10, 0.0);
    impulse[3] = 1.0;
    auto x = column(impulse);
    tl::owned<tlmx> p(tlsnr_imp2pul(x.get(), 4));
    ASSERT_TRUE(p);
    EXPECT_EQ(values(p.get()), (std::vector<double>{0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(tlsnr_imp2pul(nullptr, 4), nullptr);
}

// A flat impulse response of 1 over 5 unit intervals at 4 samples per interval: 20 samples of
// 0.25 make the pulse 0.25, 0.5, 0.75, then 1 (17 samples). Deviations from the first sample:
// 0, 0.25, 0.5, 0.75 x 17; the peak is the first 0.75 (index 3), its window 1 .. 5 holds
// 0.25^2 + 0.5^2 + 3 x 0.75^2 = 2 and the 14 samples after it 14 x 0.5625 = 7.875.
TEST(PulseSnr, ImpulseTablesInClosedForm)
{
    tl::owned<tlmx> flat(tlmx_newlpk(2, 3, 0, nullptr));
    const double rows[2][3] = {{0.0, 1.0, 0.5}, {5.0, 1.0, 0.5}};
    for (int64_t i = 0; i < 2; ++i)
        for (int64_t c = 0; c < 3; ++c)
            tlmx_installr(flat.get(), i, c, rows[i][c]);
    double main = 0, isi = 0;
    EXPECT_NEAR(_tlsnr_imp2(flat.get(), 4, &main, &isi, 1.0), 2.0 / 7.875, 1e-14);
    EXPECT_NEAR(main, 2.0, 1e-14);
    EXPECT_NEAR(isi, 7.875, 1e-14);
    EXPECT_EQ(tlsnr_imp2(flat.get(), 4, 1.0), _tlsnr_imp2(flat.get(), 4, nullptr, nullptr, 1.0));
    EXPECT_EQ(tlsnr_imp2(flat.get(), 4, 0.0), 0.0);
    EXPECT_EQ(tlsnr_imp2(flat.get(), 40, 5.0), 0.0); // a window of 40 in 40 samples: none

    // Column 2, half the through channel, is crosstalk: its energy 2.46875 (a quarter of
    // 2 + 7.875) joins the ISI. M = 2, I = 7.875 + 2.46875, X = 2.46875.
    double m = -1, i = -1, x = -1;
    ASSERT_EQ(_tlsnr_imp2_norm_withxtk(flat.get(), 1.0, 4, &m, &i, &x), 1);
    const double total = 2.0 + 7.875 + 2.46875;
    EXPECT_NEAR(m, 2.0 / total, 1e-14);
    EXPECT_NEAR(i, (7.875 + 2.46875) / total, 1e-14);
    EXPECT_NEAR(x, 2.46875 / total, 1e-14);
    EXPECT_NEAR(m + i, 1.0, 1e-15);
    EXPECT_EQ(_tlsnr_imp2_norm_withxtk(nullptr, 1.0, 4, &m, &i, &x), 0);
    EXPECT_EQ(_tlsnr_imp2_norm_withxtk(flat.get(), 0.0, 4, &m, &i, &x), 0);
}

TEST(PulseSnr, StepTablesAreDifferentiated)
{
    tl::owned<tlmx> step(tlmx_newlpk(4, 2, 0, nullptr));
    tl::owned<tlmx> imp(tlmx_newlpk(4, 2, 0, nullptr));
    const double t[] = {0.0, 0.5, 1.0, 2.0}, s[] = {0.0, 0.5, 1.0, 1.0}, h[] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        tlmx_installr(step.get(), i, 0, t[i]);
        tlmx_installr(step.get(), i, 1, s[i]);
        tlmx_installr(imp.get(), i, 0, t[i]);
        tlmx_installr(imp.get(), i, 1, h[i]);
    }
    tl::owned<tlmx> d(tlsnr_2imp(step.get()));
    ASSERT_TRUE(d);
    EXPECT_EQ(values(d.get(), 0), (std::vector<double>{0.0, 0.5, 1.0, 2.0}));
    EXPECT_EQ(values(d.get(), 1), (std::vector<double>{0.0, 1.0, 1.0, 0.0}));
    tl::owned<tlmx> c(tlsnr_2imp(imp.get()));
    ASSERT_TRUE(c);
    EXPECT_EQ(values(c.get(), 1), (std::vector<double>{0, 1, 0, 0}));
    auto one = column({1.0, 2.0});
    EXPECT_EQ(tlsnr_2imp(one.get()), nullptr);
}

} // namespace
