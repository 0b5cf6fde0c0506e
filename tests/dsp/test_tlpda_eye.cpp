// Cursor sampling, the peak-distortion and DC eyes, ideal cancellation of cursors and the
// worst-case bit pattern, on the documented examples, hand-made pulses and a numpy eye.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlpda.h"
#include "tltree.h"

namespace {

using namespace mxfixture;

// Zeros with the given samples set.
Col sparse(size_t n, const std::vector<std::pair<size_t, double>> &at, double base = 0.0)
{
    Col v(n, base);
    for (const auto &[i, x] : at)
        v[i] = x;
    return v;
}

Col row(tlmx *m, int64_t r)
{
    Col out;
    for (int64_t c = 0; c < tlmx_colsize(m); ++c)
        out.push_back(tlmx_val(m, r, c));
    return out;
}

// A pulse table (time, response) of a response sampled at `step`.
Mx table(const Col &y, double step)
{
    Col t(y.size());
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i) * step;
    return real({t, y});
}

TEST(PulseEye, EyeAndDcEyeOfATwoCursorPulse)
{
    Mx p = real({sparse(120, {{50, 1.0}, {60, 0.2}})});
    Mx eye(tlpda_eye(p.get(), 10, 0));
    ASSERT_NE(eye.get(), nullptr);
    ASSERT_EQ(tlmx_rowsize(eye.get()), 11);
    EXPECT_DOUBLE_EQ(tlmx_val(eye.get(), 0, 0), -0.5);
    EXPECT_DOUBLE_EQ(tlmx_val(eye.get(), 10, 0), 0.5);
    expect_near(row(eye.get(), 5), {0.0, 0.4, 0.6, -0.4, -0.6}, 1e-15);
    // Phase 51: main 0, the others 0: rmin on the baseline, kept as it is in fmin.
    expect_near(row(eye.get(), 6), {0.1, 0.0, 0.0, 0.0, -0.0}, 0.0);
    std::vector<std::string> names;
    tlTreeItem *h = nullptr;
    for (char *s = tlTreeFirstStr(tlmx_hdr(eye.get()), &h); s; s = tlTreeNextStr(&h))
        names.push_back(s);
    EXPECT_EQ(names, (std::vector<std::string>{"ui", "rmin", "rmax", "fmin", "fmax"}));

    double v = 0;
    Mx dc(tlpda_eyedc(p.get(), 10, 0, &v));
    ASSERT_EQ(tlmx_rowsize(dc.get()), 20);
    EXPECT_DOUBLE_EQ(v, 1.2) << "sum of every cursor at the cursor phase";
    expect_near(row(dc.get(), 10), {0.0, 1.2, 1.2, -1.2, -1.2}, 1e-15);
    expect_near(row(dc.get(), 0), {-1.0, 1.2, 1.2, -1.2, -1.2}, 1e-15); // phase 40 reaches 50
    expect_near(row(dc.get(), 1), {-0.9, 0.0, 0.0, -0.0, -0.0}, 0.0);
}

// The eye and the DC eye against numpy on hand-made pulses, with phases crossing both column
// ends (a true modulo, and the baseline for a main cursor outside the column).
TEST(PulseEye, AgainstNumpyAtBothColumnEnds)
{
    struct Case {
        const char *name;
        Col p;
        int64_t spu, offset;
    };
    Col early = {0.1, 0.9, 1.4, 0.6, -0.3, 0.25, -0.1, 0.05, 0.2, 0.1, -0.05, 0.1, 0.1};
    Col late = {0.0, 0.02, -0.05, 0.1, 0.3, -0.2, 0.4, 0.8, -1.3};
    Col ring;
    for (int i = 0; i < 70; ++i)
        ring.push_back(std::sin(0.4 * i) * std::exp(-0.05 * i) + 0.3);
    const Case cases[] = {
        {"peak near the start", early, 6, 0},
        {"peak at the end", late, 4, 0},
        {"offset before the start", ring, 8, -13},
        {"offset beyond the end", ring, 7, 60},
        {"odd spu", ring, 5, 2},
        {"unit interval longer than the pulse", late, 12, 0},
        {"unit interval longer than the pulse, odd", early, 15, 1},
    };
    std::ostringstream prog;
    prog << R"(
def peak(P):
    imn = int(np.argmin(P)); imx = int(np.argmax(P))
    return imn if abs(P[imn]) > abs(P[imx]) else imx
def at(P, j): return P[j] if 0 <= j < len(P) else P[0]
def cur(P, j, spu): return [p for p in range(j % spu, len(P), spu)]
def eye(P, spu, off):
    y0 = P[0]; c = peak(P) + off
    for j in range(c - spu // 2, c - spu // 2 + spu + 1):
        m = at(P, j); isi = sum(abs(P[p]) for p in cur(P, j, spu) if p != j)
        rmin = min((m + isi) / 2, (m - isi) / 2); rmax = max((m + isi) / 2, (m - isi) / 2)
        rmin = max(rmin, y0) if m > y0 else min(rmin, y0)
        print((j - c) / spu, rmin, rmax, rmin if rmin == y0 else -rmin, -rmax)
def eyedc(P, spu, off):
    c = peak(P) + off
    for j in range(c - spu, c + spu):
        s = sum(P[p] for p in cur(P, j, spu)) + (0 if 0 <= j < len(P) else P[0])
        print((j - c) / spu, s, s, -s, -s)
)";
    for (const Case &c : cases)
        prog << "P = np.array(" << oracle::list(c.p) << ")\neye(P, " << c.spu << ", " << c.offset
             << ")\neyedc(P, " << c.spu << ", " << c.offset << ")\n";
    const std::vector<double> all = oracle::run(prog.str());
    size_t at = 0;
    for (const Case &c : cases) {
        Mx p = real({c.p});
        Mx eye(tlpda_eye(p.get(), c.spu, c.offset));
        Mx dc(tlpda_eyedc(p.get(), c.spu, c.offset, nullptr));
        ASSERT_NE(eye.get(), nullptr) << c.name;
        ASSERT_NE(dc.get(), nullptr) << c.name;
        for (tlmx *t : {eye.get(), dc.get()})
            for (int64_t r = 0; r < tlmx_rowsize(t); ++r, at += 5) {
                const Col want(all.begin() + long(at), all.begin() + long(at + 5));
                expect_near(row(t, r), want, 1e-14);
                if (HasFailure())
                    FAIL() << c.name << " row " << r;
            }
    }
    EXPECT_EQ(at, all.size());
}

TEST(PulseEye, Refused)
{
    Mx p = real({Col{0, 1, 0.2, 0}});
    EXPECT_EQ(tlpda_eye(p.get(), 0, 0), nullptr);
    EXPECT_EQ(tlpda_eye(p.get(), 2, INT64_MAX), nullptr);
    EXPECT_EQ(tlpda_eyedc(nullptr, 2, 0, nullptr), nullptr);
    EXPECT_EQ(tlpda_eye_from_pultbl(p.get(), 2, 0.0), nullptr);
}

// A sample that is not a number gives no eye, no cleaned pulse and no pattern (at a NaN cursor
// the eye would read rmin = fmin = 0, and the pattern would come out clean); nor does a NaN
// fraction, which is not "trim nothing".
TEST(PulseAnalysis, WhatIsNotANumberIsRefused)
{
    const Col base = sparse(12, {{1, 0.1}, {4, 1.0}, {7, -0.3}, {10, 0.2}});
    Col atcursor = base, elsewhere = base, infinite = base;
    atcursor[7] = NAN;
    elsewhere[5] = NAN;
    infinite[10] = INFINITY;
    Mx good = real({base});
    for (const Col &c : {atcursor, elsewhere, infinite}) {
        Mx p = real({c}), two = real({base, c});
        EXPECT_EQ(Mx(tlpda_eye(p.get(), 3, 0)), nullptr);
        EXPECT_EQ(Mx(tlpda_eyedc(p.get(), 3, 0, nullptr)), nullptr);
        EXPECT_EQ(Mx(tlpda_eqideal(p.get(), 3, 0, 1, 2, nullptr)), nullptr);
        EXPECT_EQ(Mx(tlpda_worst(p.get(), 3, 0, 0, 0.0)), nullptr);
        EXPECT_EQ(Mx(tlpda_worst(two.get(), 3, 0, 0, 0.0)), nullptr) << "crosstalk column";
    }
    EXPECT_EQ(Mx(tlpda_worst(good.get(), 3, 0, 0, NAN)), nullptr);
    EXPECT_EQ(Mx(tlpda_worst(good.get(), 3, 0, 0, INFINITY)), nullptr);
}

TEST(PulseEye, TablesResampledToAHundredSamplesPerUnitInterval)
{
    // 8 samples per unit interval of 1 ns, given as spu 8: resampled at 100 per unit interval.
    Col y(81, 0.0);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = std::exp(-std::pow((double(i) - 30) / 2.5, 2));
    Mx t = table(y, 0.125e-9);
    Mx eye(tlpda_eye_from_pultbl(t.get(), 8, 1e-9));
    ASSERT_NE(eye.get(), nullptr);
    EXPECT_EQ(tlmx_rowsize(eye.get()), 101);
    double v = 0;
    Mx dc(tlpda_eyedc_from_pultbl(t.get(), 8, &v, 1e-9));
    ASSERT_NE(dc.get(), nullptr);
    EXPECT_EQ(tlmx_rowsize(dc.get()), 200);
    EXPECT_NEAR(v, 1.0, 0.01) << "the resampled peak plus small cursors";
    Mx narrow(tlpda_eye_from_pultbl(t.get(), 25, 1e-9));
    EXPECT_EQ(tlmx_rowsize(narrow.get()), 26);
    Mx one = real({Col{0, 1, 2}});
    EXPECT_EQ(tlpda_eye_from_pultbl(one.get(), 8, 1e-9), nullptr) << "no data column";
}

TEST(Cursors, PositionsAndSums)
{
    // Column 0 phase 5 spacing 4: 1, 5, 9 (main 5); column 1 phase -3 spacing 5: 2, 7.
    const Col c0 = {0, 1, 0, 0, 0, 2, 0, 0, 0, -3, 0};
    const Col c1 = {0, 0, 4, 0, 0, 0, 0, -5, 0, 0, 0};
    Mx p = real({c0, c1}), phases = real({Col{5, -3}}), spacings = real({Col{4, 5.9}});
    tlmx *first = nullptr;
    double mag = 0, sum = 0;
    Mx pos(_tlpda_cursors(p.get(), phases.get(), spacings.get(), &first, &mag, &sum));
    Mx own(first);
    expect_columns(pos.get(), {{1, 5, 9}, {2, 7, -1}}, 0.0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tlmx_rowsize(first), 1);
    EXPECT_EQ(row(first, 0), (Col{1, 2}));
    EXPECT_DOUBLE_EQ(mag, 1 + 3 + 4 + 5) << "all but the main cursor of column 0";
    EXPECT_DOUBLE_EQ(sum, 1 + 2 - 3 + 4 - 5);

    // A column without cursors keeps row 0 at 0.
    Mx far = real({Col{3}}), wide = real({Col{20}});
    Mx p1 = real({c0});
    Mx none(_tlpda_cursors(p1.get(), far.get(), wide.get(), nullptr, nullptr, nullptr));
    expect_columns(none.get(), {{3}}, 0.0);
    Mx beyond = real({Col{15}});
    Mx empty(_tlpda_cursors(p1.get(), beyond.get(), wide.get(), nullptr, nullptr, nullptr));
    expect_columns(empty.get(), {{0}}, 0.0);

    Mx zero = real({Col{0.5, 1}});
    EXPECT_EQ(_tlpda_cursors(p.get(), phases.get(), zero.get(), &first, &mag, &sum), nullptr);
    EXPECT_EQ(first, nullptr);
    Mx nan = real({Col{NAN, 1}});
    EXPECT_EQ(_tlpda_cursors(p.get(), nan.get(), spacings.get(), nullptr, nullptr, nullptr), nullptr);
}

TEST(IdealEqualisation, PostAndPreCursorsCancelled)
{
    // spu 4, peak 2 at 10; cursors -0.5 at 6, 0.75 at 14, -0.25 at 18.
    Col p(24, 0.0);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = 0.01 * double(i);
    p[6] = -0.5;
    p[10] = 2.0;
    p[14] = 0.75;
    p[18] = -0.25;
    Mx pm = real({p});
    tlmx *cur = nullptr;
    Mx clean(tlpda_eqideal(pm.get(), 4, 0, 1, 2, &cur));
    Mx own(cur);
    Col want = p;
    for (size_t j = 12; j < 16; ++j)
        want[j] -= 0.75;
    for (size_t j = 16; j < 20; ++j)
        want[j] += 0.25;
    expect_near(column(clean.get(), 0), want, 1e-15);
    expect_columns(cur, {{0, -0.75, 0.25}}, 0.0);

    // npre 2 also cancels the pre-cursor (on the pulse only); npost 4 runs past the sequence.
    Mx both(tlpda_eqideal(pm.get(), 4, 0, 2, 4, &cur));
    Mx own2(cur);
    for (size_t j = 4; j < 8; ++j)
        want[j] += 0.5;
    for (size_t j = 20; j < 24; ++j)
        want[j] -= 0.22;  // cursor 3 lies at 22 with value 0.22
    expect_near(column(both.get(), 0), want, 1e-15);
    expect_columns(cur, {{0, -0.75, 0.25, -0.22, 0}}, 1e-15);

    // npost beyond the pulse's length: the cursors there are 0.
    Mx far(tlpda_eqideal(pm.get(), 4, 0, 2, 30, &cur));
    Mx own3(cur);
    expect_near(column(far.get(), 0), want, 1e-15);
    Col farcur(31, 0.0);
    farcur[1] = -0.75;
    farcur[2] = 0.25;
    farcur[3] = -0.22;
    expect_columns(cur, {farcur}, 1e-15);

    EXPECT_EQ(tlpda_eqideal(pm.get(), 4, 0, 0, 2, nullptr), nullptr);
    EXPECT_EQ(tlpda_eqideal(pm.get(), 0, 0, 1, 2, nullptr), nullptr);
}

TEST(IdealEqualisation, TableKeepsItsTimeColumn)
{
    Col y(41, 0.0);
    y[10] = 1.0;
    y[15] = 1.0;
    y[20] = 0.3;
    Mx t = table(y, 0.1);
    tlmx *cur = nullptr;
    // 5 samples per unit interval of 0.5 becomes 100: 800 rows over the 8 unit intervals.
    Mx clean(tlpda_eqideal_from_pultbl(t.get(), 5, 0, 2, 1, &cur, 0.5));
    Mx own(cur);
    ASSERT_NE(clean.get(), nullptr);
    ASSERT_EQ(tlmx_colsize(clean.get()), 2);
    ASSERT_EQ(tlmx_rowsize(clean.get()), 800);
    EXPECT_DOUBLE_EQ(tlmx_val(clean.get(), 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(tlmx_val(clean.get(), 799, 0), 4.0);
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(tlmx_rowsize(cur), 2);
    EXPECT_EQ(tlpda_eqideal_from_pultbl(t.get(), 5, 0, 1, 1, nullptr, 0.5), nullptr)
        << "the table form cancels at least one pre-cursor";
    EXPECT_EQ(tlpda_eqideal_from_pultbl(t.get(), 5, 0, 2, 1, nullptr, 0.0), nullptr);
}

TEST(WorstPattern, BitsForThePostCursors)
{
    struct Case {
        const char *name;
        Col p;
        int64_t mode;
        double fraction;
        Col want;
    };
    // spu 3, peak at 4: main 1, post-cursors at 7 and 10, a pre-cursor at 1.
    const Col base = sparse(12, {{1, 0.1}, {4, 1.0}, {7, -0.3}, {10, 0.2}});
    const Col onbase = sparse(12, {{4, 1.0}, {7, 0.0}, {10, 0.2}});
    const Case cases[] = {
        {"Part example", base, 0, 0.0, {0, 0, 1, 1, 0}},
        {"complement first in mode 2", base, 2, 0.0, {0, 1, 0, 0, 0, 0, 1, 1, 0}},
        {"baseline counts as the other side", onbase, 0, 0.0, {0, 0, 1, 1, 0}},
        {"tail within the fraction trimmed", base, 0, 0.4, {0, 1, 1, 0}},
        {"first post-cursor always kept", base, 0, 0.99, {0, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        Mx p = real({c.p});
        Mx w(tlpda_worst(p.get(), 3, 0, c.mode, c.fraction));
        ASSERT_NE(w.get(), nullptr) << c.name;
        expect_near(column(w.get(), 0), c.want, 0.0);
        if (HasFailure())
            FAIL() << c.name;
    }
}

TEST(WorstPattern, CrosstalkColumnsAndTables)
{
    // Column 1's main cursor lies below the baseline: its bits are complemented.
    const Col thru = sparse(12, {{4, 1.0}, {7, -0.3}, {10, 0.2}});
    const Col xtk = sparse(12, {{4, -0.4}, {7, -0.1}, {10, 0.2}});
    Mx p = real({thru, xtk});
    Mx w(tlpda_worst(p.get(), 3, 0, 0, 0.0));
    expect_columns(w.get(), {{0, 0, 1, 1, 0}, {0, 0, 1, 0, 0}}, 0.0);

    EXPECT_EQ(tlpda_worst(p.get(), 3, 20, 0, 0.0), nullptr) << "phase outside the column";
    EXPECT_EQ(tlpda_worst(p.get(), 0, 0, 0, 0.0), nullptr);

    Col y(301, 0.0);
    for (size_t i = 0; i < y.size(); ++i) {
        const double t = double(i) / 100.0;
        y[i] = std::exp(-std::pow((t - 1.0) / 0.2, 2)) - 0.3 * std::exp(-std::pow((t - 2.0) / 0.2, 2));
    }
    Mx tbl = table(y, 0.01);
    Mx wt(tlpda_worst_from_pultbl(tbl.get(), 10, 0, 1.0, 0.0));
    ASSERT_NE(wt.get(), nullptr);
    // Cursors at 0, 1, 2 (main at 1): the post-cursor at 2 lies below the baseline.
    expect_columns(wt.get(), {{0, 1, 1, 0}}, 0.0);
    EXPECT_EQ(tlpda_worst_from_pultbl(tbl.get(), 10, 0, -1.0, 0.0), nullptr);
}

} // namespace
