/* Private helpers shared by the tlpda_*.cpp files: cursor sequences, phases, resampled pulse
   tables, spaced FIR sums and the tap normalisation. Not part of the library's interface. */
#ifndef TLPDA_INTERNAL_H
#define TLPDA_INTERNAL_H

#include <stdint.h>

#include <vector>

#include "tlnumeric_cxx.h"
#include "tlpda.h"
#include "tlpda_cxx.h"

namespace tlpda {

using Column = std::vector<double>;

/* Phases and spacings beyond this magnitude are refused: sums of two of them stay in range. */
const int64_t kMaxPhase = int64_t(1) << 61;

/* Rows of a resampled pulse table, and elements of a design matrix, at the most. */
const int64_t kMaxRows = int64_t(1) << 24;
const int64_t kMaxDesign = int64_t(1) << 26;

/* The cursor sequence of a column of `rows` samples at a phase with spacing s (1 <= s): the
   positions first + k s below rows, first the phase reduced into [0, s) by a true modulo. The
   cursor at the phase itself is number `main` (negative, or count or more, when the phase lies
   outside the column: that main cursor then reads the baseline). */
struct Seq {
    int64_t first;
    int64_t spacing;
    int64_t count;
    int64_t main;
    bool inside() const { return main >= 0 && main < count; }
    int64_t pos(int64_t k) const { return first + k * spacing; }
};
Seq sequence(int64_t rows, int64_t phase, int64_t spacing);

/* a + b, false on overflow or a result beyond kMaxPhase in magnitude. */
bool phase(int64_t a, int64_t b, int64_t *out);
/* a + k * s, held at the int64 range instead of overflowing (for window bounds that are then
   clamped to a column). */
int64_t shifted(int64_t a, int64_t k, int64_t s);
/* lo and hi (exclusive) clamped to [0, rows). */
void clamp(int64_t rows, int64_t *lo, int64_t *hi);

/* The resampled form of a pulse table: `resamppultbl`. spu below 20 becomes 100 (written
   back); the table is resampled without value scaling to trunc((t_last - t_0) / (ui / spu))
   rows, the whole table with `keeptime`, else its data columns. NULL for a missing table,
   ui <= 0, a row count below 2 or above kMaxRows, no data column, or short memory. */
tlmx *resamppultbl(tlmx *table, int64_t *spu, int64_t keeptime, double ui);

/* x through the first ntaps taps of w spaced s samples apart (tlfltutl::spaced_fir: samples
   before the start omitted, or read as *before). */
Column fir(Column x, const Column &w, int64_t ntaps, int64_t s, const double *before);


/* Divides every tap by the tap of largest magnitude (the first such, signed); false with the
   taps unchanged when that magnitude is 0 or not finite. */
bool normffedfecoeff(tlmx *w);

} // namespace tlpda

#endif
