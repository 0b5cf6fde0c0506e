/* tlcrypt: XTEA over text streams, and a self-describing enciphered file scheme built on it.

   The scheme is obfuscation, not secrecy: blocks are enciphered independently (ECB) with zero
   padding, every file carries its own key under keys built into the library, and a file
   written with a user key can be read back without it. It keeps file contents from casual
   reading and detects files that are not of the scheme or were damaged; it protects nothing
   against anyone who holds the library.

   Blocks and keys are read from bytes little-endian: a block's word 0 from bytes 0-3, word 1
   from bytes 4-7; a 16-byte key's words from bytes 0-3, 4-7, 8-11 and 12-15. A key of k bytes
   serves as ceil(k / 16) keys of 16 bytes (at least one, the last zero-padded): enciphering runs
   one pass per key in order, deciphering one per key in reverse order.

   Enciphered file, sections in order (size the plaintext's length, keylen the user key's):
     1. the scheme's header text, zero-padded to 32 bytes, enciphered with D(size | keylen,
        size & keylen);
     2. (size, keylen) as one block under the built-in key A;
     3. the user key, zero-padded to a multiple of 8, enciphered with D(size, keylen);
     4. the plaintext enciphered with the user key, zero-padded to a multiple of 8.
   D(a, b) is a derived key: four draws u of the XTEA counter generator with counter (a, 0), key
   (b, 0, 0, 0), deciphering, each made a word trunc(u (2^32 - 1)); words 1-2 and 3-4 each
   enciphered as one block under the built-in key B.

   Every operation returns a new memory stream owned by the caller, and NULL for a missing stream
   or when memory runs out. Direction: nonzero enciphers, 0 deciphers. */
#ifndef TLCRYPT_H
#define TLCRYPT_H

#include <stdint.h>
#include "tlexport.h"
#include "tlstrm.h"

TL_BEGIN_DECLS

/* The stream from its position on, through the passes of the key text including its
   terminating zero byte; deciphering gives the original followed by zero bytes up to a multiple
   of 8. NULL for a missing key text. */
TLAPI tlstrm *tlcrypt(tlstrm *stream, const char *key, int64_t direction);
/* One pass with the 16-byte key over the stream from its position on, in 8-byte blocks (the last
   zero-padded). An empty rest gives an empty stream. NULL for a missing key. */
TLAPI tlstrm *_tlteacrypt(tlstrm *stream, const void *key, int64_t direction);

/* The whole stream (rewound first) as an enciphered file whose key is derived from its size. */
TLAPI tlstrm *tlstrmglobcrypt(tlstrm *stream);
/* tlstrmglobcrypt of the stream without its carriage returns. */
TLAPI tlstrm *tlstrmglobcrypt_ctrlR(tlstrm *stream);
/* The plaintext of an enciphered file, with the key it carries. */
TLAPI tlstrm *tlstrmglobdcrypt(tlstrm *stream);

/* The file forms with a key text: the text, its zero byte and zero padding up to a multiple of
   16 bytes is the key. NULL for a missing key text. */
TLAPI tlstrm *tlstrmpubpvtalphacrypt(tlstrm *stream, const char *key);
TLAPI tlstrm *tlstrmpubpvtalphadcrypt(tlstrm *stream, const char *key, char **msg);

/* The general forms, with a key of keylen bytes (keylen 0: 16) or none (a key derived from the
   size). Enciphering rewinds the stream and takes all of it; NULL for a negative keylen, or a
   stream or key of 4 GiB or more (their lengths are stored as 32-bit words).
   Deciphering gives the first size bytes of the deciphered payload, NULL otherwise:
     - a stream that is not an enciphered file, or whose sections 1 or 2 are damaged: rewound,
       no message;
     - a key that differs from the one stored (or is shorter): " The key '<key>' does not match
       original key" appended to *msg;
     - a stream cut short of the key or of the payload's roundup8(size) bytes: " Unable to decrypt
       - probable file corruption" appended to *msg.
   Messages are appended to the text in *msg (when msg is given), which is released and
   replaced. The given key is shown only in the key message. */
TLAPI tlstrm *_tlstrmpubpvtcrypt(tlstrm *stream, const void *key, int64_t keylen);
TLAPI tlstrm *_tlstrmpubpvtdcrypt(tlstrm *stream, const void *key, int64_t keylen, char **msg);

TL_END_DECLS

#endif
