/*
 * Exercises an enciphering library from its single 8-byte-block pass up to whole enciphered files.
 * The helpers turn byte vectors and strings into owned memory streams and back, so results are
 * compared as plain containers. The tests build on one another: published vectors fix one pass, a
 * text key is shown to be a chain of such passes, and the file tests then check layout, round
 * trips, refusals and messages. The last two tests read stored files, first through the library
 * and then through a Python reading of the layout that shares only the key block with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tlcrypt.h"
#include "tlcrypt_internal.h"
#include "pyoracle.h"
#include "pyxtea.h"
#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

namespace {

using Strm = tl::owned<tlstrm>;
using Bytes = std::vector<uint8_t>;

Strm stream_of(const Bytes &b)
{
    Strm s(tlstrmMake(nullptr));
    // An empty vector's data() may be null, so the append is skipped and the stream simply stays
    // empty.
    if (!b.empty())
        tl::strm_append(s.get(), reinterpret_cast<const char *>(b.data()),
                        static_cast<int64_t>(b.size()));
    return s;
}

Strm stream_of(const std::string &text)
{
    // The length comes from the string's iterators, so zero bytes inside the text are kept.
    return stream_of(Bytes(text.begin(), text.end()));
}

// Every byte of a memory stream.
Bytes bytes_of(tlstrm *s)
{
    // Copies from the start of the buffer whatever the read position, and the copy outlives the
    // stream.
    return Bytes(s->buf, s->buf + s->len);
}

std::string text_of(tlstrm *s)
{
    return std::string(s->buf, s->buf + s->len);
}

// Plaintexts of every length up to 40, with zero and high bytes.
Bytes plaintext(size_t n)
{
    Bytes b(n);
    // The cast wraps at 256: i = 6 gives 233, i = 7 gives 270 - 256 = 14. As 37 is odd, no value
    // repeats within 256 bytes, so swapped or shifted blocks show up. A shorter result is a prefix
    // of a longer one.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 37 + 11);
    return b;
}

uint64_t roundup8(uint64_t n)
{
    // 0 stays 0, 1 and 8 give 8, and 9 gives 16.
    return (n + 7) / 8 * 8;
}

// A message holder released at scope end.
struct Msg {
    // Starts null because the library extends whatever text it finds here; a text still null after
    // a call means that nothing was reported.
    char *text = nullptr;
    ~Msg() { tlfree(text); }
    std::string str() const { return text ? text : ""; }
};

void put_le32(uint8_t *p, uint32_t w)
{
    // Shifting makes the order independent of the host: 0xdee9d4d8 is stored as d8 d4 e9 de.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(w >> (8 * i));
}

TEST(Cipher, OnePassMatchesPublishedXteaVectorsWordsLittleEndian)
{
    struct Vector {
        uint32_t key[4], plain[2], cipher[2];
    } vectors[] = {
        {{0, 0, 0, 0}, {0, 0}, {0xdee9d4d8, 0xf7131ed9}},
        {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f},
         {0x41424344, 0x45464748},
         {0x497df3d0, 0x72612cb5}},
    };
    for (const Vector &v : vectors) {
        uint8_t key[16], plain[8], cipher[8];
        for (int i = 0; i < 4; ++i)
            put_le32(key + 4 * i, v.key[i]);
        put_le32(plain, v.plain[0]);
        put_le32(plain + 4, v.plain[1]);
        put_le32(cipher, v.cipher[0]);
        put_le32(cipher + 4, v.cipher[1]);
        Strm in = stream_of(Bytes(plain, plain + 8));
        // A last argument of 1 enciphers and 0 deciphers; both directions take the same key bytes.
        Strm enc(_tlteacrypt(in.get(), key, 1));
        ASSERT_TRUE(enc);
        EXPECT_EQ(bytes_of(enc.get()), Bytes(cipher, cipher + 8));
        Strm dec(_tlteacrypt(enc.get(), key, 0));
        ASSERT_TRUE(dec);
        EXPECT_EQ(bytes_of(dec.get()), Bytes(plain, plain + 8));
    }
    // A partial last block is zero-padded; an empty rest gives an empty stream.
    const uint8_t zero[16] = {0};
    Strm three = stream_of(Bytes{0, 0, 0});
    Strm padded(_tlteacrypt(three.get(), zero, 1));
    // Three zero bytes pad out to the first vector's plaintext, so these are its cipher words,
    // 0xdee9d4d8 and 0xf7131ed9, lowest byte first.
    EXPECT_EQ(bytes_of(padded.get()), (Bytes{0xd8, 0xd4, 0xe9, 0xde, 0xd9, 0x1e, 0x13, 0xf7}));
    Strm empty = stream_of(Bytes{});
    Strm none(_tlteacrypt(empty.get(), zero, 1));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->len, 0);
    // A null stream or key gives null, unlike the empty input above, which gives a real stream of
    // length 0.
    EXPECT_EQ(_tlteacrypt(nullptr, zero, 1), nullptr);
    EXPECT_EQ(_tlteacrypt(empty.get(), nullptr, 1), nullptr);
}

TEST(Cipher, KeyTextOfTwentyCharactersMakesTwoPasses)
{
    const std::string key = "abcdefghijklmnopqrst"; // 21 bytes with its zero: two keys
    const std::string text = "The quick brown fox jumps over the lazy dog";
    Strm in = stream_of(text);
    Strm enc(tlcrypt(in.get(), key.c_str(), 1));
    ASSERT_TRUE(enc);
    // The same as one pass with bytes 0-15, then one with bytes 16-20 zero-padded.
    uint8_t k1[16], k2[16] = {0};
    memcpy(k1, key.data(), 16);
    // Only the four remaining characters are copied; the key's terminating zero and the 11 padding
    // bytes are the zeros already in k2.
    memcpy(k2, key.data() + 16, 4);
    Strm in2 = stream_of(text);
    Strm p1(_tlteacrypt(in2.get(), k1, 1));
    // The second pass works on the output of the first, so deciphering has to undo the passes in
    // the opposite order.
    Strm p2(_tlteacrypt(p1.get(), k2, 1));
    EXPECT_EQ(bytes_of(enc.get()), bytes_of(p2.get()));

    Strm dec(tlcrypt(enc.get(), key.c_str(), 0));
    ASSERT_TRUE(dec);
    std::string expect = text;
    // This form stores no length, so the padding remains after deciphering: 43 characters come
    // back as 48 bytes, the last five zero.
    expect.resize(roundup8(text.size()), '\0');
    EXPECT_EQ(text_of(dec.get()), expect);
    EXPECT_EQ(tlcrypt(in.get(), nullptr, 1), nullptr);
}

TEST(CipherFile, LayoutAndRoundTripOfTheGeneralForm)
{
    for (size_t size = 0; size <= 40; ++size) {
        for (int64_t keylen = 1; keylen <= 40; ++keylen) {
            // The buffer holds three nonzero bytes beyond keylen, so code that took more than
            // keylen bytes would not be reading padding zeros.
            const Bytes plain = plaintext(size), key = plaintext(static_cast<size_t>(keylen) + 3);
            Strm in = stream_of(plain);
            Strm file(_tlstrmpubpvtcrypt(in.get(), key.data(), keylen));
            ASSERT_TRUE(file);
            // For example, 5 bytes of text under a 17-byte key take 32 + 8 + 24 + 8 = 72 bytes.
            ASSERT_EQ(file->len, static_cast<int64_t>(32 + 8 + roundup8(keylen) + roundup8(size)))
                << size << " " << keylen;
            Msg msg;
            Strm withkey(_tlstrmpubpvtdcrypt(file.get(), key.data(), keylen, &msg.text));
            // With a null key nothing is compared, and the passes use the key stored in the file
            // itself.
            Strm without(_tlstrmpubpvtdcrypt(file.get(), nullptr, 0, &msg.text));
            ASSERT_TRUE(withkey) << size << " " << keylen << msg.str();
            ASSERT_TRUE(without);
            EXPECT_EQ(bytes_of(withkey.get()), plain);
            EXPECT_EQ(bytes_of(without.get()), plain);
            EXPECT_EQ(msg.text, nullptr);
        }
    }
}

TEST(CipherFile, RoundTripsOfEveryForm)
{
    // The derived-key form: 5 bytes give 32 + 8 + 16 + 8.
    Strm five = stream_of(std::string("hello"));
    Strm glob(tlstrmglobcrypt(five.get()));
    ASSERT_TRUE(glob);
    EXPECT_EQ(glob->len, 64);
    Strm back(tlstrmglobdcrypt(glob.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(text_of(back.get()), "hello");

    for (size_t size = 0; size <= 40; ++size) {
        Strm in = stream_of(plaintext(size));
        tlstrm_getc(in.get()); // the whole stream is taken, wherever its position
        Strm file(tlstrmglobcrypt(in.get()));
        ASSERT_TRUE(file);
        Strm plain(tlstrmglobdcrypt(file.get()));
        ASSERT_TRUE(plain);
        EXPECT_EQ(bytes_of(plain.get()), plaintext(size));
    }

    // Key texts of 0 to 40 characters.
    const std::string text = "line one\nline two\n";
    for (size_t n = 0; n <= 40; ++n) {
        const std::string key(n, static_cast<char>('a' + n % 26));
        Strm in = stream_of(text);
        Strm file(tlstrmpubpvtalphacrypt(in.get(), key.c_str()));
        ASSERT_TRUE(file);
        // The terminating zero counts as part of the key, so 15 characters fill one 16-byte key
        // while 16 characters need 32 bytes.
        const size_t keybytes = (n / 16 + 1) * 16;
        EXPECT_EQ(file->len, static_cast<int64_t>(32 + 8 + keybytes + roundup8(text.size())));
        Msg msg;
        Strm plain(tlstrmpubpvtalphadcrypt(file.get(), key.c_str(), &msg.text));
        ASSERT_TRUE(plain) << n << msg.str();
        EXPECT_EQ(text_of(plain.get()), text);
    }

    // Carriage returns are dropped before enciphering.
    Strm crlf = stream_of(std::string("a\r\nb\r\n\rc"));
    // The carriage return that stands alone before 'c' goes too, not just those in line ends: 8
    // bytes become 5.
    Strm file(tlstrmglobcrypt_ctrlR(crlf.get()));
    ASSERT_TRUE(file);
    Strm plain(tlstrmglobdcrypt(file.get()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(text_of(plain.get()), "a\nb\nc");

    EXPECT_EQ(tlstrmglobcrypt(nullptr), nullptr);
    EXPECT_EQ(tlstrmglobdcrypt(nullptr), nullptr);
    EXPECT_EQ(tlstrmglobcrypt_ctrlR(nullptr), nullptr);
    EXPECT_EQ(tlstrmpubpvtalphacrypt(five.get(), nullptr), nullptr);
    EXPECT_EQ(tlstrmpubpvtalphadcrypt(glob.get(), nullptr, nullptr), nullptr);
}

TEST(CipherFile, WrongOrShortKeysAreRefusedWithTheKeyMessage)
{
    Strm in = stream_of(std::string("secret model data"));
    Strm file(tlstrmpubpvtalphacrypt(in.get(), "opensesame"));
    ASSERT_TRUE(file);
    Msg msg;
    // Allocated with the library's own tlstrdup, since the library extends this text and Msg
    // releases it with tlfree. The added message brings its own leading space.
    msg.text = tlstrdup("earlier:");
    // Only the last letter differs and the lengths are equal, so the refusal must come from
    // comparing the contents.
    EXPECT_EQ(tlstrmpubpvtalphadcrypt(file.get(), "opensesamf", &msg.text), nullptr);
    EXPECT_EQ(msg.str(), "earlier: The key 'opensesamf' does not match original key");

    // The general form's key is bytes: a key shorter than the stored one never matches, and the
    // message shows no more of it than its length.
    const Bytes key = plaintext(20);
    Strm in2 = stream_of(std::string("payload"));
    Strm f2(_tlstrmpubpvtcrypt(in2.get(), key.data(), 20));
    ASSERT_TRUE(f2);
    const char shortkey[] = "abcdefgh-not-shown";
    Msg m2;
    // These 12 bytes are a true prefix of the stored key and are still refused. The key is not
    // readable text, so only a fragment of the message is checked.
    EXPECT_EQ(_tlstrmpubpvtdcrypt(f2.get(), key.data(), 12, &m2.text), nullptr);
    EXPECT_NE(m2.str().find("does not match"), std::string::npos);
    Msg m3;
    EXPECT_EQ(_tlstrmpubpvtdcrypt(f2.get(), shortkey, 8, &m3.text), nullptr);
    EXPECT_EQ(m3.str(), " The key 'abcdefgh' does not match original key");
    // Without a message holder the refusal is the same.
    EXPECT_EQ(_tlstrmpubpvtdcrypt(f2.get(), shortkey, 8, nullptr), nullptr);
}

TEST(CipherFile, ForeignDamagedAndCutStreamsGiveNone)
{
    Strm foreign = stream_of(std::string(100, 'x'));
    // Moves the position off 0, so that the rewind check below can fail.
    tlstrm_getc(foreign.get());
    Msg msg;
    EXPECT_EQ(tlstrmpubpvtalphadcrypt(foreign.get(), "k", &msg.text), nullptr);
    EXPECT_EQ(tlstrmtell(foreign.get()), 0); // rewound
    // A stream that is not in this format is refused without a message, which sets it apart from a
    // damaged file.
    EXPECT_EQ(msg.text, nullptr);

    Strm in = stream_of(std::string("some text that spans several blocks"));
    Strm file(tlstrmglobcrypt(in.get()));
    ASSERT_TRUE(file);
    const Bytes whole = bytes_of(file.get());
    // The whole file has 32 + 8 + 16 + 40 = 96 bytes. A cut below 40 leaves no complete head and
    // counts as foreign; from 40 on the head is valid but the key or payload is short, which is
    // corruption.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        Strm part = stream_of(Bytes(whole.begin(), whole.begin() + cut));
        Msg m;
        EXPECT_EQ(_tlstrmpubpvtdcrypt(part.get(), nullptr, 0, &m.text), nullptr) << cut;
        if (cut < 40)
            EXPECT_EQ(m.text, nullptr) << cut;
        else
            EXPECT_EQ(m.str(), " Unable to decrypt - probable file corruption") << cut;
    }
    // One bit is flipped in each head byte in turn. Section 1 is enciphered under a key derived
    // from the lengths in section 2, so damage to either breaks their agreement and the stream
    // counts as foreign.
    for (size_t at = 0; at < 40; ++at) {
        Bytes flipped = whole;
        flipped[at] ^= 0x10;
        Strm s = stream_of(flipped);
        Msg m;
        EXPECT_EQ(_tlstrmpubpvtdcrypt(s.get(), nullptr, 0, &m.text), nullptr) << at;
        EXPECT_EQ(m.text, nullptr) << at;
    }
}

TEST(CipherFile, StoredLengthsBeyondTheBytesPresentAreCorruption)
{
    // Valid sections 1 and 2 announcing more key or payload than follows.
    struct Case {
        // `present` counts the bytes after the head. A size of 100 rounds up to 104, so 96 falls
        // one block short. Rounding 0xffffffff up gives 2^32, which would wrap to 0 in 32 bits and
        // seem to fit, so the check needs wider arithmetic.
        uint32_t size, keylen;
        size_t present;
    } cases[] = {
        {0, 1000, 16},            // a key longer than the rest of the file
        {0, 0xffffffffu, 64},     // a huge key
        {100, 16, 16 + 96},       // a payload one block short
        {0xffffffffu, 16, 16 + 8} // a huge payload
    };
    for (const Case &c : cases) {
        Bytes file(tl::kCryptHeadBytes);
        // The head is genuine for these lengths, so the refusal can come only from comparing them
        // with the bytes that follow.
        tl::crypt_head(c.size, c.keylen, file.data());
        file.resize(file.size() + c.present, 0);
        Strm s = stream_of(file);
        Msg m;
        EXPECT_EQ(_tlstrmpubpvtdcrypt(s.get(), nullptr, 0, &m.text), nullptr) << c.keylen;
        EXPECT_EQ(m.str(), " Unable to decrypt - probable file corruption") << c.keylen;
    }
    // Trailing bytes past the payload are ignored.
    Bytes file(tl::kCryptHeadBytes);
    tl::crypt_head(0, 8, file.data());
    // 8 bytes serve as the stored key and the other 24 lie past an empty payload; the result's
    // length follows the stored size, not the end of the file.
    file.resize(file.size() + 8 + 24, 0);
    Strm s = stream_of(file);
    Strm plain(_tlstrmpubpvtdcrypt(s.get(), nullptr, 0, nullptr));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->len, 0);
}

TEST(CipherFile, RefusesLengthsThatDoNotFitTheSizePair)
{
    Strm in = stream_of(std::string("x"));
    const uint8_t key[16] = {1};
    EXPECT_EQ(_tlstrmpubpvtcrypt(in.get(), key, -1), nullptr);
    // The lengths are stored as 32-bit words, so 2^32 is the first that does not fit. It must be
    // refused before the key is touched, as the array has only 16 bytes.
    EXPECT_EQ(_tlstrmpubpvtcrypt(in.get(), key, int64_t{1} << 32), nullptr); // key not read
    EXPECT_EQ(_tlstrmpubpvtdcrypt(in.get(), key, -1, nullptr), nullptr);
    EXPECT_EQ(_tlstrmpubpvtcrypt(nullptr, key, 16), nullptr);
    EXPECT_EQ(_tlstrmpubpvtdcrypt(nullptr, key, 16, nullptr), nullptr);
}

// Files written by an earlier build must read back: a change to the key block, the derived keys
// or the layout breaks these.
TEST(CipherFile, GoldenFilesStillDecipher)
{
    const std::string dir = std::string(ZORBIK_SOURCE_DIR) + "/tests/matrix/";
    const std::string text = "ZORBIK golden text\nline 2: 0123456789\n";
    Strm keyed(tlstrmFileName2Strm((dir + "test_tlcrypt_golden_key.bin").c_str()));
    Strm derived(tlstrmFileName2Strm((dir + "test_tlcrypt_golden.bin").c_str()));
    ASSERT_TRUE(keyed);
    ASSERT_TRUE(derived);
    Strm a(tlstrmpubpvtalphadcrypt(keyed.get(), "golden key", nullptr));
    // The same stream is deciphered a second time without rewinding, and without the key text,
    // because the file carries its key.
    Strm b(tlstrmglobdcrypt(keyed.get()));
    Strm c(tlstrmglobdcrypt(derived.get()));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_TRUE(c);
    EXPECT_EQ(text_of(a.get()), text);
    EXPECT_EQ(text_of(b.get()), text);
    EXPECT_EQ(text_of(c.get()), text);
}

std::string hex(const uint8_t *b, size_t n)
{
    std::string h;
    // Two digits and the terminating zero.
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        h += buf;
    }
    return h;
}

// The golden files read by a separate reading of the layout: sections, derived keys, passes.
TEST(CipherFile, GoldenFilesFollowTheLayoutReadIndependently)
{
    const std::string dir = std::string(ZORBIK_SOURCE_DIR) + "/tests/matrix/";
    const tlcryptkeyblock &kb = tlcrypt_keyblock;
    // pyxtea::kSource goes first to supply enc and dec. plain() deciphers the size pair, checks
    // the first 32 bytes against the header enciphered under a key derived from that pair,
    // recovers the stored key, then undoes the passes last first: a 21-byte key is applied from
    // offset 16, then 0. max(keylen, 1) keeps one pass for an empty key.
    std::string py = std::string(pyxtea::kSource) + R"(
def words(b):
    return [int.from_bytes(b[i:i + 4], 'little') for i in range(0, len(b), 4)]
def tobytes(ws):
    return b''.join(w.to_bytes(4, 'little') for w in ws)
def derived(a, b):
    c = [a, 0]; w = []
    for _ in range(4):
        c = dec(c, [b, 0, 0, 0])
        w.append(int((c[0] + (c[1] << 32)) / 18446744073709551615.0 * 4294967295.0))
    return enc(w[0:2], KEYB) + enc(w[2:4], KEYB)
def onepass(data, key, f):
    data = data + bytes((-len(data)) % 8)
    return b''.join(tobytes(f(words(data[i:i + 8]), key)) for i in range(0, len(data), 8))
def plain(file):
    size, keylen = dec(words(file[32:40]), KEYA)
    head = HEADER + bytes(32 - len(HEADER))
    assert onepass(head, derived(size | keylen, size & keylen), enc) == file[:32]
    k8 = (keylen + 7) // 8 * 8
    stored = onepass(file[40:40 + k8], derived(size, keylen), dec)[:keylen]
    data = file[40 + k8:40 + k8 + (size + 7) // 8 * 8]
    for i in reversed(range(0, max(keylen, 1), 16)):
        data = onepass(data, words((stored[i:i + 16] + bytes(16))[:16]), dec)
    return data[:size]
)";
    // Python looks up globals when a function is called, so KEYA, KEYB and HEADER may follow the
    // functions but must precede the first call of plain().
    py += "KEYA = words(bytes.fromhex('" + hex(kb.keyA, 16) + "'))\n";
    py += "KEYB = words(bytes.fromhex('" + hex(kb.keyB, 16) + "'))\n";
    // sizeof takes the whole header array; the script pads it with zeros to 32 bytes, so it cannot
    // be longer than that.
    py += "HEADER = bytes.fromhex('" +
          hex(reinterpret_cast<const uint8_t *>(kb.header), sizeof kb.header) + "')\n";
    for (const char *name : {"test_tlcrypt_golden.bin", "test_tlcrypt_golden_key.bin"})
        py += "print(list(plain(open('" + dir + name + "', 'rb').read())))\n";
    const std::vector<double> got = oracle::run(py);
    const std::string text = "ZORBIK golden text\nline 2: 0123456789\n";
    ASSERT_EQ(got.size(), 2 * text.size());
    // Both files hold the same text and are printed one after the other, 2 x 38 values; the
    // remainder maps value 38 back to the first character.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], static_cast<uint8_t>(text[i % text.size()])) << i;
}

} // namespace
