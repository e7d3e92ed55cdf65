/*
 * Turns the window's pointers into key and mouse-button flags of an input frame. Each update
 * builds a bit mask of the slots now touched and compares it with the mask kept from the update
 * before, so both the touch state and its change come from two integers. The comparison needs one
 * update per input step: a second in the same step would see no change and turn a press into a
 * hold.
 */
#include "io/virtual_keys.h"

#include "io/input_save.h"
#include "io/input_state.h"
#include "run/window_proc.h"

namespace {

// The hit mask has one bit per slot for the first 32 slots only.
constexpr int32_t kMaskSlots = 32;

// Slots touched at the last update, bit k for slot k.
uint32_t g_previousMask = 0;

bool Active(const PointerSlot& pointer) {
    return (pointer.state & 0x80000000u) != 0;
}

// Pointers share one mask, so two fingers on a key count as one touch, and lifting one of them
// releases nothing.
uint32_t HitMask() {
    const VirtualKeyTable& keys = IO_VirtualKeys();
    uint32_t mask = 0;
    for (const PointerSlot& pointer : Window_State().pointers) {
        if (!Active(pointer)) continue;
        float fx = 0.0f, fy = 0.0f;
        IO_WindowToGui(static_cast<float>(pointer.x), static_cast<float>(pointer.y), &fx, &fy);
        const auto gx = static_cast<int32_t>(fx);
        const auto gy = static_cast<int32_t>(fy);
        for (int32_t k = 0; k < kMaskSlots; ++k) {
            const VirtualKeySlot& key = keys[static_cast<size_t>(k)];
            if ((key.flags & VIRTUAL_KEY_IN_USE) == 0) continue;
            // Right and bottom edges are exclusive: x 10 and right 20 take 10 to 19, so adjoining
            // keys never both hit.
            if (key.x <= gx && gx < key.right && key.y <= gy && gy < key.bottom) mask |= 1u << k;
        }
    }
    return mask;
}

// The flag a key's state sets: pressed when touched anew, held while touched, released
// when let go; null when nothing changes.
uint8_t* Flag(bool touched, bool changed, uint8_t* pressed, uint8_t* held, uint8_t* released) {
    if (touched) return changed ? pressed : held;
    return changed ? released : nullptr;
}

// A nonzero key code wins over the button, even when it is out of range and sets nothing.
void Apply(InputState& frame, const VirtualKeySlot& key, bool touched, bool changed) {
    if (key.key != 0) {
        if (key.key < 0 || key.key >= kInputKeyCount) return;
        const auto k = static_cast<size_t>(key.key);
        KeyboardState& keys = frame.keys;
        if (uint8_t* flag = Flag(touched, changed, &keys.pressed[k], &keys.held[k], &keys.released[k])) *flag = 1;
        return;
    }
    if (key.button < 1 || key.button > kMouseButtonCount) return;
    const auto b = static_cast<size_t>(key.button - 1);
    MouseDeviceState& mouse = frame.devices[0];
    if (uint8_t* flag = Flag(touched, changed, &mouse.pressed[b], &mouse.held[b], &mouse.released[b])) *flag = 1;
}

}  // namespace

// Reserves nothing: the same slot comes back until its flags are set.
int32_t VirtualKey_FindFree() {
    const VirtualKeyTable& keys = IO_VirtualKeys();
    for (int32_t i = 0; i < kVirtualKeyCount; ++i)
        if (keys[static_cast<size_t>(i)].flags == 0) return i;
    return -1;
}

void VirtualKey_Delete(int32_t slot) {
    if (slot >= 0 && slot < kVirtualKeyCount) IO_VirtualKeys()[static_cast<size_t>(slot)].flags = 0;
}

void VirtualKeys_Clear() {
    for (VirtualKeySlot& key : IO_VirtualKeys()) key.flags = 0;
}

void VirtualKeys_Update(InputState& frame) {
    const uint32_t mask = HitMask();
    // With 01 before and 11 now, changed is 10: slot 0 is held, slot 1 pressed.
    const uint32_t changed = mask ^ g_previousMask;
    const VirtualKeyTable& keys = IO_VirtualKeys();
    for (int32_t k = 0; k < kVirtualKeyCount; ++k) {
        const VirtualKeySlot& key = keys[static_cast<size_t>(k)];
        if ((key.flags & VIRTUAL_KEY_IN_USE) == 0) continue;
        // Shifting a 32-bit value by 32 or more is undefined, so later slots get an empty bit.
        const uint32_t bit = k < kMaskSlots ? 1u << k : 0u;
        Apply(frame, key, (mask & bit) != 0, (changed & bit) != 0);
    }
    g_previousMask = mask;
}

void VirtualKeys_ResetTouches() {
    g_previousMask = 0;
}
