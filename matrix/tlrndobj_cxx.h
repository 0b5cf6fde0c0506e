/* The subtractive generator's step, shared by the random-number objects and the process-wide
   generator of tlrnd.h. Library-internal, not exported. */
#ifndef TLRNDOBJ_CXX_H
#define TLRNDOBJ_CXX_H

#include <stdint.h>
#include "tlrndobj.h"

namespace tl {

/* One draw in [0, 1]. The state is (re)initialised from *seed first when *seed is negative or the
   state was never initialised; *seed then becomes 1. */
double subtractive_next(tlrndsub *state, int64_t *seed) noexcept;

} // namespace tl

#endif
