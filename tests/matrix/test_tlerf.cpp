// Error function: the erfcc approximation against scipy and its published values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pyoracle.h"
#include "tlerf.h"

namespace {

TEST(TlerfTest, WithinTheApproximationsErrorOfScipy)
{
    std::vector<double> x;
    for (int i = 0; i <= 7000; ++i)
        x.push_back(-10.0 + 0.005 * i);
    const std::vector<double> ref = oracle::run(
        "import scipy.special as sp\nx=np.array(" + oracle::list(x) +
        ")\nfor v in x: print(repr(sp.erfc(v)), repr(sp.erf(v)), repr(sp.erfc(abs(v))))");
    ASSERT_EQ(ref.size(), 3 * x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double erfc = ref[3 * i], erf = ref[3 * i + 1], tail = ref[3 * i + 2];
        // erfc has a fractional error below 1.2e-7; erf = 1 - erfc inherits that error of the
        // complement of |x|, which is small next to 1 but not next to erf near 0.
        EXPECT_LE(std::fabs(tlerfc(x[i]) - erfc), 1.2e-7 * erfc) << x[i];
        EXPECT_LE(std::fabs(tlerf(x[i]) - erf), 1.2e-7 * tail + 4e-16) << x[i];
    }
}

TEST(TlerfTest, PublishedValues)
{
    struct Case {
        double (*fn)(double);
        double x, expected;
    };
    const Case cases[] = {
        {tlerfc, 0.0, 1.00000003},  {tlerf, 0.0, -3e-8},          {tlerf, 1.0, 0.8427007878},
        {tlerf, -1.0, -0.8427007878}, {tlerfc, -1.0, 1.8427007878},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.fn(c.x), c.expected, 1e-10) << c.x;
    EXPECT_EQ(tlerfc(40.0), 0.0);
    EXPECT_EQ(tlerfc(-40.0), 2.0);
    for (double v : {0.3, 1.7, 4.0})
        EXPECT_EQ(tlerf(-v), -tlerf(v)) << v;
}

double twice(double x) { return 2 * x; }

TEST(TlerfTest, AppliesTheGivenFunction)
{
    EXPECT_EQ(_tlerf(twice, 1.5), 3.0);
    EXPECT_TRUE(std::isnan(_tlerf(nullptr, 1.0)));
}

} // namespace
