// Small fixtures shared by the matrix tests.
#pragma once

#include <complex>
#include <vector>

#include "tlmx.h"

namespace mxtest {

using cd = std::complex<double>;

// Matrix of the kind (TLMX_LPK, TLMX_SPARSE, TLMX_TABLE) from row-major values.
inline tlmx *make(int64_t rows, int64_t cols, const std::vector<cd> &v, bool cmplx,
                  uint32_t kind = TLMX_LPK)
{
    tlmx *m = _tlmx_make(rows, cols, cmplx, kind, nullptr);
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
            cd z = v[static_cast<size_t>(r * cols + c)];
            tlmx_install(m, r, c, {z.real(), z.imag()});
        }
    return m;
}

inline tlmx *make_real(int64_t rows, int64_t cols, const std::vector<double> &v,
                       uint32_t kind = TLMX_LPK)
{
    std::vector<cd> z(v.begin(), v.end());
    return make(rows, cols, z, false, kind);
}

// Row-major values, read without making elements.
inline std::vector<cd> values(const tlmx *m)
{
    std::vector<cd> v;
    for (int64_t r = 0; r < m->rows; ++r)
        for (int64_t c = 0; c < m->cols; ++c) {
            tlcmplx z = _tlmx_peek(m, r, c);
            v.emplace_back(z.re, z.im);
        }
    return v;
}

// Interleaved (re, im) pairs of row-major values: the oracle's input.
inline std::vector<double> interleaved(const std::vector<cd> &v)
{
    std::vector<double> out;
    for (const cd &z : v) {
        out.push_back(z.real());
        out.push_back(z.imag());
    }
    return out;
}

// A library object that counts its destruction: stands in for caches, trees and companions.
struct Probe {
    tlObj hdr;
    int *destroyed;
};
inline void probe_destroy(void *obj)
{
    Probe *p = static_cast<Probe *>(obj);
    ++*p->destroyed;
    tl::free_record(p);
}
inline Probe *probe(int *counter)
{
    Probe *p = tl::new_obj<Probe>(probe_destroy);
    p->destroyed = counter;
    return p;
}

} // namespace mxtest
