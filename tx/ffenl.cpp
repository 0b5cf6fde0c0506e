/* FFE refinement. Built without floating-point contraction (cmake/models.cmake): the search
   compares objectives for exact ties, so every operation must round the same way everywhere. */
#include "ffenl.h"

#include <math.h>
#include <string.h>

#include "ZORBIK_Tx.h"
#include "amifilt.h"
#include "amifilt_cxx.h"
#include "tlmem.h"
#include "tlmx_cxx.h"
#include "tlnumeric_cxx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlpda.h"
#include "tlpda_cxx.h"
#include "tlsnr.h"
#include "tlsnr_cxx.h"
#include "tlspctof.h"

namespace {

using Rnd = tl::owned<tlrndobj>;

const double kJacobianDelta = 1e-6;
const int64_t kSweeps = 20;
const int64_t kStarts = 2;

/* The fixed inputs of the objective, and where it works. */
struct Objective {
    tlmx *imp;        /* normalised impulse column */
    double *filtered; /* imp's length: the filtered impulse of the last evaluation */
    double *pulse;    /* imp's length: its pulse response (h > 1) */
    tlmx *lffe;       /* normalised limits */
    int64_t k;        /* tap spacing in samples */
    int64_t npre;     /* forward taps; the rest are feedback taps */
    int64_t h;        /* objective window in samples */
    double p, f, g;
    bool failed;      /* a column could not be made: the search has no result */
};

int64_t rows(tlmx *m)
{
    return tlmx_rowsize(m);
}

double *data(tlmx *m)
{
    return _tlmx_colvec(m, 0);
}

/* New real lpk column of column 0 of m (real parts). */
tl::owned<tlmx> real_column(tlmx *m)
{
    tl::owned<tlmx> out(rows(m) > 0 ? tlmx_newlpk(rows(m), 1, 0, nullptr) : nullptr);
    double *x = out ? data(out.get()) : nullptr;
    if (!x)
        return {};
    tlmxcol::read(m, 0, x);
    return out;
}

using tl::all_finite;

/* The signed peak of column 0: false when it is 0 or not finite (nothing to divide by). */
bool usable_peak(tlmx *m, double *value)
{
    tlpda::Peak peak;
    if (!tlpda::peak(m, 0, &peak) || peak.value == 0.0 || !isfinite(peak.value))
        return false;
    *value = peak.value;
    return true;
}

/* `norm`: the impulse as (x - x0) / xe in place, x0 its first sample, xe its peak; false when
   the peak is 0 or not finite (there is nothing to equalise). */
bool norm(tlmx *imp)
{
    double xe = 0.0;
    if (!usable_peak(imp, &xe))
        return false;
    double *x = data(imp);
    const double x0 = x[0];
    for (int64_t i = 0, n = rows(imp); i < n; ++i)
        x[i] = (x[i] - x0) / xe;
    return true;
}

/* `normlffe`: new column of the limits over their peak entry, that entry through s; NULL when it
   is 0 or not finite. */
tl::owned<tlmx> normlffe(tlmx *lffe, double *s)
{
    tl::owned<tlmx> L = real_column(lffe);
    if (!L || !usable_peak(L.get(), s))
        return {};
    normlffein(L.get());
    return L;
}

/* `getfilt`: the impulse through the taps, the first npre forward, the others feedback, into
   the filtered samples. */
void getfilt(const Objective &o, tlmx *taps)
{
    const int64_t n = rows(o.imp);
    memcpy(o.filtered, data(o.imp), static_cast<size_t>(n) * sizeof(double));
    const double *t = data(taps);
    const int64_t nfb = rows(taps) - o.npre;
    amiutl_filtfwdbwd(o.filtered, n, t, o.npre, nfb > 0 ? t + o.npre : nullptr,
                      nfb > 0 ? nfb : 0, o.k);
}

/* `getnoise`: the objective of a tap column: its filtered impulse, as a pulse over h samples
   when h > 1 (tlsnr_imp2pul), measured by _tlsnr_pulm. */
double getnoise(const Objective &o, tlmx *taps)
{
    getfilt(o, taps);
    const int64_t n = rows(o.imp);
    const double *y = o.filtered;
    if (o.h > 1) {
        tlsnr::window_sums(o.filtered, n, o.h, o.pulse);
        y = o.pulse;
    }
    double main = 0.0, isi = 0.0;
    tlsnr::pulm(y, n, o.h, &main, &isi, o.p);
    return isi * o.g / (isi * o.g + main * o.f);
}

/* `getvarcoeff2coeff`: the first rows(L) entries of v, limited when `limit` is set. */
tl::owned<tlmx> getvarcoeff2coeff(tlmx *v, tlmx *lffe, bool limit)
{
    tl::owned<tlmx> taps(tlmx_submx(v, 0, rows(lffe) - 1, 0, 0));
    if (taps && limit)
        tlpda_lffelmtcoeff(lffe, taps.get());
    return taps;
}

/* `getnoise2`: the objective of the variable vector's taps. */
double getnoise2(Objective &o, tlmx *v, bool limit)
{
    tl::owned<tlmx> taps = getvarcoeff2coeff(v, o.lffe, limit);
    if (!taps) {
        o.failed = true;
        return NAN;
    }
    return getnoise(o, taps.get());
}

/* `getjac`: forward difference of the unlimited objective in coordinate j, from J0. */
double getjac(Objective &o, tlmx *v, int64_t j, double J0, double delta)
{
    double *vj = data(v) + j;
    const double keep = *vj;
    *vj = keep + delta;
    const double J1 = getnoise2(o, v, false);
    *vj = keep;
    return (J1 - J0) / ((keep + delta) - keep);
}

/* `getrndcoeff`: the limits with every entry a < 1 replaced by a uniform value in [a, 0] (a < 0)
   or [-a, a]; one draw per replaced entry, in row order. */
tl::owned<tlmx> getrndcoeff(tlmx *lffe, tlrndobj *generator)
{
    tl::owned<tlmx> t(tlmx_dup(lffe));
    if (!t)
        return t;
    double *x = data(t.get());
    for (int64_t i = 0, n = rows(t.get()); i < n; ++i) {
        const double a = x[i];
        if (!(a < 1.0))
            continue;
        const double u = tlcran_nonglobal(generator);
        x[i] = a < 0.0 ? a + (0.0 - a) * u : -a + 2.0 * a * u;
    }
    return t;
}

/* The seed of a tie retry's own generator, trunc(1e4 |u|). */
int64_t retry_seed(double u)
{
    int64_t seed = 0;
    return tldbl2i64(1e4 * fabs(u), INT64_MIN, INT64_MAX, &seed) ? seed : 0;
}

bool all_zero(tlmx *m)
{
    const double *x = data(m);
    for (int64_t i = 0, n = rows(m); i < n; ++i)
        if (x[i] != 0.0)
            return false;
    return true;
}

/* The start of a search (see ffenl_opt); NULL when it cannot be made, is not finite or is all
   zero (no response to measure: every objective would be 0 / 0, and the search could never
   leave it). */
tl::owned<tlmx> start_taps(Objective &o, tlmx *taps, double s, tlrndobj *generator)
{
    tl::owned<tlmx> t;
    if (generator) {
        t = getrndcoeff(o.lffe, generator);
    } else if (!taps) {
        t.reset(tlmx_dup(o.lffe));
    } else {
        t = real_column(taps);
        if (t) {
            const double r = 1.0 / s;
            double *x = data(t.get());
            for (int64_t i = 0, n = rows(t.get()); i < n; ++i)
                x[i] = x[i] * r;
            tlpda_lffelmtcoeff(o.lffe, t.get());
        }
    }
    if (t && (!all_finite(t.get()) || all_zero(t.get())))
        t.reset();
    return t;
}

/* One try of coordinate j: v_j moves by u (and stays there) and J becomes the new objective; a
   strictly better objective makes the limited taps the best. True when it did. */
bool try_step(Objective &o, tlmx *v, int64_t j, double u, double *J, tl::owned<tlmx> &best, double *Jbest)
{
    data(v)[j] += u;
    *J = getnoise2(o, v, true);
    if (!(fabs(*Jbest) > fabs(*J)))
        return false;
    best = getvarcoeff2coeff(v, o.lffe, true);
    if (!best)
        o.failed = true;
    *Jbest = *J;
    return true;
}

/* The sweeps of one search from t: the best taps, their objective through Jbest. */
tl::owned<tlmx> search(Objective &o, tlmx *t, int64_t nsweep, double step, double *Jbest)
{
    Rnd tie(tlcrndobj(1));
    tl::owned<tlmx> best(tlmx_dup(t)), v(tlmx_dup(t));
    if (!tie || !best || !v)
        return {};
    double J = getnoise(o, t);
    *Jbest = J;
    for (int64_t i = 0; i < nsweep && !o.failed; ++i) {
        for (int64_t j = 0, n = rows(v.get()); j < n && !o.failed; ++j) {
            const double d = getjac(o, v.get(), j, J, kJacobianDelta);
            double u = d != 0.0 ? -J / d : 0.0; /* a NaN derivative counts as nonzero */
            if (fabs(u) > step)
                u = u > 0.0 ? step : -step;
            if (try_step(o, v.get(), j, u, &J, best, Jbest) || i < 1 || fabs(J) != fabs(*Jbest))
                continue;
            /* An exact tie: undo, and try once more with a random step of u's sign. */
            data(v.get())[j] -= u;
            Rnd fresh(tlcrndobj(retry_seed(u)));
            if (!fresh) {
                o.failed = true;
                break;
            }
            const double r1 = tlcran_nonglobal(fresh.get()), r2 = tlcran_nonglobal(tie.get());
            const double mag = ((r1 + r2) / 2.0) * step;
            try_step(o, v.get(), j, u < 0.0 ? -mag : mag, &J, best, Jbest);
        }
    }
    /* An objective that stayed 0 / 0 throughout (a response without deviation) found nothing. */
    if (o.failed || isnan(*Jbest))
        return {};
    return best;
}

} // namespace

tlmx *ffenl_opt(tlmx *imp, tlmx *lffe, tlmx *taps, int64_t k, int64_t npre, int64_t nsweep,
                double step, double p, double f, double g, double *J, tlrndobj *generator,
                int64_t h)
{
    if (!imp || !lffe || k < 0 || h < 1)
        return nullptr;
    if (f == 0.0)
        f = 1.0;
    if (g == 0.0)
        g = 1.0;
    if (p <= 0.0)
        p = 1.0;
    if (step <= 0.0)
        step = 0.1;
    if (nsweep <= 0)
        nsweep = kSweeps;
    if (nsweep > FFENL_MAX_SWEEPS)
        nsweep = FFENL_MAX_SWEEPS;
    /* Weights, exponent and step that are not numbers are refused, not taken as defaults. */
    if (!isfinite(p) || !isfinite(f) || !isfinite(g) || !isfinite(step))
        return nullptr;
    const int64_t nlim = rows(lffe);
    if (npre <= 0)
        npre = nlim;
    if (npre > nlim || (taps && rows(taps) != nlim))
        return nullptr;

    double s = 0.0;
    tl::owned<tlmx> nimp = real_column(imp), L = normlffe(lffe, &s);
    if (!nimp || !L || !all_finite(nimp.get()) || !norm(nimp.get()))
        return nullptr;
    const int64_t n = rows(nimp.get());
    tl::owned_mem<double[]> filtered = tl::calloc_array<double>(n), pulse;
    if (h > 1)
        pulse = tl::calloc_array<double>(n);
    if (!filtered || (h > 1 && !pulse))
        return nullptr;
    Objective o{nimp.get(), filtered.get(), pulse.get(), L.get(), k, npre, h, p, f, g, false};
    tl::owned<tlmx> t = start_taps(o, taps, s, generator);
    if (!t)
        return nullptr;
    double Jbest = 0.0;
    tl::owned<tlmx> best = search(o, t.get(), nsweep, step, &Jbest);
    if (!best)
        return nullptr;
    if (J)
        *J = Jbest;
    return best.release();
}

tlmx *ffenl_opt_rnd(tlmx *imp, tlmx *lffe, tlmx *taps, int64_t k, int64_t nrnd, int64_t seed,
                    double p, double f, double g, int64_t h)
{
    if (nrnd <= 0)
        nrnd = kStarts;
    if (nrnd > FFENL_MAX_STARTS)
        nrnd = FFENL_MAX_STARTS;
    double s = 0.0;
    tl::owned<tlmx> L = normlffe(lffe, &s);
    if (!L)
        return nullptr;
    const int64_t nlim = rows(L.get());
    const double *l = data(L.get());
    double lmin = l[0];
    for (int64_t i = 1; i < nlim; ++i)
        lmin = fmin(lmin, l[i]);
    const double step = fabs(lmin) / 10.0;

    double Jbest = 0.0;
    tl::owned<tlmx> result;
    if (taps) {
        result.reset(
            ffenl_opt(imp, L.get(), taps, k, nlim, kSweeps, step, p, f, g, &Jbest, nullptr, h));
        if (!result)
            return nullptr;
    }
    Rnd G(tlcrndobj(seed));
    if (!G)
        return nullptr;
    for (int64_t r = 0; r < nrnd; ++r) {
        double Jr = 0.0;
        tl::owned<tlmx> q(ffenl_opt(imp, L.get(), nullptr, k, nlim, kSweeps, step, p, f, g, &Jr, G.get(), h));
        if (!q)
            return nullptr;
        if ((r == 0 && !taps) || fabs(Jbest) > fabs(Jr)) {
            result = std::move(q);
            Jbest = Jr;
        }
    }
    return result.release();
}

tlmx *ffenl_refine(tlmx *imp, tlmx *lffe, tlmx *taps, int64_t k, int64_t h, double p)
{
    return ffenl_opt_rnd(imp, lffe, taps, k, 0, 0, p, 1.0, 1.0, h);
}
