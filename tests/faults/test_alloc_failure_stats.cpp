// Table filtering, pulse and step responses, the time-domain filter, overlap-add and column
// statistics with each of their allocations failing in turn: a clean failure or a success,
// never a leak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tlfft.h"
#include "tlfilttd.h"
#include "tlmem_fault.h"
#include "tlmx.h"
#include "tlobj_cxx.h"

namespace {

using faults::each_allocation_fails;
using Mx = tl::owned<tlmx>;

// Table of n rows: time i * dt, then `data` columns of a decaying signal.
Mx table(int64_t n, double dt, int64_t data)
{
    // Column 0 is the time, so a table with `data` signals is data + 1 columns wide.
    Mx m(tlmx_newlpk(n, data + 1, 0, nullptr));
    for (int64_t i = 0; i < n; ++i) {
        tlmx_installr(m.get(), i, 0, double(i) * dt);
        // Each column decays at its own rate, 4 * c rows per factor of e, so mixed-up columns
        // would show: at row 8 column 1 holds exp(-2) and column 2 holds exp(-1).
        for (int64_t c = 1; c <= data; ++c)
            tlmx_installr(m.get(), i, c, std::exp(-double(i) / (4.0 * double(c))));
    }
    return m;
}

// Each lambda returns true when its call succeeded and false when it failed cleanly. The inputs
// are built before the sweeps, so the lambdas only read them and every run starts from the same
// data.
TEST(AllocationFailure, TableFilteringAndResponses)
{
    Mx x = table(50, 0.01, 2), h = table(12, 0.025, 2);
    each_allocation_fails("table filter", [&] {
        // The temporary owner frees the result before the lambda returns, so a successful run
        // leaves nothing for the leak check at the end of the test.
        return Mx(tlfft_mxtblfilt(x.get(), h.get(), 1.0)) != nullptr;
    });
    each_allocation_fails("pulse response", [&] {
        tlmx *pulse = nullptr;
        Mx y(_tlfft_mxtblpulresp(x.get(), 8, &pulse, 0.1, 0.02, 0.02, 0.01));
        // The second output is taken over straight after the call, so it is freed however the
        // checks below turn out.
        Mx p(pulse);
        // Both tables come back or neither does; one without the other would be a failure reported
        // only halfway.
        EXPECT_EQ(y == nullptr, p == nullptr);
        return y != nullptr;
    });
    each_allocation_fails("step response", [&] {
        tlmx *summary = nullptr;
        Mx y(tlfft_imp2ramp(x.get(), &summary));
        Mx s(summary);
        EXPECT_EQ(y == nullptr, s == nullptr);
        return y != nullptr;
    });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, TimeDomainFilterLosesNoHistory)
{
    // A recursive filter at half-step sample times: its taps read the histories between and at
    // stored samples, so a sample missing from either history changes later outputs.
    Mx num(tlmx_newlpk(2, 1, 0, nullptr)), den(tlmx_newlpk(2, 1, 0, nullptr));
    tlmx_installr(num.get(), 0, 0, 0.5);
    tlmx_installr(num.get(), 1, 0, 0.3);
    tlmx_installr(den.get(), 0, 0, 1.0);
    tlmx_installr(den.get(), 1, 0, -0.4);
    const int64_t n = 40;
    // Samples are 0.5 apart while 1.0 is passed to tlfilttd_init2 below, so 40 samples run from
    // time 0 to 19.5.
    auto t = [](int64_t i) { return 0.5 * double(i); };
    auto x = [](int64_t i) { return std::sin(0.7 * double(i)) + 0.1 * double(i % 5); };
    auto make = [&] {
        // tlfilttd_y changes the filter's histories, so each run needs a filter of its own; a
        // reused one would begin with the samples of the run before.
        return tl::owned<tlfilttd>(tlfilttd_init2(num.get(), den.get(), 1.0, 0.25));
    };
    // The outputs of a run in which nothing fails, kept as the reference for every later run.
    std::vector<double> whole;
    {
        auto f = make();
        ASSERT_TRUE(f);
        for (int64_t i = 0; i < n; ++i)
            whole.push_back(tlfilttd_y(f.get(), t(i), x(i)));
    }
    // A step that cannot record its sample gives NaN and records nothing: the same step taken
    // again continues the output exactly.
    each_allocation_fails("steps", [&] {
        // The filter is made with the faults off, so the failures fall on the steps and not on the
        // setup.
        auto f = faults::unarmed(make);
        bool clean = true;
        for (int64_t i = 0; i < n; ++i) {
            // The state before the step: both history lengths and the newest input sample, to be
            // compared if the step fails.
            const int64_t xs = _tlxyccount(f->xhist), ys = _tlxyccount(f->yhist);
            tlRBNode *h = nullptr;
            const double last = _tlxycpair_xr(_tlxyclast(f->xhist, &h));
            double y = tlfilttd_y(f.get(), t(i), x(i));
            if (std::isnan(y)) {
                // A failed step marks the run as not clean, but the loop goes on: damage to a
                // history would only show in the outputs that follow.
                clean = false;
                EXPECT_EQ(_tlxyccount(f->xhist), xs) << i;
                EXPECT_EQ(_tlxyccount(f->yhist), ys) << i;
                EXPECT_EQ(_tlxycpair_xr(_tlxyclast(f->xhist, &h)), last) << i;
                // The retry runs with the faults off, so it cannot fail for the same reason, and
                // its output takes the place of the NaN in the comparison below.
                y = faults::unarmed([&] { return tlfilttd_y(f.get(), t(i), x(i)); });
            }
            // The comparison is exact, because a retried step must do the same arithmetic on the
            // same stored samples as the reference run.
            EXPECT_EQ(y, whole[size_t(i)]) << i;
        }
        return clean;
    });
    // The table helpers give none or every output.
    Mx tbl(tlmx_newlpk(n, 3, 0, nullptr));
    for (int64_t i = 0; i < n; ++i) {
        tlmx_installr(tbl.get(), i, 0, t(i));
        tlmx_installr(tbl.get(), i, 1, x(i));
        // The second signal is the first one taken three rows ahead, so the two columns differ and
        // a column filtered with the other's history would be noticed.
        tlmx_installr(tbl.get(), i, 2, x(i + 3));
    }
    Mx all(tlfilttd_ymx(tbl.get(), num.get(), den.get(), 1.0));
    ASSERT_TRUE(all);
    each_allocation_fails("table", [&] {
        Mx y(tlfilttd_ymx(tbl.get(), num.get(), den.get(), 1.0));
        // No table at all is the clean failure. Once a table comes back, every cell of it, the
        // time column included, must equal the reference.
        if (!y)
            return false;
        for (int64_t i = 0; i < n; ++i)
            for (int64_t c = 0; c < 3; ++c)
                EXPECT_EQ(tlmx_val(y.get(), i, c), tlmx_val(all.get(), i, c)) << i << " " << c;
        return true;
    });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, OverlapAdd)
{
    Mx h = table(20, 1, 1), x = table(30, 1, 1);
    each_allocation_fails("two blocks", [&] {
        // The setup gets the address of L, so L is set anew in each run and does not depend on
        // what an earlier call left in it.
        int64_t L = 30;
        tl::owned<fftovradd> f(_tlmxfft_filtoveraddsetup(h.get(), &L));
        // Each stage runs only if the one before it succeeded, so a null setup is never passed on.
        // The second block goes through the same `f`, and so works on the state the first one
        // left.
        Mx a(f ? _tlmxfft_filtovradd(f.get(), x.get()) : nullptr);
        Mx b(a ? _tlmxfft_filtovradd(f.get(), x.get()) : nullptr);
        return b != nullptr;
    });
    each_allocation_fails("steady state", [&] {
        return Mx(_tlmxfft_dcout(h.get(), h.get())) != nullptr;
    });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, ColumnStatistics)
{
    Mx m = table(25, 0.1, 2);
    each_allocation_fails("spread", [&] {
        tlmx *dev = nullptr;
        Mx sd(tlmx_sd(m.get(), &dev));
        Mx d(dev);
        EXPECT_EQ(sd == nullptr, d == nullptr);
        return sd != nullptr;
    });
    each_allocation_fails("median", [&] { return Mx(tlmx_median(m.get())) != nullptr; });
    each_allocation_fails("norm", [&] {
        tlmx *out = nullptr;
        Mx n(_tlmx_norm(m.get(), 2, 20, &out));
        Mx o(out);
        // Unlike the other calls with two outputs, this one is not held to both or neither: the
        // run counts as a success only with both, and a lone output is still freed by its owner.
        return n != nullptr && o != nullptr;
    });
    each_allocation_fails("histogram", [&] { return Mx(tlmx_histw(m.get(), nullptr)) != nullptr; });
    each_allocation_fails("rating", [&] { return Mx(tlmx_errormx(m.get(), m.get())) != nullptr; });
    each_allocation_fails("range", [&] {
        tlmx *range = nullptr;
        Mx n(tlmx_lohinormalize1(m.get(), &range));
        Mx r(range);
        EXPECT_EQ(n == nullptr, r == nullptr);
        return n != nullptr;
    });
    each_allocation_fails("grown vector", [&] { return Mx(tlmx_mkvec(0, 1, 40, 1)) != nullptr; });
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
