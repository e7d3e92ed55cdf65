/*
 * Resets an input record and then copies the source over zeroed bytes, so whatever lies beyond
 * new_size reads as zero.
 */
#include "multiplayer/game_input.h"

#include <cstring>

#include "multiplayer/rollback_assert.h"

void GameInput::Init(const uint8_t* source, int32_t new_size) {
    ROLLBACK_ASSERT(new_size);
    ROLLBACK_ASSERT(new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS);
    frame = -1;
    size = new_size;
    std::memset(bits, 0, sizeof bits);
    if (source != nullptr) std::memcpy(bits, source, static_cast<size_t>(new_size));
}
