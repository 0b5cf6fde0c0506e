/*
 * Runs discrete-time filters one sample at a time, each either plain or a composite of other
 * filters in series or in parallel. A plain filter keeps its polynomials as (coefficient, power)
 * rows, where a power counts samples back, and holds just enough past inputs and outputs to serve
 * the largest power. Creation divides by the leading denominator coefficient and fills the
 * histories with a settled state, which the running code then relies on. Feeding a sample advances
 * those histories, while the frequency and DC responses read the polynomials alone. Composites own
 * their members, and output, response, gain and replacement all recurse through them down to the
 * plain filters.
 */
#include "tlflttdsimp.h"

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include "tlfltutl.h"
#include "tlguard.h"
#include "tlspctof.h"

namespace {

using cplx = std::complex<double>;

/* The rows of a kept polynomial: direct column pointers when it is a real lpk matrix (as the
   filter makes it), element reads otherwise (a caller may have changed it). */
struct Rows {
    tlmx *m;
    const double *c = nullptr;
    const double *p = nullptr;
    int64_t n;

    explicit Rows(tlmx *mx) : m(mx), n(tlmx_rowsize(mx))
    {
        // The pointers are borrowed from the matrix, so a Rows must not outlive a change to it;
        // the callers build a new one for each operation.
        if (mx && !mx->cmplx) {
            c = _tlmx_colvec(mx, 0);
            p = _tlmx_colvec(mx, 1);
        }
    }
    double coef(int64_t i) const { return c && p ? c[i] : tlmx_val(m, i, 0); }
    double power(int64_t i) const { return c && p ? p[i] : tlmx_val(m, i, 1); }
};

int64_t capacity(const tlrrlist *h)
{
    return h ? h->capacity : 0;
}

// A count of 0 is how the code below recognises a plain filter.
int64_t count(const tlflttdsimp *f)
{
    return f ? tlListCount(f->members) : 0;
}

/* Sum of coefficient * past[k] over rows first.., k the row's power; terms whose power does
   not name a kept sample (1 .. capacity) are skipped. */
double past_sum(const Rows &rows, int64_t first, const tlrrlist *hist)
{
    const int64_t cap = capacity(hist);
    if (cap == 0)
        return 0.0;
    // The index uses the capacity, not the number of records, so it is right only because
    // make_history fills the list completely at the start. With capacity 3, one sample back is
    // view[2] and three back is view[0].
    const double *view = tlrrlist_view(hist); /* oldest first: k samples back at cap - k */
    double s = 0.0;
    for (int64_t i = first; i < rows.n; ++i) {
        const double b = rows.coef(i);
        int64_t k = 0;
        if (b != 0.0 && tldbl2i64(rows.power(i), 1, cap, &k))
            s += b * view[cap - k];
    }
    return s;
}

void push(tlrrlist *hist, double v)
{
    // A polynomial without delayed terms has no history, and a filter without denominator has no
    // yhist; both come here as null.
    if (hist)
        tlrrlist_add(hist, &v);
}

// Computes the output from the row 0 term, the delayed inputs and the delayed outputs. The
// denominator's row 0 is skipped because it was divided down to 1. With numerator 1 and
// denominator (1, -0.5), inputs of 1 from rest give 1, 1.5, 1.75.
double plain_y(tlflttdsimp *f, double x)
{
    const Rows num(f->num);
    double s = past_sum(num, 1, f->xhist);
    int64_t p0 = 0;
    // Row 0 may itself be delayed, in which case it reads the history; with power 0 it takes the
    // current input, which is not in the history yet.
    if (tldbl2i64(num.power(0), 1, capacity(f->xhist), &p0))
        s += num.coef(0) * tlrrlist_view(f->xhist)[capacity(f->xhist) - p0];
    else
        s += num.coef(0) * x;
    const double y = f->den ? s - past_sum(Rows(f->den), 1, f->yhist) : s;
    // Both samples are stored only after y is computed: pushing x earlier would move every delayed
    // input term one sample too late in time.
    push(f->xhist, x);
    push(f->yhist, y);
    return y;
}

/* u^k by repeated squaring. */
cplx upow(cplx u, int64_t k)
{
    // Takes one round per bit of k: for k = 5 (binary 101) r picks up u and then u^4. For k = 0
    // the result is 1.
    cplx r = 1.0;
    while (k > 0) {
        if (k & 1)
            r *= u;
        u *= u;
        k >>= 1;
    }
    return r;
}

/* sum coefficient * u^power; a missing polynomial is 1. */
cplx sparse_value(tlmx *m, cplx u)
{
    if (!m)
        return 1.0;
    const Rows rows(m);
    cplx v = 0.0;
    for (int64_t i = 0; i < rows.n; ++i) {
        int64_t k = 0;
        if (tlfltutl::power(rows.power(i), &k))
            v += rows.coef(i) * upow(u, k);
    }
    return v;
}

// Evaluates the transfer function at u, the value standing for one sample of delay. Members
// multiply in series and add in parallel, hence the different starting values 1 and 0. No history
// is read or changed.
cplx value(tlflttdsimp *f, cplx u)
{
    if (count(f) == 0)
        return sparse_value(f->num, u) / sparse_value(f->den, u);
    cplx v = f->series ? 1.0 : 0.0;
    tlListHandle *h = nullptr;
    for (auto *m = static_cast<tlflttdsimp *>(tlListFirst(f->members, &h)); m;
         m = static_cast<tlflttdsimp *>(tlListNext(&h))) {
        if (f->series)
            v *= value(m, u);
        else
            v += value(m, u);
    }
    return v;
}

/* A caller's polynomial as a real lpk (coefficient, power) matrix, every coefficient divided by
   `divisor`; a one-column matrix gives rows (c_k, k). NULL for a power outside range, a term
   after the first of power 0, a coefficient that is not finite, or when memory runs out. */
tlmx *kept_copy(tlmx *m, double divisor)
{
    // For example, a one-column denominator (2, -1) with divisor 2 becomes the rows (1, 0) and
    // (-0.5, 1).
    const bool dense = tlmx_colsize(m) < 2;
    const int64_t rows = tlmx_rowsize(m);
    double *c = nullptr, *p = nullptr;
    tl::owned<tlmx> out(tl::new_column_pair(rows, &c, &p));
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        int64_t k = i;
        if (!dense && !tlfltutl::power(tlmx_val(m, i, 1), &k))
            return nullptr;
        // past_sum reads only earlier samples, so a later term of power 0 would be missing from
        // the running output while still counting in value() and coef_sum().
        if (i > 0 && k == 0)
            return nullptr;
        c[i] = tlmx_val(m, i, 0) / divisor;
        p[i] = static_cast<double>(k);
        // The test follows the division so that a quotient that overflows is refused as well, such
        // as 1e308 / 0.1.
        if (!std::isfinite(c[i]))
            return nullptr;
    }
    return out.release();
}

// The rows need not be sorted by power: powers 0, 3, 1 give 3, the number of past samples the
// polynomial needs.
int64_t top_power(tlmx *m)
{
    const Rows rows(m);
    int64_t top = 0, k = 0;
    for (int64_t i = 0; i < rows.n; ++i)
        if (tlfltutl::power(rows.power(i), &k) && k > top)
            top = k;
    return top;
}

// This is the polynomial's value at u = 1, its gain for a constant signal.
double coef_sum(tlmx *m)
{
    const Rows rows(m);
    double s = 0.0;
    for (int64_t i = 0; i < rows.n; ++i)
        s += rows.coef(i);
    return s;
}

/* History of as many records as m's top power, each v; NULL (and true) when that is 0. */
bool make_history(tlmx *m, double v, tlrrlist **out)
{
    *out = nullptr;
    const int64_t n = top_power(m);
    if (n == 0)
        return true;
    *out = tlrrlist_new(n, 1);
    if (!*out)
        return false;
    // The list is already stored in the filter by now, so if this allocation throws, the filter's
    // owner releases it.
    const std::vector<double> fill(static_cast<size_t>(n), v);
    tlrrlist_addn(*out, fill.data(), n);
    return true;
}

void destroy_filter(void *obj)
{
    auto *f = static_cast<tlflttdsimp *>(obj);
    tlDestroy(f->members);
    tlDestroy(f->num);
    tlDestroy(f->xhist);
    tlDestroy(f->den);
    tlDestroy(f->yhist);
    tlfree(f);
}

/* The member list's item destroy: the member gets its own hook back and is released whole. */
void destroy_member(void *obj)
{
    // addflt took this hook off when the member joined. Without it back, tlDestroy would not
    // release the member's polynomials, histories and nested members.
    tlObjInstallDestroyFunc(obj, destroy_filter);
    tlObjInstallParent(obj, nullptr);
    tlDestroy(obj);
}

tlflttdsimp *init_sparse(tlmx *num, tlmx *den, double x0)
{
    if (!num || !std::isfinite(x0))
        return nullptr;
    double lead = 1.0;
    if (den) {
        int64_t p0 = 0;
        lead = tlmx_val(den, 0, 0);
        // The leading coefficient belongs to the current output, so a two-column denominator must
        // start at power 0. A one-column one does so by its row number.
        if (tlmx_colsize(den) >= 2 && !(tlfltutl::power(tlmx_val(den, 0, 1), &p0) && p0 == 0))
            return nullptr;
        if (lead == 0.0 || !std::isfinite(lead))
            return nullptr;
    }
    tl::owned<tlflttdsimp> f(tl::new_obj<tlflttdsimp>(destroy_filter));
    if (!f)
        return nullptr;
    f->num = kept_copy(num, lead);
    f->den = den ? kept_copy(den, lead) : nullptr;
    if (!f->num || (den && !f->den))
        return nullptr;
    f->x0 = x0;
    if (!make_history(f->num, x0, &f->xhist))
        return nullptr;
    if (f->den) {
        // The level at which a constant input x0 has settled. With numerator 1, denominator (1,
        // -0.5) and x0 = 2 it is 2 * 1 / 0.5 = 4, and the next output for input 2 is 2 + 0.5 * 4 =
        // 4 again. A zero x0 skips the division, so a denominator summing to 0, such as (1, -1),
        // can start from rest; with another x0 it is refused as not finite.
        const double y0 = x0 == 0.0 ? 0.0 : x0 * coef_sum(f->num) / coef_sum(f->den);
        if (!std::isfinite(y0) || !make_history(f->den, y0, &f->yhist))
            return nullptr;
    }
    return f.release();
}

tlflttdsimp *init2(tlmx *num, tlmx *den, int64_t s, int64_t d, double x0)
{
    if (!num || s < 1)
        return nullptr;
    // The delay d goes into the numerator alone; the denominator is converted with 0, since
    // init_sparse needs its first power to be 0.
    tl::owned<tlmx> n(tlflt_polyspec_2_sparse_poly(num, d, s));
    tl::owned<tlmx> dd(den ? tlflt_polyspec_2_sparse_poly(den, 0, s) : nullptr);
    if (!n || (den && !dd))
        return nullptr;
    return init_sparse(n.get(), dd.get(), x0);
}

// The walk starts at f itself, so a filter also counts as its own ancestor. This keeps cycles out
// of the tree, on which the recursive output, response and destruction would never end.
bool is_ancestor(tlflttdsimp *m, tlflttdsimp *f)
{
    for (void *p = f; p; p = tlObjParent(p))
        if (p == m)
            return true;
    return false;
}

int64_t addflt(tlflttdsimp *c, tlflttdsimp *m)
{
    // A plain filter cannot take members, and a member that already has a parent is refused so
    // that it has one owner.
    if (!c || !m || c->num || tlObjParent(m) || is_ancestor(m, c))
        return 0;
    if (count(c) > 0 && m->dt != c->dt)
        return 0;
    // Inside the list the member is destroyed through destroy_member, so its own hook comes off
    // first. If the append fails the hook is put back and the caller still owns an intact member.
    const tlDestroyFn hook = tlObjFlushDestroyFunc(m);
    if (!_tlListHandleAppend(&c->members, m, 0, destroy_member)) {
        tlObjInstallDestroyFunc(m, hook);
        return 0;
    }
    tlObjInstallParent(m, c);
    // The first member sets the composite's reference step, which later members must match
    // exactly.
    if (count(c) == 1) {
        c->dt = m->dt;
        c->x0 = m->x0;
    }
    return 1;
}

void scale_num(tlmx *num, double g)
{
    for (int64_t i = 0; i < tlmx_rowsize(num); ++i)
        tlmx_installr(num, i, 0, tlmx_val(num, i, 0) * g);
}

int64_t setgain(tlflttdsimp *f, double g)
{
    if (!f || !std::isfinite(g))
        return 0;
    const int64_t m = count(f);
    if (m == 0) {
        if (!f->num)
            return 0;
        scale_num(f->num, g);
        return 1;
    }
    // Series gains multiply, so each member takes the m-th root of the magnitude: g = -8 over
    // three members gives -2, 2, 2. Parallel outputs add, so every member takes g whole.
    const double each = f->series ? std::pow(std::fabs(g), 1.0 / double(m)) : g;
    double factor = f->series ? std::copysign(each, g) : g; /* the sign goes to the first */
    tlListHandle *h = nullptr;
    for (auto *mem = static_cast<tlflttdsimp *>(tlListFirst(f->members, &h)); mem;
         mem = static_cast<tlflttdsimp *>(tlListNext(&h))) {
        setgain(mem, factor);
        factor = each;
    }
    return 1;
}

bool same_shape(tlmx *a, tlmx *b)
{
    return tlmx_rowsize(a) == tlmx_rowsize(b) && tlmx_colsize(a) == tlmx_colsize(b);
}

using Pairs = std::vector<std::pair<tlflttdsimp *, tlflttdsimp *>>;

/* Collects the plain (target, source) pairs; false when the two do not match. */
bool pair_up(tlflttdsimp *t, tlflttdsimp *s, Pairs &out)
{
    if (count(t) != count(s))
        return false;
    if (count(t) == 0) {
        // The target's histories stay in place when its polynomials are replaced, so their
        // capacities have to agree as well as the matrix shapes.
        if (!t->num || !s->num || !same_shape(t->num, s->num) || !same_shape(t->den, s->den) ||
            capacity(t->xhist) != capacity(s->xhist) || capacity(t->yhist) != capacity(s->yhist))
            return false;
        out.emplace_back(t, s);
        return true;
    }
    /* Composites pair only with their own kind: a parallel target never takes a series
       source's members (nor the reverse), whose outputs combine differently. */
    if (t->series != s->series)
        return false;
    tlListHandle *ht = nullptr, *hs = nullptr;
    auto *mt = static_cast<tlflttdsimp *>(tlListFirst(t->members, &ht));
    auto *ms = static_cast<tlflttdsimp *>(tlListFirst(s->members, &hs));
    for (; mt && ms; mt = static_cast<tlflttdsimp *>(tlListNext(&ht)),
                     ms = static_cast<tlflttdsimp *>(tlListNext(&hs)))
        if (!pair_up(mt, ms, out))
            return false;
    return true;
}

int64_t replace(tlflttdsimp *t, tlflttdsimp *s)
{
    Pairs pairs;
    if (!t || !s || !pair_up(t, s, pairs))
        return 0;
    // Every copy is made before a target is touched, so a failure at any pair leaves the whole
    // target as it was. It also lets a filter be replaced by itself.
    std::vector<std::pair<tl::owned<tlmx>, tl::owned<tlmx>>> copies;
    for (auto &[pt, ps] : pairs) {
        // The denominator is open to callers through _tlflttdsimp_den, so its leading coefficient
        // may have changed from 1; dividing by it restores the form plain_y expects.
        const double lead = ps->den ? tlmx_val(ps->den, 0, 0) : 1.0;
        if (lead == 0.0 || !std::isfinite(lead))
            return 0;
        tl::owned<tlmx> n(kept_copy(ps->num, lead));
        tl::owned<tlmx> d(ps->den ? kept_copy(ps->den, lead) : nullptr);
        if (!n || (ps->den && !d))
            return 0;
        copies.emplace_back(std::move(n), std::move(d));
    }
    // Nothing here can fail: pointers change hands and the old matrices go. The histories remain,
    // so a running filter continues from its own past samples.
    for (size_t i = 0; i < pairs.size(); ++i) {
        tlflttdsimp *pt = pairs[i].first;
        tlDestroy(pt->num);
        tlDestroy(pt->den);
        pt->num = copies[i].first.release();
        pt->den = copies[i].second.release();
    }
    return 1;
}

} // namespace

tlflttdsimp *tlflttdsimp_init_sparse(tlmx *num, tlmx *den, double x0)
{
    return tl::guarded(nullptr, [&] { return init_sparse(num, den, x0); });
}

tlflttdsimp *tlflttdsimp_init2(tlmx *num, tlmx *den, int64_t s, int64_t d, double x0)
{
    return tl::guarded(nullptr, [&] { return init2(num, den, s, d, x0); });
}

tlflttdsimp *tlflttdsimp_init(tlmx *num, int64_t s, int64_t d, double x0)
{
    return tlflttdsimp_init2(num, nullptr, s, d, x0);
}

tlflttdsimp *tlflttdsimp_init3(tlmx *num, tlmx *den, int64_t s, int64_t d, double x0, double dt)
{
    tlflttdsimp *f = tlflttdsimp_init2(num, den, s, d, x0);
    // A failed creation passes through here too, as setting the step on null does nothing.
    tlflttdsimp_set_refdt(f, dt);
    return f;
}

tlflttdsimp *tlflttdsimp_init_memoryless(double g, int64_t d, double x0, double dt)
{
    tl::owned<tlmx> num(tlmx_new_valr(1, 1, g));
    return num ? tlflttdsimp_init3(num.get(), nullptr, 1, d, x0, dt) : nullptr;
}

void tlflttdsimp_set_refdt(tlflttdsimp *f, double dt)
{
    if (f)
        f->dt = dt;
}

double tlflttdsimp_refdt(tlflttdsimp *f)
{
    return f ? f->dt : 0.0;
}

double tlfilttdsimp_y(tlflttdsimp *f, double x)
{
    if (!f)
        return 0.0;
    if (count(f) == 0)
        return f->num ? plain_y(f, x) : 0.0;
    // In series each output feeds the next member; in parallel all members see the same x. Plain
    // gains of 2 and 3 turn an input of 1 into 6 in series and 5 in parallel.
    double v = f->series ? x : 0.0;
    tlListHandle *h = nullptr;
    for (auto *m = static_cast<tlflttdsimp *>(tlListFirst(f->members, &h)); m;
         m = static_cast<tlflttdsimp *>(tlListNext(&h))) {
        if (f->series)
            v = tlfilttdsimp_y(m, v);
        else
            v += tlfilttdsimp_y(m, x);
    }
    return v;
}

int64_t tlflttdsimp_add(tlflttdsimp *f, double *values, int64_t count)
{
    if (!f || !values || count < 0)
        return 0;
    // Works in place and carries the filter state on, so a signal fed in several blocks gives the
    // same output as in one.
    for (int64_t i = 0; i < count; ++i)
        values[i] = tlfilttdsimp_y(f, values[i]);
    return 1;
}

tlmx *tlflttdsimp_zresp(tlflttdsimp *f, int64_t n)
{
    if (!f)
        return nullptr;
    // At angle w one sample of delay is e^(-jw), which is the u handed to value().
    return tlfltutl::unit_circle_table(
        n, 22.0 / 7.0, [&](double w) { return value(f, std::polar(1.0, -w)); });
}

double tlflttdsimp_dcresp(tlflttdsimp *f)
{
    return f ? value(f, 1.0).real() : 0.0;
}

double _tlflttdsimp_resp_at_z1(tlflttdsimp *f)
{
    return tlflttdsimp_dcresp(f);
}

tlflttdsimp *_tlflttdsimp_inifltlist_seriesorparallel(tlflttdsimp *member, int64_t series)
{
    if (!member)
        return nullptr;
    tl::owned<tlflttdsimp> c(tl::new_obj<tlflttdsimp>(destroy_filter));
    if (!c)
        return nullptr;
    c->series = series != 0;
    // On success the composite owns the member; on failure only the new composite is destroyed and
    // the member stays with the caller.
    return addflt(c.get(), member) ? c.release() : nullptr;
}

tlflttdsimp *tlflttdsimp_inifltlist(tlflttdsimp *member)
{
    return _tlflttdsimp_inifltlist_seriesorparallel(member, 0);
}

int64_t tlflttdsimp_addfltlist(tlflttdsimp *composite, tlflttdsimp *member)
{
    return addflt(composite, member);
}

tlflttdsimp *tlflttdsimp_fltlist_first(tlflttdsimp *composite, tlListHandle **cursor)
{
    if (!composite || !cursor)
        return nullptr;
    return static_cast<tlflttdsimp *>(tlListFirst(composite->members, cursor));
}

tlflttdsimp *tlflttdsimp_fltlist_next(tlListHandle **cursor)
{
    return cursor ? static_cast<tlflttdsimp *>(tlListNext(cursor)) : nullptr;
}

tlmx *_tlflttdsimp_num(tlflttdsimp *f)
{
    // The matrix is lent, not copied: the filter still owns it, and changes to it act from the
    // next sample on. A composite has none and gives null.
    return f ? f->num : nullptr;
}

tlmx *_tlflttdsimp_den(tlflttdsimp *f)
{
    return f ? f->den : nullptr;
}

int64_t _tlflttdsimp_setgain(tlflttdsimp *f, double g)
{
    return setgain(f, g);
}

int64_t _tlflttdsimp_setydc(tlflttdsimp *f, double y)
{
    if (!f)
        return 0;
    const double dc = tlflttdsimp_dcresp(f);
    // Scaling the gain by g scales the DC response equally, so a response of 2 and a wanted 5 need
    // g = 2.5. A response of 0 cannot be scaled to any level and is refused below.
    const double g = y / dc;
    if (dc == 0.0 || !std::isfinite(g))
        return 0;
    return setgain(f, g);
}

int64_t tlflttdsimp_replace(tlflttdsimp *target, tlflttdsimp *source)
{
    return tl::guarded(int64_t{0}, [&] { return replace(target, source); });
}
