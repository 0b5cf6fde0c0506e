/* Minimum phase from magnitude: causal complex responses rebuilt from magnitude-only tables
   through the Hanning-windowed Hilbert transform of the log magnitude. The names
   tlfft_magtbl2aph, tlfft_ri2causalri, _tlfft_mxtblrealfft_sparam_magph_hilbert and
   tlfft_mxtblrealfft_sparam_magph_hilbert are fixed by the model's design and stay as they
   are. */
#ifndef TLFFTMPHHLB_H
#define TLFFTMPHHLB_H

#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* Magnitude table (f, |H1|, |H2|, ...) to magnitude/phase table (f, |H1|, phase1, ...) with the
   minimum phases in radians; magnitudes below 1e-20 count as 1e-20 for the phase. NULL for
   fewer than two columns or when memory runs out. */
TLAPI tlmx *tlfft_magtbl2aph(tlmx *table);
/* ri table whose phases are the minimum phases of its magnitudes. */
TLAPI tlmx *tlfft_ri2causalri(tlmx *table);

/* ri table (odd column count > 2, real) whose responses keep their magnitudes and take the
   minimum phases of them (ln|H| with 1e-10 for a zero magnitude, completed by folding, or with
   `window` by the Hanning-windowed sign function). Then, with `sign_fix`, each response takes
   the polarity of the reference's dominant time-domain extreme (getsignfix), and with
   `delay_fix` its extreme is moved to the time of the reference's (delayfix; later only, or
   both ways with `both_ways`; with `own_extreme` the response's own dominant extreme is
   matched). NULL for another table, a missing reference when one is needed, or short memory. */
TLAPI tlmx *_tlfft_mxtblrealfft_sparam_magph_hilbert(tlmx *tbl, tlmx *ref, int64_t delay_fix,
                                                     int64_t both_ways, int64_t own_extreme,
                                                     int64_t sign_fix, int64_t window);
TLAPI tlmx *tlfft_mxtblrealfft_sparam_magph_hilbert(tlmx *tbl, tlmx *ref, int64_t delay_fix,
                                                    int64_t both_ways, int64_t own_extreme,
                                                    int64_t sign_fix);

TL_END_DECLS

#endif
