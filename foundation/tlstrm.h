/* Character streams over a growable memory buffer or an open file, the token and line readers
   built on them, and the library's string helpers. */
#ifndef TLSTRM_H
#define TLSTRM_H

#include <stdint.h>
#include <stdio.h>
#include "tlexport.h"
#include "tllist.h"
#include "tlobj.h"

TL_BEGIN_DECLS

typedef struct tlTree tlTree;

#define TLSTRM_FILE 0x01 /* flags bit: the stream reads and writes a file */

typedef struct tlstrm {
    tlObj hdr;
    uint8_t flags;     /* TLSTRM_FILE for a file stream */
    union {
        char *buf;     /* memory stream: the stored bytes, zero-terminated, owned */
        FILE *file;    /* file stream: the open file */
    };
    char *name;        /* owned copy of the file name (streams opened by name only) */
    char *mode;        /* owned copy of the open mode (streams opened by name only) */
    int64_t len;       /* bytes stored in the buffer */
    int64_t pos;       /* index of the next byte to read */
    int64_t threshold; /* the buffer grows when len reaches it */
    int64_t step;      /* growth step, doubled at every growth */
} tlstrm;

/* ---- Making, opening, closing ---- */

/* New empty memory stream whose header parent is `parent` (no ownership implied). */
TLAPI tlstrm *tlstrmMake(void *parent);
/* Memory stream with a first buffer of size + 1 bytes and growth step `size` (size > 2). */
TLAPI tlstrm *_tlstrmMake_asize(void *parent, int64_t size);
/* isfile 0: memory stream holding a copy of the text `x` (NULL: empty).
   isfile non-zero: stream over the caller's open FILE `x` (never closed by the stream); NULL x: NULL. */
TLAPI tlstrm *tlstrmMake2(void *parent, void *x, int64_t isfile);
/* Stream over the file `path` opened with `mode` (default "r"); "stdout" and "stdin" select the
   standard streams. NULL path: an empty memory stream. NULL when the file cannot be opened. */
TLAPI tlstrm *tlstrmMake3(void *parent, const char *path, const char *mode);
/* Reopens a named file stream with `mode` (default "r"). Nothing for memory streams. */
TLAPI void tlstrmOpen(tlstrm *stream, const char *mode);
/* Closes a named stream's file (never stdin/stdout, never a caller's file); position 0. */
TLAPI tlstrm *tlstrmClose(tlstrm *stream);
/* Closes and deletes the file of a named file stream (not stdin/stdout). */
TLAPI void tlstrmRemove(tlstrm *stream);
TLAPI void tlstrmFlush(tlstrm *stream);
/* fopen; NULL when either argument is NULL or the open fails. */
TLAPI FILE *tlfopen(const char *path, const char *mode);
/* fclose; NULL is ignored (0). */
TLAPI int64_t tlfclose(FILE *file);

/* ---- Characters ---- */

/* Appends the low byte of c; returns c, -1 when memory runs out; 0 for NULL or a closed file. */
TLAPI int64_t tlstrm_putc(int64_t c, tlstrm *stream);
TLAPI void tlstrm_putstr(const char *text, tlstrm *stream);
/* Next byte (0..255), -1 at the end of the input or for NULL. */
TLAPI int64_t tlstrm_getc(tlstrm *stream);
/* Steps back one byte (memory streams keep their text); a file stream pushes c back. */
TLAPI void tlstrm_ungetc(int64_t c, tlstrm *stream);
/* 1 at the end of the input and for NULL. */
TLAPI int64_t tlstrm_eof(tlstrm *stream);
TLAPI void tlstrm_rewind(tlstrm *stream);
/* Memory streams: target offset (SEEK_SET), pos + offset (SEEK_CUR) or len - offset - 1
   (SEEK_END); 0 when 0 <= target < len, else -1 and the position is unchanged. */
TLAPI int64_t tlstrmSeek(tlstrm *stream, int64_t offset, int64_t whence);
/* The position (a file stream with a file: the file's position, -1 when it has none); -1 for
   a NULL stream. */
TLAPI int64_t tlstrmtell(tlstrm *stream);
/* Bytes stored (memory) or in the whole file (file stream, position kept); 0 for NULL. */
TLAPI int64_t tlstrmsize(tlstrm *stream);

/* ---- Whole texts (new strings: release with tlfree) ---- */

/* Copy of a memory stream's text up to its first zero byte; NULL when nothing was stored. */
TLAPI char *tlstrmstrcpy(tlstrm *stream);
/* All stored bytes of a memory stream, zero bytes included, plus a terminating zero. */
TLAPI char *tlstrm2char(tlstrm *stream);
/* A memory stream's text, or the text of a named file stream's whole file. */
TLAPI char *tlstrmPrint(tlstrm *stream);
/* New memory stream holding every byte of the file (read in binary mode). */
TLAPI tlstrm *tlstrmFileName2Strm(const char *path);
TLAPI tlstrm *tlstrmStr2Strm(const char *text);
/* Appends what `src` still yields to `dst` (a new stream when NULL); returns dst. */
TLAPI tlstrm *tlstrmMerge(tlstrm *dst, tlstrm *src);
/* New memory stream: what `src` still yields, without carriage returns. */
TLAPI tlstrm *tlstrmdos2unix(tlstrm *src);
/* Writes the bytes from the stream's position to its end into `path` (standard output when
   NULL). 0 when everything was written; -1 when the file cannot be opened or writing fails. */
TLAPI int64_t tlstrm2File(tlstrm *stream, const char *path);

/* ---- Token and line readers ----
   A reader skips leading delimiters and reads one token. Result code: the delimiter that ended
   the token, 0 when the input ended after the token began, -1 when the input ended first; 0 and
   no token for a NULL stream. Tokens are new strings (tlfree), NULL when nothing was stored. */

/* The general reader, configured by five character sets (NULL: empty): delimiters end a token;
   after a line end, a line starting with a continuation character continues it (the character
   becomes one space), lines starting with a comment-line character in between are dropped, and
   when no continuation follows the next read starts at the first of them; a token starting
   with a comment-line character is kept whole; elsewhere an in-line comment character drops
   the rest up to the next delimiter, except between quote characters. Returns a new memory
   stream holding the token and one zero byte. */
TLAPI tlstrm *_tlstrmgettokenstrm(tlstrm *stream, int64_t *last, const char *delimiters,
                                  const char *continuation, const char *commentline,
                                  const char *comment, const char *quote);
/* The same, returning the token's text. */
TLAPI char *_tlstrmgettoken(tlstrm *stream, int64_t *last, const char *delimiters,
                            const char *continuation, const char *commentline,
                            const char *comment, const char *quote);
/* Blank-separated token (space, tab, LF, CR). */
TLAPI int64_t tlstrmgettoken(tlstrm *stream, char **text);
/* Non-empty line (LF or CR ends it). */
TLAPI int64_t tlstrmgetline(tlstrm *stream, char **text);
/* Line joined with the following lines that start with "+". */
TLAPI int64_t tlstrmgetspcline(tlstrm *stream, char **text);
/* Netlist line: "+" continuation, "*" and "$" comment lines, "$" and "*" in-line comments,
   "'" quotes. */
TLAPI int64_t tlstrmgethspcline(tlstrm *stream, char **text);
/* The next netlist line holding something other than blanks (or the code -1). */
TLAPI int64_t tlstrmgetnonemptyhspcline(tlstrm *stream, char **text);

/* Splits `text` in place (zeros written after the tokens) at runs of delimiters (NULL: space,
   tab, LF, CR): a list of pointers into `text`, not owned. NULL for NULL or no token. */
TLAPI tlList *tlstrmtokenslist(char *text, const char *delimiters);
/* Tokens as new strings owned by the list; a quote character groups everything up to the next
   quote character, and the token ends right after it (or at the end of the text). */
TLAPI tlList *tlstrmtokenslistquote(const char *text, const char *delimiters, const char *quote);
/* New flat tree of copies of the tokens (the text is not changed). */
TLAPI tlTree *tlstrmtokenstree(const char *text, const char *delimiters);
/* Tokens (the whole text when delimiters is NULL) cut at the operator strings that are the
   string items of `operators`: pieces and operators in text order; the earliest operator wins,
   at equal positions the one listed first. A token starting with the quote character is kept. */
TLAPI tlTree *tlstrmtokenstree2(const char *text, const char *delimiters, tlTree *operators,
                                const char *quote);
TLAPI tlTree *tlstrmtokenstree3(const char *text, tlTree *operators, const char *quote);
/* New memory stream with the lines reordered so that comment lines (first character after
   blanks `comment`, default "*") never stand between a line and its continuation lines
   (`continuation`, default "+"). Each line is written with a line feed. */
TLAPI tlstrm *_tlstrmstripcommentfromcontinuationchar(tlstrm *stream, const char *continuation,
                                                      const char *comment);
/* New memory stream with lines longer than `width` wrapped into continuation lines that start
   with `prefix` and a space; "name = value" groups stay whole. Lines starting with `keep` are
   copied; a token starting with `rest` takes the rest of its line along. */
TLAPI tlstrm *_tlstrm2contcharbrokenlinestrm(tlstrm *stream, const char *prefix, int64_t width,
                                             const char *keep, const char *rest,
                                             const char *quote);

/* ---- String helpers (new strings in tlcalloc memory, released with tlfree) ---- */

TLAPI char *tlstrdup(const char *text);
/* `prefix` followed by `format` formatted with the further arguments (numbers in the "C"
   locale). NULL format: a copy of prefix. NULL when memory runs out or the result is empty. */
TLAPI char *tlmsgadd(const char *prefix, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* The formatted text alone; `a` and `b` are not used. NULL for a NULL format. */
TLAPI char *tlvararg(void *a, void *b, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
/* The argc strings joined, each followed by one space. */
TLAPI char *tlcmdstr(int64_t argc, char **argv);
/* strcmp/strncmp accepting NULL: NULL a gives -1, NULL b gives 1. */
TLAPI int64_t tlstrcmp(const char *a, const char *b);
TLAPI int64_t tlstrncmp(const char *a, const char *b, int64_t n);
/* Case-insensitive (ASCII letters) comparison; -1 when either text is NULL. n <= 0: whole texts. */
TLAPI int64_t tlstrcmpci(const char *a, const char *b);
TLAPI int64_t tlstrncmpci(const char *a, const char *b, int64_t n);
/* In-place ASCII case conversion; NULL is ignored. Each returns its argument. */
TLAPI char *tlstrtoupper(char *text);
TLAPI char *tlstrtolower(char *text);
TLAPI char *tlstr2upper(char *text);
TLAPI char *tlstr2lower(char *text);
/* Replaces in place every byte `from` by `to`; NULL text or a zero `from` is ignored. */
TLAPI char *tlstrtrans(char *text, int64_t from, int64_t to);
/* Copy of text with `find` replaced by `replace` (only the first, and the rest cut, when
   firstonly). NULL when any text is NULL, memory runs out or the result is empty. */
TLAPI char *tlstrtrans2(const char *text, const char *find, const char *replace, int64_t firstonly);
/* 1 when the text contains '*'. */
TLAPI int64_t tlstriswild(const char *text);
/* '*' wildcard match (the text holding '*' is the pattern): 0 when they match, 1 otherwise. */
TLAPI int64_t tlstrcmpwild(const char *a, const char *b);
TLAPI int64_t tlstrcmpciwild(const char *a, const char *b);
/* '*', '?', '{set}' pattern match: 1 when they match, 0 otherwise. */
TLAPI int64_t tlstrpatterncmp(const char *a, const char *b);
/* Splits a path into directory (with its separator), base and extension; each output may be
   NULL. Returns how many of directory and extension the path has (0, 1 or 2). */
TLAPI int64_t tlstrmsplitfilename(const char *path, char **dir, char **base, char **ext);

TL_END_DECLS

#endif
