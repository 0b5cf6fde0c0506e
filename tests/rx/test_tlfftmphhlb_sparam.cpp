#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tlfft.h"
#include "tlfftmphhlb.h"
#include "tlfftmphhlb_internal.h"
#include "tlobj_cxx.h"

namespace {

using Mx = tl::owned<tlmx>;

// ri table (f, re, im) from complex values at f = 0, 1, 2, ...
Mx ri_table(const std::vector<std::complex<double>> &h)
{
    Mx t(tlmx_newlpk(int64_t(h.size()), 3, 0, nullptr));
    for (size_t k = 0; k < h.size(); ++k) {
        tlmx_installr(t.get(), int64_t(k), 0, double(k));
        tlmx_installr(t.get(), int64_t(k), 1, h[k].real());
        tlmx_installr(t.get(), int64_t(k), 2, h[k].imag());
    }
    return t;
}

// ri table of a unit impulse (times `sign`) at sample `at` of 16 samples, step 1.
Mx impulse_spectrum(int64_t at, double sign)
{
    Mx t(tlmx_newlpk(16, 2, 0, nullptr));
    for (int64_t i = 0; i < 16; ++i)
        tlmx_installr(t.get(), i, 0, double(i));
    tlmx_installr(t.get(), at, 1, sign);
    return Mx(tlfft_mxtblrealfft(t.get(), 1));
}

// Row of the largest sample of the time function of a ri table.
int64_t peak_row(tlmx *ri, double *value = nullptr)
{
    Mx t(tlfft_mxtblrealfft(ri, -1));
    int64_t best = 0;
    for (int64_t i = 1; i < tlmx_rowsize(t.get()); ++i)
        if (std::fabs(tlmx_val(t.get(), i, 1)) > std::fabs(tlmx_val(t.get(), best, 1)))
            best = i;
    if (value)
        *value = tlmx_val(t.get(), best, 1);
    return best;
}

TEST(SparamMinPhase, RoundsToWholeRows)
{
    const struct {
        double a, b;
        int64_t want;
    } cases[] = {{2.5, 1, 2}, {2.6, 1, 3}, {-2.6, 1, -3}, {-2.5, 1, -2}, {0.9, 0.3, 3}, {1, 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(getint(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(SparamMinPhase, RebuildsTheMinimumPhaseOfTheMagnitude)
{
    // H = 1 + 0.5 exp(-j w) is minimum phase; its phase is rebuilt from |H| alone (the phase
    // given is scrambled). The dropped Nyquist bin disturbs the bins near it (about 1/N).
    const size_t R = 512;
    std::vector<std::complex<double>> h(R), scrambled(R);
    for (size_t k = 0; k < R; ++k) {
        const double w = M_PI * double(k) / double(R);
        h[k] = 1.0 + 0.5 * std::exp(std::complex<double>(0, -w));
        scrambled[k] = std::abs(h[k]) * std::exp(std::complex<double>(0, 0.3 * double(k % 7)));
    }
    Mx tbl = ri_table(scrambled);
    Mx out(tlfft_mxtblrealfft_sparam_magph_hilbert(tbl.get(), nullptr, 0, 0, 0, 0));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(tlmx_colsize(out.get()), 3);
    for (size_t k = 0; k < 3 * R / 4; k += 37) {
        const std::complex<double> got(tlmx_val(out.get(), int64_t(k), 1),
                                       tlmx_val(out.get(), int64_t(k), 2));
        EXPECT_LT(std::abs(got - h[k]), 2e-3) << k;
    }
    // Values j (magnitude 1) rebuild as 1, with or without the window.
    Mx flat = ri_table(std::vector<std::complex<double>>(8, {0, 1}));
    for (int64_t window : {0, 1}) {
        Mx f(_tlfft_mxtblrealfft_sparam_magph_hilbert(flat.get(), nullptr, 0, 0, 0, 0, window));
        ASSERT_NE(f, nullptr);
        for (int64_t k = 0; k < 8; ++k) {
            EXPECT_NEAR(tlmx_val(f.get(), k, 1), 1.0, 1e-15);
            EXPECT_NEAR(tlmx_val(f.get(), k, 2), 0.0, 1e-15);
        }
    }
}

// With the window the rebuild is tlfft_magtbl2aph's: a constant magnitude (given here with phase
// pi/2) comes back with phase 0 in every row.
TEST(SparamMinPhase, WindowedRebuildKeepsAConstantMagnitudeReal)
{
    Mx t = ri_table(std::vector<std::complex<double>>(64, {0.0, 2.5}));
    Mx out(_tlfft_mxtblrealfft_sparam_magph_hilbert(t.get(), nullptr, 0, 0, 0, 0, 1));
    ASSERT_TRUE(out);
    for (int64_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(tlmx_val(out.get(), i, 1), 2.5, 1e-12) << i;
        EXPECT_NEAR(tlmx_val(out.get(), i, 2), 0.0, 1e-12) << i;
    }
}

TEST(SparamMinPhase, PolarityAndDelayFollowTheReference)
{
    Mx ref = impulse_spectrum(5, 1.0);
    Mx early = impulse_spectrum(2, 1.0);
    Mx delayed(delayfix(early.get(), ref.get(), 0, 0));
    EXPECT_EQ(peak_row(delayed.get()), 5);

    Mx late = impulse_spectrum(7, 1.0);
    Mx kept(delayfix(late.get(), ref.get(), 0, 0));
    EXPECT_EQ(peak_row(kept.get()), 7); // an earlier reference moves nothing
    Mx advanced(delayfix(late.get(), ref.get(), 1, 1));
    EXPECT_EQ(peak_row(advanced.get()), 5);

    Mx negative = impulse_spectrum(5, -1.0);
    Mx fixed(getsignfix(negative.get(), ref.get()));
    double v = 0;
    EXPECT_EQ(peak_row(fixed.get(), &v), 5);
    EXPECT_GT(v, 0.0);
    Mx same(getsignfix(ref.get(), ref.get()));
    peak_row(same.get(), &v);
    EXPECT_GT(v, 0.0);
}

TEST(SparamMinPhase, NoneForNonRiTableOrAFixWithoutReference)
{
    Mx two(tlmx_newlpk(4, 2, 0, nullptr)), even(tlmx_newlpk(4, 4, 0, nullptr));
    Mx complexTbl(tlmx_newlpk(4, 3, 1, nullptr));
    for (tlmx *t : {two.get(), even.get(), complexTbl.get(), static_cast<tlmx *>(nullptr)})
        EXPECT_EQ(tlfft_mxtblrealfft_sparam_magph_hilbert(t, nullptr, 0, 0, 0, 0), nullptr);
    Mx tbl = ri_table(std::vector<std::complex<double>>(8, {1, 1}));
    EXPECT_EQ(tlfft_mxtblrealfft_sparam_magph_hilbert(tbl.get(), nullptr, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(tlfft_mxtblrealfft_sparam_magph_hilbert(tbl.get(), nullptr, 1, 0, 0, 0), nullptr);
}

} // namespace
