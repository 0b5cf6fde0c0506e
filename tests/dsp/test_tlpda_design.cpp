// FFE/DFE tap design by least squares against numpy.linalg.lstsq on a design matrix and target
// built independently here, the symbol-spaced design, and taps applied to a response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tlpda.h"

namespace {

using namespace mxfixture;

// numpy's view of the designs: the matrices and targets of the two designs and the response of
// taps applied to a pulse, written from the definitions.
const char *const kDesigns = R"(
def peak(P):
    imn = int(np.argmin(P)); imx = int(np.argmax(P))
    return (imn, P[imn]) if abs(P[imn]) > abs(P[imx]) else (imx, P[imx])

def norm(w):
    return w / w[int(np.argmax(np.abs(w)))]

def design4(P, spu, off, nffe, ndfe, cw, npre, normalise, impwin):
    R = len(P); y0 = P[0]; e, xe = peak(P)
    s = 1.0 if xe > y0 else -1.0
    c = e + off + npre * spu; v = 1 if impwin else spu; st = c - v // 2; en = st + v
    T = np.full(R, y0); D = np.zeros(R); W = np.ones(R)
    for i in range(R):
        if st <= i < en: T[i] = xe
        if en <= i < en + v: D[i] = s
        if cw > 0 and e - v // 2 <= i < e - v // 2 + v: W[i] = cw
    A = np.zeros((R, nffe + ndfe)); Aw = np.zeros((R, nffe + ndfe))
    for i in range(R):
        for j in range(nffe):
            b = i - j * spu
            A[i, j] = y0 if b < 0 else P[b]
            Aw[i, j] = y0 if b < 0 else P[b] * W[b]
        for k in range(ndfe):
            b = i - k * spu
            A[i, nffe + k] = Aw[i, nffe + k] = -(D[0] if b < 0 else D[b])
    w = np.linalg.lstsq(Aw, T, rcond=None)[0]
    if normalise: w = norm(w)
    return w, A @ w

def modpul(P, w, spu, nffe, b):
    R = len(P); Y = np.zeros(R)
    for i in range(R):
        for j in range(nffe):
            if i - spu * j >= 0: Y[i] += w[j] * P[i - spu * j]
    for j in range(1, len(w) - nffe + 1):
        for i in range(R):
            if b - spu // 2 <= i - spu * j < b + spu // 2: Y[i] -= w[nffe + j - 1]
    return Y

def design1(P, spu, off, nffe, ndfe, npre, normalise):
    e, xe = peak(P); b = e + off
    C = list(P[b % spu::spu]); m = b // spu
    N = 2
    while N < 2 * len(C): N *= 2
    C += [0.0] * (N - len(C))
    T = np.zeros(N); T[m + npre] = 1
    A = np.zeros((N, nffe + ndfe))
    for i in range(N):
        for j in range(nffe):
            if i >= j: A[i, j] = C[i - j]
        for k in range(ndfe):
            if i == m + npre + 1 + k: A[i, nffe + k] = -1
    w = np.linalg.lstsq(A, T, rcond=None)[0]
    if normalise: w = norm(w)
    return w, modpul(P, w, spu, nffe, b + spu * npre)

def snr(y, spu):
    d = (y - y[0]) ** 2; e = int(np.argmax(np.abs(y - y[0]))); i = np.arange(len(y))
    w = (i >= e - spu // 2) & (i <= e + spu // 2)
    isi = np.sum(d[~w])
    return np.sum(d[w]) / (isi if isi != 0 else 1e-32)

def show(P, spu, w, eq):
    print(len(w), ' '.join(map(repr, w)), ' '.join(map(repr, eq)), repr(snr(eq, spu) / snr(P, spu)))
)";

struct Design {
    Col p;
    int64_t spu, offset, nffe, ndfe;
    double cw;
    int64_t npre, normalise, impwin;
};

// A channel-like pulse: a smooth main lobe with ringing and noise, on a baseline.
Col pulse(size_t n, double at, double width, double base, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> noise(0.0, 0.02);
    Col p(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = (double(i) - at) / width;
        p[i] = base + std::exp(-t * t) + 0.2 * std::sin(1.7 * t) * std::exp(-std::fabs(t) / 3) +
               noise(gen);
    }
    p[0] = base;
    return p;
}

// The design's taps, equalised response and SNR gain against numpy's, to 1e-10 relative.
void expect_design(const Design &d, tlmx *w, tlmx *eq, double snrgain, const std::vector<double> &want)
{
    ASSERT_NE(w, nullptr);
    const size_t n = size_t(want[0]);
    const Col taps(want.begin() + 1, want.begin() + 1 + long(n));
    const Col resp(want.begin() + 1 + long(n), want.end() - 1);
    double tapscale = 0, respscale = 0;
    for (double v : taps)
        tapscale = std::max(tapscale, std::fabs(v));
    for (double v : resp)
        respscale = std::max(respscale, std::fabs(v));
    expect_near(column(w, 0), taps, 1e-10 * tapscale);
    expect_near(column(eq, 0), resp, 1e-10 * respscale);
    EXPECT_NEAR(snrgain, want.back(), 1e-8 * std::fabs(want.back()));
    if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "spu " << d.spu << " offset " << d.offset << " nffe " << d.nffe << " ndfe "
                      << d.ndfe << " cw " << d.cw << " npre " << d.npre << " impwin " << d.impwin;
    }
}

TEST(TapDesign, LeastSquaresAgainstNumpy)
{
    const std::vector<Design> cases = {
        {pulse(160, 40, 6, 0.0, 1), 8, 0, 3, 0, 0.0, 1, 1, 1},
        {pulse(160, 40, 6, 0.0, 2), 8, 0, 3, 0, 1.0, 1, 1, 0},
        {pulse(200, 50, 9, 0.1, 3), 16, 3, 3, 2, 0.0, 1, 1, 0},
        {pulse(200, 50, 9, -0.2, 4), 16, -2, 4, 1, 2.5, 2, 1, 1},
        {pulse(120, 30, 3, 0.0, 5), 5, 0, 3, 3, 4.0, 0, 1, 0},
        {pulse(120, 30, 3, 0.05, 6), 5, 7, 2, 2, 0.5, 1, 0, 1},
        {pulse(90, 20, 2, 0.0, 7), 1, 0, 5, 2, 3.0, 2, 1, 0},
        {pulse(64, 10, 2, 0.0, 8), 3, 0, 3, -4, 0.0, 1, 1, 0},
    };
    std::ostringstream prog;
    prog << kDesigns;
    for (const Design &d : cases)
        prog << "P = np.array(" << oracle::list(d.p) << ")\n"
             << "w, eq = design4(P, " << d.spu << ", " << d.offset << ", " << d.nffe << ", "
             << std::max<int64_t>(d.ndfe, 0) << ", " << oracle::list({d.cw}) << "[0], " << d.npre
             << ", " << d.normalise << ", " << d.impwin << ")\nshow(P, " << d.spu << ", w, eq)\n";
    const std::vector<double> all = oracle::run(prog.str());
    size_t at = 0;
    for (const Design &d : cases) {
        const size_t n = size_t(all.at(at));
        const size_t len = 1 + n + d.p.size() + 1;
        const std::vector<double> want(all.begin() + long(at), all.begin() + long(at + len));
        at += len;
        Mx p = real({d.p});
        tlmx *eq = nullptr;
        double gain = -1;
        Mx w(_tlpda_ffedfelmscoeff4(p.get(), d.spu, d.offset, d.nffe, d.ndfe, &eq, d.cw, d.npre,
                                    d.normalise, &gain, d.impwin));
        Mx own(eq);
        expect_design(d, w.get(), eq, gain, want);
    }
    EXPECT_EQ(at, all.size());
}

TEST(TapDesign, SymbolSpacedAgainstNumpy)
{
    const std::vector<Design> cases = {
        {pulse(160, 40, 6, 0.0, 11), 8, 0, 3, 0, 0, 1, 1, 0},
        {pulse(200, 60, 9, 0.0, 12), 16, 3, 3, 2, 0, 1, 1, 0},
        {pulse(120, 30, 3, 0.0, 13), 5, -1, 4, 1, 0, 2, 0, 0},
    };
    std::ostringstream prog;
    prog << kDesigns;
    for (const Design &d : cases)
        prog << "P = np.array(" << oracle::list(d.p) << ")\n"
             << "w, eq = design1(P, " << d.spu << ", " << d.offset << ", " << d.nffe << ", "
             << d.ndfe << ", " << d.npre << ", " << d.normalise << ")\nshow(P, " << d.spu
             << ", w, eq)\n";
    const std::vector<double> all = oracle::run(prog.str());
    size_t at = 0;
    for (const Design &d : cases) {
        const size_t len = 1 + size_t(all.at(at)) + d.p.size() + 1;
        const std::vector<double> want(all.begin() + long(at), all.begin() + long(at + len));
        at += len;
        Mx p = real({d.p});
        tlmx *eq = nullptr;
        double gain = -1;
        Mx w(_tlpda_ffedfelmscoeff(p.get(), d.spu, d.offset, d.nffe, d.ndfe, &eq, d.npre,
                                   d.normalise, &gain));
        Mx own(eq);
        expect_design(d, w.get(), eq, gain, want);
    }
}

TEST(TapDesign, SpikeGivesTheMainTapAlone)
{
    Col spike(300, 0.0);
    spike[100] = 1.0;
    Mx p = real({spike});
    tlmx *eq = nullptr;
    double gain = 0;
    Mx w(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 3, 0, &eq, 1.0, 1, 1, &gain, 1));
    Mx own(eq);
    expect_near(column(w.get(), 0), {0, 1, 0}, 1e-15);
    Col moved(300, 0.0);
    moved[110] = 1.0;
    expect_near(column(eq, 0), moved, 1e-15);
    EXPECT_NEAR(gain, 1.0, 1e-12);

    // npre 0: the cursor stays at the peak and tap 0 is the main tap.
    Mx w0(_tlpda_ffedfelmscoeff2(p.get(), 10, 0, 3, 0, nullptr, 0, 1, nullptr));
    expect_near(column(w0.get(), 0), {1, 0, 0}, 1e-15);
}

TEST(TapDesign, NegativeLargestTapNormalisesWithItsSign)
{
    const Col p = {0.0, 0.28, -0.18, -0.84, -0.32, -0.95, 0.01, -1.12, -1.09, 1.46, -0.05, -0.05};
    Mx pm = real({p});
    Mx raw(_tlpda_ffedfelmscoeff3(pm.get(), 2, 0, 3, 0, nullptr, 1, 0, nullptr, 1));
    Mx w(_tlpda_ffedfelmscoeff3(pm.get(), 2, 0, 3, 0, nullptr, 1, 1, nullptr, 1));
    ASSERT_NE(raw.get(), nullptr);
    ASSERT_NE(w.get(), nullptr);
    const Col r = column(raw.get(), 0);
    ASSERT_LT(r[2], 0.0);
    ASSERT_GT(std::fabs(r[2]), std::max(std::fabs(r[0]), std::fabs(r[1])));
    expect_near(column(w.get(), 0), {r[0] / r[2], r[1] / r[2], 1.0}, 1e-15);
}

TEST(TapDesign, RefusedDesigns)
{
    const Col pl = pulse(100, 30, 4, 0.0, 21);
    Mx p = real({pl});
    Mx zero = real({Col(100, 0.0)});
    tlmx *eq = reinterpret_cast<tlmx *>(1);
    double gain = -1;
    // Target entirely off the response: the taps come out 0 and cannot be normalised.
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(p.get(), 10, 500, 3, 0, &eq, 1, 1, 1, &gain, 1), nullptr);
    EXPECT_EQ(eq, nullptr);
    EXPECT_EQ(gain, 0.0);
    Mx unnormalised(_tlpda_ffedfelmscoeff4(p.get(), 10, 500, 3, 0, nullptr, 1, 1, 0, nullptr, 1));
    expect_near(column(unnormalised.get(), 0), {0, 0, 0}, 1e-15);
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 3, 0, nullptr, 1, int64_t(1) << 62, 1, nullptr,
                                     1),
              nullptr)
        << "cursor beyond any phase";
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(zero.get(), 10, 0, 3, 0, nullptr, 1, 1, 1, nullptr, 1), nullptr)
        << "rank-deficient design";
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 0, 2, nullptr, 1, 1, 1, nullptr, 1), nullptr);
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 60, 41, nullptr, 1, 1, 1, nullptr, 1), nullptr)
        << "more taps than equations";
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 3, INT64_MAX, nullptr, 1, 1, 1, nullptr, 1),
              nullptr);
    eq = reinterpret_cast<tlmx *>(1);
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(p.get(), 0, 0, 3, 0, &eq, 1, 1, 1, nullptr, 1), nullptr);
    EXPECT_EQ(eq, reinterpret_cast<tlmx *>(1)) << "untouched for spu < 1";
    EXPECT_EQ(_tlpda_ffedfelmscoeff4(nullptr, 10, 0, 3, 0, nullptr, 1, 1, 1, nullptr, 1), nullptr);
    EXPECT_EQ(_tlpda_ffedfelmscoeff(p.get(), 10, 200, 3, 0, nullptr, 1, 1, nullptr), nullptr)
        << "cursor phase outside the response";
    EXPECT_EQ(_tlpda_ffedfelmscoeff(p.get(), 0, 0, 3, 0, nullptr, 1, 1, nullptr), nullptr);
}

// A design matrix whose columns are dependent up to rounding is rank-deficient: a constant pulse
// (every column the same) would otherwise give taps of rounding noise such as (5e-17, -5e-15,
// 1). numpy agrees on the rank of such a matrix.
TEST(TapDesign, DesignDependentWithinRoundingIsRefused)
{
    const Col flat(200, 0.3);
    EXPECT_EQ(oracle::run("print(np.linalg.matrix_rank(np.full((200, 3), 0.3)))"), Col{1});
    Mx p = real({flat});
    for (int64_t impwin : {0, 1})
        for (double cw : {0.0, 1.0}) {
            EXPECT_EQ(Mx(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 3, 0, nullptr, cw, 1, 1, nullptr,
                                                impwin)),
                      nullptr)
                << "impwin " << impwin << " cw " << cw;
            EXPECT_EQ(Mx(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 3, 0, nullptr, cw, 1, 0, nullptr,
                                                impwin)),
                      nullptr)
                << "unnormalised, impwin " << impwin << " cw " << cw;
        }
}

// A pulse or taps holding NaN or inf, and a weight that is not a number, give no design: a NaN
// weight is not "no weighting".
TEST(TapDesign, WhatIsNotANumberIsRefused)
{
    Col nanp = pulse(100, 30, 4, 0.0, 21), infp = nanp;
    nanp[60] = NAN;
    infp[70] = INFINITY;
    Mx good = real({pulse(100, 30, 4, 0.0, 21)}), pn = real({nanp}), pi = real({infp});
    for (tlmx *p : {pn.get(), pi.get()}) {
        EXPECT_EQ(Mx(_tlpda_ffedfelmscoeff4(p, 10, 0, 3, 0, nullptr, 1, 1, 1, nullptr, 1)),
                  nullptr);
        EXPECT_EQ(Mx(_tlpda_ffedfelmscoeff(p, 10, 0, 3, 0, nullptr, 1, 1, nullptr)), nullptr);
    }
    for (double cw : {double(NAN), double(INFINITY)})
        EXPECT_EQ(Mx(_tlpda_ffedfelmscoeff4(good.get(), 10, 0, 3, 0, nullptr, cw, 1, 1, nullptr,
                                            1)),
                  nullptr)
            << "cw " << cw;
    Mx taps = real({Col{1.0, -0.2, 0.1}}), nantaps = real({Col{1.0, NAN, 0.1}});
    EXPECT_EQ(Mx(tlpda_ffedfe_modimp(pn.get(), taps.get(), 3, 10, 0)), nullptr);
    EXPECT_EQ(Mx(tlpda_ffedfe_modimp(good.get(), nantaps.get(), 3, 10, 0)), nullptr);
}

TEST(TapDesign, TapsAppliedToAnImpulse)
{
    // FIR from the steady state of x[0], then DFE taps one sample each after the peak.
    const Col x = {0.5, 0.5, 1.5, 3.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    const Col w = {1.0, -0.25, 0.5, 0.25, 0.125};
    Mx xm = real({x}), wm = real({w});
    Mx y(tlpda_ffedfe_modimp(xm.get(), wm.get(), 3, 2, 3));
    Col want(x.size());
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t j = 0; j < 3; ++j)
            want[n] += w[j] * (n >= 2 * j ? x[n - 2 * j] : x[0]);
    // Peak of the filtered response at 3; DFE taps at 6 and 9.
    want[6] -= 0.25;
    want[9] -= 0.125;
    expect_near(column(y.get(), 0), want, 1e-15);

    Mx ffeonly(tlpda_ffedfe_modimp(xm.get(), wm.get(), 3, 2, 0));
    want[6] += 0.25;
    want[9] += 0.125;
    expect_near(column(ffeonly.get(), 0), want, 1e-15);
    EXPECT_EQ(tlpda_ffedfe_modimp(xm.get(), wm.get(), 6, 2, 3), nullptr);
    EXPECT_EQ(tlpda_ffedfe_modimp(xm.get(), wm.get(), 0, 2, 3), nullptr);
    EXPECT_EQ(tlpda_ffedfe_modimp(xm.get(), wm.get(), 3, -1, 3), nullptr);
    EXPECT_EQ(tlpda_ffedfe_modimp(nullptr, wm.get(), 3, 2, 3), nullptr);
}

} // namespace
