/*
 * Checks the readers that cut a tlstrm into tokens or lines, and the functions that split, reorder
 * or wrap text. A reader hands out a text and a code: the character that ended the text, 0 if the
 * input ended it, or -1 when nothing is left. One table of inputs and expected sequences runs on
 * memory streams and again on FILE streams, which must agree. Later tests feed random bytes, a
 * huge line and a pipe, then turn to list splitting, comment moving and line wrapping.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tllist.h"
#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

namespace {

using Strm = tl::owned<tlstrm>;
using Reader = int64_t (*)(tlstrm *, char **);
using Reads = std::vector<std::pair<std::string, int64_t>>;

// Stands for a null text, so that it can't be mistaken for an empty one.
const char *kNone = "<none>";

// Every (text, code) a reader gives until the code -1, capped so that a reader that stops
// consuming input fails instead of hanging.
Reads read_all(Reader reader, tlstrm *s)
{
    Reads out;
    for (int i = 0; i < 10000; i++) {
        // A reader must set the text on each call, to null at the end; a call that left this
        // invalid pointer in place would crash here.
        char *text = (char *)1;
        int64_t code = reader(s, &text);
        out.emplace_back(text ? text : kNone, code);
        tlfree(text);
        if (code == -1)
            return out;
    }
    ADD_FAILURE() << "reader does not reach the end";
    return out;
}

// Appending by length lets the input contain zero bytes, which a C string would cut off.
Reads read_text(Reader reader, const std::string &text)
{
    Strm s(tlstrmMake(nullptr));
    tl::strm_append(s.get(), text.data(), (int64_t)text.size());
    return read_all(reader, s.get());
}

struct Case {
    Reader reader;
    const char *name;
    std::string input;
    Reads want;
};

// Blank lines are skipped and the code is the first character that ended the line. In ab\r\ncd\r\n
// that is 13 both times, because the \n left behind counts as one more empty line.
std::vector<Case> reader_cases()
{
    // The hspc readers also drop comments: $ or * starts one even inside a word, so a*b gives a,
    // unless it stands in quotes. A line that begins with a comment character is returned whole. A
    // quote left open ends with its line and does not protect the next one.
    const Reader line = tlstrmgetline, tok = tlstrmgettoken, spc = tlstrmgetspcline,
                 hspc = tlstrmgethspcline, nonempty = tlstrmgetnonemptyhspcline;
    // A + in the first column joins its line to the one before and turns into a space, so a\n+b
    // gives a b; behind a blank it is plain text. To find a + the hspc readers look past comment
    // lines. If one follows, those comments are dropped; if not, the reader goes back and the next
    // call returns them.
    return {
        {line, "line", "ab\n\ncd", {{"ab", 10}, {"cd", 0}, {kNone, -1}}},
        {line, "line crlf", "ab\r\ncd\r\n", {{"ab", 13}, {"cd", 13}, {kNone, -1}}},
        {line, "line cr only", "a\rb\rc", {{"a", 13}, {"b", 13}, {"c", 0}, {kNone, -1}}},
        {line, "line empty", "", {{kNone, -1}}},
        {line, "line only ends", "\n\r\n", {{kNone, -1}}},
        {line, "line 0xff", "a\xff" "b\n\xff", {{"a\xff" "b", 10}, {"\xff", 0}, {kNone, -1}}},
        {tok, "token", "  x\ty ", {{"x", 9}, {"y", 32}, {kNone, -1}}},
        {spc, "spc", "a\n+b\nc", {{"a b", 10}, {"c", 0}, {kNone, -1}}},
        {spc, "spc plus inside", "a\n +b", {{"a", 10}, {" +b", 0}, {kNone, -1}}},
        {spc, "spc comments are text", "a\n*x\n+b", {{"a", 10}, {"*x b", 0}, {kNone, -1}}},
        {hspc, "inline comment", "R1 a b $ note\n", {{"R1 a b ", 10}, {kNone, -1}}},
        {hspc, "comment line whole", "* title $x\n", {{"* title $x", 10}, {kNone, -1}}},
        {hspc, "join over comment", "M1 d g\n* remark\n+ s b\n", {{"M1 d g  s b", 10}, {kNone, -1}}},
        {hspc, "comment read again", "C1 a b\n* remark\nR2 c d\n",
         {{"C1 a b", 10}, {"* remark", 10}, {"R2 c d", 10}, {kNone, -1}}},
        {hspc, "two comments then more", "C1\n* r1\n$ r2\n+x\n* r3\nR2",
         {{"C1 x", 10}, {"* r3", 10}, {"R2", 0}, {kNone, -1}}},
        {hspc, "end without line end", "r 1 $ c", {{"r 1 ", 0}, {kNone, -1}}},
        {hspc, "quotes protect", "x 'a$b*c' y $z\n", {{"x 'a$b*c' y ", 10}, {kNone, -1}}},
        {hspc, "unterminated quote", "x 'a $b\nnext $c",
         {{"x 'a $b", 10}, {"next ", 0}, {kNone, -1}}},
        {hspc, "continued comment line counts comments again", "* t\n+ a $b\nc",
         {{"* t  a ", 10}, {"c", 0}, {kNone, -1}}},
        {hspc, "crlf continuation", "a\r\n+b\r\n", {{"a b", 13}, {kNone, -1}}},
        {hspc, "only in-line comment", "$$\n", {{"$$", 10}, {kNone, -1}}},
        {hspc, "comment at start of token", "a*b\n", {{"a", 10}, {kNone, -1}}},
        {nonempty, "skips blank lines", "  \t\n\n x\n", {{" x", 10}, {kNone, -1}}},
        {nonempty, "blank to the end", "  \n\t", {{kNone, -1}}},
    };
}

TEST(Tokens, ReaderSequences)
{
    for (const Case &c : reader_cases())
        EXPECT_EQ(read_text(c.reader, c.input), c.want) << c.name;
}

TEST(Tokens, FileStreamsReadAlike)
{
    // Continuations go back to skipped comment lines through the file position too.
    for (const Case &c : reader_cases()) {
        FILE *f = tmpfile();
        ASSERT_NE(f, nullptr);
        fwrite(c.input.data(), 1, c.input.size(), f);
        // Writing left the position at the end of the file; reading has to begin at the start.
        rewind(f);
        Strm s(tlstrmMake2(nullptr, f, 1));
        EXPECT_EQ(read_all(c.reader, s.get()), c.want) << c.name;
        // The file is closed before s is destroyed, which works because a stream made by
        // tlstrmMake2 leaves the caller's file alone.
        fclose(f);
    }
}

// After C1 the reader looks past the comment line for a continuation, and a pipe can't seek back
// to it. What comes between the first line and the end is therefore left open; the test asks for a
// correct first line and for an end.
TEST(Tokens, PipeCannotGoBackButEnds)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char text[] = "C1\n* r\nR2\n";
    ASSERT_EQ(write(fds[1], text, sizeof text - 1), (ssize_t)(sizeof text - 1));
    // Without closing the write end, the reader would wait for more input instead of seeing the
    // end.
    close(fds[1]);
    FILE *f = fdopen(fds[0], "r");
    Strm s(tlstrmMake2(nullptr, f, 1));
    Reads got = read_all(tlstrmgethspcline, s.get());
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front(), std::make_pair(std::string("C1"), (int64_t)10));
    EXPECT_EQ(got.back().second, -1);
    fclose(f);
}

// A null stream gives the code 0, not -1, so a loop that waits for -1 must not be started on one.
TEST(Tokens, NullStream)
{
    for (Reader r : {tlstrmgettoken, tlstrmgetline, tlstrmgetspcline, tlstrmgethspcline,
                     tlstrmgetnonemptyhspcline}) {
        char *text = (char *)1;
        EXPECT_EQ(r(nullptr, &text), 0);
        EXPECT_EQ(text, nullptr);
    }
    int64_t last = 5;
    EXPECT_EQ(_tlstrmgettokenstrm(nullptr, &last, " ", nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(tlstrmgetline(nullptr, nullptr), 0);
}

// The comment character # drops text up to the next delimiter: a#b gives a, ended by the space.
// Inside quotes it is ordinary, and the quote marks stay in the token. The trailing #x yields no
// token of its own, so the quoted one already ends with code 0.
TEST(Tokens, GeneralReader)
{
    Strm s(tlstrmStr2Strm("a#b c \"q#r\"#x"));
    int64_t last = 0;
    char *t = _tlstrmgettoken(s.get(), &last, " ", nullptr, nullptr, "#", "\"");
    EXPECT_STREQ(t, "a");
    EXPECT_EQ(last, ' ');
    tlfree(t);
    t = _tlstrmgettoken(s.get(), &last, " ", nullptr, nullptr, "#", "\"");
    EXPECT_STREQ(t, "c");
    tlfree(t);
    t = _tlstrmgettoken(s.get(), &last, " ", nullptr, nullptr, "#", "\"");
    EXPECT_STREQ(t, "\"q#r\"");
    EXPECT_EQ(last, 0);
    tlfree(t);
    EXPECT_EQ(_tlstrmgettoken(s.get(), &last, " ", nullptr, nullptr, "#", "\""), nullptr);
    EXPECT_EQ(last, -1);
    // Without delimiters the whole input is one token; the stream form keeps zero bytes.
    const char bytes[] = "a\0\xff\n";
    Strm b(tlstrmMake(nullptr));
    tl::strm_append(b.get(), bytes, 4);
    Strm tok(_tlstrmgettokenstrm(b.get(), &last, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(tok, nullptr);
    // The token's len counts its terminator: four bytes were stored and five are compared.
    EXPECT_EQ(std::string(tok->buf, (size_t)tok->len), std::string(bytes, 5));
    EXPECT_EQ(last, 0);
}

TEST(Tokens, ArbitraryBytesAreReadExactly)
{
    // Lines of random bytes, joined, are the input without its line ends; every reader ends.
    std::mt19937 gen(3);
    for (int round = 0; round < 20; round++) {
        std::string input(1 + gen() % 5000, 0);
        // A quarter of the bytes come from the ten characters that the readers treat specially or
        // could trip over, zero and 0xFF among them; the rest are uniform.
        for (char &c : input)
            c = (char)(gen() % 4 == 0 ? "\n\r+*$' \t\0\xff"[gen() % 10] : gen() % 256);
        Strm s(tlstrmMake(nullptr));
        tl::strm_append(s.get(), input.data(), (int64_t)input.size());
        std::string joined;
        // A line can be null at the end, and len - 1 leaves out the terminator counted in the
        // token.
        for (int64_t last = 0; last != -1;) {
            Strm line(_tlstrmgettokenstrm(s.get(), &last, "\n\r", nullptr, nullptr, nullptr,
                                          nullptr));
            if (line)
                joined.append(line->buf, (size_t)line->len - 1);
        }
        std::string expect;
        for (char c : input)
            if (c != '\n' && c != '\r')
                expect.push_back(c);
        EXPECT_EQ(joined, expect);
        for (Reader r : {tlstrmgettoken, tlstrmgetspcline, tlstrmgethspcline,
                         tlstrmgetnonemptyhspcline}) {
            tlstrm_rewind(s.get());
            Reads got = read_all(r, s.get());
            // A read that returns text uses up at least one byte, so there can be no more reads
            // than bytes, plus the final one that returns -1.
            EXPECT_LE(got.size(), input.size() + 1);
        }
    }
}

// Twenty million characters in one line show that length is not limited by a fixed buffer. The y
// behind the line end makes sure that the reader stops there with code 10.
TEST(Tokens, EnormousLine)
{
    std::string big(20 * 1000 * 1000, 'x');
    Strm s(tlstrmStr2Strm((big + "\ny").c_str()));
    char *text = nullptr;
    EXPECT_EQ(tlstrmgethspcline(s.get(), &text), 10);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strlen(text), big.size());
    tlfree(text);
}

// The list holds char pointers; copying them into strings lets the result outlive the list and the
// text.
std::vector<std::string> strings_of(tlList *list)
{
    std::vector<std::string> out;
    tlListHandle *h = nullptr;
    for (void *o = tlListFirst(list, &h); o; o = tlListNext(&h))
        out.push_back(static_cast<char *>(o));
    return out;
}

// The text is cut by writing terminators into it, so it must be a writable array that lives as
// long as the tokens are used. Runs of delimiters count as one, so 1,,2, gives two tokens and no
// empty ones. Text made of blanks alone gives a null list.
TEST(Tokens, SplitInPlace)
{
    char text[] = "  a b\t\tc  ";
    tl::owned<tlList> list(tlstrmtokenslist(text, nullptr));
    EXPECT_EQ(strings_of(list.get()), (std::vector<std::string>{"a", "b", "c"}));
    // The pointers are into the caller's text.
    EXPECT_EQ(tlListFirst(list.get(), nullptr), nullptr);
    tlListHandle *h = nullptr;
    // The first token starts behind the two leading blanks, at text + 2.
    EXPECT_EQ(tlListFirst(list.get(), &h), text + 2);
    char csv[] = "1,,2,";
    tl::owned<tlList> l2(tlstrmtokenslist(csv, ","));
    EXPECT_EQ(strings_of(l2.get()), (std::vector<std::string>{"1", "2"}));
    char blank[] = " \t\n";
    EXPECT_EQ(tlstrmtokenslist(blank, nullptr), nullptr);
    EXPECT_EQ(tlstrmtokenslist(nullptr, nullptr), nullptr);
}

// The text is const here, so the tokens are copies. Quote marks stay in the token and a closing
// quote ends it: x"y z"w gives x"y z" and w. An unclosed quote runs to the end of the text, and
// with null quote characters a quote is an ordinary character.
TEST(Tokens, SplitWithQuotes)
{
    struct QCase {
        const char *text, *delim, *quote;
        std::vector<std::string> want;
    } cases[] = {
        {"a \"b c\" d", nullptr, "\"", {"a", "\"b c\"", "d"}},
        {"x\"y z\"w", nullptr, "\"", {"x\"y z\"", "w"}},
        {"a \"b c", nullptr, "\"", {"a", "\"b c"}},
        {"a 'b c' d", nullptr, nullptr, {"a", "'b", "c'", "d"}},
        {"k='1;2';n", ";", "'", {"k='1;2'", "n"}},
    };
    for (const QCase &c : cases) {
        tl::owned<tlList> list(tlstrmtokenslistquote(c.text, c.delim, c.quote));
        EXPECT_EQ(strings_of(list.get()), c.want) << c.text;
    }
    EXPECT_EQ(tlstrmtokenslistquote("   ", nullptr, "\""), nullptr);
    EXPECT_EQ(tlstrmtokenslistquote(nullptr, nullptr, "\""), nullptr);
}

// Builds the string from len, so zero bytes survive.
std::string stream_text(tlstrm *s)
{
    char *t = tlstrm2char(s);
    std::string out = t ? std::string(t, (size_t)s->len) : kNone;
    tlfree(t);
    return out;
}

// Comments found between a line and its continuations are held back and written after the last
// continuation, in their old order: c1 and c2 land just before R2. Comments elsewhere keep their
// place and blank lines are dropped. Unlike in the readers above, a + behind leading blanks still
// continues the line. Null arguments select + and *; the second call passes its own sets.
TEST(Tokens, CommentsMoveBehindContinuations)
{
    Strm in(tlstrmStr2Strm("* head\nM1 a\n* c1\n  + b\n* c2\n+ c\nR2 x\n\n* tail\n"));
    Strm out(_tlstrmstripcommentfromcontinuationchar(in.get(), nullptr, nullptr));
    EXPECT_EQ(stream_text(out.get()), "* head\nM1 a\n  + b\n+ c\n* c1\n* c2\nR2 x\n* tail\n");
    Strm in2(tlstrmStr2Strm("a\n#n\n&b\n"));
    Strm out2(_tlstrmstripcommentfromcontinuationchar(in2.get(), "&x", "#"));
    EXPECT_EQ(stream_text(out2.get()), "a\n&b\n#n\n");
    EXPECT_EQ(_tlstrmstripcommentfromcontinuationchar(nullptr, nullptr, nullptr), nullptr);
}

// A line is broken after the token that brings it to the width, so it may run over: with width 10,
// a1 b2 c3 is still short and d4 is added before the break. Pairs around = are closed up and never
// split, and a quoted text counts as one token. A line that starts with a keep character is copied
// whole, and from a rest character on nothing is broken.
TEST(Tokens, WrapLines)
{
    struct WCase {
        const char *in;
        int64_t width;
        const char *keep, *rest;
        const char *want;
    } cases[] = {
        {"short\n", 10, nullptr, nullptr, "short\n"},
        {"a1 b2 c3 d4 e5 f6\n", 10, nullptr, nullptr, "a1 b2 c3 d4 \n+ e5 f6 \n"},
        {"name = value x=1 long_token_here", 5, nullptr, nullptr,
         "name=value \n+ x=1\n+ long_token_here \n"},
        {"alpha beta= gamma delta", 5, nullptr, nullptr, "alpha \n+ beta=gamma\n+ delta \n"},
        {"alpha beta =gamma delta", 8, nullptr, nullptr, "alpha beta=gamma \n+ delta \n"},
        {"xxxxxxxxxxx a=", 3, nullptr, nullptr, "xxxxxxxxxxx \n+ a=\n"},
        {"longtoken p =", 3, nullptr, nullptr, "longtoken \n+ p =\n"},
        {"*a very long comment line", 5, "*", nullptr, "*a very long comment line\n"},
        {"aa bb cc $dd ee ff gg", 5, nullptr, "$", "aa bb \n+ cc $dd ee ff gg \n"},
        {"aa \"b c d e\" f", 3, nullptr, nullptr, "aa \n+ \"b c d e\" \n+ f \n"},
    };
    for (const WCase &c : cases) {
        Strm in(tlstrmStr2Strm(c.in));
        Strm out(_tlstrm2contcharbrokenlinestrm(in.get(), "+", c.width, c.keep, c.rest, nullptr));
        EXPECT_EQ(stream_text(out.get()), c.want) << c.in;
    }
    // A null continuation text, a width of 0 and a null input are each refused with a null result.
    Strm in(tlstrmStr2Strm("a b c"));
    EXPECT_EQ(_tlstrm2contcharbrokenlinestrm(in.get(), nullptr, 5, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(_tlstrm2contcharbrokenlinestrm(in.get(), "+", 0, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(_tlstrm2contcharbrokenlinestrm(nullptr, "+", 5, nullptr, nullptr, nullptr),
              nullptr);
}

} // namespace
