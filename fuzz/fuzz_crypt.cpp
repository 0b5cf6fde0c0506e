// The enciphered file reader on hostile input. The first byte chooses the form:
//   bit 0 clear: the rest is the file, as it stands;
//   bit 0 set:   bytes 1-8 are a (size, keylen) pair for which the harness writes valid sections
//                1 and 2, and the rest follows them, so that the stored key and the payload are
//                reached; bit 1 clear keeps the pair small (size below 4096, keylen below 256).
// Each file is read without a key and with a key cut from its own end (length byte 9 % 65). Then
// the rest, enciphered under that key, must decipher to itself.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tlcrypt.h"
#include "tlcrypt_internal.h"
#include "tlmem.h"
#include "tlstrm_cxx.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t get_le32(const uint8_t *p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

tlstrm *stream_of(const uint8_t *data, size_t n)
{
    tlstrm *s = tlstrmMake(nullptr);
    if (s && n)
        tl::strm_append(s, reinterpret_cast<const char *>(data), static_cast<int64_t>(n));
    return s;
}

void decipher(const Bytes &file, const uint8_t *key, int64_t keylen)
{
    tlstrm *in = stream_of(file.data(), file.size());
    char *msg = nullptr;
    tlDestroy(_tlstrmpubpvtdcrypt(in, nullptr, 0, &msg));
    tlDestroy(_tlstrmpubpvtdcrypt(in, key, keylen, &msg));
    tlfree(msg);
    tlDestroy(in);
}

// Enciphering under the key and deciphering with it gives the plaintext back.
void round_trip(const uint8_t *plain, size_t n, const uint8_t *key, int64_t keylen)
{
    tlstrm *in = stream_of(plain, n);
    tlstrm *file = _tlstrmpubpvtcrypt(in, key, keylen);
    tlstrm *back = file ? _tlstrmpubpvtdcrypt(file, key, keylen, nullptr) : nullptr;
    if (!back || back->len != static_cast<int64_t>(n) || (n && memcmp(back->buf, plain, n) != 0))
        abort();
    tlDestroy(back);
    tlDestroy(file);
    tlDestroy(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 10)
        return 0;
    const uint8_t mode = data[0];
    const size_t keylen = data[9] % 65;
    const uint8_t *rest = data + 10;
    const size_t nrest = size - 10;
    const uint8_t *key = keylen <= nrest ? rest + nrest - keylen : rest;
    const int64_t klen = keylen <= nrest ? static_cast<int64_t>(keylen) : 0;

    Bytes file;
    if (mode & 1) {
        uint32_t fsize = get_le32(data + 1), fkeylen = get_le32(data + 5);
        if (!(mode & 2)) {
            fsize %= 4096;
            fkeylen %= 256;
        }
        file.resize(tl::kCryptHeadBytes);
        tl::crypt_head(fsize, fkeylen, file.data());
    } else {
        file.assign(data + 1, data + 10);
    }
    file.insert(file.end(), rest, rest + nrest);
    decipher(file, klen ? key : nullptr, klen);
    round_trip(rest, nrest - static_cast<size_t>(klen), klen ? key : nullptr, klen);
    return 0;
}
