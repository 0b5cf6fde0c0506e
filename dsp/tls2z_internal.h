/* Private helpers shared by the tls2z*.cpp files. C++ only; not part of the library's
   interface. */
#ifndef TLS2Z_INTERNAL_H
#define TLS2Z_INTERNAL_H

#include "tlfltutl.h"
#include "tlfltutl_cxx.h"
#include "tlobj_cxx.h"
#include "tls2z.h"

namespace tls2z {

/* Column `c` of the conjugate-completed list, as values; false when the list is missing. */
bool completed(tlmx *list, int64_t c, tlfltutl::Poly &out);
/* Numerator and denominator in u of the matched-Z filter; false for a bad step or no lists. */
bool matched(tlmx *poles, tlmx *zeros, double t, tlfltutl::Poly &num, tlfltutl::Poly &den);
/* New column of the real parts; NULL when memory runs out. */
tl::owned<tlmx> real_column(const tlfltutl::Poly &p);
/* prod_k (1 - exp(s_k T) u), ascending powers of u. */
tlfltutl::Poly factors(const tlfltutl::Poly &roots, double t);
/* 1 when T is a usable time step: positive and finite. */
bool step_ok(double t);
/* New tlflttdsimp of time step T from dense polynomials in u (real parts). */
tlflttdsimp *new_filter(const tlfltutl::Poly &num, const tlfltutl::Poly &den, double t, double x0);

} // namespace tls2z

#endif
