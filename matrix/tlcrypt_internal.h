/* The enciphered file scheme's fixed sections, for the scheme's own code and for tools that
   build files of the scheme (tests, fuzzing). Library-internal, not exported. */
#ifndef TLCRYPT_INTERNAL_H
#define TLCRYPT_INTERNAL_H

#include <stdint.h>

/* The enciphered file scheme's built-in key block: a setting of the build. Files written with
   one key block can only be read with the same bytes, so these values never change.
   Bytes 0-26: the header text (26 printable characters and its zero byte), which marks the
   scheme's files; bytes 128-143: key A, which enciphers the stored size pair; bytes 144-159:
   key B, which whitens every derived key. */
typedef struct tlcryptkeyblock {
    char header[27];     /* bytes 0-26 */
    uint8_t unused[101]; /* bytes 27-127, zero */
    uint8_t keyA[16];    /* bytes 128-143 */
    uint8_t keyB[16];    /* bytes 144-159 */
} tlcryptkeyblock;

static const tlcryptkeyblock tlcrypt_keyblock = {
    .header = "?X^@xDb-?XKiz%_tiamJu9CLZ0",
    .unused = {0},
    .keyA = {0x21, 0x9e, 0x64, 0x2d, 0x0d, 0x04, 0x78, 0x53,
             0x9b, 0x7f, 0x66, 0xdb, 0x8e, 0xf6, 0xdf, 0xb7},
    .keyB = {0xb8, 0xa8, 0xbe, 0xe5, 0x54, 0x47, 0x47, 0xb8,
             0x5b, 0x60, 0xec, 0x87, 0xbd, 0xac, 0x73, 0xdc},
};

namespace tl {

/* Bytes of sections 1 and 2 of an enciphered file. */
constexpr int64_t kCryptHeadBytes = 40;

/* Sections 1 and 2 of an enciphered file of `size` bytes with a key of `keylen` bytes. */
void crypt_head(uint32_t size, uint32_t keylen, uint8_t out[kCryptHeadBytes]) noexcept;

} // namespace tl

#endif
