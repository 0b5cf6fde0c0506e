/*
 * Tests tlxyc, a curve of points kept in x order, through adds, deletes, trims, lookups and linear
 * interpolation. An add to a null curve creates it, so callers keep the returned pointer.
 * Iteration passes a tlRBNode handle along, and a pair can be turned into its handle and back. The
 * points of largest and smallest y must stay right as points come, go or change y. Expected values
 * are worked by hand, taken from numpy's interp, or recomputed from a std::map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "pyoracle.h"
#include "tlobj_cxx.h"
#include "tlrb.h"
#include "tlxyc.h"

namespace {

using Curve = tl::owned<tlxyc>;

// The first accepted add creates the curve and later ones return it, so c has to be reassigned
// each time. An empty list gives a null Curve; otherwise the returned owner destroys the curve.
Curve curve_of(const std::vector<std::pair<double, double>> &pts)
{
    tlxyc *c = nullptr;
    for (auto [x, y] : pts)
        c = tlxycaddr(c, x, y);
    return Curve(c);
}

std::vector<double> xs_of(tlxyc *c)
{
    std::vector<double> xs;
    tlRBNode *h = nullptr;
    // first sets h and next moves it, so the loop body must not reuse h for another lookup. Only
    // real parts are collected, which suits curves with a real axis.
    for (tlxycpair *p = _tlxycfirst(c, &h); p; p = _tlxycnext(&h))
        xs.push_back(p->x.re);
    return xs;
}

TEST(XyCurve, AddKeepsTheFirstYAtAnX)
{
    Curve c = curve_of({{1, 5}, {1, 7}});
    // The second add is dropped, not stored beside the first and not averaged with it. Replacing
    // the y of a stored point takes _tlxycpair_ymodr.
    EXPECT_EQ(_tlxyccount(c.get()), 1);
    EXPECT_EQ(tlxycpredictr(c.get(), 1, 0), 5.0);
}

TEST(XyCurve, PredictionInsideAndBeyondTheEnds)
{
    // The line has slope 2. At x = 3 the end value 4 is held without extrapolation, and 4 + 2 * 1
    // = 6 is returned with it; at x = -1 the results are 0 and -2.
    Curve c = curve_of({{0, 0}, {2, 4}});
    struct {
        double x;
        int64_t extrapolate;
        double want;
    } cases[] = {{1, 0, 2}, {3, 0, 4}, {3, 1, 6}, {-1, 0, 0}, {-1, 1, -2}, {2, 0, 4}, {2, 1, 4}};
    for (auto k : cases)
        EXPECT_DOUBLE_EQ(tlxycpredictr(c.get(), k.x, k.extrapolate), k.want)
            << "x " << k.x << " extrapolate " << k.extrapolate;

    // One point gives no slope, so its y is returned everywhere, even when extrapolation is asked
    // for.
    Curve one = curve_of({{3, 8}});
    for (double x : {-10.0, 3.0, 10.0})
        for (int64_t e : {0, 1})
            EXPECT_EQ(tlxycpredictr(one.get(), x, e), 8.0);
    EXPECT_EQ(tlxycpredictr(nullptr, 1, 1), 0.0);
}

TEST(XyCurve, ComplexAxisOrdersByRealThenImaginaryPart)
{
    tl::owned<tlxyc> c(tlxycadd(nullptr, {1, 1}, {2, 0}));
    tlxycadd(c.get(), {1, 0}, {1, 0});
    ASSERT_EQ(_tlxyccount(c.get()), 2);
    tlRBNode *h = nullptr;
    tlxycpair *p = _tlxycfirst(c.get(), &h);
    // The point (1, 0) was added second but comes first: the real parts are equal, so the smaller
    // imaginary part decides.
    EXPECT_EQ(p->x.im, 0.0);
    EXPECT_EQ(_tlxycpairinhandle(&h), p);
    EXPECT_EQ(_tlxycpairhandle(p), h);
    // Halfway along the imaginary axis between the two points.
    tlcmplx mid = tlxycpredict(c.get(), {1, 0.5}, 0);
    // The y values 1 and 2 sit at imaginary parts 0 and 1, so 0.5 gives 1.5.
    EXPECT_DOUBLE_EQ(mid.re, 1.5);
    EXPECT_DOUBLE_EQ(mid.im, 0.0);
}

TEST(XyCurve, ExtremesFollowAddsDeletesAndChangesOfY)
{
    Curve c = curve_of({{0, 3}, {1, 9}, {2, 1}});
    EXPECT_EQ(tlxyc_ymax_yr(c.get()), 9.0);
    EXPECT_EQ(tlxyc_ymin_yr(c.get()), 1.0);
    EXPECT_EQ(tlxyc_ymin_xr(c.get()), 2.0);
    tlxycaddr(c.get(), 3, 10);
    // Reads the field itself, because a query could rescan and hide a stale value. The queries
    // above have already established the extremes that the add must update.
    EXPECT_EQ(c->largest->y.re, 10.0); // kept current without a rescan
    EXPECT_EQ(tlxyc_ymax_xr(c.get()), 3.0);

    // Removes the very point that the curve holds as its largest. The following query must search
    // again and find 9, not follow the deleted point.
    _tlxycdelete(c.get(), c->largest);
    EXPECT_EQ(tlxyc_ymax_yr(c.get()), 9.0);

    tlRBNode *h = _tlxycnearestphandler(c.get(), 0.0);
    // The call receives only the pair and no curve, yet the next queries must notice that 3 became
    // 20.
    _tlxycpair_ymodr(_tlxycpairinhandle(&h), 20.0);
    EXPECT_EQ(tlxyc_ymax_xr(c.get()), 0.0);
    EXPECT_EQ(tlxyc_ymax_yr(c.get()), 20.0);

    Curve ties = curve_of({{5, 2}, {1, 2}, {3, 0}});
    // Two points share y = 2. The one with the smaller x wins, although x = 5 was added first.
    EXPECT_EQ(tlxyc_ymax_xr(ties.get()), 1.0);

    EXPECT_EQ(tlxyc_ymax_yr(nullptr), 0.0);
}

TEST(XyCurve, TrimsAndNearestPoint)
{
    Curve c = curve_of({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    // The lookup returns the last point at or before x, not the closest on either side. Before the
    // first point there is none, so the handle is null; 7 gives the last point and 1.5 gives 1.
    EXPECT_EQ(_tlxycnearestphandler(c.get(), -0.5), nullptr);
    tlRBNode *last = nullptr;
    _tlxyclast(c.get(), &last);
    EXPECT_EQ(_tlxycnearestphandler(c.get(), 7), last);
    tlRBNode *h = _tlxycnearestphandler(c.get(), 1.5);
    EXPECT_EQ(_tlxycpair_xr(_tlxycpairinhandle(&h)), 1.0);

    // Trimming the head removes points below the limit, and trimming the tail removes those above
    // it. A point exactly on the limit survives both, as 1 and 2 show.
    _tlxyctrimr(c.get(), 1.0);
    EXPECT_EQ(xs_of(c.get()), (std::vector<double>{1, 2, 3}));
    _tlxyctrimrtail(c.get(), 2.0);
    EXPECT_EQ(xs_of(c.get()), (std::vector<double>{1, 2}));
    _tlxyctrimr(c.get(), 10.0);
    // Removing every point leaves an empty curve, not a null one. It can still be queried and
    // predicts 0.
    EXPECT_EQ(_tlxyccount(c.get()), 0);
    EXPECT_EQ(tlxycpredictr(c.get(), 1, 0), 0.0);
}

TEST(XyCurve, RefusedPointsChangeNothing)
{
    Curve c = curve_of({{0, 1}, {1, 2}});
    // A NaN in either part of x has no place in the sort order. The add returns the curve it was
    // given, and with a null curve it creates none.
    EXPECT_EQ(tlxycaddr(c.get(), double(NAN), 5), c.get());
    EXPECT_EQ(tlxycadd(c.get(), {0.5, double(NAN)}, {5, 0}), c.get());
    EXPECT_EQ(_tlxyccount(c.get()), 2);
    EXPECT_EQ(tlxycaddr(nullptr, double(NAN), 5), nullptr);
}

TEST(XyCurve, AddReportsWhetherThePointIsStored)
{
    tlxyc *c = nullptr;
    EXPECT_EQ(tlxycadd2(&c, {0, 0}, {1, 0}), 1);
    ASSERT_NE(c, nullptr);
    // held takes ownership while c goes on as the in-out argument. Later adds must not move the
    // curve, or held would own the wrong address; the comparison with held.get() checks this.
    Curve held(c);
    EXPECT_EQ(tlxycadd2(&c, {1, 0}, {2, 0}), 1);
    EXPECT_EQ(tlxycadd2(&c, {1, 0}, {9, 0}), 1); // an equal x is present: the curve holds x
    EXPECT_EQ(tlxycadd2(&c, {double(NAN), 0}, {3, 0}), 0);
    EXPECT_EQ(c, held.get());
    EXPECT_EQ(_tlxyccount(c), 2);
    tlxyc *none = nullptr;
    EXPECT_EQ(tlxycadd2(&none, {double(NAN), 0}, {3, 0}), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(tlxycadd2(nullptr, {0, 0}, {1, 0}), 0);
}

TEST(XyCurve, PredictionAtNotANumberIsNotANumber)
{
    Curve c = curve_of({{0, 1}, {1, 2}});
    // A NaN in one part of x makes both parts of y NaN, with or without extrapolation, instead of
    // being clamped to an end point.
    for (tlcmplx x : {tlcmplx{double(NAN), 0}, tlcmplx{0.5, double(NAN)}})
        for (int64_t e : {0, 1}) {
            const tlcmplx y = tlxycpredict(c.get(), x, e);
            EXPECT_TRUE(std::isnan(y.re) && std::isnan(y.im)) << x.re << " " << x.im;
        }
    EXPECT_TRUE(std::isnan(tlxycpredictr(c.get(), double(NAN), 0)));
}

TEST(XyCurve, DeleteIgnoresAnotherCurvesPoint)
{
    Curve a = curve_of({{0, 1}, {1, 2}});
    Curve b = curve_of({{0, 1}, {1, 2}, {2, 3}});
    tlRBNode *h = nullptr;
    tlxycpair *pb = _tlxycfirst(b.get(), &h);
    // Curve a has a point with the same x and y, so a delete that searched by value would remove
    // it. Membership is what counts, and neither curve may change.
    _tlxycdelete(a.get(), pb);
    EXPECT_EQ(_tlxyccount(a.get()), 2);
    EXPECT_EQ(_tlxyccount(b.get()), 3);
    EXPECT_EQ(xs_of(b.get()), (std::vector<double>{0, 1, 2}));
    // pb is still valid because the refused delete left it alone; its own curve now accepts it.
    _tlxycdelete(b.get(), pb);
    EXPECT_EQ(xs_of(b.get()), (std::vector<double>{1, 2}));
}

TEST(XyCurve, InterpolationMatchesNumpyInterp)
{
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::map<double, double> pts;
    // emplace ignores a repeated x, so the loop counts distinct points. The map also hands them
    // over in increasing x, which np.interp requires.
    while (pts.size() < 60)
        pts.emplace(u(gen), u(gen));
    tlxyc *raw = nullptr;
    std::vector<double> xp, fp;
    for (auto [x, y] : pts) {
        raw = tlxycaddr(raw, x, y);
        xp.push_back(x);
        fp.push_back(y);
    }
    Curve c(raw);
    std::vector<double> q;
    // Queries reach 3.9 on either side, while the points stay within 3. np.interp holds the end
    // values there, the same rule as extrapolate = 0.
    for (int i = 0; i < 200; ++i)
        q.push_back(1.3 * u(gen)); // inside and beyond both ends
    q.insert(q.end(), xp.begin(), xp.begin() + 10); // at points
    std::vector<double> want = oracle::run("print(np.interp(" + oracle::list(q) + ", " +
                                           oracle::list(xp) + ", " + oracle::list(fp) + ").tolist())");
    ASSERT_EQ(want.size(), q.size());
    for (size_t i = 0; i < q.size(); ++i)
        EXPECT_NEAR(tlxycpredictr(c.get(), q[i], 0), want[i], 1e-14) << "x " << q[i];
}

// Brute-force model: a sorted map, extremes and interpolation recomputed from scratch.
TEST(XyCurve, RandomEditsAgreeWithAModel)
{
    std::mt19937_64 gen(11);
    // Only 41 x values and 11 y values are possible, so repeated x, trims on a stored point and
    // ties in y come up often. Steps of 0.25 are exact in a double, which makes the equality tests
    // on x valid.
    std::uniform_int_distribution<int> xi(0, 40), op(0, 9), yi(-5, 5);
    for (int run = 0; run < 30; ++run) {
        std::map<double, double> model;
        tlxyc *raw = nullptr;
        for (int step = 0; step < 120; ++step) {
            int o = op(gen);
            double x = xi(gen) * 0.25, y = yi(gen);
            // Of ten codes, 0 to 4 add, 5 deletes, 6 changes y, 7 and 8 trim, and 9 queries. An
            // empty model forces an add, so the other branches have a point to work on and raw is
            // not null.
            if (o < 5 || model.empty()) {
                raw = tlxycaddr(raw, x, y);
                // emplace keeps the y already stored at an equal x, matching the curve's own rule.
                model.emplace(x, y);
            } else if (o < 7) {
                auto it = std::next(model.begin(), std::uniform_int_distribution<size_t>(
                                                       0, model.size() - 1)(gen));
                tlRBNode *h = _tlxycnearestphandler(raw, it->first);
                tlxycpair *p = _tlxycpairinhandle(&h);
                if (p->x.re != it->first) // met the predecessor: step on
                    p = _tlxycnext(&h);
                ASSERT_EQ(p->x.re, it->first);
                if (o == 5) {
                    _tlxycdelete(raw, p);
                    model.erase(it);
                } else {
                    _tlxycpair_ymodr(p, y);
                    it->second = y;
                }
            } else if (o == 7) {
                _tlxyctrimr(raw, x);
                // lower_bound and upper_bound reproduce the trim limits: a point at x itself stays
                // in both cases.
                model.erase(model.begin(), model.lower_bound(x));
            } else if (o == 8) {
                _tlxyctrimrtail(raw, x);
                model.erase(model.upper_bound(x), model.end());
            } else {
                (void)tlxyc_ymax_yr(raw); // fill the caches so later adds keep them
            }
            ASSERT_EQ(_tlxyccount(raw), static_cast<int64_t>(model.size()));
            // The curve has no extremes or interpolated value to compare when it is empty, so only
            // the count is checked.
            if (model.empty())
                continue;
            double hi = -1e9, lo = 1e9;
            for (auto [mx, my] : model) {
                hi = std::max(hi, my);
                lo = std::min(lo, my);
            }
            ASSERT_EQ(tlxyc_ymax_yr(raw), hi);
            ASSERT_EQ(tlxyc_ymin_yr(raw), lo);
            // The extreme may be shared by several points, so the test looks up the model's y at
            // the returned x instead of demanding one particular x.
            ASSERT_EQ(model.at(tlxyc_ymax_xr(raw)), hi);
            ASSERT_EQ(model.at(tlxyc_ymin_xr(raw)), lo);
            // Shifting by 0.1 keeps q off the 0.25 grid, so it never equals a stored x. It can
            // fall before the first point, where the first y is held.
            double q = xi(gen) * 0.25 - 0.1;
            auto up = model.lower_bound(q);
            double want;
            if (up == model.begin())
                want = up->second;
            else if (up == model.end())
                want = std::prev(up)->second;
            else {
                auto dn = std::prev(up);
                // With points (0, 1) and (0.5, 3), q = 0.4 gives 1 + 2 * 0.4 / 0.5 = 2.6.
                want = dn->second + (up->second - dn->second) * (q - dn->first) /
                                        (up->first - dn->first);
            }
            ASSERT_NEAR(tlxycpredictr(raw, q, 0), want, 1e-12);
        }
        EXPECT_EQ(xs_of(raw).size(), model.size());
        // raw is a plain pointer here because adds reassign it during the run, so it is destroyed
        // by hand.
        tlDestroy(raw);
    }
}

} // namespace
