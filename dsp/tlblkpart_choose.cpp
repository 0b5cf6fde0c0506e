/* The partitioned convolver's choice of way, piece by piece: the levels of the set in use or one
   of its frames, whichever makes the whole call cheapest (a frame leaves the levels behind the
   stream, so what follows it in the call is costed so), and the rebuild of a set's input spectra
   that pays back over calls of one length, from the cost model alone, so that the same stream
   cut the same way always takes the same ways. */
#include <algorithm>
#include <cmath>

#include "tlblkcost_cxx.h"
#include "tlblkpart_internal.h"

namespace {

/* Calls of one length in a row after which a rebuild of sync_ns that saves gain_ns a call is made:
   when the calls so far have saved its cost, and not before the second, so that no schedule that
   changes its length at every call rebuilds at every call. */
int64_t payback_calls(double sync_ns, double gain_ns)
{
    if (!(gain_ns > 0.0))
        return TLBLKPART_NEVER;
    const double calls = std::ceil(sync_ns / gain_ns);
    return calls < 2.0 ? 2 : calls > 1e15 ? TLBLKPART_NEVER : static_cast<int64_t>(calls);
}

/* Modelled ns of a call of c samples through set s (its grid aligned with the call or not). */
double set_ns(const tlblkpart *p, int64_t s, int64_t c, int64_t aligned)
{
    return tlblkpart_set_ns_per_sample(&p->sets[s].cost, c, aligned) * static_cast<double>(c);
}

/* The set that serves calls of c samples best once its input spectra follow the stream and its
   grid is moved to the calls; their modelled ns go to *ns. */
int64_t best_set(const tlblkpart *p, int64_t c, double *ns)
{
    int64_t best = 0;
    *ns = set_ns(p, 0, c, 1);
    for (int64_t s = 1; s < p->nsets; ++s) {
        const double cost = set_ns(p, s, c, 1);
        if (cost < *ns) {
            best = s;
            *ns = cost;
        }
    }
    return best;
}

/* Modelled ns of the last r samples of a call after whole frames: through one more frame (any
   that takes them whole), or summed directly where that is cheaper. The levels, which no longer
   follow the stream, are never rebuilt for them: a steady stream of such calls would rebuild them
   at every call. */
double rest_ns(const tlblkpart *p, int64_t r)
{
    double best = INFINITY;
    for (int64_t k = 0; k < p->nframes; ++k)
        if (p->frames[k]->L >= r)
            best = std::min(best, tlblkpart_frame_piece_ns(p->frames[k]->N, p->M, r));
    return best;
}

/* Modelled ns of a call of count samples (more than one frame's step) through frame j: whole
   frames, then the rest as cheaply as it goes once the levels no longer follow the stream. */
double frames_call_ns(const tlblkpart *p, int64_t j, int64_t count)
{
    const tlfftblkconv *conv = p->frames[j];
    const int64_t whole = count / conv->L, r = count - whole * conv->L;
    const double frames =
        static_cast<double>(whole) * tlblkpart_frame_piece_ns(conv->N, p->M, conv->L);
    return r > 0 ? frames + rest_ns(p, r) : frames;
}

/* The frame way of the piece whose whole call is cheapest, that call's modelled ns in *call_ns
   (infinite when there are no frames). */
tlblkpart_way frames_way(const tlblkpart *p, int64_t count, double *call_ns)
{
    tlblkpart_way way{TLBLKPART_FRAME, 0, 0, INFINITY, -1, 0.0, TLBLKPART_NEVER};
    *call_ns = INFINITY;
    for (int64_t j = 0; j < p->nframes; ++j) {
        const tlfftblkconv *conv = p->frames[j];
        const int64_t n = count < conv->L ? count : conv->L;
        const double first = tlblkpart_frame_piece_ns(conv->N, p->M, n);
        const double call = count > conv->L ? frames_call_ns(p, j, count) : first;
        if (call < *call_ns) {
            *call_ns = call;
            way = tlblkpart_way{TLBLKPART_FRAME, j, n, first, -1, 0.0, TLBLKPART_NEVER};
        }
    }
    return way;
}

/* The way through the set in use for the next piece of a call with count samples left; the whole
   call's modelled ns in *call_ns. */
tlblkpart_way inuse_way(const tlblkpart *p, int64_t count, double *call_ns)
{
    const int64_t piece = count < p->maxpiece ? count : p->maxpiece;
    *call_ns = set_ns(p, p->inuse, count, tlblkpart_aligned(p));
    return tlblkpart_way{TLBLKPART_LEVELS, p->inuse, piece,
                         *call_ns / static_cast<double>(count) * static_cast<double>(piece), -1,
                         0.0, TLBLKPART_NEVER};
}

} // namespace

tlblkpart_way tlblkpart_choose(const tlblkpart *part, int64_t count, int64_t whole)
{
    double best = INFINITY;
    tlblkpart_way way = frames_way(part, count, &best);
    if (part->nsets == 0)
        return way;
    if (part->synced) {
        double levels = INFINITY;
        const tlblkpart_way in = inuse_way(part, count, &levels);
        if (levels <= best) {
            way = in;
            best = levels;
        }
    }
    /* Later pieces of a call rebuild nothing: levels left behind by a frame earlier in the call
       stay so until the next call. */
    if (!whole && (part->synced || part->nframes > 0))
        return way;
    /* At a call's start: the set that would serve calls of this length best, its grid moved to
       them, is rebuilt once the calls that wait for it have saved its cost over the way they take
       now. With no frames, levels left behind are rebuilt at once. */
    double target = INFINITY;
    const int64_t s = best_set(part, count, &target);
    way.rebuild = s;
    way.gain_ns = best - target;
    way.payback = part->synced || part->nframes > 0
                      ? payback_calls(part->sets[s].cost.sync_ns, way.gain_ns)
                      : 0;
    if (way.payback == TLBLKPART_NEVER) {
        way.rebuild = -1;
        way.gain_ns = 0.0;
    }
    return way;
}
