/*
 * Checks the calls that complete a one-sided spectrum to that of a causal response, from its real
 * part, its imaginary part or both by repeated passes. They rest on one relation: the even and odd
 * parts of a causal time function determine each other, so folding the second half onto the first
 * restores it. Small spectra allow the expected values to be worked by hand.
 */
#include <gtest/gtest.h>

#include "mxfixture.h"
#include "tlfft.h"

namespace {

using namespace mxfixture;

// (2, 0), (1, -1) is the one-sided spectrum of the causal response [1, 1, 0, 0].
TEST(HilbertFold, CompletesFromEitherPart)
{
    // Real parts (2, 1) give the even part [1, .5, 0, .5]; folding it doubles row 1 and clears row
    // 3, which leaves [1, 1, 0, 0].
    Mx fromRe = real({{2, 1}, {7, 3}}); // imaginary parts ignored
    Mx a(tlfft_mxrealfft_hilbert_transform(fromRe.get()));
    expect_columns(a.get(), {{2, 1}, {0, -1}}, 1e-15);
    // The odd part [0, .5, 0, -.5] folds to [0, 1, 0, 0], with real parts (1, 0). The missing
    // first sample cannot come from the imaginary parts, so the real column still matters here.
    Mx fromIm = real({{2, 1}, {0, -1}});
    Mx b(_tlfft_mxhilbert(fromIm.get(), 1));
    expect_columns(b.get(), {{2, 1}, {0, -1}}, 1e-15);

    Mx tbl = real({{0, 5}, {2, 1}, {9, 9}});
    Mx t(tlfft_mxtblrealfft_hilbert_transform(tbl.get()));
    expect_columns(t.get(), {{0, 5}, {2, 1}, {0, -1}}, 1e-15);
    Mx tblIm = real({{0, 5}, {2, 1}, {0, -1}});
    Mx u(tlfft_mxtblrealfft_hilbert_transform_im(tblIm.get()));
    expect_columns(u.get(), {{0, 5}, {2, 1}, {0, -1}}, 1e-15);
}

TEST(HilbertFold, IterativeCompletionRunsAtLeastOnePass)
{
    // One pass on (2, 5), (1, 3): even part [1, .5, 0, .5] plus odd part [0, -1.5, 0, 1.5]
    // folded gives [1, -1, 0, 0], the spectrum (0, 0), (1, 1). A second pass would move it.
    Mx m = real({{2, 1}, {5, 3}});
    Mx one(tlfft_mxrealfft_hilbert_transform_ri(m.get(), 0, 0.0));
    expect_columns(one.get(), {{0, 1}, {0, 1}}, 1e-15);
    // The second pass starts from (0, 0), (1, 1), whose time function [.5, -.5, -.5, .5] is not
    // causal, so row 0 must leave 0.
    Mx two(tlfft_mxrealfft_hilbert_transform_ri(m.get(), 2, 0.0));
    EXPECT_GT(std::abs(tlmx_val(two.get(), 0, 0)), 0.1);

    Mx causal = real({{2, 1}, {0, -1}}); // already consistent: a fixed point
    Mx fixed(tlfft_mxrealfft_hilbert_transform_ri(causal.get(), 5, 1e-9));
    expect_columns(fixed.get(), {{2, 1}, {0, -1}}, 1e-14);
    Mx tbl = real({{0, 1}, {2, 1}, {0, -1}});
    Mx t(_tlfft_mxtblrealfft_hilbert_transform(tbl.get(), 1, 3, 0.0));
    expect_columns(t.get(), {{0, 1}, {2, 1}, {0, -1}}, 1e-14);
}

TEST(HilbertFold, OneSidedDoubling)
{
    Mx tbl = real({{0, 1, 2, 3}, {1, 0, 0, 0}, {4, 4, 4, 4}});
    Mx t(tlfft_mxtblrealfft_hilbert(tbl.get(), -1));
    ASSERT_NE(t, nullptr);
    // A lone zero-frequency bin of 1 spreads as 1/8 over 8 time rows. Doubling gives 0.25 except
    // in row 0, which has no mirror row to fold in.
    Col want(8, 0.25);
    want[0] = 0.125;
    expect_columns(t.get(), {column(t.get(), 0), want}, 1e-15);
    EXPECT_EQ(tlmx_val(tbl.get(), 0, 2), 4.0); // the input is untouched
}

TEST(HilbertFold, NoneForOneColumnComplexNarrowTableOrSingleBin)
{
    Mx one = real({{1, 2}});
    EXPECT_EQ(_tlfft_mxhilbert(one.get(), 0), nullptr);
    EXPECT_EQ(_tlfft_mxhilbert(nullptr, 0), nullptr);
    Mx c = cmplx({{{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}});
    EXPECT_EQ(_tlfft_mxhilbert(c.get(), 0), nullptr);
    EXPECT_EQ(tlfft_mxrealfft_hilbert_transform_ri(one.get(), 1, 0), nullptr);
    // A table needs three columns, the axis and the pair; with two, the axis would be taken for
    // data.
    Mx narrow = real({{0, 1}, {2, 1}});
    EXPECT_EQ(tlfft_mxtblrealfft_hilbert_transform(narrow.get()), nullptr);
    EXPECT_EQ(tlfft_mxtblrealfft_hilbert(c.get(), 1), nullptr);
    Mx single = real({{2}, {0}}); // one bin: too short to unfold
    EXPECT_EQ(_tlfft_mxhilbert(single.get(), 0), nullptr);
}

} // namespace
