/*
 * Exercises tlstrm, a character stream kept in memory or on a FILE, through appending, reading,
 * seeking, merging, text copies and file transfer. Appending goes to the end of the text while
 * reading moves a separate position, so a memory stream can be filled and then drained without a
 * rewind. Copying to a file and merging start at the read position, whereas the text copies take
 * the whole content. The tests also fix who closes the FILE behind a stream and what null or
 * closed streams return.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tltext.h"

namespace {

using Strm = tl::owned<tlstrm>;

// The bytes run from 0 to 255 in order. The tests rely on the first being zero, which makes a text
// copy of this content empty.
std::string all_bytes()
{
    std::string s;
    for (int i = 0; i < 256; i++)
        s.push_back((char)i);
    return s;
}

// Reads what the stream still yields with tlstrm_getc.
std::string drain(tlstrm *s)
{
    std::string out;
    // The result stays an int64_t until it is compared: stored in a signed char, byte 0xFF would
    // look like the end mark -1.
    for (int64_t c; (c = tlstrm_getc(s)) != -1;) {
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
        out.push_back((char)c);
    }
    return out;
}

using tltext::take;

// The process id keeps test runs that go on at the same time from sharing a file.
std::string temp_path(const char *name)
{
    return ::testing::TempDir() + "tlstrm_" + std::to_string(getpid()) + "_" + name;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Stream, EveryByteIsOrdinaryData)
{
    // Bytes 0x00 and 0xFF are data: reading ends only at the end of what was stored.
    std::string bytes = all_bytes() + all_bytes();
    Strm s(tlstrmMake(nullptr));
    // The cast matters where char is signed: 0xFF would otherwise be passed as -1.
    for (char c : bytes)
        ASSERT_EQ(tlstrm_putc((unsigned char)c, s.get()), (unsigned char)c);
    EXPECT_EQ(tlstrmsize(s.get()), (int64_t)bytes.size());
    EXPECT_EQ(drain(s.get()), bytes);
    EXPECT_EQ(tlstrm_eof(s.get()), 1);

    // The read position is at the end by now, yet the copy holds the whole content, plus a zero
    // byte behind it.
    char *whole = tlstrm2char(s.get());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::string(whole, bytes.size()), bytes);
    EXPECT_EQ(whole[bytes.size()], 0);
    tlfree(whole);
    // A text copy ends at the first zero byte, which is the very first one here.
    EXPECT_EQ(take(tlstrmstrcpy(s.get())), "");
}

TEST(Stream, GrowthKeepsEveryAppendedByte)
{
    // Single characters, texts and a sized first buffer, against a std::string model.
    for (int64_t first : {0, 3, 5, 64}) {
        // 0 selects the stream without a sized buffer; the small sizes make the buffer grow within
        // the first few appends.
        Strm s(first ? _tlstrmMake_asize(nullptr, first) : tlstrmMake(nullptr));
        ASSERT_NE(s, nullptr);
        std::string model;
        for (int i = 0; i < 3000; i++) {
            // Chunk lengths run from 0 to 89, so empty texts are appended too, the very first
            // append among them.
            if (i % 7 == 0) {
                std::string chunk(i % 90, (char)('a' + i % 26));
                tlstrm_putstr(chunk.c_str(), s.get());
                model += chunk;
            } else {
                tlstrm_putc('A' + i % 26, s.get());
                model.push_back((char)('A' + i % 26));
            }
            // After the empty first append nothing is stored, and there need not be a buffer to
            // look at.
            if (s->len) {
                ASSERT_EQ(s->buf[s->len], 0) << "text must stay terminated";
            }
        }
        EXPECT_EQ(take(tlstrmstrcpy(s.get())), model);
    }
}

// A stream without characters gives a null text, not an empty one, even if it has a buffer. On a
// null stream the failure value depends on the function: -1 for reading, seeking and telling, 0
// for tlstrm_putc and tlstrmsize, 1 for tlstrm_eof.
TEST(Stream, EmptyStreamsGiveNoText)
{
    Strm s(tlstrmMake(nullptr));
    EXPECT_EQ(tlstrmstrcpy(s.get()), nullptr);
    Strm sized(_tlstrmMake_asize(nullptr, 16)); // a buffer, but never a character stored
    EXPECT_EQ(tlstrmstrcpy(sized.get()), nullptr);
    EXPECT_EQ(tlstrm2char(s.get()), nullptr);
    EXPECT_EQ(tlstrm_getc(s.get()), -1);
    EXPECT_EQ(tlstrm_eof(s.get()), 1);
    EXPECT_EQ(tlstrmStr2Strm(nullptr), nullptr);
    EXPECT_EQ(tlstrmMake2(nullptr, nullptr, 1), nullptr);
    // NULL streams.
    EXPECT_EQ(tlstrm_getc(nullptr), -1);
    EXPECT_EQ(tlstrm_putc('a', nullptr), 0);
    EXPECT_EQ(tlstrm_eof(nullptr), 1);
    EXPECT_EQ(tlstrmSeek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(tlstrmtell(nullptr), -1);
    EXPECT_EQ(tlstrmsize(nullptr), 0);
    EXPECT_EQ(tlstrmPrint(nullptr), nullptr);
}

// Positions 0 to 9 are valid in the ten characters. SEEK_END counts backwards from the last
// character, unlike fseek: offset 0 gives 9 and offset 9 gives 0. A refused seek returns -1 and
// leaves the position at 4. The INT64 extremes would overflow if simply added to or subtracted
// from a position, and an unknown whence is refused as well.
TEST(Stream, SeekInMemory)
{
    struct Case {
        int64_t offset, whence, result, pos;
    } cases[] = {
        {0, SEEK_SET, 0, 0},   {9, SEEK_SET, 0, 9},  {10, SEEK_SET, -1, 4}, {-1, SEEK_SET, -1, 4},
        {0, SEEK_END, 0, 9},   {9, SEEK_END, 0, 0},  {10, SEEK_END, -1, 4}, {-1, SEEK_END, -1, 4},
        {2, SEEK_CUR, 0, 6},   {-4, SEEK_CUR, 0, 0}, {6, SEEK_CUR, -1, 4},  {-5, SEEK_CUR, -1, 4},
        {INT64_MAX, SEEK_CUR, -1, 4}, {INT64_MIN, SEEK_END, -1, 4}, {0, 7, -1, 4},
    };
    for (const Case &c : cases) {
        Strm s(tlstrmStr2Strm("0123456789"));
        ASSERT_EQ(tlstrmSeek(s.get(), 4, SEEK_SET), 0);
        EXPECT_EQ(tlstrmSeek(s.get(), c.offset, c.whence), c.result) << c.offset << " " << c.whence;
        EXPECT_EQ(tlstrmtell(s.get()), c.pos) << c.offset << " " << c.whence;
    }
}

// The character passed to tlstrm_ungetc is not stored: after reading a, ungetting z yields a
// again. At the start there is nothing to step back over, and -1 does not move the position, so
// getc's end result can be handed back without harm.
TEST(Stream, UngetStepsBackWithoutChangingTheText)
{
    Strm s(tlstrmStr2Strm("ab"));
    tlstrm_ungetc('x', s.get());
    EXPECT_EQ(tlstrmtell(s.get()), 0);
    EXPECT_EQ(tlstrm_getc(s.get()), 'a');
    tlstrm_ungetc('z', s.get());
    EXPECT_EQ(tlstrm_getc(s.get()), 'a');
    tlstrm_ungetc(-1, s.get());
    EXPECT_EQ(tlstrm_getc(s.get()), 'b');
    tlstrm_rewind(s.get());
    EXPECT_EQ(drain(s.get()), "ab");
    tlstrmClose(s.get());
    EXPECT_EQ(tlstrmtell(s.get()), 0);
}

TEST(Stream, MergeAndDos2Unix)
{
    Strm a(tlstrmStr2Strm("head:"));
    Strm b(tlstrmStr2Strm("xy\r\nz\r"));
    // Merging starts at the read position, so the x consumed here is missing from the result.
    tlstrm_getc(b.get());
    EXPECT_EQ(tlstrmMerge(a.get(), b.get()), a.get());
    EXPECT_EQ(take(tlstrmstrcpy(a.get())), "head:y\r\nz\r");
    EXPECT_EQ(tlstrm_eof(b.get()), 1);

    tlstrm_rewind(b.get());
    // All carriage returns go, including the lone one at the end that no newline follows.
    Strm u(tlstrmdos2unix(b.get()));
    EXPECT_EQ(take(tlstrmstrcpy(u.get())), "xy\nz");

    // A stream merged into itself copies what it held once.
    EXPECT_EQ(tlstrmMerge(u.get(), u.get()), u.get());
    EXPECT_EQ(take(tlstrmstrcpy(u.get())), "xy\nzxy\nz");

    Strm made(tlstrmMerge(nullptr, a.get()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tlstrmMerge(nullptr, nullptr), nullptr);
    EXPECT_EQ(tlstrmdos2unix(nullptr), nullptr);
}

TEST(Stream, BinaryFileRoundTrip)
{
    std::string path = temp_path("bin");
    std::string bytes = "line\r\n" + all_bytes() + "tail";
    Strm s(tlstrmMake(nullptr));
    for (char c : bytes)
        tlstrm_putc((unsigned char)c, s.get());
    // Six bytes are line\r\n, so the file starts with byte 0 of all_bytes.
    tlstrmSeek(s.get(), 6, SEEK_SET);
    EXPECT_EQ(tlstrm2File(s.get(), path.c_str()), 0);
    EXPECT_EQ(read_file(path), bytes.substr(6));

    Strm back(tlstrmFileName2Strm(path.c_str()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(drain(back.get()), bytes.substr(6));

    // A file stream counts its size by reading and keeps its position.
    Strm f(tlstrmMake3(nullptr, path.c_str(), "rb"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tlstrm_getc(f.get()), 0);
    EXPECT_EQ(tlstrm_getc(f.get()), 1);
    // Counting the size reads to the end of the file, so the position 2 has to be put back; the
    // next read must give byte 2.
    EXPECT_EQ(tlstrmsize(f.get()), (int64_t)bytes.size() - 6);
    EXPECT_EQ(tlstrmtell(f.get()), 2);
    EXPECT_EQ(tlstrm_getc(f.get()), 2);
    // Closed, it has the position of any closed stream.
    tlstrmClose(f.get());
    EXPECT_EQ(tlstrmtell(f.get()), 0);
    tlstrmOpen(f.get(), "rb");
    // The text of a named file stream is its whole file, up to the first zero byte.
    EXPECT_EQ(take(tlstrmPrint(f.get())), "");

    EXPECT_EQ(tlstrmFileName2Strm(temp_path("missing").c_str()), nullptr);
    EXPECT_EQ(tlstrmFileName2Strm(nullptr), nullptr);
    EXPECT_EQ(tlstrm2File(s.get(), "/nonexistent-dir/x"), -1);
    remove(path.c_str());
}

// A null mode means r, so a missing file is not created. Reopening with another mode goes through
// the stored name and must let earlier output reach the file first: ab and c are followed by the
// appended d.
TEST(Stream, NamedFilesOpenReopenAndRemove)
{
    std::string path = temp_path("named");
    EXPECT_EQ(tlstrmMake3(nullptr, temp_path("none").c_str(), nullptr), nullptr);
    Strm f(tlstrmMake3(nullptr, path.c_str(), "w"));
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->mode, "w");
    tlstrm_putstr("ab", f.get());
    EXPECT_EQ(tlstrm_putc('c', f.get()), 'c');
    tlstrmOpen(f.get(), "a");
    tlstrm_putstr("d", f.get());
    tlstrmOpen(f.get(), nullptr);
    EXPECT_STREQ(f->mode, "r");
    EXPECT_EQ(drain(f.get()), "abcd");
    EXPECT_EQ(take(tlstrmPrint(f.get())), "abcd");
    // Removal closes the stream's file as well as deleting it from disk.
    tlstrmRemove(f.get());
    EXPECT_EQ(f->file, nullptr);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // Without a file every operation is inert.
    EXPECT_EQ(tlstrm_getc(f.get()), -1);
    EXPECT_EQ(tlstrm_putc('x', f.get()), 0);
    EXPECT_EQ(tlstrm_eof(f.get()), 1);
}

// A stream made from the caller's FILE does not own it. Closing, reopening and destroying the
// stream must all leave the FILE usable, which the later fputs proves. The names stdout and stdin
// select the standard streams, and their direction overrides the mode asked for: stdout opened
// with r still gets w.
TEST(Stream, CallersFileAndStandardStreamsStayOpen)
{
    FILE *mine = tmpfile();
    ASSERT_NE(mine, nullptr);
    tlstrm *s = tlstrmMake2(nullptr, mine, 1);
    tlstrm_putstr("kept", s);
    tlstrmClose(s);
    tlstrmOpen(s, "r");  // a stream without a name forgets the file, never closes it
    EXPECT_EQ(s->file, nullptr);
    tlDestroy(s);
    EXPECT_EQ(fputs("!", mine) >= 0, true);
    rewind(mine);
    char buf[16] = {0};
    EXPECT_EQ(fread(buf, 1, sizeof buf - 1, mine), 5u);
    EXPECT_STREQ(buf, "kept!");
    fclose(mine);

    tlstrm *out = tlstrmMake3(nullptr, "stdout", "r");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->file, stdout);
    EXPECT_STREQ(out->mode, "w");
    tlstrmRemove(out);
    tlDestroy(out);
    // F_GETFD fails with -1 on a closed descriptor, so this shows that removing and destroying the
    // stream left stdout open.
    EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
    tlstrm *in = tlstrmMake3(nullptr, "stdin", "w");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->file, stdin);
    tlDestroy(in);
    EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
}

} // namespace
