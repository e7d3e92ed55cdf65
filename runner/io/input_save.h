// The input part of a saved game: the table of 128 on-screen virtual keys, written and read
// back as one record (tag 852, the slot count, then per slot its flags and number as 16-bit
// values and its rectangle, size, two spare words, key code and mouse button as 32-bit
// values).
//
// The table is kept here, numbered at start-up; the virtual-key built-ins fill it and the
// input step's hit test (io/virtual_keys.h) reads it.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

class IBuffer;

// Slots of the virtual-key table.
constexpr int32_t kVirtualKeyCount = 128;
// The tag that opens the input record.
constexpr int32_t kInputStateTag = 852;

// Bits of VirtualKeySlot::flags.
constexpr int16_t VIRTUAL_KEY_IN_USE = 0x1;
constexpr int16_t VIRTUAL_KEY_SHOWN = 0x2;

// One on-screen virtual key (GUI coordinates).
struct VirtualKeySlot {
    int16_t flags = 0;  // 0: free
    int16_t id = 0;     // the slot's own number, set once when the table is numbered
    int32_t x = 0;
    int32_t y = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t spare[2] = {0, 0};
    int32_t key = 0;     // the key it presses; 0: a mouse button of device 0
    int32_t button = 0;  // that mouse button
};

using VirtualKeyTable = std::array<VirtualKeySlot, kVirtualKeyCount>;

// The table.
VirtualKeyTable& IO_VirtualKeys();
// Every slot free and numbered by its index (start-up and tests).
void IO_ResetVirtualKeys();

// Appends the input record; false when the buffer refused a write.
bool IO_WriteState(IBuffer* buffer);
// Reads an input record into the table. False, with the table unchanged, when the tag is
// not 852, the count is negative or the record is cut short. Slots beyond the table's 128
// are read and dropped.
bool IO_ReadState(IBuffer* buffer);
