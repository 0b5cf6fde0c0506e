/* The enciphered file scheme's fixed sections, for the scheme's own code and for tools that
   build files of the scheme (tests, fuzzing). Library-internal, not exported. */
#ifndef TLCRYPT_INTERNAL_H
#define TLCRYPT_INTERNAL_H

#include <stdint.h>

namespace tl {

/* Bytes of sections 1 and 2 of an enciphered file. */
constexpr int64_t kCryptHeadBytes = 40;

/* Sections 1 and 2 of an enciphered file of `size` bytes with a key of `keylen` bytes. */
void crypt_head(uint32_t size, uint32_t keylen, uint8_t out[kCryptHeadBytes]) noexcept;

} // namespace tl

#endif
