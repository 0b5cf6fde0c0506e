// The pulse analyses and tap designs with each of their allocations failing in turn (the
// library's and, through this program's operator new, the standard library's): a clean failure
// with no output left behind, or the full result, never a result with data missing, a crash or
// a leak.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tlmem_fault.h"
#include "tlmx.h"
#include "tlpda.h"

namespace {

using faults::each_allocation_fails;
using Mx = tl::owned<tlmx>;
using Col = std::vector<double>;

Mx columns(const std::vector<Col> &cols)
{
    Mx m(tlmx_newlpk(int64_t(cols[0].size()), int64_t(cols.size()), 0, nullptr));
    for (size_t c = 0; c < cols.size(); ++c)
        for (size_t r = 0; r < cols[c].size(); ++r)
            tlmx_installr(m.get(), int64_t(r), int64_t(c), cols[c][r]);
    return m;
}

// A channel-like pulse: a main lobe with ringing on a baseline, n samples.
Col pulse(size_t n, double at, double width, double base)
{
    Col p(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = (double(i) - at) / width;
        p[i] = base + std::exp(-t * t) + 0.2 * std::sin(1.7 * t) * std::exp(-std::fabs(t) / 3);
    }
    p[0] = base;
    return p;
}

// The same shape, size, values and column header (when the reference has one).
void expect_same(tlmx *got, tlmx *want, const std::string &what)
{
    ASSERT_NE(want, nullptr) << what << ": no reference";
    ASSERT_NE(got, nullptr) << what;
    ASSERT_EQ(tlmx_rowsize(got), tlmx_rowsize(want)) << what;
    ASSERT_EQ(tlmx_colsize(got), tlmx_colsize(want)) << what;
    for (int64_t c = 0; c < tlmx_colsize(want); ++c)
        for (int64_t r = 0; r < tlmx_rowsize(want); ++r)
            ASSERT_EQ(tlmx_val(got, r, c), tlmx_val(want, r, c)) << what << " at " << r << ", " << c;
    EXPECT_EQ(tlmx_hdr(got) != nullptr, tlmx_hdr(want) != nullptr) << what << ": column header";
}

// A result with one matrix out-parameter and a double: all of it, or nothing.
struct Result {
    Mx value, out;
    double number = 0.0;
};
using Run = std::function<Result()>;

// Runs `run` with each allocation failing in turn: a failure leaves no output matrix, a success
// equals the reference run.
void check(const std::string &what, const Run &run)
{
    const Result want = run();
    ASSERT_NE(want.value, nullptr) << what << ": the reference run failed";
    each_allocation_fails(what, [&] {
        const Result got = run();
        return faults::unarmed([&] {
            if (!got.value) {
                EXPECT_EQ(got.out, nullptr) << what << ": output left behind by a failure";
                return false;
            }
            expect_same(got.value.get(), want.value.get(), what);
            if (want.out)
                expect_same(got.out.get(), want.out.get(), what + " (output)");
            EXPECT_EQ(got.number, want.number) << what;
            return true;
        });
    });
}

TEST(AllocationFailure, TapDesigns)
{
    Mx p = columns({pulse(120, 30, 4, 0.1)});
    Mx taps = columns({{0.9, -0.2, 0.1, 0.3, -0.1}});
    check("design with DFE, eq and snrgain", [&] {
        Result r;
        tlmx *eq = nullptr;
        r.value.reset(_tlpda_ffedfelmscoeff4(p.get(), 10, 0, 3, 2, &eq, 2.0, 1, 1, &r.number, 0));
        r.out.reset(eq);
        return r;
    });
    check("symbol-spaced design", [&] {
        Result r;
        tlmx *eq = nullptr;
        r.value.reset(_tlpda_ffedfelmscoeff(p.get(), 10, 0, 3, 1, &eq, 1, 1, &r.number));
        r.out.reset(eq);
        return r;
    });
    check("taps applied", [&] {
        Result r;
        r.value.reset(tlpda_ffedfe_modimp(p.get(), taps.get(), 3, 10, 10));
        return r;
    });
    check("driver weights", [&] {
        Result r;
        r.value.reset(tlpda_coeff2nmoscoeff2(taps.get(), 0.2, 1.0, 0.5));
        return r;
    });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, PulseAnalyses)
{
    const Col y = pulse(120, 30, 4, 0.1);
    Mx p = columns({y}), two = columns({y, pulse(120, 40, 6, 0.1)});
    Col t(300), ty(300);
    for (size_t i = 0; i < t.size(); ++i) {
        t[i] = double(i) * 0.01;
        ty[i] = std::exp(-std::pow((t[i] - 1.0) / 0.2, 2)) -
                0.3 * std::exp(-std::pow((t[i] - 2.0) / 0.2, 2));
    }
    Mx table = columns({t, ty});
    Mx phases = columns({{35, 38}}), spacings = columns({{10, 7}});
    check("cursors", [&] {
        Result r;
        tlmx *first = nullptr;
        r.value.reset(_tlpda_cursors(two.get(), phases.get(), spacings.get(), &first, &r.number,
                                     nullptr));
        r.out.reset(first);
        return r;
    });
    check("eye", [&] { return Result{Mx(tlpda_eye(p.get(), 10, 0)), nullptr}; });
    check("DC eye", [&] {
        Result r;
        r.value.reset(tlpda_eyedc(p.get(), 10, 0, &r.number));
        return r;
    });
    check("eye of a table", [&] {
        return Result{Mx(tlpda_eye_from_pultbl(table.get(), 10, 0.5)), nullptr};
    });
    check("DC eye of a table", [&] {
        Result r;
        r.value.reset(tlpda_eyedc_from_pultbl(table.get(), 10, &r.number, 0.5));
        return r;
    });
    check("ideal equalisation", [&] {
        Result r;
        tlmx *cur = nullptr;
        r.value.reset(tlpda_eqideal(p.get(), 10, 0, 2, 3, &cur));
        r.out.reset(cur);
        return r;
    });
    check("ideal equalisation of a table", [&] {
        Result r;
        tlmx *cur = nullptr;
        r.value.reset(tlpda_eqideal_from_pultbl(table.get(), 10, 0, 2, 2, &cur, 0.5));
        r.out.reset(cur);
        return r;
    });
    check("worst pattern", [&] {
        return Result{Mx(tlpda_worst(two.get(), 10, 0, 2, 0.1)), nullptr};
    });
    check("worst pattern of a table", [&] {
        return Result{Mx(tlpda_worst_from_pultbl(table.get(), 10, 2, 0.5, 0.0)), nullptr};
    });
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
