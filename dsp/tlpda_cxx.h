/* C++ helpers of the pulse and eye analysis, shared with the transmitter (nothing here is
   exported). */
#ifndef TLPDA_CXX_H
#define TLPDA_CXX_H

#include "tlpda.h"

namespace tlpda {

/* Row and value of a column's peak. */
struct Peak {
    int64_t row;
    double value;
};

/* The peak of column c of m (as tlpda.h describes it): true, or false for a missing matrix or
   column. */
bool peak(tlmx *m, int64_t c, Peak *out) noexcept;

} // namespace tlpda

#endif
