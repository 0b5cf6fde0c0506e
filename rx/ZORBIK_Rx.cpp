/* AMI_Init of the receiver: reads the parameters, designs the pole/zero equalizer, turns it into an
   impulse response, filters the host's through channel with it, reports the SNR gain, and either
   writes the equalized response back (statistical mode) or keeps the equalizer in an instance
   for AMI_GetWave (time-domain mode). */
#include "ZORBIK_Rx_internal.h"

#include <math.h>

#include <algorithm>
#include <vector>

#include "tlfft.h"
#include "tlfftmphhlb.h"
#include "tlfilt.h"
#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"
#include "tltree.h"

namespace {

/* Texts of the receiver's interface: hosts match them byte for byte. */
constexpr const char *kBannerTitle = "*     ZORBIK_Rx equalizer                            *\n";
constexpr const char *kIllegalAlf =
    "\n tesmunk: ABORT: equalizer filt config: illegal value for 'dbl' in '%s'\n";
constexpr const char *kNoProfilePrinted =
    " VESKOL_Rx: ABORT: No profile file supplied through 'profile' parameter";
constexpr const char *kNoProfileMessage =
    "VESKOL_Rx : ABORT: No profile file supplied through 'profile' parameter";
constexpr const char *kProfileUnreadable = " VESKOL_Rx: ABORT:Unable to open profile '%s' file ";
constexpr const char *kNoImpulseResponse =
    " VESKOL_Rx: ABORT: Unable to get time domain filter response";

/* The failure of a step that ran out of memory. */
constexpr const char *kOutOfMemory = " ZORBIK_Rx: ABORT: initialisation failed (out of memory)";

/* Whether a shortage since `shortages` made a step fail: then reported with kOutOfMemory. */
bool short_of_memory(int64_t shortages, char **msg)
{
    return tl::ami_short_of_memory(shortages, msg, tl::ami_fail, kOutOfMemory);
}

/* Top of the response grid: fmax raised to half the sampling rate. */
double getfmax(double fmax, double sample_interval)
{
    double c = sample_interval > 0.0 ? 0.5 / sample_interval : 0.0;
    return fmax > c ? fmax : c;
}

enum EqStatus { EQ_MADE, EQ_NONE, EQ_ILLEGAL };

/* Reads alf, f0, fmax and n and builds the pole/zero frequency table. */
tlmx *getrdnrupeq(tlParam *tree, double sample_interval, char **msg, EqStatus *status)
{
    *status = EQ_ILLEGAL;
    double alf = tl::ami_number(tree, "alf", 0.0);
    if (!(alf >= 0.0) || !isfinite(alf)) {
        const char *id = tlParamId(tree);
        tl::ami_fail(msg, kIllegalAlf, id ? id : "");
        return nullptr;
    }
    double f0 = tl::ami_number(tree, "f0", 0.0);
    double fmax = tl::ami_number(tree, "fmax", 0.0);
    double nval = tl::ami_number(tree, "n", 0.0);
    int64_t n = 0;
    if (!isfinite(f0) || !isfinite(fmax)) {
        tl::ami_fail(msg, " ZORBIK_Rx: ABORT: 'f0' and 'fmax' must be finite numbers");
        return nullptr;
    }
    if (!tldbl2i64(nval, INT64_MIN, AMIRX_MAX_GRID_POINTS, &n)) {
        tl::ami_fail(msg,
                     " ZORBIK_Rx: ABORT: 'n' must be a whole number of at most %lld grid points",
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
        tl::ami_fail(msg, " ZORBIK_Rx: ABORT: out of memory designing the pole/zero equalizer");
        return nullptr;
    }
    if (status != EQ_NONE)
        return table;
    const char *profile = tl::ami_path(tree, "profile");
    if (!profile) {
        tl::ami_print(kNoProfilePrinted);
        tl::ami_leave(msg, kNoProfileMessage);
        return nullptr;
    }
    *profile_used = profile;
    const int64_t read_shortages = tlmem_shortages();
    tl::owned<tlstrm> file(tl::ami_read_file(profile));
    table = file ? tlmx_readstrm(file.get(), 0) : nullptr;
    if (!table && short_of_memory(read_shortages, msg)) {
        *profile_used = nullptr;
        return nullptr;
    }
    if (table) {
        int64_t ok = 1;
        const int64_t shortages = tlmem_shortages();
        tlmx *replaced = autodetmagtbl(table, timetable, &ok);
        if (!ok) {
            tlDestroy(table);
            *profile_used = nullptr;
            if (!short_of_memory(shortages, msg))
                tl::ami_fail(msg, " ZORBIK_Rx: ABORT: unable to turn the magnitude profile '%s' "
                                  "into its minimum-phase response", profile);
            return nullptr;
        }
        if (replaced) {
            tlDestroy(table);
            table = replaced;
        }
    }
    return table;
}

/* Writes a table when a path is given; 0 with a message when memory is short or it cannot be
   written. */
int64_t write_table(tlmx *table, const char *path, char **msg)
{
    if (!path)
        return 1;
    const int64_t written = tl::ami_write_file(path, tlmx_printhdr(table, 1));
    if (written < 0)
        return tl::ami_fail(msg, "%s", kOutOfMemory);
    if (!written)
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: unable to write '%s'", path);
    return 1;
}

/* A table that the equalizer design handed over with a value the arithmetic could not carry
   (frequencies near 1e154 overflow |w|^2): 0 with a message. */
int64_t finite_table(tlmx *table, const char *what, char **msg)
{
    if (table && tl::all_finite(table))
        return 1;
    return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: the %s is not finite: 'alf', 'f0', 'fmax', 'n' "
                             "and sample_interval exceed what the arithmetic can carry", what);
}

/* The equalized column times the gain into column 0 of the host's impulse matrix; the matrix is
   left as it was when a value is not finite. */
int64_t write_back(tlmx *y, double gain, double *impulse_matrix, long row_size, char **msg)
{
    const double *out = _tlmx_colvec(y, 1);
    std::vector<double> scaled(out, out + row_size);
    for (double &v : scaled)
        v *= gain;
    if (!tl::all_finite(scaled))
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: the equalized impulse response is not finite "
                                 "(check 'gain' and the impulse response)");
    std::copy(scaled.begin(), scaled.end(), impulse_matrix);
    return 1;
}

/* The time-domain instance: the equalizer scaled by the gain, a copy of the parameter tree and
   the host's intervals. 0 with a message when it cannot be made. */
int64_t keep_instance(tlParam *tree, tl::owned<tlmx> &eq, double gain, double sample_interval,
                      double bit_time, void **AMI_memory_handle, char **msg)
{
    if (!AMI_memory_handle)
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: 'usegetwave' is on but the host gave no "
                                 "memory handle");
    tlmx_scalmulr1(eq.get(), gain);
    if (!tl::all_finite(eq.get()))
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: 'gain' makes the equalizer response overflow");
    const int64_t shortages = tlmem_shortages();
    tl::owned<amirx_mem> inst(amirx_new(nullptr));
    if (inst) {
        inst->params = tree ? static_cast<tlTree *>(tlTreeCopy(tree)) : nullptr;
        inst->eq = eq.release();
        inst->bit_time = bit_time;
        inst->sample_interval = sample_interval;
    }
    if (!inst || (tree && !inst->params)) {
        if (short_of_memory(shortages, msg))
            return 0;
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: unable to create the receiver instance");
    }
    const int64_t ready_shortages = tlmem_shortages();
    if (!amirx_ready(inst.get())) {
        if (short_of_memory(ready_shortages, msg))
            return 0;
        if (!tl::ami_headroom(inst->magnitudes))
            return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: 'gain' is too large for time-domain "
                                     "mode: the waveform filter's gain (its taps' magnitudes "
                                     "summed) must stay below the largest number over 2^64");
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: unable to make the waveform filter: the "
                                 "equalizer has too many taps at the sample interval");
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
    const int64_t shortages = tlmem_shortages();

    if (table && !timetable &&
        tl::ami_switch(tree, "full_ifft", tl::ami_switch_rule::truncated_nonzero)) {
        tl::owned<tlmx> td(tlfft_mxtblifft_rot(table.get(), 1));
        table = std::move(td);
    }
    const char *magphout = tl::ami_path(tree, "magphout");
    if (table && tlmx_colsize(table.get()) > 2 && magphout) {
        tl::owned<tlmx> aph(tlmx_convert_ri2aph(table.get(), 0));
        if (!aph && short_of_memory(shortages, msg))
            return 0;
        if (!aph)
            return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: unable to convert the equalizer response "
                                     "for '%s'", magphout);
        if (!write_table(aph.get(), magphout, msg))
            return 0;
    }

    tl::owned<tlmx> eq(table ? tlfilt_2imp(table.get()) : nullptr);
    if (!eq && short_of_memory(shortages, msg))
        return 0;
    if (!eq)
        return profile ? tl::ami_fail(msg, kProfileUnreadable, profile)
                       : tl::ami_fail(msg, kNoImpulseResponse);
    if (!finite_table(eq.get(), "equalizer's impulse response", msg))
        return 0;

    const char *impin = tl::ami_path(tree, "impin");
    const char *impout = tl::ami_path(tree, "impout");
    const double gain = tl::ami_number(tree, "gain", 1.0);
    if (!isfinite(gain))
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: 'gain' must be a finite number");

    const int64_t filter_shortages = tlmem_shortages();
    tl::owned<tlmx> k(impulse_table(impulse_matrix, row_size, sample_interval));
    tl::owned<tlmx> y(k ? amirx_filter(k.get(), eq.get(), sample_interval) : nullptr);
    if (!y && short_of_memory(filter_shortages, msg))
        return 0;
    if (!y)
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: unable to filter the impulse response");
    /* Without memory for the banner nothing is printed, and the call goes on. */
    tl::ami_banner(msg, kBannerTitle, amirx_getsnr(y.get()) / amirx_getsnr(k.get()), "\n\n");
    if (!write_table(k.get(), impin, msg) || !write_table(y.get(), impout, msg))
        return 0;

    if (!tl::ami_switch(tree, "usegetwave", tl::ami_switch_rule::truncated_nonzero))
        return write_back(y.get(), gain, impulse_matrix, row_size, msg);
    return keep_instance(tree, eq, gain, sample_interval, bit_time, AMI_memory_handle, msg);
}

/* AMI_Init without the guards of the entry point. */
long init(double *impulse_matrix, long row_size, double sample_interval, double bit_time,
          char *AMI_parameters_in, void **AMI_memory_handle, char **msg)
{
    if (!impulse_matrix)
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: the host gave no impulse matrix");
    if (const char *fault = tl::ami_interval_fault(sample_interval, bit_time))
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: %s", fault);
    if (row_size <= 0)
        return tl::ami_fail(msg, " ZORBIK_Rx: ABORT: row_size must be positive");
    /* A given parameter string that is not a parameter tree fails: no silent run on the
       defaults. */
    tl::owned<tlTree> tree;
    if (!tl::ami_read_tree_or_fail(AMI_parameters_in, tree, msg, tl::ami_fail, kOutOfMemory,
                                   " ZORBIK_Rx: ABORT: the parameter string is not a parameter "
                                   "tree \"(name (parameter value) ...)\": '%.80s'"))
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
        tl::ami_fail, kOutOfMemory);
}
