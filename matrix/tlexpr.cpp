/* Expression parsing: the number test, operator classes and precedence, delimiting of an infix
   text and the expression tree made from it. */
#include "tlexpr.h"

#include <cstring>
#include <string>
#include <string_view>

#include "tlexpr_internal.h"
#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"
#include "tltree.h"

const char tlexpr_oprchars[] = "-+/^*%&!=|><";

namespace {

const std::string_view kOprChars = tlexpr_oprchars;
/* The logical and comparison operators: the tail of the set from '&'. */
const std::string_view kLogicChars = kOprChars.substr(kOprChars.find('&'));

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_delim(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_opr(char c) { return c != '\0' && kOprChars.find(c) != std::string_view::npos; }
bool is_logic(char c) { return c != '\0' && kLogicChars.find(c) != std::string_view::npos; }
bool is_mul(char c) { return c == '*' || c == '/' || c == '%'; }
bool is_andor(char c) { return c == '&' || c == '|'; }

/* The number test on a view (see _tlexprisdigitstr). */
bool is_number(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && is_blank(s[i]))
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i >= s.size() || !is_digit(s[i]))
        return false;
    size_t end = s.size() - 1; /* last character that is not a blank; at least i */
    while (end > i && is_blank(s[end]))
        --end;
    size_t epos = std::string_view::npos, dpos = std::string_view::npos;
    for (size_t k = i; k < end; ++k) {
        char c = s[k];
        if (is_blank(c) || c == '_' || c == ':')
            return false;
        if (c == 'e' || c == 'E') {
            if (epos != std::string_view::npos)
                return false;
            epos = k;
        } else if (c == '.') {
            if (dpos != std::string_view::npos)
                return false;
            dpos = k;
        }
    }
    if (epos != std::string_view::npos) {
        if (!is_digit(s[epos - 1]))
            return false;
        size_t x = epos + 1;
        if (s[x] == '+' || s[x] == '-') {
            if (x == end)
                return false;
            ++x;
        }
        if (!is_digit(s[x]))
            return false;
    }
    if (dpos != std::string_view::npos) {
        char after = s[dpos + 1];
        if (!is_digit(s[dpos - 1]) || !(is_digit(after) || after == 'e' || after == 'E'))
            return false;
    }
    return true;
}

/* Index of the ')' closing the '(' at `open`, or npos. */
size_t closing_paren(std::string_view t, size_t open)
{
    int64_t depth = 0;
    for (size_t k = open; k < t.size(); ++k) {
        if (t[k] == '(')
            ++depth;
        else if (t[k] == ')' && --depth == 0)
            return k;
    }
    return std::string_view::npos;
}

/* Whether the '+' or '-' at t[k] (inside the range starting at `first`) is a sign. `last` is
   the last character copied so far that is not a blank (space, tab, line feed, carriage
   return), a sign or part of a quoted run. */
bool is_sign(std::string_view t, size_t first, size_t k, char last)
{
    if (k == first || is_opr(last))
        return true;
    char before = t[k - 1];
    if (before == '\'' || before == '(' || is_opr(before))
        return true;
    if (before != 'e' && before != 'E')
        return false;
    size_t start = k - 1; /* the mantissa runs back to a blank, quote, parenthesis or operator */
    while (start > 0) {
        char c = t[start - 1];
        if (is_delim(c) || c == '\'' || c == '(' || c == ')' || is_opr(c))
            break;
        --start;
    }
    return is_number(t.substr(start, k - 1 - start));
}

/* The delimited text, or false for an unmatched double quote. */
bool delimit(std::string_view t, std::string &out)
{
    size_t b = 0;
    while (b < t.size() && is_delim(t[b]))
        ++b;
    size_t e = t.size();
    while (e > b && is_delim(t[e - 1]))
        --e;
    /* [b, e) holds the non-delimiter span; first and last positions for the dropped quotes */
    const size_t qfirst = b, qlast = e ? e - 1 : 0;
    if (b < e && t[b] == '(' && closing_paren(t, b) == e - 1) {
        ++b;
        --e;
    }
    out.clear();
    out.reserve(2 * (e - b) + 2);
    out += '(';
    char last = '\0';
    for (size_t k = b; k < e; ++k) {
        char c = t[k];
        if (c == '\'' && (k == qfirst || k == qlast))
            continue;
        if (c == '"') {
            size_t close = t.find('"', k + 1);
            if (close == std::string_view::npos || close >= e)
                return false;
            out += " \"";
            out.append(t.substr(k + 1, close - k - 1));
            out += "\" ";
            k = close;
            continue;
        }
        if (is_logic(c) && k + 1 < e && is_logic(t[k + 1])) {
            out += ' ';
            out += c;
            out += t[k + 1];
            out += ' ';
            last = t[k + 1];
            ++k;
            continue;
        }
        if ((c == '+' || c == '-') && is_sign(t, b, k, last)) {
            out += c;
            continue;
        }
        if (is_opr(c)) {
            out += ' ';
            out += c;
            out += ' ';
        } else {
            out += c;
        }
        if (!is_delim(c))
            last = c;
    }
    out += ')';
    return true;
}

} // namespace

int64_t _tlexprisoprchar(int64_t c)
{
    return (c > 0 && c < 256 && is_opr(static_cast<char>(c))) ? 1 : 0;
}

int64_t _tlexprislogicchar(int64_t c)
{
    return (c > 0 && c < 256 && is_logic(static_cast<char>(c))) ? 1 : 0;
}

int64_t _tlexprisoprstr(const char *text)
{
    if (!text || !*text)
        return 0;
    for (const char *p = text; *p; ++p)
        if (!is_opr(*p))
            return 0;
    return (!is_logic(text[0]) || is_logic(text[1])) ? 1 : 0;
}

int64_t oprprec(int64_t a, int64_t b)
{
    if (a == b)
        return 0;
    const char ca = static_cast<char>(a), cb = static_cast<char>(b);
    const bool la = is_logic(ca), lb = is_logic(cb);
    if (la && !lb)
        return -1;
    if (la && lb) {
        if (is_andor(ca))
            return is_andor(cb) ? 1 : -1;
        return is_andor(cb) ? 1 : 0;
    }
    if (lb)
        return 1;
    if (ca == '^')
        return 1;
    if (cb == '^')
        return -1;
    if (is_mul(cb))
        return is_mul(ca) ? 0 : -1;
    if (cb == '+' || cb == '-')
        return is_mul(ca) ? 1 : 0;
    return 0;
}

int64_t _tlexprisdigitstr(const char *text)
{
    return (text && is_number(text)) ? 1 : 0;
}

char *_tlexprdelimit(const char *text)
{
    if (!text)
        return nullptr;
    return tl::guarded(static_cast<char *>(nullptr), [&]() -> char * {
        std::string out;
        if (!delimit(text, out))
            return nullptr;
        return tl::dup(out);
    });
}

tlTree *_tlmakeexprtree(const char *text)
{
    char *delimited = _tlexprdelimit(text);
    if (!delimited)
        return nullptr;
    tlTree *tree = tlTreeReadStr(delimited);
    tlfree(delimited);
    return tree;
}

void treecheckunarynot(tlTree *tree)
{
    (void)tree;
}
