/* xy curves: points (x, y), both complex, kept in ascending order of x with at most one point
   per x, answering the value at any x by linear interpolation. The curve caches its points of
   largest and smallest y.

   Order of complex values (x and y alike): by real part, then by imaginary part; a NaN part
   decides nothing, so values that no part tells apart are equal. A point handle is the tlRBNode
   holding the point; iteration keeps its position in a handle variable owned by the caller.
   Handles and point pointers stay valid until their point is deleted or the curve destroyed.

   The forms ending in r are the real-valued forms (imaginary parts 0, real part of results).
   A curve is made by tlxycadd given none, and released with tlDestroy. */
#ifndef TLXYC_H
#define TLXYC_H

#include <stdint.h>
#include "tlcmplx.h"
#include "tlexport.h"
#include "tlobj.h"
#include "tlrb2.h"

TL_BEGIN_DECLS

/* One point; owned by the tree node that holds it. */
typedef struct tlxycpair {
    tlcmplx x;
    tlcmplx y;
    tlRBNode *handle; /* the node holding this point */
} tlxycpair;

typedef struct tlxyc {
    tlObj hdr;
    tlRB *points;        /* owned; ordered by x, unique keys; its parent is the curve */
    tlxycpair *largest;  /* cached point of largest y, NULL when not determined */
    tlxycpair *smallest; /* cached point of smallest y, NULL when not determined */
} tlxyc;

/* Adds (x, y) to the curve, making the curve when given NULL. A point with an equal x already
   present stays as it is. Returns the curve; a point that cannot be stored (x with a NaN part,
   memory short) changes nothing: the curve given is returned as it was, and a call given NULL
   returns NULL. */
TLAPI tlxyc *tlxycadd(tlxyc *curve, tlcmplx x, tlcmplx y);
/* tlxycadd reporting whether the point is stored: 1 when the curve at *curve (made when it holds
   NULL, and then stored there) has a point at x afterwards (this one, or one with an equal x
   already present); 0 when the point cannot be stored (NULL address, x with a NaN part, memory
   short), leaving *curve and its curve as they were. */
TLAPI int64_t tlxycadd2(tlxyc **curve, tlcmplx x, tlcmplx y);
TLAPI tlxyc *tlxycaddr(tlxyc *curve, double x, double y);

/* Value at x: linear interpolation between the neighbouring points; outside the curve the end
   value, or with `extrapolate` set the line through the two end points. 0 for NULL or empty;
   NaN (both parts) for an x with a NaN part. */
TLAPI tlcmplx tlxycpredict(tlxyc *curve, tlcmplx x, int64_t extrapolate);
TLAPI double tlxycpredictr(tlxyc *curve, double x, int64_t extrapolate);

/* y and x of the points of largest and smallest y (on ties the one of smaller x); the caches
   are refilled by a scan when either is empty. 0 when the curve is NULL or empty. */
TLAPI tlcmplx tlxyc_ymax_y(tlxyc *curve);
TLAPI tlcmplx tlxyc_ymax_x(tlxyc *curve);
TLAPI tlcmplx tlxyc_ymin_y(tlxyc *curve);
TLAPI tlcmplx tlxyc_ymin_x(tlxyc *curve);
TLAPI double tlxyc_ymax_yr(tlxyc *curve);
TLAPI double tlxyc_ymax_xr(tlxyc *curve);
TLAPI double tlxyc_ymin_yr(tlxyc *curve);
TLAPI double tlxyc_ymin_xr(tlxyc *curve);

/* A point's x and y; 0 for NULL. */
TLAPI tlcmplx _tlxycpair_x(tlxycpair *p);
TLAPI tlcmplx _tlxycpair_y(tlxycpair *p);
TLAPI double _tlxycpair_xr(tlxycpair *p);
TLAPI double _tlxycpair_yr(tlxycpair *p);

/* Iteration in ascending x: first and last store the point's handle in *handle; next and prev
   move it. NULL past either end, for a NULL or empty curve or a NULL handle variable. */
TLAPI tlxycpair *_tlxycfirst(tlxyc *curve, tlRBNode **handle);
TLAPI tlxycpair *_tlxyclast(tlxyc *curve, tlRBNode **handle);
TLAPI tlxycpair *_tlxycnext(tlRBNode **handle);
TLAPI tlxycpair *_tlxycprev(tlRBNode **handle);
/* The point at the handle; NULL when the variable or the handle is NULL. */
TLAPI tlxycpair *_tlxycpairinhandle(tlRBNode **handle);
/* The point's handle; NULL for NULL. */
TLAPI tlRBNode *_tlxycpairhandle(tlxycpair *p);
/* Number of points; 0 for NULL. */
TLAPI int64_t _tlxyccount(tlxyc *curve);

/* Handle of the point with the largest x strictly below x, or of a point with x equal to x (which
   of the two, when both exist, is not fixed); the last point beyond the end; NULL before the
   first point or for a NULL curve. */
TLAPI tlRBNode *_tlxycnearestphandle(tlxyc *curve, tlcmplx x);
TLAPI tlRBNode *_tlxycnearestphandler(tlxyc *curve, double x);

/* Removes and frees a point of this curve; nothing for NULL or a point of another curve. */
TLAPI void _tlxycdelete(tlxyc *curve, tlxycpair *p);
/* Delete the head points whose x comes before the limit / the tail points whose x comes after. */
TLAPI void _tlxyctrim(tlxyc *curve, tlcmplx limit);
TLAPI void _tlxyctrimr(tlxyc *curve, double limit);
TLAPI void _tlxyctrimtail(tlxyc *curve, tlcmplx limit);
TLAPI void _tlxyctrimrtail(tlxyc *curve, double limit);

/* Replaces the point's y and clears both caches of its curve; nothing for NULL. */
TLAPI void _tlxycpair_ymod(tlxycpair *p, tlcmplx y);
TLAPI void _tlxycpair_ymodr(tlxycpair *p, double y);

/* ------------------------------------------------------------------------------------------ */
/* xy-curve tables (tlxyc_tbl.cpp)                                                             */
/* ------------------------------------------------------------------------------------------ */
/* The curve form of a table (column 0 the axis): a tlParam named after the table's column 0
   ("xyctbl" without header) with one sub-parameter per data column, in column order, named
   after the column ("y_<column>" when the header names none) and holding the column's curve of
   (axis, value) points as its object value (none for a table without rows). A table with a column
   header or data descriptors also gets data extension 1, a parameter "tblxtensions" holding
   copies of both. The curve table owns its curves and extension (one tlDestroy). Handles are
   tlTree iteration handles over its items. */

struct tlTree;
struct tlTreeItem;
struct tlmx;

/* New curve table of a real or complex table; a row whose axis value repeats an earlier row's
   keeps the earlier point. NULL for NULL, an empty header id, or when memory runs out. */
TLAPI struct tlTree *tlxyc_tblreadmx(struct tlmx *table);
/* New dense complex table of `rows` rows (0: the largest point count of the curves) and one
   column more than the curve table has sub-parameters: column 0 the even grid
   lower + i * (upper - lower) / rows from the first curve's first x to the last x, the lowest and
   highest of all curves, and column c the c-th curve read there (tlxycpredict with
   `extrapolate`). NULL when the row count is negative or comes out 0, or memory runs out. */
TLAPI struct tlmx *tlxyc_tblwritemx(struct tlTree *xytable, int64_t rows, int64_t extrapolate);
/* The curve of the first / last data column, leaving *handle on its sub-parameter; NULL without
   handle variable or curve. */
TLAPI tlxyc *_tlxyctbl_first(struct tlTree *xytable, struct tlTreeItem **handle);
TLAPI tlxyc *_tlxyctbl_last(struct tlTree *xytable, struct tlTreeItem **handle);
/* Moves *handle to the next sub-parameter and returns its curve; NULL at the end and at a
   sub-parameter without curve. */
TLAPI tlxyc *_tlxyctbl_next(struct tlTreeItem **handle);
/* Moves *handle one item back and returns that sub-parameter's curve; NULL when it moved onto
   the id or an item that is no sub-parameter. */
TLAPI tlxyc *_tlxyctbl_prev(struct tlTreeItem **handle);

TL_END_DECLS

#endif
