/*
 * Checks the streaming overlap-add filter: its setup, block-by-block filtering and the
 * steady-state output derived from it. Setup turns a wanted block length into the transform length
 * N and the longest block L, and each later call takes up to L rows and returns L rows. The filter
 * object carries the tail of earlier blocks between calls, so blocks must be fed in stream order
 * and each independent stream needs its own filter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlfft.h"
#include "tlobj_cxx.h"

namespace {

using namespace mxfixture;
using Filter = tl::owned<fftovradd>;

Col random_col(size_t n, unsigned seed)
{
    // A fixed seed repeats the data from run to run. The distribution's output may differ between
    // standard libraries, so the reference values are computed from these same samples, not
    // stored.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Col v(n);
    for (double &x : v)
        x = u(gen);
    return v;
}

TEST(OverlapAdd, Sizing)
{
    // In each case L = N - M, so a full block's convolution has L + M - 1 = N - 1 rows and cannot
    // wrap. N is not simply the smallest fit: for M = 100, 256 would already allow L = 156.
    const struct Case {
        int64_t M, wanted, N, L;
    } cases[] = {{1, 100, 128, 127}, {100, 100, 512, 412}, {50, 100, 256, 206}, {3, 0, 16, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.M);
        Mx h = real({Col(size_t(c.M), 1.0)});
        // In and out: the wanted length goes in, and the length the filter really accepts comes
        // back.
        int64_t L = c.wanted;
        Filter f(_tlmxfft_filtoveraddsetup(h.get(), &L));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->N, c.N);
        EXPECT_EQ(f->M, c.M);
        EXPECT_EQ(L, c.L);
        EXPECT_EQ(f->L, c.L);
    }
}

TEST(OverlapAdd, ConstantBlocksCarryTheLastValue)
{
    Mx h = real({{1, 1}});
    int64_t L = 100;
    Filter f(_tlmxfft_filtoveraddsetup(h.get(), &L));
    ASSERT_NE(f, nullptr);
    Mx ones = real({Col(size_t(L), 1.0)});
    // The declarators run left to right, so a is the first block. Its row 0 has no earlier sample
    // and gives 1; row 0 of b adds the last sample of a's block and gives 2.
    Mx a(_tlmxfft_filtovradd(f.get(), ones.get())), b(_tlmxfft_filtovradd(f.get(), ones.get()));
    Col want(size_t(L), 2.0);
    want[0] = 1.0;
    expect_columns(a.get(), {want}, 1e-13);
    expect_columns(b.get(), {Col(size_t(L), 2.0)}, 1e-13);
}

// A long signal of two columns cut into blocks of the given sizes (0: the filter's L): the
// first B rows of each block's output, one after the other, are numpy's full convolution; the
// last block's further rows continue it.
TEST(OverlapAdd, StreamMatchesNumpyConvolution)
{
    const size_t n = 1000;
    const Col h0 = random_col(37, 1), h1 = random_col(37, 2);
    const Col x0 = random_col(n, 3), x1 = random_col(n, 4);
    const auto want = oracle::run("for x, h in [(" + oracle::list(x0) + ", " + oracle::list(h0) +
                                  "), (" + oracle::list(x1) + ", " + oracle::list(h1) + ")]:\n"
                                  "    print(*np.convolve(x, h))\n");
    const size_t full = n + 36;
    ASSERT_EQ(want.size(), 2 * full);
    const double peak = oracle::peak(want);

    // Blocks of 1, 7 and 36 rows are shorter than the 37 taps, so a tail has to survive several
    // calls. The explicit sizes must not exceed L, or the filter refuses the block.
    const struct Case {
        const char *name;
        std::vector<int64_t> blocks; // cycled; 0 stands for L
    } cases[] = {
        {"blocks of L, short last block", {0}},
        {"short blocks in the middle", {0, 100, 7, 0, 1, 36, 37, 150}},
    };
    Mx h = real({h0, h1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int64_t L = 100;
        Filter f(_tlmxfft_filtoveraddsetup(h.get(), &L));
        ASSERT_NE(f, nullptr);
        std::vector<Col> got(2);
        size_t at = 0, k = 0;
        Mx last;
        while (at < n) {
            const int64_t want_rows = c.blocks[k++ % c.blocks.size()];
            const size_t B = std::min(n - at, size_t(want_rows ? want_rows : L));
            Mx x = real({Col(x0.begin() + long(at), x0.begin() + long(at + B)),
                         Col(x1.begin() + long(at), x1.begin() + long(at + B))});
            last.reset(_tlmxfft_filtovradd(f.get(), x.get()));
            ASSERT_NE(last, nullptr);
            ASSERT_EQ(tlmx_rowsize(last.get()), L);
            for (int j = 0; j < 2; ++j) {
                const Col y = column(last.get(), j);
                // The output has L rows even for a shorter block. Rows from B on lack the input
                // still to come, and the next call returns them completed, so keeping them earlier
                // would count them twice.
                const size_t keep = at + B < n ? B : y.size(); // the last block: its tail too
                got[size_t(j)].insert(got[size_t(j)].end(), y.begin(), y.begin() + long(keep));
            }
            at += B;
        }
        for (int j = 0; j < 2; ++j) {
            Col expect(want.begin() + long(size_t(j) * full), want.begin() + long((j + 1) * full));
            // The last block's L rows may end before the 36-row tail does or run past it, so this
            // either cuts or extends the reference.
            expect.resize(got[size_t(j)].size(), 0.0); // beyond the convolution: zeros
            expect_near(got[size_t(j)], expect, 1e-12 * peak);
        }
    }
}

TEST(OverlapAdd, RefusesBlocksThatDoNotFit)
{
    Mx h = real({{1, 0.5, 0.25}, {1, 1, 1}});
    int64_t L = 10;
    Filter f(_tlmxfft_filtoveraddsetup(h.get(), &L));
    ASSERT_NE(f, nullptr);
    // Setup has replaced the wanted 10 by the real limit, so L + 1 is one row too many for this
    // filter.
    Mx too_long = real({Col(size_t(L) + 1, 1.0), Col(size_t(L) + 1, 1.0)});
    Mx one_col = real({Col(4, 1.0)});
    Mx three_cols = real({Col(4, 1.0), Col(4, 1.0), Col(4, 1.0)});
    EXPECT_EQ(Mx(_tlmxfft_filtovradd(f.get(), too_long.get())), nullptr);
    EXPECT_EQ(Mx(_tlmxfft_filtovradd(f.get(), one_col.get())), nullptr);
    EXPECT_EQ(Mx(_tlmxfft_filtovradd(f.get(), three_cols.get())), nullptr);
    EXPECT_EQ(_tlmxfft_filtovradd(f.get(), nullptr), nullptr);
    EXPECT_EQ(_tlmxfft_filtovradd(nullptr, one_col.get()), nullptr);
    EXPECT_EQ(f->frames, nullptr); // nothing was filtered

    // A failed setup must leave the caller's length as it was.
    int64_t huge = int64_t(1) << 40;
    EXPECT_EQ(_tlmxfft_filtoveraddsetup(h.get(), &huge), nullptr);
    EXPECT_EQ(huge, int64_t(1) << 40);
    EXPECT_EQ(_tlmxfft_filtoveraddsetup(h.get(), nullptr), nullptr);
    EXPECT_EQ(_tlmxfft_filtoveraddsetup(nullptr, &L), nullptr);
}

TEST(OverlapAdd, SteadyStateOutput)
{
    Mx h = real({{0.5, 0.25}});
    Mx x = real({{4}});
    Mx y(_tlmxfft_dcout(h.get(), x.get()));
    // For a constant input each output settles at the input times the sum of the taps: 4 * 0.75 =
    // 3.
    expect_columns(y.get(), {{3}}, 1e-14);

    const Col taps = random_col(150, 9); // longer than the block dcout asks for
    double sum = 0.0;
    for (double v : taps)
        sum += v;
    // The second column has 2 taps against 150, so its remaining rows must count as zeros for -1 *
    // 0.75 = -0.75 to hold.
    Mx h2 = real({taps, {0.5, 0.25}});
    Mx xc = cmplx({{{2, 7}}, {{-1, 0}}});
    Mx yc(_tlmxfft_dcout(h2.get(), xc.get()));
    ASSERT_NE(yc, nullptr);
    EXPECT_TRUE(tlmx_IsCmplx(yc.get()));
    EXPECT_NEAR(tlmx_val(yc.get(), 0, 0), 2 * sum, 1e-12);
    EXPECT_NEAR(tlmx_val(yc.get(), 0, 1), -0.75, 1e-14);

    // One input column is not spread over two columns of taps; the counts must match.
    EXPECT_EQ(Mx(_tlmxfft_dcout(h2.get(), x.get())), nullptr);
    EXPECT_EQ(_tlmxfft_dcout(nullptr, x.get()), nullptr);
    EXPECT_EQ(_tlmxfft_dcout(h.get(), nullptr), nullptr);
}

} // namespace
