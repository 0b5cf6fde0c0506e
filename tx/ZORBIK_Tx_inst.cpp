/* The transmitter's time-domain side: its instance, the waveform filter that AMI_GetWave runs on
   each block, and the pattern-dependent boost added before that filter. */
#include "ZORBIK_Tx_internal.h"

#include <math.h>

#include "amifilt.h"
#include "amifilt_cxx.h"
#include "tlblkflt_cxx.h"
#include "tlmem.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"
#include "tlrrlst_cxx.h"
#include "tlspctof.h"

namespace {

using tl::all_finite;

/* The response the waveform filter applies: the taps spb samples apart, followed by the RC tail
   and rolled off when rc asks for it. */
tlmx *response(amitx_mem *m)
{
    tl::owned<tlmx> r(tlblkflt_coeff_2_r(m->taps, m->spb));
    int64_t tail = 0;
    if (!r || !amitx_rctail(m->rc, m->sample_interval, tlmx_rowsize(r.get()), &tail))
        return nullptr;
    if (tail == 0)
        return r.release();
    tl::owned<tlmx> padded(tlmx_pad(r.get(), tail, 0));
    if (!padded)
        return nullptr;
    if (amifilt::rcfilt_applies(m->sample_interval, m->rc) &&
        !rcfilt(_tlmx_colvec(padded.get(), 0), tlmx_rowsize(padded.get()), m->sample_interval,
                m->rc))
        return nullptr;
    return padded.release();
}

/* The waveform filter with every FFT plan it will use, its history at 0, and the sum of its
   response through `gain`. */
tlblkflt *make_filter(amitx_mem *m, double *gain)
{
    tl::owned<tlmx> r(response(m));
    return r ? tl::blkflt_primed(_tlmx_colvec(r.get(), 0), tlmx_rowsize(r.get()), gain) : nullptr;
}

/* Records of the boost history, as made by its first sample. */
int64_t history_records(const amitx_mem *m)
{
    return (m->boost_states + 2) * m->spb;
}

inline bool boost_on(const amitx_mem *m)
{
    return m->boost_states > 0 && m->max_boost > 0.0;
}

inline int64_t state(double x, double level)
{
    return x >= level ? 1 : -1;
}

/* Bits of the state opposite to st just before the current sample, read near the middle of each
   bit in the history, at most boost_states of them. */
int64_t run_length(amitx_mem *m, double mid, int64_t st)
{
    const int64_t size = history_records(m);
    int64_t n = 0;
    for (int64_t k = 0; k < m->boost_states; ++k) {
        const double *x = tlrrlist_find(m->history, size - (k + 1) * m->spb + m->spb / 2 - 1);
        if (!x || state(*x, mid) == st)
            break;
        ++n;
    }
    return n;
}

/* The level measurement of the first window of bits: the minimum and maximum input, then the mid
   level and the middle band, fixed from the first sample after the window on. */
double *end_measurement(amitx_mem *m)
{
    if (!m->mid)
        m->mid = static_cast<double *>(tlcalloc(1, sizeof(double)));
    if (!m->mid)
        return nullptr;
    m->measured = 1;
    const double mid = (m->vmin + m->vmax) / 2.0;
    *m->mid = mid;
    m->band_lo = mid - (m->vmax - m->vmin) * 0.25;
    m->band_hi = mid + (m->vmax - m->vmin) * 0.25;
    if (m->phase == 0)
        m->phase = m->spb / 2;
    if (m->hold == 0)
        m->hold = m->spb;
    return m->mid;
}

inline double *measure(amitx_mem *m, int64_t count, double x)
{
    if (m->measured)
        return m->mid;
    if (count < m->meas_start)
        return nullptr;
    if (count - m->meas_start > m->meas_window * m->spb)
        return end_measurement(m);
    if (m->first) {
        m->vmin = m->vmax = x;
        m->first = 0;
    } else if (x < m->vmin) {
        m->vmin = x;
    } else if (x > m->vmax) {
        m->vmax = x;
    }
    return nullptr;
}

/* A decision, on a change of state against the input at the last decision: the boost for the
   run of bits before x in the other state. */
void decide(amitx_mem *m, double x, double mid)
{
    const int64_t st = state(x, mid);
    m->hold_count = m->phase_count = 0;
    const int64_t n = run_length(m, mid, st);
    m->boost = n < m->min_conseq_states ? 0.0
                                        : m->max_boost / static_cast<double>(m->boost_states) *
                                              static_cast<double>(n) * static_cast<double>(st);
    m->ref = x;
}

/* The history of the boost: made when the instance was not readied, filled with the first
   boosted sample. */
bool make_history(amitx_mem *m)
{
    int64_t size = 0;
    if (!m->history && amitx_historysize(m->boost_states, m->spb, &size))
        m->history = tlrrlist_new(size, 1);
    return m->history != nullptr;
}

bool fill_history(amitx_mem *m, double x)
{
    if (!make_history(m))
        return false;
    for (int64_t i = 0, size = tlrrlist_listsize(m->history); i < size; ++i)
        tlrrlist_add(m->history, &x);
    m->filled = 1;
    return true;
}

/* The boost's state over a run of input samples once the levels are measured, held in locals so
   that a sample costs a few compares. Each sample joins the history after it is evaluated; they
   are copied in runs, before a decision reads the history and at the end (store). */
struct Deciding {
    amitx_mem *m;
    const double *x;
    int64_t from;                       /* the first input not yet in the history */
    double mid, lo, hi, boost;
    int64_t since;                      /* both counters of samples since the last decision */
    int64_t phase, hold, size, ref_state;

    Deciding(amitx_mem *inst, const double *in, int64_t first)
        : m(inst), x(in), from(first), mid(*inst->mid), lo(inst->band_lo), hi(inst->band_hi),
          boost(inst->boost), since(inst->phase_count), phase(inst->phase), hold(inst->hold),
          size(history_records(inst)), ref_state(state(inst->ref, mid))
    {
    }

    void flush(int64_t to)
    {
        tlrrlist_addn(m->history, x + from, to - from);
        from = to;
    }

    /* Sample i, counted as `count`. */
    double step(int64_t i, int64_t count)
    {
        if (count < size) [[unlikely]] { /* the history is not full: neither kept nor counted */
            flush(i);
            from = i + 1;
            return 0.0;
        }
        return full(i);
    }

    /* Sample i once the history is full. */
    __attribute__((always_inline)) double full(int64_t i)
    {
        const double xi = x[i];
        if (since > phase && state(xi, mid) != ref_state) [[unlikely]]
            decision(i, xi);
        const bool quiet = lo <= xi && xi < hi; /* the middle band keeps the boost */
        if (!quiet && since > hold)
            boost = 0.0;
        ++since;
        return quiet ? 0.0 : boost;
    }

    __attribute__((noinline)) void decision(int64_t i, double xi)
    {
        flush(i);
        m->boost = boost;
        decide(m, xi, mid);
        boost = m->boost;
        since = 0;
        ref_state = -ref_state;
    }

    void store(int64_t n)
    {
        flush(n);
        m->boost = boost;
        m->hold_count = m->phase_count = since;
    }
};

/* The boosts of n input samples in turn, each counted first, into b. */
void boost_run(amitx_mem *m, const double *x, double *b, int64_t n)
{
    int64_t i = 0, from = 0;
    /* Until the history exists and the levels are measured. */
    for (; i < n && !(m->filled && m->measured); ++i) {
        ++m->count;
        b[i] = 0.0;
        if (!boost_on(m) || (!m->filled && !fill_history(m, x[i]))) {
            from = i + 1;
            continue;
        }
        if (measure(m, m->count, x[i])) {
            Deciding d(m, x, from);
            b[i] = d.step(i, m->count);
            d.store(i + 1);
            from = i + 1;
            continue;
        }
        ++m->hold_count;
        ++m->phase_count;
    }
    if (m->filled && !m->measured) {
        tlrrlist_addn(m->history, x + from, n - from);
        return;
    }
    if (i == n)
        return;
    Deciding d(m, x, from);
    int64_t count = m->count;
    for (; i < n && count < d.size - 1; ++i)
        b[i] = d.step(i, ++count);
    count += n - i;
    for (; i < n; ++i)
        b[i] = d.full(i);
    m->count = count;
    d.store(n);
}

/* A bound of the waveform filter's gain: the roll-off's impulse response sums to at most
   1 + dt/rc (dt/rc <= 1), so the gain is below twice the taps' magnitudes summed. */
double filter_gain(const amitx_mem *m)
{
    const double *taps = m->taps ? _tlmx_lpka(m->taps) : nullptr;
    return 2.0 * (taps ? tl::ami_magnitudes(taps, tlmx_rowsize(m->taps)) : 0.0);
}

/* The most the boost adds to a sample (a run of at most boost_states bits gets
   max_boost / boost_states per bit). */
double boost_bound(const amitx_mem *m)
{
    return boost_on(m) ? m->max_boost : 0.0;
}

} // namespace

amitx_mem *amitx_mem_new(void)
{
    return tl::new_obj<amitx_mem>(amitx_mem_dest);
}

void amitx_mem_dest(void *instance)
{
    amitx_mem *m = static_cast<amitx_mem *>(instance);
    if (!m)
        return;
    tlDestroy(m->filter);
    tlDestroy(m->taps);
    tlDestroy(m->history);
    tlfree(m->mid);
    tlfree(m);
}

amitx_mem *amitx_new(tlmx *taps, double sample_interval, double bit_time, double rc,
                     double max_boost, int64_t boost_states, int64_t min_conseq_states)
{
    int64_t spb = 0;
    if (!(sample_interval > 0.0) ||
        !tldbl2i64(bit_time / sample_interval, 0, AMITX_MAX_RESPONSE, &spb))
        return nullptr;
    tl::owned<amitx_mem> m(amitx_mem_new());
    if (!m)
        return nullptr;
    m->taps = taps ? tlmx_dup(taps) : nullptr;
    if (taps && !m->taps)
        return nullptr;
    m->sample_interval = sample_interval;
    m->bit_time = bit_time;
    m->rc = rc;
    m->max_boost = max_boost;
    m->boost_states = boost_states;
    m->min_conseq_states = min_conseq_states;
    m->spb = spb;
    m->meas_window = 100;
    m->meas_start = 0;
    m->first = 1;
    return m.release();
}

int64_t amitx_rctail(double rc, double dt, int64_t spread, int64_t *n)
{
    if (spread < 0 || spread > AMITX_MAX_RESPONSE || isnan(rc))
        return 0;
    if (rc <= 0.0) {
        *n = 0;
        return 1;
    }
    if (!(dt > 0.0))
        return 0;
    return tldbl2i64(50.0 * rc / dt, 0, AMITX_MAX_RESPONSE - spread, n);
}

int64_t amitx_historysize(int64_t boost_states, int64_t spb, int64_t *n)
{
    if (boost_states < 0 || spb < 1 || boost_states > AMITX_MAX_HISTORY / spb - 2)
        return 0;
    *n = (boost_states + 2) * spb;
    return 1;
}

int64_t isboost(amitx_mem *m)
{
    return m && boost_on(m);
}

int64_t getstate(double x, double level)
{
    return state(x, level);
}

double *getvmeas(amitx_mem *m, int64_t count, double x)
{
    return m ? measure(m, count, x) : nullptr;
}

double get_patdep_boost(amitx_mem *m, double x)
{
    double b = 0.0;
    if (m) {
        --m->count; /* counted by the caller; boost_run counts it again */
        boost_run(m, &x, &b, 1);
    }
    return b;
}

int64_t amitx_ready(amitx_mem *m)
{
    if (!m)
        return 0;
    if (m->filter)
        return 1;
    double gain = 0.0;
    tl::owned<tlblkflt> filter(make_filter(m, &gain));
    if (!filter)
        return 0;
    if (boost_on(m)) {
        if (!make_history(m))
            return 0;
        if (!m->mid)
            m->mid = static_cast<double *>(tlcalloc(1, sizeof(double)));
        if (!m->mid)
            return 0;
    }
    m->filter = filter.release();
    m->gain = gain;
    m->gain_bound = filter_gain(m);
    return 1;
}

const char *amitx_headroom(amitx_mem *m)
{
    const double gain = filter_gain(m);
    const double boost = boost_bound(m);
    if (!tl::ami_headroom(gain))
        return "scalef";
    if (!tl::ami_headroom(boost) || !tl::ami_headroom(boost * gain))
        return "max_boost";
    return nullptr;
}

int64_t amitx_getwave(amitx_mem *m, double *wave, int64_t wave_size)
{
    if (!m || !wave || wave_size < 0)
        return 0;
    if (wave_size == 0)
        return 1;
    if (!amitx_ready(m))
        return 0;
    /* A block beyond what the filter carries, the boost added, fails whatever the host's blocks
       and changes nothing: neither the stream's level nor the boost's state. */
    if (!tl::ami_block_fits(wave, wave_size, boost_bound(m), m->gain_bound))
        return 0;
    if (!m->started) {
        m->level = isfinite(wave[0]) ? wave[0] : 0.0;
        m->started = 1;
    }
    if (boost_on(m)) {
        double b[256];
        for (int64_t at = 0; at < wave_size; at += 256) {
            const int64_t n = wave_size - at < 256 ? wave_size - at : 256;
            boost_run(m, wave + at, b, n);
            for (int64_t i = 0; i < n; ++i)
                wave[at + i] += b[i];
        }
    }
    tl::blkflt_around(m->filter, wave, wave_size, m->level, m->gain);
    /* A block whose output is not finite is a failure, not a result. */
    return all_finite(wave, wave_size) ? 1 : 0;
}

