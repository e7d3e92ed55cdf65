// One frame's input bytes as the rollback backends keep them: a plain value that is
// copied, stored in lists and zero-filled as a whole.
#pragma once

#include <cstdint>

constexpr int32_t GAMEINPUT_MAX_BYTES = 15;
constexpr int32_t GAMEINPUT_MAX_PLAYERS = 2;
// Capacity of the bits of one record.
constexpr int32_t GAMEINPUT_CAPACITY = GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;

struct GameInput {
    int32_t frame;                     // frame the input belongs to; -1 when none
    int32_t size;                      // meaningful bytes in bits
    uint8_t bits[GAMEINPUT_CAPACITY];  // the input bytes

    // frame -1, the given size, the bytes zeroed, then size bytes copied from bits when
    // bits is not null. A size of 0 or above the capacity is a broken contract (the process
    // ends after the report).
    void Init(const uint8_t* source, int32_t new_size);
};
