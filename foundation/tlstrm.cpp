/* Streams: making, opening and closing, characters, positions and whole texts. */
#include "tlstrm.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlstrm_cxx.h"

namespace {

// Streams put one set of calls over two stores: a growable memory buffer that is read at pos and
// appended at len, or a stdio FILE. The flags bit tells which member of the buf/file union is
// live, so each use of either must follow an is_file test. Text enters memory streams through
// tl::strm_append, which has reserve make room first; the readers then advance pos without
// removing bytes. For a file stream the name marks ownership: only a named file other than stdin
// or stdout is closed or deleted here, and it can be reopened by that name.
const int64_t kFirstThreshold = 28;
const int64_t kFirstStep = 30;

bool is_file(const tlstrm *s) { return (s->flags & TLSTRM_FILE) != 0; }
bool is_std_name(const char *name)
{
    return name && (strcmp(name, "stdout") == 0 || strcmp(name, "stdin") == 0);
}

// Closing comes first because tlstrmClose looks at name to decide whether the file is the stream's
// own. buf is freed for memory streams only: in a file stream the same union bytes hold the FILE
// pointer.
void strm_destroy(void *obj)
{
    tlstrm *s = static_cast<tlstrm *>(obj);
    tlstrmClose(s);
    if (!is_file(s))
        tlfree(s->buf);
    tlfree(s->name);
    tlfree(s->mode);
    tlfree(s);
}

// No buffer is allocated here; the first append does that. The rest of the code relies on flags,
// buf, len and pos starting out as zero.
tlstrm *new_stream(void *parent)
{
    tlstrm *s = tl::new_obj<tlstrm>(strm_destroy);
    if (!s)
        return nullptr;
    s->hdr.parent = parent;
    s->threshold = kFirstThreshold;
    s->step = kFirstStep;
    return s;
}

/* Makes room for `n` more bytes and the terminating zero. The growth rule: a first buffer of
   step + 1 bytes; once the length reaches the threshold a buffer of step + length + 1 bytes
   (at least what the append needs), the threshold moving to capacity - 2 and the step doubling. */
bool reserve(tlstrm *s, int64_t n)
{
    // Keeps len + n within half the int64_t range, so that sum cannot overflow.
    if (n < 0 || s->len > INT64_MAX / 2 - n)
        return false;
    if (!s->buf) {
        int64_t cap = s->step + 1;
        // An append too big for the first buffer gets its own size: n = 100 with step 30 gives 131
        // bytes and threshold 129.
        if (cap < n + 1) {
            cap = n + s->step + 1;
            s->threshold = cap - 2;
        }
        s->buf = static_cast<char *>(tlcalloc(cap, 1));
        return s->buf != nullptr;
    }
    // Below the threshold the bytes and their zero still fit. With the default values, one byte at
    // len 27 stays in the 31-byte buffer, while one at len 28 moves to 59 bytes, threshold 57 and
    // step 60.
    if (s->len + n - 1 < s->threshold)
        return true;
    int64_t cap = s->step + s->len + 1;
    // A large append can exceed one step: len 28, n 100 and step 30 need more than 59 bytes, so
    // 159 are taken.
    if (cap < s->len + n + 2)
        cap = s->len + n + s->step + 1;
    // Zeroed memory matters: appends never write a terminator, they count on the bytes after len
    // being zero. The old buffer stays intact until the new one exists, so a failed growth loses
    // no text.
    char *grown = static_cast<char *>(tlcalloc(cap, 1));
    if (!grown)
        return false;
    memcpy(grown, s->buf, (size_t)s->len + 1);
    tlfree(s->buf);
    s->buf = grown;
    s->threshold = cap - 2;
    // Stops doubling before the step itself could overflow.
    if (s->step < INT64_MAX / 4)
        s->step *= 2;
    return true;
}

// Call only after is_std_name: a name other than "stdout" yields stdin.
FILE *std_stream(const char *name) { return strcmp(name, "stdout") == 0 ? stdout : stdin; }

} // namespace

namespace tl {

// The extra zeroed byte ends the string, so an empty text gives "" and NULL means only that
// allocation failed.
char *dup(std::string_view text) noexcept
{
    char *out = static_cast<char *>(tlcalloc((int64_t)text.size() + 1, 1));
    if (out && !text.empty())
        memcpy(out, text.data(), text.size());
    return out;
}

// Returns 0 on success, also for n <= 0, and -1 for a NULL or file stream or when no room can be
// made; len is then unchanged. bytes must not point into this stream's own buffer, since reserve
// may free it before the copy.
int64_t strm_append(tlstrm *s, const char *bytes, int64_t n) noexcept
{
    if (!s || is_file(s))
        return -1;
    if (n <= 0)
        return 0;
    if (!reserve(s, n))
        return -1;
    memcpy(s->buf + s->len, bytes, (size_t)n);
    s->len += n;
    return 0;
}

} // namespace tl

/* ---- Making, opening, closing ---- */

tlstrm *tlstrmMake(void *parent)
{
    return new_stream(parent);
}

tlstrm *_tlstrmMake_asize(void *parent, int64_t size)
{
    tlstrm *s = new_stream(parent);
    if (!s || size <= 2)
        return s;
    // size + 1 would overflow at INT64_MAX, so -1 is passed there instead.
    s->buf = static_cast<char *>(tlcalloc(size < INT64_MAX ? size + 1 : -1, 1));
    if (!s->buf) {
        tlDestroy(s);
        return nullptr;
    }
    // Step and threshold follow the chosen size: for 100 the buffer has 101 bytes and first grows
    // when a byte is added at len 99.
    s->step = size;
    s->threshold = size - 1;
    return s;
}

tlstrm *tlstrmMake2(void *parent, void *x, int64_t isfile)
{
    if (isfile) {
        if (!x)
            return nullptr;
        tlstrm *s = new_stream(parent);
        if (!s)
            return nullptr;
        s->flags |= TLSTRM_FILE;
        // With name left unset, the file stays the caller's: tlstrmClose and the destructor do not
        // close it.
        s->file = static_cast<FILE *>(x);
        return s;
    }
    tlstrm *s = new_stream(parent);
    if (s && x && tl::strm_append(s, static_cast<const char *>(x),
                                  (int64_t)strlen(static_cast<const char *>(x))) < 0) {
        tlDestroy(s);
        return nullptr;
    }
    return s;
}

tlstrm *tlstrmMake3(void *parent, const char *path, const char *mode)
{
    if (!path)
        return tlstrmMake(parent);
    if (!mode)
        mode = "r";
    FILE *f;
    if (strcmp(path, "stdout") == 0) {
        f = stdout;
        mode = "w";
    } else if (strcmp(path, "stdin") == 0) {
        f = stdin;
        mode = "r";
    } else {
        f = tlfopen(path, mode);
    }
    if (!f)
        return nullptr;
    tlstrm *s = new_stream(parent);
    char *name = tlstrdup(path);
    char *m = tlstrdup(mode);
    // The stream is not yet marked as a file stream and does not hold f, name or m, so destroying
    // it would release none of them; each is released by hand.
    if (!s || !name || !m) {
        if (!is_std_name(path))
            fclose(f);
        tlfree(name);
        tlfree(m);
        tlDestroy(s);
        return nullptr;
    }
    s->flags |= TLSTRM_FILE;
    s->file = f;
    s->name = name;
    s->mode = m;
    return s;
}

void tlstrmOpen(tlstrm *s, const char *mode)
{
    if (!s || !is_file(s))
        return;
    // Standard streams are only attached again, with their fixed mode; the requested mode is
    // ignored.
    if (is_std_name(s->name)) {
        char *m = tlstrdup(strcmp(s->name, "stdout") == 0 ? "w" : "r");
        if (m) {
            tlfree(s->mode);
            s->mode = m;
        }
        s->file = std_stream(s->name);
        return;
    }
    /* A caller's file (no name) is never closed by the stream: it is only forgotten. */
    if (s->name && s->file)
        fclose(s->file);
    s->file = nullptr;
    // The copy is made before the old mode is freed, so a caller may pass the stream's own mode
    // string.
    char *m = tlstrdup(mode ? mode : "r");
    if (m) {
        tlfree(s->mode);
        s->mode = m;
    }
    if (s->name && s->mode)
        s->file = tlfopen(s->name, s->mode);
}

// The stream object survives and is returned. A named stream loses its file until tlstrmOpen; a
// caller's file stays attached and usable.
tlstrm *tlstrmClose(tlstrm *s)
{
    if (!s)
        return nullptr;
    if (is_file(s) && s->file && s->name) {
        if (!is_std_name(s->name))
            fclose(s->file);
        s->file = nullptr;
    }
    s->pos = 0;
    return s;
}

// Works only while the file is open: after tlstrmClose there is no file pointer and nothing is
// deleted.
void tlstrmRemove(tlstrm *s)
{
    if (!s || !is_file(s) || !s->file || !s->name || is_std_name(s->name))
        return;
    fclose(s->file);
    s->file = nullptr;
    remove(s->name);
}

void tlstrmFlush(tlstrm *s)
{
    if (s && is_file(s) && s->file)
        fflush(s->file);
}

FILE *tlfopen(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    return fopen(path, mode);
}

int64_t tlfclose(FILE *file)
{
    return file ? fclose(file) : 0;
}

/* ---- Characters ---- */

int64_t tlstrm_putc(int64_t c, tlstrm *s)
{
    if (!s)
        return 0;
    if (is_file(s))
        return s->file ? fputc((int)(c & 0xff), s->file) : 0;
    char byte = (char)(c & 0xff);
    return tl::strm_append(s, &byte, 1) < 0 ? -1 : c;
}

void tlstrm_putstr(const char *text, tlstrm *s)
{
    if (!text || !s)
        return;
    if (is_file(s)) {
        if (s->file)
            fputs(text, s->file);
        return;
    }
    tl::strm_append(s, text, (int64_t)strlen(text));
}

int64_t tlstrm_getc(tlstrm *s)
{
    if (!s)
        return -1;
    if (is_file(s))
        return s->file ? fgetc(s->file) : -1;
    if (s->pos >= s->len)
        return -1;
    // The cast keeps byte 0xFF as 255; as a negative char it would look like the -1 that marks the
    // end.
    return (unsigned char)s->buf[s->pos++];
}

void tlstrm_ungetc(int64_t c, tlstrm *s)
{
    // Ignoring -1 lets a reader push back whatever tlstrm_getc returned: at the end pos did not
    // advance, so stepping back would repeat the last byte.
    if (!s || c == -1)
        return;
    if (is_file(s)) {
        if (s->file)
            ungetc((int)(c & 0xff), s->file);
        return;
    }
    if (s->pos > 0)
        s->pos--;
}

// A memory stream reports the end as soon as its last byte is read; a file stream does so only
// after a read has run into the end.
int64_t tlstrm_eof(tlstrm *s)
{
    if (!s)
        return 1;
    if (is_file(s))
        return s->file ? (feof(s->file) ? 1 : 0) : 1;
    return s->pos >= s->len ? 1 : 0;
}

void tlstrm_rewind(tlstrm *s)
{
    if (!s)
        return;
    if (is_file(s)) {
        if (s->file)
            rewind(s->file);
        return;
    }
    s->pos = 0;
}

// For memory streams SEEK_END counts backwards from the last byte: with len 10, offset 0 gives 9
// and offset 9 gives 0. The position just past the end is refused, so on an empty stream no seek
// succeeds.
int64_t tlstrmSeek(tlstrm *s, int64_t offset, int64_t whence)
{
    if (!s)
        return -1;
    if (is_file(s))
        return s->file ? fseeko(s->file, (off_t)offset, (int)whence) : -1;
    int64_t target = 0;
    bool overflow = false;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR)
        overflow = __builtin_add_overflow(s->pos, offset, &target);
    else if (whence == SEEK_END)
        overflow = __builtin_sub_overflow(s->len - 1, offset, &target);
    else
        return -1;
    if (overflow || target < 0 || target >= s->len)
        return -1;
    s->pos = target;
    return 0;
}

int64_t tlstrmtell(tlstrm *s)
{
    if (!s)
        return -1;
    if (is_file(s) && s->file)
        return (int64_t)ftello(s->file);
    return s->pos;
}

int64_t tlstrmsize(tlstrm *s)
{
    if (!s)
        return 0;
    if (!is_file(s))
        return s->len;
    if (!s->file)
        return 0;
    /* Counted by reading; a file that cannot be repositioned (a pipe) is not consumed. */
    off_t here = ftello(s->file);
    if (here < 0 || fseeko(s->file, 0, SEEK_SET) != 0)
        return 0;
    int64_t n = 0;
    char chunk[8192];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, s->file)) > 0)
        n += (int64_t)got;
    // Counting left the file at its end; this returns it to where the caller was and clears the
    // end-of-file mark.
    fseeko(s->file, here, SEEK_SET);
    return n;
}

/* ---- Whole texts ---- */

char *tlstrmstrcpy(tlstrm *s)
{
    if (!s || is_file(s) || !s->buf || s->len == 0)
        return nullptr;
    return tlstrdup(s->buf);
}

// Zero bytes inside the text make strlen of the result too short; tlstrmsize gives the real
// length.
char *tlstrm2char(tlstrm *s)
{
    if (!s || is_file(s) || s->len == 0)
        return nullptr;
    return tl::dup(std::string_view(s->buf, (size_t)s->len));
}

tlstrm *tlstrmFileName2Strm(const char *path)
{
    FILE *f = tlfopen(path, "rb");
    if (!f)
        return nullptr;
    tlstrm *s = tlstrmMake(nullptr);
    char chunk[65536];
    size_t got;
    bool ok = s != nullptr;
    while (ok && (got = fread(chunk, 1, sizeof chunk, f)) > 0)
        ok = tl::strm_append(s, chunk, (int64_t)got) == 0;
    // fread also returns 0 on a read error; without this check a partly read file would pass as
    // whole.
    if (ok && ferror(f))
        ok = false;
    fclose(f);
    if (!ok) {
        tlDestroy(s);
        return nullptr;
    }
    return s;
}

char *tlstrmPrint(tlstrm *s)
{
    if (!s)
        return nullptr;
    if (!is_file(s))
        return tlstrmstrcpy(s);
    if (!s->name)
        return nullptr;
    // The file is opened a second time by name, so the stream's own position does not move and a
    // closed stream can be printed too. Output still buffered in the stream's FILE is not seen.
    tl::owned<tlstrm> whole(tlstrmFileName2Strm(s->name));
    return tlstrmstrcpy(whole.get());
}

tlstrm *tlstrmStr2Strm(const char *text)
{
    return text ? tlstrmMake2(nullptr, const_cast<char *>(text), 0) : nullptr;
}

namespace {
/* Appends to `dst` what `src` still yields, skipping carriage returns when asked. A memory
   source is copied from its buffer (so a stream merged into itself stops at its old end). */
bool copy_rest(tlstrm *dst, tlstrm *src, bool drop_cr)
{
    if (!is_file(src)) {
        // Both ends are taken before anything is appended. Merging "abc" at pos 1 into itself
        // gives "abcbc" with pos 3, so the added "bc" is still unread.
        int64_t from = src->pos, to = src->len;
        src->pos = to;
        if (from >= to)
            return true;
        if (!drop_cr) {
            std::string_view rest(src->buf + from, (size_t)(to - from));
            std::string copy(rest); /* src may be dst: its buffer can move while appending */
            return tl::strm_append(dst, copy.data(), (int64_t)copy.size()) == 0;
        }
        std::string kept;
        for (int64_t i = from; i < to; i++)
            if (src->buf[i] != '\r')
                kept.push_back(src->buf[i]);
        return tl::strm_append(dst, kept.data(), (int64_t)kept.size()) == 0;
    }
    int64_t c;
    // tlstrm_getc yields 0 to 255 here, so -1 from tlstrm_putc can only mean a failed write.
    while ((c = tlstrm_getc(src)) != -1)
        if (!(drop_cr && c == '\r') && tlstrm_putc(c, dst) == -1)
            return false;
    return true;
}
} // namespace

tlstrm *tlstrmMerge(tlstrm *dst, tlstrm *src)
{
    if (!src)
        return dst;
    if (!dst && !(dst = tlstrmMake(nullptr)))
        return nullptr;
    tl::guarded(false, [&] { return copy_rest(dst, src, false); });
    return dst;
}

tlstrm *tlstrmdos2unix(tlstrm *src)
{
    if (!src)
        return nullptr;
    tlstrm *out = tlstrmMake(nullptr);
    if (!out)
        return nullptr;
    // A partial result is destroyed, so the caller gets the whole converted text or NULL.
    if (!tl::guarded(false, [&] { return copy_rest(out, src, true); })) {
        tlDestroy(out);
        return nullptr;
    }
    return out;
}

int64_t tlstrm2File(tlstrm *s, const char *path)
{
    if (!s)
        return -1;
    FILE *f = path ? tlfopen(path, "wb") : stdout;
    if (!f)
        return -1;
    bool ok = true;
    if (!is_file(s)) {
        if (s->pos < s->len)
            ok = fwrite(s->buf + s->pos, 1, (size_t)(s->len - s->pos), f) ==
                 (size_t)(s->len - s->pos);
        // The stream counts as consumed even when writing failed; rewind it before writing the
        // text again.
        s->pos = s->len;
    } else if (s->file) {
        char chunk[65536];
        size_t got;
        while (ok && (got = fread(chunk, 1, sizeof chunk, s->file)) > 0)
            ok = fwrite(chunk, 1, got, f) == got;
    }
    if (path)
        ok = (fclose(f) == 0) && ok;
    else
        ok = (fflush(f) == 0) && ok;
    return ok ? 0 : -1;
}
