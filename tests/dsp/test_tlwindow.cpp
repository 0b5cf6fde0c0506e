/*
 * Compares the window makers with scipy and checks how a window is laid out around a circular
 * buffer. A window of length n has n + 1 points. In the circular layout its centre sits at index
 * 0, the second half follows, and the first half wraps round to the end. A window with more points
 * than the buffer is refused with null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pyoracle.h"
#include "tlobj_cxx.h"
#include "tlwindow.h"

namespace {

std::vector<double> values(tlmx *m)
{
    std::vector<double> v;
    for (int64_t i = 0; i < tlmx_rowsize(m); ++i)
        v.push_back(tlmx_val(m, i, 0));
    return v;
}

void expect_close(const std::vector<double> &got, const std::vector<double> &want, const char *what)
{
    // The assertion leaves only this helper, but in time to keep the loop from reading past the
    // end of want.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-15) << what << " point " << i;
}

// The shaped windows against scipy's symmetric windows of n + 1 points.
TEST(Window, ShapesMatchScipy)
{
    for (int64_t n : {1, 4, 5, 16, 33}) {
        std::vector<double> want = oracle::run("n=" + std::to_string(n) + R"(
from scipy.signal import windows as w
for f in (w.boxcar, w.bartlett, w.hann, w.hamming):
    print(' '.join(repr(float(x)) for x in f(n+1, sym=True))))");
        ASSERT_EQ(want.size(), static_cast<size_t>(4 * (n + 1)));
        // The order must follow the tuple in the script, as block k of the output belongs to maker
        // k. For n = 4, k = 2 takes values 10..14.
        tlmx *(*makers[])(int64_t) = {tlwindow_rect, tlwindow_bartlett, tlwindow_hanning, tlwindow_hamming};
        for (int k = 0; k < 4; ++k) {
            tl::owned<tlmx> m(makers[k](n));
            std::vector<double> w(want.begin() + k * (n + 1), want.begin() + (k + 1) * (n + 1));
            expect_close(values(m.get()), w, "window");
        }
    }
    for (auto maker : {tlwindow_rect, tlwindow_bartlett, tlwindow_hanning, tlwindow_hamming}) {
        tl::owned<tlmx> one(maker(0));
        EXPECT_EQ(values(one.get()), std::vector<double>{1.0});
    }
    // Six points centred on 2.5: point 1 is 1 - 1.5 / 2.5 = 0.4.
    tl::owned<tlmx> b5(tlwindow_bartlett(5));
    expect_close(values(b5.get()), {0, 0.4, 0.8, 0.8, 0.4, 0}, "bartlett 5");
}

TEST(Window, CircularLayout)
{
    // The five points 0, 0.5, 1, 0.5, 0 are rotated to start at the 1; the name matches in either
    // case.
    tl::owned<tlmx> w(tlwindow(4, 8, "HANNING"));
    expect_close(values(w.get()), {1, 0.5, 0, 0, 0, 0, 0, 0.5}, "hanning over 8");
    EXPECT_EQ(tlwindow(4, 4, "hanning"), nullptr);
    // An unknown or null name gives the rectangular window, whose three points fill the buffer.
    tl::owned<tlmx> r(tlwindow(2, 3, "triangle"));
    EXPECT_EQ(values(r.get()), (std::vector<double>{1, 1, 1}));
    tl::owned<tlmx> rn(tlwindow(2, 3, nullptr));
    EXPECT_EQ(values(rn.get()), (std::vector<double>{1, 1, 1}));

    tl::owned<tlmx> ones(tlmx_new_valr(8, 1, 1.0));
    tl::owned<tlmx> wt(tlwindow_weight(ones.get(), 7, "hanning"));
    tl::owned<tlmx> h(tlwindow_hanning(7));
    std::vector<double> hv = values(h.get()), got = values(wt.get());
    // For n = 7 the centre is point 3, so row i is weighted by point (i + 3) mod 8: row 4 by point
    // 7, and row 5 wraps to point 0.
    EXPECT_EQ(got[0], hv[3]);
    EXPECT_EQ(got[4], hv[7]);
    EXPECT_EQ(got[5], hv[0]);
    EXPECT_EQ(tlwindow_weight(ones.get(), 8, "hanning"), nullptr);
}

} // namespace
