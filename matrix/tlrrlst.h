/* Ring lists: a fixed number of fixed-size records of doubles, always full. The ring starts
 * zero-filled and every add overwrites the oldest record. Streaming filters keep their sample
 * histories in them.
 *
 * Record order: the oldest record sits at the write position, the newest just before it
 * (circularly). Cursors are positions in doubles, held by the caller; lookups return pointers
 * into the ring's own array, valid until the ring is destroyed (the record they show changes
 * when later adds overwrite its slot). Records change only through adds: the array is followed
 * by a mirror of itself, so that all records from the oldest on lie side by side (tlrrlist_view).
 */
#ifndef TLRRLST_H
#define TLRRLST_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"
#include "tlobj.h"

TL_BEGIN_DECLS

typedef struct tlrrlist {
    tlObj hdr;
    double *data;     /* owned: n records of m doubles, record r at r*m .. r*m+m-1; then a
                         mirror of those capacity doubles */
    int64_t capacity; /* n*m, in doubles */
    int64_t recsize;  /* m, doubles per record */
    int64_t wpos;     /* slot the next add writes (a multiple of m); holds the oldest record */
} tlrrlist;

/* n records of m doubles, all zero; NULL when n <= 0, m <= 0, n*m overflows or memory runs out. */
TLAPI tlrrlist *tlrrlist_new(int64_t n, int64_t m);
/* Copies m doubles over the oldest record, which becomes the newest. NULL arguments are ignored. */
TLAPI void tlrrlist_add(tlrrlist *list, const double *record);

/* Iteration from the oldest: first, then next until NULL. From the newest: last, then prev
   until NULL. Both visit all n records. A NULL list or cursor, or a cursor that names no
   record, gives NULL and leaves the cursor unchanged. */
TLAPI double *tlrrlist_first(tlrrlist *list, int64_t *cursor);
TLAPI double *tlrrlist_next(tlrrlist *list, int64_t *cursor);
TLAPI double *tlrrlist_last(tlrrlist *list, int64_t *cursor);
TLAPI double *tlrrlist_prev(tlrrlist *list, int64_t *cursor);

/* Record i counted from the oldest (0 the oldest, n-1 the newest; n wraps to the oldest again).
   NULL for a NULL list, i < 0 or i > n. */
TLAPI double *tlrrlist_find(tlrrlist *list, int64_t i);

/* The ring's array itself, in slot order (not age order); its length in doubles is stored
   through size when given. NULL for a NULL list. */
TLAPI double *_tlrrlist_pvtvector(tlrrlist *list, int64_t *size);

/* n and m; 0 for a NULL list. */
TLAPI int64_t tlrrlist_listsize(tlrrlist *list);
TLAPI int64_t tlrrlist_arraysize(tlrrlist *list);

/* New dense real n x m matrix whose row r holds record r counted from the oldest; NULL for a
   NULL list or when the matrix cannot be made. */
TLAPI tlmx *tlrrlist_2mx(tlrrlist *list);

TL_END_DECLS

#endif
