/* Token and line readers: one reader configured by five character sets, its fixed
   configurations, token splitters into lists, and two netlist line utilities. */
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "tlguard_cxx.h"
#include "tllist.h"
#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

namespace {

const char *const kBlanks = " \t\n\r";

/* A character set given as a zero-terminated string (NULL: empty). */
class CharSet {
public:
    explicit CharSet(const char *chars)
    {
        if (!chars)
            return;
        for (; *chars; chars++) {
            has_[(unsigned char)*chars] = true;
            empty_ = false;
        }
    }
    bool operator()(int64_t c) const { return c >= 0 && c < 256 && has_[c]; }
    bool empty() const { return empty_; }

private:
    bool has_[256] = {};
    bool empty_ = true;
};

struct ReaderSets {
    CharSet delim, cont, commentline, comment, quote;
};

/* Skips to the next delimiter (or the end) and returns it. */
int64_t skip_to_delim(tlstrm *s, const CharSet &delim)
{
    int64_t c;
    do
        c = tlstrm_getc(s);
    while (c != -1 && !delim(c));
    return c;
}

int64_t skip_delims(tlstrm *s, const CharSet &delim, int64_t c)
{
    while (delim(c))
        c = tlstrm_getc(s);
    return c;
}

/* Reads one token into `tok`. Returns the delimiter that ended it, 0 when the input ended after
   the token began, -1 when the input ended before any character of a token. */
int64_t read_token(tlstrm *s, const ReaderSets &k, std::string &tok)
{
    int64_t c = skip_delims(s, k.delim, tlstrm_getc(s));
    if (c == -1)
        return -1;
    bool comment_line = k.commentline(c);
    bool in_quote = false;
    for (;;) {
        if (c == -1)
            return 0;
        if (k.quote(c)) {
            in_quote = !in_quote;
            tok.push_back((char)c);
            c = tlstrm_getc(s);
            continue;
        }
        if (!in_quote && !comment_line && k.comment(c)) {
            c = skip_to_delim(s, k.delim);
            if (c == -1)
                return 0;
        }
        if (!k.delim(c)) {
            tok.push_back((char)c);
            c = tlstrm_getc(s);
            continue;
        }
        if (k.cont.empty())
            return c;
        /* Look past the line end for a continuation line, skipping comment lines on the way.
           A stream that cannot seek back (a pipe) loses the skipped comment lines. */
        int64_t ended = c, mark = -1;
        int64_t next = skip_delims(s, k.delim, tlstrm_getc(s));
        while (k.commentline(next)) {
            if (mark == -1)
                mark = tlstrmtell(s) - 1;
            next = skip_delims(s, k.delim, skip_to_delim(s, k.delim));
        }
        if (!k.cont(next)) {
            if (mark >= 0)
                tlstrmSeek(s, mark, SEEK_SET);
            else
                tlstrm_ungetc(next, s);
            return ended;
        }
        if (!tok.empty())
            tok.push_back(' ');
        comment_line = false;
        c = tlstrm_getc(s);
    }
}

/* Runs the reader; `tok` holds the token's characters (empty when none was stored). */
int64_t read_into(tlstrm *s, const ReaderSets &k, std::string &tok, bool &failed)
{
    failed = false;
    if (!s)
        return 0;
    int64_t c = -1;
    if (!tl::guarded([&] { c = read_token(s, k, tok); })) {
        failed = true;
        tok.clear();
        return -1;
    }
    return c;
}

int64_t fixed_reader(tlstrm *s, char **text, const ReaderSets &k)
{
    if (text)
        *text = nullptr;
    std::string tok;
    bool failed;
    int64_t code = read_into(s, k, tok, failed);
    if (text && !tok.empty())
        *text = tl::dup(tok);
    return code;
}

const ReaderSets &token_sets()
{
    static const ReaderSets k{CharSet(kBlanks), CharSet(nullptr), CharSet(nullptr),
                              CharSet(nullptr), CharSet(nullptr)};
    return k;
}
const ReaderSets &line_sets()
{
    static const ReaderSets k{CharSet("\n\r"), CharSet(nullptr), CharSet(nullptr),
                              CharSet(nullptr), CharSet(nullptr)};
    return k;
}
const ReaderSets &spcline_sets()
{
    static const ReaderSets k{CharSet("\n\r"), CharSet("+"), CharSet(nullptr), CharSet(nullptr),
                              CharSet(nullptr)};
    return k;
}
const ReaderSets &hspcline_sets()
{
    static const ReaderSets k{CharSet("\n\r"), CharSet("+"), CharSet("*$"), CharSet("$*"),
                              CharSet("'")};
    return k;
}

/* Appends `piece` to the list of owned strings; false when memory runs out. */
bool append_copy(tlList **list, std::string_view piece)
{
    char *copy = tl::dup(piece);
    if (copy && _tlListHandleAppend(list, copy, 0, tlfree))
        return true;
    tlfree(copy);
    return false;
}

/* Lines of the stream as the plain line reader gives them. */
std::vector<std::string> read_lines(tlstrm *s)
{
    std::vector<std::string> lines;
    std::string line;
    while (tl::strm_line(s, line))
        lines.push_back(line);
    return lines;
}

tlstrm *text_to_stream(const std::string &text)
{
    tlstrm *out = tlstrmMake(nullptr);
    if (out && tl::strm_append(out, text.data(), (int64_t)text.size()) < 0) {
        tlDestroy(out);
        return nullptr;
    }
    return out;
}

/* One line wrapped into continuation lines of about `width` characters (see below). */
void wrap_line(std::string &out, const std::string &line, const std::string &prefix,
               int64_t width, char rest, char quote)
{
    char quotes[2] = {quote, 0};
    std::vector<std::string_view> t = tl::split_tokens(line, kBlanks, quotes);
    size_t n = t.size();
    int64_t count = 0;
    for (size_t i = 0; i < n;) {
        if (count >= width) {
            out += '\n';
            out += prefix;
            out += ' ';
            count = 0;
        }
        std::string_view tok = t[i];
        if (tok.back() == '=') {
            /* "name=" and its value stay together at the end of the output line. */
            out += tok;
            if (i + 1 < n)
                out += t[i + 1];
            i += 2;
            count = width;
        } else if (tok.find('=') != std::string_view::npos && tok[0] != '=') {
            out += tok;
            i += 1;
            count = width;
        } else if (i + 1 < n && t[i + 1][0] == '=' && !(t[i + 1] == "=" && i + 2 == n)) {
            out += tok;
            out += t[i + 1];
            if (t[i + 1] == "=") {
                out += t[i + 2];
                i += 3;
            } else {
                i += 2;
            }
            out += ' ';
            count = width;
        } else {
            out += tok;
            out += ' ';
            count += (int64_t)tok.size() + 1;
            i += 1;
            if (rest && tok[0] == rest) {
                for (; i < n; i++) {
                    out += t[i];
                    out += ' ';
                }
            }
        }
    }
    out += '\n';
}

} // namespace

namespace tl {

bool strm_line(tlstrm *s, std::string &line, bool netlist)
{
    const ReaderSets &k = netlist ? hspcline_sets() : line_sets();
    line.clear();
    for (;;) {
        bool failed;
        const int64_t code = read_into(s, k, line, failed);
        if (failed)
            throw std::bad_alloc();
        if (!line.empty())
            return true;
        if (code <= 0)
            return false;
    }
}

/* Splits `text` at runs of delimiters (NULL: blanks). A character of `quote` opens a group
   that runs to the next quote character, delimiters included; the token ends right after the
   closing quote, or at the end of the text when the quote is never closed. */
std::vector<std::string_view> split_tokens(std::string_view text, const char *delimiters,
                                           const char *quote)
{
    CharSet delim(delimiters ? delimiters : kBlanks), q(quote);
    std::vector<std::string_view> out;
    size_t i = 0, n = text.size();
    while (i < n) {
        while (i < n && delim((unsigned char)text[i]))
            i++;
        if (i == n)
            break;
        size_t start = i;
        while (i < n && !delim((unsigned char)text[i])) {
            if (q((unsigned char)text[i])) {
                i++;
                while (i < n && !q((unsigned char)text[i]))
                    i++;
                if (i < n)
                    i++;
                break;
            }
            i++;
        }
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

} // namespace tl

tlstrm *_tlstrmgettokenstrm(tlstrm *s, int64_t *last, const char *delimiters,
                            const char *continuation, const char *commentline,
                            const char *comment, const char *quote)
{
    ReaderSets k{CharSet(delimiters), CharSet(continuation), CharSet(commentline),
                 CharSet(comment), CharSet(quote)};
    std::string tok;
    bool failed;
    int64_t code = read_into(s, k, tok, failed);
    if (last)
        *last = code;
    if (tok.empty())
        return nullptr;
    tlstrm *out = tlstrmMake(nullptr);
    if (!out || tl::strm_append(out, tok.c_str(), (int64_t)tok.size() + 1) < 0) {
        tlDestroy(out);
        return nullptr;
    }
    return out;
}

char *_tlstrmgettoken(tlstrm *s, int64_t *last, const char *delimiters, const char *continuation,
                      const char *commentline, const char *comment, const char *quote)
{
    tl::owned<tlstrm> token(
        _tlstrmgettokenstrm(s, last, delimiters, continuation, commentline, comment, quote));
    return token ? tl::dup(std::string_view(token->buf, (size_t)token->len - 1)) : nullptr;
}

int64_t tlstrmgettoken(tlstrm *s, char **text)
{
    return fixed_reader(s, text, token_sets());
}

int64_t tlstrmgetline(tlstrm *s, char **text)
{
    return fixed_reader(s, text, line_sets());
}

int64_t tlstrmgetspcline(tlstrm *s, char **text)
{
    return fixed_reader(s, text, spcline_sets());
}

int64_t tlstrmgethspcline(tlstrm *s, char **text)
{
    return fixed_reader(s, text, hspcline_sets());
}

int64_t tlstrmgetnonemptyhspcline(tlstrm *s, char **text)
{
    if (text)
        *text = nullptr;
    if (!s)
        return 0;
    for (;;) {
        char *line = nullptr;
        int64_t code = tlstrmgethspcline(s, &line);
        if (line && line[strspn(line, kBlanks)] != 0) {
            if (text)
                *text = line;
            else
                tlfree(line);
            return code;
        }
        tlfree(line);
        if (code == -1)
            return code;
    }
}

tlList *tlstrmtokenslist(char *text, const char *delimiters)
{
    return tl::collect_tokens<tlList>(text, delimiters, nullptr,
                                      [](tlList **list, std::string_view tok) {
                                          char *start = const_cast<char *>(tok.data());
                                          start[tok.size()] = 0; /* the delimiter after it */
                                          return _tlListHandleAppend(list, start, 0, nullptr) !=
                                                 nullptr;
                                      });
}

tlList *tlstrmtokenslistquote(const char *text, const char *delimiters, const char *quote)
{
    return tl::collect_tokens<tlList>(text, delimiters, quote, append_copy);
}

tlstrm *_tlstrmstripcommentfromcontinuationchar(tlstrm *s, const char *continuation,
                                                const char *comment)
{
    if (!s)
        return nullptr;
    char cont = (continuation && *continuation) ? continuation[0] : '+';
    char note = (comment && *comment) ? comment[0] : '*';
    return tl::guarded(static_cast<tlstrm *>(nullptr), [&] {
        std::string out;
        std::string held;
        bool holding = false;
        std::vector<std::string> pending_cont, pending_note;
        auto flush = [&]() {
            if (holding)
                out += held + '\n';
            for (const std::string &l : pending_cont)
                out += l + '\n';
            for (const std::string &l : pending_note)
                out += l + '\n';
            holding = false;
            pending_cont.clear();
            pending_note.clear();
        };
        for (std::string &line : read_lines(s)) {
            size_t lead = line.find_first_not_of(" \t");
            char first = lead == std::string::npos ? 0 : line[lead];
            if (first == cont) {
                pending_cont.push_back(std::move(line));
            } else if (first == note) {
                pending_note.push_back(std::move(line));
            } else {
                flush();
                held = std::move(line);
                holding = true;
            }
        }
        flush();
        return text_to_stream(out);
    });
}

tlstrm *_tlstrm2contcharbrokenlinestrm(tlstrm *s, const char *prefix, int64_t width,
                                       const char *keep, const char *rest, const char *quote)
{
    if (!s || !prefix || width <= 0)
        return nullptr;
    char keep_c = keep ? keep[0] : 0, rest_c = rest ? rest[0] : 0;
    char quote_c = (quote && *quote) ? quote[0] : '"';
    return tl::guarded(static_cast<tlstrm *>(nullptr), [&] {
        std::string out, pre(prefix);
        for (const std::string &line : read_lines(s)) {
            if ((int64_t)line.size() <= width || (keep_c && line[0] == keep_c))
                out += line + '\n';
            else
                wrap_line(out, line, pre, width, rest_c, quote_c);
        }
        return text_to_stream(out);
    });
}
