/* Engineering numbers (10n, 2.5G, 3meg), the NULL-safe integer reader, the shortest stable
   decimal form of a double, and the one checked conversion of doubles to integers. */
#ifndef TLSPCTOF_H
#define TLSPCTOF_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

/* The text's leading number (C locale; 0 when there is none) times the factor of the first
   scale letter found anywhere in the text: f 1e-15, p 1e-12, n 1e-9, u 1e-6, m 1e-3 ("meg" in
   any case 1e6), c 1e-2, k 1e3, x 1e6, g 1e9 (either case for these), T 1e12. 0 for NULL. */
TLAPI double tlspcatof(const char *text);
/* The text's leading integer, saturated to the int range; 0 for NULL. */
TLAPI int64_t tlatoi(const char *text);
/* New string (tlfree): the shortest stable decimal form of x, "e" and the exponent appended
   when it has one ("1.23456789e-7"). */
TLAPI char *tldtoa(double x);
/* 1 when x is finite and trunc(x) lies in [lo, hi], storing trunc(x) in *out (when given);
   0 otherwise, *out unchanged. Every conversion of an outside double to an integer uses it. */
TLAPI int64_t tldbl2i64(double x, int64_t lo, int64_t hi, int64_t *out);

TL_END_DECLS

#endif
