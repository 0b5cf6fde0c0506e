/* Evenly and logarithmically spaced vectors. */
#include "tlmx.h"

#include <math.h>

#include "tlobj_cxx.h"
#include "tlspctof.h"

namespace {

/* Longest vector these operations make: a count beyond it is refused, not allocated. */
constexpr int64_t kMaxVector = int64_t(1) << 24;

/* Values when the count asks for none. */
constexpr int64_t kLinspaceDefault = 50;
constexpr int64_t kDecadesDefault = 10;

/* Every value x of the column replaced by 10^x. */
void exp10_column(tlmx *v)
{
    double *a = _tlmx_colvec(v, 0);
    for (int64_t i = 0; i < v->rows; ++i)
        a[i] = pow(10.0, a[i]);
}

} // namespace

tlmx *tlmx_linspace(double a, double b, int64_t n)
{
    if (n <= 1)
        n = kLinspaceDefault;
    if (n > kMaxVector)
        return nullptr;
    tlmx *out = tlmx_newlpk(n, 1, 0, nullptr);
    if (!out)
        return nullptr;
    /* Accumulated: the last value carries the rounding of the additions. */
    const double step = (b - a) / double(n - 1);
    double *v = _tlmx_colvec(out, 0);
    double x = a;
    for (int64_t i = 0; i < n; ++i, x += step)
        v[i] = x;
    return out;
}

tlmx *tlmx_logspace(double a, double b, int64_t n)
{
    tlmx *out = tlmx_linspace(a, b, n);
    if (out)
        exp10_column(out);
    return out;
}

tlmx *tlmx_decspace(double a, double b, double d)
{
    if (d <= 0.0)
        d = 10.0;
    int64_t count = 0;
    if (!tldbl2i64(fabs(b - a) / (1.0 / d), 0, kMaxVector, &count))
        return nullptr;
    if (count <= 1)
        count = kDecadesDefault;
    return tlmx_logspace(a, b, count);
}

tlmx *tlmx_mkvec(double a, double b, int64_t n, int64_t centred)
{
    if (n > kMaxVector)
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(1, 1, 0, nullptr));
    if (!out)
        return nullptr;
    const double e = (b - a) / double(n);
    const double mid = (a + b) / 2.0;
    const int64_t half = n / 2;
    /* Built by growth: a vector of more than one value ends in table storage. */
    for (int64_t i = 0; i < n; ++i) {
        const double v = centred ? mid + double(i - half) * e : a + double(i) * e;
        if (!tlmx_installr(out.get(), i, 0, v))
            return nullptr;
    }
    return out.release();
}
