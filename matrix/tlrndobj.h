/* Random-number objects: each carries its own generator state, so objects are independent and may
   be used from different threads, one object per caller.

   Generators, by the object's kind code:
     0  XTEA counter generator: every draw replaces the 64-bit counter (word 0 the low half) by
        its XTEA encipherment (direction nonzero) or decipherment (direction 0) under the object's
        128-bit key; the draw is the new counter over 2^64 - 1, a value in [0, 1]. The sequence
        depends only on key, starting counter and direction, on every machine.
     2  subtractive generator (Knuth's method, seed constant 161803398, 55-word table, 32-bit
        arithmetic wrapping modulo 2^32); a draw is the new word, unsigned, over 2^32 - 1.
   An object can turn its uniforms into Gaussian deviates (polar Box-Muller) or into samples of a
   tabulated distribution.

   Also here: the XTEA block operations themselves (the cipher of tlcrypt.h stands on them). */
#ifndef TLRNDOBJ_H
#define TLRNDOBJ_H

#include <stdint.h>
#include "tlexport.h"
#include "tlmx.h"
#include "tlobj.h"

TL_BEGIN_DECLS

enum {
    TLRND_XTEA = 0,        /* kind code of the XTEA counter generator */
    TLRND_SUBTRACTIVE = 2, /* kind code of the subtractive generator */
    TLRND_GASDEV = 3       /* kind code of the Gaussian deviate record */
};

/* Gaussian deviate record: the partner value of the last pair waits in the cache. */
typedef struct tlrndgasdev {
    tlObj hdr;
    int32_t cached;   /* 1 while `value` waits to be returned */
    double value;
    int32_t started;  /* 0 until the first deviate */
    double offset;    /* a draw maps u in [0, 1] to 2u - offset (1.0: the interval [-1, 1]) */
} tlrndgasdev;

/* Subtractive generator state. */
typedef struct tlrndsub {
    int32_t seed;        /* negative: not yet initialised; 1 once initialised */
    int32_t inext;
    int32_t inextp;
    int32_t table[56];   /* entries 1 to 55 in use */
    int32_t initialised;
} tlrndsub;

/* XTEA counter generator state. */
typedef struct tlrndxtea {
    uint32_t counter[2]; /* word 0 the low half of the 64-bit counter */
    uint32_t key[4];
    uint8_t direction;   /* nonzero: steps by encipherment, 0: by decipherment */
} tlrndxtea;

typedef struct tlrndobj {
    tlObj hdr;             /* code: TLRND_XTEA or TLRND_SUBTRACTIVE */
    tlrndgasdev *gasdev;   /* owned, optional */
    uint8_t busy;          /* set while a deviate is made: its inner draws are plain uniforms */
    tlmx *dist;            /* owned, optional: column 0 the values, column 1 cumulative weights */
    union {
        tlrndxtea xtea;    /* kind TLRND_XTEA */
        tlrndsub sub;      /* kind TLRND_SUBTRACTIVE */
    } gen;
} tlrndobj;

/* A uniform generator over an object, as the deviate makers call it. */
typedef double (*tlrndUniformFn)(tlrndobj *obj);

/* ---- XTEA ---- */

/* One XTEA block operation (32 cycles, delta 0x9E3779B9) of the two words `in` under the four
   key words into `out`; in and out may be the same block. */
TLAPI void encipher(const uint32_t *in, uint32_t *out, const uint32_t *key);
TLAPI void decipher(const uint32_t *in, uint32_t *out, const uint32_t *key);

/* Steps the counter in place (encipher when direction is nonzero, else decipher) and returns
   the new counter read as an unsigned 64-bit number, word 0 low, over 2^64 - 1: in [0, 1].
   -1 when a pointer is missing. */
TLAPI double _tlcrand(uint32_t *counter, const uint32_t *key, int64_t direction);

/* ---- constructors ---- */

/* XTEA counter generator with key (k0..k3), counter (c0, c1) and the direction; NULL when memory
   is exhausted. */
TLAPI tlrndobj *tlcrandmakerobj(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t c0,
                                uint32_t c1, int64_t direction);
/* tlcrandmakerobj(seed, 0, 0, 0, 0, 0, 0): key word 0 the seed (its low 32 bits), counter 0,
   decipherment. */
TLAPI tlrndobj *tlcrndobj(int64_t seed);
/* tlcrndobj(seed) whose draws are Gaussian deviates (offset 1.0); NULL when memory is exhausted. */
TLAPI tlrndobj *tlcrndgaus(int64_t seed);
/* Subtractive generator whose seed word is seed when seed <= 0, else -seed (the low 32 bits of
   it); NULL when memory is exhausted. */
TLAPI tlrndobj *tlranmakerobj(int64_t seed);

/* ---- draws ---- */

/* The next subtractive-generator number in [0, 1]; -1 for NULL or an object of another kind. */
TLAPI double tlran3_nonglobal(tlrndobj *obj);
/* The object's next deviate: a sample of its distribution when one is installed, else a
   Gaussian deviate when a deviate record is installed, else a plain uniform of its generator.
   -1 for NULL. */
TLAPI double tlcran_nonglobal(tlrndobj *obj);
/* 2u - 1 for a plain uniform u, a value in [-1, 1]; with a Gaussian deviate or a distribution
   installed, that deviate unchanged. -1 for NULL. */
TLAPI double tlcran_nonglobal2(tlrndobj *obj);
/* tlcran_nonglobal2 clipped to [-1, 1]. */
TLAPI double tlcran_nonglobal2clip(tlrndobj *obj);
/* A random bit: 1 when tlcran_nonglobal gives 0.5 or more (or NaN), else 0. */
TLAPI int64_t tlcrndnext(tlrndobj *obj);

/* ---- deviates ---- */

/* Installs a new Gaussian deviate record with that offset (replacing one installed before); 1,
   or 0 for NULL, exhausted memory, or an offset for which no pair of draws 2u - offset can fall
   inside the unit circle (finite offsets strictly between 1 - (1 + 1/sqrt 2) and
   1 + (1 + 1/sqrt 2) qualify). */
TLAPI int64_t _tlrndobj_installnewgasdev(tlrndobj *obj, double offset);
/* Installs a copy of the table as the distribution: column 0 the values (real parts), column 1
   the weights, which become their running sum divided by the total, so they need not be
   normalised. A one-column table (cumulative values at evenly spaced points of [0, 1]) is
   installed unchanged. 1, or 0 for NULL arguments, exhausted memory, or weights that are
   negative, not finite or all zero. */
TLAPI int64_t tlcrndobj_install_dist(tlrndobj *obj, tlmx *table);
/* A Gaussian deviate from the object's deviate record, with uniforms from `uniform` called on the
   object: values come in pairs, the second returned from the cache without drawing. -1 when the
   object, its deviate record or the function is missing; NaN when 2^20 pairs of uniforms bring
   no point inside the unit circle. */
TLAPI double _tlrndobj_rnddev(tlrndobj *obj, tlrndUniformFn uniform);
/* A sample of the tabulated distribution: one uniform u from `uniform`, bracketed in the
   cumulative column by the table lookup; the value of the upper bracket row (of the row hit
   exactly, of the first row below the column, of the last row above it). 0 for a missing object,
   function or table, fewer than 2 rows, or a u the lookup cannot place. A one-column table holds
   the cumulative values of the values i / (n - 1), row i of n. */
TLAPI double _tlrndobj_rnddevcum(tlrndobj *obj, tlrndUniformFn uniform, tlmx *table);
/* Destroys the object's Gaussian deviate record and distribution. NULL is ignored. */
TLAPI void _tlrndobj_destroydeviate(tlrndobj *obj);

TL_END_DECLS

#endif
