/* What both models do the same way at the host boundary: printing, messages, the result banner,
   reading parameters and checking the host's arguments (C++; nothing here is exported). */
#ifndef AMI_CXX_H
#define AMI_CXX_H

#include <math.h>
#include <stdint.h>

#include "ami.h"
#include "tlguard_cxx.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlstrm.h"

namespace tl {

/* ---- Printing and messages ---- */

/* Prints a model's text (a banner, a notice) on the host's standard output and flushes it. A
   write the output refuses is dropped: it raises no SIGPIPE in the host (the signal is blocked in
   the calling thread for the write and one the write left pending is taken), and the host's
   signal mask, signal actions and errno are as they were. */
void ami_print(const char *text) noexcept;

/* Prints a text formatted in the C locale (ami_print). */
void ami_say(const char *format, ...) noexcept __attribute__((format(printf, 1, 2)));

/* Leaves a new text formatted in the C locale in *msg when the host gave msg; a message already
   there is freed. Nothing is printed. */
void ami_leave(char **msg, const char *format, ...) noexcept
    __attribute__((format(printf, 2, 3)));

/* A failure of AMI_Init: the text formatted in the C locale is printed and left in *msg when the
   host gave msg (a message already there is freed). ami_fail prints the text as it is;
   ami_fail_line ends the printed text, not the message, with a line end. Both return 0, the
   result of the failed call. */
long ami_fail(char **msg, const char *format, ...) noexcept __attribute__((format(printf, 2, 3)));
long ami_fail_line(char **msg, const char *format, ...) noexcept
    __attribute__((format(printf, 2, 3)));

/* The result banner, printed when the host gave msg: three lines of stars framing the model's
   `title` line, then "   snrgain  = %lg " with the ratio and a last line of stars, the whole
   with `margin` before and after. *msg then holds no message (one there is freed). 0 when
   memory ran out and nothing was printed, else 1 (also for a NULL msg: nothing to print). */
int64_t ami_banner(char **msg, const char *title, double snrgain, const char *margin) noexcept;

/* ---- Files named by path parameters ---- */

/* Largest file a model reads through a path parameter, in bytes (16 MiB): far above any taps
   file, profile or impulse table, and small enough that reading one stays within memory. */
constexpr int64_t ami_file_limit = INT64_C(1) << 24;

/* The whole file at `path` as a new memory stream (tlDestroy), read through one descriptor
   opened without blocking. NULL when it cannot be opened, is not a regular file (a device, a
   FIFO, a directory), holds more than ami_file_limit bytes (also when it grows past them while
   read), a read fails, or memory is short (counted by tlmem_shortages). */
tlstrm *ami_read_file(const char *path) noexcept;

/* Writes `text` (taken over: freed here) whole to the file at `path`, created or truncated. The
   open never blocks: a FIFO without a reader fails at once; once open, a pipe's reader is waited
   for as by any write. The write raises no SIGPIPE in the host (as ami_print): a reader gone
   fails it. 1 when every byte was written and the file closed cleanly; 0 when not (or for a
   NULL path); -1 for a NULL text (memory ran out making it). */
int64_t ami_write_file(const char *path, char *text) noexcept;

/* ---- Parameters: direct sub-parameters of the tree's root, found in any case ---- */

/* The parameter node; NULL when it is missing (or there is no tree). */
tlParam *ami_param(tlParam *tree, const char *name) noexcept;

/* The parameter's first value; NULL when it is missing or has none. */
const char *ami_value(tlParam *tree, const char *name) noexcept;

/* The first value as an engineering number; `absent` when there is none. */
double ami_number(tlParam *tree, const char *name, double absent) noexcept;

/* The first value of the path parameter `name`; NULL when it is missing or is "nil" (any case),
   which means no file. */
const char *ami_path(tlParam *tree, const char *name) noexcept;

/* How a switch parameter reads; the words True and False (any case) always take their plain
   meaning, and a missing parameter is off. */
enum class ami_switch_rule {
    present,                  /* on when present, unless its first value is False */
    text_not_0,               /* on when present with a first value other than the text "0" (or
                                 none): "0.0" and "0.4" are on */
    truncated_nonzero,        /* on when its first value, an engineering number truncated toward
                                 zero, is not 0 ("0.4" is off): an infinite value is on, a NaN or
                                 no value off */
    finite_truncated_nonzero, /* the same, but a value that is not a finite number is off */
};

/* Whether the switch `name` is on under `rule`. */
bool ami_switch(tlParam *tree, const char *name, ami_switch_rule rule) noexcept;

/* ---- The host's arguments ---- */

/* What is wrong with the host's sample interval or bit time, as the end of a message:
   "sample_interval must be a positive number" or "bit_time must be a positive number" (the
   first that applies); NULL when both are positive finite numbers. */
const char *ami_interval_fault(double sample_interval, double bit_time) noexcept;

/* The host's parameter string as a parameter tree in `tree`: none for a NULL or blank text
   (space, tab, LF, CR only: every parameter at its default). false, with no tree, when a given
   text does not read as a named parameter tree "(name (parameter value) ...)". */
bool ami_read_tree(const char *text, tl::owned<tlTree> &tree) noexcept;

/* ami_read_tree for a model's AMI_Init: true with the tree (or none) as ami_read_tree gives it.
   false, with no tree, when the text is not a parameter tree; the model's `fail` (ami_fail or
   ami_fail_line) then reports the text `out_of_memory` when memory ran out while it was read,
   else `not_a_tree`, the model's message, a format whose one conversion (%s) takes the text. */
bool ami_read_tree_or_fail(const char *text, tl::owned<tlTree> &tree, char **msg,
                           long (*fail)(char **, const char *, ...), const char *out_of_memory,
                           const char *not_a_tree) noexcept;

/* ---- The waveform filter ---- */

/* The sum of the magnitudes of the n values: a bound of the gain of a filter with those taps. */
inline double ami_magnitudes(const double *values, int64_t n) noexcept
{
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i)
        sum += fabs(values[i]);
    return sum;
}

/* Whether a bound of a waveform filter's gain (or of a level added to its input) leaves it the
   headroom that AMI_Init asks of it: the bound times 2^64 is finite, so that no block size takes
   the filter's FFT frames past the largest double where a shorter block would pass. */
inline bool ami_headroom(double bound) noexcept
{
    return isfinite(bound * 0x1p64);
}

/* Whether a waveform filter can carry a block of n samples: every sample is a finite number and
   the block's largest magnitude plus `added` (the most the model adds to a sample before the
   filter), times `gain` (a bound of the filter's gain), leaves the filter its headroom
   (ami_headroom). A NaN or an infinite sample is beyond it. What is beyond is a sample, not a
   block size: the same samples fail, in whichever block the host passes them. The models ask it
   of every block before they use any of it, so that a block beyond leaves no trace. */
bool ami_block_fits(const double *wave, int64_t n, double added, double gain) noexcept;

/* Whether the calling thread met a memory shortage since tlmem_shortages() gave `shortages`: a
   step that failed then failed for want of memory, whatever its result suggests, and the model's
   `fail` (ami_fail or ami_fail_line) reports the text `out_of_memory` instead of one that blames
   the host's input. */
bool ami_short_of_memory(int64_t shortages, char **msg, long (*fail)(char **, const char *, ...),
                         const char *out_of_memory) noexcept;

/* A model's AMI_Init around its own `init()`: the instance handle and the message are NULL on
   entry, an exception is a failure, and a failure that left no message is reported by the
   model's `fail` (ami_fail or ami_fail_line) with the text `out_of_memory`. Returns what init
   returned, 0 when it threw. */
template <class Init>
long ami_init(void **AMI_memory_handle, char **msg, Init &&init,
              long (*fail)(char **, const char *, ...), const char *out_of_memory) noexcept
{
    if (AMI_memory_handle)
        *AMI_memory_handle = nullptr;
    if (msg)
        *msg = nullptr;
    const long result = tl::guarded(0L, init);
    if (!result && msg && !*msg)
        fail(msg, "%s", out_of_memory);
    return result;
}

} // namespace tl

#endif
