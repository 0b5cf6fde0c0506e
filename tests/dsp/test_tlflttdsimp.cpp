/*
 * Checks sampled-data filters, plain ones and series or parallel composites, against hand-worked
 * numbers and against SciPy. Small helpers turn coefficient lists into owned filters, run a signal
 * through them and collect their frequency responses. The SciPy tests build a Python program as
 * text and get back one flat list of numbers, so the order of its print calls and the index
 * arithmetic here must change together. Composites take ownership of their members: the tests pass
 * release() where a call should succeed and get() where it should be refused. Filters carry
 * histories, so the start value x0 and the order of calls affect the expected outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlflttdsimp.h"
#include "tlfltutl.h"

namespace {

using mxfixture::cd;
using mxfixture::Col;
using mxfixture::Mx;
using mxfixture::column;
using Flt = tl::owned<tlflttdsimp>;

// Builds the two-column form the filters use: coefficients in column 0, powers of z^-1 in column
// 1, one term per row.
Mx sparse(const Col &coef, const Col &pow)
{
    return mxfixture::real({coef, pow});
}

// Filter from dense columns (power step 1, no delay).
Flt dense_filter(const Col &b, const Col &a, double x0, double dt = 0)
{
    // An empty a still gets a matrix, but the call below passes NULL instead, which means no
    // denominator (a FIR filter).
    auto mb = column(b), ma = column(a);
    return Flt(tlflttdsimp_init3(mb.get(), a.empty() ? nullptr : ma.get(), 1, 0, x0, dt));
}

Col run(tlflttdsimp *f, Col x)
{
    // The filter overwrites the samples in place. x is a by-value copy, so the caller's signal
    // stays intact for the next filter or comparison.
    EXPECT_EQ(tlflttdsimp_add(f, x.data(), int64_t(x.size())), 1);
    return x;
}

Col signal(size_t n)
{
    return mxfixture::ramp(n, 0.31, 0.7);
}

// Joins columns 0 and 1 of a response matrix, real and imaginary part, into one complex number per
// row.
std::vector<cd> response(tlmx *zresp)
{
    std::vector<cd> out;
    for (int64_t i = 0; i < tlmx_rowsize(zresp); ++i)
        out.emplace_back(tlmx_val(zresp, i, 0), tlmx_val(zresp, i, 1));
    return out;
}

TEST(SampledFilter, WorkedExamples)
{
    Flt fir = dense_filter({0.5, 0.5}, {}, 1.0);
    ASSERT_NE(fir, nullptr);
    // The input history starts at x0 = 1, so the output is 0.5 * 1 + 0.5 * 1 = 1; an input of 0
    // next gives 0.5 * 0 + 0.5 * 1 = 0.5.
    EXPECT_EQ(tlfilttdsimp_y(fir.get(), 1.0), 1.0);
    EXPECT_EQ(tlfilttdsimp_y(fir.get(), 0.0), 0.5);

    // Gain 2, delay of 3 samples, start value 0, time step 1e-12. The input 1.5 comes out at index
    // 3 as 3 and -1 at index 4 as -2; the 7 would appear at index 5, past the end of the block.
    Flt delay(tlflttdsimp_init_memoryless(2, 3, 0, 1e-12));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(tlflttdsimp_refdt(delay.get()), 1e-12);
    EXPECT_EQ(run(delay.get(), {1.5, -1, 7, 0, 0}), (Col{0, 0, 0, 3, -2}));

    // y0 = x0 * 1 / 0.5: the output history holds 4 and a constant 2 keeps the output at 4.
    Flt first = dense_filter({1}, {1, -0.5}, 2.0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->yhist, nullptr);
    EXPECT_EQ(tlrrlist_find(first->yhist, 0)[0], 4.0);
    // The recursion is y[n] = x[n] + 0.5 * y[n-1], so 2 + 0.5 * 4 = 4 repeats without a transient.
    EXPECT_EQ(run(first.get(), {2, 2, 2}), (Col{4, 4, 4}));

    // A point count of 0 selects the default of 512 rows. Row 0 is z = 1, where the response is 1
    // / (1 - 0.5) = 2, the same value dcresp gives.
    Mx z(tlflttdsimp_zresp(first.get(), 0));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(tlmx_rowsize(z.get()), 512);
    EXPECT_EQ(tlmx_val(z.get(), 0, 0), tlflttdsimp_dcresp(first.get()));
    EXPECT_EQ(tlflttdsimp_dcresp(first.get()), 2.0);
    EXPECT_EQ(_tlflttdsimp_resp_at_z1(first.get()), 2.0);

    // setydc(1) on a response of 0.25 at z = 1 multiplies the numerator by 4.
    Flt quarter = dense_filter({0.125, 0.125}, {}, 0);
    ASSERT_EQ(_tlflttdsimp_setydc(quarter.get(), 1.0), 1);
    mxfixture::expect_columns(_tlflttdsimp_num(quarter.get()), {{0.5, 0.5}, {0, 1}}, 0);
}

TEST(SampledFilter, MatchesLfilterFromSteadyState)
{
    // One filter in the compact form init2 takes; an empty a means no denominator.
    struct Case {
        const char *name;
        Col b, a;     // dense, ascending powers of z^-1
        int64_t s, d; // power step and numerator delay
    };
    const Case cases[] = {
        {"second order, a0 = 2", {0.3, -0.2, 0.5}, {2, -0.6, 0.3}, 1, 0},
        {"FIR", {0.25, 0.5, 0.25, -0.1}, {}, 1, 0},
        {"step 2, delay 1", {0.4, 0.3}, {1, 0.45}, 2, 1},
    };
    const double x0 = 0.7;
    const Col x = signal(64);
    std::string prog = "x=np.array(" + oracle::list(x) + ")\nfor b,a in (";
    for (const Case &c : cases) {
        // Expand to the dense coefficients lfilter takes.
        Col bd(size_t(c.d + c.s * int64_t(c.b.size() - 1) + 1), 0.0);
        // Term i lands at power d + s * i. For step 2 and delay 1, {0.4, 0.3} becomes {0, 0.4, 0,
        // 0.3}.
        for (size_t i = 0; i < c.b.size(); ++i)
            bd[size_t(c.d + c.s * int64_t(i))] = c.b[i];
        Col ad = {1};
        if (!c.a.empty()) {
            // The step spreads the denominator too, but the delay does not apply to it: {1, 0.45}
            // with step 2 becomes {1, 0, 0.45}.
            ad.assign(size_t(c.s * int64_t(c.a.size() - 1) + 1), 0.0);
            for (size_t i = 0; i < c.a.size(); ++i)
                ad[size_t(c.s * int64_t(i))] = c.a[i];
        }
        // The trailing comma keeps the generated Python text a valid tuple of pairs.
        prog += "(" + oracle::list(bd) + "," + oracle::list(ad) + "),";
    }
    // lfilter_zi is the state after a constant input of 1, so scaling it by x0 gives the steady
    // state the filter under test starts from. std::to_string writes six decimals: an x0 that
    // needs more would differ between the two sides.
    prog += "):\n    zi=scipy.signal.lfilter_zi(b,a)*" + std::to_string(x0) +
            "\n    print(*scipy.signal.lfilter(b,a,x,zi=zi)[0])";
    const Col want = oracle::run(prog);
    ASSERT_EQ(want.size(), x.size() * std::size(cases));
    // The oracle prints the outputs case after case, so sample i of case k is at k * 64 + i.
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        auto mb = column(c.b), ma = column(c.a);
        Flt f(tlflttdsimp_init2(mb.get(), c.a.empty() ? nullptr : ma.get(), c.s, c.d, x0));
        ASSERT_NE(f, nullptr) << c.name;
        const Col got = run(f.get(), x);
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(got[i], want[k * x.size() + i], 1e-12) << c.name << " at " << i;
    }
}

TEST(SampledFilter, CompositesMatchFreqzAndCascade)
{
    const Col b1 = {0.2, 0.3}, a1 = {1, -0.5}, b2 = {0.5, -0.25, 0.1}, a2 = {1, 0.2, 0.1};
    const int64_t n = 16;
    const double x0 = 0.3;
    const Col x = signal(40);
    const Col want = oracle::run(
        "b1,a1,b2,a2=" + oracle::list(b1) + "," + oracle::list(a1) + "," + oracle::list(b2) +
        "," + oracle::list(a2) + "\nw=np.arange(" + std::to_string(n) + ")*(22/7)/" +
        std::to_string(n) + R"(
h1=scipy.signal.freqz(b1,a1,worN=w)[1]; h2=scipy.signal.freqz(b2,a2,worN=w)[1]
h3=scipy.signal.freqz([0.5],[1],worN=w)[1]
for h in (h1*h2, h1+h2, (h1+h2)*h3):
    for v in h: print(v.real, v.imag)
x=np.array()" + oracle::list(x) + R"()
x0=)" + std::to_string(x0) +
        R"(
y1=scipy.signal.lfilter(b1,a1,x,zi=scipy.signal.lfilter_zi(b1,a1)*x0)[0]
y0=x0*sum(b1)/sum(a1)
y=scipy.signal.lfilter(b2,a2,y1,zi=scipy.signal.lfilter_zi(b2,a2)*y0)[0]
print(*y))");
    // Layout of want: three responses of 16 complex values, 32 numbers each, then the 40 cascade
    // outputs, 136 in all.
    ASSERT_EQ(want.size(), size_t(3 * 2 * n) + x.size());
    // Compares a filter's response with one of the three printed blocks. Value i of a block starts
    // at block * 2n + 2i; block 1, i = 3 reads entries 38 and 39.
    auto expect_resp = [&](tlflttdsimp *f, size_t block, const char *what) {
        Mx z(tlflttdsimp_zresp(f, n));
        ASSERT_NE(z, nullptr);
        const auto got = response(z.get());
        for (int64_t i = 0; i < n; ++i) {
            const size_t at = block * size_t(2 * n) + size_t(2 * i);
            EXPECT_LT(std::abs(got[size_t(i)] - cd(want[at], want[at + 1])), 1e-13)
                << what << " at " << i;
        }
    };

    // Series: the product of the responses; each member filters the previous one's output.
    Flt series(_tlflttdsimp_inifltlist_seriesorparallel(dense_filter(b1, a1, x0).release(), 1));
    ASSERT_NE(series, nullptr);
    // The second member must start at the first one's steady output, or the cascade would begin
    // with a transient. Here it is 0.3 * 0.5 / 0.5 = 0.3.
    const double y0 = x0 * (b1[0] + b1[1]) / (a1[0] + a1[1]);
    ASSERT_EQ(tlflttdsimp_addfltlist(series.get(), dense_filter(b2, a2, y0).release()), 1);
    expect_resp(series.get(), 0, "series");
    const Col y = run(series.get(), x);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(y[i], want[size_t(6 * n) + i], 1e-12) << "cascade at " << i;

    // Parallel: the sum; nested in a series composite with a plain gain.
    Flt par(tlflttdsimp_inifltlist(dense_filter(b1, a1, 0).release()));
    ASSERT_EQ(tlflttdsimp_addfltlist(par.get(), dense_filter(b2, a2, 0).release()), 1);
    expect_resp(par.get(), 1, "parallel");
    // The whole parallel composite becomes the first member of a series composite, giving (h1 +
    // h2) * h3 with the gain 0.5 as h3.
    Flt nested(_tlflttdsimp_inifltlist_seriesorparallel(par.release(), 1));
    ASSERT_EQ(tlflttdsimp_addfltlist(nested.get(), dense_filter({0.5}, {}, 0).release()), 1);
    expect_resp(nested.get(), 2, "nested");

    // Iteration in order.
    tlListHandle *cur = nullptr;
    // first() sets the cursor and next() advances it, returning NULL after the last member. The
    // first member here is itself a composite of two; the second is a plain filter with its own
    // numerator.
    tlflttdsimp *m1 = tlflttdsimp_fltlist_first(nested.get(), &cur);
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(tlListCount(m1->members), 2);
    tlflttdsimp *m2 = tlflttdsimp_fltlist_next(&cur);
    ASSERT_NE(m2, nullptr);
    EXPECT_NE(m2->num, nullptr);
    EXPECT_EQ(tlflttdsimp_fltlist_next(&cur), nullptr);
}

TEST(SampledFilter, RefusesWhatWouldIndexOutsideOrGiveNaN)
{
    struct Case {
        const char *name;
        Col nc, np, dc, dp; // sparse numerator, denominator (empty: none)
        double x0;
    };
    const double big = double(TLFLT_MAX_POWER) + 1;
    // Each row should make construction return NULL. With a zero-sum denominator and x0 = 1 there
    // is no finite steady output to fill the history with; the accumulator at the end of this test
    // has the same denominator but starts from 0 and is accepted.
    const Case bad[] = {
        {"first denominator coefficient 0", {1}, {0}, {0, 1}, {0, 1}, 0},
        {"denominator starts above power 0", {1}, {0}, {1, 0.5}, {1, 2}, 0},
        {"denominator sums to 0, x0 = 1", {1}, {0}, {1, -1}, {0, 1}, 1},
        {"negative power", {1, 1}, {0, -2}, {}, {}, 0},
        {"power 0 after the first row", {1, 1}, {0, 0}, {}, {}, 0},
        {"power 0 after the first denominator row", {1}, {0}, {1, 1}, {0, 0}, 0},
        {"huge power", {1, 1}, {0, big}, {}, {}, 0},
        {"NaN power", {1, 1}, {0, NAN}, {}, {}, 0},
        {"NaN coefficient", {1, NAN}, {0, 1}, {}, {}, 0},
        {"NaN x0 without denominator", {0.5, 0.5}, {0, 1}, {}, {}, NAN},
        {"infinite x0 without denominator", {0.5, 0.5}, {0, 1}, {}, {}, INFINITY},
        {"infinite x0 with a memoryless numerator", {2}, {0}, {}, {}, -INFINITY},
        {"NaN x0 with denominator", {1}, {0}, {1, -0.5}, {0, 1}, NAN},
    };
    for (const Case &c : bad) {
        // An empty denominator gets a placeholder matrix that is never passed on; the call
        // receives NULL for it.
        auto n = sparse(c.nc, c.np), d = sparse(c.dc.empty() ? Col{1} : c.dc,
                                                c.dp.empty() ? Col{0} : c.dp);
        EXPECT_EQ(tlflttdsimp_init_sparse(n.get(), c.dc.empty() ? nullptr : d.get(), c.x0),
                  nullptr)
            << c.name;
    }
    auto n = column({1});
    EXPECT_EQ(tlflttdsimp_init_sparse(nullptr, n.get(), 0), nullptr);
    // A power step of 0 would put all terms on one power, and a negative delay would ask for
    // future samples.
    EXPECT_EQ(tlflttdsimp_init2(n.get(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(tlflttdsimp_init2(n.get(), nullptr, 1, -1, 0), nullptr);
    EXPECT_EQ(tlflttdsimp_init_memoryless(1, -1, 0, 0), nullptr);
    EXPECT_EQ(tlfilttdsimp_y(nullptr, 1), 0.0);
    EXPECT_EQ(tlflttdsimp_add(nullptr, nullptr, 0), 0);

    // An accumulator 1 / (1 - z^-1) from rest is a filter: the running sum.
    Flt acc = dense_filter({1}, {1, -1}, 0);
    ASSERT_NE(acc, nullptr);
    // y[n] = x[n] + y[n-1] gives 1, then 2 + 1 = 3, then 3 + 3 = 6.
    EXPECT_EQ(run(acc.get(), {1, 2, 3}), (Col{1, 3, 6}));
}

TEST(SampledFilter, GainSettingAndItsFaults)
{
    // A negative series gain: its sign on the first member, |g|^(1/m) on each.
    Flt s(_tlflttdsimp_inifltlist_seriesorparallel(dense_filter({1}, {}, 0).release(), 1));
    ASSERT_EQ(tlflttdsimp_addfltlist(s.get(), dense_filter({1}, {}, 0).release()), 1);
    ASSERT_EQ(_tlflttdsimp_setgain(s.get(), 4), 1); // a gain of 4 over two members: 2 on each
    // Gains multiply what is already there. Both members hold 2 from the call before, and
    // |-9|^(1/2) = 3 makes them -6 and 6, so the product is 4 * -9 = -36.
    ASSERT_EQ(_tlflttdsimp_setgain(s.get(), -9), 1);
    tlListHandle *cur = nullptr;
    tlflttdsimp *m1 = tlflttdsimp_fltlist_first(s.get(), &cur);
    tlflttdsimp *m2 = tlflttdsimp_fltlist_next(&cur);
    EXPECT_DOUBLE_EQ(tlmx_val(m1->num, 0, 0), -6);
    EXPECT_DOUBLE_EQ(tlmx_val(m2->num, 0, 0), 6);
    EXPECT_DOUBLE_EQ(tlflttdsimp_dcresp(s.get()), -36);

    // Nested composites are rescaled too: the whole response follows the gain.
    Flt par(tlflttdsimp_inifltlist(dense_filter({0.5, 0.5}, {}, 0).release()));
    ASSERT_EQ(tlflttdsimp_addfltlist(par.get(), dense_filter({1}, {1, -0.5}, 0).release()), 1);
    Flt top(_tlflttdsimp_inifltlist_seriesorparallel(par.release(), 1));
    ASSERT_EQ(tlflttdsimp_addfltlist(top.get(), dense_filter({3}, {}, 0).release()), 1);
    // The parallel part gives 1 + 1 / (1 - 0.5) = 3 at z = 1, and the series gain of 3 makes it 9.
    const double dc = tlflttdsimp_dcresp(top.get());
    EXPECT_DOUBLE_EQ(dc, 9);
    // The factor needed is -2.5 / 9, split as a square root over the two members, hence a
    // tolerance rather than an exact comparison below.
    ASSERT_EQ(_tlflttdsimp_setydc(top.get(), -2.5), 1);
    EXPECT_NEAR(tlflttdsimp_dcresp(top.get()), -2.5, 1e-14);

    // A response of 0 at z = 1 cannot be set: 0 and nothing changes.
    Flt hp = dense_filter({1, -1}, {}, 0);
    ASSERT_EQ(_tlflttdsimp_setydc(hp.get(), 1), 0);
    mxfixture::expect_columns(_tlflttdsimp_num(hp.get()), {{1, -1}, {0, 1}}, 0);
    EXPECT_EQ(_tlflttdsimp_setgain(hp.get(), NAN), 0);
    EXPECT_EQ(_tlflttdsimp_setgain(nullptr, 2), 0);
}

TEST(SampledFilter, MembersAndReplacement)
{
    // A member of another time step is refused and the composite stays as it was.
    Flt c(tlflttdsimp_inifltlist(dense_filter({1}, {}, 0.5, 1e-12).release()));
    ASSERT_NE(c, nullptr);
    // The composite takes its time step and x0 from its first member.
    EXPECT_EQ(tlflttdsimp_refdt(c.get()), 1e-12);
    EXPECT_EQ(c->x0, 0.5);
    Flt other = dense_filter({2}, {}, 0, 2e-12);
    // A refused member stays with the caller, so other keeps its ownership and its parent stays
    // NULL.
    EXPECT_EQ(tlflttdsimp_addfltlist(c.get(), other.get()), 0);
    EXPECT_EQ(tlListCount(c->members), 1);
    EXPECT_EQ(tlObjParent(other.get()), nullptr);

    // No plain filter as composite, no owned member twice, no cycle.
    tlListHandle *cur = nullptr;
    tlflttdsimp *owned = tlflttdsimp_fltlist_first(c.get(), &cur);
    Flt c2(tlflttdsimp_inifltlist(dense_filter({1}, {}, 0, 1e-12).release()));
    EXPECT_EQ(tlflttdsimp_addfltlist(other.get(), c2.get()), 0);
    // owned already belongs to c, and a second owner would free it twice.
    EXPECT_EQ(tlflttdsimp_addfltlist(c2.get(), owned), 0);
    EXPECT_EQ(tlflttdsimp_addfltlist(c.get(), c.get()), 0);
    // Keeps a plain pointer, because release() on the next line empties c2. It stays valid as long
    // as c owns the filter.
    tlflttdsimp *inner = c2.get();
    ASSERT_EQ(tlflttdsimp_addfltlist(c.get(), c2.release()), 1);
    // c already contains inner, so adding c to it would close a cycle.
    EXPECT_EQ(tlflttdsimp_addfltlist(inner, c.get()), 0);

    // Replacement takes the coefficients (normalised) and keeps the histories.
    Flt t = dense_filter({1, 1}, {1, 0.5}, 1.0);
    Flt src = dense_filter({4, -2}, {2, 0.4}, 0.0);
    // The source is divided by its leading denominator coefficient 2: {4, -2} / {2, 0.4} becomes
    // {2, -1} / {1, 0.2}. Its own x0 of 0 has no effect on the target.
    ASSERT_EQ(tlflttdsimp_replace(t.get(), src.get()), 1);
    mxfixture::expect_columns(_tlflttdsimp_num(t.get()), {{2, -1}, {0, 1}}, 0);
    mxfixture::expect_columns(_tlflttdsimp_den(t.get()), {{1, 0.2}, {0, 1}}, 0);
    // History: x[n-1] = 1, y[n-1] = 2 / 1.5 from the start at x0 = 1.
    EXPECT_DOUBLE_EQ(tlfilttdsimp_y(t.get(), 0.5), 2 * 0.5 - 1 * 1 - 0.2 * (2 / 1.5));

    // Shapes that differ: refused, target unchanged.
    Flt longer = dense_filter({1, 1, 1}, {1, 0.5}, 0);
    Flt series(_tlflttdsimp_inifltlist_seriesorparallel(dense_filter({1}, {}, 0).release(), 1));
    Flt parallel(tlflttdsimp_inifltlist(dense_filter({1}, {}, 0).release()));
    EXPECT_EQ(tlflttdsimp_replace(t.get(), longer.get()), 0);
    EXPECT_EQ(tlflttdsimp_replace(series.get(), parallel.get()), 0);
    EXPECT_EQ(tlflttdsimp_replace(t.get(), series.get()), 0);
    EXPECT_EQ(tlflttdsimp_replace(nullptr, t.get()), 0);
    mxfixture::expect_columns(_tlflttdsimp_num(t.get()), {{2, -1}, {0, 1}}, 0);

    Flt par2(tlflttdsimp_inifltlist(dense_filter({3}, {}, 0).release()));
    // Composites of the same kind with matching members can be replaced; the member's new gain of
    // 3 turns the input 2 into 6.
    ASSERT_EQ(tlflttdsimp_replace(parallel.get(), par2.get()), 1);
    EXPECT_EQ(tlfilttdsimp_y(parallel.get(), 2), 6);
}

} // namespace
