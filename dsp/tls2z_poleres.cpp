/* Impulse invariance: a pole/residue list to sum_i r_i / (1 - exp(p_i T) u). */
#include "tls2z.h"
#include "tls2z_internal.h"

#include "tlfltutl_cxx.h"
#include "tlguard_cxx.h"

namespace {

using tlfltutl::Poly;

/* sum_i r_i prod_(j != i) (1 - exp(p_j T) u); the single residue for a single pole. */
Poly getnum(const Poly &poles, const Poly &res, double t)
{
    if (poles.size() == 1)
        return {res[0]};
    Poly num;
    for (size_t i = 0; i < poles.size(); ++i) {
        Poly others = poles;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
        Poly term = tls2z::factors(others, t);
        for (auto &c : term)
            c *= res[i];
        num = tlfltutl::add(num, term);
    }
    return num;
}

} // namespace

tlflttdsimp *tls2z_spr2ztd2(tlmx *list, double t, double x0)
{
    if (!list || tlmx_colsize(list) < 2 || !tls2z::step_ok(t))
        return nullptr;
    return tl::guarded(nullptr, [&]() -> tlflttdsimp * {
        Poly poles, res;
        if (!tls2z::completed(list, 0, poles) || !tls2z::completed(list, 1, res))
            return nullptr;
        return tls2z::new_filter(getnum(poles, res, t), tls2z::factors(poles, t), t, x0);
    });
}
