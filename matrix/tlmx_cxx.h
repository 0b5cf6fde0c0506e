/* Helpers over matrices shared inside the library and the models (C++; nothing here is
   exported). */
#ifndef TLMX_CXX_H
#define TLMX_CXX_H

#include <vector>

#include "tlmx.h"
#include "tlobj_cxx.h"

TL_BEGIN_DECLS

/* Reading matrices without touching them (C linkage, not exported). */
/* Value of (row, col) without making an element or recording; (0, 0) when absent or outside. */
tlcmplx _tlmx_peek(const tlmx *m, int64_t row, int64_t col);
/* 1 when m is lpk storage with data and not recording: its array may be read directly. */
int64_t _tlmx_isplaindense(const tlmx *m);

TL_END_DECLS

namespace tl {
/* The complex form of m: m itself when it is complex (or NULL), else its (re, im) column pairs
   (tlmx_2c) made into `held`, which keeps them; NULL when they cannot be made. */
tlmx *complex_view(tlmx *m, owned<tlmx> &held);
/* New real lpk matrix of `rows` rows and two columns, with *first and *second at the values of
   its columns 0 and 1; NULL (the pointers untouched) when it cannot be made. */
tlmx *new_column_pair(int64_t rows, double **first, double **second) noexcept;
/* Whether every element of m (both parts of a complex one) is a finite number; true for an
   empty or NULL m. */
bool all_finite(tlmx *m) noexcept;
} // namespace tl

/* Columns as plain values, for computations that run over whole columns (not exported). */
namespace tlmxcol {
/* Real parts of column c of m, rows(m) values (none for NULL). Throws std::bad_alloc when
   memory is short. */
std::vector<double> values(tlmx *m, int64_t c);
/* The same into `to`, which has room for rows(m) values. */
void read(tlmx *m, int64_t c, double *to) noexcept;
/* New real one-column lpk matrix holding v (or the n values at v); NULL when there are none or
   memory is short. */
tlmx *make(const std::vector<double> &v) noexcept;
tlmx *make(const double *v, int64_t n) noexcept;
} // namespace tlmxcol

#endif
