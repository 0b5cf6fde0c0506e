/*
 * Draws uniforms from process-wide state. tlrans and tlran0 both consume the C library's rand(),
 * so seeding or drawing through one shifts the sequence of the other, while tlran3 steps a
 * separate table. tlranseed calls a generator through a pointer, with one seed shared between
 * generators.
 */
#include "tlrnd.h"

#include <cstdlib>

#include "tlrndobj_cxx.h"
#include "tlspctof.h"

namespace {

/* tlran0's shuffle over rand(). */
struct Shuffle {
    double v[98]; /* entries 1 to 97 */
    double y;
    double scale; /* RAND_MAX + 1 */
    bool initialised;
};

Shuffle shuffle;
tlrndsub subtractive;

int64_t shared_seed = -1;
tlrndSeededFn last_generator = nullptr;

} // namespace

double tlrans(int64_t *seed)
{
    if (!seed)
        return -1.0;
    if (*seed < 0)
        std::srand(static_cast<unsigned>(*seed));
    return std::rand() / static_cast<double>(RAND_MAX);
}

double tlran0(int64_t *seed)
{
    if (!seed)
        return -1.0;
    Shuffle &s = shuffle;
    if (!s.initialised || *seed < 0) {
        std::srand(static_cast<unsigned>(*seed));
        for (int i = 0; i < 97; ++i)
            (void)std::rand();
        for (int i = 1; i <= 97; ++i)
            s.v[i] = std::rand();
        s.y = std::rand();
        s.scale = RAND_MAX + 1.0;
        s.initialised = true;
        *seed = 1;
    }
    // y is at most RAND_MAX, so the quotient stays below 97 and the index within 1 to 97: y at
    // half of scale gives 48.5, cut to 48, entry 49.
    const double j = 1.0 + static_cast<double>(static_cast<int64_t>(97.0 * s.y / s.scale));
    if (!(j >= 1.0 && j <= 97.0))
        return -1.0;
    const int k = static_cast<int>(j);
    s.y = s.v[k];
    s.v[k] = std::rand();
    return s.y / s.scale;
}

double tlran3(int64_t *seed)
{
    if (!seed)
        return -1.0;
    return tl::subtractive_next(&subtractive, seed);
}

double tlranseed(tlrndSeededFn generator)
{
    if (!generator)
        return -1.0;
    if (generator != last_generator) {
        const double u = generator(&shared_seed);
        int64_t next = 0;
        // A first draw of 0.25 leaves 25000000 here; not being negative, it lets the generator
        // continue instead of restarting.
        shared_seed = tldbl2i64(1e8 * u, INT64_MIN, INT64_MAX, &next) ? next : 0;
        last_generator = generator;
    }
    return generator(&shared_seed);
}
