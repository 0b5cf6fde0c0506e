/* S-parameter data attached to fmx tables (element curves, reference impedances) and port
   excitations solved over a frequency sweep. */
#include <cfloat>
#include <cmath>
#include <complex>
#include <vector>

#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlmx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlrb2.h"
#include "tlspctof.h"
#include "tlxyc.h"
#include "tlnumeric_cxx.h"

namespace {

using cd = std::complex<double>;

const double kSourceOhms = 1e-9; /* source impedance when none is given */

/* ---- S-parameter data ---- */

void destroy_spdata(void *obj)
{
    auto *sp = static_cast<tlmxspdata *>(obj);
    tlDestroy(sp->sources);
    if (sp->lists)
        for (int64_t k = 0; k < sp->n * sp->n; ++k)
            tlDestroy(sp->lists[k]);
    tlfree(sp->lists);
    tlDestroy(sp->z0);
    tlfree(sp);
}

/* Fills the element lists from the curves of xy, the k-th curve element (k / N, k % N). */
bool fill_lists(tlmxspdata *sp, tlTree *xy)
{
    const int64_t n = sp->n;
    tlTreeItem *h = nullptr;
    int64_t k = 0;
    for (tlxyc *c = _tlxyctbl_first(xy, &h); c && k < n * n; c = _tlxyctbl_next(&h), ++k) {
        tlmxspentry e{c, k / n, k % n, xy, sp};
        tlRB **list = &sp->lists[e.i + e.j * n];
        tlRBNode *node = nullptr;
        tlRB *grown = tlRBAppendBuff2(*list, &e, sizeof e, nullptr, &node);
        if (grown)
            *list = grown;
        if (!node)
            return false;
    }
    return true;
}

/* A new record for the table: element lists allocated, filled from xy when it holds N*N
   curves (else left empty, and no reference impedances); without xy the reference impedances
   come from the table's descriptor. xy is not taken. */
tl::owned<tlmxspdata> make_record(tlmx *table, tlTree *xy)
{
    tl::owned<tlmxspdata> sp(tl::new_obj<tlmxspdata>(destroy_spdata));
    if (!sp)
        return nullptr;
    tlObjInstallParent(sp.get(), table);
    sp->n = mxspsize(table);
    if (sp->n > 0) {
        sp->lists = static_cast<tlRB **>(tlcalloc(sp->n * sp->n, sizeof(tlRB *)));
        if (!sp->lists)
            return nullptr;
    }
    if (xy && (sp->n == 0 || tlParamCount(xy) != sp->n * sp->n))
        return sp;
    if (xy && !fill_lists(sp.get(), xy))
        return nullptr;
    sp->z0 = z0refmx(table, 1);
    if (sp->n > 0 && !sp->z0)
        return nullptr;
    return sp;
}

/* The table's record, made empty when it has none; NULL for NULL or when memory runs out. */
tlmxspdata *record_of(tlmx *table)
{
    if (!table)
        return nullptr;
    if (!table->spdata)
        table->spdata = make_record(table, nullptr).release();
    return static_cast<tlmxspdata *>(table->spdata);
}

/* Leaves xy to the caller when the record holds it among its sources. */
void release_source(tlmxspdata *sp, tlTree *xy)
{
    tlRBNode *h = nullptr;
    for (void *obj = tlRBFirst(sp ? sp->sources : nullptr, &h); obj; obj = tlRBNext(&h))
        if (obj == xy)
            _tlrbreplace2(h, nullptr, nullptr);
}

/* ---- Port sweeps ---- */

cd at_elem(tlmx *m, int64_t r, int64_t c)
{
    tlcmplx v = tlmx_cval(m, r, c);
    return {v.re, v.im};
}

void set_elem(tlmx *m, int64_t r, int64_t c, cd v)
{
    tlmx_install(m, r, c, {v.real(), v.imag()});
}

cd at(tlmx *table, double f, int64_t col)
{
    tlcmplx v = _tlmxtbl_predict(table, {f, 0.0}, 0, col, 0, nullptr, nullptr);
    return {v.re, v.im};
}

bool usable_impedance(cd z)
{
    return tl::finite(z) && z != cd(0.0, 0.0);
}

/* 1 when columns first .. last of every row are usable impedances. */
bool usable_columns(tlmx *t, int64_t first, int64_t last)
{
    for (int64_t r = 0; r < tlmx_rowsize(t); ++r)
        for (int64_t c = first; c <= last; ++c) {
            tlcmplx v = tlmx_cval(t, r, c);
            if (!usable_impedance({v.re, v.im}))
                return false;
        }
    return true;
}

/* The reference impedance row (see tlmx_fmx2fviabmx_freqswp) of the fmx table; NULL when Zspec
   fits no form. */
tlmx *z0_row(tlmx *zspec, tlmx *table, int64_t n)
{
    if (zspec && tlmx_colsize(zspec) == n + 1)
        return tlmx_dup(zspec);
    tl::owned<tlmx> z0(zspec ? nullptr : z0refmx(table, 1));
    if (zspec ? tlmx_rowsize(zspec) != n : !z0)
        return nullptr;
    tlmx *row = tlmx_newlpk(1, n + 1, 1, nullptr);
    if (row)
        for (int64_t k = 0; k < n; ++k)
            tlmx_install(row, 0, k + 1, zspec ? tlmx_cval(zspec, k, 0) : tlmx_cval(z0.get(), k, k));
    return row;
}

/* What the sweep is given, checked. */
struct Sweep {
    tlmx *fmx;      /* complex fmx table */
    int64_t n;      /* ports */
    int64_t m;      /* sources */
    tlmx *p;        /* source values */
    tlmx *t;        /* source impedances, NULL: kSourceOhms */
    std::vector<int64_t> port; /* port of each source */
    tlmx *z;        /* reference impedance row table */
    bool current;
    bool exclude;
};

/* The port-system matrix and right-hand side at frequency row i; false for a frequency where a
   source or reference impedance is 0 (no system). */
bool build_system(const Sweep &w, int64_t i, tlmx *a, tlmx *rhs)
{
    const int64_t n = w.n, m = w.m;
    const double f = tlmx_cval(w.fmx, i, 0).re;
    auto add = [&](int64_t r, int64_t c, cd v) { tlmx_add(a, r, c, {v.real(), v.imag()}); };
    std::vector<bool> driven(static_cast<size_t>(n), false);
    for (int64_t p : w.port)
        driven[static_cast<size_t>(p)] = true;
    for (int64_t k = 0; k < n; ++k) {
        const cd z0 = at(w.z, f, k + 1);
        if (!usable_impedance(z0))
            return false;
        const cd s = std::sqrt(z0);
        const int64_t r = 4 * k;
        if (!(w.exclude && driven[static_cast<size_t>(k)]))
            add(r, r, 1.0 / z0);
        add(r, r + 1, 1.0);
        add(r + 1, r, 1.0);
        add(r + 1, r + 2, -s);
        add(r + 1, r + 3, -s);
        add(r + 2, r + 1, 1.0);
        add(r + 2, r + 2, -1.0 / s);
        add(r + 2, r + 3, 1.0 / s);
        add(r + 3, r + 3, 1.0);
        for (int64_t c = 0; c < n; ++c) {
            tlcmplx sk = tlmxnet::element(w.fmx, i, n, k, c);
            add(r + 3, 4 * c + 2, -cd(sk.re, sk.im));
        }
    }
    for (int64_t j = 1; j <= m; ++j) {
        const int64_t p = 4 * w.port[static_cast<size_t>(j - 1)];
        const int64_t node = w.current ? 4 * n + j - 1 : 4 * n + m + j - 1;
        const cd tj = w.t ? at(w.t, f, j) : cd(kSourceOhms, 0.0);
        if (!usable_impedance(tj))
            return false;
        const cd g = 1.0 / tj, v = at(w.p, f, j);
        add(p, p, g);
        add(node, node, g);
        add(p, node, -g);
        add(node, p, -g);
        if (w.current) {
            tlmx_install(rhs, node, 0, {v.real(), v.imag()});
        } else {
            const int64_t c = 4 * n + j - 1;
            add(node, c, 1.0);
            add(c, node, 1.0);
            tlmx_install(rhs, c, 0, {v.real(), v.imag()});
        }
    }
    return true;
}

/* Scales every equation to a largest coefficient of 1 (the solution stays as it is). */
void equilibrate(tlmx *a, tlmx *rhs)
{
    for (int64_t r = 0; r < tlmx_rowsize(a); ++r) {
        double big = 0.0;
        for (int64_t c = 0; c < tlmx_colsize(a); ++c)
            big = std::fmax(big, std::abs(at_elem(a, r, c)));
        if (!(big > 0.0))
            continue;
        for (int64_t c = 0; c < tlmx_colsize(a); ++c)
            set_elem(a, r, c, at_elem(a, r, c) / big);
        set_elem(rhs, r, 0, at_elem(rhs, r, 0) / big);
    }
}

/* 1 when the system has one solution to working precision. */
bool regular(tlmx *a)
{
    const double cond = _tlmx_cond(a);
    return cond >= 1.0 && cond * static_cast<double>(tlmx_rowsize(a)) * DBL_EPSILON < 1.0;
}

/* Replaces rhs by the solution of a x = rhs (a ends holding its LU factors), refined with
   residuals in extended precision: a source behind 1e-9 ohms makes the system ill-conditioned
   enough to lose half the digits otherwise. */
bool solve_refined(tlmx *a, tlmx *rhs)
{
    const int64_t n = tlmx_rowsize(a);
    tl::owned<tlmx> a0(tlmx_dup(a)), b0(tlmx_dup(rhs)), d(tlmx_newlpk(n, 1, 1, nullptr));
    if (!a0 || !b0 || !d || !_tlmx_lufacsolve(a, rhs))
        return false;
    using lcd = std::complex<long double>;
    for (int pass = 0; pass < 2; ++pass) {
        for (int64_t r = 0; r < n; ++r) {
            const cd b = at_elem(b0.get(), r, 0);
            lcd acc(b.real(), b.imag());
            for (int64_t c = 0; c < n; ++c) {
                const cd m = at_elem(a0.get(), r, c), x = at_elem(rhs, c, 0);
                acc -= lcd(m.real(), m.imag()) * lcd(x.real(), x.imag());
            }
            set_elem(d.get(), r, 0, {static_cast<double>(acc.real()), static_cast<double>(acc.imag())});
        }
        if (!_tlmx_lufacsolve(a, d.get()))
            return false;
        for (int64_t r = 0; r < n; ++r)
            set_elem(rhs, r, 0, at_elem(rhs, r, 0) + at_elem(d.get(), r, 0));
    }
    return tl::all_finite(rhs);
}

/* Row i of the result: v, i, a, b of every port at that frequency, NaN when there is no
   solution. */
bool solve_row(const Sweep &w, int64_t i, tlmx *out)
{
    const int64_t b = 4 * w.n + (w.current ? w.m : 2 * w.m);
    tl::owned<tlmx> a(tlmx_newlpk(b, b, 1, nullptr)), rhs(tlmx_newlpk(b, 1, 1, nullptr));
    if (!a || !rhs)
        return false;
    bool solved = build_system(w, i, a.get(), rhs.get());
    if (solved) {
        equilibrate(a.get(), rhs.get());
        solved = regular(a.get()) && solve_refined(a.get(), rhs.get());
    }
    tlmx_install(out, i, 0, {tlmx_cval(w.fmx, i, 0).re, 0.0});
    for (int64_t k = 0; k < 4 * w.n; ++k) {
        tlcmplx v = solved ? tlmx_cval(rhs.get(), k, 0) : tlcmplx{NAN, NAN};
        tlmx_install(out, i, k + 1, v);
    }
    return true;
}

tlmx *sweep(tlmx *table, tlmx *p, tlmx *t, tlmx *e, int64_t current, tlmx *zspec, int64_t exclude)
{
    if (!table || !p || !e)
        return nullptr;
    tl::owned<tlmx> fmx(tlmx_IsCmplx(table) ? tlmx_dup(table) : tlmx_2c(table));
    Sweep w{fmx.get(), mxspsize(table), tlmx_colsize(p) - 1, p, t, {}, nullptr,
            current != 0, exclude != 0};
    if (!fmx || w.n == 0 || w.m > w.n || tlmx_rowsize(e) > w.n || tlmx_rowsize(e) < w.m ||
        (t && (tlmx_colsize(t) < w.m + 1 || !usable_columns(t, 1, w.m))))
        return nullptr;
    for (int64_t j = 0; j < w.m; ++j) {
        int64_t port = 0;
        if (!tldbl2i64(tlmx_val(e, j, 0), 0, w.n - 1, &port))
            return nullptr;
        w.port.push_back(port);
    }
    tl::owned<tlmx> z(z0_row(zspec, table, w.n));
    if (!z || !usable_columns(z.get(), 1, w.n))
        return nullptr;
    w.z = z.get();
    tl::owned<tlmx> out(tlmx_newlpk(tlmx_rowsize(fmx.get()), 4 * w.n + 1, 1, nullptr));
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < tlmx_rowsize(fmx.get()); ++i)
        if (!solve_row(w, i, out.get()))
            return nullptr;
    return out.release();
}

/* One quantity per port from a sweep result: v, i, a or (any other letter) b. */
tlmx *viabmx2_1mx(tlmx *viab, char letter)
{
    if (!viab)
        return nullptr;
    const int64_t n = (tlmx_colsize(viab) - 1) / 4, rows = tlmx_rowsize(viab);
    const int64_t d = letter == 'v' || letter == 'V' ? 0
                      : letter == 'i' || letter == 'I' ? 1
                      : letter == 'a' || letter == 'A' ? 2
                                                       : 3;
    tlmx *out = tlmx_newlpk(rows, n + 1, tlmx_IsCmplx(viab), nullptr);
    if (out)
        for (int64_t r = 0; r < rows; ++r) {
            tlmx_install(out, r, 0, tlmx_cval(viab, r, 0));
            for (int64_t k = 0; k < n; ++k)
                tlmx_install(out, r, k + 1, tlmx_cval(viab, r, 4 * k + 1 + d));
        }
    return out;
}

/* Sources from an excitation column: each row with a non-zero entry (NaN included) drives its
   port with that value. False when there is none. */
bool excitation_sources(tlmx *x, tl::owned<tlmx> &p, tl::owned<tlmx> &e)
{
    std::vector<int64_t> rows;
    for (int64_t r = 0; r < tlmx_rowsize(x); ++r) {
        tlcmplx v = tlmx_cval(x, r, 0);
        if (!(v.re == 0.0 && v.im == 0.0))
            rows.push_back(r);
    }
    const int64_t m = static_cast<int64_t>(rows.size());
    if (m == 0)
        return false;
    p.reset(tlmx_newlpk(1, m + 1, 1, nullptr));
    e.reset(tlmx_newlpk(m, 1, 0, nullptr));
    if (!p || !e)
        return false;
    for (int64_t j = 0; j < m; ++j) {
        tlmx_install(p.get(), 0, j + 1, tlmx_cval(x, rows[static_cast<size_t>(j)], 0));
        tlmx_installr(e.get(), j, 0, static_cast<double>(rows[static_cast<size_t>(j)]));
    }
    return true;
}

tlmx *excited(tlmx *table, tlmx *excitation, tlmx *zspec)
{
    tl::owned<tlmx> z0(z0refmx(table, 1)), p, e;
    if (!z0 || !excitation || tlmx_rowsize(excitation) != tlmx_rowsize(z0.get()) ||
        !excitation_sources(excitation, p, e))
        return nullptr;
    return sweep(table, p.get(), nullptr, e.get(), 0, zspec, 1);
}

void destroy_port(void *obj)
{
    auto *port = static_cast<tlmxport *>(obj);
    tlDestroy(port->term);
    tlDestroy(port->source);
    tlfree(port);
}

} // namespace

/* ---- S-parameter data ---- */

tlmxspdata *_tlmxsp_install(tlmx *table, tlTree *xytable)
{
    if (!table)
        return nullptr;
    tl::owned<tlmxspdata> sp = make_record(table, xytable);
    if (!sp)
        return nullptr;
    if (xytable) {
        tlRBNode *node = nullptr;
        sp->sources = tlRBAppendBuff2(nullptr, xytable, 0, tlDestroy, &node);
        if (!node)
            return nullptr;
    }
    tlmxspdata *old = static_cast<tlmxspdata *>(table->spdata);
    release_source(old, xytable);
    tlDestroy(old);
    table->spdata = sp.release();
    return static_cast<tlmxspdata *>(table->spdata);
}

int64_t tlmx_spsize(tlmx *table)
{
    tlmxspdata *sp = record_of(table);
    return sp ? sp->n : 0;
}

tlcmplx tlmx_spz0ref(tlmx *table, int64_t k, int64_t *found)
{
    tlmxspdata *sp = record_of(table);
    const bool ok = sp && sp->z0 && k >= 0 && k < sp->n;
    if (found)
        *found = ok ? 1 : 0;
    return ok ? tlmx_cval(sp->z0, k, k) : tlcmplx{0.0, 0.0};
}

tlmx *tlmx_spz0refmx(tlmx *table)
{
    tlmxspdata *sp = record_of(table);
    if (!sp || sp->n <= 0 || !sp->z0)
        return nullptr;
    tlmx *z = tlmx_newlpk(sp->n, sp->n, 1, nullptr);
    if (z)
        for (int64_t k = 0; k < sp->n; ++k)
            tlmx_install(z, k, k, tlmx_cval(sp->z0, k, k));
    return z;
}

tlRB *tlmx_spxy(tlmx *table, int64_t i, int64_t j)
{
    auto *sp = table ? static_cast<tlmxspdata *>(table->spdata) : nullptr;
    if (!sp || !sp->lists || i < 0 || j < 0 || i >= sp->n || j >= sp->n)
        return nullptr;
    return sp->lists[i + j * sp->n];
}

tlxyc *tlmx_spxyfirstxy(tlRB *list, tlRBNode **handle)
{
    if (!handle)
        return nullptr;
    auto *e = static_cast<tlmxspentry *>(tlRBFirst(list, handle));
    return e ? e->curve : nullptr;
}

tlxyc *tlmx_spxynextxy(tlRBNode **handle)
{
    if (!handle || !*handle)
        return nullptr;
    auto *e = static_cast<tlmxspentry *>(tlRBNext(handle));
    return e ? e->curve : nullptr;
}

/* ---- Port sweeps ---- */

tlmx *tlmx_fmx2fviabmx_freqswp(tlmx *table, tlmx *p, tlmx *t, tlmx *e, int64_t current,
                               tlmx *zspec, int64_t exclude)
{
    return tl::guarded(nullptr, [&]() -> tlmx * {
        return sweep(table, p, t, e, current, zspec, exclude);
    });
}

tlmx *tlmx_fmx2fvmx_freqswp(tlmx *table, tlmx *p, tlmx *e, int64_t current, tlmx *zspec,
                            tlmx *t)
{
    tl::owned<tlmx> viab(tlmx_fmx2fviabmx_freqswp(table, p, t, e, current, zspec, 1));
    return viabmx2_1mx(viab.get(), 'v');
}

tlmx *tlmx_fmx2fviabmx(tlmx *table, tlmx *excitation, tlmx *zspec)
{
    return tl::guarded(nullptr, [&]() -> tlmx * { return excited(table, excitation, zspec); });
}

tlmx *tlmx_fmx2fvmx(tlmx *table, tlmx *excitation, tlmx *zspec)
{
    tl::owned<tlmx> viab(tlmx_fmx2fviabmx(table, excitation, zspec));
    return viabmx2_1mx(viab.get(), 'v');
}

tlRB *_tlmx_fmxaddport(tlRB *list, tlmx *termination, tlmx *source, int64_t current)
{
    tlmxport *port = tl::new_obj<tlmxport>(destroy_port);
    if (!port)
        return list;
    port->row = -1;
    port->srccur = -1;
    port->current = current ? 1 : 0;
    tlRBNode *node = nullptr;
    tlRB *grown = tlRBAppendBuff2(list, port, 0, tlDestroy, &node);
    if (!node) {
        tlfree(port);
        return grown;
    }
    port->term = termination;
    port->source = source;
    return grown;
}
