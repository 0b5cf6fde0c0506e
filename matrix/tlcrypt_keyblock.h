/* The enciphered file scheme's built-in key block: a setting of the build. Files written with
   one key block can only be read with the same bytes, so these values never change.
   Bytes 0-26: the header text (26 printable characters and its zero byte), which marks the
   scheme's files; bytes 128-143: key A, which enciphers the stored size pair; bytes 144-159:
   key B, which whitens every derived key. Included by tlcrypt.cpp and its tests (not exported). */
#ifndef TLCRYPT_KEYBLOCK_H
#define TLCRYPT_KEYBLOCK_H

#include <stdint.h>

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

#endif
