/* tlmx module-internal declarations (not exported), shared by the module's source files: the
   record's storage, growth, copies and caches; element stores and header copies of the
   layout, sorting and padding code; the table files, ".sim" and HSPICE listings, their data
   descriptors and the network-parameter tables. */
#ifndef TLMX_INTERNAL_H
#define TLMX_INTERNAL_H

#include "tlmx.h"
#include "tlmx_cxx.h"

TL_BEGIN_DECLS

/* Storage, growth, copies and caches of the record. */
/* New matrix of the kind, without owner checks beyond the sizes; NULL on failure. */
tlmx *_tlmx_make(int64_t rows, int64_t cols, int64_t cmplx, uint32_t kind, void *owner);
/* Grows m (into table storage) so that (row, col) lies inside; 1, or 0 with m unchanged. */
int64_t _tlmx_grow(tlmx *m, int64_t row, int64_t col);
/* Drops the eigen and SVD caches. */
void _tlmx_dropcaches(tlmx *m);
/* Storage address of element (row, col) inside the size, or NULL; with `create` the element or
   cell is made when absent. No recording, no growth. */
double *_tlmx_slot(const tlmx *m, int64_t row, int64_t col, int64_t create);
/* Discards the recorded symbolic indexes (the flag stays as it is). */
void _tlmx_symclear(tlmx *m);
/* Copy of m in `kind`, complex when m is or `forcecmplx` is set (copying rules of the module). */
tlmx *_tlmx_copy(tlmx *m, uint32_t kind, int64_t forcecmplx);
/* Deep copies of the header, data descriptors and user parameters of src into dst; 1, or 0 when
   memory is short. */
int64_t _tlmx_copytrees(tlmx *dst, const tlmx *src);

/* Shared by the layout, sorting and padding code. */
/* Writes v at (row, col) inside the size without growth or cache changes; an absent sparse or
   table element is made only for a non-zero v. 1, or 0 when the element cannot be made. */
int64_t _tlmx_store(tlmx *m, int64_t row, int64_t col, tlcmplx v);
/* Installs on dst a copy of src's header when it names every column of src (dst must have as
   many columns); 1, also when there is nothing to copy, 0 when memory runs out. */
int64_t _tlmx_hdrcopy(tlmx *dst, tlmx *src);
/* aph table from a complex caph table: column 0 the signed axis m cos p, then the (magnitude,
   phase) pairs. NULL for NULL or when memory runs out. */
tlmx *_tlmx_caph2aph(tlmx *caph);

/* Destroys the old descriptors and installs `dd` (NULL removes them); returns dd. */
struct tlTree *installdatadescriptor(tlmx *m, struct tlTree *dd);
/* The "touchstonetag" sub-parameter of the descriptors, or NULL. */
struct tlTree *touchstonetag(tlmx *m);
/* New string: the third word of the first value of "touchstonetag" ("Y" for "## Hz Y RI"),
   or NULL. */
char *fmxtagtype(tlmx *m);
/* New string: the header's string item at position j (0: column 0's name), or j in decimal. */
char *hdrid(struct tlTree *hdr, int64_t j);
/* New ".sim" value line without line end: "S!x!j<sfx>!v!name<sfx>!". */
char *getsimfile_S(int64_t j, struct tlTree *hdr, const char *sfx, double x, double v);
/* Header of a ".sim" listing, or NULL when the stream is not one; the stream is rewound. */
struct tlTree *getsimhdr(struct tlstrm *s);
/* New memory stream holding the ".sim" listing as numeric table text, or NULL; the stream is
   rewound. */
struct tlstrm *getsimstrm(struct tlstrm *s);
/* Matrix read from an HSPICE listing, or NULL; the stream is rewound. */
tlmx *getlismx(struct tlstrm *s);
/* Reads lines until one equal to `text` and returns it (new string), NULL at the end. */
char *getnextlishdrline(struct tlstrm *s, const char *text);

/* Port count N of an fmx table (0 when the column count fits none). */
int64_t mxspsize(tlmx *table);
/* New real N x N diagonal reference impedance matrix from the table's "R" words (the last one
   repeated; 50 ohms without them); without any tag words 50 ohms with `def` set, else NULL.
   NULL for a table without port count. */
tlmx *z0refmx(tlmx *table, int64_t def);
/* The table's data format as RI: a copy of an RI table or of one without tag words; MA and DB
   pairs converted (degrees), frequencies scaled to Hz, the tag's format words "RI" and unit
   "HZ". NULL for a complex table, an even column count or no known format. */
tlmx *mx2rimx(tlmx *table);

TL_END_DECLS

#ifdef __cplusplus
#include <string>
#include <string_view>
#include <vector>

#include "tlguard_cxx.h"
#include "tlstrm.h"

/* C++ helpers of the table files and listings. */
namespace tlmxfile {
/* Next line of the stream (ends at LF or CR, empty lines skipped) into `line`; false at the end.
   Throws std::bad_alloc when memory runs out. */
bool next_line(struct tlstrm *s, std::string &line);
/* Appends x formatted with `format` in the C locale. */
void append_double(std::string &out, double x, const char *format);
/* Appends a string item holding `text` to t; false when it could not be made (the tree's own
   append does not say). */
bool append_str(struct tlTree *t, std::string_view text);
/* New memory stream / tlcalloc text holding `text`; NULL when memory is short. */
struct tlstrm *to_stream(std::string_view text);
/* What `read` (returning a new T or NULL) makes of the stream from its start; the stream is
   rewound again afterwards. NULL when read throws. */
template <class T, class Read>
T *from_start(struct tlstrm *s, Read &&read)
{
    tlstrm_rewind(s);
    T *result = tl::guarded(static_cast<T *>(nullptr), read);
    tlstrm_rewind(s);
    return result;
}
} // namespace tlmxfile

/* C++ helpers of the network-parameter tables. */
namespace tlmxnet {
/* Words of every "touchstonetag" string, in order; empty without tag. May throw bad_alloc. */
std::vector<std::string> tagwords(tlmx *table);
/* Factor of a frequency unit by its first letter: k 1e3, m 1e6 (mega), g 1e9, t 1e12 (either
   case), else 1. */
double unit_factor(std::string_view unit);
/* Element (r, c) of the N x N matrix in row `row` of an fmx table (either form). */
tlcmplx element(tlmx *table, int64_t row, int64_t n, int64_t r, int64_t c);
} // namespace tlmxnet
#endif

#endif
