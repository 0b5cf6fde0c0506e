/* Matched Z to the time-domain filter on a free time axis. */
#include "tls2z.h"
#include "tls2z_internal.h"

#include "tlfilttd.h"
#include "tlfltutl_cxx.h"
#include "tlguard_cxx.h"
#include "tlobj_cxx.h"

tlfilttd *tls2z_spz2ztd(tlmx *poles, tlmx *zeros, double t, double x0)
{
    return tl::guarded(nullptr, [&]() -> tlfilttd * {
        tlfltutl::Poly num, den;
        if (!tls2z::matched(poles, zeros, t, num, den))
            return nullptr;
        tl::owned<tlmx> n(tls2z::real_column(num)), d(tls2z::real_column(den));
        return n && d ? tlfilttd_init2(n.get(), d.get(), t, x0) : nullptr;
    });
}
