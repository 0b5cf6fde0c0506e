/* The transmitter's tap limits and bit columns, the normalisation of the taps' magnitudes, their
   quantisation into hardware codes, and the scaling and output of DFE taps. */
#include "ZORBIK_Tx_internal.h"

#include <math.h>

#include "tlobj_cxx.h"
#include "tlpda.h"
#include "tlpda_cxx.h"
#include "tlstrm.h"

namespace {

/* Entries of this magnitude separate limits from bit values in a combined column. */
const double kSeparator = 100.0;

/* A value within this relative distance of an integer is that integer: a quantised tap divided
   by its step lands a few rounding errors away from its code. */
const double kOnGrid = 1e-12;

/* Levels per limit of a tap quantised with q bits. */
double levels(double q, int64_t dec)
{
    return trunc(dec ? q : pow(2.0, q) - 1.0);
}

/* The code of a tap: a = tap / limit * lv rounded to the nearest integer, exact halves down,
   a negative a truncated toward zero; an a on the grid is its integer. False when a is not
   finite. */
bool tapcode(double tap, double limit, double lv, double *k)
{
    const double a = tap / limit * lv;
    if (!isfinite(a))
        return false;
    const double n = nearbyint(a);
    if (fabs(a - n) <= kOnGrid * fmax(1.0, fabs(a))) {
        *k = n + 0.0;
        return true;
    }
    const double t = trunc(a);
    *k = (a - t > 0.5 ? t + 1.0 : t) + 0.0;
    return true;
}

/* New one-column matrix of `rows` zeros; NULL when memory is short. */
tlmx *zeros(int64_t rows)
{
    return tlmx_newlpk(rows, 1, 0, nullptr);
}

/* Replaces the first limit of -1 or less by 1 - (sum of the other limits' magnitudes). */
void derivelimit(tlmx *limits)
{
    const int64_t rows = tlmx_rowsize(limits);
    for (int64_t i = 0; i < rows; ++i) {
        if (!(tlmx_val(limits, i, 0) <= -1.0))
            continue;
        double others = 0.0;
        for (int64_t j = 0; j < rows; ++j)
            if (j != i)
                others += fabs(tlmx_val(limits, j, 0));
        tlmx_installr(limits, i, 0, 1.0 - others);
        return;
    }
}

} // namespace

tlmx *lffe2lffeqffe(tlmx *combined, tlmx **qffe, double fill)
{
    if (qffe)
        *qffe = nullptr;
    if (!combined)
        return nullptr;
    const int64_t n = tlmx_rowsize(combined);
    int64_t sep = n, nbits = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (fabs(tlmx_val(combined, i, 0)) != kSeparator)
            nbits += sep < i;
        else if (sep == n)
            sep = i;
    }
    const int64_t nlimits = sep > 0 ? sep : 1;
    tl::owned<tlmx> limits(zeros(nlimits));
    if (!limits)
        return nullptr;
    for (int64_t i = 0; i < sep; ++i)
        tlmx_installr(limits.get(), i, 0, tlmx_val(combined, i, 0));
    if (qffe && sep < n) {
        const int64_t written = nbits > 0 ? nbits : 1;
        tl::owned<tlmx> bits(zeros(written > nlimits ? written : nlimits));
        if (!bits)
            return nullptr;
        int64_t row = 0;
        for (int64_t i = sep + 1; i < n; ++i) {
            const double v = tlmx_val(combined, i, 0);
            if (fabs(v) != kSeparator)
                tlmx_installr(bits.get(), row++, 0, v);
        }
        for (int64_t i = written; i < nlimits; ++i)
            tlmx_installr(bits.get(), i, 0, fill);
        *qffe = bits.release();
    }
    derivelimit(limits.get());
    return limits.release();
}

tlmx *lffe2lffeqffestd(tlmx *combined, tlmx *defbits, tlmx **qffe, double fill)
{
    if (!qffe)
        return nullptr;
    *qffe = nullptr;
    if (!combined)
        return nullptr;
    tlmx *bits = nullptr;
    tl::owned<tlmx> limits(lffe2lffeqffe(combined, &bits, fill));
    tl::owned<tlmx> ownbits(bits);
    if (!limits)
        return nullptr;
    if (!ownbits) {
        const int64_t rows = tlmx_rowsize(limits.get()), given = tlmx_rowsize(defbits);
        ownbits.reset(zeros(rows));
        if (!ownbits)
            return nullptr;
        for (int64_t i = 0; i < rows; ++i)
            tlmx_installr(ownbits.get(), i, 0, i < given ? trunc(tlmx_val(defbits, i, 0)) : fill);
    }
    *qffe = ownbits.release();
    return limits.release();
}

void normlffein(tlmx *limits)
{
    tlpda::Peak p;
    /* A largest limit of 0 (or not finite) cannot divide: the column stays as it is. */
    if (!tlpda::peak(limits, 0, &p) || p.value == 0.0 || !isfinite(p.value))
        return;
    const int64_t rows = tlmx_rowsize(limits);
    for (int64_t i = 0; i < rows; ++i)
        tlmx_installr(limits, i, 0, tlmx_val(limits, i, 0) / p.value);
}

int64_t sumlmtcoeff(tlmx *taps, tlParam *)
{
    const int64_t rows = tlmx_rowsize(taps);
    double sum = 0.0;
    for (int64_t i = 0; i < rows; ++i)
        sum += fabs(tlmx_val(taps, i, 0));
    if (!(sum > 0.0) || !isfinite(sum))
        return 0;
    const double f = 1.0 / sum;
    if (!isfinite(f)) /* magnitudes so small (subnormal) that 1 / sum overflows */
        return 0;
    for (int64_t i = 0; i < rows; ++i)
        tlmx_installr(taps, i, 0, tlmx_val(taps, i, 0) * f);
    return 1;
}

void quantize(tlmx *qffe, tlmx *lffe, tlmx *taps, int64_t dec)
{
    const int64_t rows = tlmx_rowsize(taps);
    for (int64_t i = 0; i < rows; ++i) {
        const double q = tlmx_val(qffe, i, 0);
        if (!(q > 0.0))
            continue;
        const double lv = levels(q, dec), limit = tlmx_val(lffe, i, 0);
        double k;
        if (!tapcode(tlmx_val(taps, i, 0), limit, lv, &k))
            continue;
        const double tap = k * limit / lv + 0.0; /* code 0 under a negative limit: 0, not -0 */
        if (isfinite(tap))
            tlmx_installr(taps, i, 0, tap);
    }
}

tlmx *getqcoeff(tlmx *taps, tlmx *qffe, tlmx *lffe, int64_t dec)
{
    if (!taps || !qffe || !lffe)
        return nullptr;
    const int64_t rows = tlmx_rowsize(taps);
    tl::owned<tlmx> codes(zeros(rows));
    if (!codes)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        const double tap = tlmx_val(taps, i, 0), limit = tlmx_val(lffe, i, 0),
                     q = tlmx_val(qffe, i, 0);
        /* No code stands for a tap, limit or bit count that is not a number: 0 is a valid code. */
        if (!isfinite(tap) || !isfinite(limit) || !isfinite(q))
            return nullptr;
        double k;
        if (tapcode(tap, limit, levels(q, dec), &k))
            tlmx_installr(codes.get(), i, 0, k);
    }
    return codes.release();
}

void scaledfe(tlmx *dfe, tlmx *ffe)
{
    /* The peak is found here without allocating, so the scaling cannot be skipped silently. */
    const int64_t rows = tlmx_rowsize(ffe);
    if (!dfe || rows < 1)
        return;
    double lo = tlmx_val(ffe, 0, 0), hi = lo;
    for (int64_t i = 1; i < rows; ++i) {
        lo = fmin(lo, tlmx_val(ffe, i, 0));
        hi = fmax(hi, tlmx_val(ffe, i, 0));
    }
    tlmx_scalmulr(dfe, fabs(lo) > fabs(hi) ? fabs(lo) : fabs(hi));
}

int64_t printndfe(tlmx *dfe, tlParam *params)
{
    const char *path = tl::ami_path(params, "ndfeout");
    if (!dfe || !path)
        return 1;
    return tl::ami_write_file(path, tlmx_printhdr(dfe, 1)) == 1 ? 1 : 0;
}

int64_t amitx_finishtaps(tlmx *lffe, tlmx *qffe, tlmx *taps, tlmx *dfe, int64_t dec)
{
    if (!taps)
        return 0;
    tlpda_lffelmtcoeff(lffe, taps);
    if (!sumlmtcoeff(taps, nullptr))
        return 0;
    tlpda_lffelmtcoeff(lffe, taps);
    quantize(qffe, lffe, taps, dec);
    scaledfe(dfe, taps);
    return 1;
}
