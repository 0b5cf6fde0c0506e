/*
 * Rebuilds the phase of a response from its magnitude alone, through a windowed Hilbert transform
 * of the log magnitude. tlfft_ri2causalri reduces a complex table to its magnitudes, passes them
 * to tlfft_magtbl2aph and converts the result back, so the input's own phases are dropped.
 */
#include "tlfftmphhlb.h"

#include <math.h>

#include "tlfft.h"
#include "tlfft_cxx.h"
#include "tlobj_cxx.h"

tlmx *tlfft_magtbl2aph(tlmx *table)
{
    const int64_t rows = tlmx_rowsize(table), cols = tlmx_colsize(table);
    if (!table || cols < 2)
        return nullptr;
    /* ln|H| as the real parts of a ri table, completed by the windowed Hilbert transform; the
       cepstrum's Nyquist term is the last row's ln|H|. */
    tl::owned<tlmx> logmag(tlmx_newlpk(rows, 2 * cols - 1, 0, nullptr));
    if (!logmag)
        return nullptr;
    for (int64_t r = 0; r < rows; ++r) {
        tlmx_installr(logmag.get(), r, 0, tlmx_val(table, r, 0));
        for (int64_t i = 1; i < cols; ++i)
            tlmx_installr(logmag.get(), r, 2 * i - 1, log(fmax(tlmx_val(table, r, i), 1e-20)));
    }
    tlmx *out = tlfft_tblhilbert_nyqlast(logmag.get(), "hanning");
    if (!out)
        return nullptr;
    // The transform worked on logarithms, so the plain magnitudes are put back over them. Reading
    // them from the input also restores values that were raised to 1e-20 for the phase.
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t i = 1; i < cols; ++i)
            tlmx_installr(out, r, 2 * i - 1, tlmx_val(table, r, i));
    return out;
}

tlmx *tlfft_ri2causalri(tlmx *table)
{
    tl::owned<tlmx> aph(tlmx_convert_ri2aph(table, 1));
    if (!aph)
        return nullptr;
    // Column 0 is the frequency and the rest are magnitude/phase pairs: 5 columns give 2 pairs,
    // hence 3 columns in mag.
    const int64_t rows = tlmx_rowsize(aph.get()), pairs = (tlmx_colsize(aph.get()) - 1) / 2;
    tl::owned<tlmx> mag(tlmx_newlpk(rows, pairs + 1, 0, nullptr));
    if (!mag)
        return nullptr;
    for (int64_t r = 0; r < rows; ++r) {
        tlmx_installr(mag.get(), r, 0, tlmx_val(aph.get(), r, 0));
        for (int64_t k = 1; k <= pairs; ++k)
            tlmx_installr(mag.get(), r, k, tlmx_val(aph.get(), r, 2 * k - 1));
    }
    tl::owned<tlmx> minph(tlfft_magtbl2aph(mag.get()));
    return minph ? tlmx_convert_aph2ri(minph.get()) : nullptr;
}
