/* tlflttdsimp: sampled rational filters H = N(z^-1) / D(z^-1), run one sample at a time, and
   composites of them run in series or in parallel.

   N and D are sparse polynomials (tlfltutl.h): rows (coefficient, power of z^-1). The filter
   keeps real copies, D's lowest term being power 0 with coefficient 1 (both are divided by D's
   first coefficient). Past inputs and outputs are kept in ring lists sized by the highest power
   of N and of D; a filter starts in the steady state of a constant input x0. Only the real parts
   of complex coefficients are used.

   A composite owns its members (each a plain filter or a composite); it has no polynomials or
   histories of its own. Series members each filter the previous member's output; parallel
   members all filter the input and their outputs are summed. */
#ifndef TLFLTTDSIMP_H
#define TLFLTTDSIMP_H

#include <stdint.h>
#include "tlexport.h"
#include "tllist.h"
#include "tlmx.h"
#include "tlrrlst.h"

TL_BEGIN_DECLS

typedef struct tlflttdsimp {
    tlObj hdr;
    tlmx *num;          /* sparse numerator, owned; NULL in a composite */
    tlrrlist *xhist;    /* past inputs, one double per record; NULL when N's top power is 0 */
    tlmx *den;          /* sparse denominator, owned; NULL means 1 */
    tlrrlist *yhist;    /* past outputs; NULL without denominator or when D's top power is 0 */
    double dt;          /* time step in seconds, 0 until set */
    double x0;          /* starting input level */
    tlList *members;    /* members of a composite, owned through the list; NULL when plain */
    uint8_t series;     /* composite: 1 series, 0 parallel */
} tlflttdsimp;

/* Plain filter from sparse polynomials (copied; D may be NULL, meaning 1). NULL when N is
   missing, x0 is not finite, a power is refused, a term after the first has power 0, D's first
   term is not of power 0 or has coefficient 0, the steady state is not finite (a D whose
   coefficients sum to 0 with x0 != 0; with x0 = 0 the filter starts at rest), or memory runs
   out. */
TLAPI tlflttdsimp *tlflttdsimp_init_sparse(tlmx *num, tlmx *den, double x0);
/* From dense coefficient columns (D may be NULL): numerator coefficient i at power d + s * i,
   denominator coefficient i at power s * i. NULL also for s < 1 or d < 0. */
TLAPI tlflttdsimp *tlflttdsimp_init2(tlmx *num, tlmx *den, int64_t s, int64_t d, double x0);
/* tlflttdsimp_init2 without denominator (FIR). */
TLAPI tlflttdsimp *tlflttdsimp_init(tlmx *num, int64_t s, int64_t d, double x0);
/* tlflttdsimp_init2 with the time step set to dt. */
TLAPI tlflttdsimp *tlflttdsimp_init3(tlmx *num, tlmx *den, int64_t s, int64_t d, double x0,
                                     double dt);
/* The gain g delayed by d samples. */
TLAPI tlflttdsimp *tlflttdsimp_init_memoryless(double g, int64_t d, double x0, double dt);

/* Time step; refdt gives 0 for NULL. */
TLAPI void tlflttdsimp_set_refdt(tlflttdsimp *f, double dt);
TLAPI double tlflttdsimp_refdt(tlflttdsimp *f);

/* Next output for input x; 0 for NULL. */
TLAPI double tlfilttdsimp_y(tlflttdsimp *f, double x);
/* Filters count values in place, one after the other; 1, or 0 for a missing filter or array or
   a negative count. */
TLAPI int64_t tlflttdsimp_add(tlflttdsimp *f, double *values, int64_t count);

/* Response at u = z^-1 = exp(-j i (22/7) / n), i = 0 .. n-1: a real n x 2 matrix of (re, im)
   rows; n < 1 means 512. NULL for NULL. Series composites multiply their members' responses,
   parallel ones add them. */
TLAPI tlmx *tlflttdsimp_zresp(tlflttdsimp *f, int64_t n);
/* Real part of the response at z = 1; 0 for NULL. */
TLAPI double tlflttdsimp_dcresp(tlflttdsimp *f);
TLAPI double _tlflttdsimp_resp_at_z1(tlflttdsimp *f);

/* New composite (series when `series` is non-zero) holding `member`; NULL for NULL. */
TLAPI tlflttdsimp *_tlflttdsimp_inifltlist_seriesorparallel(tlflttdsimp *member, int64_t series);
/* New parallel composite holding `member`. */
TLAPI tlflttdsimp *tlflttdsimp_inifltlist(tlflttdsimp *member);
/* Appends `member`, which the composite then owns (its parent): 1. 0 and nothing changes for a
   missing argument, a plain filter as composite, a member that has a parent already or holds
   the composite, or a member whose time step differs from the composite's. The first member
   gives the composite its time step and x0. */
TLAPI int64_t tlflttdsimp_addfltlist(tlflttdsimp *composite, tlflttdsimp *member);
/* Members in order: first, then next through the cursor; NULL past the end. */
TLAPI tlflttdsimp *tlflttdsimp_fltlist_first(tlflttdsimp *composite, tlListHandle **cursor);
TLAPI tlflttdsimp *tlflttdsimp_fltlist_next(tlListHandle **cursor);

/* The kept polynomials (owned by the filter); NULL for NULL. */
TLAPI tlmx *_tlflttdsimp_num(tlflttdsimp *f);
TLAPI tlmx *_tlflttdsimp_den(tlflttdsimp *f);

/* Multiplies the gain by g: a plain filter's numerator times g; each member of a parallel
   composite by g; the members of a series composite of m by |g|^(1/m), the first also taking
   g's sign. Histories are kept. 1, or 0 (nothing changed) for NULL, an empty record or a g that
   is not finite. */
TLAPI int64_t _tlflttdsimp_setgain(tlflttdsimp *f, double g);
/* Rescales so that the response at z = 1 becomes y; 0 and nothing changed when that response
   is 0 or the factor is not finite. */
TLAPI int64_t _tlflttdsimp_setydc(tlflttdsimp *f, double y);

/* Gives target the source's coefficients, keeping the target's histories: both plain with
   histories of equal sizes and polynomials of equal shapes, or composites of the same kind whose
   members pair up likewise. 1, or 0 with the target unchanged. */
TLAPI int64_t tlflttdsimp_replace(tlflttdsimp *target, tlflttdsimp *source);

TL_END_DECLS

#endif
