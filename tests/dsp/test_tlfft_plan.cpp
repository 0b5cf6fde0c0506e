#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pyoracle.h"
#include "tlfft.h"
#include "tlfft_internal.h"
#include "tlmem.h"
#include "tlmem_internal.h"
#include "tlzfft.h"
#include "tlzfft_internal.h"

namespace {

using Plan = std::unique_ptr<zdfft_plan, decltype(&zdfft_destroy_plan)>;

Plan complex_plan(int64_t n) { return Plan(zfft_create_plan(n), &zdfft_destroy_plan); }
Plan real_plan(int64_t n) { return Plan(dfft_create_plan(n), &zdfft_destroy_plan); }

/* A 64-byte aligned buffer, used at offset 0 or shifted by one double so that both the direct
   and the copying execution paths run. */
struct Buffer {
    std::unique_ptr<double, decltype(&std::free)> mem;
    double *p;
    Buffer(size_t count, size_t shift)
        : mem(static_cast<double *>(std::aligned_alloc(64, ((count + shift) * 8 + 63) / 64 * 64)),
              &std::free),
          p(mem.get() + shift)
    {
    }
};

/* Rounding of an n-point FFT grows like log2(n) times the largest magnitude involved. */
void expect_close(const double *got, const std::vector<double> &want, int64_t n, const char *what)
{
    const double tol = 2 * 2.2e-16 * std::log2(2.0 * n) * std::max(1.0, oracle::peak(want));
    double worst = 0;
    for (size_t i = 0; i < want.size(); ++i)
        worst = std::max(worst, std::fabs(got[i] - want[i]));
    EXPECT_LE(worst, tol) << what << " n=" << n;
}

struct OracleCase {
    int64_t n;
    std::vector<double> x, rfft, irfft, z, fft, ifft;
};

/* Random inputs and their transforms from scipy.fftpack (FFTPACK's real packing) and numpy.fft,
   backward transforms unscaled. */
std::vector<OracleCase> oracle_cases()
{
    const std::vector<int64_t> sizes = {1, 2, 3, 5, 8, 12, 97, 1024, 65536};
    std::ostringstream py;
    py << "rng = np.random.default_rng(7)\n"
          "def out(a): print(' '.join(repr(float(v)) for v in a))\n"
          "def inter(c): return np.column_stack([c.real, c.imag]).ravel()\n"
          "for n in [";
    for (int64_t n : sizes)
        py << n << ",";
    py << "]:\n"
          "    x = rng.standard_normal(n)\n"
          "    z = rng.standard_normal(n) + 1j * rng.standard_normal(n)\n"
          "    out(x); out(scipy.fftpack.rfft(x)); out(scipy.fftpack.irfft(x) * n)\n"
          "    out(inter(z)); out(inter(np.fft.fft(z))); out(inter(np.fft.ifft(z) * n))\n";
    oracle::Numbers v(oracle::run(py.str()));
    std::vector<OracleCase> cases;
    auto take = [&](int64_t count) { return v.take(static_cast<size_t>(count)); };
    for (int64_t n : sizes) {
        OracleCase c{n, {}, {}, {}, {}, {}, {}};
        c.x = take(n);
        c.rfft = take(n);
        c.irfft = take(n);
        c.z = take(2 * n);
        c.fft = take(2 * n);
        c.ifft = take(2 * n);
        cases.push_back(std::move(c));
    }
    EXPECT_EQ(v.left(), 0);
    return cases;
}

const std::vector<OracleCase> &cases()
{
    static const std::vector<OracleCase> all = oracle_cases();
    return all;
}

/* Each transform in place and through zdfft2, on aligned and misaligned arrays. */
TEST(FftPlan, MatchesScipyAndNumpy)
{
    for (const OracleCase &c : cases()) {
        ASSERT_EQ(c.ifft.size(), size_t(2 * c.n));
        Plan rp = real_plan(c.n), cp = complex_plan(c.n);
        ASSERT_TRUE(rp && cp);
        for (size_t shift : {0, 1}) {
            struct Run {
                zdfft_plan *plan;
                const std::vector<double> &in, &want;
                int dir;
                const char *what;
            } runs[] = {
                {rp.get(), c.x, c.rfft, 1, "real forward"},
                {rp.get(), c.x, c.irfft, -1, "real backward"},
                {cp.get(), c.z, c.fft, 1, "complex forward"},
                {cp.get(), c.z, c.ifft, -1, "complex backward"},
            };
            for (const Run &r : runs) {
                const size_t len = r.in.size();
                Buffer a(len, shift), src(len, 1 - shift);
                std::copy(r.in.begin(), r.in.end(), a.p);
                zdfft(r.plan, a.p, r.dir);
                expect_close(a.p, r.want, c.n, r.what);

                std::copy(r.in.begin(), r.in.end(), src.p);
                Buffer dst(len, shift);
                zdfft2(r.plan, src.p, dst.p, r.dir);
                expect_close(dst.p, r.want, c.n, r.what);
                EXPECT_TRUE(std::equal(r.in.begin(), r.in.end(), src.p)) << "source changed";
            }
        }
    }
}

TEST(FftPlan, ForwardThenBackwardScalesByN)
{
    for (const OracleCase &c : cases()) {
        Plan rp = real_plan(c.n), cp = complex_plan(c.n);
        for (auto [plan, in] : {std::pair{rp.get(), &c.x}, std::pair{cp.get(), &c.z}}) {
            std::vector<double> a = *in, want = *in;
            for (double &w : want)
                w *= double(c.n);
            zdfft(plan, a.data(), 1);
            zdfft(plan, a.data(), -1);
            expect_close(a.data(), want, c.n, plan->iscmplx ? "complex" : "real");
        }
    }
}

TEST(FftPlan, EightOnesAndDirectionZeroIsBackward)
{
    Plan rp = real_plan(8);
    std::vector<double> a(8, 1.0);
    zdfft(rp.get(), a.data(), 1);
    EXPECT_EQ(a, std::vector<double>({8, 0, 0, 0, 0, 0, 0, 0}));
    zdfft(rp.get(), a.data(), 0);
    EXPECT_EQ(a, std::vector<double>(8, 8.0));

    // The imaginary parts of X0 and X(n/2) have no slot in the packing; complex direction 0
    // turns the same way as -1.
    Plan cp = complex_plan(4);
    std::vector<double> z = {1, 0, 0, 1, 0, 0, 0, 0}, w = z;
    zdfft(cp.get(), z.data(), 0);
    zdfft(cp.get(), w.data(), -1);
    EXPECT_EQ(z, w);
    EXPECT_EQ(z, std::vector<double>({1, 1, 0, 0, 1, -1, 2, 0}));
}

TEST(FftPlan, RecordAndRefusals)
{
    Plan c = complex_plan(10), r = real_plan(10);
    EXPECT_EQ(c->n, 10);
    EXPECT_EQ(c->lensave, 56);
    EXPECT_EQ(c->iscmplx, 1);
    EXPECT_EQ(r->lensave, 36);
    EXPECT_EQ(r->iscmplx, 0);

    for (int64_t n : {int64_t(0), int64_t(-3), int64_t(INT_MAX) + 1}) {
        EXPECT_EQ(zfft_create_plan(n), nullptr) << n;
        EXPECT_EQ(dfft_create_plan(n), nullptr) << n;
    }

    // Null arguments change nothing.
    std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, b(10, -1.0);
    zdfft(nullptr, a.data(), 1);
    zdfft2(nullptr, a.data(), b.data(), 1);
    zdfft2(r.get(), a.data(), nullptr, 1);
    zdfft2(r.get(), nullptr, b.data(), 1);
    zdfft(r.get(), nullptr, 1);
    EXPECT_EQ(a, std::vector<double>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(b, std::vector<double>(10, -1.0));
    zdfft_destroy_plan(nullptr);
}

// The plan cache keeps a thread's four most recently used plans of a kind: a size asked for
// again allocates nothing until four other sizes have pushed it out. A plan's making is seen
// through the allocation countdown (nothing fails: the countdown is far away).
TEST(FftPlan, CacheKeepsTheFourMostRecentSizes)
{
    constexpr int64_t kFar = 1000000;
    auto allocates = [](int64_t n) {
        tlmem_failafter(kFar);
        double *work = nullptr;
        const bool made = tlfft_cachedplan(n, 0, &work) != nullptr && work != nullptr;
        const bool allocated = tlmem_failleft() != kFar;
        tlmem_failafter(0);
        EXPECT_TRUE(made) << n;
        return allocated;
    };
    for (int64_t n : {1001, 1003, 1005, 1007})
        allocates(n);
    EXPECT_FALSE(allocates(1001)); // a hit: now the most recent
    EXPECT_TRUE(allocates(1009));  // pushes out 1003, the least recent
    for (int64_t n : {1001, 1005, 1007, 1009})
        EXPECT_FALSE(allocates(n)) << n;
    EXPECT_TRUE(allocates(1003));
    // The complex plans are kept apart: a complex plan of a cached real size is made anew.
    tlmem_failafter(kFar);
    EXPECT_NE(tlfft_cachedplan(1001, 1, nullptr), nullptr);
    EXPECT_NE(tlmem_failleft(), kFar);
    tlmem_failafter(0);
}

/* Plans of one kind and size share FFTW's plans (made once per process), each with a workspace of
   its own: a plan keeps transforming exactly after another of its size is released. */
TEST(FftPlan, PlansOfOneSizeShareTheirEngines)
{
    for (int64_t n : {1000, 4096}) {
        Plan first = real_plan(n), second = real_plan(n), other = complex_plan(n);
        ASSERT_TRUE(first && second && other);
        EXPECT_EQ(first->fwd, second->fwd);
        EXPECT_EQ(first->bwd, second->bwd);
        EXPECT_NE(first->wsave, second->wsave);
        EXPECT_NE(first->fwd, other->fwd);
        std::vector<double> x(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            x[size_t(i)] = std::cos(0.3 * double(i % 31)) + 0.01 * double(i % 7);
        std::vector<double> before = x, after = x;
        zdfft(second.get(), before.data(), 1);
        first.reset();
        zdfft(second.get(), after.data(), 1);
        EXPECT_EQ(after, before) << n;
    }
}

/* Plans of more sizes than are kept idle, each released before the next is made: the engines
   beyond the idle ones are destroyed, and a size made again transforms as the first time. */
TEST(FftPlan, EnginesBeyondTheIdleOnesAreDestroyedAndMadeAgain)
{
    auto transform = [](int64_t n) {
        std::vector<double> x(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            x[size_t(i)] = std::sin(0.7 * double(i)) + 0.5;
        Plan p = real_plan(n);
        EXPECT_TRUE(p);
        if (p)
            zdfft(p.get(), x.data(), 1);
        return x;
    };
    const std::vector<double> first = transform(4001);
    for (int64_t n = 3000; n < 3100; ++n)
        transform(n);
    EXPECT_EQ(transform(4001), first);
}

// ---- Engines made and wisdom imported, counted over sequences of plans ----------------------

enum class Op {
    Hold,           // plan each size and keep the plan
    Release,        // release a held plan of each size
    PlanAndRelease, // plan each size and release it at once
};
enum Kind { Real = 0, Complex = 1 };

// One step on the sizes first .. first + count - 1, and the changes it makes to the counts.
struct Step {
    Op op;
    Kind kind;
    int64_t first, count;
    int64_t made, imports;
};

struct Sequence {
    const char *name;
    std::vector<Step> steps;
};

// Of the real sizes below, the built wisdom lists exactly these.
constexpr int64_t kListed[] = {250, 1024, 4096};

const std::vector<Sequence> &sequences()
{
    constexpr int64_t kIdle = TLZFFT_IDLE_ENGINES, kBeyond = kIdle + 1;
    static const std::vector<Sequence> all = {
        {"a released size is planned again from its idle engine",
         {{Op::PlanAndRelease, Real, 3001, 1, 1, 0},
          {Op::PlanAndRelease, Real, 3001, 1, 0, 0},
          {Op::Hold, Real, 3001, 1, 0, 0},
          {Op::Hold, Real, 3001, 1, 0, 0},
          {Op::Release, Real, 3001, 1, 0, 0},
          {Op::Release, Real, 3001, 1, 0, 0},
          {Op::Hold, Real, 3001, 1, 0, 0}}},
        {"complex and real plans of one size are different engines",
         {{Op::Hold, Complex, 3003, 1, 1, 0},
          {Op::Hold, Real, 3003, 1, 1, 0},
          {Op::PlanAndRelease, Complex, 3003, 1, 0, 0},
          {Op::PlanAndRelease, Real, 3003, 1, 0, 0}}},
        // Whichever engine goes, exactly one of the sizes released has to be made again.
        {"engines released beyond the idle ones are destroyed",
         {{Op::PlanAndRelease, Real, 5000, kBeyond, kBeyond, 0},
          {Op::Hold, Real, 5000, kBeyond, 1, 0}}},
        {"idle engines planned again give their places back",
         {{Op::PlanAndRelease, Real, 6000, kIdle, kIdle, 0},
          {Op::Hold, Real, 6000, kIdle, 0, 0},
          {Op::Release, Real, 6000, kIdle, 0, 0},
          {Op::Hold, Real, 6000, kIdle, 0, 0}}},
        {"unlisted real sizes and complex plans import no wisdom",
         {{Op::Hold, Real, 3, 1, 1, 0},
          {Op::Hold, Real, 1500, 1, 1, 0},
          {Op::Hold, Complex, 1024, 1, 1, 0},
          {Op::Hold, Complex, 250, 1, 1, 0}}},
        {"the first real plan of a listed size imports the wisdom, once per process",
         {{Op::Hold, Real, 1500, 1, 1, 0},
          {Op::Hold, Complex, 1024, 1, 1, 0},
          {Op::Hold, Real, 1024, 1, 1, 1},
          {Op::Hold, Real, 4096, 1, 1, 0},
          {Op::Release, Real, 1024, 1, 0, 0},
          {Op::PlanAndRelease, Real, 1024, 1, 0, 0},
          {Op::Hold, Real, 250, 1, 1, 0}}},
    };
    return all;
}

bool built_wisdom_lists(int64_t n)
{
    for (const int64_t *size = tlzfft_built_sizes; *size; ++size)
        if (*size == n)
            return true;
    return false;
}

// Applies one step; false when a plan cannot be made or no held plan is there to release.
bool apply(const Step &step, std::vector<Plan> &held)
{
    bool ok = true;
    for (int64_t n = step.first; n < step.first + step.count; ++n) {
        auto make = [&] { return step.kind == Complex ? complex_plan(n) : real_plan(n); };
        if (step.op == Op::Hold) {
            held.push_back(make());
            ok = ok && held.back() != nullptr;
        } else if (step.op == Op::PlanAndRelease) {
            const bool made = make() != nullptr;
            ok = ok && made;
        } else {
            auto at = std::find_if(held.begin(), held.end(), [&](const Plan &p) {
                return p && p->n == n && p->iscmplx == uint8_t(step.kind);
            });
            ok = ok && at != held.end();
            if (at != held.end())
                held.erase(at);
        }
    }
    return ok;
}

// Runs the sequence from the counts of a fresh process and exits with 0 when every step changed
// them as stated; each step that did not is named on stderr.
[[noreturn]] void run_counted(const Sequence &seq)
{
    int wrong = 0;
    {
        const tlzfft_counts start = tlzfft_counters();
        if (start.engines_made != 0 || start.wisdom_imports != 0) {
            std::fprintf(stderr, "not a fresh process: %lld engines made, %lld imports\n",
                         (long long)start.engines_made, (long long)start.wisdom_imports);
            std::exit(2);
        }
        std::vector<Plan> held;
        for (size_t i = 0; i < seq.steps.size(); ++i) {
            const Step &step = seq.steps[i];
            const tlzfft_counts before = tlzfft_counters();
            const bool ok = apply(step, held);
            const tlzfft_counts after = tlzfft_counters();
            const int64_t made = after.engines_made - before.engines_made;
            const int64_t imports = after.wisdom_imports - before.wisdom_imports;
            if (!ok || made != step.made || imports != step.imports) {
                std::fprintf(stderr,
                             "%s, step %zu: %s%lld engines made (want %lld), %lld wisdom imports "
                             "(want %lld)\n",
                             seq.name, i, ok ? "" : "plan missing, ", (long long)made,
                             (long long)step.made, (long long)imports, (long long)step.imports);
                ++wrong;
            }
        }
    }
    std::exit(wrong == 0 ? 0 : 1);
}

// The layer's engines, idle engines and wisdom are the process's, so each sequence runs in a
// fresh process (this program run again for this test, not a fork of this process): its counts
// then owe nothing to the tests run before it.
TEST(FftPlan, SequencesMakeEnginesAndImportWisdomAsStated)
{
    for (const Sequence &seq : sequences()) {
        for (const Step &step : seq.steps) {
            for (int64_t n = step.first; step.kind == Real && n < step.first + step.count; ++n) {
                const bool listed = std::count(std::begin(kListed), std::end(kListed), n) == 1;
                ASSERT_EQ(built_wisdom_lists(n), listed) << n;
            }
        }
    }

    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Sequence &seq : sequences()) {
        EXPECT_EXIT(run_counted(seq), testing::ExitedWithCode(0), "") << seq.name;
    }
    GTEST_FLAG_SET(death_test_style, style);
}

/* Plans made, run and released on several threads at once give the single-thread results. */
TEST(FftPlan, ConcurrentPlansAgree)
{
    const std::vector<int64_t> sizes = {64, 96, 1000, 4096};
    auto work = [&](std::vector<std::vector<double>> &out) {
        for (int64_t n : sizes) {
            std::vector<double> a(2 * n);
            for (int64_t i = 0; i < 2 * n; ++i)
                a[i] = std::sin(0.1 * double(i * i % 97));
            Plan cp = complex_plan(n), rp = real_plan(n);
            zdfft(cp.get(), a.data(), 1);
            zdfft(rp.get(), a.data(), -1);
            out.push_back(a);
        }
    };
    std::vector<std::vector<double>> ref;
    work(ref);
    std::vector<std::vector<std::vector<double>>> got(6);
    std::vector<std::thread> threads;
    for (auto &g : got)
        threads.emplace_back([&work, &g] {
            for (int rep = 0; rep < 5; ++rep) {
                g.clear();
                work(g);
            }
        });
    for (auto &t : threads)
        t.join();
    for (auto &g : got)
        EXPECT_EQ(g, ref);
}

} // namespace
