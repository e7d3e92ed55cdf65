/*
 * Rounds integers up to a power of two and hashes byte ranges, both relying on unsigned arithmetic
 * that wraps at 32 bits.
 */
#include "platform/numeric.h"

#include <cstring>

uint32_t NextPowerOfTwo(uint32_t n) {
    if (n == 0) return 0;
    // The decrement lets an exact power map to itself; the shifts then copy the highest set bit
    // into every lower one. So 37 becomes 36, then 63, and gives 64, while 64 becomes 63 and gives
    // 64 again.
    n--;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

// r must lie between 1 and 31, since shifting by 32 is undefined.
static uint32_t RotateLeft(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

static uint32_t FinalMix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

uint32_t MurmurHash3_x86_32(const void* bytes, uint32_t length, uint32_t seed) {
    const auto* data = static_cast<const uint8_t*>(bytes);
    const uint32_t blockCount = length / 4;
    constexpr uint32_t c1 = 0xcc9e2d51u;
    constexpr uint32_t c2 = 0x1b873593u;
    uint32_t h = seed;
    for (uint32_t i = 0; i < blockCount; ++i) {
        // Blocks are read little-endian byte by byte, so alignment never matters.
        const uint8_t* b = data + i * 4;
        uint32_t k = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        k *= c1;
        k = RotateLeft(k, 15);
        k *= c2;
        h ^= k;
        h = RotateLeft(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = data + blockCount * 4;
    uint32_t k = 0;
    // A length of 7 leaves three tail bytes, which enter from the highest down; a multiple of 4
    // matches no case and leaves h alone.
    switch (length & 3) {
        case 3: k ^= uint32_t{tail[2]} << 16; [[fallthrough]];
        case 2: k ^= uint32_t{tail[1]} << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = RotateLeft(k, 15);
            k *= c2;
            h ^= k;
    }
    // Separates inputs that differ only in trailing zero bytes within the tail, which leave h the
    // same up to here.
    h ^= length;
    return FinalMix(h);
}
