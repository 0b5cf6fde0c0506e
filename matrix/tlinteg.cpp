/* Trapezoid stages and Simpson integration. */
#include "tlinteg.h"

#include <cmath>
#include <limits>

namespace {

constexpr int64_t kMaxStage = 64;       /* 2^(n-2) midpoints must fit in an unsigned 64 bits */
constexpr int64_t kDefaultLimit = 20;
constexpr int64_t kMaxLimit = 30;       /* 2^29 points at the last stage */
constexpr int64_t kFirstTest = 6;       /* no convergence test before this stage */

} // namespace

double tlinteg_trapz(tlinteg_fn f, double a, double b, int64_t n, double s, void *data)
{
    if (!f || n < 1 || n > kMaxStage)
        return std::numeric_limits<double>::quiet_NaN();
    if (n == 1)
        return 0.5 * (b - a) * (f(a, data) + f(b, data));
    // Stage 1 has already returned, so the shift count is 0 to 62.
    const uint64_t k = uint64_t{1} << (n - 2);
    const double kd = static_cast<double>(k);
    const double d = (b - a) / kd;
    double sum = 0.0;
    // Stage 3 over 0..1 has d = 0.5 and samples 0.25 and 0.75, the points stage 2 left out.
    for (uint64_t i = 0; i < k; ++i)
        sum += f(a + (static_cast<double>(i) + 0.5) * d, data);
    // Averaging the old trapezoid value with the midpoint rule on the same intervals gives the
    // trapezoid value at half the spacing.
    return 0.5 * (s + (b - a) * sum / kd);
}

double _tlinteg_simp(tlinteg_fn f, double a, double b, void *data, int64_t limit, int64_t *steps)
{
    if (steps)
        *steps = 0;
    if (!f)
        return std::numeric_limits<double>::quiet_NaN();
    if (limit <= 0)
        limit = kDefaultLimit;
    if (limit > kMaxLimit)
        limit = kMaxLimit;
    double os = -1e30, ost = -1e30, st = 0.0, s = 0.0;
    for (int64_t j = 1; j <= limit; ++j) {
        st = tlinteg_trapz(f, a, b, j, st, data);
        // Cancels the leading trapezoid error: x*x over 0..1 gives 0.5, then 0.375, so (1.5 - 0.5)
        // / 3 = 1/3.
        s = (4.0 * st - ost) / 3.0;
        // The strict relative test cannot hold when os is 0, so a zero integral needs its own
        // clause.
        if (j >= kFirstTest && (std::fabs(s - os) < 1e-6 * std::fabs(os) || (s == 0.0 && os == 0.0))) {
            if (steps)
                *steps = j;
            return s;
        }
        os = s;
        ost = st;
    }
    return s;
}
