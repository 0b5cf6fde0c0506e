/* XTEA over streams and the enciphered file scheme. Built without floating-point contraction
   (cmake/models.cmake): the derived keys go through doubles and must match bit for bit in every
   build that reads the files. */
#include "tlcrypt.h"

#include <string.h>

#include <vector>

#include "tlcrypt_internal.h"
#include "tlguard_cxx.h"
#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlrndobj.h"
#include "tlspctof.h"
#include "tlstrm_cxx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 128-bit XTEA key as four words, filled from bytes by key_from and turned back by bytes_of, so
// its value does not depend on the machine's byte order.
struct Key {
    uint32_t w[4];
};

/* Lengths are stored as 32-bit words. */
const uint64_t kMaxLength = UINT32_MAX;

// Each byte is widened to 32 bits before its shift; a plain uint8_t would become a signed int, and
// a top byte of 0x80 or more would shift into the sign bit.
uint32_t get_le32(const uint8_t *p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void put_le32(uint8_t *p, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(w >> (8 * i));
}

Key key_from(const uint8_t *bytes)
{
    return {{get_le32(bytes), get_le32(bytes + 4), get_le32(bytes + 8), get_le32(bytes + 12)}};
}

Bytes bytes_of(const Key &k)
{
    Bytes b(16);
    for (int i = 0; i < 4; ++i)
        put_le32(b.data() + 4 * i, k.w[i]);
    return b;
}

// Works in 64 bits so that a length near the 32-bit limit does not wrap when 7 is added. 0 stays
// 0, 8 stays 8 and 9 gives 16.
uint64_t roundup8(uint64_t n)
{
    return (n + 7) / 8 * 8;
}

/* `alphablksize`: a text of n characters with its zero byte, padded to a multiple of 16. */
size_t alphablksize(size_t n)
{
    // The division rounds down before 1 is added, so the zero byte fits even after a full block: n
    // = 15 gives 16, n = 16 gives 32.
    return (n / 16 + 1) * 16;
}

/* One pass over n bytes in 8-byte blocks, the last zero-padded: roundup8(n) bytes. */
Bytes tea_pass(const uint8_t *data, size_t n, const Key &key, bool encrypt)
{
    Bytes out(roundup8(n), 0);
    // An empty input may come with a null pointer, which memcpy must not be given even for 0
    // bytes.
    if (n)
        memcpy(out.data(), data, n);
    for (size_t at = 0; at < out.size(); at += 8) {
        uint32_t block[2] = {get_le32(&out[at]), get_le32(&out[at + 4])};
        if (encrypt)
            encipher(block, block, key.w);
        else
            decipher(block, block, key.w);
        put_le32(&out[at], block[0]);
        put_le32(&out[at + 4], block[1]);
    }
    return out;
}

/* A key of n bytes as ceil(n / 16) keys, at least one, the last zero-padded. */
std::vector<Key> key_list(const uint8_t *key, size_t n)
{
    std::vector<Key> keys;
    // The keys.empty() test forces one round for n = 0, giving a single zero key. With n = 20
    // there are two keys, the second made of 4 key bytes and 12 zeros.
    for (size_t at = 0; at < n || keys.empty(); at += 16) {
        uint8_t piece[16] = {0};
        if (at < n)
            memcpy(piece, key + at, n - at < 16 ? n - at : 16);
        keys.push_back(key_from(piece));
    }
    return keys;
}

/* The passes of a key list: in order to encipher, in reverse order to decipher. */
Bytes key_passes(Bytes data, const std::vector<Key> &keys, bool encrypt)
{
    // The first pass pads the data to whole blocks and later passes keep that length. Deciphering
    // has to undo the last pass first, hence the mirrored index.
    for (size_t i = 0; i < keys.size(); ++i)
        data = tea_pass(data.data(), data.size(), keys[encrypt ? i : keys.size() - 1 - i], encrypt);
    return data;
}

/* `get16bytekey`: the derived key D(a, b). */
Key derived_key(uint32_t a, uint32_t b)
{
    // The generator takes the counter as writable and the seed as constant; the four words are
    // drawn in order from w[0] to w[3], and another order would give another key.
    uint32_t counter[2] = {a, 0};
    const uint32_t seed[4] = {b, 0, 0, 0};
    Key d;
    for (uint32_t &w : d.w) {
        int64_t v = 0;
        tldbl2i64(_tlcrand(counter, seed, 0) * 4294967295.0, 0, UINT32_MAX, &v);
        w = static_cast<uint32_t>(v);
    }
    const Key keyB = key_from(tlcrypt_keyblock.keyB);
    // Words 0-1 and 2-3 are two separate blocks, each enciphered in place.
    encipher(d.w, d.w, keyB.w);
    encipher(d.w + 2, d.w + 2, keyB.w);
    return d;
}

/* The rest of the stream, from its position to its end. */
Bytes read_rest(tlstrm *s)
{
    Bytes b;
    // The value stays in 64 bits until the sign test, so a byte of 0xff is not mistaken for the
    // negative end mark.
    for (int64_t c; (c = tlstrm_getc(s)) >= 0;)
        b.push_back(static_cast<uint8_t>(c));
    return b;
}

/* New memory stream holding n bytes; NULL when memory runs out. */
tlstrm *new_stream(const uint8_t *bytes, size_t n)
{
    tlstrm *s = _tlstrmMake_asize(nullptr, static_cast<int64_t>(n) + 1);
    if (s && n && tl::strm_append(s, reinterpret_cast<const char *>(bytes),
                                  static_cast<int64_t>(n)) < 0) {
        // A partly filled stream is destroyed here, so the caller gets either the full content or
        // NULL.
        tlDestroy(s);
        return nullptr;
    }
    return s;
}

tlstrm *new_stream(const Bytes &b)
{
    return new_stream(b.data(), b.size());
}

/* Replaces the message by `text` (the old message with a new one appended), unless it is none. */
void replace_message(char **msg, char *text)
{
    // When no new text could be made, the old message stays in place and still belongs to *msg.
    if (!text)
        return;
    tlfree(*msg);
    *msg = text;
}

void corruption_message(char **msg)
{
    if (msg)
        replace_message(msg, tlmsgadd(*msg, " Unable to decrypt - probable file corruption"));
}

/* The given key is inserted as a text of at most its length. */
void mismatch_message(char **msg, const uint8_t *key, int64_t keylen)
{
    // The precision of %.*s is an int, so the length is clamped. It also bounds the read, since a
    // binary key need not end in a zero byte; printing stops earlier at a zero byte inside the
    // key.
    const int n = keylen < INT32_MAX ? static_cast<int>(keylen) : INT32_MAX;
    if (msg)
        replace_message(msg, tlmsgadd(*msg, " The key '%.*s' does not match original key", n,
                                      reinterpret_cast<const char *>(key)));
}

/* The key text, its zero byte and zero padding to a multiple of 16. */
Bytes alpha_key(const char *text)
{
    const size_t n = strlen(text);
    Bytes b(alphablksize(n), 0);
    memcpy(b.data(), text, n);
    return b;
}

tlstrm *encrypt_file(tlstrm *input, const uint8_t *key, int64_t keylen)
{
    // The default length matters only with a given key; a derived key has 16 bytes whatever keylen
    // says.
    if (keylen == 0)
        keylen = 16;
    tlstrm_rewind(input);
    const Bytes plain = read_rest(input);
    if (plain.size() > kMaxLength)
        return nullptr;
    const uint32_t size = static_cast<uint32_t>(plain.size());
    // Without a key the user key depends on the size alone, so plaintexts of equal length share
    // it. It is still stored in the file like a given key.
    const Bytes userkey = key ? Bytes(key, key + keylen) : bytes_of(derived_key(0, size));
    const uint32_t klen = static_cast<uint32_t>(userkey.size());

    // The sections are appended in the order decrypt_file expects. A 10-byte plaintext with a
    // 16-byte key gives 40 + 16 + 16 = 72 bytes.
    Bytes file(tl::kCryptHeadBytes);
    tl::crypt_head(size, klen, file.data());
    const Bytes keysection = tea_pass(userkey.data(), klen, derived_key(size, klen), true);
    const Bytes payload = key_passes(plain, key_list(userkey.data(), klen), true);
    file.insert(file.end(), keysection.begin(), keysection.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return new_stream(file);
}

tlstrm *decrypt_file(tlstrm *input, const uint8_t *key, int64_t keylen, char **msg)
{
    if (key && keylen == 0)
        keylen = 16;
    tlstrm_rewind(input);
    const Bytes file = read_rest(input);
    if (file.size() < tl::kCryptHeadBytes) {
        tlstrm_rewind(input);
        return nullptr;
    }
    const Key keyA = key_from(tlcrypt_keyblock.keyA);
    // The size pair is read first because the key of the header text is derived from it. A damaged
    // pair therefore yields a different header, and the comparison below rejects it along with a
    // damaged text.
    uint32_t pair[2] = {get_le32(&file[32]), get_le32(&file[36])};
    decipher(pair, pair, keyA.w);
    const uint32_t size = pair[0], klen = pair[1];
    uint8_t head[tl::kCryptHeadBytes];
    tl::crypt_head(size, klen, head);
    if (memcmp(head, file.data(), 32) != 0) {
        tlstrm_rewind(input);
        return nullptr;
    }

    const uint64_t rest = file.size() - tl::kCryptHeadBytes;
    const uint64_t keybytes = roundup8(klen), need = roundup8(size);
    // The key section is tested first so that rest - keybytes cannot wrap below zero. Bytes beyond
    // the two sections are accepted and ignored.
    if (keybytes > rest || need > rest - keybytes) {
        corruption_message(msg);
        return nullptr;
    }
    const uint8_t *keysection = file.data() + tl::kCryptHeadBytes;
    Bytes stored = tea_pass(keysection, keybytes, derived_key(size, klen), false);
    stored.resize(klen);
    // The length test comes first and keeps memcmp inside the given key. Only the first klen bytes
    // are compared, so a longer key with the right beginning is accepted.
    if (key && (static_cast<uint64_t>(keylen) < klen ||
                (klen && memcmp(key, stored.data(), klen) != 0))) {
        mismatch_message(msg, key, keylen);
        return nullptr;
    }
    const uint8_t *payload = keysection + keybytes;
    // The payload is deciphered with the stored key, not the given one, which is why a null key
    // works too. The resize then cuts off the zero padding of the last block.
    Bytes plain = key_passes(Bytes(payload, payload + need), key_list(stored.data(), klen), false);
    plain.resize(size);
    return new_stream(plain);
}

} // namespace

namespace tl {

// Both directions build the head here: encrypt_file writes it, and decrypt_file rebuilds it to
// compare the first 32 bytes. Any change to it makes existing files unreadable.
void crypt_head(uint32_t size, uint32_t keylen, uint8_t out[kCryptHeadBytes]) noexcept
{
    /* `cryptheader`: the header text and its zero byte, zero-padded to 32 bytes, one pass. */
    uint8_t text[32] = {0};
    memcpy(text, tlcrypt_keyblock.header, sizeof tlcrypt_keyblock.header);
    // Mixing the two lengths gives the header a key of its own: size 100 and keylen 16 give
    // derived_key(116, 0), while the key section uses derived_key(100, 16).
    const Key d = derived_key(size | keylen, size & keylen);
    for (int at = 0; at < 32; at += 8) {
        uint32_t block[2] = {get_le32(text + at), get_le32(text + at + 4)};
        encipher(block, block, d.w);
        put_le32(out + at, block[0]);
        put_le32(out + at + 4, block[1]);
    }
    uint32_t pair[2] = {size, keylen};
    encipher(pair, pair, key_from(tlcrypt_keyblock.keyA).w);
    put_le32(out + 32, pair[0]);
    put_le32(out + 36, pair[1]);
}

} // namespace tl

tlstrm *_tlteacrypt(tlstrm *stream, const void *key, int64_t direction)
{
    if (!stream || !key)
        return nullptr;
    // The vectors inside may throw when memory runs out; the guard turns that into NULL before it
    // reaches a C caller.
    return tl::guarded(nullptr, [&] {
        const Bytes in = read_rest(stream);
        return new_stream(tea_pass(in.data(), in.size(),
                                   key_from(static_cast<const uint8_t *>(key)), direction != 0));
    });
}

tlstrm *tlcrypt(tlstrm *stream, const char *key, int64_t direction)
{
    if (!stream || !key)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        const auto *k = reinterpret_cast<const uint8_t *>(key);
        // The zero byte counts as part of the key, so a text of 15 characters makes one pass and
        // one of 16 characters makes two.
        return new_stream(key_passes(read_rest(stream), key_list(k, strlen(key) + 1),
                                     direction != 0));
    });
}

tlstrm *_tlstrmpubpvtcrypt(tlstrm *stream, const void *key, int64_t keylen)
{
    // The sign is tested before the cast, which would turn a negative length into a huge one.
    if (!stream || keylen < 0 || static_cast<uint64_t>(keylen) > kMaxLength)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        return encrypt_file(stream, static_cast<const uint8_t *>(key), keylen);
    });
}

tlstrm *_tlstrmpubpvtdcrypt(tlstrm *stream, const void *key, int64_t keylen, char **msg)
{
    if (!stream || keylen < 0 || static_cast<uint64_t>(keylen) > kMaxLength)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        return decrypt_file(stream, static_cast<const uint8_t *>(key), keylen, msg);
    });
}

tlstrm *tlstrmglobcrypt(tlstrm *stream)
{
    return _tlstrmpubpvtcrypt(stream, nullptr, 0);
}

tlstrm *tlstrmglobdcrypt(tlstrm *stream)
{
    return _tlstrmpubpvtdcrypt(stream, nullptr, 0, nullptr);
}

tlstrm *tlstrmglobcrypt_ctrlR(tlstrm *stream)
{
    if (!stream)
        return nullptr;
    tlstrm_rewind(stream);
    // The stripped copy is released on return, as the result is a stream of its own. The stored
    // size, and so the derived key, are those of the stripped text.
    tl::owned<tlstrm> stripped(tlstrmdos2unix(stream));
    return stripped ? tlstrmglobcrypt(stripped.get()) : nullptr;
}

tlstrm *tlstrmpubpvtalphacrypt(tlstrm *stream, const char *key)
{
    if (!stream || !key)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        const Bytes k = alpha_key(key);
        return _tlstrmpubpvtcrypt(stream, k.data(), static_cast<int64_t>(k.size()));
    });
}

tlstrm *tlstrmpubpvtalphadcrypt(tlstrm *stream, const char *key, char **msg)
{
    if (!stream || !key)
        return nullptr;
    return tl::guarded(nullptr, [&] {
        const Bytes k = alpha_key(key);
        // On a mismatch the message shows just the key text, since printing stops at the zero byte
        // that alpha_key leaves after it.
        return _tlstrmpubpvtdcrypt(stream, k.data(), static_cast<int64_t>(k.size()), msg);
    });
}
