/* The parameter-string reader: parenthesised text to a tree of strings and sub-trees. One pass
   over the characters with an explicit stack of open groups, so any depth of nesting reads
   without recursion. Every byte value is an ordinary character; only the end of the input
   ends it. */
#include <stdio.h>
#include <string.h>

#include <bitset>
#include <new>
#include <string>
#include <vector>

#include "tltree_internal.h"
#include "tlguard_cxx.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"

using namespace tltree;

namespace {

/* The quoted flag is this constant's address in a string item's second slot. */
const char kQuotedMarker[] = "quoted";

constexpr int kEnd = -1;
constexpr int kNone = -2; /* no character pending: read the next one */

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct MemSource {
    const unsigned char *p;
    size_t n;
    size_t pos = 0;
    int get() { return pos < n ? p[pos++] : kEnd; }
};

struct FileSource {
    FILE *f;
    int get()
    {
        int c = getc(f);
        return c == EOF ? kEnd : c;
    }
};

struct StreamSource {
    tlstrm *s;
    int get()
    {
        int c = tlstrm_getc(s);
        return c < 0 ? kEnd : (c & 0xff);
    }
};

using CharSet = std::bitset<256>;

CharSet charset(const char *chars)
{
    CharSet set;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(chars); *p; p++)
        set.set(*p);
    return set;
}

tlTree *new_tree()
{
    tlTree *t = tlTreeMake();
    if (!t)
        throw std::bad_alloc();
    return t;
}

void append_or_throw(tlTree *t, tlTreeItem *it)
{
    if (!it)
        throw std::bad_alloc();
    if (!attach(t, it, false)) {
        tlDestroy(it);
        throw std::bad_alloc();
    }
}

/* Reads one token starting with the non-blank c into tok. Returns the character to go on
   with: kEnd, a parenthesis that ended the token, or kNone after a blank. */
template <class Src>
int read_token(Src &src, int c, const CharSet &comment, std::string &tok)
{
    tok.clear();
    for (;; c = src.get()) {
        if (c == kEnd)
            return kEnd;
        if (is_blank(c))
            return kNone;
        if (comment.test(static_cast<size_t>(c))) {
            while ((c = src.get()) != kEnd && c != '\n')
                ;
            if (c == kEnd)
                return kEnd;
            continue;
        }
        if (c == '"') {
            while ((c = src.get()) != kEnd && c != '"')
                tok.push_back(static_cast<char>(c));
            if (c == kEnd)
                return kEnd;
            continue;
        }
        if (c == '(' || c == ')')
            return c;
        tok.push_back(static_cast<char>(c));
    }
}

/* Reads a group whose "(" was just consumed, up to its ")" or the end of the input. Throws
   std::bad_alloc when memory runs out. */
template <class Src>
tlTree *read_group(Src &src, const CharSet &comment)
{
    tl::owned<tlTree> root(new_tree());
    std::vector<tlTree *> open{root.get()};
    std::string tok;
    int c = kNone;
    while (!open.empty()) {
        if (c == kNone)
            c = src.get();
        if (c == kEnd)
            break;
        if (is_blank(c)) {
            c = kNone;
        } else if (c == '(') {
            tlTree *sub = new_tree();
            append_or_throw(open.back(), &sub->item);
            open.push_back(sub);
            c = kNone;
        } else if (c == ')') {
            open.pop_back();
            c = kNone;
        } else {
            c = read_token(src, c, comment, tok);
            if (!tok.empty()) {
                tlTreeItem *it = _tlTreeStr2Tree(tok.c_str());
                append_or_throw(open.back(), it);
                if (tok[0] == '\'')
                    _tlTreeStrSetQuoted(it);
            }
        }
    }
    return root.release();
}

/* One group: the first non-blank character must open it. */
template <class Src>
tlTree *read_one(Src &src, const char *comment) noexcept
{
    return tl::guarded(static_cast<tlTree *>(nullptr), [&]() -> tlTree * {
        int c;
        do
            c = src.get();
        while (is_blank(c));
        if (c != '(')
            return nullptr;
        return read_group(src, charset(comment));
    });
}

/* Every group up to the end (or `limit` groups when positive), each a sub-tree of one tree;
   ";" comments and stray characters between groups are skipped. */
template <class Src>
tlTree *read_many(Src &src, int64_t limit) noexcept
{
    return tl::guarded(static_cast<tlTree *>(nullptr), [&] {
        const CharSet comment = charset(";");
        tl::owned<tlTree> all;
        for (int64_t groups = 0; limit <= 0 || groups < limit;) {
            int c = src.get();
            if (c == kEnd)
                break;
            if (c == ';') {
                while ((c = src.get()) != kEnd && c != '\n')
                    ;
            } else if (c == '(') {
                tl::owned<tlTree> g(read_group(src, comment));
                if (!all)
                    all.reset(new_tree());
                append_or_throw(all.get(), &g.release()->item);
                groups++;
            }
        }
        return all.release();
    });
}

tlTree *read_text(const char *text, const char *comment)
{
    if (!text)
        return nullptr;
    MemSource src{reinterpret_cast<const unsigned char *>(text), strlen(text)};
    return read_one(src, comment);
}

} // namespace

tlTree *tlTreeReadStr(const char *text)
{
    return read_text(text, ";");
}

tlTree *tlTreeReadStrIbis(const char *text)
{
    return read_text(text, "|");
}

tlTree *tlTreeReadFile(FILE *file)
{
    if (!file)
        return nullptr;
    FileSource src{file};
    return read_one(src, ";");
}

namespace {

/* What `read` makes of the file at `path`, opened for reading and closed again; NULL when it
   cannot be opened. */
template <class Read>
tlTree *read_named_file(const char *path, Read &&read)
{
    FILE *f = path ? fopen(path, "r") : nullptr;
    if (!f)
        return nullptr;
    tlTree *t = read(f);
    fclose(f);
    return t;
}

} // namespace

tlTree *tlTreeReadFileName(const char *path)
{
    return read_named_file(path, tlTreeReadFile);
}

tlTree *tlTreeReadStrmMany(tlstrm *stream, int64_t limit)
{
    if (!stream)
        return nullptr;
    StreamSource src{stream};
    return read_many(src, limit);
}

tlTree *tlTreeReadFileMany(FILE *file, int64_t limit)
{
    if (!file)
        return nullptr;
    FileSource src{file};
    return read_many(src, limit);
}

tlTree *tlTreeReadManyFileName(const char *path)
{
    return read_named_file(path, [](FILE *f) { return tlTreeReadFileMany(f, 0); });
}

int64_t _tlTreeStrIsQuoted(void *item)
{
    tlTreeItem *it = as_kind(item, TLTREE_STR);
    return (it && it->second == kQuotedMarker) ? 1 : 0;
}

const char *_tlTreeStrSetQuoted(void *item)
{
    tlTreeItem *it = as_kind(item, TLTREE_STR);
    if (!it)
        return nullptr;
    it->second = const_cast<char *>(kQuotedMarker);
    return kQuotedMarker;
}
