// Complex layouts and their conversions: ri pairs, split pairs, magnitude/phase forms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mxfixture.h"
#include "tlmx_internal.h"

namespace {

using namespace mxfixture;

const double kPi = std::acos(-1.0);

void expect_values(const tlmx *m, int64_t rows, int64_t cols, const std::vector<cd> &want,
                   double tol = 0.0)
{
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->rows, rows);
    ASSERT_EQ(m->cols, cols);
    const std::vector<cd> got = values(m);
    ASSERT_EQ(want.size(), got.size()) << "every element is checked";
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].real(), want[i].real(), tol) << "element " << i;
        EXPECT_NEAR(got[i].imag(), want[i].imag(), tol) << "element " << i;
    }
}

TEST(MatrixLayout, PairsAndComplexColumns)
{
    Mx table(make_real(2, 3, {1, 2, 3, 4, 5, 6}));
    Mx c(tlmx_2c(table.get()));
    expect_values(c.get(), 2, 2, {{1, 0}, {2, 3}, {4, 0}, {5, 6}});
    EXPECT_EQ(c->cmplx, 1);

    Mx even(make_real(1, 4, {1, 2, 3, 4}));
    expect_values(Mx(tlmx_2c(even.get())).get(), 1, 2, {{1, 2}, {3, 4}});

    // Back to pairs: with the table switch 2K-1 columns (axis imaginary part dropped), else 2K.
    Mx z(make(1, 2, {{7, 9}, {2, 3}}, true));
    expect_values(Mx(tlmxtbl_2r(z.get(), 1)).get(), 1, 3, {7, 2, 3});
    expect_values(Mx(tlmxtbl_2r(z.get(), 0)).get(), 1, 4, {7, 9, 2, 3});
    expect_values(Mx(tlmx_2r(z.get())).get(), 1, 4, {7, 9, 2, 3});
    // A real matrix is copied by all three.
    Mx r2(tlmx_2r(table.get()));
    expect_values(r2.get(), 2, 3, {1, 2, 3, 4, 5, 6});
    expect_values(Mx(tlmxtbl_2r(table.get(), 1)).get(), 2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(tlmx_2c(nullptr), nullptr);
    EXPECT_EQ(tlmx_2r(nullptr), nullptr);
}

TEST(MatrixLayout, OddOrEvenColumns)
{
    Mx z(make(2, 2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, true));
    Mx im(tlmx_2rOddOrEven(z.get(), 1));
    expect_values(im.get(), 2, 2, {2, 4, 6, 8});
    EXPECT_EQ(im->cmplx, 0);
    EXPECT_EQ(im->kind, TLMX_TABLE); // built by growth
    expect_values(Mx(tlmx_2rOddOrEven(z.get(), 0)).get(), 2, 2, {1, 3, 5, 7});
    Mx one(make_real(3, 1, {1, 2, 3}));
    EXPECT_EQ(tlmx_2rOddOrEven(one.get(), 1), nullptr); // no column 1
    expect_values(Mx(tlmx_2rOddOrEven(one.get(), 0)).get(), 3, 1, {1, 2, 3});
}

TEST(MatrixLayout, ResampleThroughPairs)
{
    Mx z(make(3, 1, {{0, 0}, {10, -2}, {20, -4}}, true));
    Mx r(tlmx_2r_resample(z.get(), 5));
    expect_values(r.get(), 5, 1, {{0, 0}, {5, -1}, {10, -2}, {15, -3}, {20, -4}}, 1e-15);
    EXPECT_EQ(r->cmplx, 1);
    EXPECT_EQ(tlmx_2r_resample(z.get(), 1), nullptr);
    Mx row(make_real(1, 2, {1, 2}));
    EXPECT_EQ(tlmx_2r_resample(row.get(), 4), nullptr);
}

TEST(MatrixLayout, SplitPairs)
{
    int owner = 0;
    tlmx *z = _tlmx_make(2, 2, 1, TLMX_TABLE, &owner);
    Mx own(z);
    const std::vector<cd> v{{3, 4}, {-1, 0}, {0, -2}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        tlmx_install(z, i / 2, i % 2, {v[i].real(), v[i].imag()});

    tlmx *ph = nullptr;
    Mx mag(tlmx_c2aph(z, &ph));
    Mx phase(ph);
    expect_values(mag.get(), 2, 2, {5, 1, 2, std::sqrt(2.0)}, 1e-15);
    expect_values(phase.get(), 2, 2, {std::atan2(4, 3), kPi, -kPi / 2, kPi / 4}, 1e-15);
    EXPECT_EQ(mag->kind, TLMX_LPK);
    EXPECT_EQ(tlObjParent(mag.get()), &owner);
    expect_values(Mx(tlmx_aph2c(mag.get(), phase.get())).get(), 2, 2, v, 1e-15);
    // No phase matrix: phase 0.
    expect_values(Mx(tlmx_aph2c(mag.get(), nullptr)).get(), 2, 2,
                  {5, 1, 2, std::sqrt(2.0)}, 1e-15);

    tlmx *imag = nullptr;
    Mx re(tlmx_c2ri(z, &imag));
    Mx im(imag);
    expect_values(re.get(), 2, 2, {3, -1, 0, 1});
    expect_values(im.get(), 2, 2, {4, 0, -2, 1});
    expect_values(Mx(tlmx_ri2c(re.get(), im.get())).get(), 2, 2, v);
    expect_values(Mx(tlmx_ri2c(re.get(), nullptr)).get(), 2, 2, {3, -1, 0, 1});

    // A real source is copied and the out stays empty; unequal sizes are refused.
    tlmx *out = &*re; // anything non-null
    Mx copy(tlmx_c2aph(re.get(), &out));
    EXPECT_EQ(out, nullptr);
    expect_values(copy.get(), 2, 2, {3, -1, 0, 1});
    Mx small(make_real(1, 2, {1, 2}));
    EXPECT_EQ(tlmx_aph2c(mag.get(), small.get()), nullptr);
    EXPECT_EQ(tlmx_ri2c(re.get(), small.get()), nullptr);
    EXPECT_EQ(tlmx_c2ri(nullptr, &out), nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST(MatrixLayout, MagnitudePhaseConversions)
{
    // (2, pi/2) is (0, 2); with the table switch column 0 (5, 0) is the axis 5.
    Mx c(make(1, 2, {{5, 0}, {2, kPi / 2}}, true));
    expect_values(Mx(tlmx_convert_caph2ri(c.get(), 0)).get(), 1, 4, {5, 0, 0, 2}, 1e-15);
    expect_values(Mx(tlmx_convert_caph2ri(c.get(), 1)).get(), 1, 3, {5, 0, 2}, 1e-15);
    // A real aph table pairs after its axis; an even count has no axis to keep.
    Mx aph(make_real(1, 3, {5, 2, kPi / 2}));
    expect_values(Mx(tlmx_convert_caph2ri(aph.get(), 1)).get(), 1, 3, {5, 0, 2}, 1e-15);
    Mx aph_even(make_real(1, 2, {2, kPi / 2}));
    EXPECT_EQ(tlmx_convert_caph2ri(aph_even.get(), 1), nullptr);
    expect_values(Mx(tlmx_convert_caph2ri(aph_even.get(), 0)).get(), 1, 2, {0, 2}, 1e-15);

    // The worked row (1, 0, 1): axis 1, magnitude 1, phase pi/2, and back.
    Mx ri(make_real(1, 3, {1, 0, 1}));
    Mx a(tlmx_convert_ri2aph(ri.get(), 0));
    expect_values(a.get(), 1, 3, {1, 1, kPi / 2});
    expect_values(Mx(tlmx_convert_aph2ri(a.get())).get(), 1, 3, {1, 0, 1}, 1e-16);
    Mx ri_even(make_real(1, 2, {0, 1}));
    EXPECT_EQ(tlmx_convert_ri2aph(ri_even.get(), 0), nullptr);

    // caph keeps (abs(axis), arg(axis)); the aph and ri forms keep the axis's sign.
    Mx neg(make_real(2, 3, {-5, 1, 0, 2, 0, -1}));
    Mx caph(tlmx_convert_ri2caph(neg.get()));
    expect_values(caph.get(), 2, 2, {{5, kPi}, {1, 0}, {2, 0}, {1, -kPi / 2}});
    expect_values(Mx(tlmx_convert_caph2ri(caph.get(), 1)).get(), 2, 3,
                  {-5, 1, 0, 2, 0, -1}, 1e-15);
    Mx negaph(tlmx_convert_ri2aph(neg.get(), 0));
    EXPECT_EQ(tlmx_val(negaph.get(), 0, 0), -5.0);

    // In place on a real matrix only the magnitudes remain.
    Mx r(make_real(1, 2, {-3, 4}));
    tlmx_convert_cri2caph(r.get());
    expect_values(r.get(), 1, 2, {3, 4});
}

TEST(MatrixLayout, RiToAphToRiRoundTrip)
{
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-10, 10);
    for (int64_t cols : {3, 5, 2, 4}) {
        const int64_t rows = 17;
        std::vector<double> v(static_cast<size_t>(rows * cols));
        for (double &x : v)
            x = u(gen);
        Mx ri(make_real(rows, cols, v));
        for (int unwrap : {0, 1}) {
            Mx aph(tlmx_convert_ri2aph(ri.get(), unwrap));
            if (cols % 2 == 0) {
                EXPECT_EQ(aph, nullptr); // the axis column is required
                continue;
            }
            Mx back(tlmx_convert_aph2ri(aph.get()));
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->cols, cols);
            const std::vector<cd> got = values(back.get());
            for (size_t i = 0; i < v.size(); ++i)
                EXPECT_NEAR(got[i].real(), v[i], 1e-13) << cols << " " << i;
        }
    }
}

TEST(MatrixLayout, MagnitudesGivenPhases)
{
    // Phases accumulate by span / rows: 0, pi/4, pi/2, 3pi/4 for four rows.
    Mx ones(tlmx_new_valr(4, 1, 1.0));
    Mx c(tlmx_convert_mag2cri(ones.get(), 0));
    ASSERT_NE(c, nullptr);
    for (int j = 0; j < 4; ++j) {
        tlcmplx z = tlmx_cval(c.get(), j, 0);
        EXPECT_NEAR(std::atan2(z.im, z.re), j * kPi / 4, 1e-15);
        EXPECT_NEAR(std::hypot(z.re, z.im), 1.0, 1e-15);
    }
    // Table switch: column 0 is the axis; ri layout has 2n-1 columns, else 2n.
    Mx t(make_real(2, 2, {10, 2, 20, 4}));
    Mx ri(_tlmx_convert_mag2ri(t.get(), 1, kPi));
    expect_values(ri.get(), 2, 3, {10, 2, 0, 20, 0, 4}, 1e-15);
    Mx ri2(tlmx_convert_mag2ri(t.get(), 0));
    expect_values(ri2.get(), 2, 4, {10, 0, 2, 0, 0, 20, 0, 4}, 1e-14);
    Mx caph(tlmx_convert_mag2caph(t.get(), 1));
    expect_values(caph.get(), 2, 2, {10, 2, 20, {4, kPi / 2}}, 1e-15);
    // One column with the table switch: the axis alone.
    Mx axis(make_real(2, 1, {1, 2}));
    expect_values(Mx(tlmx_convert_mag2cri(axis.get(), 1)).get(), 2, 1, {1, 2});
    EXPECT_EQ(tlmx_convert_mag2cri(nullptr, 0), nullptr);
}

} // namespace
