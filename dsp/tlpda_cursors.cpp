/* Cursor sampling of pulse columns (one sample per unit interval at a chosen phase), phase
   arithmetic, and the resampling of pulse tables to a fixed number of samples per unit
   interval. */
#include <math.h>

#include "tlguard_cxx.h"
#include "tlobj_cxx.h"
#include "tlpda_cxx.h"
#include "tlpda_internal.h"
#include "tlspctof.h"

namespace tlpda {

// Splits phase into first + main * spacing with first in [0, spacing), so spacing must be at least
// 1. With 10 rows, phase 13 and spacing 4, first is 1, the cursors sit at 1, 5 and 9 (count 3) and
// main is 3, an index past the last cursor; phase -3 gives the same cursors with main -1.
Seq sequence(int64_t rows, int64_t phase, int64_t spacing)
{
    Seq q;
    q.spacing = spacing;
    q.first = phase % spacing;
    // The C++ remainder takes the sign of the phase, so a negative one is lifted into range here.
    if (q.first < 0)
        q.first += spacing;
    q.count = q.first < rows ? (rows - 1 - q.first) / spacing + 1 : 0;
    q.main = (phase - q.first) / spacing;
    return q;
}

// Adds two phases; on overflow or a sum beyond kMaxPhase it returns false and leaves *out
// untouched.
bool phase(int64_t a, int64_t b, int64_t *out)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r) || r > kMaxPhase || r < -kMaxPhase)
        return false;
    *out = r;
    return true;
}

// Computes a + k * s, saturating at the int64 limits instead of overflowing, so that a far-off
// window edge still compares correctly when clamped to a column.
int64_t shifted(int64_t a, int64_t k, int64_t s)
{
    int64_t p, r;
    if (__builtin_mul_overflow(k, s, &p))
        return (k < 0) != (s < 0) ? INT64_MIN : INT64_MAX;
    // The sum can overflow only when a and p have the same sign, so the sign of p picks the limit.
    if (__builtin_add_overflow(a, p, &r))
        return p < 0 ? INT64_MIN : INT64_MAX;
    return r;
}

void clamp(int64_t rows, int64_t *lo, int64_t *hi)
{
    if (*lo < 0)
        *lo = 0;
    if (*hi > rows)
        *hi = rows;
    // A window wholly outside the column becomes empty: with 10 rows, [12, 15) ends as [12, 12).
    if (*hi < *lo)
        *hi = *lo;
}

tlmx *resamppultbl(tlmx *table, int64_t *spu, int64_t keeptime, double ui)
{
    // Written as a negation so that a NaN ui is refused too.
    if (!table || !(ui > 0.0))
        return nullptr;
    // Stored through the pointer because the caller must use the same spacing as the resampled
    // rows.
    if (*spu < 20)
        *spu = 100;
    const int64_t rows = tlmx_rowsize(table), cols = tlmx_colsize(table);
    const double span = tlmx_val(table, rows - 1, 0) - tlmx_val(table, 0, 0);
    int64_t n;
    if (!tldbl2i64(span / (ui / static_cast<double>(*spu)), 2, kMaxRows, &n) ||
        (!keeptime && cols < 2))
        return nullptr;
    tl::owned<tlmx> r(tlmx_resample(table, n, 0));
    if (!r || keeptime)
        return r.release();
    return tlmx_submx(r.get(), 0, n - 1, 1, cols - 1);
}

} // namespace tlpda

using namespace tlpda;

namespace {

/* The cursor sequences of the columns of p at their phases and spacings; empty when a phase or
   spacing is not a whole number in range (spacings from 1). */
std::vector<Seq> sequences(tlmx *p, tlmx *phases, tlmx *spacings)
{
    const int64_t rows = tlmx_rowsize(p), cols = tlmx_colsize(p);
    std::vector<Seq> out;
    for (int64_t c = 0; c < cols; ++c) {
        int64_t ph, s;
        if (!tldbl2i64(tlmx_val(phases, c, 0), -kMaxPhase, kMaxPhase, &ph) ||
            !tldbl2i64(tlmx_val(spacings, c, 0), 1, kMaxPhase, &s))
            return {};
        out.push_back(sequence(rows, ph, s));
    }
    return out;
}

tlmx *cursorpositions(tlmx *p, tlmx *phases, tlmx *spacings, tlmx **first, double *summag,
                      double *sum)
{
    const std::vector<Seq> seqs = sequences(p, phases, spacings);
    if (seqs.empty())
        return nullptr;
    const int64_t cols = tlmx_colsize(p);
    // Starts at 1 so the result has a row even when no column has a cursor.
    int64_t longest = 1;
    for (const Seq &q : seqs)
        longest = q.count > longest ? q.count : longest;
    tl::owned<tlmx> pos(tlmx_newlpk(longest, cols, 0, nullptr));
    tl::owned<tlmx> firsts(first ? tlmx_newlpk(1, cols, 0, nullptr) : nullptr);
    if (!pos || (first && !firsts))
        return nullptr;
    double mag = 0.0, total = 0.0;
    for (int64_t c = 0; c < cols; ++c) {
        const Seq &q = seqs[static_cast<size_t>(c)];
        for (int64_t k = 0; k < q.count; ++k) {
            const double v = tlmx_val(p, q.pos(k), c);
            tlmx_installr(pos.get(), k, c, static_cast<double>(q.pos(k)));
            total += v;
            // A main index outside 0 .. count - 1 never matches k, so column 0 then adds all its
            // cursors to the magnitude sum.
            if (c != 0 || k != q.main)
                mag += fabs(v);
        }
        /* Rows beyond the column's cursors, up to row 1. */
        for (int64_t k = q.count > 1 ? q.count : 1; k < longest; ++k)
            tlmx_installr(pos.get(), k, c, -1.0);
        if (firsts)
            tlmx_installr(firsts.get(), 0, c, static_cast<double>(q.first));
    }
    // The outputs are written only once both matrices exist, so a failure leaves them cleared.
    if (summag)
        *summag = mag;
    if (sum)
        *sum = total;
    if (first)
        *first = firsts.release();
    return pos.release();
}

} // namespace

tlmx *_tlpda_cursors(tlmx *p, tlmx *phases, tlmx *spacings, tlmx **first, double *summag,
                     double *sum)
{
    if (first)
        *first = nullptr;
    if (summag)
        *summag = 0.0;
    if (sum)
        *sum = 0.0;
    if (!p || !phases || !spacings)
        return nullptr;
    return tl::guarded(static_cast<tlmx *>(nullptr),
                       [&] { return cursorpositions(p, phases, spacings, first, summag, sum); });
}
