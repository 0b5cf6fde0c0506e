#include "tlblkpart_cxx.h"
#include "tlblkpart_internal.h"

#include <cmath>
#include <cstring>

#include "tlblkconv_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"

namespace {

double *new_array(int64_t n)
{
    return static_cast<double *>(tlcalloc(n, sizeof(double)));
}

/* Bins of a level's spectra (0..B and padding) and doubles per spectrum. */
int64_t bins_of(const tlblkpart_level *lv)
{
    return lv->B + 8;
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

/* Earlier windows a level needs at a block's start: all its slots but the head level's current. */
int64_t earlier_windows(const tlblkpart_level *lv)
{
    return lv->start == 0 ? lv->K - 1 : lv->slots;
}

double *slot(tlblkpart_level *lv, int64_t j)
{
    int64_t s = j % lv->slots;
    if (s < 0)
        s += lv->slots;
    return lv->xspec + s * spectrum_size(lv);
}

void free_level(tlblkpart_level *lv)
{
    double *arrays[] = {lv->hspec, lv->xspec, lv->acc, lv->frame, lv->out};
    for (double *a : arrays)
        tlfree(a);
    tlfree(lv->terms);
    zdfft_destroy_plan(lv->plan);
}

void destroy_part(void *obj)
{
    auto *p = static_cast<tlblkpart *>(obj);
    for (int64_t i = 0; p->levels && i < p->nlevels; ++i)
        free_level(&p->levels[i]);
    tlfree(p->levels);
    for (int64_t j = 0; p->frames && j < p->nframes; ++j)
        tlDestroy(p->frames[j]);
    tlfree(p->frames);
    tlfree(p->framecost);
    tlfree(p->h);
    tlfree(p->hist);
    tlfree(p);
}

bool make_level(tlblkpart_level *lv, int64_t B, int64_t start, int64_t K)
{
    lv->B = B;
    while ((int64_t{1} << lv->shift) < B)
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

/* Stores the spectrum of the window that ends with block j (its 2B samples from (j-1)*B). */
void take_window(tlblkpart *p, tlblkpart_level *lv, int64_t j)
{
    zdfft2(lv->plan, at(p, (j - 1) * lv->B), lv->frame, 1);
    tlblkpart_unpack(lv->frame, slot(lv, j), lv->B, bins_of(lv));
}

/* out = inverse transform of the sum over partitions k0..K-1 of partition k times the window
   that ends m+k blocks before block b (first tap m*B); out[B..2B-1] is then the level's share of
   block b's outputs. */
void sum_partitions(tlblkpart_level *lv, int64_t b, int64_t k0)
{
    const int64_t n = lv->K - k0, m = lv->start >> lv->shift;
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

/* Rebuilds every level's input spectra from the history, for a stream about to continue at
   stream index tau. */
void sync_levels(tlblkpart *p, int64_t tau)
{
    for (int64_t i = 0; i < p->nlevels; ++i) {
        tlblkpart_level *lv = &p->levels[i];
        const int64_t b = tau >> lv->shift;
        for (int64_t j = b - earlier_windows(lv); j < b; ++j)
            take_window(p, lv, j);
        lv->yblock = -1;
    }
    p->synced = 1;
}

/* Level 0's outputs for n samples from stream index tau, all in one block of it. */
void head_outputs(tlblkpart *p, int64_t tau, double *out, int64_t n)
{
    tlblkpart_level *lv = &p->levels[0];
    const int64_t B = lv->B, b = tau >> lv->shift, o = tau & (B - 1);
    if (o == 0 && n == B && p->headfft) {
        take_window(p, lv, b);
        sum_partitions(lv, b, 0);
        lv->yblock = -1;
        std::memcpy(out, lv->out + B, sizeof(double) * B);
        return;
    }
    tlblkconv_direct(p->h, p->head, at(p, tau), out, n);
    if (lv->K > 1) {
        tlblkpart_addto(out, share(lv, b, 1) + o, n);
        if (o + n == B)
            take_window(p, lv, b);
    }
}

/* Adds a later level's share for n samples from tau (inside one of its blocks) and takes its
   window when the block ends. */
void level_outputs(tlblkpart *p, tlblkpart_level *lv, int64_t tau, double *out, int64_t n)
{
    const int64_t b = tau >> lv->shift, o = tau & (lv->B - 1);
    tlblkpart_addto(out, share(lv, b, 0) + o, n);
    if (o + n == lv->B)
        take_window(p, lv, b);
}

/* The last c samples of the history, filtered through the levels into out. */
void through_levels(tlblkpart *p, double *out, int64_t c)
{
    const int64_t base = p->t - c;
    if (!p->synced)
        sync_levels(p, base);
    const int64_t B0 = p->levels[0].B;
    for (int64_t pos = 0; pos < c;) {
        const int64_t tau = base + pos;
        const int64_t o = tau & (B0 - 1);
        const int64_t n = c - pos < B0 - o ? c - pos : B0 - o;
        head_outputs(p, tau, out + pos, n);
        for (int64_t i = 1; i < p->nlevels; ++i)
            level_outputs(p, &p->levels[i], tau, out + pos, n);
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

/* The cheaper way for the next samples of a block of `count`: a frame (its index) or the
   levels (-1), and the piece it takes. */
int64_t choose(const tlblkpart *p, int64_t count, int64_t *piece)
{
    int64_t way = -1;
    double best = p->levelcost;
    *piece = count < p->maxpiece ? count : p->maxpiece;
    if (count < p->framemin)
        return way;
    for (int64_t j = 0; j < p->nframes; ++j) {
        const int64_t L = p->frames[j]->L, n = count < L ? count : L;
        const double per = p->framecost[j] / static_cast<double>(n);
        if (per < best) {
            best = per;
            way = j;
            *piece = n;
        }
    }
    return way;
}

/* History that every way of filtering a piece of up to maxpiece samples reads, rounded up to a
   multiple of 8: every window (which starts at a multiple of its block) then lies on a 16-byte
   boundary, where the transforms read it in place. */
int64_t history_length(const tlblkpart *p)
{
    int64_t need = p->head + p->maxpiece;
    for (int64_t i = 0; i < p->nlevels; ++i) {
        const tlblkpart_level *lv = &p->levels[i];
        const int64_t n = (earlier_windows(lv) + 2) * lv->B + p->maxpiece;
        need = n > need ? n : need;
    }
    for (int64_t j = 0; j < p->nframes; ++j)
        need = p->frames[j]->N > need ? p->frames[j]->N : need;
    return (need + 7) & ~int64_t{7};
}

bool make_frames(tlblkpart *p, const tlblkpart_shape *shape)
{
    p->framemin = INT64_MAX;
    p->frames = static_cast<tlfftblkconv **>(tlcalloc(shape->nframes + 1, sizeof(tlfftblkconv *)));
    p->framecost = new_array(shape->nframes + 1);
    if (!p->frames || !p->framecost)
        return false;
    for (int64_t j = 0; j < shape->nframes; ++j) {
        if (!(p->frames[j] = tlfftblkconv_init(p->h, p->M, nullptr, shape->factor[j], 0.0)))
            return false;
        p->framecost[j] = shape->framecost[j];
        p->nframes = j + 1;
        const double least = std::floor(p->framecost[j] / p->levelcost);
        if (least < static_cast<double>(p->framemin))
            p->framemin = static_cast<int64_t>(least);
    }
    return true;
}

bool make_levels(tlblkpart *p, const tlblkpart_shape *shape)
{
    p->levels = static_cast<tlblkpart_level *>(tlcalloc(shape->nlevels, sizeof(tlblkpart_level)));
    if (!p->levels)
        return false;
    p->nlevels = shape->nlevels;
    for (int64_t i = 0; i < shape->nlevels; ++i) {
        if (!make_level(&p->levels[i], shape->B[i], shape->start[i], shape->K[i]))
            return false;
        response_spectra(p, &p->levels[i]);
    }
    p->head = p->M < shape->B[0] ? p->M : shape->B[0];
    p->headfft = shape->headfft;
    p->levelcost = shape->levelcost;
    const int64_t top = shape->B[shape->nlevels - 1];
    p->maxpiece = 2 * top > 4096 ? 2 * top : 4096;
    return true;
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
    if (!make_levels(p.get(), &shape) || !make_frames(p.get(), &shape))
        return nullptr;
    p->histlen = history_length(p.get());
    if (!fill_history(p.get(), level))
        return nullptr;
    return p.release();
}

int64_t tlblkpart_filter(tlblkpart *part, double *samples, int64_t count)
{
    if (!part || !samples || count <= 0)
        return 0;
    while (count > 0) {
        int64_t n = 0;
        const int64_t way = choose(part, count, &n);
        append(part, samples, n);
        if (way < 0)
            through_levels(part, samples, n);
        else
            through_frame(part, way, samples, n);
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
    for (int64_t i = 0; i < part->nlevels; ++i)
        response_spectra(part, &part->levels[i]);
    for (int64_t j = 0; j < part->nframes; ++j)
        tlfftblkconv_replace_r(part->frames[j], r);
    return 1;
}
