/* tlerror: the process-wide error registry.

   Library routines that cannot report a failure through their result record it here: a
   parameter tree "gerror" holding, per error type (for example "ABORT") and reporting routine,
   one parameter per second of registration (the low 32 bits of the epoch seconds as decimal
   text) whose string values are the messages of that second, in order. A "process_table"
   parameter lists registered processes: per process one sub-tree holding the process object,
   its name when given and a "log" parameter with the log object when given (neither object is
   owned). The registry is made on first use, grows with every registration and is released by
   tlerr_clear. It has no lock. */
#ifndef TLERROR_H
#define TLERROR_H

#include <stdint.h>
#include "tlexport.h"
#include "tlparam.h"

TL_BEGIN_DECLS

/* Address of the registry pointer, after making the registry when there is none (the pointer
   stays NULL when it cannot be made). */
TLAPI tlParam **_tlerr(void);
/* The registry, made on first use; NULL when it cannot be made. */
TLAPI tlParam *tlerr(void);
/* The registry's parameter of that error type; NULL when none. */
TLAPI tlParam *_tlerr_type(const char *type);
/* The "ABORT" parameter: NULL as long as no abort was registered. */
TLAPI tlParam *tlerr_Abort(void);
/* Registers one error of `type` reported by `who`; the message is `format` with the arguments
   (printf rules), none when format is NULL. 1 when the entry was made; 0 for a NULL or empty
   who or type, or when memory runs out (the entries made so far stay). */
TLAPI int64_t tlerr_reg(const char *who, const char *type, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
/* Registers a process object with an optional name and log object under "process_table".
   1, or 0 for a NULL process or when memory runs out. */
TLAPI int64_t tlerr_regproc(void *process, const char *name, void *log);
/* Without a process: releases the registry unless some process is registered. With a process:
   removes its entry, then releases the registry whatever remains. The next use makes a new one. */
TLAPI void tlerr_clear(void *process);

TL_END_DECLS

#endif
