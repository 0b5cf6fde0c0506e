// XTEA written independently in Python for the oracles of the random-number and cipher tests:
// enc(v, k) and dec(v, k) on two words v under four key words k.
#pragma once

namespace pyxtea {

inline const char *const kSource = R"(
M = 0xffffffff
DELTA = 0x9E3779B9
def enc(v, k):
    y, z = v; s = 0
    for _ in range(32):
        y = (y + ((((z << 4) ^ (z >> 5)) + z) ^ (s + k[s & 3]))) & M
        s = (s + DELTA) & M
        z = (z + ((((y << 4) ^ (y >> 5)) + y) ^ (s + k[(s >> 11) & 3]))) & M
    return [y, z]
def dec(v, k):
    y, z = v; s = (DELTA * 32) & M
    for _ in range(32):
        z = (z - ((((y << 4) ^ (y >> 5)) + y) ^ (s + k[(s >> 11) & 3]))) & M
        s = (s - DELTA) & M
        y = (y - ((((z << 4) ^ (z >> 5)) + z) ^ (s + k[s & 3]))) & M
    return [y, z]
)";

} // namespace pyxtea
