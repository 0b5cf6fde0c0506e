/* The partitioned convolver's record and mechanics: its history, its sets of levels and frames,
   and the loop that takes each call piece by piece the way tlblkpart_choose picks. */
#include "tlblkpart_cxx.h"
#include "tlblkpart_internal.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tlblkconv_cxx.h"
#include "tlblkcost_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"

namespace {

/* First blocks of the sets beyond the first: doubling up to kWidestHead; besides, kDecimalHead,
   and kDecimalChain doubling (so that blocks of 100, 1000 or 2000 samples are whole multiples of
   one's); at most kMaxHeads in all. */
constexpr int64_t kWidestHead = 4096;
constexpr int64_t kDecimalHead = 100;
constexpr int64_t kDecimalChain = 125;
constexpr int64_t kMaxHeads = 32;
/* A set beyond the first is kept when it serves calls of its first block at most this share of
   the modelled cost of the best way already kept. */
constexpr double kSetGain = 0.85;
/* Longest piece taken through the levels at once at least, and the one summed directly when a
   sparse response's taps are. */
constexpr int64_t kMinPiece = 4096;
/* The cached way holds wherever the next sample falls on the grid. */
constexpr uint8_t kAnyAlignment = 2;

double *new_array(int64_t n)
{
    return static_cast<double *>(tlcalloc(n, sizeof(double)));
}

/* Bins of a level's spectra (0..B, padded to a multiple of 8) and doubles per spectrum. */
int64_t bins_of(int64_t B)
{
    return (B + 8) & ~int64_t{7};
}

int64_t spectrum_size(int64_t B)
{
    return 2 * bins_of(B);
}

} // namespace

/* ---- The grid: blocks counted from a level's origin, and the slots of its input spectra -------- */

int64_t tlblkpart_floor_div(int64_t a, int64_t b)
{
    assert(b > 0);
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

namespace {

/* The slot of the window that ends with block j. */
double *slot(tlblkpart_level *lv, int64_t j)
{
    const int64_t s = j - tlblkpart_floor_div(j, lv->slots) * lv->slots;
    return lv->xspec + s * spectrum_size(lv->B);
}

int64_t earlier_windows(const tlblkpart_level *lv)
{
    return tlblkpart_earlier_windows(lv->B, lv->start, lv->K);
}

void free_level(tlblkpart_level *lv)
{
    tlfree(lv->hspec);
    tlfree(lv->xspec);
    tlfree(lv->out);
    tlfree(lv->terms);
}

void destroy_part(void *obj)
{
    auto *p = static_cast<tlblkpart *>(obj);
    for (int64_t s = 0; p->sets && s < p->nsets; ++s) {
        for (int64_t i = 0; p->sets[s].levels && i < p->sets[s].nlevels; ++i)
            free_level(&p->sets[s].levels[i]);
        tlfree(p->sets[s].levels);
    }
    tlfree(p->sets);
    for (int64_t i = 0; p->plans && i < p->nplans; ++i)
        zdfft_destroy_plan(p->plans[i]);
    tlfree(p->plans);
    for (double *a : {p->work, p->acc, p->run, p->tapval, p->h, p->hist})
        tlfree(a);
    for (int64_t j = 0; p->frames && j < p->nframes; ++j)
        tlDestroy(p->frames[j]);
    tlfree(p->frames);
    tlfree(p->tapat);
    tlfree(p);
}

/* ---- History ---------------------------------------------------------------------------------- */

/* The sample of stream index tau, inside the history (the newest sample has index t-1). */
const double *at(const tlblkpart *p, int64_t tau)
{
    return p->hist + (p->hend - (p->t - tau));
}

/* Doubles per cache line: the history moves by whole lines, so that a sample keeps its place
   in its line. */
constexpr int64_t kLine = 8;

/* Appends c inputs to the history. When they would not fit, the last histlen inputs (or up to a
   line more) move to the front first, by whole lines (align_history). */
void append(tlblkpart *p, const double *x, int64_t c)
{
    assert(c <= p->hcap - p->histlen - kLine);
    if (p->hend + c > p->hcap) {
        const int64_t from = (p->hend - p->histlen) / kLine * kLine;
        std::memmove(p->hist, p->hist + from, sizeof(double) * (p->hend - from));
        p->hend -= from;
    }
    std::memcpy(p->hist + p->hend, x, sizeof(double) * c);
    p->hend += c;
    p->t += c;
}

/* Puts the sample of stream index tau at the start of a cache line, so that the windows of a
   grid counted from it (their starts whole lines apart for blocks of a multiple of 8 samples)
   go to the transforms as they lie, without a copy and without loads across lines: the inputs
   every way may read move by less than a line. */
void align_history(tlblkpart *p, int64_t tau)
{
    const auto address = reinterpret_cast<uintptr_t>(at(p, tau));
    const int64_t off = static_cast<int64_t>(address / sizeof(double) % kLine);
    if (off == 0)
        return;
    const int64_t from = p->hend - p->histlen;
    const int64_t to = from >= off ? from - off : from + kLine - off;
    std::memmove(p->hist + to, p->hist + from, sizeof(double) * p->histlen);
    p->hend += to - from;
}

/* History that every way of filtering a piece of up to maxpiece samples reads, rounded up to a
   multiple of 8. */
int64_t history_length(const tlblkpart *p)
{
    int64_t need = p->tapat ? p->M + p->maxpiece : p->maxpiece;
    for (int64_t s = 0; s < p->nsets; ++s)
        for (int64_t i = 0; i < p->sets[s].nlevels; ++i) {
            const tlblkpart_level *lv = &p->sets[s].levels[i];
            need = std::max(need, (earlier_windows(lv) + 2) * lv->B + p->maxpiece);
        }
    for (int64_t j = 0; j < p->nframes; ++j)
        need = std::max(need, p->frames[j]->N);
    return (need + 7) & ~int64_t{7};
}

/* The whole history at the level, with room to append a piece and move it seldom. */
bool fill_history(tlblkpart *p, double level)
{
    p->histlen = history_length(p);
    p->hcap = 2 * p->histlen + p->maxpiece + 2 * kLine;
    if (!(p->hist = new_array(p->hcap)))
        return false;
    for (int64_t i = 0; i < p->histlen; ++i)
        p->hist[i] = level;
    p->hend = p->histlen;
    return true;
}

/* ---- Levels ----------------------------------------------------------------------------------- */

bool make_level(tlblkpart_level *lv, int64_t B, int64_t start, int64_t K)
{
    lv->B = B;
    lv->start = start;
    lv->K = K;
    lv->slots = start == 0 ? K : start / B + K - 1;
    lv->yblock = -1;
    const int64_t spectrum = spectrum_size(B);
    lv->terms = static_cast<const double **>(tlcalloc(2 * K, sizeof(double *)));
    return lv->terms && (lv->hspec = new_array(K * spectrum)) &&
           (lv->xspec = new_array(lv->slots * spectrum)) && (lv->out = new_array(2 * B));
}

/* The convolver's real plan of n points, made when it has none. */
zdfft_plan *plan_of(tlblkpart *p, int64_t n)
{
    for (int64_t i = 0; i < p->nplans; ++i)
        if (p->plans[i]->n == n)
            return p->plans[i];
    zdfft_plan *plan = dfft_create_plan(n);
    if (plan)
        p->plans[p->nplans++] = plan;
    return plan;
}

/* Spectra of the level's partitions, scaled by 1/(2B) so that the inverse transform needs none. */
void response_spectra(tlblkpart *p, tlblkpart_level *lv)
{
    const int64_t B = lv->B, spectrum = spectrum_size(B);
    const double scale = 1.0 / static_cast<double>(2 * B);
    for (int64_t k = 0; k < lv->K; ++k) {
        const int64_t from = lv->start + k * B;
        for (int64_t i = 0; i < 2 * B; ++i)
            p->work[i] = i < B && from + i < p->M ? p->h[from + i] : 0.0;
        zdfft(lv->plan, p->work, 1);
        double *hk = lv->hspec + k * spectrum;
        tlblkpart_unpack(p->work, hk, B, bins_of(B));
        for (int64_t i = 0; i < spectrum; ++i)
            hk[i] *= scale;
    }
    lv->yblock = -1;
}

/* Stores the spectrum of the window that ends with block j (its 2B samples from (j-1)*B). */
void take_window(tlblkpart *p, tlblkpart_level *lv, int64_t j)
{
    zdfft2(lv->plan, at(p, lv->origin + (j - 1) * lv->B), p->work, 1);
    tlblkpart_unpack(p->work, slot(lv, j), lv->B, bins_of(lv->B));
}

/* lv->out = inverse transform of the sum over partitions k0..K-1 of partition k times the window
   that ends m+k blocks before block b (first tap m*B); out[B..2B-1] is then the level's share of
   block b's outputs. */
void sum_partitions(tlblkpart *p, tlblkpart_level *lv, int64_t b, int64_t k0)
{
    const int64_t n = lv->K - k0, m = lv->start / lv->B;
    const double **x = lv->terms, **h = lv->terms + n;
    for (int64_t k = k0; k < lv->K; ++k) {
        x[k - k0] = slot(lv, b - m - k);
        h[k - k0] = lv->hspec + k * spectrum_size(lv->B);
    }
    tlblkpart_macsum(p->acc, x, h, n, bins_of(lv->B));
    tlblkpart_pack(p->acc, p->work, lv->B);
    zdfft2(lv->plan, p->work, lv->out, -1);
}

/* The level's share of block b (partitions k0 on) in out[B..2B-1], computed once per block. */
const double *share(tlblkpart *p, tlblkpart_level *lv, int64_t b, int64_t k0)
{
    if (lv->yblock != b) {
        sum_partitions(p, lv, b, k0);
        lv->yblock = b;
    }
    return lv->out + lv->B;
}

/* ---- Sets ------------------------------------------------------------------------------------- */

/* Rebuilds set s's input spectra from the history, its blocks counted from stream index tau,
   where the stream is about to continue. */
void sync_set(tlblkpart *p, int64_t s, int64_t tau)
{
    tlblkpart_set *set = &p->sets[s];
    align_history(p, tau);
    for (int64_t i = 0; i < set->nlevels; ++i) {
        tlblkpart_level *lv = &set->levels[i];
        lv->origin = tau;
        for (int64_t j = -earlier_windows(lv); j < 0; ++j)
            take_window(p, lv, j);
        lv->yblock = -1;
    }
    p->inuse = s;
    p->synced = 1;
    p->behind_ns = 0.0;
    p->behind_calls = 0;
    ++p->rebuilds;
}

/* The first partition's outputs for the n <= B+1 samples from stream index tau: summed
   directly, or as the last n outputs of one transform of the 2B samples that end with them. */
void head_run(tlblkpart *p, tlblkpart_set *set, int64_t tau, double *out, int64_t n)
{
    tlblkpart_level *lv = &set->levels[0];
    const int64_t B = lv->B;
    assert(n >= 1 && n <= B + 1);
    if (n <= set->cost.direct_max) {
        tlblkconv_direct(p->h, set->cost.head, at(p, tau), out, n);
        return;
    }
    zdfft2(lv->plan, at(p, tau + n - 2 * B), p->work, 1);
    tlblkpart_unpack(p->work, p->run, B, bins_of(B));
    const double *x[1] = {p->run}, *h[1] = {lv->hspec};
    tlblkpart_macsum(p->acc, x, h, 1, bins_of(B));
    tlblkpart_pack(p->acc, p->work, B);
    zdfft(lv->plan, p->work, -1);
    std::memcpy(out, p->work + 2 * B - n, sizeof(double) * n);
}

/* A whole first-level block b through its spectra: every partition at once. */
void head_block(tlblkpart *p, tlblkpart_level *lv, int64_t b, double *out)
{
    take_window(p, lv, b);
    sum_partitions(p, lv, b, 0);
    lv->yblock = -1;
    std::memcpy(out, lv->out + lv->B, sizeof(double) * lv->B);
}

/* Adds the shares of a level's partitions k0 on for n samples from tau (inside one of its
   blocks) and takes its window when the block ends. */
void level_outputs(tlblkpart *p, tlblkpart_level *lv, int64_t k0, int64_t tau, double *out,
                   int64_t n)
{
    if (lv->K <= k0)
        return;
    const int64_t b = tlblkpart_block_of(lv, tau), o = tlblkpart_offset_of(lv, tau);
    assert(o + n <= lv->B);
    const double *add = share(p, lv, b, k0) + o;
    if (n == 1)
        out[0] += add[0];
    else
        tlblkpart_addto(out, add, n);
    if (o + n == lv->B)
        take_window(p, lv, b);
}

/* The last c samples of the history, filtered through the set in use into out. A whole block of
   the first level goes through its spectra at once; other runs (up to the next block boundary,
   or the whole rest when it fits in B+1) take the first partition over the run, the first level's
   later partitions and the later levels piece by piece. */
void through_levels(tlblkpart *p, double *out, int64_t c)
{
    const int64_t base = p->t - c;
    tlblkpart_set *set = &p->sets[p->inuse];
    tlblkpart_level *lv0 = &set->levels[0];
    const int64_t B0 = lv0->B;
    for (int64_t pos = 0; pos < c;) {
        const int64_t tau = base + pos, o = tlblkpart_offset_of(lv0, tau), rest = c - pos;
        const bool whole = o == 0 && rest >= B0;
        const int64_t n = whole ? B0 : rest <= B0 + 1 ? rest : B0 - o;
        if (whole && set->cost.headfft)
            head_block(p, lv0, tlblkpart_block_of(lv0, tau), out + pos);
        else
            head_run(p, set, tau, out + pos, n);
        for (int64_t done = 0; done < n;) {
            const int64_t from = tau + done, offset = tlblkpart_offset_of(lv0, from);
            const int64_t m = std::min(n - done, B0 - offset);
            if (!(whole && set->cost.headfft))
                level_outputs(p, lv0, 1, from, out + pos + done, m);
            for (int64_t i = 1; i < set->nlevels; ++i)
                level_outputs(p, &set->levels[i], 0, from, out + pos + done, m);
            done += m;
        }
        pos += n;
    }
}

/* Set s of the given shape: its levels, with a plan of each transform size. */
bool make_set(tlblkpart *p, int64_t s, const tlblkpart_shape *shape)
{
    tlblkpart_set *set = &p->sets[s];
    set->levels = static_cast<tlblkpart_level *>(tlcalloc(shape->nlevels, sizeof(tlblkpart_level)));
    if (!set->levels)
        return false;
    set->nlevels = shape->nlevels;
    for (int64_t i = 0; i < shape->nlevels; ++i)
        if (!make_level(&set->levels[i], shape->B[i], shape->start[i], shape->K[i]) ||
            !(set->levels[i].plan = plan_of(p, 2 * shape->B[i])))
            return false;
    const int64_t top = shape->B[shape->nlevels - 1];
    p->maxpiece = std::max({p->maxpiece, 2 * top, kMinPiece});
    return true;
}

/* Adds to heads[n..] the first blocks from `from` doubling (only `from` when `once`), above B0
   and up to kWidestHead, while the response is longer than half of them. */
int64_t add_heads(int64_t *heads, int64_t n, int64_t from, bool once, int64_t B0, int64_t M)
{
    for (int64_t b = from; b <= kWidestHead && b < 2 * M; b = once ? kWidestHead + 1 : 2 * b)
        if (b > B0) {
            assert(n < kMaxHeads);
            heads[n++] = b;
        }
    return n;
}

/* Modelled ns per sample of calls of c samples through the cheapest frame of the shape. */
double frames_ns_per_sample(const tlblkpart_shape *shape, int64_t M, int64_t c)
{
    double best = INFINITY;
    for (int64_t j = 0; j < shape->nframes; ++j) {
        const int64_t n = std::min(c, shape->framesize[j] - M);
        best = std::min(best, tlblkpart_frame_piece_ns(shape->framesize[j], M, n) /
                                  static_cast<double>(n));
    }
    return best;
}

/* The sets, first blocks ascending: the plan's; then, of the first blocks doubling from it,
   kDecimalHead and kDecimalChain doubling, those that serve calls of one first block each at
   most kSetGain of the modelled cost of the sets kept before them and of the frames: a set that
   serves no call length much better than the others costs set-up and memory for nothing. */
bool make_sets(tlblkpart *p, const tlblkpart_shape *shape)
{
    const int64_t B0 = shape->B[0];
    int64_t heads[kMaxHeads] = {B0};
    int64_t n = add_heads(heads, 1, 2 * B0, false, B0, p->M);
    n = add_heads(heads, n, kDecimalHead, true, B0, p->M);
    n = add_heads(heads, n, kDecimalChain, false, B0, p->M);
    std::sort(heads + 1, heads + n);
    tl::owned_mem<tlblkpart_shape[]> shapes = tl::calloc_array<tlblkpart_shape>(n);
    p->sets = static_cast<tlblkpart_set *>(tlcalloc(n, sizeof(tlblkpart_set)));
    if (!shapes || !p->sets)
        return false;
    shapes[0] = *shape;
    int64_t kept = 0, levels = 0;
    for (int64_t s = 0; s < n; ++s) {
        if (s > 0 && !tlblkpart_plan_from(p->M, heads[s], &shapes[kept]))
            return false;
        tlblkpart_cost *cost = &p->sets[kept].cost;
        tlblkpart_cost_of(&shapes[kept], p->M, cost);
        double others = frames_ns_per_sample(shape, p->M, heads[s]);
        for (int64_t t = 0; t < kept; ++t)
            others = std::min(others, tlblkpart_set_ns_per_sample(&p->sets[t].cost, heads[s], 1));
        if (s == 0 || cost->level_ns_per_sample < kSetGain * others)
            levels += shapes[kept++].nlevels;
    }
    p->plans = static_cast<zdfft_plan **>(tlcalloc(levels, sizeof(zdfft_plan *)));
    if (!p->plans)
        return false;
    for (int64_t s = 0; s < kept; ++s) {
        p->nsets = s + 1;
        if (!make_set(p, s, &shapes[s]))
            return false;
    }
    return true;
}

/* The levels' scratch, shared by all (one piece is filtered at a time), and their response
   spectra. */
bool make_scratch(tlblkpart *p)
{
    int64_t B = 0;
    for (int64_t s = 0; s < p->nsets; ++s)
        for (int64_t i = 0; i < p->sets[s].nlevels; ++i)
            B = std::max(B, p->sets[s].levels[i].B);
    if (!(p->work = new_array(2 * B)) || !(p->acc = new_array(spectrum_size(B))) ||
        !(p->run = new_array(spectrum_size(B))))
        return false;
    for (int64_t s = 0; s < p->nsets; ++s)
        for (int64_t i = 0; i < p->sets[s].nlevels; ++i)
            response_spectra(p, &p->sets[s].levels[i]);
    return true;
}

/* ---- Frames ----------------------------------------------------------------------------------- */

bool make_frames(tlblkpart *p, const tlblkpart_shape *shape)
{
    p->frames = static_cast<tlfftblkconv **>(tlcalloc(shape->nframes + 1, sizeof(tlfftblkconv *)));
    if (!p->frames)
        return false;
    for (int64_t j = 0; j < shape->nframes; ++j) {
        if (!(p->frames[j] = tlfftblkconv_init(p->h, p->M, nullptr, shape->factor[j], 0.0)))
            return false;
        p->nframes = j + 1;
    }
    return true;
}

/* The last c samples of the history, filtered through frame j into out; the levels no longer
   follow the stream. */
void through_frame(tlblkpart *p, int64_t j, double *out, int64_t c)
{
    tlfftblkconv *conv = p->frames[j];
    tlfftblkconv_tail(conv, at(p, p->t - conv->N), c, out);
    p->synced = 0;
}

/* ---- A sparse response ------------------------------------------------------------------------ */

/* Lists the response's non-zero taps (arrays of M entries); their count. */
int64_t list_taps(tlblkpart *p)
{
    p->ntaps = 0;
    for (int64_t i = 0; i < p->M; ++i)
        if (p->h[i] != 0.0) {
            p->tapat[p->ntaps] = i;
            p->tapval[p->ntaps++] = p->h[i];
        }
    return p->ntaps;
}

/* When summing the response's non-zero taps directly costs less per sample (modelled) than the
   levels and the frames of the shape at their best, lists them (the convolver then makes neither)
   and sets *listed. 0 when memory runs out. */
bool make_sparse(tlblkpart *p, const tlblkpart_shape *shape, bool *listed)
{
    const double direct = tlblkcost_direct_ns(std::count_if(p->h, p->h + p->M,
                                                            [](double v) { return v != 0.0; }),
                                              1);
    *listed = direct < shape->level_ns_per_sample &&
              direct < frames_ns_per_sample(shape, p->M, p->M + kMinPiece);
    if (!*listed)
        return true;
    p->tapat = static_cast<int64_t *>(tlcalloc(p->M, sizeof(int64_t)));
    p->tapval = new_array(p->M);
    if (!p->tapat || !p->tapval)
        return false;
    list_taps(p);
    p->maxpiece = kMinPiece;
    return true;
}

/* ---- Filtering -------------------------------------------------------------------------------- */

/* Whether tlblkpart_choose's way for count samples depends on where the next sample falls on the
   grid of the set in use: only for a whole number of its first blocks. */
bool grid_matters(const tlblkpart *p, int64_t count)
{
    return p->synced && count % p->sets[p->inuse].cost.first == 0;
}

/* tlblkpart_choose's way for the next piece of a call with count samples left (`whole`: its first
   piece): the last choice when the arguments and the state it depends on are the same. */
const tlblkpart_way &way_for(tlblkpart *p, int64_t count, bool whole)
{
    if (count != p->waycount || whole != (p->waywhole != 0) || p->synced != p->waysynced ||
        p->inuse != p->wayinuse ||
        (p->wayaligned != kAnyAlignment && tlblkpart_aligned(p) != p->wayaligned)) {
        p->way = tlblkpart_choose(p, count, whole ? 1 : 0);
        p->waycount = count;
        p->waywhole = whole ? 1 : 0;
        p->waysynced = p->synced;
        p->wayinuse = p->inuse;
        p->wayaligned = grid_matters(p, count) ? static_cast<uint8_t>(tlblkpart_aligned(p))
                                               : kAnyAlignment;
    }
    return p->way;
}

/* Whether the rebuild the way names is paid back by the calls that waited for it: while the
   levels follow the stream, the calls of this length in a row; while they are left behind, every
   call since then (a schedule that changes its length brings them back too), this call's savings
   counted now. */
bool paid_back(tlblkpart *p, const tlblkpart_way &way)
{
    if (p->synced)
        return p->runcalls >= way.payback;
    if (way.payback == 0)
        return true;
    p->behind_ns += way.gain_ns;
    ++p->behind_calls;
    return p->behind_calls >= 2 && p->behind_ns >= p->sets[way.rebuild].cost.sync_ns;
}

/* The way of the next piece of a call with count samples left (`whole`: its first piece), the
   rebuild it names made first once paid back. */
tlblkpart_way next_way(tlblkpart *p, int64_t count, bool whole)
{
    const tlblkpart_way &way = way_for(p, count, whole);
    if (way.rebuild < 0 || !paid_back(p, way))
        return way;
    sync_set(p, way.rebuild, p->t);
    return way_for(p, count, whole);
}

/* Counts the calls of one length in a row. */
void count_call(tlblkpart *p, int64_t count)
{
    if (count == p->runcount) {
        ++p->runcalls;
    } else {
        p->runcount = count;
        p->runcalls = 1;
    }
}

} // namespace

tlblkpart *tlblkpart_new(const double *h, int64_t M, double level)
{
    if (!h || M < 1 || setfftblkfactor(M, 2.0) == 0.0)
        return nullptr;
    tlblkpart_shape shape;
    if (!tlblkpart_plan(M, &shape))
        return nullptr;
    tl::owned<tlblkpart> p(tl::new_obj<tlblkpart>(destroy_part));
    if (!p || !(p->h = new_array(M)))
        return nullptr;
    p->M = M;
    p->waycount = -1;
    std::memcpy(p->h, h, sizeof(double) * M);
    bool sparse = false;
    if (!make_sparse(p.get(), &shape, &sparse))
        return nullptr;
    if (!sparse && (!make_sets(p.get(), &shape) || !make_scratch(p.get()) ||
                    !make_frames(p.get(), &shape)))
        return nullptr;
    if (!fill_history(p.get(), level))
        return nullptr;
    return p.release();
}

int64_t tlblkpart_filter(tlblkpart *part, double *samples, int64_t count)
{
    if (!part || !samples || count <= 0)
        return 0;
    count_call(part, count);
    for (int64_t rest = count; rest > 0;) {
        if (part->tapat) {
            const int64_t n = std::min(rest, part->maxpiece);
            append(part, samples, n);
            tlblkpart_sparse(part->tapat, part->tapval, part->ntaps, at(part, part->t - n),
                             samples, n);
            samples += n;
            rest -= n;
            continue;
        }
        const tlblkpart_way way = next_way(part, rest, rest == count);
        append(part, samples, way.piece);
        if (way.kind == TLBLKPART_LEVELS)
            through_levels(part, samples, way.piece);
        else
            through_frame(part, way.index, samples, way.piece);
        samples += way.piece;
        rest -= way.piece;
    }
    return 1;
}

void tlblkpart_pass(tlblkpart *part, const double *samples, int64_t count)
{
    if (!part || !samples || count <= 0)
        return;
    while (count > 0) {
        const int64_t n = std::min(count, part->maxpiece);
        append(part, samples, n);
        samples += n;
        count -= n;
    }
    part->synced = 0;
}

int64_t tlblkpart_setresp(tlblkpart *part, tlmx *r)
{
    if (!part || !r || tlmx_rowsize(r) != part->M || tlmx_colsize(r) != 1 || tlmx_IsCmplx(r))
        return 0;
    for (int64_t i = 0; i < part->M; ++i)
        part->h[i] = tlmx_val(r, i, 0);
    if (part->tapat)
        list_taps(part);
    for (int64_t s = 0; s < part->nsets; ++s)
        for (int64_t i = 0; i < part->sets[s].nlevels; ++i)
            response_spectra(part, &part->sets[s].levels[i]);
    for (int64_t j = 0; j < part->nframes; ++j)
        tlfftblkconv_replace_r(part->frames[j], r);
    return 1;
}
