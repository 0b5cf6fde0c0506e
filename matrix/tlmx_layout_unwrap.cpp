/* Phase unwrapping of magnitude/phase (caph) matrices, and the resampling and extrapolation of
   ri tables through magnitude and unwrapped phase. */
#include "tlmx.h"

#include <cmath>

namespace {

using Owned = tl::owned<tlmx>;

const double kPi = std::acos(-1.0);

/* Adds d to the phase of element (r, c). */
void add_phase(tlmx *m, int64_t r, int64_t c, double d)
{
    if (d == 0.0)
        return;
    const tlcmplx v = _tlmx_peek(m, r, c);
    _tlmx_store(m, r, c, {v.re, v.im + d});
}

/* A real ri table with its axis column, and a row count to make. */
bool ri_table_ok(const tlmx *t, int64_t n)
{
    return t && !t->cmplx && t->cols % 2 == 1 && n > 0;
}

/* Hands `m` to the out when given, else releases it. */
void give(tlmx **out, Owned &m)
{
    if (out)
        *out = m.release();
}

} // namespace

int64_t _tlmx_unwrap(tlmx *m, double tol, int64_t c)
{
    if (!m || !m->cmplx)
        return 0;
    _tlmx_dropcaches(m);
    for (int64_t col = c < 0 ? 0 : c; col < m->cols; ++col) {
        int64_t k = 0; /* turns so far */
        double prev = _tlmx_peek(m, 0, col).im;
        for (int64_t i = 1; i < m->rows; ++i) {
            const double cur = _tlmx_peek(m, i, col).im; /* before this pass */
            add_phase(m, i - 1, col, 2.0 * kPi * static_cast<double>(k));
            if (std::fabs(cur - prev) > tol) {
                if (prev > cur)
                    ++k;
                else if (cur > prev)
                    --k;
            }
            prev = cur;
        }
        add_phase(m, m->rows - 1, col, 2.0 * kPi * static_cast<double>(k));
    }
    return 1;
}

int64_t tlmx_unwrap(tlmx *m, int64_t c)
{
    return _tlmx_unwrap(m, kPi, c);
}

tlmx *_tlmx_unwrap_resample_ri(tlmx *t, int64_t n, tlmx **caph, tlmx **resampled)
{
    if (caph)
        *caph = nullptr;
    if (resampled)
        *resampled = nullptr;
    if (!ri_table_ok(t, n))
        return nullptr;
    Owned c(tlmx_convert_ri2caph(t));
    if (!c)
        return nullptr;
    tlmx_unwrap(c.get(), 1);
    Owned s(tlmx_2r_resample(c.get(), n));
    if (!s)
        return nullptr;
    /* The axis is resampled as the real value it is (its magnitude and phase would lose the
       sign between a negative and a positive axis value). */
    const double step = static_cast<double>(t->rows - 1) / static_cast<double>(n - 1);
    for (int64_t j = 0; j < n; ++j) {
        const double p = static_cast<double>(j) * step;
        const int64_t r = static_cast<int64_t>(p);
        const tlcmplx a = _tlmx_colpredict(t, r, 0, p - static_cast<double>(r));
        _tlmx_store(s.get(), j, 0, {tlcmplx_mag(a), tlcmplx_ph(a)});
    }
    tlmx *out = tlmx_convert_caph2ri(s.get(), 1);
    if (!out)
        return nullptr;
    give(caph, c);
    give(resampled, s);
    return out;
}

tlmx *tlmx_unwrap_resample_ri(tlmx *t, int64_t n)
{
    return _tlmx_unwrap_resample_ri(t, n, nullptr, nullptr);
}
