/* FFT toolkit pieces shared inside the library and the models: the minimum-phase Hilbert
   transform of the receiver's conversions (nothing here is exported). */
#ifndef TLFFT_CXX_H
#define TLFFT_CXX_H

#include "tlfft.h"

TL_BEGIN_DECLS

/* _tlfft_mxtblhilbert_get_realorimag from the real parts (window over the whole length) whose
   inverse transform takes each column's last real part as its Nyquist term instead of 0: the
   minimum phase of a log magnitude, so that a constant magnitude gets phase 0 in every row. */
tlmx *tlfft_tblhilbert_nyqlast(tlmx *tbl, const char *window);

TL_END_DECLS

#endif
