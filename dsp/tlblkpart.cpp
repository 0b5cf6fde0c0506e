#include "tlblkpart_cxx.h"
#include "tlblkpart_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tlblkconv_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"

namespace {

double *new_array(int64_t n)
{
    return static_cast<double *>(tlcalloc(n, sizeof(double)));
}

/* Bins of a level's spectra (0..B, padded to a multiple of 8) and doubles per spectrum. */
int64_t bins_of(const tlblkpart_level *lv)
{
    return (lv->B + 8) & ~int64_t{7};
}

int64_t spectrum_size(const tlblkpart_level *lv)
{
    return 2 * bins_of(lv);
}

/* Input spectra a level keeps: the head level those of its K-1 earlier windows and its current
   one, a later level (first tap m*B) the windows m .. m+K-1 blocks back. */
int64_t slots_of(int64_t B, int64_t start, int64_t K)
{
    const int64_t m = start / B;
    return m == 0 ? K : m + K - 1;
}

/* Earlier windows a level of K partitions of B from tap start needs at a block's start: all its
   slots but the head level's current. */
int64_t earlier_windows_of(int64_t B, int64_t start, int64_t K)
{
    return start == 0 ? K - 1 : slots_of(B, start, K);
}

int64_t earlier_windows(const tlblkpart_level *lv)
{
    return earlier_windows_of(lv->B, lv->start, lv->K);
}

double *slot(tlblkpart_level *lv, int64_t j)
{
    int64_t s = j % lv->slots;
    if (s < 0)
        s += lv->slots;
    return lv->xspec + s * spectrum_size(lv);
}

/* A rebuild of a set's input spectra that is not due is made when the work since the last such
   rebuild is this many times its cost (or when it pays for itself on the call at hand). */
constexpr double kRebuildShare = 16.0;
/* First blocks of the sets beyond the first: doubling up to this; besides, 100, and 125 doubling
   (so that blocks of 100, 1000 or 2000 samples are whole multiples of one's). */
constexpr int64_t kWidestHead = 4096;
constexpr int64_t kDecimalHead = 100;
constexpr int64_t kDecimalChain = 125;
/* A set beyond the first is kept when it serves calls of its first block at most this share of
   the modelled cost of the best way already kept. */
constexpr double kSetGain = 0.85;
/* Longest piece summed directly at once when a sparse response's taps are. */
constexpr int64_t kSparsePiece = 4096;

void free_level(tlblkpart_level *lv)
{
    double *arrays[] = {lv->hspec, lv->xspec, lv->acc, lv->frame, lv->out, lv->run};
    for (double *a : arrays)
        tlfree(a);
    tlfree(lv->terms);
    zdfft_destroy_plan(lv->plan);
}

void destroy_part(void *obj)
{
    auto *p = static_cast<tlblkpart *>(obj);
    for (int64_t s = 0; p->sets && s < p->nsets; ++s) {
        tlblkpart_set *set = &p->sets[s];
        for (int64_t i = 0; set->levels && i < set->nlevels; ++i)
            free_level(&set->levels[i]);
        tlfree(set->levels);
    }
    tlfree(p->sets);
    for (int64_t j = 0; p->frames && j < p->nframes; ++j)
        tlDestroy(p->frames[j]);
    tlfree(p->frames);
    tlfree(p->framecost);
    tlfree(p->tapat);
    tlfree(p->tapval);
    tlfree(p->h);
    tlfree(p->hist);
    tlfree(p);
}

bool make_level(tlblkpart_level *lv, int64_t B, int64_t start, int64_t K)
{
    lv->B = B;
    lv->shift = (B & (B - 1)) == 0 ? 0 : -1;
    while (lv->shift >= 0 && (int64_t{1} << lv->shift) < B)
        ++lv->shift;
    lv->start = start;
    lv->K = K;
    lv->slots = slots_of(B, start, K);
    lv->yblock = -1;
    const int64_t spectrum = spectrum_size(lv);
    lv->terms = static_cast<const double **>(tlcalloc(2 * K, sizeof(double *)));
    return lv->terms && (lv->hspec = new_array(K * spectrum)) &&
           (lv->xspec = new_array(lv->slots * spectrum)) && (lv->acc = new_array(spectrum)) &&
           (lv->frame = new_array(2 * B)) && (lv->out = new_array(2 * B)) &&
           (start != 0 || (lv->run = new_array(spectrum))) &&
           (lv->plan = dfft_create_plan(2 * B));
}

/* The sample of stream index tau, inside the history (the newest sample has index t-1). */
const double *at(const tlblkpart *p, int64_t tau)
{
    return p->hist + (p->hend - (p->t - tau));
}

/* Appends c <= hcap - histlen - 2 inputs to the history. When they would not fit, the last
   histlen inputs (or one more) move to the front first: always by an even count, so that the
   history keeps every sample of even stream index on a 16-byte boundary. */
void append(tlblkpart *p, const double *x, int64_t c)
{
    if (p->hend + c > p->hcap) {
        const int64_t from = (p->hend - p->histlen) & ~int64_t{1};
        std::memmove(p->hist, p->hist + from, sizeof(double) * (p->hend - from));
        p->hend -= from;
    }
    std::memcpy(p->hist + p->hend, x, sizeof(double) * c);
    p->hend += c;
    p->t += c;
}

/* Spectra of the level's partitions, scaled by 1/(2B) so that the inverse transform needs none. */
void response_spectra(tlblkpart *p, tlblkpart_level *lv)
{
    const int64_t B = lv->B, spectrum = spectrum_size(lv);
    const double scale = 1.0 / static_cast<double>(2 * B);
    for (int64_t k = 0; k < lv->K; ++k) {
        const int64_t from = lv->start + k * B;
        for (int64_t i = 0; i < 2 * B; ++i)
            lv->frame[i] = i < B && from + i < p->M ? p->h[from + i] : 0.0;
        zdfft(lv->plan, lv->frame, 1);
        double *hk = lv->hspec + k * spectrum;
        tlblkpart_unpack(lv->frame, hk, B, bins_of(lv));
        for (int64_t i = 0; i < spectrum; ++i)
            hk[i] *= scale;
    }
    lv->yblock = -1;
}

/* Block of the level that holds stream index tau, and tau's offset in it. */
int64_t block_of(const tlblkpart_level *lv, int64_t tau)
{
    const int64_t d = tau - lv->origin;
    if (lv->shift >= 0)
        return d >> lv->shift;
    return d >= 0 ? d / lv->B : -((lv->B - 1 - d) / lv->B);
}

int64_t offset_of(const tlblkpart_level *lv, int64_t tau)
{
    if (lv->shift >= 0)
        return (tau - lv->origin) & (lv->B - 1);
    return tau - lv->origin - block_of(lv, tau) * lv->B;
}

/* Stores the spectrum of the window that ends with block j (its 2B samples from (j-1)*B). */
void take_window(tlblkpart *p, tlblkpart_level *lv, int64_t j)
{
    zdfft2(lv->plan, at(p, lv->origin + (j - 1) * lv->B), lv->frame, 1);
    tlblkpart_unpack(lv->frame, slot(lv, j), lv->B, bins_of(lv));
}

/* out = inverse transform of the sum over partitions k0..K-1 of partition k times the window
   that ends m+k blocks before block b (first tap m*B); out[B..2B-1] is then the level's share of
   block b's outputs. */
void sum_partitions(tlblkpart_level *lv, int64_t b, int64_t k0)
{
    const int64_t n = lv->K - k0, m = lv->start / lv->B;
    const double **x = lv->terms, **h = lv->terms + n;
    for (int64_t k = k0; k < lv->K; ++k) {
        x[k - k0] = slot(lv, b - m - k);
        h[k - k0] = lv->hspec + k * spectrum_size(lv);
    }
    tlblkpart_macsum(lv->acc, x, h, n, bins_of(lv));
    tlblkpart_pack(lv->acc, lv->frame, lv->B);
    zdfft2(lv->plan, lv->frame, lv->out, -1);
}

/* The level's share of block b (partitions k0 on) in out[B..2B-1], computed once per block. */
const double *share(tlblkpart_level *lv, int64_t b, int64_t k0)
{
    if (lv->yblock != b) {
        sum_partitions(lv, b, k0);
        lv->yblock = b;
    }
    return lv->out + lv->B;
}

/* Rebuilds the set's input spectra from the history, its blocks counted from stream index tau,
   where the stream is about to continue. */
void sync_set(tlblkpart *p, int64_t s, int64_t tau)
{
    tlblkpart_set *set = &p->sets[s];
    for (int64_t i = 0; i < set->nlevels; ++i) {
        tlblkpart_level *lv = &set->levels[i];
        lv->origin = tau;
        for (int64_t j = -earlier_windows(lv); j < 0; ++j)
            take_window(p, lv, j);
        lv->yblock = -1;
    }
    p->set = s;
    p->synced = 1;
}

/* The first partition's outputs for the n <= B+1 samples from stream index tau: summed
   directly, or as the last n outputs of one transform of the 2B samples that end with them. */
void head_run(tlblkpart *p, const tlblkpart_set *set, int64_t tau, double *out, int64_t n)
{
    tlblkpart_level *lv = &set->levels[0];
    const int64_t B = lv->B;
    if (n <= set->directmax) {
        tlblkconv_direct(p->h, set->head, at(p, tau), out, n);
        return;
    }
    zdfft2(lv->plan, at(p, tau + n - 2 * B), lv->frame, 1);
    tlblkpart_unpack(lv->frame, lv->run, B, bins_of(lv));
    const double *x[1] = {lv->run}, *h[1] = {lv->hspec};
    tlblkpart_macsum(lv->acc, x, h, 1, bins_of(lv));
    tlblkpart_pack(lv->acc, lv->frame, B);
    zdfft(lv->plan, lv->frame, -1);
    std::memcpy(out, lv->frame + 2 * B - n, sizeof(double) * n);
}

/* A whole first-level block b through its spectra: every partition at once. */
void head_block(tlblkpart *p, tlblkpart_level *lv, int64_t b, double *out)
{
    take_window(p, lv, b);
    sum_partitions(lv, b, 0);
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
    const int64_t b = block_of(lv, tau), o = offset_of(lv, tau);
    const double *add = share(lv, b, k0) + o;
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
    tlblkpart_set *set = &p->sets[p->set];
    tlblkpart_level *lv0 = &set->levels[0];
    const int64_t B0 = lv0->B;
    for (int64_t pos = 0; pos < c;) {
        const int64_t tau = base + pos, o = offset_of(lv0, tau), rest = c - pos;
        int64_t n = 0;
        if (o == 0 && rest >= B0) {
            n = B0;
            if (set->headfft)
                head_block(p, lv0, block_of(lv0, tau), out + pos);
            else
                head_run(p, set, tau, out + pos, n);
        } else {
            n = rest <= B0 + 1 ? rest : B0 - o;
            head_run(p, set, tau, out + pos, n);
        }
        const bool whole = o == 0 && n == B0 && set->headfft;
        for (int64_t done = 0; done < n;) {
            const int64_t at_tau = tau + done, oo = offset_of(lv0, at_tau);
            const int64_t m = n - done < B0 - oo ? n - done : B0 - oo;
            if (!whole)
                level_outputs(p, lv0, 1, at_tau, out + pos + done, m);
            for (int64_t i = 1; i < set->nlevels; ++i)
                level_outputs(p, &set->levels[i], 0, at_tau, out + pos + done, m);
            done += m;
        }
        pos += n;
    }
}

/* The last c samples of the history, filtered through frame j into out. */
void through_frame(tlblkpart *p, int64_t j, double *out, int64_t c)
{
    tlfftblkconv *conv = p->frames[j];
    tlfftblkconv_tail(conv, at(p, p->t - conv->N), c, out);
    p->synced = 0;
}

/* Modelled ns per sample of set s for a steady stream of calls of c samples: on its grid when c
   is a multiple of its first block (the grid then follows the calls); else a call that fits in
   one run of the first partition costs that run besides the blocks' later partitions, and a
   longer one two partial runs besides whole blocks. */
double set_ns_of(const tlblkpart_set *set, int64_t c)
{
    const int64_t B0 = set->first;
    if (c % B0 == 0)
        return set->levelcost;
    const bool one = c <= B0 + 1;
    double run = tlblkpart_direct_ns(set->head, one ? c : B0 / 2);
    if (set->headfft && set->runcost < run)
        run = set->runcost;
    return (one ? set->offgrid : set->levelcost) +
           (one ? 1.0 : 2.0) * run / static_cast<double>(c);
}

double set_ns(const tlblkpart *p, int64_t s, int64_t c)
{
    return set_ns_of(&p->sets[s], c);
}

/* The set that suits calls of c samples best, with its cost and whether the calls are whole
   blocks of it (remembered for the last length asked: a steady stream asks the same). */
int64_t best_set(tlblkpart *p, int64_t c)
{
    if (c == p->lastcount)
        return p->best;
    int64_t best = 0;
    for (int64_t s = 1; s < p->nsets; ++s)
        if (set_ns(p, s, c) < set_ns(p, best, c))
            best = s;
    p->lastcount = c;
    p->best = best;
    p->bestgrid = c % p->sets[best].levels[0].B == 0;
    p->bestns = set_ns(p, best, c);
    return best;
}

/* Before a call of c samples from stream index tau through the levels: the set to serve it and
   its grid. A set that is not synced is rebuilt at tau (that is due). Moving to the best set, or
   moving the grid of the set in use to tau when calls of c would then fall on it, is a rebuild
   that is not due: made when it costs less than what it saves on this call, or when the credit
   of work since the last such rebuild covers it many times. */
void prepare_levels(tlblkpart *p, int64_t tau, int64_t c)
{
    const int64_t best = best_set(p, c);
    if (!p->synced) {
        sync_set(p, best, tau);
        return;
    }
    const tlblkpart_set *cur = &p->sets[p->set];
    if (best == p->set && (!p->bestgrid || offset_of(&cur->levels[0], tau) == 0))
        return;
    const double cc = static_cast<double>(c);
    const double now = set_ns(p, p->set, c) * cc;
    if (best != p->set) {
        const double cost = p->sets[best].synccost;
        if (p->bestns * cc + cost < now || p->credit >= kRebuildShare * cost) {
            sync_set(p, best, tau);
            p->credit = 0.0;
        }
        return;
    }
    const double aligned = cur->levelcost * cc, cost = cur->synccost;
    if (aligned + cost < now || p->credit >= kRebuildShare * cost) {
        sync_set(p, p->set, tau);
        p->credit = 0.0;
    }
}

/* The cheaper way for the next samples of a block of `count`: a frame (its index) or the
   levels (-1), and the piece it takes. Levels that are not synced count their rebuild. The
   choice depends on nothing else: it is remembered for the last length and sync state. */
int64_t choose(tlblkpart *p, int64_t count, int64_t *piece)
{
    if (count == p->waycount && p->synced == p->waysynced) {
        *piece = p->waypiece;
        return p->way;
    }
    int64_t way = -1;
    *piece = count < p->maxpiece ? count : p->maxpiece;
    const int64_t s = best_set(p, *piece);
    double best = p->bestns;
    if (!p->synced)
        best += p->sets[s].synccost / static_cast<double>(*piece);
    for (int64_t j = 0; j < p->nframes; ++j) {
        const int64_t L = p->frames[j]->L, n = count < L ? count : L;
        const double per = p->framecost[j] / static_cast<double>(n);
        if (per < best) {
            best = per;
            way = j;
            *piece = n;
        }
    }
    p->waycount = count;
    p->waysynced = p->synced;
    p->way = way;
    p->waypiece = *piece;
    return way;
}

/* History that every way of filtering a piece of up to maxpiece samples reads, rounded up to a
   multiple of 8. */
int64_t history_length(const tlblkpart *p)
{
    int64_t need = p->tapat ? p->M + p->maxpiece : p->maxpiece;
    for (int64_t s = 0; s < p->nsets; ++s) {
        const tlblkpart_set *set = &p->sets[s];
        for (int64_t i = 0; i < set->nlevels; ++i) {
            const tlblkpart_level *lv = &set->levels[i];
            const int64_t n = (earlier_windows(lv) + 2) * lv->B + p->maxpiece;
            need = n > need ? n : need;
        }
    }
    for (int64_t j = 0; j < p->nframes; ++j)
        need = p->frames[j]->N > need ? p->frames[j]->N : need;
    return (need + 7) & ~int64_t{7};
}

bool make_frames(tlblkpart *p, const tlblkpart_shape *shape)
{
    p->frames = static_cast<tlfftblkconv **>(tlcalloc(shape->nframes + 1, sizeof(tlfftblkconv *)));
    p->framecost = new_array(shape->nframes + 1);
    if (!p->frames || !p->framecost)
        return false;
    for (int64_t j = 0; j < shape->nframes; ++j) {
        if (!(p->frames[j] = tlfftblkconv_init(p->h, p->M, nullptr, shape->factor[j], 0.0)))
            return false;
        p->framecost[j] = shape->framecost[j];
        p->nframes = j + 1;
    }
    return true;
}

/* The modelled costs of a set of the given shape, for a response of M taps. */
void cost_set(tlblkpart_set *set, const tlblkpart_shape *shape, int64_t M)
{
    const int64_t B0 = shape->B[0], K0 = shape->K[0];
    set->first = B0;
    set->head = M < B0 ? M : B0;
    set->headfft = shape->headfft;
    set->levelcost = shape->levelcost;
    /* Off the grid the first level's block cost covers its later partitions only. */
    const double first = shape->headfft ? tlblkpart_block_ns(B0, K0)
                                        : tlblkpart_direct_ns(set->head, B0);
    const double later = K0 > 1 ? tlblkpart_block_ns(B0, K0 - 1) : 0.0;
    set->offgrid = shape->levelcost + (later - first) / static_cast<double>(B0);
    set->runcost = tlblkpart_block_ns(B0, 1);
    set->directmax = B0 + 1;
    if (set->headfft)
        while (set->directmax > 0 &&
               tlblkpart_direct_ns(set->head, set->directmax) > set->runcost)
            --set->directmax;
    set->synccost = 0.0;
    for (int64_t i = 0; i < shape->nlevels; ++i)
        set->synccost += static_cast<double>(earlier_windows_of(shape->B[i], shape->start[i],
                                                                shape->K[i])) *
                         tlblkpart_window_ns(shape->B[i]);
}

/* Set s of the given shape: its levels, with the response's spectra. */
bool make_set(tlblkpart *p, int64_t s, const tlblkpart_shape *shape)
{
    tlblkpart_set *set = &p->sets[s];
    set->levels = static_cast<tlblkpart_level *>(tlcalloc(shape->nlevels, sizeof(tlblkpart_level)));
    if (!set->levels)
        return false;
    set->nlevels = shape->nlevels;
    for (int64_t i = 0; i < shape->nlevels; ++i) {
        if (!make_level(&set->levels[i], shape->B[i], shape->start[i], shape->K[i]))
            return false;
        response_spectra(p, &set->levels[i]);
    }
    const int64_t top = shape->B[shape->nlevels - 1];
    const int64_t piece = 2 * top > 4096 ? 2 * top : 4096;
    p->maxpiece = piece > p->maxpiece ? piece : p->maxpiece;
    return true;
}

/* Adds to heads[n..] the first blocks from `from` doubling (only `from` when `once`), above B0
   and up to kWidestHead, while the response is longer than half of them. */
int64_t add_heads(int64_t *heads, int64_t n, int64_t from, bool once, int64_t B0, int64_t M)
{
    for (int64_t b = from; b <= kWidestHead && b < 2 * M; b = once ? kWidestHead + 1 : 2 * b)
        if (b > B0)
            heads[n++] = b;
    return n;
}

/* Modelled ns per sample of calls of c samples through the cheapest of the frames of shape. */
double frames_ns(const tlblkpart_shape *shape, int64_t M, int64_t c)
{
    double best = std::numeric_limits<double>::infinity();
    for (int64_t j = 0; j < shape->nframes; ++j) {
        const int64_t L = shape->framesize[j] - M, n = c < L ? c : L;
        best = std::min(best, shape->framecost[j] / static_cast<double>(n));
    }
    return best;
}

/* The sets, first blocks ascending: the plan's; then, of the first blocks doubling from it,
   kDecimalHead and kDecimalChain doubling, those whose calls of one first block each they serve
   (modelled) at least kSetGain cheaper than the sets kept before them and the frames: a set that
   serves no call length much better than the others costs set-up and memory for nothing. */
bool make_sets(tlblkpart *p, const tlblkpart_shape *shape)
{
    const int64_t B0 = shape->B[0];
    int64_t heads[64] = {B0};
    int64_t n = add_heads(heads, 1, 2 * B0, false, B0, p->M);
    n = add_heads(heads, n, kDecimalHead, true, B0, p->M);
    n = add_heads(heads, n, kDecimalChain, false, B0, p->M);
    std::sort(heads + 1, heads + n);
    tl::owned_mem<tlblkpart_shape[]> shapes = tl::calloc_array<tlblkpart_shape>(n);
    p->sets = static_cast<tlblkpart_set *>(tlcalloc(n, sizeof(tlblkpart_set)));
    if (!shapes || !p->sets)
        return false;
    shapes[0] = *shape;
    int64_t kept = 0;
    for (int64_t s = 0; s < n; ++s) {
        if (s > 0 && !tlblkpart_plan_from(p->M, heads[s], &shapes[kept]))
            return false;
        tlblkpart_set *set = &p->sets[kept];
        cost_set(set, &shapes[kept], p->M);
        double others = frames_ns(shape, p->M, heads[s]);
        for (int64_t t = 0; t < kept; ++t)
            others = std::min(others, set_ns_of(&p->sets[t], heads[s]));
        if (s == 0 || set->levelcost < kSetGain * others)
            ++kept;
        else
            *set = tlblkpart_set{};
    }
    for (int64_t s = 0; s < kept; ++s) {
        p->nsets = s + 1;
        if (!make_set(p, s, &shapes[s]))
            return false;
    }
    p->credit = kRebuildShare * p->sets[kept - 1].synccost;
    return true;
}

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

/* 1 when summing the non-zero taps directly costs less per sample (modelled) than the levels and
   the frames of the shape at their best: the convolver then makes neither. */
bool sparse_cheaper(const tlblkpart *p, const tlblkpart_shape *shape)
{
    int64_t nonzero = 0;
    for (int64_t i = 0; i < p->M; ++i)
        nonzero += p->h[i] != 0.0;
    const double direct = tlblkpart_direct_ns(nonzero, 1);
    return direct < shape->levelcost && direct < frames_ns(shape, p->M, p->M + kSparsePiece);
}

bool make_sparse(tlblkpart *p)
{
    p->tapat = static_cast<int64_t *>(tlcalloc(p->M, sizeof(int64_t)));
    p->tapval = new_array(p->M);
    if (!p->tapat || !p->tapval)
        return false;
    list_taps(p);
    p->maxpiece = kSparsePiece;
    return true;
}

/* The last c samples of the history, summed over the non-zero taps into out. */
void through_taps(tlblkpart *p, double *out, int64_t c)
{
    tlblkpart_sparse(p->tapat, p->tapval, p->ntaps, at(p, p->t - c), out, c);
}

/* The whole history at the level. */
bool fill_history(tlblkpart *p, double level)
{
    p->hcap = 2 * p->histlen + p->maxpiece + 2;
    if (!(p->hist = new_array(p->hcap)))
        return false;
    for (int64_t i = 0; i < p->histlen; ++i)
        p->hist[i] = level;
    p->hend = p->histlen;
    return true;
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
    std::memcpy(p->h, h, sizeof(double) * M);
    if (sparse_cheaper(p.get(), &shape)) {
        if (!make_sparse(p.get()))
            return nullptr;
    } else if (!make_sets(p.get(), &shape) || !make_frames(p.get(), &shape)) {
        return nullptr;
    }
    p->histlen = history_length(p.get());
    if (!fill_history(p.get(), level))
        return nullptr;
    return p.release();
}

int64_t tlblkpart_filter(tlblkpart *part, double *samples, int64_t count)
{
    if (!part || !samples || count <= 0)
        return 0;
    while (count > 0 && part->tapat) {
        const int64_t n = count < part->maxpiece ? count : part->maxpiece;
        append(part, samples, n);
        through_taps(part, samples, n);
        samples += n;
        count -= n;
    }
    while (count > 0) {
        int64_t n = 0;
        const int64_t way = choose(part, count, &n);
        if (way < 0)
            prepare_levels(part, part->t, n);
        append(part, samples, n);
        if (way < 0) {
            through_levels(part, samples, n);
            part->credit += part->sets[part->set].levelcost * static_cast<double>(n);
        } else {
            through_frame(part, way, samples, n);
        }
        samples += n;
        count -= n;
    }
    return 1;
}

void tlblkpart_pass(tlblkpart *part, const double *samples, int64_t count)
{
    if (!part || !samples || count <= 0)
        return;
    while (count > 0) {
        const int64_t n = count < part->maxpiece ? count : part->maxpiece;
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
