// The skeleton texts of the data file are stored scrambled: each byte is offset by a running
// key byte that starts from one seed and steps as key x (key + 1). The runner unscrambles
// what the data-file writer scrambled with the same seed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kSkeletonScrambleSeed = 0x5b;

// Unscrambles text in place: each byte is reduced by the key, then the key steps.
inline void Skeleton_Unscramble(uint8_t* text, size_t size) {
    uint8_t key = kSkeletonScrambleSeed;
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<uint8_t>(text[i] - key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}

// The writer's side: each byte is raised by the key, then the key steps.
inline void Skeleton_Scramble(uint8_t* text, size_t size) {
    uint8_t key = kSkeletonScrambleSeed;
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<uint8_t>(text[i] + key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}
