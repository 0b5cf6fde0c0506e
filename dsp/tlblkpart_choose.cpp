/* The partitioned convolver's choice of way, piece by piece: the levels of one of its sets or one
   of its frames, whichever makes the whole call cheapest (a frame leaves the levels behind the
   stream, so what follows it in the call is costed so), from the cost model alone, so that the
   same stream cut the same way always takes the same ways. */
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

/* The levels' way for the next piece of a call with count samples left (`whole`: the call's first
   piece, count its length): the set that serves calls of that length best once its grid follows
   them. A rebuild is due when the levels do not follow the stream; otherwise, at a call's start
   only, it pays back after some calls of this length when that set, or its grid moved to the
   call, serves them better than the set in use does now. The whole call's modelled ns go to
   call_ns. */
tlblkpart_way levels_way(const tlblkpart *p, int64_t count, bool whole, double *call_ns)
{
    tlblkpart_way way{TLBLKPART_LEVELS, 0, count < p->maxpiece ? count : p->maxpiece, 0.0,
                      TLBLKPART_NEVER};
    const int64_t aligned = tlblkpart_aligned(p);
    if (p->synced && !whole) {
        way.index = p->inuse;
        *call_ns = set_ns(p, p->inuse, count, aligned);
        way.ns = *call_ns / static_cast<double>(count) * static_cast<double>(way.piece);
        return way;
    }
    *call_ns = set_ns(p, 0, count, 1);
    for (int64_t s = 1; s < p->nsets; ++s) {
        const double ns = set_ns(p, s, count, 1);
        if (ns < *call_ns) {
            way.index = s;
            *call_ns = ns;
        }
    }
    const double per = static_cast<double>(way.piece) / static_cast<double>(count);
    const double sync = p->sets[way.index].cost.sync_ns;
    way.ns = *call_ns * per;
    if (!p->synced) {
        *call_ns += sync;
        way.ns += sync;
        way.payback = 0;
        return way;
    }
    const double now = set_ns(p, p->inuse, count, aligned);
    const bool ongrid = count % p->sets[p->inuse].cost.first == 0;
    if (way.index != p->inuse || (!aligned && ongrid))
        way.payback = payback_calls(sync, now - *call_ns);
    if (way.payback == TLBLKPART_NEVER) {
        way.index = p->inuse;
        *call_ns = now;
        way.ns = now * per;
    }
    return way;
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
    const double frames = static_cast<double>(whole) * tlblkpart_frame_piece_ns(conv->N, p->M, conv->L);
    return r > 0 ? frames + rest_ns(p, r) : frames;
}

} // namespace

int64_t tlblkpart_floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

int64_t tlblkpart_block_of(const tlblkpart_level *lv, int64_t tau)
{
    return tlblkpart_floor_div(tau - lv->origin, lv->B);
}

int64_t tlblkpart_offset_of(const tlblkpart_level *lv, int64_t tau)
{
    return tau - lv->origin - tlblkpart_block_of(lv, tau) * lv->B;
}

int64_t tlblkpart_aligned(const tlblkpart *part)
{
    return part->synced && part->nsets > 0 &&
           tlblkpart_offset_of(&part->sets[part->inuse].levels[0], part->t) == 0;
}

tlblkpart_way tlblkpart_choose(const tlblkpart *part, int64_t count, int64_t whole)
{
    tlblkpart_way way{TLBLKPART_FRAME, 0, 0, INFINITY, TLBLKPART_NEVER};
    double best = INFINITY;
    /* Levels left behind by a frame earlier in the call stay so until the next call. */
    if (part->nsets > 0 && (part->synced || whole || part->nframes == 0))
        way = levels_way(part, count, whole != 0, &best);
    for (int64_t j = 0; j < part->nframes; ++j) {
        const tlfftblkconv *conv = part->frames[j];
        const int64_t n = count < conv->L ? count : conv->L;
        const double first = tlblkpart_frame_piece_ns(conv->N, part->M, n);
        const double call = count > conv->L ? frames_call_ns(part, j, count) : first;
        if (call < best) {
            best = call;
            way = tlblkpart_way{TLBLKPART_FRAME, j, n, first, TLBLKPART_NEVER};
        }
    }
    return way;
}
