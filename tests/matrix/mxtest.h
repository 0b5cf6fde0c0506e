// A fixture of the matrix tests: a library object that counts its destruction. The matrices
// themselves come from mxfixture.h.
#pragma once

#include "mxfixture.h"
#include "tlmx.h"

namespace mxtest {

// The matrix makers under the names the matrix tests have used (new tests use mxfixture).
using mxfixture::cd;
using mxfixture::interleaved;
using mxfixture::make;
using mxfixture::make_real;
using mxfixture::values;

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
