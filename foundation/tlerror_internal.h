/* tlerror module-internal declarations (not exported): the clock of the registry's time stamps,
   replaced by the tests. */
#ifndef TLERROR_INTERNAL_H
#define TLERROR_INTERNAL_H

#include <stdint.h>
#include "tlerror.h"

TL_BEGIN_DECLS

/* The clock of the time stamps, seconds since the epoch. NULL restores the system clock. Returns
   the clock that was in use before. */
typedef int64_t (*tlerrClockFn)(void);
tlerrClockFn _tlerr_setclock(tlerrClockFn clock);

TL_END_DECLS

#endif
