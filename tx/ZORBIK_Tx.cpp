/* AMI_Init of the transmitter: reads the parameters, obtains three FFE taps (given, or designed by
   least squares on the channel's sampled response), refines, limits, normalises and quantises
   them, reports the main-to-ISI ratio of the equalised pulse, writes the files asked for, and
   either equalises one column of the host's impulse matrix (statistical mode) or hands the host
   an instance for AMI_GetWave (time-domain mode). AMI_GetWave and AMI_Close drive that
   instance. */
#include "ZORBIK_Tx.h"

#include <math.h>
#include <string.h>

#include "ZORBIK_Tx_internal.h"
#include "amifilt.h"
#include "amifilt_cxx.h"
#include "ffenl.h"
#include "tlfft.h"
#include "tlmem_cxx.h"
#include "tlmx_cxx.h"
#include "tlnumeric_cxx.h"
#include "tlobj_cxx.h"
#include "tlpda.h"
#include "tlpda_cxx.h"
#include "tlspctof.h"
#include "tltree.h"

namespace {

/* Texts of the transmitter's interface: hosts match them byte for byte. */
constexpr const char *kBannerTitle = "*     ZORBIK_Tx,  ami ffe filter                   *\n";
constexpr const char *kTapsFileMessage = " unable to open user taps file '%s'";
constexpr const char *kTapsFileUnreadable = " \nZORBIK_Tx: unable to open user taps file '%s'";
constexpr const char *kTapsFileRead =
    " \nZORBIK_Tx: reading user supplied coefficients from file '%s'\n";
constexpr const char *kTapsFileZero =
    " \nZORBIK_Tx: The coefficient from file '%s' are all zero and will not be used\n";
constexpr const char *kTapsRead = " \nZORBIK_Tx: reading user supplied coefficients\n";
constexpr const char *kTapsSize = "ZORBIK_Tx: lffe size is not same as use supplied coeff size";
constexpr const char *kTapsUsed = "\nZORBIK_Tx: using user supplied coefficient\n";
constexpr const char *kXtalkAggressors =
    " ZORBIK_Tx: error xtalk mode is on but number of aggressors != 1";

/* The failure of a step that ran out of memory, and that of reading the taps file for it. */
constexpr const char *kOutOfMemory = " ZORBIK_Tx: error out of memory";
constexpr const char *kTapsFileMemory = " ZORBIK_Tx: error out of memory reading the taps file '%s'";

/* Whether a shortage since `shortages` made a step fail: then reported with kOutOfMemory. */
bool short_of_memory(int64_t shortages, char **msg)
{
    return tl::ami_short_of_memory(shortages, msg, tl::ami_fail_line, kOutOfMemory);
}

/* Rows of the tap column: the built-in limit column has three. */
const int64_t kTaps = 3;

/* ------------------------------------------------------------------------------------------ */
/* Parameters                                                                                  */
/* ------------------------------------------------------------------------------------------ */

/* The parameters, read and checked before anything is done. */
struct TxParams {
    int64_t pre = -1;
    double offsetf = 0.0;
    const char *pulsein = nullptr, *pulseout = nullptr, *tapsout = nullptr, *qcoeffout = nullptr;
    bool getwave = false, optimizepulse = false, qffe_dec = false, lffe_abs = false;
    bool xtalk = false;
    double scalef = 1.0;
    int64_t ndfe = 0;
    double center_wt = 1.0;
    bool normpulse = false;
    bool refine = false;
    double refine_p = 1.0;
    bool refine_pulse = false;
    double rc = 0.0;
    double max_boost = 0.0;
    int64_t boost_states = 0, min_conseq_states = 0;
};

/* The engineering number of `v`, a value of the parameter `name` (`what` says which: "" the
   first, "the exponent of ", ...), through out: 0 with a message when it is not finite. */
int64_t finite_text(const char *v, const char *what, const char *name, double *out, char **msg)
{
    const double x = tlspcatof(v);
    if (!isfinite(x))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error %s'%s' must be a finite number, not '%s'",
                                 what, name, v);
    *out = x;
    return 1;
}

/* An engineering number that must be finite: 0 with a message otherwise; out is left as it was
   when the parameter has no value. */
int64_t finite_param(tlParam *tree, const char *name, double *out, char **msg)
{
    const char *v = tl::ami_value(tree, name);
    return !v || finite_text(v, "", name, out, msg);
}

/* A whole number: the leading digits of its text (none: 0), which must still read as a finite
   number; out is left as it was when the parameter has no value. */
int64_t whole_param(tlParam *tree, const char *name, int64_t *out, char **msg)
{
    const char *v = tl::ami_value(tree, name);
    if (!v)
        return 1;
    double x = 0.0;
    if (!finite_text(v, "", name, &x, msg))
        return 0;
    *out = tlatoi(v);
    return 1;
}

/* An engineering number truncated toward zero to a whole number from -2^63 to below 2^63. */
int64_t count_param(tlParam *tree, const char *name, int64_t *out, char **msg)
{
    double x = 0.0;
    if (!finite_param(tree, name, &x, msg))
        return 0;
    if (!tldbl2i64(x, INT64_MIN, INT64_MAX, out))
        return tl::ami_fail_line(msg, x < 0.0 ? " ZORBIK_Tx: error '%s' must be at least -2^63, "
                                                "not '%s'"
                                              : " ZORBIK_Tx: error '%s' must be below 2^63, "
                                                "not '%s'",
                                 name, tl::ami_value(tree, name));
    return 1;
}

/* A switch read as an engineering number truncated toward zero, whose value must be finite. */
int64_t number_switch(tlParam *tree, const char *name, bool *on, char **msg)
{
    double x = 0.0;
    if (!finite_param(tree, name, &x, msg))
        return 0;
    *on = tl::ami_switch(tree, name, tl::ami_switch_rule::finite_truncated_nonzero);
    return 1;
}

/* `refine_coeff`: on, the objective's exponent and whether it is measured on pulses. */
int64_t read_refine(tlParam *tree, TxParams *p, char **msg)
{
    if (!number_switch(tree, "refine_coeff", &p->refine, msg))
        return 0;
    if (!p->refine)
        return 1;
    tlTreeItem *h = nullptr;
    tlParamFirstStr(tl::ami_param(tree, "refine_coeff"), &h);
    const char *exponent = tlParamNextStr(&h);
    if (!exponent)
        return 1;
    double x = 0.0;
    if (!finite_text(exponent, "the exponent of ", "refine_coeff", &x, msg))
        return 0;
    if (x > 0.0)
        p->refine_p = x;
    const char *pulse = tlParamNextStr(&h);
    if (pulse && !finite_text(pulse, "the third value of ", "refine_coeff", &x, msg))
        return 0;
    p->refine_pulse = pulse && tlatoi(pulse) != 0;
    return 1;
}

int64_t read_params(tlParam *tree, TxParams *p, char **msg)
{
    if (!whole_param(tree, "pre", &p->pre, msg) || !whole_param(tree, "ndfe", &p->ndfe, msg) ||
        !number_switch(tree, "NormPulse", &p->normpulse, msg))
        return 0;
    p->pulsein = tl::ami_path(tree, "pulsein");
    p->pulseout = tl::ami_path(tree, "pulseout");
    p->tapsout = tl::ami_path(tree, "TapsToFile");
    p->qcoeffout = tl::ami_path(tree, "qcoeffout");
    using rule = tl::ami_switch_rule;
    p->getwave = tl::ami_switch(tree, "UseGetWave", rule::text_not_0);
    p->optimizepulse = tl::ami_switch(tree, "OptimizePulse", rule::text_not_0);
    p->qffe_dec = tl::ami_switch(tree, "qffe_dec", rule::text_not_0);
    p->lffe_abs = tl::ami_switch(tree, "lffe_abs", rule::text_not_0);
    p->xtalk = tl::ami_switch(tree, "ami_xtalk_mode", rule::present);
    if (!finite_param(tree, "offsetf", &p->offsetf, msg) ||
        !finite_param(tree, "scalef", &p->scalef, msg) ||
        !finite_param(tree, "center_wt", &p->center_wt, msg) ||
        !finite_param(tree, "rc", &p->rc, msg) ||
        !finite_param(tree, "max_boost", &p->max_boost, msg) ||
        !count_param(tree, "boost_states", &p->boost_states, msg) ||
        !count_param(tree, "min_conseq_states", &p->min_conseq_states, msg) ||
        !read_refine(tree, p, msg))
        return 0;
    if (!(p->center_wt > 0.0))
        p->center_wt = 1.0;
    return 1;
}

/* ------------------------------------------------------------------------------------------ */
/* Taps                                                                                        */
/* ------------------------------------------------------------------------------------------ */

/* A one-column matrix read from the text of one row of numbers, as a column. */
tlmx *column_from_text(const char *text)
{
    tl::owned<tlmx> row(tlmx_readstr(text, 0));
    return row ? tlmx_transpose(row.get()) : nullptr;
}

/* Whether column 0 is missing or all zero (a NaN counts as non-zero). */
bool isinvalidcoeffmx(tlmx *m)
{
    const int64_t rows = tlmx_rowsize(m);
    for (int64_t i = 0; i < rows && tlmx_colsize(m) > 0; ++i)
        if (!(tlmx_val(m, i, 0) == 0.0))
            return false;
    return true;
}

/* The taps t0, t1, t2; none when all three are 0. */
tlmx *get_user_taps(tlParam *tree, int64_t *ok, char **msg)
{
    double t[kTaps] = {0.0, 0.0, 0.0};
    const char *names[kTaps] = {"t0", "t1", "t2"};
    for (int64_t i = 0; i < kTaps; ++i)
        if (!finite_param(tree, names[i], &t[i], msg)) {
            *ok = 0;
            return nullptr;
        }
    if (t[0] == 0.0 && t[1] == 0.0 && t[2] == 0.0)
        return nullptr;
    tl::ami_say(kTapsRead);
    tlmx *taps = a2mx(t, kTaps, 1);
    if (!taps) {
        *ok = 0;
        tl::ami_fail_line(msg, " ZORBIK_Tx: error out of memory reading the taps 't0', 't1', 't2'");
    }
    return taps;
}

/* The user's taps: column 0 of the `TapsFromFile` table, else t0..t2; none when there are none
   (an all-zero file included: the taps are then designed). *ok is 0, with a message, when the
   file cannot be read. */
tlmx *get_user_coeff(tlParam *tree, int64_t *ok, char **msg)
{
    *ok = 1;
    const char *path = tl::ami_path(tree, "TapsFromFile");
    if (!path)
        return get_user_taps(tree, ok, msg);
    const int64_t shortages = tlmem_shortages();
    tl::owned<tlstrm> file(tl::ami_read_file(path));
    tl::owned<tlmx> m(file ? tlmx_readstrm(file.get(), 0) : nullptr);
    if (!m && tlmem_shortages() != shortages) {
        *ok = 0;
        tl::ami_fail_line(msg, kTapsFileMemory, path);
        return nullptr;
    }
    if (!m) {
        tl::ami_leave(msg, kTapsFileMessage, path);
        tl::ami_say(kTapsFileUnreadable, path);
        *ok = 0;
    } else {
        tl::ami_say(kTapsFileRead, path);
        int64_t line = 0;
        const int64_t finite = amitx_tapsfile_finite(file->buf, file->len, m.get(), &line);
        if (finite <= 0) {
            *ok = 0;
            if (finite == 0)
                tl::ami_fail_line(msg, " ZORBIK_Tx: error the taps file '%s' holds a value that is "
                                       "not a finite number (line %lld)",
                                  path, static_cast<long long>(line));
            else
                tl::ami_fail_line(msg, kTapsFileMemory, path);
            return nullptr;
        }
    }
    if (isinvalidcoeffmx(m.get())) {
        tl::ami_say(kTapsFileZero, path);
        return nullptr;
    }
    tlmx *taps = tlmx_submx(m.get(), 0, tlmx_rowsize(m.get()) - 1, 0, 0);
    if (!taps) {
        *ok = 0;
        tl::ami_fail_line(msg, kTapsFileMemory, path);
    }
    return taps;
}

/* Each sample x of the column becomes (x - x0) / (xe - x0), x0 the first sample and xe the peak;
   a column whose peak is its first sample is left as it is. */
void normalize(tlmx *k)
{
    tlpda::Peak pk;
    const double x0 = tlmx_val(k, 0, 0);
    if (!tlpda::peak(k, 0, &pk) || pk.value == x0)
        return;
    double *v = _tlmx_colvec(k, 0);
    const int64_t rows = tlmx_rowsize(k);
    for (int64_t i = 0; i < rows; ++i)
        v[i] = (v[i] - x0) / (pk.value - x0);
}

/* Writes a column as a numeric table when a path is given: 0 with a message when its values are
   not finite, memory is short or it cannot be written. */
int64_t write_column(tlmx *m, const char *path, const char *name, char **msg)
{
    if (!path)
        return 1;
    if (!tl::all_finite(m))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error the values for '%s' are not finite", name);
    const int64_t written = tl::ami_write_file(path, tlmx_printhdr(m, 1));
    if (written < 0)
        return tl::ami_fail_line(msg, "%s", kOutOfMemory);
    if (!written)
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error unable to write '%s' ('%s')", path, name);
    return 1;
}

/* Everything AMI_Init works on besides the parameters. */
struct Host {
    double *impulse;
    int64_t rows;
    int64_t aggressors;
    double dt;
    double bit_time;
    int64_t spb;
};

/* Column c of the host's impulse matrix as a new one-column matrix. */
tlmx *host_column(const Host &h, int64_t c)
{
    return a2mx(h.impulse + c * h.rows, h.rows, 1);
}

/* The design input K: column 0 (with OptimizePulse its pulse response over one bit), times the
   sample interval. */
tlmx *design_input(const Host &h, const TxParams &p)
{
    tl::owned<tlmx> k(host_column(h, 0));
    if (!k)
        return nullptr;
    if (p.optimizepulse) {
        tl::owned<tlmx> ones(tlmx_newlpk(h.rows > h.spb ? h.rows : h.spb, 1, 0, nullptr));
        if (!ones)
            return nullptr;
        double *v = _tlmx_colvec(ones.get(), 0);
        for (int64_t i = 0; i < h.spb; ++i)
            v[i] = 1.0;
        k.reset(tlfft_mxconv(k.get(), ones.get(), 1));
        if (!k)
            return nullptr;
    }
    tlmx_scalmulr(k.get(), h.dt);
    return k.release();
}

/* The designed FFE taps (and DFE taps when ndfe > 0). */
tlmx *design(tlmx *k, const Host &h, const TxParams &p, int64_t npre, tl::owned<tlmx> &dfe)
{
    int64_t offset = 0;
    if (!tldbl2i64(static_cast<double>(h.spb) * p.offsetf, -AMITX_MAX_RESPONSE * INT64_C(1024),
                   AMITX_MAX_RESPONSE * INT64_C(1024), &offset))
        return nullptr;
    if (p.ndfe < 1 && p.normpulse)
        normalize(k);
    tl::owned<tlmx> w(_tlpda_ffedfelmscoeff4(k, h.spb, offset, kTaps, p.ndfe, nullptr,
                                             p.center_wt, npre, 1, nullptr,
                                             !p.optimizepulse));
    const int64_t rows = tlmx_rowsize(w.get());
    if (!w || rows < kTaps)
        return nullptr;
    if (rows > kTaps) {
        dfe.reset(tlmx_submx(w.get(), kTaps, rows - 1, 0, 0));
        if (!dfe)
            return nullptr;
    }
    return tlmx_submx(w.get(), 0, kTaps - 1, 0, 0);
}

/* The main tap of the design: `pre` when 0 < pre < 3, else the row of the limits' peak. */
int64_t auto_npre(tlmx *lffe, int64_t pre)
{
    if (pre > 0 && pre < kTaps)
        return pre;
    tlpda::Peak pk;
    return tlpda::peak(lffe, 0, &pk) ? pk.row : 1;
}

/* The banner: main/ISI of the host column's pulse equalised by the taps. Printed when the host
   gave msg, which then holds no message; 0 with a message when it cannot be made. */
int64_t stdmsg(const Host &h, const TxParams &p, tlmx *taps, char **msg)
{
    if (!msg)
        return 1;
    const int64_t shortages = tlmem_shortages();
    tl::owned<tlmx> column(host_column(h, p.xtalk ? 1 : 0));
    double snrgain = 0.0;
    if (!column || !amitx_snrgain(column.get(), taps, h.spb, &snrgain)) {
        if (short_of_memory(shortages, msg))
            return 0;
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error the banner's snrgain is not a finite "
                                      "number");
    }
    if (!tl::ami_banner(msg, kBannerTitle, snrgain, ""))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error out of memory making the banner");
    return 1;
}

/* The refinement of the taps on column 0 times the sample interval (never the pulse, also in
   crosstalk mode), its objective over one sample or, asked for pulses, over one bit. */
bool refine(const Host &h, const TxParams &p, tlmx *lffe, tl::owned<tlmx> &taps)
{
    tl::owned<tlmx> imp(host_column(h, 0));
    if (!imp)
        return false;
    tlmx_scalmulr(imp.get(), h.dt);
    taps.reset(ffenl_refine(imp.get(), lffe, taps.get(), h.spb, p.refine_pulse ? h.spb : 1,
                            p.refine_p));
    return taps != nullptr;
}

/* The taps of the call: the user's, or designed; refined when asked. DFE taps come only with a
   design. 0 with a message when there are none. */
int64_t get_taps(tlParam *tree, const Host &h, const TxParams &p, tlmx *lffe, int64_t npre,
                 tl::owned<tlmx> &taps, tl::owned<tlmx> &dfe, char **msg)
{
    int64_t ok = 1;
    taps.reset(get_user_coeff(tree, &ok, msg));
    if (!ok)
        return 0;
    if (taps && tlmx_rowsize(taps.get()) != kTaps) {
        tl::ami_leave(msg, kTapsSize);
        return 0;
    }
    if (taps)
        tl::ami_say(kTapsUsed);
    if (p.xtalk && h.aggressors != 1) {
        tl::ami_leave(msg, kXtalkAggressors);
        return 0;
    }
    if (!taps && p.ndfe > amitx_maxndfe(h.rows))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error 'ndfe' must be at most %lld for %lld rows "
                                      "(the design's work: row_size x (3 + ndfe)^2 at most 2^27, "
                                      "row_size x (3 + ndfe) at most 2^21)",
                                 static_cast<long long>(amitx_maxndfe(h.rows)),
                                 static_cast<long long>(h.rows));

    for (int64_t c = 0; c <= (p.xtalk ? 1 : 0); ++c)
        for (int64_t i = 0; i < h.rows; ++i)
            if (!isfinite(h.impulse[c * h.rows + i]))
                return tl::ami_fail_line(msg, " ZORBIK_Tx: error the host's impulse response holds "
                                              "a value that is not a finite number (column %lld, "
                                              "row %lld)",
                                         static_cast<long long>(c), static_cast<long long>(i));
    tl::owned<tlmx> k(design_input(h, p));
    if (!k)
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error out of memory making the design input");
    /* With the user's taps K is only written to `pulsein`, which refuses values that are not
       finite itself. */
    if (!taps && !tl::all_finite(k.get()))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error the design input (the impulse response "
                                      "times sample_interval) is not finite");
    if (p.xtalk) {
        tl::owned<tlmx> raw(host_column(h, 1));
        if (!raw)
            return tl::ami_fail_line(msg, " ZORBIK_Tx: error out of memory copying the aggressor "
                                          "column");
        if (!write_column(raw.get(), p.pulsein, "pulsein", msg))
            return 0;
    } else if (!write_column(k.get(), p.pulsein, "pulsein", msg)) {
        return 0;
    }
    if (p.pre >= 0)
        npre = p.pre;
    if (!taps) {
        const int64_t shortages = tlmem_shortages();
        taps.reset(design(k.get(), h, p, npre, dfe));
        if (!taps && short_of_memory(shortages, msg))
            return 0;
        if (!taps)
            return tl::ami_fail_line(msg, " ZORBIK_Tx: error no FFE taps could be designed for "
                                          "this impulse response ('pre', 'offsetf', 'ndfe', "
                                          "'center_wt')");
    }
    const int64_t shortages = tlmem_shortages();
    if (p.refine && !refine(h, p, lffe, taps)) {
        if (short_of_memory(shortages, msg))
            return 0;
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error the refinement of the FFE taps failed");
    }
    return 1;
}

/* Statistical mode: the equalised column (1 in crosstalk mode, else 0), the taps spb samples
   apart, rolled off once when rc asks for it, written to `pulseout` and back into the host's
   matrix; left as it was when a value would not be finite. */
long equalise(const Host &h, const TxParams &p, tlmx *taps, char **msg)
{
    double *column = h.impulse + (p.xtalk ? h.rows : 0);
    tl::owned<tlmx> y(a2mx(column, h.rows, 1));
    if (!y)
        return tl::ami_fail_line(msg, "%s", kOutOfMemory);
    double *v = _tlmx_colvec(y.get(), 0);
    amiutl_filtfwdbwd(v, h.rows, _tlmx_colvec(taps, 0), kTaps, nullptr, 0, h.spb);
    if (amifilt::rcfilt_applies(h.dt, p.rc) && !rcfilt(v, h.rows, h.dt, p.rc))
        return tl::ami_fail_line(msg, "%s", kOutOfMemory);
    if (!tl::all_finite(y.get()))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error the equalised impulse response is not "
                                      "finite (check 'scalef' and the impulse response)");
    if (!write_column(y.get(), p.pulseout, "pulseout", msg))
        return 0;
    memcpy(column, v, sizeof(double) * static_cast<size_t>(h.rows));
    return 1;
}

/* Time-domain mode: an instance with a copy of the taps, handed to the host. */
long keep_instance(const Host &h, const TxParams &p, tlmx *taps, void **handle, char **msg)
{
    if (!handle)
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error 'UseGetWave' is on but the host gave no "
                                      "memory handle");
    const int64_t shortages = tlmem_shortages();
    tl::owned<amitx_mem> m(amitx_new(taps, h.dt, h.bit_time, p.rc, p.max_boost,
                                     p.boost_states, p.min_conseq_states));
    if (!m && short_of_memory(shortages, msg))
        return 0;
    if (!m)
        return tl::ami_fail_line(msg,
                                 " ZORBIK_Tx: error unable to create the transmitter instance");
    if (const char *name = amitx_headroom(m.get()))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error '%s' is too large for time-domain mode: "
                                      "the waveform filter's gain (twice the taps' magnitudes "
                                      "summed), the boost and their product must stay below the "
                                      "largest number over 2^64", name);
    if (!amitx_ready(m.get()))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error out of memory making the waveform filter");
    *handle = m.release();
    return 1;
}

/* The checks of the host's arguments and of the parameters that bound what the model makes. */
int64_t host_ok(Host &h, long row_size, long aggressors, double dt, double bit_time, char **msg)
{
    if (!h.impulse)
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error the host gave no impulse matrix");
    if (row_size <= 0)
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error row_size must be positive");
    if (const char *fault = tl::ami_interval_fault(dt, bit_time))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error %s", fault);
    if (!tldbl2i64(bit_time / dt, 1, AMITX_MAX_RESPONSE / kTaps, &h.spb))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error bit_time must span from 1 to %lld samples "
                                      "of sample_interval",
                                 static_cast<long long>(AMITX_MAX_RESPONSE / kTaps));
    h.rows = row_size;
    h.aggressors = aggressors;
    h.dt = dt;
    h.bit_time = bit_time;
    return 1;
}

int64_t bounds_ok(const Host &h, const TxParams &p, char **msg)
{
    int64_t n = 0;
    /* Only the waveform filter has a tail; statistical mode rolls off the host's column. */
    if (p.getwave && !amitx_rctail(p.rc, h.dt, kTaps * h.spb, &n))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error 'rc' makes the waveform filter longer "
                                      "than %lld samples: the taps' 3 bits (%lld samples) and "
                                      "the roll-off's tail of 50 rc / sample_interval samples",
                                 static_cast<long long>(AMITX_MAX_RESPONSE),
                                 static_cast<long long>(kTaps * h.spb));
    if (p.getwave && p.boost_states > 0 && p.max_boost > 0.0 &&
        !amitx_historysize(p.boost_states, h.spb, &n))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error 'boost_states' keeps more than %lld "
                                      "samples", static_cast<long long>(AMITX_MAX_HISTORY));
    if (p.refine && h.rows > AMITX_MAX_REFINE_ROWS)
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error 'refine_coeff' needs row_size at most "
                                      "%lld, not %lld (the refinement's work: up to 543 passes "
                                      "over the impulse response)",
                                 static_cast<long long>(AMITX_MAX_REFINE_ROWS),
                                 static_cast<long long>(h.rows));
    return 1;
}

long init(double *impulse_matrix, long row_size, long aggressors, double sample_interval,
          double bit_time, const char *params, void **handle, char **msg)
{
    Host h{};
    h.impulse = impulse_matrix;
    if (!host_ok(h, row_size, aggressors, sample_interval, bit_time, msg))
        return 0;
    /* A given parameter string that is not a parameter tree fails: no silent run on the
       defaults. */
    tl::owned<tlTree> tree;
    if (!tl::ami_read_tree_or_fail(params, tree, msg, tl::ami_fail_line, kOutOfMemory,
                                   " ZORBIK_Tx: error the parameter string is not a parameter "
                                   "tree \"(name (parameter value) ...)\": '%.80s'"))
        return 0;
    TxParams p;
    if (!read_params(tree.get(), &p, msg) || !bounds_ok(h, p, msg))
        return 0;

    tl::owned<tlmx> lffe(column_from_text("-0.44 1 -0.56"));
    tl::owned<tlmx> defbits(column_from_text("6 6 6"));
    if (lffe && p.lffe_abs)
        normlffein(lffe.get());
    tlmx *qffe_raw = nullptr;
    tl::owned<tlmx> lffe_std(lffe ? lffe2lffeqffestd(lffe.get(), defbits.get(), &qffe_raw, 6)
                                  : nullptr);
    tl::owned<tlmx> qffe(qffe_raw);
    if (!defbits || !lffe_std || !qffe)
        return tl::ami_fail_line(msg, "%s", kOutOfMemory);

    tl::owned<tlmx> taps, dfe;
    if (!get_taps(tree.get(), h, p, lffe_std.get(), auto_npre(lffe_std.get(), p.pre), taps, dfe,
                  msg))
        return 0;
    /* Taps so small that 1 / (sum of magnitudes) overflows come out of the normalisation not
       finite: they cannot be normalised either. */
    if (!amitx_finishtaps(lffe_std.get(), qffe.get(), taps.get(), dfe.get(), p.qffe_dec) ||
        !tl::all_finite(taps.get()))
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error the FFE taps are all zero or not finite "
                                      "and cannot be normalised");
    const int64_t dfe_shortages = tlmem_shortages();
    if (!printndfe(dfe.get(), tree.get())) {
        if (short_of_memory(dfe_shortages, msg))
            return 0;
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error unable to write the DFE taps ('ndfeout')");
    }
    if (!stdmsg(h, p, taps.get(), msg))
        return 0;
    tl::owned<tlmx> codes(getqcoeff(taps.get(), qffe.get(), lffe_std.get(), p.qffe_dec));
    if (p.qcoeffout && !codes)
        return tl::ami_fail_line(msg, " ZORBIK_Tx: error out of memory making the tap codes "
                                      "('qcoeffout')");
    if (!write_column(taps.get(), p.tapsout, "TapsToFile", msg) ||
        !write_column(codes.get(), p.qcoeffout, "qcoeffout", msg))
        return 0;
    if (!(p.scalef == 1.0))
        tlmx_scalmulr(taps.get(), p.scalef);

    if (p.getwave)
        return keep_instance(h, p, taps.get(), handle, msg);
    return equalise(h, p, taps.get(), msg);
}

} // namespace

long AMI_Init(double *impulse_matrix, long row_size, long aggressors, double sample_interval,
              double bit_time, char *AMI_parameters_in, char **AMI_parameters_out,
              void **AMI_memory_handle, char **msg)
{
    (void)AMI_parameters_out;
    return tl::ami_init(
        AMI_memory_handle, msg,
        [&] {
            return init(impulse_matrix, row_size, aggressors, sample_interval, bit_time,
                        AMI_parameters_in, AMI_memory_handle, msg);
        },
        tl::ami_fail_line, " ZORBIK_Tx: error initialisation failed (out of memory)");
}

long AMI_GetWave(double *wave, long wave_size, double *clock_times, char **AMI_parameters_out,
                 void *AMI_memory)
{
    (void)clock_times;
    (void)AMI_parameters_out;
    return amitx_getwave(static_cast<amitx_mem *>(AMI_memory), wave, wave_size) ? 1 : 0;
}

long AMI_Close(void *AMI_memory)
{
    tlDestroy(AMI_memory);
    return 1;
}
