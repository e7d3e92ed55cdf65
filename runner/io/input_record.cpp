/*
 * Copies input state to and from a packed byte record, field by field at fixed offsets, so the
 * bytes do not depend on the machine's byte order or on struct padding. Encoding and decoding
 * share the offset constants and use mirrored helpers for integers, key flags and button flags. A
 * change in one direction needs its match in the other, and moving an offset makes records written
 * earlier read wrongly.
 */
#include "io/input_record.h"

namespace {

// Field offsets of the record.
constexpr size_t kLastChar = 0;
// 1,025 entries of 4 bytes, so the next field starts at 4 + 4100 = 4104.
constexpr size_t kText = 4;
constexpr size_t kLastKey = 4104;
constexpr size_t kCurrentKey = 4108;
constexpr size_t kKeyHeld = 4112;
constexpr size_t kKeyReleased = 4368;
constexpr size_t kKeyPressed = 4624;
// One 32-bit number per device, here and in the next field: device 3's last button is at 4880 + 4
// * 3 = 4892.
constexpr size_t kLastButton = 4880;
constexpr size_t kButton = 4920;
constexpr size_t kButtonHeld = 4960;
constexpr size_t kButtonReleased = 5010;
constexpr size_t kButtonPressed = 5060;
constexpr size_t kWheelUp = 5110;
constexpr size_t kWheelDown = 5120;
// Holds x, then y 4 bytes on. The offset is not a multiple of 4, so these integers must go through
// the byte-wise helpers.
constexpr size_t kCursor = 5130;
constexpr size_t kMouseX = 5138;
constexpr size_t kMouseY = 5142;

constexpr size_t kDevices = static_cast<size_t>(kMouseDeviceCount);
constexpr size_t kButtons = static_cast<size_t>(kMouseButtonCount);

void Put32(uint8_t* out, size_t at, uint32_t value) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const uint8_t* in, size_t at) {
    uint32_t value = 0;
    // Widened to unsigned before the shift, since a byte promoted to signed int could overflow
    // when moved up by 24.
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    return value;
}

void PutInt(uint8_t* out, size_t at, int32_t value) {
    Put32(out, at, static_cast<uint32_t>(value));
}

int32_t GetInt(const uint8_t* in, size_t at) {
    return static_cast<int32_t>(Get32(in, at));
}

uint8_t Flag(uint8_t byte) {
    return byte != 0 ? 1 : 0;
}

template <size_t N>
void PutFlags(uint8_t* out, size_t at, const std::array<uint8_t, N>& flags) {
    // The length comes from the array type, so resizing a flag array changes where its bytes end
    // and the offsets must follow.
    for (size_t i = 0; i < N; ++i) out[at + i] = Flag(flags[i]);
}

template <size_t N>
void GetFlags(const uint8_t* in, size_t at, std::array<uint8_t, N>& flags) {
    for (size_t i = 0; i < N; ++i) flags[i] = Flag(in[at + i]);
}

// The button flags are device-major: device d, button b at d * 5 + b - 1.
using ButtonFlags = std::array<uint8_t, kButtons> MouseDeviceState::*;

void PutButtons(uint8_t* out, size_t at, const InputState& state, ButtonFlags field) {
    // Device 3, button 2 of the held flags lands at 4960 + 3 * 5 + 1 = 4976.
    for (size_t d = 0; d < kDevices; ++d) PutFlags(out, at + d * kButtons, state.devices[d].*field);
}

void GetButtons(const uint8_t* in, size_t at, InputState& state, ButtonFlags field) {
    for (size_t d = 0; d < kDevices; ++d) GetFlags(in, at + d * kButtons, state.devices[d].*field);
}

void EncodeKeyboard(uint8_t* out, const KeyboardState& keys) {
    PutInt(out, kLastChar, keys.lastChar);
    for (size_t i = 0; i < keys.text.size(); ++i) Put32(out, kText + 4 * i, keys.text[i]);
    PutInt(out, kLastKey, keys.lastKey);
    PutInt(out, kCurrentKey, keys.currentKey);
    PutFlags(out, kKeyHeld, keys.held);
    PutFlags(out, kKeyReleased, keys.released);
    PutFlags(out, kKeyPressed, keys.pressed);
}

void DecodeKeyboard(const uint8_t* in, KeyboardState& keys) {
    keys.lastChar = GetInt(in, kLastChar);
    for (size_t i = 0; i < keys.text.size(); ++i) keys.text[i] = Get32(in, kText + 4 * i);
    // A record without its terminator still leaves a text that ends inside the table.
    keys.text.back() = 0;
    keys.lastKey = GetInt(in, kLastKey);
    keys.currentKey = GetInt(in, kCurrentKey);
    GetFlags(in, kKeyHeld, keys.held);
    GetFlags(in, kKeyReleased, keys.released);
    GetFlags(in, kKeyPressed, keys.pressed);
}

}  // namespace

InputRecordBytes InputRecord_Encode(const InputState& state) {
    InputRecordBytes record{};
    uint8_t* out = record.data();
    EncodeKeyboard(out, state.keys);
    // The button numbers step by 4 bytes a device, the wheel flags by 1.
    for (size_t d = 0; d < kDevices; ++d) {
        const MouseDeviceState& device = state.devices[d];
        PutInt(out, kLastButton + 4 * d, device.lastButton);
        PutInt(out, kButton + 4 * d, device.button);
        out[kWheelUp + d] = Flag(device.wheelUp);
        out[kWheelDown + d] = Flag(device.wheelDown);
    }
    PutButtons(out, kButtonHeld, state, &MouseDeviceState::held);
    PutButtons(out, kButtonReleased, state, &MouseDeviceState::released);
    PutButtons(out, kButtonPressed, state, &MouseDeviceState::pressed);
    PutInt(out, kCursor, state.cursorX);
    PutInt(out, kCursor + 4, state.cursorY);
    PutInt(out, kMouseX, state.mouseX);
    PutInt(out, kMouseY, state.mouseY);
    return record;
}

bool InputRecord_Decode(const uint8_t* data, size_t size, InputState& state) {
    // Checked before the first write, which keeps state whole on failure; no later step can fail.
    // Bytes beyond one record are ignored.
    if (data == nullptr || size < kInputRecordSize) return false;
    DecodeKeyboard(data, state.keys);
    for (size_t d = 0; d < kDevices; ++d) {
        MouseDeviceState& device = state.devices[d];
        device.lastButton = GetInt(data, kLastButton + 4 * d);
        device.button = GetInt(data, kButton + 4 * d);
        device.wheelUp = Flag(data[kWheelUp + d]);
        device.wheelDown = Flag(data[kWheelDown + d]);
    }
    GetButtons(data, kButtonHeld, state, &MouseDeviceState::held);
    GetButtons(data, kButtonReleased, state, &MouseDeviceState::released);
    GetButtons(data, kButtonPressed, state, &MouseDeviceState::pressed);
    state.cursorX = GetInt(data, kCursor);
    state.cursorY = GetInt(data, kCursor + 4);
    // These go to the state's own mouseX and mouseY; the x and y inside each device and the
    // any-key flags keep their old values.
    state.mouseX = GetInt(data, kMouseX);
    state.mouseY = GetInt(data, kMouseY);
    return true;
}
