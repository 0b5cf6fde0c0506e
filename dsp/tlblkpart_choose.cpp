/* The partitioned convolver's choice of way, piece by piece: the levels of one of its sets or one
   of its frames, from the cost model alone, so that the same stream cut the same way always takes
   the same ways. */
#include <cmath>

#include "tlblkcost_cxx.h"
#include "tlblkpart_internal.h"

namespace {

/* a / b rounded toward minus infinity (b > 0). */
int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

/* Calls in a row after which a rebuild of sync_ns pays for itself by saving gain_ns a call. */
int64_t payback_calls(double sync_ns, double gain_ns)
{
    if (!(gain_ns > 0.0))
        return TLBLKPART_NEVER;
    const double calls = std::ceil(sync_ns / gain_ns);
    return calls < 1.0 ? 1 : calls > 1e15 ? TLBLKPART_NEVER : static_cast<int64_t>(calls);
}

double set_ns(const tlblkpart *p, int64_t s, int64_t c, int64_t aligned)
{
    return tlblkpart_set_ns_per_sample(&p->sets[s].cost, c, aligned) * static_cast<double>(c);
}

/* The levels' way for the next piece: the set that serves calls of its length best once its grid
   follows them; a rebuild is due when the levels do not follow the stream, and otherwise it pays
   back after some calls of this length when that set, or its grid moved to the piece, serves them
   better than the set in use does now. */
tlblkpart_way levels_way(const tlblkpart *p, int64_t count)
{
    tlblkpart_way way{TLBLKPART_LEVELS, 0, count < p->maxpiece ? count : p->maxpiece, 0.0,
                      TLBLKPART_NEVER};
    for (int64_t s = 1; s < p->nsets; ++s)
        if (set_ns(p, s, way.piece, 1) < set_ns(p, way.index, way.piece, 1))
            way.index = s;
    way.ns = set_ns(p, way.index, way.piece, 1);
    if (!p->synced) {
        way.ns += p->sets[way.index].cost.sync_ns;
        way.payback = 0;
        return way;
    }
    const int64_t aligned = tlblkpart_aligned(p);
    const double now = set_ns(p, p->inuse, way.piece, aligned);
    const bool onegrid = way.piece % p->sets[p->inuse].cost.first == 0;
    if (way.index == p->inuse && (aligned || !onegrid)) {
        way.ns = now;
        return way;
    }
    way.payback = payback_calls(p->sets[way.index].cost.sync_ns, now - way.ns);
    if (way.payback == TLBLKPART_NEVER) {
        way.index = p->inuse;
        way.ns = now;
    }
    return way;
}

} // namespace

int64_t tlblkpart_block_of(const tlblkpart_level *lv, int64_t tau)
{
    return floor_div(tau - lv->origin, lv->B);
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

tlblkpart_way tlblkpart_choose(const tlblkpart *part, int64_t count)
{
    tlblkpart_way way{TLBLKPART_FRAME, 0, 0, INFINITY, TLBLKPART_NEVER};
    if (part->nsets > 0)
        way = levels_way(part, count);
    for (int64_t j = 0; j < part->nframes; ++j) {
        const tlfftblkconv *conv = part->frames[j];
        const int64_t n = count < conv->L ? count : conv->L;
        const double ns = tlblkpart_frame_piece_ns(conv->N, part->M, n);
        if (ns / static_cast<double>(n) < way.ns / static_cast<double>(way.piece))
            way = tlblkpart_way{TLBLKPART_FRAME, j, n, ns, TLBLKPART_NEVER};
    }
    return way;
}
