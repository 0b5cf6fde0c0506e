/* Transitional: the packing conversion that the block convolver needs, until it joins the
   declarations of the tlfft module's header. */
#ifndef TLFFT_PACK_H
#define TLFFT_PACK_H

#include "tlexport.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* Packs one-sided complex columns of R rows into 2R reals per column: [Re X0, Re X1, Im X1, ...,
   Re X(R-1), Im X(R-1), 0]; a real m is read as (re, im) column pairs (tlmx_2c). NULL for NULL or
   when memory runs out. */
TLAPI tlmx *_tlfft_mxreal_cmx2rmx(tlmx *m);

TL_END_DECLS

#endif
