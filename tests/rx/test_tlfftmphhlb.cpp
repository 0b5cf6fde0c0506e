#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tlfftmphhlb.h"
#include "tlobj_cxx.h"

namespace {

tl::owned<tlmx> magnitude_table(int64_t rows, double fmax, double (*mag)(double))
{
    tlmx *m = tlmx_newlpk(rows, 2, 0, nullptr);
    for (int64_t i = 0; i < rows; ++i) {
        double f = fmax * static_cast<double>(i) / static_cast<double>(rows - 1);
        tlmx_installr(m, i, 0, f);
        tlmx_installr(m, i, 1, mag(f));
    }
    return tl::owned<tlmx>(m);
}

// A minimum-phase response (a real pole and a real zero in the left half plane) gets its own
// phase back from its magnitude, to the accuracy of the Hanning-windowed transform (about 1e-2
// rad here, the phase itself reaching -0.64 rad).
TEST(MinimumPhase, KnownResponseGetsItsOwnPhase)
{
    auto h = [](double f) { return std::complex<double>(1e9, f) / std::complex<double>(4e9, f); };
    static auto hh = h;
    auto t = magnitude_table(4096, 100e9, [](double f) { return std::abs(hh(f)); });
    tl::owned<tlmx> aph(tlfft_magtbl2aph(t.get()));
    ASSERT_TRUE(aph);
    ASSERT_EQ(tlmx_colsize(aph.get()), 3);
    double worst = 0;
    for (int64_t i = 0; i < 2048; ++i) {
        double f = tlmx_val(t.get(), i, 0);
        EXPECT_EQ(tlmx_val(aph.get(), i, 1), tlmx_val(t.get(), i, 1));
        worst = std::max(worst, std::fabs(tlmx_val(aph.get(), i, 2) - std::arg(h(f))));
    }
    EXPECT_LT(worst, 0.02);
}

// tlfft_ri2causalri keeps each response's magnitude and gives it the minimum phase: a constant
// response of any phase comes back real; a minimum-phase response comes back as itself to the
// accuracy of the windowed transform.
TEST(MinimumPhase, CausalRebuildOfRiTables)
{
    const int64_t rows = 4096;
    auto h = [](double f) { return std::complex<double>(1e9, f) / std::complex<double>(4e9, f); };
    tl::owned<tlmx> ri(tlmx_newlpk(rows, 5, 0, nullptr));
    for (int64_t i = 0; i < rows; ++i) {
        const double f = 100e9 * static_cast<double>(i) / static_cast<double>(rows - 1);
        const std::complex<double> constant = std::polar(2.5, 0.3 * static_cast<double>(i % 7) - 1.0);
        const double values[] = {f, constant.real(), constant.imag(), h(f).real(), h(f).imag()};
        for (int64_t c = 0; c < 5; ++c)
            tlmx_installr(ri.get(), i, c, values[c]);
    }
    tl::owned<tlmx> out(tlfft_ri2causalri(ri.get()));
    ASSERT_TRUE(out);
    ASSERT_EQ(tlmx_colsize(out.get()), 5);
    double worst = 0;
    for (int64_t i = 0; i < rows; ++i) {
        ASSERT_NEAR(tlmx_val(out.get(), i, 1), 2.5, 1e-12) << i;
        ASSERT_NEAR(tlmx_val(out.get(), i, 2), 0.0, 1e-12) << i;
        const std::complex<double> got(tlmx_val(out.get(), i, 3), tlmx_val(out.get(), i, 4));
        const std::complex<double> want = h(tlmx_val(ri.get(), i, 0));
        EXPECT_NEAR(std::abs(got), std::abs(want), 1e-12) << i;
        if (i < rows / 2)
            worst = std::max(worst, std::abs(std::arg(got) - std::arg(want)));
    }
    EXPECT_LT(worst, 0.02);
}

TEST(MinimumPhase, FlatAndZeroMagnitudes)
{
    // A constant magnitude has phase 0 in every row, the top ones included.
    for (int64_t rows : {4096, 64, 5}) {
        auto flat = magnitude_table(rows, 1e9, [](double) { return 2.5; });
        tl::owned<tlmx> a(tlfft_magtbl2aph(flat.get()));
        ASSERT_TRUE(a);
        for (int64_t i = 0; i < rows; ++i)
            ASSERT_NEAR(tlmx_val(a.get(), i, 2), 0.0, 1e-12) << rows << " rows, row " << i;
    }
    auto zero = magnitude_table(64, 1e9, [](double f) { return f > 5e8 ? 0.0 : 1.0; });
    tl::owned<tlmx> z(tlfft_magtbl2aph(zero.get()));
    ASSERT_TRUE(z);
    EXPECT_EQ(tlmx_val(z.get(), 63, 1), 0.0);
    EXPECT_TRUE(std::isfinite(tlmx_val(z.get(), 63, 2)));
    tl::owned<tlmx> one(tlmx_newlpk(4, 1, 0, nullptr));
    EXPECT_EQ(tlfft_magtbl2aph(one.get()), nullptr);
}

} // namespace
