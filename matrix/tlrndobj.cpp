/*
 * Produces random numbers from state held in each object. A draw enters at tlcran_nonglobal, which
 * either steps the XTEA counter or the subtractive table for a plain uniform, or hands itself as
 * the uniform source to a deviate maker that shapes such uniforms into Gaussian or tabulated
 * samples. The busy flag tells the outer call from the inner ones. Gaussian record and table
 * belong to the object: installing a new one destroys the old, and destroying the object releases
 * both.
 */
#include "tlrndobj.h"
#include "tlrndobj_cxx.h"

#include <cmath>

#include "tlmem.h"
#include "tlmx.h"
#include "tlobj_cxx.h"

namespace {

const uint32_t kDelta = 0x9E3779B9u;
const uint32_t kSeedConstant = 161803398u;

/* Pairs of uniforms tried for one Gaussian deviate before giving up. */
const int64_t kMaxGaussTries = int64_t{1} << 20;

void destroy_rndobj(void *p)
{
    auto *obj = static_cast<tlrndobj *>(p);
    _tlrndobj_destroydeviate(obj);
    tlfree(obj);
}

tlrndobj *new_rndobj(int64_t kind)
{
    auto *obj = tl::new_obj<tlrndobj>(destroy_rndobj);
    if (obj)
        tlObjInstallCode(obj, kind);
    return obj;
}

/* Knuth's table set-up from the seed, all in 32-bit words wrapping modulo 2^32. */
void subtractive_init(tlrndsub *g, int64_t seed)
{
    const uint32_t s = static_cast<uint32_t>(static_cast<uint64_t>(seed));
    // Both branches subtract the seed's magnitude, so 5 and -5 both start from 161803393.
    uint32_t mj = seed < 0 ? kSeedConstant + s : kSeedConstant - s;
    uint32_t mk = 1;
    g->table[55] = static_cast<int32_t>(mj);
    for (int i = 1; i <= 54; ++i) {
        // 21 and 55 share no factor, so i = 1 to 54 reaches each of the entries 1 to 54 once (21,
        // 42, 8, ...); entry 55 is already filled.
        const int ii = (21 * i) % 55;
        g->table[ii] = static_cast<int32_t>(mk);
        mk = mj - mk;
        mj = static_cast<uint32_t>(g->table[ii]);
    }
    // Four passes mix the table in place, so later entries subtract already updated ones. The
    // partner of entry 1 is entry 32, that of entry 25 wraps to entry 1.
    for (int k = 0; k < 4; ++k)
        for (int i = 1; i <= 55; ++i)
            g->table[i] = static_cast<int32_t>(static_cast<uint32_t>(g->table[i]) -
                                               static_cast<uint32_t>(g->table[1 + (i + 30) % 55]));
    // Both indices are advanced before use, so the first draw combines entries 1 and 32.
    g->inext = 0;
    g->inextp = 31;
    g->initialised = 1;
}

/* The bracket row whose value a tabulated sample takes: the upper row of a bracket, the row hit
   exactly, the first row below the column; the last row above it. -1 when not placed. */
int64_t snapped_row(int64_t lo, int64_t hi, int64_t rows)
{
    // Brackets (3, 4) give row 4, (3, 3) row 3 and (-1, 0) row 0; in a table of 5 rows, (4, 5) is
    // cut back to row 4.
    int64_t row = hi > lo ? hi : (lo >= 0 ? lo : hi);
    if (row >= rows) /* a draw above the last cumulative value: the last row, not a row past it */
        row = rows - 1;
    return row;
}

} // namespace

/* ---- XTEA ---- */

void encipher(const uint32_t *in, uint32_t *out, const uint32_t *key)
{
    // Both input words are held in locals before anything is written, which is what lets in and
    // out be the same block.
    uint32_t y = in[0], z = in[1], sum = 0;
    for (int i = 0; i < 32; ++i) {
        y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + key[sum & 3]);
        sum += kDelta;
        z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + key[(sum >> 11) & 3]);
    }
    out[0] = y;
    out[1] = z;
}

void decipher(const uint32_t *in, uint32_t *out, const uint32_t *key)
{
    // The sum starts where encipher leaves it, 0xC6EF3720 after wrapping, and each cycle undoes
    // the z step, the sum and the y step in reverse order.
    uint32_t y = in[0], z = in[1], sum = kDelta * 32;
    for (int i = 0; i < 32; ++i) {
        z -= (((y << 4) ^ (y >> 5)) + y) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        y -= (((z << 4) ^ (z >> 5)) + z) ^ (sum + key[sum & 3]);
    }
    out[0] = y;
    out[1] = z;
}

double _tlcrand(uint32_t *counter, const uint32_t *key, int64_t direction)
{
    if (!counter || !key)
        return -1.0;
    const uint32_t copy[2] = {counter[0], counter[1]};
    if (direction)
        encipher(copy, counter, key);
    else
        decipher(copy, counter, key);
    const uint64_t c = (static_cast<uint64_t>(counter[1]) << 32) | counter[0];
    // As a double the divisor rounds to 2^64, and so do the largest counters, which is how exactly
    // 1.0 can occur. A high word of 0x80000000 over a low word of 0 gives 0.5.
    return static_cast<double>(c) / 18446744073709551615.0;
}

/* ---- subtractive generator ---- */

namespace tl {

double subtractive_next(tlrndsub *g, int64_t *seed) noexcept
{
    if (*seed < 0 || !g->initialised) {
        subtractive_init(g, *seed);
        *seed = 1;
    }
    if (++g->inext == 56)
        g->inext = 1;
    if (++g->inextp == 56)
        g->inextp = 1;
    // The subtraction is done unsigned so that a negative difference wraps modulo 2^32; the result
    // replaces the entry at inext and feeds later draws.
    const uint32_t mj = static_cast<uint32_t>(g->table[g->inext]) -
                        static_cast<uint32_t>(g->table[g->inextp]);
    g->table[g->inext] = static_cast<int32_t>(mj);
    return mj / 4294967295.0;
}

} // namespace tl

/* ---- constructors ---- */

tlrndobj *tlcrandmakerobj(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t c0,
                          uint32_t c1, int64_t direction)
{
    tlrndobj *obj = new_rndobj(TLRND_XTEA);
    if (!obj)
        return nullptr;
    tlrndxtea &x = obj->gen.xtea;
    x.key[0] = k0;
    x.key[1] = k1;
    x.key[2] = k2;
    x.key[3] = k3;
    x.counter[0] = c0;
    x.counter[1] = c1;
    // Reduced to 0 or 1 before it is stored in 8 bits, where a direction of 256 would otherwise
    // become 0.
    x.direction = direction != 0;
    return obj;
}

tlrndobj *tlcrndobj(int64_t seed)
{
    return tlcrandmakerobj(static_cast<uint32_t>(static_cast<uint64_t>(seed)), 0, 0, 0, 0, 0, 0);
}

tlrndobj *tlcrndgaus(int64_t seed)
{
    tlrndobj *obj = tlcrndobj(seed);
    if (obj && !_tlrndobj_installnewgasdev(obj, 1.0)) {
        tlDestroy(obj);
        return nullptr;
    }
    return obj;
}

tlrndobj *tlranmakerobj(int64_t seed)
{
    tlrndobj *obj = new_rndobj(TLRND_SUBTRACTIVE);
    if (!obj)
        return nullptr;
    // Positive seeds are negated because a negative seed word is what makes the first draw build
    // the table: 7 is stored as -7.
    const uint64_t word = seed <= 0 ? static_cast<uint64_t>(seed) : 0 - static_cast<uint64_t>(seed);
    obj->gen.sub.seed = static_cast<int32_t>(static_cast<uint32_t>(word));
    return obj;
}

/* ---- draws ---- */

double tlran3_nonglobal(tlrndobj *obj)
{
    if (!obj || tlObjCode(obj) != TLRND_SUBTRACTIVE)
        return -1.0;
    // The stored seed is 32 bits wide but the generator takes a 64-bit one, so it passes through a
    // local; widening keeps its sign, and the 1 set at the start is written back.
    int64_t seed = obj->gen.sub.seed;
    const double u = tl::subtractive_next(&obj->gen.sub, &seed);
    obj->gen.sub.seed = static_cast<int32_t>(seed);
    return u;
}

double tlcran_nonglobal(tlrndobj *obj)
{
    if (!obj)
        return -1.0;
    // The deviate makers call this function again for their uniforms. With busy set, those inner
    // calls skip this branch and reach the plain generator; without it they would recurse
    // endlessly. An installed distribution takes precedence over a Gaussian record.
    if (!obj->busy && (obj->dist || obj->gasdev)) {
        obj->busy = 1;
        const double d = obj->dist ? _tlrndobj_rnddevcum(obj, tlcran_nonglobal, obj->dist)
                                   : _tlrndobj_rnddev(obj, tlcran_nonglobal);
        obj->busy = 0;
        return d;
    }
    if (tlObjCode(obj) == TLRND_XTEA)
        return _tlcrand(obj->gen.xtea.counter, obj->gen.xtea.key, obj->gen.xtea.direction);
    return tlran3_nonglobal(obj);
}

double tlcran_nonglobal2(tlrndobj *obj)
{
    if (!obj)
        return -1.0;
    if (obj->dist || obj->gasdev)
        return tlcran_nonglobal(obj);
    return 2.0 * tlcran_nonglobal(obj) - 1.0;
}

double tlcran_nonglobal2clip(tlrndobj *obj)
{
    const double d = tlcran_nonglobal2(obj);
    // A Gaussian deviate of 1.7 becomes 1.0; a NaN fails both comparisons and is returned as it
    // is.
    return d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d);
}

int64_t tlcrndnext(tlrndobj *obj)
{
    return !(tlcran_nonglobal(obj) < 0.5);
}

/* ---- deviates ---- */

int64_t _tlrndobj_installnewgasdev(tlrndobj *obj, double offset)
{
    /* Both coordinates of a pair lie in [-offset, 2 - offset]; the unit circle is within reach
       only when that interval comes nearer to 0 than 1/sqrt 2. An offset out of reach is
       refused here: its draws would never end. */
    const double reach = 1.0 + std::sqrt(0.5);
    // The negated comparison also refuses a NaN offset. Offset 2.5 gives coordinates in [-2.5,
    // -0.5] and passes; offset 3 gives [-3, -1] and is refused.
    if (!obj || !(std::fabs(offset - 1.0) < reach))
        return 0;
    auto *dev = tl::new_obj<tlrndgasdev>(tl::free_record);
    if (!dev)
        return 0;
    tlObjInstallCode(dev, TLRND_GASDEV);
    dev->offset = offset;
    // The old record goes only once the new one exists, so a failed allocation leaves the object
    // as it was. A deviate cached in the old record is dropped with it.
    tlDestroy(obj->gasdev);
    obj->gasdev = dev;
    return 1;
}

int64_t tlcrndobj_install_dist(tlrndobj *obj, tlmx *table)
{
    if (!obj || !table)
        return 0;
    const int64_t rows = tlmx_rowsize(table);
    tlmx *copy = nullptr;
    if (tlmx_colsize(table) == 1) {
        copy = tlmx_dup(table);
    } else {
        double total = 0.0;
        for (int64_t r = 0; r < rows; ++r) {
            const double w = tlmx_val(table, r, 1);
            // Written as a negation so that a NaN weight is refused too.
            if (!(w >= 0.0) || !std::isfinite(w))
                return 0;
            total += w;
        }
        if (!(total > 0.0) || !std::isfinite(total))
            return 0;
        copy = tlmx_newlpk(rows, 2, 0, nullptr);
        double sum = 0.0;
        for (int64_t r = 0; copy && r < rows; ++r) {
            sum += tlmx_val(table, r, 1);
            tlmx_installr(copy, r, 0, tlmx_val(table, r, 0));
            // Weights 1, 3, 4 become 0.125, 0.5, 1. The last row is set to exactly 1 so that
            // rounding in the sum cannot leave the column ending short of it.
            tlmx_installr(copy, r, 1, r == rows - 1 ? 1.0 : sum / total);
        }
    }
    if (!copy)
        return 0;
    tlDestroy(obj->dist);
    obj->dist = copy;
    return 1;
}

double _tlrndobj_rnddev(tlrndobj *obj, tlrndUniformFn uniform)
{
    if (!obj || !obj->gasdev || !uniform)
        return -1.0;
    tlrndgasdev *g = obj->gasdev;
    if (!g->started) {
        g->cached = 0;
        g->started = 1;
    }
    if (g->cached) {
        g->cached = 0;
        return g->value;
    }
    for (int64_t tries = 0; tries < kMaxGaussTries; ++tries) {
        const double a = 2.0 * uniform(obj) - g->offset;
        const double b = 2.0 * uniform(obj) - g->offset;
        const double r = a * a + b * b;
        // The point must lie inside the unit circle but not at its centre, where the logarithm and
        // the division break down. With a = b = 0.5, r is 0.5, f about 1.665 and both deviates
        // about 0.833.
        if (r > 0.0 && r < 1.0) {
            const double f = std::sqrt(-2.0 * std::log(r) / r);
            g->value = a * f;
            g->cached = 1;
            return b * f;
        }
    }
    // The bound on tries ends the loop even for a uniform source that keeps returning the same
    // unusable value.
    return std::nan("");
}

double _tlrndobj_rnddevcum(tlrndobj *obj, tlrndUniformFn uniform, tlmx *table)
{
    const int64_t rows = tlmx_rowsize(table);
    if (!obj || !uniform || rows < 2)
        return 0.0;
    const bool evenly_spaced = tlmx_colsize(table) == 1;
    const double u = uniform(obj);
    int64_t lo = -1, hi = -1;
    _tlmx_locater(table, evenly_spaced ? 0 : 1, u, &lo, &hi);
    // With cumulative values 0.125, 0.5, 1, a u of 0.3 falls between rows 0 and 1 and takes row 1,
    // which is thus chosen for 0.375 of the range, its share of the weight.
    const int64_t row = snapped_row(lo, hi, rows);
    if (row < 0)
        return 0.0;
    // In a one-column table the row itself encodes the value: row 2 of 5 gives 0.5.
    return evenly_spaced ? static_cast<double>(row) / static_cast<double>(rows - 1)
                         : tlmx_val(table, row, 0);
}

void _tlrndobj_destroydeviate(tlrndobj *obj)
{
    if (!obj)
        return;
    tlDestroy(obj->gasdev);
    // Cleared pointers make later draws fall back to plain uniforms and keep a second call from
    // destroying the same records again.
    obj->gasdev = nullptr;
    tlDestroy(obj->dist);
    obj->dist = nullptr;
}
