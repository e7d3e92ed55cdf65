#include <bit>
#include <cstring>
#include <utility>

#include "support/digest_blocks.h"

// The big-endian 32-bit word at p.
static inline uint32_t LoadBE32(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    return word;
}

// Step T of the 80. The five working words stay in place and their roles rotate by one per
// step (step T's a is v[(5 - T % 5) % 5]); the message schedule is kept as a ring of 16
// words, expanded as the steps need it.
template <int T>
static inline void SHA1_Step(uint32_t v[5], uint32_t w[16]) {
    constexpr int A = (5 - T % 5) % 5, B = (A + 1) % 5, C = (A + 2) % 5, D = (A + 3) % 5, E = (A + 4) % 5;
    uint32_t word;
    if constexpr (T < 16) {
        word = w[T];
    } else {
        word = std::rotl(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
        w[T & 15] = word;
    }
    uint32_t f;
    uint32_t k;
    if constexpr (T < 20) {
        f = v[D] ^ (v[B] & (v[C] ^ v[D]));  // (b & c) | (~b & d)
        k = 0x5A827999;
    } else if constexpr (T < 40) {
        f = v[B] ^ v[C] ^ v[D];
        k = 0x6ED9EBA1;
    } else if constexpr (T < 60) {
        f = (v[B] & v[C]) | (v[D] & (v[B] | v[C]));  // (b & c) | (b & d) | (c & d)
        k = 0x8F1BBCDC;
    } else {
        f = v[B] ^ v[C] ^ v[D];
        k = 0xCA62C1D6;
    }
    v[E] += std::rotl(v[A], 5) + f + k + word;
    v[B] = std::rotl(v[B], 30);
}

// All 80 steps on one block's schedule.
template <size_t... T>
static inline void SHA1_Steps(uint32_t v[5], uint32_t w[16], std::index_sequence<T...>) {
    (SHA1_Step<static_cast<int>(T)>(v, w), ...);
}

void SHA1_BlocksPortable(uint32_t hash[5], const uint8_t* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = LoadBE32(blocks + 4 * t);
        uint32_t v[5] = {hash[0], hash[1], hash[2], hash[3], hash[4]};
        SHA1_Steps(v, w, std::make_index_sequence<80>{});
        for (int i = 0; i < 5; ++i) hash[i] += v[i];
    }
}
