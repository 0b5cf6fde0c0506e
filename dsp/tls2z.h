/* tls2z: analog (s-domain) filters turned into sampled filters of time step T.

   Matched Z maps every root s_k to the factor 1 - exp(s_k T) z^-1:
     H(u) = prod_k (1 - exp(z_k T) u) / prod_k (1 - exp(p_k T) u),   u = z^-1,
   which tends to 1 as z grows (no gain matching unless said). Impulse invariance maps
   H(s) = sum_i r_i / (s - p_i) to H(u) = sum_i r_i / (1 - exp(p_i T) u) (the residues are not
   multiplied by T).

   Root lists are tlmx columns of real or complex roots (column 0); a pole/residue list holds the
   residues in column 1. A complex root (|Im| > 1e-20) without its conjugate in the list has it
   added (conjugates match within a relative 1e-4), so the sampled coefficients are real; only
   their real parts are used. T must be positive and finite. Results are new objects owned by the
   caller, or NULL. */
#ifndef TLS2Z_H
#define TLS2Z_H

#include <stdint.h>
#include "tlcmplx.h"
#include "tlexport.h"
#include "tlfilttd.h"
#include "tlflttdsimp.h"
#include "tlmx.h"

TL_BEGIN_DECLS

/* Matched-Z filter of the pole and zero lists (either may be NULL, not both), started at input
   level x0: as a tlfilttd with delays 0, T, 2T, ... (spz2ztd) or as a tlflttdsimp of time step
   T (spz2ztd2). NULL also when the filter cannot start at x0 (a pole at s = 0 with x0 not 0). */
TLAPI tlfilttd *tls2z_spz2ztd(tlmx *poles, tlmx *zeros, double t, double x0);
TLAPI tlflttdsimp *tls2z_spz2ztd2(tlmx *poles, tlmx *zeros, double t, double x0);
/* tls2z_spz2ztd2 of the negated lists (a root r stands for s = -r); `spare` is not used. */
TLAPI tlflttdsimp *tls2z_spz2ztd2_1(tlmx *poles, tlmx *zeros, double t, double x0, double spare);
/* Matched-Z filter of a rational function in s given by coefficient columns (ascending powers),
   its response at z = 1 set to the analog gain num[0] / den[0] when that gain and the matched
   response are both finite and non-zero (otherwise left as matched). NULL when neither column
   has roots. */
TLAPI tlflttdsimp *tls2z_srat2ztd2(tlmx *num, tlmx *den, double t, double x0);
/* Impulse-invariance filter of a pole/residue list. NULL for a list without residue column. */
TLAPI tlflttdsimp *tls2z_spr2ztd2(tlmx *list, double t, double x0);
/* The mapped roots exp(-s_k T) (complex when the roots are), and through `factor` (when given)
   (-1)^n / prod_k exp(-s_k T), so that factor * prod_k (u - exp(-s_k T)) =
   prod_k (1 - exp(s_k T) u). NULL, factor untouched, for a missing list, a T that is not
   positive and finite, or a mapped root or factor that is not finite. */
TLAPI tlmx *tls2z_sroots2zinvroots(tlmx *roots, tlcmplx *factor, double t);
/* Complex copy of the list (both columns of a pole/residue list) in which every complex root
   without a conjugate in the list is followed by a row holding its conjugate (and the conjugate
   residue). NULL for NULL. */
TLAPI tlmx *tls2z_findconj(tlmx *list);

TL_END_DECLS

#endif
