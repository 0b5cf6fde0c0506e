/*
 * Stores curve points in a red-black tree keyed by x and interpolates between neighbours found by
 * descending it. Adding goes through tlxycadd2, which makes the curve and its tree on demand and
 * links the tree back to the curve, so that a bare node can lead to its owner. The largest and
 * smallest pointers are borrowed from the tree: adds update them, deletes and y changes clear
 * them, and the extreme queries refill them by a scan. Code that removes a point or changes its y
 * must keep to this, or the caches go stale.
 */
#include "tlxyc.h"

#include <cmath>
#include <complex>

#include "tlmem.h"
#include "tlmx.h"
#include "tlobj_cxx.h"

namespace {

using cd = std::complex<double>;

cd to_cd(tlcmplx z) { return {z.re, z.im}; }
tlcmplx to_tl(cd z) { return {z.real(), z.imag()}; }

/* The x and y order is comparec: NaN in a part decides nothing. */
bool before(tlcmplx a, tlcmplx b) { return comparec(a, b) > 0; }
// comparec is positive when its first argument comes first and negative when it comes last, hence
// the signs here and in the tree descent.
bool after(tlcmplx a, tlcmplx b) { return comparec(a, b) < 0; }

int64_t compare_x(void *a, void *b)
{
    return comparec(static_cast<tlxycpair *>(a)->x, static_cast<tlxycpair *>(b)->x);
}

void destroy_curve(void *obj)
{
    auto *curve = static_cast<tlxyc *>(obj);
    // Destroying the tree also releases the points, so the two cached pointers are not freed
    // themselves.
    tlDestroy(curve->points);
    tlfree(curve);
}

tlxycpair *pair_of(tlRBNode *node) { return static_cast<tlxycpair *>(_tlrbobj(node)); }

/* The curve whose tree holds the node, or NULL. */
tlxyc *curve_of(tlRBNode *node)
{
    tlRB *tree = node ? _tlrbowner(node) : nullptr;
    // Relies on the parent link that tlxycadd2 installs when it gives a curve its tree.
    return tree ? static_cast<tlxyc *>(tlObjParent(tree)) : nullptr;
}

/* The line through p1 and p2 at x. */
cd line(const tlxycpair *p1, const tlxycpair *p2, tlcmplx x)
{
    cd y1 = to_cd(p1->y);
    // Through (1, 10) and (3, 20) at x = 2 this gives 10 + (10 - 20) / (1 - 3) * (2 - 1) = 15. The
    // two x must differ, which holds for two points of one curve because its keys are unique.
    return y1 + (y1 - to_cd(p2->y)) / (to_cd(p1->x) - to_cd(p2->x)) * (to_cd(x) - to_cd(p1->x));
}

/* Keeps the caches current with a point added while they are set. */
void track_extremes(tlxyc *curve, tlxycpair *p)
{
    // An empty largest makes the next query rescan for both, so nothing needs tracking until then,
    // even if smallest is still set.
    if (!curve->largest)
        return;
    if (after(p->y, curve->largest->y))
        curve->largest = p;
    else if (curve->smallest && before(p->y, curve->smallest->y))
        curve->smallest = p;
}

/* Fills both caches by a scan in ascending x when either is empty; ties keep the smaller x. */
void fill_extremes(tlxyc *curve)
{
    if (!curve || (curve->largest && curve->smallest))
        return;
    curve->largest = curve->smallest = nullptr;
    tlRBNode *h = nullptr;
    for (tlxycpair *p = _tlxycfirst(curve, &h); p; p = _tlxycnext(&h)) {
        // The first point starts as both extremes; the strict comparisons after it are what leaves
        // a tie with the earlier point.
        if (!curve->largest)
            curve->largest = curve->smallest = p;
        else if (after(p->y, curve->largest->y))
            curve->largest = p;
        else if (before(p->y, curve->smallest->y))
            curve->smallest = p;
    }
}

tlcmplx y_of(const tlxycpair *p) { return p ? p->y : tlcmplx{0.0, 0.0}; }
tlcmplx x_of(const tlxycpair *p) { return p ? p->x : tlcmplx{0.0, 0.0}; }

tlxycpair *largest(tlxyc *curve)
{
    fill_extremes(curve);
    return curve ? curve->largest : nullptr;
}

tlxycpair *smallest(tlxyc *curve)
{
    fill_extremes(curve);
    return curve ? curve->smallest : nullptr;
}

} // namespace

int64_t tlxycadd2(tlxyc **curvep, tlcmplx x, tlcmplx y)
{
    // A NaN part decides nothing in comparec, so such an x could pass for equal to a key it has
    // nothing to do with.
    if (!curvep || std::isnan(x.re) || std::isnan(x.im))
        return 0;
    tlxyc *curve = *curvep;
    tlxyc *made = nullptr;
    if (!curve) {
        made = curve = tl::new_obj<tlxyc>(destroy_curve);
        if (!curve)
            return 0;
    }
    tlxycpair rec{x, y, nullptr};
    tlRBNode *node = nullptr;
    // With no tree yet, the call makes one and returns it. When the key is already there, node is
    // the existing point's node, whose x and y stay.
    tlRB *tree = tlRBAddBuff2(curve->points, &rec, sizeof rec, compare_x, nullptr, nullptr, &node);
    if (!tree || !node) {
        // Only a tree made by this call is dropped; one the curve already owns must survive the
        // failure. Likewise made is set only for a curve created here, and *curvep has not been
        // touched yet.
        if (tree && !curve->points)
            tlDestroy(tree);
        tlDestroy(made);
        return 0;
    }
    if (!curve->points) {
        curve->points = tree;
        tlObjInstallParent(tree, curve);
    }
    // From here on the point is the one held in the node, not the local rec, so its address can be
    // cached.
    tlxycpair *p = pair_of(node);
    track_extremes(curve, p);
    p->handle = node;
    *curvep = curve;
    return 1;
}

tlxyc *tlxycadd(tlxyc *curve, tlcmplx x, tlcmplx y)
{
    tlxycadd2(&curve, x, y); /* a point not stored leaves curve as it was */
    return curve;
}

tlxyc *tlxycaddr(tlxyc *curve, double x, double y)
{
    return tlxycadd(curve, {x, 0.0}, {y, 0.0});
}

// Deals with the ends first, so that the search for a neighbour only runs for an x within the
// curve. Extrapolation needs two points; a curve of one point gives its y everywhere.
tlcmplx tlxycpredict(tlxyc *curve, tlcmplx x, int64_t extrapolate)
{
    tlRBNode *h = nullptr;
    tlxycpair *first = _tlxycfirst(curve, &h);
    if (!first)
        return {0.0, 0.0};
    if (std::isnan(x.re) || std::isnan(x.im)) /* no place on the curve (it would compare equal) */
        return {std::nan(""), std::nan("")};
    tlxycpair *second = _tlxycnext(&h);
    if (before(x, first->x))
        return extrapolate && second ? to_tl(line(first, second, x)) : first->y;
    tlxycpair *last = _tlxyclast(curve, &h);
    if (after(x, last->x)) {
        tlxycpair *penult = _tlxycprev(&h);
        return extrapolate && penult ? to_tl(line(last, penult, x)) : last->y;
    }
    h = _tlxycnearestphandle(curve, x);
    tlxycpair *p = pair_of(h);
    if (!p)
        return {0.0, 0.0};
    tlxycpair *q = _tlxycnext(&h);
    // A hit on a point returns its stored y without rounding. Otherwise p and q enclose x: between
    // (0, 0) and (10, 20), x = 4 gives 8.
    if (!q || comparec(x, p->x) == 0)
        return p->y;
    return to_tl(line(p, q, x));
}

double tlxycpredictr(tlxyc *curve, double x, int64_t extrapolate)
{
    return tlxycpredict(curve, {x, 0.0}, extrapolate).re;
}

tlcmplx tlxyc_ymax_y(tlxyc *curve) { return y_of(largest(curve)); }
tlcmplx tlxyc_ymax_x(tlxyc *curve) { return x_of(largest(curve)); }
tlcmplx tlxyc_ymin_y(tlxyc *curve) { return y_of(smallest(curve)); }
tlcmplx tlxyc_ymin_x(tlxyc *curve) { return x_of(smallest(curve)); }
double tlxyc_ymax_yr(tlxyc *curve) { return tlxyc_ymax_y(curve).re; }
double tlxyc_ymax_xr(tlxyc *curve) { return tlxyc_ymax_x(curve).re; }
double tlxyc_ymin_yr(tlxyc *curve) { return tlxyc_ymin_y(curve).re; }
double tlxyc_ymin_xr(tlxyc *curve) { return tlxyc_ymin_x(curve).re; }

tlcmplx _tlxycpair_x(tlxycpair *p) { return x_of(p); }
tlcmplx _tlxycpair_y(tlxycpair *p) { return y_of(p); }
double _tlxycpair_xr(tlxycpair *p) { return x_of(p).re; }
double _tlxycpair_yr(tlxycpair *p) { return y_of(p).re; }

tlxycpair *_tlxycfirst(tlxyc *curve, tlRBNode **handle)
{
    if (!handle)
        return nullptr;
    return static_cast<tlxycpair *>(tlRBFirst(curve ? curve->points : nullptr, handle));
}

tlxycpair *_tlxyclast(tlxyc *curve, tlRBNode **handle)
{
    if (!handle)
        return nullptr;
    return static_cast<tlxycpair *>(tlRBLast(curve ? curve->points : nullptr, handle));
}

tlxycpair *_tlxycnext(tlRBNode **handle)
{
    return handle && *handle ? static_cast<tlxycpair *>(tlRBNext(handle)) : nullptr;
}

tlxycpair *_tlxycprev(tlRBNode **handle)
{
    return handle && *handle ? static_cast<tlxycpair *>(tlRBPrev(handle)) : nullptr;
}

tlxycpair *_tlxycpairinhandle(tlRBNode **handle)
{
    return handle ? pair_of(*handle) : nullptr;
}

tlRBNode *_tlxycpairhandle(tlxycpair *p) { return p ? p->handle : nullptr; }

int64_t _tlxyccount(tlxyc *curve) { return curve ? tlRBCount(curve->points) : 0; }

tlRBNode *_tlxycnearestphandle(tlxyc *curve, tlcmplx x)
{
    /* Descent keeping the last node below x; a node equal to x ends it. */
    tlRBNode *below = nullptr;
    for (tlRBNode *n = curve && curve->points ? curve->points->root : nullptr; n;) {
        int64_t r = comparec(x, pair_of(n)->x);
        if (r == 0)
            return n;
        if (r > 0) {
            // x comes before this node, so any candidate lies to the left. For keys 1, 3, 5 with 3
            // at the root and x = 4, the descent records 3, goes right to 5, then left to nothing,
            // and returns 3.
            n = n->left;
        } else {
            below = n;
            n = n->right;
        }
    }
    return below;
}

tlRBNode *_tlxycnearestphandler(tlxyc *curve, double x)
{
    return _tlxycnearestphandle(curve, {x, 0.0});
}

void _tlxycdelete(tlxyc *curve, tlxycpair *p)
{
    // The owner is looked up through the node, so a point of another curve cannot be deleted from
    // this tree.
    if (!curve || !p || !p->handle || curve_of(p->handle) != curve)
        return;
    // The caches must let go of the point before its node is freed. Clearing one is enough, since
    // the next extreme query then rescans for both.
    if (curve->largest == p)
        curve->largest = nullptr;
    if (curve->smallest == p)
        curve->smallest = nullptr;
    tlRBDeleteHandle(curve->points, p->handle);
}

namespace {

/* Deletes the points met from one end of the curve (`end`, then `inward` point by point) for as
   long as their x lies `beyond` the limit. */
void trim_end(tlxyc *curve, tlcmplx limit, tlxycpair *(*end)(tlxyc *, tlRBNode **),
              tlxycpair *(*inward)(tlRBNode **), bool (*beyond)(tlcmplx, tlcmplx))
{
    tlRBNode *h = nullptr;
    tlxycpair *p = end(curve, &h);
    // The points are in order of x, so the first one not beyond the limit ends the trimming; a
    // point exactly at the limit stays.
    while (p && beyond(p->x, limit)) {
        // The handle has to move on while its node still exists.
        tlxycpair *following = inward(&h);
        _tlxycdelete(curve, p);
        p = following;
    }
}

} // namespace

void _tlxyctrim(tlxyc *curve, tlcmplx limit)
{
    trim_end(curve, limit, _tlxycfirst, _tlxycnext, before);
}

void _tlxyctrimr(tlxyc *curve, double limit) { _tlxyctrim(curve, {limit, 0.0}); }

void _tlxyctrimtail(tlxyc *curve, tlcmplx limit)
{
    trim_end(curve, limit, _tlxyclast, _tlxycprev, after);
}

void _tlxyctrimrtail(tlxyc *curve, double limit) { _tlxyctrimtail(curve, {limit, 0.0}); }

void _tlxycpair_ymod(tlxycpair *p, tlcmplx y)
{
    if (!p)
        return;
    // The tree is ordered by x alone, so y can change in place. The new value may raise or lower
    // either extreme, hence both caches are emptied.
    p->y = y;
    if (tlxyc *curve = curve_of(p->handle))
        curve->largest = curve->smallest = nullptr;
}

void _tlxycpair_ymodr(tlxycpair *p, double y) { _tlxycpair_ymod(p, {y, 0.0}); }
