/*
 * Checks the random-number objects of tlrndobj.h: a counter generator built on XTEA, a subtractive
 * generator, and the Gaussian and tabulated distributions laid over them. Reference uniforms come
 * from Python programs run through oracle::run, which repeat the arithmetic independently. The
 * draw functions share one signature, so draws and moments accept any of them and a test can pass
 * its own uniform in their place. Drawing changes the object, so tests that compare two sequences
 * build a twin from the same seed instead of reusing one object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "pyoracle.h"
#include "pyxtea.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrndobj.h"

namespace {

using Rnd = tl::owned<tlrndobj>;
using Mx = tl::owned<tlmx>;

// Returns n values in draw order and leaves obj advanced past them. The default is the general
// entry; pass another function to reach one generator or one output range directly.
std::vector<double> draws(tlrndobj *obj, int n, double (*fn)(tlrndobj *) = tlcran_nonglobal)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.push_back(fn(obj));
    return out;
}

// The counter generator's seeding and steps, written independently.
const char *kPyCounter = R"(
def counter_draws(seed, n):
    c = [0, 0]; out = []
    for _ in range(n):
        c = dec(c, [seed, 0, 0, 0])
        out.append((c[0] + (c[1] << 32)) / 18446744073709551615.0)
    return out
)";

// One known answer for both directions: enciphering plain under key must give cipher, and
// deciphering cipher must give plain.
struct XteaVector {
    uint32_t key[4];
    uint32_t plain[2];
    uint32_t cipher[2];
};

TEST(Xtea, PublishedVectorsBothWays)
{
    const XteaVector vectors[] = {
        {{0, 0, 0, 0}, {0, 0}, {0xdee9d4d8, 0xf7131ed9}},
        {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f},
         {0x41424344, 0x45464748},
         {0x497df3d0, 0x72612cb5}},
    };
    for (const XteaVector &v : vectors) {
        uint32_t out[2];
        encipher(v.plain, out, v.key);
        EXPECT_EQ(out[0], v.cipher[0]);
        EXPECT_EQ(out[1], v.cipher[1]);
        uint32_t block[2] = {v.cipher[0], v.cipher[1]};
        // Source and destination are the same array, so decipher has to read both words before it
        // writes either.
        decipher(block, block, v.key); // in place
        EXPECT_EQ(block[0], v.plain[0]);
        EXPECT_EQ(block[1], v.plain[1]);
    }
}

TEST(CounterGenerator, FirstDrawsMatchIndependentComputation)
{
    const int n = 8;
    // kPyCounter calls dec without defining it, so the XTEA source goes in front. The literal 8 in
    // the last line has to stay equal to n.
    const std::string program = std::string(pyxtea::kSource) + kPyCounter +
                                "for s in (0, 1):\n    print(*counter_draws(s, 8))\n";
    const std::vector<double> expect = oracle::run(program);
    ASSERT_EQ(expect.size(), 2u * n);
    for (int seed : {0, 1}) {
        Rnd obj(tlcrndobj(seed));
        ASSERT_TRUE(obj);
        const std::vector<double> got = draws(obj.get(), n);
        // The program prints all of seed 0 and then all of seed 1 into one flat vector, so draw 2
        // of seed 1 is expect[1 * 8 + 2], element 10.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(got[i], expect[seed * n + i]) << "seed " << seed << " draw " << i;
    }
    // The values the transmitter's refinement starts from.
    Rnd zero(tlcrndobj(0));
    EXPECT_EQ(tlcran_nonglobal(zero.get()), 0.4003315607946488);
}

TEST(CounterGenerator, SequenceDependsOnlyOnKeyCounterAndDirection)
{
    Rnd a(tlcrndobj(7)), b(tlcrndobj(7)), c(tlcrndobj(8));
    const std::vector<double> da = draws(a.get(), 100);
    EXPECT_EQ(da, draws(b.get(), 100));
    EXPECT_NE(da, draws(c.get(), 100));
    for (double u : da) {
        // The upper bound is inclusive. In the reference formula both a counter near 2^64 and the
        // divisor 2^64 - 1 round to 2^64 as doubles, so the quotient can be exactly 1.
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
    }
    // Encipher steps walk the decipher sequence backwards.
    Rnd fwd(tlcrandmakerobj(3, 4, 5, 6, 10, 20, 1));
    (void)tlcran_nonglobal(fwd.get());
    // c1 points into fwd itself, not at a copy. Another draw from fwd before back is built would
    // change the counter that back starts from.
    const uint32_t *c1 = fwd->gen.xtea.counter;
    Rnd back(tlcrandmakerobj(3, 4, 5, 6, c1[0], c1[1], 0));
    (void)tlcran_nonglobal(back.get());
    // One decipher step under the same key undoes one encipher step, so back ends on the pair (10,
    // 20) that fwd was given.
    EXPECT_EQ(back->gen.xtea.counter[0], 10u);
    EXPECT_EQ(back->gen.xtea.counter[1], 20u);
}

// The subtractive generator's words: each draw's word, recovered exactly from u (2^32 - 1) u.
std::vector<uint32_t> subtractive_words(tlrndobj *obj, int n)
{
    std::vector<uint32_t> w;
    // Division and product together leave an error of about 1e-6 at most, far below one half, so
    // llround lands on the exact word.
    for (int i = 0; i < n; ++i)
        w.push_back(static_cast<uint32_t>(std::llround(tlran3_nonglobal(obj) * 4294967295.0)));
    return w;
}

TEST(SubtractiveGenerator, FollowsItsRecurrence)
{
    Rnd obj(tlranmakerobj(12345));
    // The recurrence needs 55 earlier words, so the check begins with the 56th draw. The words
    // before it depend on the set-up, which the next test covers.
    const std::vector<uint32_t> w = subtractive_words(obj.get(), 3000);
    // Lagged Fibonacci: x[n] = x[n-55] - x[n-24] modulo 2^32.
    for (size_t n = 55; n < w.size(); ++n)
        ASSERT_EQ(w[n], static_cast<uint32_t>(w[n - 55] - w[n - 24])) << n;
}

TEST(SubtractiveGenerator, FirstDrawsMatchIndependentComputation)
{
    // Knuth's set-up in 32-bit words, and the first draws after it.
    const std::vector<double> expect = oracle::run(R"(
M = 0xffffffff
def draws(seed, n):
    t = [0] * 56
    mj = (161803398 + seed) & M if seed < 0 else (161803398 - seed) & M
    t[55] = mj; mk = 1
    for i in range(1, 55):
        ii = (21 * i) % 55; t[ii] = mk; mk = (mj - mk) & M; mj = t[ii]
    for _ in range(4):
        for i in range(1, 56):
            t[i] = (t[i] - t[1 + (i + 30) % 55]) & M
    a, b, out = 0, 31, []
    for _ in range(n):
        a = 1 if a == 55 else a + 1
        b = 1 if b == 55 else b + 1
        t[a] = (t[a] - t[b]) & M
        out.append(t[a] / 4294967295.0)
    return out
for s in (0, -5, -5):
    print(*draws(s, 60))
)");
    // Three seeds of 60 draws. Sixty is enough to carry both table indices round the end: in the
    // Python loop b returns to 1 on draw 25 and a on draw 56.
    ASSERT_EQ(expect.size(), 180u);
    // Seeds 0, 5 and -5: the seed word is the seed when <= 0, else its negative.
    const int64_t seeds[] = {0, 5, -5};
    // Row k of expect belongs to seeds[k]. The Python list names -5 twice because 5 and -5 lead to
    // the same seed word; the third row starts at element 120.
    for (int k = 0; k < 3; ++k) {
        Rnd obj(tlranmakerobj(seeds[k]));
        const std::vector<double> got = draws(obj.get(), 60, tlran3_nonglobal);
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(got[i], expect[60 * k + i]) << "seed " << seeds[k] << " draw " << i;
    }
}

// Pins down the failure values: -1.0 from a draw without a usable object, 0.0 from a table lookup
// and 0 from an installer. Callers can tell -1.0 from a real uniform because those lie in [0, 1].
TEST(RandomObject, MissingOrForeignObjects)
{
    Rnd xtea(tlcrndobj(0));
    // The object is valid but holds the other generator's state, so the subtractive draw must
    // check the kind and not only the pointer.
    EXPECT_EQ(tlran3_nonglobal(xtea.get()), -1.0);
    EXPECT_EQ(tlran3_nonglobal(nullptr), -1.0);
    EXPECT_EQ(tlcran_nonglobal(nullptr), -1.0);
    EXPECT_EQ(tlcran_nonglobal2(nullptr), -1.0);
    EXPECT_EQ(_tlrndobj_rnddev(xtea.get(), tlcran_nonglobal), -1.0); // no deviate record
    EXPECT_EQ(_tlrndobj_rnddevcum(nullptr, tlcran_nonglobal, nullptr), 0.0);
    EXPECT_EQ(_tlrndobj_installnewgasdev(nullptr, 1.0), 0);
    EXPECT_EQ(tlcrndobj_install_dist(xtea.get(), nullptr), 0);
    _tlrndobj_destroydeviate(nullptr);
    // A subtractive object draws through the general entry too.
    Rnd sub(tlranmakerobj(3)), twin(tlranmakerobj(3));
    // twin is drawn through the subtractive function by name. Equal sequences show that the
    // general entry picks the generator from the object.
    EXPECT_EQ(draws(sub.get(), 10), draws(twin.get(), 10, tlran3_nonglobal));
}

struct Moments {
    double mean;
    double var;
};

// Gathers the sum and the sum of squares in one pass, then takes the variance as the mean square
// less the squared mean, divided by n and not n - 1. Draws of 0 and 1 would give mean 0.5 and
// variance 0.5 - 0.25 = 0.25. n must be positive.
Moments moments(tlrndobj *obj, int n, double (*fn)(tlrndobj *))
{
    double s = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double x = fn(obj);
        s += x;
        s2 += x * x;
    }
    const double mean = s / n;
    return {mean, s2 / n - mean * mean};
}

// 1e6 draws: standard errors 2.9e-4 (uniform mean), 1e-3 (Gaussian mean), 1.4e-3 (Gaussian
// variance); the bounds are five of them.
TEST(RandomObject, UniformAndGaussianMoments)
{
    const int n = 1000000;
    Rnd xtea(tlcrndobj(11)), sub(tlranmakerobj(11)), gauss(tlcrndgaus(11));
    for (tlrndobj *u : {xtea.get(), sub.get()}) {
        const Moments m = moments(u, n, tlcran_nonglobal);
        EXPECT_NEAR(m.mean, 0.5, 1.5e-3);
        // The standard error of the uniform variance is near 7.5e-5, so this bound is looser than
        // the others, at about thirteen of them.
        EXPECT_NEAR(m.var, 1.0 / 12, 1e-3);
    }
    const Moments g = moments(gauss.get(), n, tlcran_nonglobal);
    EXPECT_NEAR(g.mean, 0.0, 5e-3);
    EXPECT_NEAR(g.var, 1.0, 7e-3);
}

TEST(Gaussian, ValuesComeInPairsAndOffsetsOutOfReachAreRefused)
{
    Rnd g(tlcrndgaus(4));
    ASSERT_TRUE(g);
    (void)tlcran_nonglobal(g.get());
    // These are copies of the counter words, so they still show the old state after the next draw.
    // An unchanged counter proves that the second value came from the pair already computed.
    const uint32_t c0 = g->gen.xtea.counter[0], c1 = g->gen.xtea.counter[1];
    (void)tlcran_nonglobal(g.get()); // the cached partner: no draw
    EXPECT_EQ(g->gen.xtea.counter[0], c0);
    EXPECT_EQ(g->gen.xtea.counter[1], c1);

    // With a deviate installed, the [-1, 1] form hands the deviate over unchanged.
    Rnd a(tlcrndgaus(9)), b(tlcrndgaus(9));
    // A plain uniform would be stretched to 2u - 1 by this form; a deviate must not be, so both
    // objects give identical values.
    EXPECT_EQ(draws(a.get(), 20, tlcran_nonglobal2), draws(b.get(), 20));

    // Both coordinates lie in [-offset, 2 - offset]: beyond 1 +- (1 + 1/sqrt 2) the unit circle is
    // out of reach and the draw would never end.
    Rnd o(tlcrndobj(0));
    // The limits are about -0.707 and 2.707. At offset -0.707 both coordinates start at 0.707, and
    // that corner just touches the unit circle; -0.75 and 2.75 lie beyond. NaN has to be refused
    // too, although it fails every ordered comparison.
    for (double bad : {-1.0, -0.75, 2.75, 3.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(_tlrndobj_installnewgasdev(o.get(), bad), 0) << bad;
    // The same object takes all four offsets in turn, so installing over an existing deviate must
    // succeed.
    for (double good : {-0.7, 0.0, 1.0, 2.7})
        EXPECT_EQ(_tlrndobj_installnewgasdev(o.get(), good), 1) << good;
}

// Ignores the object and never varies. With offset 1 each coordinate becomes 2 * 0.5 - 1 = 0, so
// every candidate is the centre of the circle.
double always_half(tlrndobj *) { return 0.5; }

TEST(Gaussian, UniformsThatNeverLandInsideGiveNaN)
{
    Rnd o(tlcrndobj(0));
    ASSERT_EQ(_tlrndobj_installnewgasdev(o.get(), 1.0), 1);
    // The centre is unusable because the transform divides by r, so it is rejected each time. The
    // search must give up after a bounded number of tries and report NaN instead of looping.
    EXPECT_TRUE(std::isnan(_tlrndobj_rnddev(o.get(), always_half))); // r = 0 every time
}

TEST(RandomObject, PlainDeviatesAndBits)
{
    // Three twins move in step, one for each output form. A single object could not serve, since
    // each call uses up a draw.
    Rnd a(tlcrndobj(2)), b(tlcrndobj(2)), c(tlcrndobj(2));
    for (int i = 0; i < 1000; ++i) {
        const double u = tlcran_nonglobal(a.get());
        const double v = tlcran_nonglobal2clip(b.get());
        EXPECT_EQ(v, 2 * u - 1);
        EXPECT_EQ(tlcrndnext(c.get()), u >= 0.5 ? 1 : 0);
    }
}

// A uniform chosen by the test, for the tabulated lookups.
double fixed_u;
// Lets a test set u just before a lookup. The object is not touched, so the result depends on the
// table alone.
double fixed(tlrndobj *) { return fixed_u; }

TEST(Distribution, CumulativeWeightsAreNormalisedAndSnapped)
{
    struct Case {
        double w[3];
    } weights[] = {{{0.25, 0.25, 0.5}}, {{1, 1, 2}}}; // the second sums to 4
    // Both cases share one set of expectations: 1, 1, 2 divided by their sum 4 gives the weights
    // 0.25, 0.25, 0.5, whose running sums are 0.25, 0.5 and 1.
    for (const Case &k : weights) {
        Mx t(tlmx_newlpk(3, 2, 0, nullptr));
        for (int r = 0; r < 3; ++r) {
            tlmx_installr(t.get(), r, 0, r + 1);
            tlmx_installr(t.get(), r, 1, k.w[r]);
        }
        Rnd obj(tlcrndobj(0));
        ASSERT_EQ(tlcrndobj_install_dist(obj.get(), t.get()), 1);
        EXPECT_EQ(tlmx_val(obj->dist, 0, 1), 0.25);
        EXPECT_EQ(tlmx_val(obj->dist, 1, 1), 0.5);
        EXPECT_EQ(tlmx_val(obj->dist, 2, 1), 1.0);
        // The lookup returns the value of the first row whose cumulative weight is at least u. So
        // 0.25 still picks row 0, 0.4 picks row 1 with its 0.5, and 1.5, above the whole table,
        // falls back to the last row.
        const struct {
            double u, value;
        } picks[] = {{0.0, 1}, {0.25, 1}, {0.4, 2}, {0.5, 2}, {0.9, 3}, {1.0, 3}, {1.5, 3}};
        for (auto p : picks) {
            fixed_u = p.u;
            EXPECT_EQ(_tlrndobj_rnddevcum(obj.get(), fixed, obj->dist), p.value) << p.u;
        }
    }
}

TEST(Distribution, RefusesWeightsThatDescribeNoDistribution)
{
    // One case for each reason to refuse: a zero sum that cannot be normalised, a negative weight
    // even though the sum is 0.5, a NaN and an infinity.
    const double bad[][2] = {{0, 0}, {1, -0.5}, {NAN, 1}, {INFINITY, 1}};
    for (const auto &w : bad) {
        Mx t(tlmx_newlpk(2, 2, 0, nullptr));
        tlmx_installr(t.get(), 0, 1, w[0]);
        tlmx_installr(t.get(), 1, 1, w[1]);
        Rnd obj(tlcrndobj(0));
        EXPECT_EQ(tlcrndobj_install_dist(obj.get(), t.get()), 0);
        // A refused table must leave no half-built distribution behind on the object.
        EXPECT_EQ(obj->dist, nullptr);
    }
}

TEST(Distribution, DrawsFollowTheWeightsAndOneColumnTables)
{
    Mx t(tlmx_newlpk(3, 2, 0, nullptr));
    const double w[3] = {1, 2, 7};
    for (int r = 0; r < 3; ++r) {
        // Values 0, 10 and 20 let v / 10 serve as the row index when counting. The weights sum to
        // 10, hence the expected share w[r] / 10.
        tlmx_installr(t.get(), r, 0, 10 * r);
        tlmx_installr(t.get(), r, 1, w[r]);
    }
    Rnd obj(tlcrndgaus(5)); // the distribution takes precedence over the deviate
    ASSERT_EQ(tlcrndobj_install_dist(obj.get(), t.get()), 1);
    int count[3] = {0, 0, 0};
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const double v = tlcran_nonglobal(obj.get());
        ASSERT_TRUE(v == 0 || v == 10 || v == 20) << v;
        ++count[static_cast<int>(v) / 10];
    }
    for (int r = 0; r < 3; ++r) // standard error below 1.5e-3
        EXPECT_NEAR(count[r] / double(n), w[r] / 10, 8e-3);

    // One column: cumulative values at 0, 1/3, 2/3, 1; installed as given.
    Mx c(tlmx_newlpk(4, 1, 0, nullptr));
    const double cum[4] = {0.1, 0.2, 0.6, 1.0};
    for (int r = 0; r < 4; ++r)
        tlmx_installr(c.get(), r, 0, cum[r]);
    // Replaces the three-row table installed above. A single column is taken as already
    // cumulative, so its 0.6 reads back unscaled.
    ASSERT_EQ(tlcrndobj_install_dist(obj.get(), c.get()), 1);
    EXPECT_EQ(tlmx_val(obj->dist, 2, 0), 0.6);
    fixed_u = 0.5;
    // The first entry of at least 0.5 is 0.6 in row 2 of rows 0 to 3, so the value is 2/3. The
    // lookup steps to a row and does not interpolate between them.
    EXPECT_EQ(_tlrndobj_rnddevcum(obj.get(), fixed, c.get()), 2.0 / 3);
    fixed_u = 0.05;
    EXPECT_EQ(_tlrndobj_rnddevcum(obj.get(), fixed, c.get()), 0.0);
    Mx one(tlmx_newlpk(1, 2, 0, nullptr));
    EXPECT_EQ(_tlrndobj_rnddevcum(obj.get(), fixed, one.get()), 0.0); // fewer than 2 rows
}

// Each run builds its own object, so threads that changed each other's sequence would reveal
// generator state or a cached Gaussian shared between objects.
TEST(RandomObject, ObjectsInTwoThreadsMatchOneAfterAnother)
{
    auto run = [](int64_t seed) {
        Rnd g(tlcrndgaus(seed));
        return draws(g.get(), 50000);
    };
    const std::vector<double> a = run(1), b = run(2);
    std::vector<double> ta, tb;
    std::thread t1([&] { ta = run(1); });
    std::thread t2([&] { tb = run(2); });
    // Both joins must come before ta and tb are read; until then the threads may still be writing
    // them.
    t1.join();
    t2.join();
    EXPECT_EQ(ta, a);
    EXPECT_EQ(tb, b);
}

} // namespace
