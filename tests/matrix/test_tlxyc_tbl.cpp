/*
 * Checks the conversion of a numeric table into a tree of curves and back. Column 0 supplies the x
 * axis and the remaining columns become one curve apiece, which tlxyc_tblreadmx builds and the
 * first/next/last/prev handle calls walk. tlxyc_tblwritemx goes the other way and samples the
 * curves on one shared, evenly spaced x grid. Trees come either from a literal table or straight
 * from point lists, so reading and sampling can be checked apart; the last test chains both and
 * compares the result with numpy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlxyc.h"

namespace {

using mxfixture::Mx;
using Col = std::vector<double>;

// names[0] becomes the id of the header parameter and belongs to column 0; later names are
// appended in column order. An empty list installs no header, which is how the tests reach the
// default names.
Mx table(const std::vector<Col> &cols, const std::vector<const char *> &names = {})
{
    Mx m = mxfixture::real(cols);
    if (!names.empty()) {
        tlParam *hdr = tlParamMake(names[0]);
        for (size_t k = 1; k < names.size(); ++k)
            tlParamAppendStr(hdr, names[k]);
        EXPECT_TRUE(tlmx_hdrinstall(m.get(), hdr));
    }
    return m;
}

std::vector<std::string> subparams(tlTree *xy)
{
    std::vector<std::string> out;
    tlTreeItem *h = nullptr;
    for (tlParam *p = tlParamFirstParam(xy, &h); p; p = tlParamNextParam(&h))
        out.emplace_back(tlParamId(p));
    return out;
}

TEST(XyCurveTable, NamesAndExtension)
{
    tl::owned<tlTree> plain(tlxyc_tblreadmx(table({{0, 1}, {1, 2}, {3, 4}}).get()));
    ASSERT_TRUE(plain);
    EXPECT_STREQ(tlParamId(plain.get()), "xyctbl");
    EXPECT_EQ(subparams(plain.get()), (std::vector<std::string>{"y_1", "y_2"}));
    // Data slot 1 stays empty without a header; with one, as below, it holds a parameter that
    // records the x column's name.
    EXPECT_EQ(tlObjFindDataXt(plain.get(), 1), nullptr);

    tl::owned<tlTree> named(tlxyc_tblreadmx(table({{0, 1}, {1, 2}, {3, 4}}, {"f", "a", "b"}).get()));
    ASSERT_TRUE(named);
    EXPECT_STREQ(tlParamId(named.get()), "f");
    EXPECT_EQ(subparams(named.get()), (std::vector<std::string>{"a", "b"}));
    auto *ext = static_cast<tlParam *>(tlObjFindDataXt(named.get(), 1));
    ASSERT_TRUE(ext);
    EXPECT_STREQ(tlParamId(ext), "tblxtensions");
    EXPECT_EQ(subparams(ext), (std::vector<std::string>{"f"}));

    // Equal names: one sub-parameter per column, each sampled.
    tl::owned<tlTree> twins(tlxyc_tblreadmx(table({{0, 1}, {1, 2}, {3, 4}}, {"f", "a", "a"}).get()));
    EXPECT_EQ(subparams(twins.get()), (std::vector<std::string>{"a", "a"}));
    Mx back(tlxyc_tblwritemx(twins.get(), 2, 0));
    ASSERT_TRUE(back);
    // Two rows over x 0..1 give a step of 1/2, so row 1 lies at 0.5, where the second twin, rising
    // from 3 to 4, reads 3.5. Sampling the first twin twice would give 1.5.
    EXPECT_EQ(tlmx_val(back.get(), 1, 2), 3.5);

    EXPECT_EQ(tlxyc_tblreadmx(nullptr), nullptr);
}

TEST(XyCurveTable, RepeatedAxisKeepsTheFirstRow)
{
    tl::owned<tlTree> xy(tlxyc_tblreadmx(table({{0, 0, 1}, {1, 2, 3}}).get()));
    tlTreeItem *h = nullptr;
    tlxyc *c = _tlxyctbl_first(xy.get(), &h);
    ASSERT_EQ(_tlxyccount(c), 2);
    EXPECT_EQ(tlxycpredictr(c, 0, 0), 1.0);
    EXPECT_EQ(tlxycpredictr(c, 1, 0), 3.0);
}

tlxyc *curve(const std::vector<std::pair<double, double>> &pts)
{
    // Adding to a null curve starts a new one, so the returned pointer has to be carried from call
    // to call.
    tlxyc *c = nullptr;
    for (auto [x, y] : pts)
        c = tlxycaddr(c, x, y);
    return c;
}

// A curve table holding the curves, sub-parameters "c1", "c2", ...
tl::owned<tlTree> curves(const std::vector<tlxyc *> &cs)
{
    tl::owned<tlTree> xy(tlParamMake("f"));
    // tlDestroy is handed over with the curve, so the tree releases it and callers can pass in
    // fresh curves without keeping them.
    for (size_t k = 0; k < cs.size(); ++k)
        tlParamAppendObj(tlParamAddSubParamType(xy.get(), ("c" + std::to_string(k + 1)).c_str()),
                         cs[k], tlDestroy);
    return xy;
}

TEST(XyCurveTable, SamplingGrid)
{
    // Curves over 0..10 and 2..20 sampled on 4 rows: grid 0, 5, 10, 15.
    auto xy = curves({curve({{0, 0}, {10, 100}}), curve({{2, 1}, {20, 2}})});
    Mx m(tlxyc_tblwritemx(xy.get(), 4, 0));
    ASSERT_TRUE(m);
    ASSERT_TRUE(tlmx_IsCmplx(m.get()));
    // The step is the whole range divided by the row count, (20 - 0) / 4 = 5, so the upper end 20
    // is not itself a row.
    for (int64_t r = 0; r < 4; ++r)
        EXPECT_EQ(tlmx_val(m.get(), r, 0), 5.0 * double(r));
    EXPECT_EQ(tlmx_val(m.get(), 3, 1), 100.0); // end value at 15
    EXPECT_EQ(tlmx_val(m.get(), 1, 1), 50.0);
    // A last argument of 1 continues the final segment: slope 10 gives 150 at x = 15, where 0 held
    // the end value 100.
    Mx ex(tlxyc_tblwritemx(xy.get(), 4, 1));
    EXPECT_EQ(tlmx_val(ex.get(), 3, 1), 150.0);
    EXPECT_EQ(tlxyc_tblwritemx(xy.get(), -1, 0), nullptr);

    // A row count of 0: the largest point count.
    auto counts = curves({curve({{0, 0}, {1, 1}, {2, 2}}), curve({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}})});
    Mx most(tlxyc_tblwritemx(counts.get(), 0, 0));
    EXPECT_EQ(tlmx_rowsize(most.get()), 5);

    // The ends are the lowest and highest x of all curves, also on negative axes.
    struct {
        std::vector<std::pair<double, double>> a, b;
        double lower, upper;
    } cases[] = {{{{-10, 0}, {-2, 0}}, {{-5, 0}, {3, 0}}, -10, 3},
                 {{{0, 0}, {10, 0}}, {{-5, 0}, {20, 0}}, -5, 20}};
    for (auto &k : cases) {
        auto t = curves({curve(k.a), curve(k.b)});
        Mx g(tlxyc_tblwritemx(t.get(), 5, 0));
        ASSERT_TRUE(g);
        EXPECT_EQ(tlmx_val(g.get(), 0, 0), k.lower);
        // In the first case the step is 13 / 5 = 2.6 and the last row is -10 + 4 * 2.6 = 0.4, one
        // step short of the upper end 3.
        EXPECT_DOUBLE_EQ(tlmx_val(g.get(), 4, 0), k.lower + 4 * (k.upper - k.lower) / 5);
    }
}

TEST(XyCurveTable, HandlesWalkTheColumns)
{
    tl::owned<tlTree> xy(tlxyc_tblreadmx(table({{0, 1}, {1, 2}, {3, 4}, {5, 6}}).get()));
    tlTreeItem *h = nullptr;
    tlxyc *first = _tlxyctbl_first(xy.get(), &h);
    tlxyc *second = _tlxyctbl_next(&h);
    tlxyc *third = _tlxyctbl_next(&h);
    EXPECT_EQ(_tlxyctbl_next(&h), nullptr);
    EXPECT_EQ(tlxycpredictr(first, 0, 0), 1.0);
    EXPECT_EQ(tlxycpredictr(third, 0, 0), 5.0);
    tlTreeItem *t = nullptr;
    EXPECT_EQ(_tlxyctbl_last(xy.get(), &t), third);
    EXPECT_EQ(_tlxyctbl_prev(&t), second);
    EXPECT_EQ(_tlxyctbl_prev(&t), first);
    EXPECT_EQ(_tlxyctbl_prev(&t), nullptr); // onto the id
    EXPECT_EQ(_tlxyctbl_first(xy.get(), nullptr), nullptr);
}

// Curves sampled back equal numpy.interp of the columns on the grid.
TEST(XyCurveTable, RoundTripMatchesNumpyInterp)
{
    std::mt19937_64 gen(13);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Col x{0}, y1, y2;
    // Steps of at least 0.1 keep x strictly increasing, so no row is dropped as a repeat.
    for (int i = 1; i < 25; ++i)
        x.push_back(x.back() + 0.1 + u(gen));
    for (size_t i = 0; i < x.size(); ++i) {
        y1.push_back(u(gen));
        y2.push_back(-u(gen));
    }
    tl::owned<tlTree> xy(tlxyc_tblreadmx(table({x, y1, y2}).get()));
    const int64_t rows = 37;
    Mx m(tlxyc_tblwritemx(xy.get(), rows, 0));
    ASSERT_TRUE(m);
    // The literal 37 has to match rows. The grid and the two interpolations are printed one after
    // the other, so row r of column c is number c * rows + r.
    std::vector<double> want = oracle::run(
        "x = np.array(" + oracle::list(x) + ")\n"
        "g = x[0] + np.arange(37) * ((x[-1] - x[0]) / 37)\n"
        "print(g.tolist(), np.interp(g, x, " + oracle::list(y1) + ").tolist(), np.interp(g, x, " +
        oracle::list(y2) + ").tolist())");
    ASSERT_EQ(want.size(), 3u * rows);
    for (int64_t c = 0; c < 3; ++c)
        for (int64_t r = 0; r < rows; ++r)
            EXPECT_NEAR(tlmx_val(m.get(), r, c), want[size_t(c * rows + r)], 1e-13) << c << " " << r;
}

} // namespace
