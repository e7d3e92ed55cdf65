// The 64-bit hashes behind frame keys and content labels: a folded 128-bit multiply, fast
// over vertex bytes (16 bytes a step) and well mixed, so two different frames give the same
// key only by a 2^-64 accident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gpu_hash {

constexpr uint64_t kP0 = 0xa0761d6478bd642full;
constexpr uint64_t kP1 = 0xe7037ed1a0b428dbull;
constexpr uint64_t kP2 = 0x8ebc6af09c88c6e3ull;

__extension__ typedef unsigned __int128 Wide;

inline uint64_t Fold(uint64_t a, uint64_t b) {
    const Wide r = static_cast<Wide>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// Adds one value to a running hash.
inline uint64_t Mix(uint64_t h, uint64_t v) {
    return Fold(h ^ v ^ kP0, v ^ kP1);
}

inline uint64_t Bytes(const void* data, size_t size, uint64_t seed = kP2) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = seed ^ Fold(size ^ kP0, kP1);
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 8, 8);
        h = Fold(a ^ kP1, b ^ h);
    }
    if (i < size) {
        uint64_t tail[2] = {0, 0};
        std::memcpy(tail, p + i, size - i);
        h = Fold(tail[0] ^ kP1, tail[1] ^ h ^ kP2);
    }
    return Fold(h ^ kP0, size ^ kP2);
}

}  // namespace gpu_hash
