/* AMI_Init of the receiver: reads the parameters, designs the pole/zero equalizer, turns it into an
   impulse response, filters the host's through channel with it, reports the SNR gain, and either
   writes the equalized response back (statistical mode) or keeps the equalizer in an instance
   for AMI_GetWave (time-domain mode). */
#include "ZORBIK_Rx.h"
#include "ZORBIK_Rx_internal.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "tlfft.h"
#include "tlfftmphhlb.h"
#include "tlclocale.h"
#include "tlfilt.h"
#include "tlguard.h"
#include "tlmem.h"
#include "tlspctof.h"
#include "tlstrm.h"
#include "tltree.h"

namespace {

const char *const kStars = "******************************************************\n";

/* First value of a direct sub-parameter, found without regard to case; NULL when missing. */
const char *paramval(tlParam *tree, const char *name)
{
    tlTreeItem *h = nullptr;
    return tlParamFirstStr(tlParamFind1ci(tree, name), &h);
}

/* The value as an engineering number; 0 when missing. */
double paramdblval(tlParam *tree, const char *name)
{
    const char *s = paramval(tree, name);
    return s ? tlspcatof(s) : 0.0;
}

/* A switch read as a whole number: on when not 0; the words True and False (any case) too. */
int64_t switchval(tlParam *tree, const char *name)
{
    const char *s = paramval(tree, name);
    if (!s)
        return 0;
    if (tlstrcmpci(s, "true") == 0)
        return 1;
    if (tlstrcmpci(s, "false") == 0)
        return 0;
    double v = tlspcatof(s);
    return !isnan(v) && trunc(v) != 0.0 ? 1 : 0;
}

int64_t findusegetwave(tlParam *tree) { return switchval(tree, "usegetwave"); }

/* Top of the response grid: fmax raised to half the sampling rate. */
double getfmax(double fmax, double sample_interval)
{
    double c = sample_interval > 0.0 ? 0.5 / sample_interval : 0.0;
    return fmax > c ? fmax : c;
}

/* Prints a failure and, when the host gave a place for it, leaves the same text in msg. */
__attribute__((format(printf, 2, 3))) void fail(char **msg, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *text = tl::vformat_c(nullptr, format, ap);
    va_end(ap);
    if (!text)
        return;
    tl::ami_print(text);
    if (msg)
        *msg = text;
    else
        tlfree(text);
}

enum EqStatus { EQ_MADE, EQ_NONE, EQ_ILLEGAL };

/* Reads alf, f0, fmax and n and builds the pole/zero frequency table. */
tlmx *getrdnrupeq(tlParam *tree, double sample_interval, char **msg, EqStatus *status)
{
    *status = EQ_ILLEGAL;
    double alf = paramdblval(tree, "alf");
    if (!(alf >= 0.0) || !isfinite(alf)) {
        const char *id = tlParamId(tree);
        fail(msg, "\n tesmunk: ABORT: equalizer filt config: illegal value for 'dbl' in '%s'\n",
             id ? id : "");
        return nullptr;
    }
    double f0 = paramdblval(tree, "f0");
    double fmax = paramdblval(tree, "fmax");
    double nval = paramdblval(tree, "n");
    int64_t n = 0;
    if (!isfinite(f0) || !isfinite(fmax)) {
        fail(msg, " ZORBIK_Rx: ABORT: 'f0' and 'fmax' must be finite numbers");
        return nullptr;
    }
    if (!tldbl2i64(nval, INT64_MIN, AMIRX_MAX_GRID_POINTS, &n)) {
        fail(msg, " ZORBIK_Rx: ABORT: 'n' must be a whole number of at most %lld grid points",
             static_cast<long long>(AMIRX_MAX_GRID_POINTS));
        return nullptr;
    }
    if (n <= 0)
        n = 2048;
    tlmx *table = tlflt_rdnrup_polezero(alf, f0, getfmax(fmax, sample_interval), n, 0, 0.0, 0.0);
    *status = table ? EQ_MADE : EQ_NONE;
    return table;
}

/* A profile table of fewer than 3 columns is a magnitude table when its axis spans more than 10
   (frequencies): it becomes its minimum-phase (f, re, im) response, returned; *ok becomes 0 when
   it cannot (short memory; a lone axis column is left to fail later). Otherwise it is a time
   table (impulse or step response), flagged and kept. */
tlmx *autodetmagtbl(tlmx *table, int64_t *timetable, int64_t *ok)
{
    *timetable = 0;
    *ok = 1;
    if (tlmx_colsize(table) >= 3)
        return nullptr;
    int64_t rows = tlmx_rowsize(table);
    if (tlmx_val(table, rows - 1, 0) - tlmx_val(table, 0, 0) > 10.0) {
        tl::owned<tlmx> aph(tlfft_magtbl2aph(table));
        tlmx *ri = aph ? tlmx_convert_aph2ri(aph.get()) : nullptr;
        *ok = ri || tlmx_colsize(table) < 2;
        return ri;
    }
    *timetable = 1;
    return nullptr;
}

/* The banner with the SNR gain: built and printed when the host passes msg, which then gets no
   message. */
void stdmsg(double snrgain, char **msg)
{
    if (!msg)
        return;
    char *text = tlmsgadd(nullptr,
                          "%s\n*     ZORBIK_Rx equalizer                            *\n%s"
                          "   snrgain  = %lg \n%s\n",
                          kStars, kStars, snrgain, kStars);
    if (text) {
        tl::owned_mem<char> framed(tlmsgadd("\n\n", "%s\n\n", text));
        tl::ami_print(framed.get());
        tlfree(text);
    }
    *msg = nullptr;
}

/* Table K: row i holds (i * sample_interval, sample i of the host's column). */
tlmx *impulse_table(const double *column, int64_t rows, double sample_interval)
{
    double *t = nullptr, *v = nullptr;
    tlmx *k = tl::new_column_pair(rows, &t, &v);
    if (!k)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        t[i] = static_cast<double>(i) * sample_interval;
        v[i] = column[i];
    }
    return k;
}

/* The equalizer's frequency table: the pole/zero design, or the profile file when the design
   could not be made (not for want of memory). *timetable tells a profile read as a time table.
   NULL with *profile_used set when the profile cannot be read; NULL without it after a failure
   with its message. */
tlmx *equalizer_table(tlParam *tree, double sample_interval, char **msg, int64_t *timetable,
                      const char **profile_used)
{
    *timetable = 0;
    *profile_used = nullptr;
    EqStatus status;
    const int64_t shortages = tlmem_shortages();
    tlmx *table = getrdnrupeq(tree, sample_interval, msg, &status);
    if (status == EQ_NONE && tlmem_shortages() != shortages) {
        fail(msg, " ZORBIK_Rx: ABORT: out of memory designing the pole/zero equalizer");
        return nullptr;
    }
    if (status != EQ_NONE)
        return table;
    const char *profile = tl::ami_path(tree, "profile");
    if (!profile) {
        tl::ami_print(" VESKOL_Rx: ABORT: No profile file supplied through 'profile' parameter");
        if (msg)
            *msg = tlmsgadd(
                "VESKOL_Rx : ABORT: No profile file supplied through 'profile' parameter", nullptr);
        return nullptr;
    }
    *profile_used = profile;
    table = tlmx_readfile(profile, 0);
    if (table) {
        int64_t ok = 1;
        tlmx *replaced = autodetmagtbl(table, timetable, &ok);
        if (!ok) {
            tlDestroy(table);
            *profile_used = nullptr;
            fail(msg, " ZORBIK_Rx: ABORT: unable to turn the magnitude profile '%s' into its "
                      "minimum-phase response", profile);
            return nullptr;
        }
        if (replaced) {
            tlDestroy(table);
            table = replaced;
        }
    }
    return table;
}

/* Writes a table when a path is given; 0 with a message when it cannot be written. */
int64_t write_table(tlmx *table, const char *path, char **msg)
{
    if (!path || tlmx_printfn(table, path, "w"))
        return 1;
    fail(msg, " ZORBIK_Rx: ABORT: unable to write '%s'", path);
    return 0;
}

/* The checks of the host's arguments that come before any work. */
int64_t host_arguments_ok(long row_size, double sample_interval, double bit_time, char **msg)
{
    if (!(sample_interval > 0.0) || !isfinite(sample_interval)) {
        fail(msg, " ZORBIK_Rx: ABORT: sample_interval must be a positive number");
        return 0;
    }
    if (!(bit_time > 0.0) || !isfinite(bit_time)) {
        fail(msg, " ZORBIK_Rx: ABORT: bit_time must be a positive number");
        return 0;
    }
    if (row_size <= 0) {
        fail(msg, " ZORBIK_Rx: ABORT: row_size must be positive");
        return 0;
    }
    return 1;
}

/* A table that the equalizer design handed over with a value the arithmetic could not carry
   (frequencies near 1e154 overflow |w|^2): 0 with a message. */
int64_t finite_table(tlmx *table, const char *what, char **msg)
{
    if (table && tl::all_finite(table))
        return 1;
    fail(msg, " ZORBIK_Rx: ABORT: the %s is not finite: 'alf', 'f0', 'fmax', 'n' and "
              "sample_interval exceed what the arithmetic can carry", what);
    return 0;
}

/* The equalized column times the gain into column 0 of the host's impulse matrix; the matrix is
   left as it was when a value is not finite. */
int64_t write_back(tlmx *y, double gain, double *impulse_matrix, long row_size, char **msg)
{
    const double *out = _tlmx_colvec(y, 1);
    std::vector<double> scaled(out, out + row_size);
    for (double &v : scaled)
        v *= gain;
    if (!tl::all_finite(scaled)) {
        fail(msg, " ZORBIK_Rx: ABORT: the equalized impulse response is not finite "
                  "(check 'gain' and the impulse response)");
        return 0;
    }
    std::copy(scaled.begin(), scaled.end(), impulse_matrix);
    return 1;
}

/* The time-domain instance: the equalizer scaled by the gain, a copy of the parameter tree and
   the host's intervals. 0 with a message when it cannot be made. */
int64_t keep_instance(tlParam *tree, tl::owned<tlmx> &eq, double gain, double sample_interval,
                      double bit_time, void **AMI_memory_handle, char **msg)
{
    if (!AMI_memory_handle) {
        fail(msg, " ZORBIK_Rx: ABORT: 'usegetwave' is on but the host gave no memory handle");
        return 0;
    }
    tlmx_scalmulr1(eq.get(), gain);
    if (!tl::all_finite(eq.get())) {
        fail(msg, " ZORBIK_Rx: ABORT: 'gain' makes the equalizer response overflow");
        return 0;
    }
    tl::owned<amirx_mem> inst(amirx_new(nullptr));
    if (inst) {
        inst->params = tree ? static_cast<tlTree *>(tlTreeCopy(tree)) : nullptr;
        inst->eq = eq.release();
        inst->bit_time = bit_time;
        inst->sample_interval = sample_interval;
    }
    if (!inst || (tree && !inst->params)) {
        fail(msg, " ZORBIK_Rx: ABORT: unable to create the receiver instance");
        return 0;
    }
    if (!amirx_ready(inst.get())) {
        fail(msg, " ZORBIK_Rx: ABORT: unable to make the waveform filter (out of memory, or the "
                  "equalizer has too many taps at the sample interval)");
        return 0;
    }
    *AMI_memory_handle = inst.release();
    return 1;
}

/* The part of AMI_Init that runs with the parameter tree; the caller releases the tree. */
long init_with_tree(tlParam *tree, double *impulse_matrix, long row_size, double sample_interval,
                    double bit_time, void **AMI_memory_handle, char **msg)
{
    int64_t timetable = 0;
    const char *profile = nullptr;
    tl::owned<tlmx> table(equalizer_table(tree, sample_interval, msg, &timetable, &profile));
    if (!table && !profile)
        return 0;
    if (table && !finite_table(table.get(), "equalizer's frequency response", msg))
        return 0;

    if (table && !timetable && switchval(tree, "full_ifft")) {
        tl::owned<tlmx> td(tlfft_mxtblifft_rot(table.get(), 1));
        table = std::move(td);
    }
    const char *magphout = tl::ami_path(tree, "magphout");
    if (table && tlmx_colsize(table.get()) > 2 && magphout) {
        tl::owned<tlmx> aph(tlmx_convert_ri2aph(table.get(), 0));
        if (!aph) {
            fail(msg, " ZORBIK_Rx: ABORT: unable to convert the equalizer response for '%s'",
                 magphout);
            return 0;
        }
        if (!write_table(aph.get(), magphout, msg))
            return 0;
    }

    tl::owned<tlmx> eq(table ? tlfilt_2imp(table.get()) : nullptr);
    if (!eq) {
        if (profile)
            fail(msg, " VESKOL_Rx: ABORT:Unable to open profile '%s' file ", profile);
        else
            fail(msg, " VESKOL_Rx: ABORT: Unable to get time domain filter response");
        return 0;
    }
    if (!finite_table(eq.get(), "equalizer's impulse response", msg))
        return 0;

    const char *impin = tl::ami_path(tree, "impin");
    const char *impout = tl::ami_path(tree, "impout");
    const char *gaintext = paramval(tree, "gain");
    const double gain = gaintext ? tlspcatof(gaintext) : 1.0;
    if (!isfinite(gain)) {
        fail(msg, " ZORBIK_Rx: ABORT: 'gain' must be a finite number");
        return 0;
    }

    tl::owned<tlmx> k(impulse_table(impulse_matrix, row_size, sample_interval));
    tl::owned<tlmx> y(k ? amirx_filter(k.get(), eq.get(), sample_interval) : nullptr);
    if (!y) {
        fail(msg, " ZORBIK_Rx: ABORT: unable to filter the impulse response");
        return 0;
    }
    stdmsg(amirx_getsnr(y.get()) / amirx_getsnr(k.get()), msg);
    if (!write_table(k.get(), impin, msg) || !write_table(y.get(), impout, msg))
        return 0;

    if (!findusegetwave(tree))
        return write_back(y.get(), gain, impulse_matrix, row_size, msg);
    return keep_instance(tree, eq, gain, sample_interval, bit_time, AMI_memory_handle, msg);
}

/* Whether the text holds nothing but blanks (the parameter reader's space, tab, LF, CR). */
bool blank(const char *text)
{
    for (const char *p = text; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            return false;
    return true;
}

/* The host's parameter string as a parameter tree. A NULL or blank string gives no tree (every
   parameter at its default); a given string that does not read as a named parameter tree is a
   failure (0 with a message), never a silent run on the defaults. */
int64_t read_parameters(const char *text, tl::owned<tlTree> &tree, char **msg)
{
    if (!text || blank(text))
        return 1;
    tree.reset(tlTreeReadStr(text));
    if (tree && tlParamId(tree.get()))
        return 1;
    fail(msg, " ZORBIK_Rx: ABORT: the parameter string is not a parameter tree \"(name "
              "(parameter value) ...)\": '%.80s'", text);
    return 0;
}

/* AMI_Init without the guards of the entry point. */
long init(double *impulse_matrix, long row_size, double sample_interval, double bit_time,
          char *AMI_parameters_in, void **AMI_memory_handle, char **msg)
{
    if (!impulse_matrix) {
        fail(msg, " ZORBIK_Rx: ABORT: the host gave no impulse matrix");
        return 0;
    }
    if (!host_arguments_ok(row_size, sample_interval, bit_time, msg))
        return 0;
    tl::owned<tlTree> tree;
    if (!read_parameters(AMI_parameters_in, tree, msg))
        return 0;
    return init_with_tree(tree.get(), impulse_matrix, row_size, sample_interval, bit_time,
                          AMI_memory_handle, msg);
}

} // namespace

long AMI_Init(double *impulse_matrix, long row_size, long aggressors, double sample_interval,
              double bit_time, char *AMI_parameters_in, char **AMI_parameters_out,
              void **AMI_memory_handle, char **msg)
{
    (void)aggressors;
    (void)AMI_parameters_out;
    return tl::ami_init(
        AMI_memory_handle, msg,
        [&] {
            return init(impulse_matrix, row_size, sample_interval, bit_time, AMI_parameters_in,
                        AMI_memory_handle, msg);
        },
        [](char **m) { fail(m, " ZORBIK_Rx: ABORT: initialisation failed (out of memory)"); });
}
