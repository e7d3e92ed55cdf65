// One tick of input as the "-record" and "-playback" file holds it: a fixed 5,146-byte
// little-endian record with no header and no gaps, one per tick. The record carries the
// keyboard, the buttons and wheels of all ten mouse devices, the cursor and device 0's
// window position; the text's character count, the other devices' positions, the key map
// and the gamepads are not part of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "io/input_state.h"

constexpr size_t kInputRecordSize = 5146;

using InputRecordBytes = std::array<uint8_t, kInputRecordSize>;

// The recorded fields of state as one record.
InputRecordBytes InputRecord_Encode(const InputState& state);
// Reads one record over the recorded fields of state. False, with state untouched, when
// fewer than kInputRecordSize bytes are given. Flags read as 0 or 1, and the keyboard text
// always ends within its 1,025 entries, whatever the bytes hold.
bool InputRecord_Decode(const uint8_t* data, size_t size, InputState& state);
