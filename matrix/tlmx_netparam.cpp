/* Network-parameter conversions: S, Z and Y matrices with per-port reference impedances, and the
   operations on fmx tables (matrix at a frequency, rows, zero diagonal, cascade, port
   transformation, conversion to Y). */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tlmx.h"
#include "tlmx_internal.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlspctof.h"
#include "tlnumeric_cxx.h"

namespace {

using cd = std::complex<double>;

using tl::all_finite;
using tl::finite;

/* 1 when m is n x n for the n of a. */
bool same_square(tlmx *a, tlmx *m)
{
    return a && m && tlmx_IsSquare(a) && tlmx_rowsize(m) == tlmx_rowsize(a) &&
           tlmx_colsize(m) == tlmx_rowsize(a);
}

/* The result when every element is finite, else NULL. */
tlmx *checked(tl::owned<tlmx> m)
{
    // A NULL m passes through as NULL, so a whole chain of products can be handed over and tested
    // once here. A matrix with a NaN or infinity is freed on return.
    return m && all_finite(m.get()) ? m.release() : nullptr;
}

/* sign * a + I */
tl::owned<tlmx> unit_plus(tlmx *a, double sign)
{
    const int64_t n = tlmx_rowsize(a);
    tl::owned<tlmx> out(tlmx_newlpk(n, n, tlmx_IsCmplx(a), nullptr));
    if (out)
        for (int64_t r = 0; r < n; ++r)
            for (int64_t c = 0; c < n; ++c) {
                tlcmplx v = tlmx_cval(a, r, c);
                tlmx_install(out.get(), r, c, {sign * v.re + (r == c ? 1.0 : 0.0), sign * v.im});
            }
    return out;
}

/* sign * a + b */
tl::owned<tlmx> combine(tlmx *a, double sign, tlmx *b)
{
    // The scaling works in place, so it is done on a duplicate and the caller's a keeps its
    // values.
    tl::owned<tlmx> na(a ? tlmx_dup(a) : nullptr);
    if (!na)
        return nullptr;
    tlmx_scalmulr(na.get(), sign);
    return tl::owned<tlmx>(tlmx_addmx(na.get(), b));
}

// Inverts a duplicate, because tlmx_inv overwrites its argument. NULL for a NULL, non-square or
// singular m, and also when the inversion succeeds but leaves a NaN or infinity.
tl::owned<tlmx> inverse(tlmx *m)
{
    tl::owned<tlmx> inv(m ? tlmx_dup(m) : nullptr);
    if (!inv || !tlmx_inv(inv.get()) || !all_finite(inv.get()))
        return nullptr;
    return inv;
}

// A NULL operand gives a NULL product, which lets callers nest products and inverses without
// testing each step.
tl::owned<tlmx> product(tlmx *a, tlmx *b)
{
    return tl::owned<tlmx>(a && b ? tlmx_mul(a, b) : nullptr);
}

/* K = diag(sqrt(z0_kk)), or its inverse; NULL for an impedance that is 0, not finite, or not
   positive in a real Z0. */
tl::owned<tlmx> kmatrix(tlmx *z0, bool inverted)
{
    if (!z0 || !tlmx_IsSquare(z0))
        return nullptr;
    const int64_t n = tlmx_rowsize(z0);
    const bool cmplx = tlmx_IsCmplx(z0) != 0;
    tl::owned<tlmx> k(tlmx_newlpk(n, n, cmplx, nullptr));
    if (!k)
        return nullptr;
    for (int64_t i = 0; i < n; ++i) {
        const tlcmplx z = tlmx_cval(z0, i, i);
        // Written as !(z.re > 0.0) because a real K has no room for the imaginary root of a
        // negative impedance; a complex Z0 may have a negative real part. Only the diagonal of Z0
        // is read.
        if (!finite(z) || (z.re == 0.0 && z.im == 0.0) || (!cmplx && !(z.re > 0.0)))
            return nullptr;
        cd root = std::sqrt(cd(z.re, z.im));
        if (inverted)
            root = 1.0 / root;
        tlmx_install(k.get(), i, i, {root.real(), root.imag()});
    }
    return k;
}

/* n with n*n == b, or 0. */
int64_t exact_root(int64_t b)
{
    if (b < 1)
        return 0;
    // The floating-point root may be off by rounding for large b, so the two loops move n until
    // n*n <= b < (n+1)*(n+1). For b = 9 this gives 3; for b = 8 it gives 2, and 4 != 8 returns 0.
    int64_t n = static_cast<int64_t>(std::sqrt(static_cast<double>(b)));
    while (n > 0 && n * n > b)
        --n;
    while ((n + 1) * (n + 1) <= b)
        ++n;
    return n * n == b ? n : 0;
}

/* The N x N matrix of row `row` of an fmx table, complex. */
tl::owned<tlmx> row_matrix(tlmx *table, int64_t row, int64_t n)
{
    tl::owned<tlmx> m(tlmx_newlpk(n, n, 1, nullptr));
    if (m)
        for (int64_t r = 0; r < n; ++r)
            for (int64_t c = 0; c < n; ++c)
                tlmx_install(m.get(), r, c, tlmxnet::element(table, row, n, r, c));
    return m;
}

/* Writes m (or NaN everywhere when missing) into row `row` of an fmx table from column 1. */
void put_row(tlmx *out, int64_t row, int64_t n, tlmx *m)
{
    // Column 0 is left to the caller. A complex table has one column per element, a real one a re,
    // im pair. With n = 2, element (1,0) has k = 2 and lands in column 3 of a complex table, or
    // columns 5 and 6 of a real one.
    const bool ri = !tlmx_IsCmplx(out);
    for (int64_t r = 0; r < n; ++r)
        for (int64_t c = 0; c < n; ++c) {
            const tlcmplx v = m ? tlmx_cval(m, r, c) : tlcmplx{NAN, NAN};
            const int64_t k = r * n + c;
            if (ri) {
                tlmx_installr(out, row, 1 + 2 * k, v.re);
                tlmx_installr(out, row, 2 + 2 * k, v.im);
            } else {
                tlmx_install(out, row, 1 + k, v);
            }
        }
}

/* Upper-case first letter of the parameter word (position 2 of the tag words), 0 when none. */
char parameter_letter(tlmx *table)
{
    std::vector<std::string> w = tlmxnet::tagwords(table);
    return w.size() > 2 && !w[2].empty() ? static_cast<char>(std::toupper(
                                                static_cast<unsigned char>(w[2][0])))
                                          : 0;
}

// Builds the descriptor that marks a table as Y parameters in real/imaginary form. The caller
// receives ownership; if the tag cannot be added, the partial descriptor is freed and NULL
// returned.
tlParam *y_descriptor()
{
    tl::owned<tlParam> dd(tlParamMake("datadescriptors"));
    tlParam *tag = dd ? tlParamAddSubParamType(dd.get(), "touchstonetag") : nullptr;
    if (!tag || !tlmxfile::append_str(tag, "## Hz Y RI"))
        return nullptr;
    return dd.release();
}

// Converts row by row on a real/imaginary copy of the table. Y tables return that copy as it is, H
// and G are refused, Z rows are inverted, and every other letter, or none, is treated as S.
tlmx *fmx2y(tlmx *table)
{
    tl::owned<tlmx> ri(mx2rimx(table));
    // A frequency column plus re, im pairs makes an odd number of columns, so an even count cannot
    // be such a table.
    if (!ri || tlmx_colsize(ri.get()) % 2 == 0)
        return nullptr;
    const char letter = parameter_letter(table);
    if (letter == 'H' || letter == 'G')
        return nullptr;
    if (letter == 'Y')
        return ri.release();
    const int64_t n = mxspsize(ri.get()), rows = tlmx_rowsize(ri.get());
    tl::owned<tlmx> z0(z0refmx(table, 1));
    // kmatrix is called only as a test here: an unusable impedance would otherwise fail in every
    // row and fill the table with NaN. Inverting Z does not use the impedances, so Z tables skip
    // the test.
    if (n == 0 || !z0 || (letter != 'Z' && !kmatrix(z0.get(), false)))
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(rows, tlmx_colsize(ri.get()), 0, nullptr));
    if (!out || !installdatadescriptor(out.get(), y_descriptor()))
        return nullptr;
    for (int64_t i = 0; i < rows; ++i) {
        tlmx_installr(out.get(), i, 0, tlmx_val(ri.get(), i, 0));
        tl::owned<tlmx> m = row_matrix(ri.get(), i, n);
        if (!m)
            return nullptr;
        // The conversion returns NULL both for a singular matrix and for lack of memory. Comparing
        // the counter before and after tells them apart: a singular row becomes NaN and the loop
        // goes on, while a shortage abandons the table.
        const int64_t shortages = tlmem_shortages();
        tl::owned<tlmx> y(letter == 'Z' ? inverse(m.get()).release() : _tlmx_s2y(m.get(), z0.get()));
        if (!y && tlmem_shortages() != shortages)
            return nullptr; /* memory, not a singular matrix */
        put_row(out.get(), i, n, y.get());
    }
    return out.release();
}

} // namespace

/* ---- One matrix ---- */

tlmx *s2z(tlmx *s, tlmx *z0)
{
    // Z = K (I + S) (I - S)^-1 K with K = diag(sqrt(z0)). For one port with S = 0.5 and z0 = 50
    // this is 50 * 1.5 / 0.5 = 150. When I - S is singular, as for S = 1, the result is NULL.
    if (!same_square(s, z0))
        return nullptr;
    tl::owned<tlmx> k = kmatrix(z0, false);
    tl::owned<tlmx> ipls = unit_plus(s, 1.0), imis = inverse(unit_plus(s, -1.0).get());
    return checked(product(product(product(k.get(), ipls.get()).get(), imis.get()).get(), k.get()));
}

// Goes through Z, so both I - S and Z must be invertible. For one port, S = 1 fails in s2z, and S
// = -1 gives Z = 0, which fails in the inverse here.
tlmx *_tlmx_s2y(tlmx *s, tlmx *z0)
{
    tl::owned<tlmx> z(s2z(s, z0));
    return checked(inverse(z.get()));
}

// S = (Z K^-1 + K)^-1 (Z K^-1 - K), the reverse of s2z: one port with Z = 150 and z0 = 50 gives
// (150 - 50) / (150 + 50) = 0.5.
tlmx *z2s(tlmx *z, tlmx *z0)
{
    if (!same_square(z, z0))
        return nullptr;
    tl::owned<tlmx> k = kmatrix(z0, false), kinv = kmatrix(z0, true);
    tl::owned<tlmx> zk = product(z, kinv.get());
    tl::owned<tlmx> den = inverse(combine(zk.get(), 1.0, k.get()).get());
    // combine applies the sign to its first argument, so this is Z K^-1 - K; swapping the
    // arguments would negate S.
    tl::owned<tlmx> num = combine(k.get(), -1.0, zk.get());
    return checked(product(den.get(), num.get()));
}

tlmx *y2s(tlmx *y, tlmx *z0)
{
    if (!same_square(y, z0))
        return nullptr;
    // A singular y makes inverse return NULL, which same_square in z2s rejects. The temporary
    // inverse lives until the end of this statement, long enough for the call.
    return z2s(inverse(y).get(), z0);
}

// Computes r * y * a, with the transpose of a when r is NULL. For y of n x n and a of n x m the
// default result is m x m. The elements are not checked for being finite.
tlmx *tlmx_atya(tlmx *a, tlmx *y, tlmx *r)
{
    if (!a || !y || !tlmx_IsSquare(y) || tlmx_rowsize(a) != tlmx_rowsize(y))
        return nullptr;
    tl::owned<tlmx> rdef;
    if (!r) {
        rdef.reset(tlmx_transpose(a));
        r = rdef.get();
    }
    if (!r || tlmx_colsize(r) != tlmx_rowsize(y))
        return nullptr;
    return product(product(r, y).get(), a).release();
}

/* ---- fmx tables ---- */

int64_t mxspsize(tlmx *table)
{
    // The port count n, from 1 + n*n columns in a complex table or 1 + 2*n*n in a real one: 5
    // complex or 9 real columns both give 2. Any other width gives 0, which callers treat as not a
    // table of this kind.
    if (!table)
        return 0;
    const int64_t c = tlmx_colsize(table);
    if (tlmx_IsCmplx(table))
        return exact_root(c - 1);
    return c % 2 ? exact_root((c - 1) / 2) : 0;
}

tlmx *z0refmx(tlmx *table, int64_t def)
{
    const int64_t n = mxspsize(table);
    if (n == 0)
        return nullptr;
    return tl::guarded(nullptr, [&]() -> tlmx * {
        std::vector<std::string> w = tlmxnet::tagwords(table);
        // def only decides the case of a table without tag words: 0 gives NULL, otherwise 50 is
        // used. Tag words that lack an R entry lead to 50 whatever def is.
        if (w.empty() && !def)
            return nullptr;
        std::vector<double> r;
        for (size_t i = 1; i < w.size(); ++i)
            if (w[i] == "r" || w[i] == "R") {
                // Every word after the R is read as an impedance, one per port.
                for (size_t j = i + 1; j < w.size(); ++j)
                    r.push_back(tlspcatof(w[j].c_str()));
                break;
            }
        if (r.empty())
            r.push_back(50.0);
        tlmx *z0 = tlmx_newlpk(n, n, 0, nullptr);
        // The last value serves the remaining ports and surplus values are ignored: "R 50 75" on
        // three ports gives 50, 75, 75.
        if (z0)
            for (int64_t k = 0; k < n; ++k)
                tlmx_installr(z0, k, k, r[std::min(static_cast<size_t>(k), r.size() - 1)]);
        return z0;
    });
}

tlmx *tlmx_fmxrow2mx_2(tlmx *table, int64_t extrapolate, int64_t complexify, double f)
{
    if (!table)
        return nullptr;
    tl::owned<tlmx> hold;
    tlmx *t = complexify ? tl::complex_view(table, hold) : table;
    // Counts one column per element, so with complexify 0 the table should already be complex; a
    // real table's re and im columns would each count as an element.
    const int64_t cols = tlmx_colsize(t), n = exact_root(cols - 1);
    if (n == 0)
        return nullptr;
    tl::owned<tlmx> m(tlmx_newlpk(n, n, tlmx_IsCmplx(t), nullptr));
    if (!m)
        return nullptr;
    // Each element is predicted at f from its own column. With n = 2, column 3 goes to row (3 - 1)
    // / 2 = 1, column (3 - 1) % 2 = 0.
    for (int64_t i = 1; i < cols; ++i)
        tlmx_install(m.get(), (i - 1) / n, (i - 1) % n,
                     _tlmxtbl_predict(t, {f, 0.0}, 0, i, extrapolate, nullptr, nullptr));
    return m.release();
}

tlmx *tlmx_fmxrow2mx(tlmx *table, int64_t extrapolate, double f)
{
    return tlmx_fmxrow2mx_2(table, extrapolate, 1, f);
}

tlmx *tlmx_fmxbuildrow(tlmx *out, int64_t row, tlmx *m, const tlcmplx *f)
{
    // With nothing to write, out comes back unchanged, even when it is NULL.
    if (!m)
        return out;
    if (row < 0)
        return nullptr;
    // Holds only a matrix created here, so a failed install frees that one but never the caller's
    // out, which may be left with a partly written row.
    tl::owned<tlmx> made;
    if (!out) {
        made.reset(tlmx_newlpk(1, 1, tlmx_IsCmplx(m), nullptr));
        out = made.get();
        if (!out)
            return nullptr;
    }
    // Elements follow row by row after the optional frequency: with f, element (1,0) of a 2 x 2
    // matrix goes to column 1 + 1 * 2 + 0 = 3, without f to column 2.
    const int64_t first = f ? 1 : 0, rows = tlmx_rowsize(m), cols = tlmx_colsize(m);
    if (f && !tlmx_install(out, row, 0, *f))
        return nullptr;
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c)
            if (!tlmx_install(out, row, first + r * cols + c, tlmx_cval(m, r, c)))
                return nullptr;
    made.release();
    return out;
}

tlmx *tlmx_fmxsetzerodiag(tlmx *table)
{
    const int64_t n = mxspsize(table);
    if (n == 0)
        return nullptr;
    tl::owned<tlmx> out(tlmx_dup(table));
    if (!out)
        return nullptr;
    const bool ri = !tlmx_IsCmplx(table);
    for (int64_t i = 0; i < tlmx_rowsize(table); ++i)
        for (int64_t k = 0; k < n; ++k) {
            // Diagonal elements lie n + 1 apart: for n = 2 and k = 1, e is 3, which is column 4 of
            // a complex table or columns 7 and 8 of a real one.
            const int64_t e = k * n + k;
            if (ri) {
                tlmx_installr(out.get(), i, 1 + 2 * e, 0.0);
                tlmx_installr(out.get(), i, 2 + 2 * e, 0.0);
            } else {
                tlmx_install(out.get(), i, 1 + e, {0.0, 0.0});
            }
        }
    return out.release();
}

tlmx *tlmx_fmxcascade(tlmx *a, tlmx *b)
{
    if (!a || !b)
        return nullptr;
    tl::owned<tlmx> ha, hb;
    tlmx *ca = tl::complex_view(a, ha), *cb = tl::complex_view(b, hb);
    const int64_t cols = tlmx_colsize(ca), n = mxspsize(ca);
    if (!cb || cols != tlmx_colsize(cb) || n == 0)
        return nullptr;
    tl::owned<tlmx> out(tlmx_newlpk(tlmx_rowsize(ca), cols, 1, nullptr));
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < tlmx_rowsize(ca); ++i) {
        const tlcmplx f = tlmx_cval(ca, i, 0);
        tl::owned<tlmx> ma = row_matrix(ca, i, n);
        // The rows of a set the frequencies; b is predicted at each of them, without
        // extrapolation, so the tables may have different rows. The complexify flag is 0 because
        // cb is already complex.
        tl::owned<tlmx> mb(tlmx_fmxrow2mx_2(cb, 0, 0, f.re));
        tl::owned<tlmx> p = product(ma.get(), mb.get());
        if (!p || !tlmx_install(out.get(), i, 0, f))
            return nullptr;
        put_row(out.get(), i, n, p.get());
    }
    return out.release();
}

tlmx *tlmx_fmxn2m(tlmx *table, tlmx *a)
{
    if (!table || !a)
        return nullptr;
    tl::owned<tlmx> hold;
    tlmx *t = tl::complex_view(table, hold);
    const int64_t n = mxspsize(t), m = tlmx_colsize(a);
    // a has one row per old port and one column per new port, and the number of ports cannot grow.
    if (n == 0 || tlmx_rowsize(a) != n || m > n)
        return nullptr;
    tl::owned<tlmx> z0(z0refmx(table, 1));
    tl::owned<tlmx> z0m(tlmx_newlpk(m, m, 1, nullptr));
    if (!z0 || !z0m || !kmatrix(z0.get(), false))
        return nullptr;
    // New port k takes over the reference impedance of old port k, for the first m ports.
    for (int64_t k = 0; k < m; ++k)
        tlmx_install(z0m.get(), k, k, tlmx_cval(z0.get(), k, k));
    tl::owned<tlmx> out(tlmx_newlpk(tlmx_rowsize(t), m * m + 1, 1, nullptr));
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < tlmx_rowsize(t); ++i) {
        tlmx_install(out.get(), i, 0, {tlmx_cval(t, i, 0).re, 0.0});
        tl::owned<tlmx> s = row_matrix(t, i, n);
        if (!s)
            return nullptr;
        const int64_t shortages = tlmem_shortages();
        // Each row is taken as S and goes to Y, then to the transpose of a times Y times a, then
        // back to S against the m new references. A singular step leaves sm NULL, and put_row then
        // writes NaN for that row.
        tl::owned<tlmx> y(_tlmx_s2y(s.get(), z0.get()));
        tl::owned<tlmx> ym(y ? tlmx_atya(a, y.get(), nullptr) : nullptr);
        tl::owned<tlmx> sm(ym ? y2s(ym.get(), z0m.get()) : nullptr);
        if (!sm && tlmem_shortages() != shortages)
            return nullptr; /* memory, not a singular matrix */
        put_row(out.get(), i, m, sm.get());
    }
    return out.release();
}

tlmx *tlmx_fmx2y(tlmx *table)
{
    if (!table)
        return nullptr;
    return tl::guarded(nullptr, [&]() -> tlmx * { return fmx2y(table); });
}
