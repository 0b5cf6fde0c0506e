/* The peak-distortion eye (worst-case opening for every sampling phase over one unit interval)
   and the signed DC eye of pulse columns and resampled pulse tables. */
#include <math.h>

#include "tlguard_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlpda_cxx.h"
#include "tlpda_internal.h"
#include "tltree.h"

using namespace tlpda;

namespace {

const char *const kEyeHeader = "(ui\trmin\trmax\tfmin\tfmax)";

/* A pulse column with its baseline and peak; reads outside the column give the baseline. */
struct Pulse {
    Column y;
    double y0;
    int64_t e;
    int64_t rows() const { return static_cast<int64_t>(y.size()); }
    double at(int64_t i) const { return i >= 0 && i < rows() ? y[static_cast<size_t>(i)] : y0; }
};

/* Column 0 of p with its peak, when p is a pulse of finite samples on which an eye with spu
   samples per unit interval can be drawn: 1 <= spu, and the eye table's rows (2 spu at the
   most) stay within kMaxRows. A unit interval longer than the pulse is drawn, its phases beyond
   the pulse reading the baseline. */
bool pulse(tlmx *p, int64_t spu, Pulse *out)
{
    Peak pk;
    if (!p || spu < 1 || spu > kMaxRows / 2 || !peak(p, 0, &pk))
        return false;
    out->y = tlmxcol::values(p, 0);
    if (!tl::all_finite(out->y))
        return false;
    out->y0 = out->y[0];
    out->e = pk.row;
    return true;
}

/* Sum of |cursor| over the sequence, its main cursor left out. */
double isi(const Pulse &p, const Seq &q)
{
    double sum = 0.0;
    for (int64_t k = 0; k < q.count; ++k)
        if (k != q.main)
            sum += fabs(p.at(q.pos(k)));
    return sum;
}

/* Signed sum of every cursor of the sequence, the main cursor included. */
double cursorsum(const Pulse &p, const Seq &q)
{
    double sum = q.inside() ? 0.0 : p.y0;
    for (int64_t k = 0; k < q.count; ++k)
        sum += p.at(q.pos(k));
    return sum;
}

/* New eye table of n rows with its column header; NULL when memory is short. */
tlmx *neweye(int64_t n)
{
    tl::owned<tlmx> t(tlmx_newlpk(n, 5, 0, nullptr));
    tl::owned<tlTree> hdr(tlTreeReadStr(kEyeHeader));
    if (!t || !hdr || !tlmx_hdrinstall(t.get(), hdr.get()))
        return nullptr;
    hdr.release();
    return t.release();
}

void setrow(tlmx *t, int64_t r, double ui, double rmin, double rmax, double fallmin,
            double fallmax)
{
    const double v[5] = {ui, rmin, rmax, fallmin, fallmax};
    for (int64_t c = 0; c < 5; ++c)
        tlmx_installr(t, r, c, v[c]);
}

tlmx *eye(tlmx *p, int64_t spu, int64_t offset)
{
    Pulse pl;
    int64_t c;
    if (!pulse(p, spu, &pl) || !phase(pl.e, offset, &c))
        return nullptr;
    tl::owned<tlmx> t(neweye(spu + 1));
    if (!t)
        return nullptr;
    const int64_t start = c - spu / 2;
    for (int64_t r = 0; r <= spu; ++r) {
        const int64_t j = start + r;
        const Seq q = sequence(pl.rows(), j, spu);
        const double m = pl.at(j), s = isi(pl, q);
        double rmin = fmin((m + s) / 2, (m - s) / 2);
        const double rmax = fmax((m + s) / 2, (m - s) / 2);
        rmin = m > pl.y0 ? fmax(rmin, pl.y0) : fmin(rmin, pl.y0);
        const double ui = static_cast<double>(j - c) / static_cast<double>(spu);
        setrow(t.get(), r, ui, rmin, rmax, rmin == pl.y0 ? rmin : -rmin, -rmax);
    }
    return t.release();
}

tlmx *eyedc(tlmx *p, int64_t spu, int64_t offset, double *v)
{
    Pulse pl;
    int64_t c;
    if (!pulse(p, spu, &pl) || !phase(pl.e, offset, &c))
        return nullptr;
    tl::owned<tlmx> t(neweye(2 * spu));
    if (!t)
        return nullptr;
    for (int64_t r = 0; r < 2 * spu; ++r) {
        const int64_t j = c - spu + r;
        const double s = cursorsum(pl, sequence(pl.rows(), j, spu));
        const double ui = static_cast<double>(j - c) / static_cast<double>(spu);
        setrow(t.get(), r, ui, s, s, -s, -s);
        if (j == c && v)
            *v = s;
    }
    return t.release();
}

} // namespace

tlmx *tlpda_eye(tlmx *p, int64_t spu, int64_t offset)
{
    return tl::guarded(static_cast<tlmx *>(nullptr), [&] { return eye(p, spu, offset); });
}

tlmx *tlpda_eyedc(tlmx *p, int64_t spu, int64_t offset, double *v)
{
    return tl::guarded(static_cast<tlmx *>(nullptr), [&] { return eyedc(p, spu, offset, v); });
}

tlmx *tlpda_eye_from_pultbl(tlmx *table, int64_t spu, double ui)
{
    tl::owned<tlmx> data(resamppultbl(table, &spu, 0, ui));
    return data ? tlpda_eye(data.get(), spu, 0) : nullptr;
}

tlmx *tlpda_eyedc_from_pultbl(tlmx *table, int64_t spu, double *v, double ui)
{
    tl::owned<tlmx> data(resamppultbl(table, &spu, 0, ui));
    return data ? tlpda_eyedc(data.get(), spu, 0, v) : nullptr;
}
