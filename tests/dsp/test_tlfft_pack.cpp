#include <gtest/gtest.h>

#include "tlfft.h"
#include "tlmx.h"
#include "tlobj_cxx.h"

namespace {

using Mx = tl::owned<tlmx>;

TEST(RealPacking, OneSidedToPacked)
{
    /* One bin: the imaginary part of row 0 and the Nyquist term are not represented. */
    Mx one(tlmx_newlpk(1, 1, 1, nullptr));
    tlmx_install(one.get(), 0, 0, {2, 5});
    Mx p(_tlfft_mxreal_cmx2rmx(one.get()));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(tlmx_rowsize(p.get()), 2);
    EXPECT_EQ(tlmx_IsCmplx(p.get()), 0);
    EXPECT_EQ(tlmx_val(p.get(), 0, 0), 2);
    EXPECT_EQ(tlmx_val(p.get(), 1, 0), 0);
    /* Three bins in a real (re, im) pair: [Re X0, Re X1, Im X1, Re X2, Im X2, 0]. */
    Mx ri(tlmx_newlpk(3, 2, 0, nullptr));
    const double v[3][2] = {{1, 7}, {2, 3}, {4, 5}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            tlmx_installr(ri.get(), r, c, v[r][c]);
    Mx q(_tlfft_mxreal_cmx2rmx(ri.get()));
    ASSERT_EQ(tlmx_rowsize(q.get()), 6);
    ASSERT_EQ(tlmx_colsize(q.get()), 1);
    const double want[6] = {1, 2, 3, 4, 5, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tlmx_val(q.get(), i, 0), want[i]) << i;
    EXPECT_EQ(_tlfft_mxreal_cmx2rmx(nullptr), nullptr);
}

} // namespace
