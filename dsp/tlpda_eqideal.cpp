/* Ideal equalisation of a pulse: chosen pre- and post-cursors cancelled over their whole unit
   intervals. */
#include <algorithm>

#include "tlguard_cxx.h"
#include "tlmx_cxx.h"
#include "tlobj_cxx.h"
#include "tlpda_cxx.h"
#include "tlpda_internal.h"

using namespace tlpda;

namespace {

// Leaves the main cursor alone and subtracts each other chosen cursor's value from the samples of
// its own unit interval. npre counts the main cursor, so npre = 1 cancels no pre-cursor and npre =
// 3 cancels cursors -2 and -1.
tlmx *eqideal(tlmx *p, int64_t spu, int64_t offset, int64_t npre, int64_t npost, tlmx **cursors)
{
    Peak pk;
    int64_t b;
    const int64_t rows = tlmx_rowsize(p);
    /* npost bounds the cursor column's rows only: cursors beyond the pulse are 0. */
    if (!p || spu < 1 || spu > kMaxPhase || npre < 1 || npost >= kMaxRows || !peak(p, 0, &pk) ||
        !phase(pk.row, offset, &b))
        return nullptr;
    const Column y = tlmxcol::values(p, 0);
    if (!tl::all_finite(y))
        return nullptr;
    // Cursor values are read from y and subtracted from this copy, so one cancellation can't alter
    // the value used by the next.
    Column clean = y;
    const Seq q = sequence(rows, b, spu);
    tl::owned<tlmx> cur(tlmx_newlpk(npost > 0 ? npost + 1 : 1, 1, 0, nullptr));
    if (!cur)
        return nullptr;
    /* Only cursors inside the sequence change anything: the others are 0. */
    const int64_t lo = std::max(1 - npre, -q.main), hi = std::min(npost, q.count - 1 - q.main);
    for (int64_t i = lo; i <= hi; ++i) {
        if (i == 0)
            continue;
        const int64_t at = q.pos(q.main + i);
        const double t = y[static_cast<size_t>(at)];
        // The window is half open, so neighbouring windows meet without overlap: with spu = 4 and
        // at = 10 it covers rows 8 to 11, and the next starts at 12.
        int64_t from = at - spu / 2, to = from + spu;
        clamp(rows, &from, &to);
        for (int64_t j = from; j < to; ++j)
            clean[static_cast<size_t>(j)] -= t;
        // Row i takes the correction for post-cursor i; pre-cursors aren't reported. Adding 0.0
        // turns the -0.0 of a zero cursor into 0.0.
        if (i > 0)
            tlmx_installr(cur.get(), i, 0, -t + 0.0);
    }
    tl::owned<tlmx> out(tlmxcol::make(clean));
    if (!out)
        return nullptr;
    // Handed over only once the result exists, so an earlier failure leaves the caller's pointer
    // null.
    if (cursors)
        *cursors = cur.release();
    return out.release();
}

} // namespace

tlmx *tlpda_eqideal(tlmx *p, int64_t spu, int64_t offset, int64_t npre, int64_t npost,
                    tlmx **cursors)
{
    if (cursors)
        *cursors = nullptr;
    return tl::guarded(static_cast<tlmx *>(nullptr),
                       [&] { return eqideal(p, spu, offset, npre, npost, cursors); });
}

tlmx *tlpda_eqideal_from_pultbl(tlmx *table, int64_t spu, int64_t offset, int64_t npre,
                                int64_t npost, tlmx **cursors, double ui)
{
    if (cursors)
        *cursors = nullptr;
    if (tlmx_colsize(table) < 2 || npre < 2)
        return nullptr;
    // spu may be rewritten here, and the cancellation below must use the rewritten value to match
    // the new row spacing.
    tl::owned<tlmx> rs(resamppultbl(table, &spu, 1, ui));
    const int64_t n = tlmx_rowsize(rs.get()), cols = tlmx_colsize(rs.get());
    tl::owned<tlmx> data(rs ? tlmx_submx(rs.get(), 0, n - 1, 1, cols - 1) : nullptr);
    tl::owned<tlmx> time(rs ? tlmx_submx(rs.get(), 0, n - 1, 0, 0) : nullptr);
    if (!data || !time)
        return nullptr;
    tl::owned<tlmx> clean(tlpda_eqideal(data.get(), spu, offset, npre, npost, cursors));
    tlmx *out = clean ? tlmx_insert(clean.get(), time.get(), 0) : nullptr;
    // The cursors were already handed out when only the insertion of the time column fails, so
    // they're destroyed here.
    if (!out && cursors) {
        tlDestroy(*cursors);
        *cursors = nullptr;
    }
    return out;
}
