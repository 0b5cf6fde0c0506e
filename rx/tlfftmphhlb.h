/* Minimum phase from magnitude: causal complex responses rebuilt from magnitude-only tables
   through the Hanning-windowed Hilbert transform of the log magnitude. */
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

TL_END_DECLS

#endif
