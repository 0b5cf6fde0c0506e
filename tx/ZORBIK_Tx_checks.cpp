/* The transmitter's checks of what the host and the user hand it: the bound of the tap design's
   work, values in a taps file that are not finite numbers, and the banner's ratio measured
   without overflow. */
#include "ZORBIK_Tx_internal.h"

#include <math.h>

#include <string>

#include "amifilt.h"
#include "tlclocale_cxx.h"
#include "tlexpr.h"
#include "tlguard_cxx.h"
#include "tlobj_cxx.h"
#include "tlpda.h"
#include "tlpda_cxx.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

int64_t amitx_maxndfe(int64_t rows)
{
    if (rows < 1)
        return 0;
    int64_t width = static_cast<int64_t>(sqrt(static_cast<double>(AMITX_MAX_DESIGN_WORK / rows)));
    if (width > AMITX_MAX_DESIGN_SIZE / rows)
        width = AMITX_MAX_DESIGN_SIZE / rows;
    return width > 3 ? width - 3 : 0;
}

namespace {

/* Whether one line of a taps file (as the table reader takes lines) holds a tap that is not a
   finite number; `row` counts the reader's data lines, the rows of `taps`. */
bool finite_line(std::string_view line, tlmx *taps, int64_t *row)
{
    const std::vector<std::string_view> tok = tl::split_tokens(line, nullptr, nullptr);
    if (tok.empty())
        return true;
    const std::string first(tok[0]);
    if (_tlexprisdigitstr(first.c_str()))
        return isfinite(tlmx_val(taps, (*row)++, 0));
    char *end = nullptr;
    const double x = tl::strtod_c(first.c_str(), &end);
    return end != first.c_str() + first.size() || isfinite(x);
}

} // namespace

int64_t amitx_tapsfile_finite(const char *text, int64_t len, tlmx *taps, int64_t *line)
{
    if (!text || len < 0)
        return 1;
    return tl::guarded(INT64_C(-1), [&]() -> int64_t {
        /* Lines end at LF (counted for the message); a CR alone ends a line for the reader too. */
        std::string_view rest(text, static_cast<size_t>(len));
        int64_t row = 0;
        for (int64_t at = 1; !rest.empty(); ++at) {
            const size_t lf = rest.find('\n');
            std::string_view whole = rest.substr(0, lf);
            rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
            while (true) {
                const size_t cr = whole.find('\r');
                if (!finite_line(whole.substr(0, cr), taps, &row)) {
                    *line = at;
                    return 0;
                }
                if (cr == std::string_view::npos)
                    break;
                whole = whole.substr(cr + 1);
            }
        }
        return 1;
    });
}

int64_t amitx_snrgain(tlmx *column, tlmx *taps, int64_t spb, double *snrgain)
{
    tlpda::Peak pk;
    tl::owned<tlmx> scaled(tlmx_dup(column));
    if (!scaled)
        return 0;
    if (tlpda::peak(scaled.get(), 0, &pk) && pk.value != 0.0 && isfinite(pk.value)) {
        /* 2^-e in two exact factors: one would overflow for a subnormal peak. */
        const int e = ilogb(pk.value), half = -e / 2;
        tlmx_scalmulr(scaled.get(), ldexp(1.0, half));
        tlmx_scalmulr(scaled.get(), ldexp(1.0, -e - half));
    }
    double main = 0.0, isi = 0.0;
    tl::owned<tlmx> pulse(getffepul(scaled.get(), taps, spb, spb, &main, &isi));
    if (!pulse)
        return 0;
    const double ratio = main / (isi == 0.0 ? 1e-32 : isi);
    if (!isfinite(ratio))
        return 0;
    *snrgain = ratio;
    return 1;
}
