/* Real-FFT packing: one-sided complex spectra into the real transform's packed form. */
#include "tlfft.h"

#include "tlmx_cxx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"

tlmx *_tlfft_mxreal_cmx2rmx(tlmx *m)
{
    if (!m)
        return nullptr;
    tl::owned<tlmx> paired;
    tlmx *c = tl::complex_view(m, paired);
    if (!c)
        return nullptr;
    const int64_t R = tlmx_rowsize(c), cols = tlmx_colsize(c);
    tlmx *out = tlmx_newlpk(2 * R, cols, 0, nullptr);
    if (!out)
        return nullptr;
    for (int64_t j = 0; j < cols; ++j) {
        tlmx_installr(out, 0, j, tlmx_val(c, 0, j)); /* Im X0 is not represented */
        for (int64_t k = 1; k < R; ++k) {
            const tlcmplx v = tlmx_cval(c, k, j);
            tlmx_installr(out, 2 * k - 1, j, v.re);
            tlmx_installr(out, 2 * k, j, v.im);
        }
        /* element 2R-1, the Nyquist term, stays 0 */
    }
    return out;
}
