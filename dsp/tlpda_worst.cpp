/* Cursor trimming and the worst-case bit pattern for post-cursor ISI, of pulse columns and
   resampled pulse tables. */
#include <math.h>

#include <algorithm>

#include "tlguard_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlpda_cxx.h"
#include "tlpda_internal.h"

using namespace tlpda;

namespace {

/* The cursor values of every column at one phase and spacing (`cursors`), one vector per
   column, with the sequence they were taken at. */
struct CursorSet {
    std::vector<Column> values;
    Seq seq;
};

CursorSet cursors(tlmx *p, int64_t ph, int64_t spacing)
{
    CursorSet set;
    set.seq = sequence(tlmx_rowsize(p), ph, spacing);
    for (int64_t c = 0; c < tlmx_colsize(p); ++c) {
        const Column y = tlmxcol::values(p, c);
        Column v;
        for (int64_t k = 0; k < set.seq.count; ++k)
            v.push_back(y[static_cast<size_t>(set.seq.pos(k))]);
        set.values.push_back(std::move(v));
    }
    return set;
}

/* `trimcursor`: drops the tail of the post-cursors whose magnitudes sum to no more than
   `fraction` of the sum of all cursor magnitudes (the main cursor of column 0 left out); at
   least the first post-cursor stays. */
void trimcursor(CursorSet *set, double fraction)
{
    const Seq &q = set->seq;
    double total = 0.0;
    for (size_t c = 0; c < set->values.size(); ++c)
        for (int64_t k = 0; k < q.count; ++k)
            if (c != 0 || k != q.main)
                total += fabs(set->values[c][static_cast<size_t>(k)]);
    const double budget = total * fraction;
    if (!(budget > 0.0))
        return;
    int64_t i = q.count - 1;
    double tail = 0.0;
    for (; i > q.main + 1; --i) {
        tail += fabs(set->values[0][static_cast<size_t>(i)]);
        if (tail > budget)
            break;
    }
    for (Column &v : set->values)
        if (i + 1 < static_cast<int64_t>(v.size()))
            v.resize(static_cast<size_t>(i + 1));
}

/* `cur2worst` with `flipmx`: per column the main bit 1, then for each post-cursor 1 when it lies
   on the other side of y0 than the column's main cursor, else -1; a column whose main cursor
   lies on the other side of y0 than column 0's is negated. Then the oldest bit first, the main
   bit last, and negative entries 0. */
std::vector<Column> cur2worst(const CursorSet &set, double y0)
{
    const size_t main = static_cast<size_t>(set.seq.main);
    const bool above0 = set.values[0][main] > y0;
    std::vector<Column> out;
    for (const Column &v : set.values) {
        const bool above = v[main] > y0;
        const double sign = above == above0 ? 1.0 : -1.0;
        Column bits{sign};
        for (size_t k = main + 1; k < v.size(); ++k)
            bits.push_back(sign * ((v[k] > y0) != above ? 1.0 : -1.0));
        std::reverse(bits.begin(), bits.end());
        for (double &b : bits)
            b = b < 0.0 ? 0.0 : b;
        out.push_back(std::move(bits));
    }
    return out;
}

tlmx *worst(tlmx *p, int64_t spu, int64_t offset, int64_t mode, double fraction)
{
    Peak pk;
    int64_t ph;
    /* A fraction that is not a number is refused rather than read as "trim nothing". */
    if (!p || spu < 1 || spu > kMaxPhase || !isfinite(fraction) || !peak(p, 0, &pk) ||
        !phase(pk.row, offset, &ph))
        return nullptr;
    for (int64_t c = 0; c < tlmx_colsize(p); ++c)
        if (!tl::all_finite(tlmxcol::values(p, c)))
            return nullptr;
    CursorSet set = cursors(p, ph, spu);
    if (!set.seq.inside())
        return nullptr;
    trimcursor(&set, fraction);
    const std::vector<Column> w = cur2worst(set, tlmx_val(p, 0, 0));
    const int64_t len = static_cast<int64_t>(w[0].size());
    const int64_t rows = (mode >= 2 ? 2 * len + 1 : len) + 2;
    tl::owned<tlmx> out(tlmx_newlpk(rows, static_cast<int64_t>(w.size()), 0, nullptr));
    if (!out)
        return nullptr;
    for (size_t c = 0; c < w.size(); ++c) {
        int64_t r = 1;
        if (mode >= 2) {
            for (double b : w[c])
                tlmx_installr(out.get(), r++, static_cast<int64_t>(c), b > 0.0 ? 0.0 : 1.0);
            ++r;
        }
        for (double b : w[c])
            tlmx_installr(out.get(), r++, static_cast<int64_t>(c), b);
    }
    return out.release();
}

} // namespace

tlmx *tlpda_worst(tlmx *p, int64_t spu, int64_t offset, int64_t mode, double fraction)
{
    return tl::guarded(static_cast<tlmx *>(nullptr),
                       [&] { return worst(p, spu, offset, mode, fraction); });
}

tlmx *tlpda_worst_from_pultbl(tlmx *table, int64_t spu, int64_t mode, double ui, double fraction)
{
    tl::owned<tlmx> data(resamppultbl(table, &spu, 0, ui));
    return data ? tlpda_worst(data.get(), spu, 0, mode, fraction) : nullptr;
}
