#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "blkoracle.h"
#include "mxfixture.h"
#include "tlblkconv.h"
#include "tlblkconv_internal.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrrlst.h"
#include "tlzfft.h"

namespace {

using mxfixture::column;
using mxfixture::Mx;

using Conv = tl::owned<tlfftblkconv>;

Conv make_conv(const std::vector<double> &h, double factor, double level, int64_t *L = nullptr)
{
    return Conv(tlfftblkconv_init(h.data(), static_cast<int64_t>(h.size()), L, factor, level));
}

struct SizeCase {
    int64_t M;
    double factor;
    int64_t N;
};

TEST(BlockConvolver, Sizing)
{
    const SizeCase cases[] = {
        {2, 2.0, 4},          {3, 2.0, 8},         {64, 2.0, 128},      {100, 2.0, 256},
        {1000, 2.0, 2048},    {1, 5.0, 8},         {100, 5.0, 512},     {100, 0.5, 512},
        {100, 1.0, 512},      {100, 1.2, 256},     {100, 1.5, 256},     {100, NAN, 512},
        {43691, 2.0, 65536},  /* the last M whose floor(1.5 M) is still 65536 */
        {43692, 2.0, 131072}, /* the next one: 1.5 M alone decides */
        {40000, 2.0, 65536},  /* capped: L = 25536 < M */
        {100000, 2.0, 262144},
        {1000, 1e300, 65536}, {1000, INFINITY, 65536},
        /* A single tap never gets N = 1 (a block step of 0): at least M + 1 rounded up. */
        {1, 1.2, 2},          {1, 1.9, 2},         {1, 2.0, 2},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE("M=" + std::to_string(c.M) + " factor=" + std::to_string(c.factor));
        if (c.factor > 1.0) { // a convolver made with a factor <= 1 takes 5
            EXPECT_EQ(setfftblkfactor(c.M, c.factor), static_cast<double>(c.N) / c.M);
        }
        std::vector<double> h(c.M, 1.0);
        int64_t L = -1;
        Conv conv = make_conv(h, c.factor, 0.0, &L);
        ASSERT_NE(conv, nullptr);
        EXPECT_EQ(tlfftblkconv_fullblksize(conv.get()), c.N);
        EXPECT_EQ(L, c.N - c.M);
        EXPECT_GE(L, 1);
    }
    // The sizing itself raises any factor below 1.5 to 1.5: 5 is only a new convolver's default.
    for (double factor : {0.5, 1.0, -3.0, 1.2, double(NAN)})
        EXPECT_EQ(setfftblkfactor(100, factor), 2.56) << factor;
    EXPECT_EQ(setfftblkfactor(0, 2.0), 0.0);
    EXPECT_EQ(setfftblkfactor(-5, 2.0), 0.0);
    EXPECT_EQ(setfftblkfactor(INT64_MAX, 2.0), 0.0);
}

TEST(BlockConvolver, RefusesBadArguments)
{
    double h[2] = {1, 1};
    EXPECT_EQ(tlfftblkconv_init(nullptr, 2, nullptr, 2.0, 0.0), nullptr);
    EXPECT_EQ(tlfftblkconv_init(h, 0, nullptr, 2.0, 0.0), nullptr);
    EXPECT_EQ(tlfftblkconv_init(h, INT64_MAX, nullptr, 2.0, 0.0), nullptr);
    EXPECT_EQ(tlfftblkconv_add(nullptr, 1.0), 0);
    EXPECT_EQ(tlfftblkconv_addblk(nullptr, h, 2), 0);
    int64_t count = 9;
    EXPECT_EQ(tlfftblkconv_showsr(nullptr, &count), nullptr);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(tlfftblkconv_addfullblkrr(nullptr, nullptr), 0);
    EXPECT_EQ(tlfftblkconv_fullblkshowsr(nullptr), nullptr);
    EXPECT_EQ(tlfftblkconv_fullblksize(nullptr), 0);
    EXPECT_EQ(tlfftblkconv_replace_r(nullptr, nullptr), 0);
}

TEST(BlockConvolver, LevelExampleAndBlockCompletion)
{
    int64_t L = 0;
    Conv conv = make_conv({1, 1}, 2.0, 3.0, &L);
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(L, 2);
    EXPECT_EQ(tlfftblkconv_add(conv.get(), 1.0), 0);
    int64_t count = 7;
    EXPECT_EQ(tlfftblkconv_showsr(conv.get(), &count), nullptr); /* a block is in progress */
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tlfftblkconv_add(conv.get(), 1.0), 1);
    double *out = tlfftblkconv_showsr(conv.get(), &count);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(out[0], 4.0, 1e-14);
    EXPECT_NEAR(out[1], 2.0, 1e-14);
    EXPECT_EQ(out, tlfftblkconv_fullblkshowsr(conv.get()) + 2);
}

TEST(BlockConvolver, ZeroLevelStartsFromZeroHistory)
{
    int64_t L = 0;
    Conv conv = make_conv({1, 2, 3}, 2.0, 0.0, &L);
    ASSERT_EQ(L, 5);
    int64_t count = 0;
    double *out = tlfftblkconv_showsr(conv.get(), &count); /* before the first block: zeros */
    ASSERT_NE(out, nullptr);
    for (int64_t i = 0; i < count; ++i)
        EXPECT_EQ(out[i], 0.0);
    const double x[5] = {1, 0, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tlfftblkconv_add(conv.get(), x[i]), 0);
    EXPECT_EQ(tlfftblkconv_addblk(conv.get(), x + 4, 1), 1);
    out = tlfftblkconv_showsr(conv.get(), &count);
    const double want[5] = {1, 2, 3, 0, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(out[i], want[i], 1e-14) << i;
    EXPECT_EQ(tlfftblkconv_addblk(conv.get(), x, 0), 0);
}

/* The per-sample path against numpy, block after block; the capped size has L < M, where the
   whole history must stand at the level, not only its last L samples. */
TEST(BlockConvolver, PerSampleStreamMatchesLinearConvolution)
{
    struct Case {
        int64_t M;
        double factor, level;
        int blocks;
    };
    const Case cases[] = {{1, 1.2, 0.5, 40}, {7, 2.0, -1.25, 30}, {300, 5.0, 2.0, 6},
                          {40000, 2.0, 0.75, 3}};
    std::vector<blkoracle::Case> wanted;
    for (const Case &c : cases) {
        const int64_t L = static_cast<int64_t>(setfftblkfactor(c.M, c.factor) * c.M) - c.M;
        wanted.push_back({c.M, L * c.blocks, c.level, 100 + c.blocks});
    }
    const std::vector<blkoracle::Stream> streams = blkoracle::make(wanted);
    ASSERT_EQ(streams.size(), wanted.size());
    for (size_t k = 0; k < wanted.size(); ++k) {
        const Case &c = cases[k];
        const blkoracle::Stream &s = streams[k];
        SCOPED_TRACE("M=" + std::to_string(c.M));
        int64_t L = 0;
        Conv conv = make_conv(s.h, c.factor, c.level, &L);
        ASSERT_NE(conv, nullptr);
        for (int b = 0; b < c.blocks; ++b) {
            EXPECT_EQ(tlfftblkconv_addblk(conv.get(), s.x.data() + b * L, L), 1);
            int64_t count = 0;
            double *out = tlfftblkconv_showsr(conv.get(), &count);
            ASSERT_EQ(count, L);
            EXPECT_LE(blkoracle::rel_error(out, s.y, b * L, L), 1e-12) << "block " << b;
        }
    }
}

TEST(BlockConvolver, FullFrameFromRing)
{
    const std::vector<double> h = {0.5, -1, 2, 0.25, 3};
    Conv conv = make_conv(h, 2.0, 0.0);
    const int64_t N = tlfftblkconv_fullblksize(conv.get()), M = 5;
    ASSERT_EQ(N, 16);
    /* Records of two doubles: only the first of each is read, oldest first. */
    tl::owned<tlrrlist> ring(tlrrlist_new(N, 2));
    std::vector<double> frame;
    for (int64_t i = 0; i < N + 5; ++i) { /* wraps around */
        double rec[2] = {std::sin(1.0 + i), 1e6};
        tlrrlist_add(ring.get(), rec);
        if (i >= 5)
            frame.push_back(rec[0]);
    }
    EXPECT_EQ(tlfftblkconv_addfullblkrr(conv.get(), ring.get()), 1);
    const double *out = tlfftblkconv_fullblkshowsr(conv.get());
    for (int64_t n = M; n < N; ++n) {
        double want = 0;
        for (int64_t i = 0; i < M; ++i)
            want += h[i] * frame[n - i];
        EXPECT_NEAR(out[n], want, 1e-13) << n;
    }
    /* A ring of N - 1 records is refused and leaves the output frame as it was. */
    std::vector<double> before(out, out + N);
    tl::owned<tlrrlist> small(tlrrlist_new(N - 1, 1));
    EXPECT_EQ(tlfftblkconv_addfullblkrr(conv.get(), small.get()), 0);
    EXPECT_EQ(std::vector<double>(out, out + N), before);
    EXPECT_EQ(tlfftblkconv_addfullblkrr(conv.get(), nullptr), 0);
}

TEST(BlockConvolver, ReplaceImpulseResponse)
{
    Conv conv = make_conv({1, 1, 1}, 2.0, 0.0);
    EXPECT_EQ(tlfftblkconv_replace_r(conv.get(), column({1, 2, 3, 4}).get()), 0); /* longer */
    EXPECT_EQ(tlfftblkconv_replace_r(conv.get(), nullptr), 0);
    EXPECT_EQ(tlfftblkconv_replace_r(conv.get(), column({2, -1}).get()), 1); /* padded */
    EXPECT_EQ(conv->resp[2], 0.0);
    const double x[5] = {1, 0, 0, 3, 0};
    tlfftblkconv_addblk(conv.get(), x, 5);
    int64_t count = 0;
    double *out = tlfftblkconv_showsr(conv.get(), &count);
    ASSERT_EQ(count, 5);
    const double want[5] = {2, -1, 0, 6, -3};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(out[i], want[i], 1e-14) << i;
}

/* A complex or multi-column r is a one-sided frequency response: resampled to N/2 bins, packed
   and stored as the spectrum; the impulse response array stays. A spectrum that cannot be
   resampled (one row) is refused, not half-stored. */
TEST(BlockConvolver, ReplaceFrequencyResponse)
{
    Conv conv = make_conv({1, 0.5, 0.25, 0.125}, 2.0, 0.0); /* N = 8 */
    ASSERT_EQ(conv->N, 8);
    const std::vector<double> spectrum_before(conv->respspec, conv->respspec + 8);
    Mx one(tlmx_newlpk(1, 1, 1, nullptr));
    tlmx_install(one.get(), 0, 0, {2.0, 0.0});
    EXPECT_EQ(tlfftblkconv_replace_r(conv.get(), one.get()), 0);
    EXPECT_EQ(std::vector<double>(conv->respspec, conv->respspec + 8), spectrum_before);
    Mx three(tlmx_newlpk(3, 1, 1, nullptr));
    EXPECT_EQ(tlfftblkconv_replace_r(conv.get(), three.get()), 0); /* more than M/2 rows */

    /* Two bins (1, 9) and (3, -3) resampled to four: (1, 9), (5/3, 5), (7/3, 1), (3, -3). */
    Mx two(tlmx_newlpk(2, 1, 1, nullptr));
    tlmx_install(two.get(), 0, 0, {1.0, 9.0});
    tlmx_install(two.get(), 1, 0, {3.0, -3.0});
    ASSERT_EQ(tlfftblkconv_replace_r(conv.get(), two.get()), 1);
    const double want[8] = {1, 5.0 / 3, 5, 7.0 / 3, 1, 3, -3, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(conv->respspec[i], want[i], 1e-15) << i;
    EXPECT_EQ(conv->resp[1], 0.5);
    /* The same response as a real (re, im) column pair. */
    Mx ri(tlmx_newlpk(2, 2, 0, nullptr));
    const double pairs[2][2] = {{1, 9}, {3, -3}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            tlmx_installr(ri.get(), r, c, pairs[r][c]);
    Conv other = make_conv({1, 0.5, 0.25, 0.125}, 2.0, 0.0);
    ASSERT_EQ(tlfftblkconv_replace_r(other.get(), ri.get()), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(other->respspec[i], want[i], 1e-15) << i;
}

// The tail of a frame is summed directly only where that is the cheaper way: a one-sample tail
// never goes through a frame's transforms, a whole frame's step (L = N - M outputs) never through
// the direct sum over M taps.
TEST(BlockConvolver, TailsSummedDirectlyOnlyWhereCheaper)
{
    struct Case {
        int64_t count, M, N;
        bool direct;
    };
    const Case cases[] = {
        {1, 2, 4, true},           {1, 208, 512, true},     {1, 4096, 8192, true},
        {1, 50000, 131072, true},  {304, 208, 512, false},
        {4096, 4096, 8192, false}, {81072, 50000, 131072, false},
        {8, 4096, 65536, true},    {61440, 4096, 65536, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tlblkconv_direct_cheaper(c.count, c.M, c.N) != 0, c.direct)
            << c.count << " outputs of " << c.M << " taps, frame of " << c.N;
}

/* The product of packed spectra: element 0 and an even n's last element are real, the rest are
   (re, im) pairs. */
TEST(PackedSpectra, ProductAndQuotient)
{
    for (int64_t n : {1, 2, 4, 5, 8, 9}) {
        std::vector<double> a(n), b(n), c(n), d(n);
        for (int64_t i = 0; i < n; ++i) {
            a[i] = 1.5 + std::cos(3.0 * i);
            b[i] = -0.75 + std::sin(2.0 * i + 1);
        }
        _tlzfft_dfftconvolve(a.data(), b.data(), c.data(), n, 0);
        _tlzfft_dfftconvolve(a.data(), b.data(), d.data(), n, 1);
        EXPECT_DOUBLE_EQ(c[0], a[0] * b[0]);
        EXPECT_DOUBLE_EQ(d[0], a[0] / b[0]);
        for (int64_t k = 1; 2 * k < n; ++k) {
            std::complex<double> za(a[2 * k - 1], a[2 * k]), zb(b[2 * k - 1], b[2 * k]);
            std::complex<double> p = za * zb, q = za / zb;
            EXPECT_DOUBLE_EQ(c[2 * k - 1], p.real());
            EXPECT_DOUBLE_EQ(c[2 * k], p.imag());
            EXPECT_NEAR(d[2 * k - 1], q.real(), 1e-15 * std::abs(q));
            EXPECT_NEAR(d[2 * k], q.imag(), 1e-15 * std::abs(q));
        }
        if (n % 2 == 0) {
            EXPECT_DOUBLE_EQ(c[n - 1], a[n - 1] * b[n - 1]);
            EXPECT_DOUBLE_EQ(d[n - 1], a[n - 1] / b[n - 1]);
        }
        /* In place. */
        _tlzfft_dfftconvolve(a.data(), b.data(), a.data(), n, 0);
        EXPECT_EQ(a, c);
    }
    double x = 1;
    _tlzfft_dfftconvolve(nullptr, &x, &x, 1, 0);
    EXPECT_EQ(x, 1);
}

} // namespace
