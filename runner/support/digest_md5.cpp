#include <bit>
#include <cstring>
#include <utility>

#include "support/digest_blocks.h"

// The constants floor(abs(sin(i + 1)) x 2^32) of RFC 1321.
static constexpr uint32_t kMD5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Per-step shift amounts: four per round, repeating.
static constexpr int kMD5Shift[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// The little-endian 32-bit word at p.
static inline uint32_t LoadLE32(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

// Step T of the 64. The four working words stay in place and their roles rotate by one per
// step (step T's a is v[(4 - T % 4) % 4]), so no step moves a word; with T a constant the
// compiler keeps all of them in registers and the loop disappears.
template <int T>
static inline void MD5_Step(uint32_t v[4], const uint8_t* block) {
    constexpr int A = (4 - T % 4) % 4, B = (A + 1) % 4, C = (A + 2) % 4, D = (A + 3) % 4;
    constexpr int kRound = T / 16;
    constexpr int kWord = kRound == 0   ? T
                          : kRound == 1 ? (5 * T + 1) % 16
                          : kRound == 2 ? (3 * T + 5) % 16
                                        : (7 * T) % 16;
    uint32_t sum = v[A] + kMD5Sine[T] + LoadLE32(block + 4 * kWord);
    if constexpr (kRound == 0) {
        sum += v[D] ^ (v[B] & (v[C] ^ v[D]));  // (b & c) | (~b & d)
    } else if constexpr (kRound == 1) {
        // (b & d) | (c & ~d): the two halves share no bits, so they add; the half without b
        // goes first, off the chain that waits for b.
        sum += v[C] & ~v[D];
        sum += v[B] & v[D];
    } else if constexpr (kRound == 2) {
        sum += v[B] ^ v[C] ^ v[D];
    } else {
        sum += v[C] ^ (v[B] | ~v[D]);
    }
    v[A] = v[B] + std::rotl(sum, kMD5Shift[kRound * 4 + T % 4]);
}

// All 64 steps on one block.
template <size_t... T>
static inline void MD5_Steps(uint32_t v[4], const uint8_t* block, std::index_sequence<T...>) {
    (MD5_Step<static_cast<int>(T)>(v, block), ...);
}

void MD5_Blocks(uint32_t state[4], const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t v[4] = {state[0], state[1], state[2], state[3]};
        MD5_Steps(v, blocks, std::make_index_sequence<64>{});
        state[0] += v[0];
        state[1] += v[1];
        state[2] += v[2];
        state[3] += v[3];
    }
}
