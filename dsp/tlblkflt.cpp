#include "tlblkflt.h"

#include <cmath>

#include "tlblkconv_cxx.h"
#include "tlblkflt_cxx.h"
#include "tlblkpart_cxx.h"
#include "tlmem.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrrlst_cxx.h"

namespace {

/* The filter's convolver sizes its frames at twice the response, rounded up to a power of two. */
constexpr double kBlockFactor = 2.0;

void destroy_filter(void *obj)
{
    auto *f = static_cast<tlblkflt *>(obj);
    tlDestroy(f->conv);
    tlDestroy(f->ring);
    tlDestroy(f->resp);
    tlDestroy(f->pending);
    tlDestroy(f->part);
    tlfree(f);
}

void destroy_repl(void *obj)
{
    auto *r = static_cast<tlblkflt_repl *>(obj);
    tlDestroy(r->resp);
    tlfree(r);
}

/* A one-column real matrix of the n values. */
tlmx *column_of(const double *values, int64_t n)
{
    tlmx *m = tlmx_newlpk(n, 1, 0, nullptr);
    if (m)
        for (int64_t i = 0; i < n; ++i)
            tlmx_installr(m, i, 0, values[i]);
    return m;
}

/* A response the filter can take: one real column as long as the current one, for a filter with
   a convolver of its own (a primed filter has none). */
bool fits(const tlblkflt *f, tlmx *response)
{
    return f->conv && tlmx_rowsize(response) == tlmx_rowsize(f->resp) &&
           tlmx_colsize(response) == 1 &&
           !tlmx_IsCmplx(response);
}

/* A filter of the n-tap response with frames of N points, without convolvers nor input ring:
   its current response and level. */
tlblkflt *new_filter(const double *response, int64_t n, int64_t N, double level)
{
    tl::owned<tlblkflt> f(tl::new_obj<tlblkflt>(destroy_filter));
    if (!f || !(f->resp = column_of(response, n)))
        return nullptr;
    f->L = N - n;
    f->level = level;
    return f.release();
}

/* The filter's ring of its frames' N inputs, all at the level. */
bool make_ring(tlblkflt *f, int64_t N)
{
    if (!(f->ring = tlrrlist_new(N, 1)))
        return false;
    for (int64_t i = 0; i < N; ++i)
        tlrrlist_add(f->ring, &f->level);
    return true;
}

/* Filters one sample in place with the current response: it joins the ring and takes the last
   output of the ring's frame; the partitioned convolver only records it. */
void filter_single(tlblkflt *f, double *x)
{
    tlrrlist_add(f->ring, x);
    tlblkpart_pass(f->part, x, 1);
    tlfftblkconv_tailrr(f->conv, f->ring, 1, x);
}

/* Filters count samples in chunks of at most L, each the tail of the ring's frame. */
void filter_chunks(tlblkflt *f, double *x, int64_t count)
{
    while (count > 0) {
        const int64_t c = count < f->L ? count : f->L;
        tlrrlist_addn(f->ring, x, c);
        tlfftblkconv_tailrr(f->conv, f->ring, c, x);
        x += c;
        count -= c;
    }
}

/* The partitioned convolver for a stream under way: the current response, and a history that
   ends with the ring's N inputs (earlier inputs weigh on no output to come). */
tlblkpart *start_partitioned(tlblkflt *f)
{
    const int64_t M = tlmx_rowsize(f->resp);
    tl::owned_mem<double[]> h = tl::calloc_array<double>(M);
    if (!h)
        return nullptr;
    for (int64_t i = 0; i < M; ++i)
        h[i] = tlmx_val(f->resp, i, 0);
    tlblkpart *part = tlblkpart_new(h.get(), M, f->level);
    tlblkpart_pass(part, tlrrlist_view(f->ring), tlrrlist_listsize(f->ring));
    return part;
}

/* Filters count samples in place. A single block goes through frames of the ring; a stream fed
   in several blocks gets the partitioned convolver from its second block on (made once; when it
   cannot be made, frames of the ring serve on). */
void filter_block(tlblkflt *f, double *x, int64_t count)
{
    if (f->partstate == 1)
        f->part = start_partitioned(f);
    if (f->partstate < 2)
        ++f->partstate;
    if (!f->part) {
        filter_chunks(f, x, count);
        return;
    }
    if (f->ring)
        tlrrlist_addn(f->ring, x, count);
    tlblkpart_filter(f->part, x, count);
}

/* One sample's step of the pending replacements, in queue order: each copies its next
   coefficient into the current response, or, all copied, leaves the queue. */
void advance_replacements(tlblkflt *f)
{
    const int64_t M = tlmx_rowsize(f->resp);
    tlListHandle *h = _tlListFirstHandle(f->pending);
    while (h) {
        tlListHandle *next = _tlListNextHandle(h);
        auto *r = static_cast<tlblkflt_repl *>(_tlListObjInHandle(h));
        if (r->next < M) {
            tlmx_installr(f->resp, r->next, 0, tlmx_val(r->resp, r->next, 0));
            ++r->next;
        } else {
            _tlListDeleteHandle(f->pending, h, tlDestroy);
        }
        h = next;
    }
}

/* Filters up to M samples one at a time while replacements are pending; the queue is dropped
   once empty. Returns the number of samples taken. */
int64_t replacement_pass(tlblkflt *f, double *x, int64_t count)
{
    const int64_t M = tlmx_rowsize(f->resp);
    const int64_t pass = count < M ? count : M;
    for (int64_t i = 0; i < pass; ++i) {
        advance_replacements(f);
        tlfftblkconv_replace_r(f->conv, f->resp);
        filter_single(f, x + i);
    }
    if (tlListCount(f->pending) == 0) {
        tlDestroy(f->pending);
        f->pending = nullptr;
        tlblkpart_setresp(f->part, f->resp);
    }
    return pass;
}

tlblkflt_repl *new_replacement(tlblkflt *f, tlmx *response)
{
    tlblkflt_repl *r = tl::new_obj<tlblkflt_repl>(destroy_repl);
    if (!r)
        return nullptr;
    tlObjInstallParent(r, f);
    if (!(r->resp = tlmx_dup(response))) {
        tlDestroy(r);
        return nullptr;
    }
    return r;
}

int64_t queue_replacement(tlblkflt *f, tlmx *response)
{
    tlblkflt_repl *r = new_replacement(f, response);
    if (!r)
        return 0;
    if (!_tlListHandleAppend(&f->pending, r, 0, tlDestroy)) {
        tlDestroy(r);
        return 0;
    }
    return 1;
}

int64_t replace_now(tlblkflt *f, tlmx *response)
{
    tlmx *copy = response == f->resp ? f->resp : tlmx_dup(response);
    if (!copy)
        return 0;
    if (!tlfftblkconv_replace_r(f->conv, copy)) {
        if (copy != f->resp)
            tlDestroy(copy);
        return 0;
    }
    tlDestroy(f->pending);
    f->pending = nullptr;
    if (copy != f->resp) {
        tlDestroy(f->resp);
        f->resp = copy;
    }
    tlblkpart_setresp(f->part, f->resp);
    return 1;
}

} // namespace

tlblkflt *tlblkflt_init(const double *response, int64_t n, double level)
{
    if (!response || n <= 1)
        return nullptr;
    tl::owned<tlfftblkconv> conv(tlfftblkconv_init(response, n, nullptr, kBlockFactor, level));
    const int64_t N = tlfftblkconv_fullblksize(conv.get());
    tl::owned<tlblkflt> f(conv ? new_filter(response, n, N, level) : nullptr);
    if (!f || !make_ring(f.get(), N))
        return nullptr;
    f->conv = conv.release();
    return f.release();
}

int64_t tlblkflt_add(tlblkflt *filter, double *samples, int64_t count)
{
    if (!filter || !samples || count <= 0)
        return 0;
    while (count > 0 && filter->pending) {
        const int64_t taken = replacement_pass(filter, samples, count);
        samples += taken;
        count -= taken;
    }
    if (count > 0)
        filter_block(filter, samples, count);
    return 1;
}

int64_t tlblkflt_replace_imp(tlblkflt *filter, tlmx *response, int64_t gradual)
{
    if (!filter || !response || !fits(filter, response))
        return 0;
    return gradual ? queue_replacement(filter, response) : replace_now(filter, response);
}

tlmx *tlblkflt_coeff_2_r(tlmx *taps, int64_t k)
{
    const int64_t rows = tlmx_rowsize(taps);
    if (!taps || k <= 0 || rows <= 0 || rows > INT64_MAX / k)
        return nullptr;
    tlmx *r = tlmx_newlpk(k * rows, 1, 0, nullptr);
    if (!r)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i)
        tlmx_installr(r, k * i, 0, tlmx_cval(taps, i, 0).re);
    return r;
}

int64_t _tlblkflt_s_blk_size(tlblkflt *filter)
{
    return filter ? tlrrlist_listsize(filter->ring) : 0;
}

double _tlblkflt_dcval(tlblkflt *filter)
{
    return filter ? filter->level : 0.0;
}

tlrrlist *_tlblkflt_s_blk(tlblkflt *filter)
{
    return filter ? filter->ring : nullptr;
}

namespace tl {

tlblkflt *blkflt_new(const double *response, int64_t n, double level)
{
    if (!response || n < 1)
        return nullptr;
    if (n >= 2)
        return tlblkflt_init(response, n, level);
    const double two[2] = {response[0], 0.0};
    return tlblkflt_init(two, 2, level);
}

tlblkflt *blkflt_primed(const double *response, int64_t n, double *gain)
{
    if (!response || n < 1)
        return nullptr;
    const double two[2] = {response[0], 0.0};
    const double *h = n >= 2 ? response : two;
    const int64_t M = n >= 2 ? n : 2;
    const double ratio = setfftblkfactor(M, kBlockFactor);
    if (ratio == 0.0)
        return nullptr;
    tl::owned<tlblkflt> f(new_filter(h, M, std::llround(ratio * static_cast<double>(M)), 0.0));
    if (!f || !(f->part = tlblkpart_new(h, M, 0.0)))
        return nullptr;
    f->partstate = 2;
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i)
        sum += response[i];
    *gain = sum;
    return f.release();
}

int64_t blkflt_around(tlblkflt *filter, double *samples, int64_t count, double level,
                      double gain)
{
    if (!filter || !samples || count <= 0)
        return 0;
    if (level != 0.0)
        for (int64_t i = 0; i < count; ++i)
            samples[i] -= level;
    tlblkflt_add(filter, samples, count);
    if (level != 0.0) {
        const double out = level * gain;
        for (int64_t i = 0; i < count; ++i)
            samples[i] += out;
    }
    return 1;
}

} // namespace tl
