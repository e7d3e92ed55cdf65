// The keyboard table: SDL scancodes to the virtual-key numbers the input code works with.
#pragma once

#include <cstdint>

// Virtual-key numbers the window procedure treats specially.
constexpr int32_t VK_KEY_RETURN = 0x0D;
constexpr int32_t VK_KEY_SHIFT = 0x10;
constexpr int32_t VK_KEY_CONTROL = 0x11;
constexpr int32_t VK_KEY_MENU = 0x12;  // either Alt key
constexpr int32_t VK_KEY_F4 = 0x73;
constexpr int32_t VK_KEY_LSHIFT = 0xA0;
constexpr int32_t VK_KEY_RSHIFT = 0xA1;
constexpr int32_t VK_KEY_LCONTROL = 0xA2;
constexpr int32_t VK_KEY_RCONTROL = 0xA3;
constexpr int32_t VK_KEY_LMENU = 0xA4;
constexpr int32_t VK_KEY_RMENU = 0xA5;

// A key as the window procedure receives it: the shared virtual key (both Shift keys give
// VK_KEY_SHIFT, both Alt keys VK_KEY_MENU) and the extended bit that tells the right-hand
// Alt and Control keys (and the navigation block) apart.
struct VirtualKey {
    int32_t key = 0;  // 0: the scancode has no virtual key
    bool extended = false;
};

// The virtual key of an SDL scancode; key 0 for scancodes without one or out of range.
VirtualKey KeyTable_FromScancode(int32_t scancode);
