/*
 * Checks KeyTable_FromScancode without opening a window: a sample of mapped scancodes must give
 * the right key and extended flag, and codes with no mapping must give key 0.
 */
#include "host/key_table.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace window_key_table_test {

namespace {

TEST(KeyTableTest, ScancodesGiveTheirVirtualKeys) {
    struct Case {
        SDL_Scancode code;
        int32_t key;
        bool extended;
    };
    // Extended separates physical keys that share a virtual key: Return and keypad Enter both give
    // 0x0D, but only Enter is extended. The two Shifts give identical results, so left and right
    // cannot be told apart here.
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A', false},
        {SDL_SCANCODE_Z, 'Z', false},
        {SDL_SCANCODE_1, '1', false},
        {SDL_SCANCODE_0, '0', false},
        {SDL_SCANCODE_F1, 0x70, false},
        {SDL_SCANCODE_F12, 0x7B, false},
        {SDL_SCANCODE_F24, 0x87, false},
        {SDL_SCANCODE_KP_0, 0x60, false},
        {SDL_SCANCODE_KP_9, 0x69, false},
        {SDL_SCANCODE_KP_ENTER, 0x0D, true},
        {SDL_SCANCODE_RETURN, 0x0D, false},
        {SDL_SCANCODE_ESCAPE, 0x1B, false},
        {SDL_SCANCODE_LEFT, 0x25, true},
        {SDL_SCANCODE_DELETE, 0x2E, true},
        {SDL_SCANCODE_SEMICOLON, 0xBA, false},
        {SDL_SCANCODE_GRAVE, 0xC0, false},
        {SDL_SCANCODE_LSHIFT, VK_KEY_SHIFT, false},
        {SDL_SCANCODE_RSHIFT, VK_KEY_SHIFT, false},
        {SDL_SCANCODE_LCTRL, VK_KEY_CONTROL, false},
        {SDL_SCANCODE_RCTRL, VK_KEY_CONTROL, true},
        {SDL_SCANCODE_LALT, VK_KEY_MENU, false},
        {SDL_SCANCODE_RALT, VK_KEY_MENU, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        const VirtualKey vk = KeyTable_FromScancode(c.code);
        EXPECT_EQ(vk.key, c.key);
        EXPECT_EQ(vk.extended, c.extended);
    }
}

TEST(KeyTableTest, UnknownAndOutOfRangeScancodesGiveNoKey) {
    // -1 and SDL_NUM_SCANCODES sit just outside the valid range, 1 << 30 far past it; the other
    // two are in range but unmapped. The casts give the list one element type, which its deduction
    // needs.
    for (int32_t code :
         {-1, static_cast<int32_t>(SDL_SCANCODE_UNKNOWN), static_cast<int32_t>(SDL_SCANCODE_MUTE),
          static_cast<int32_t>(SDL_NUM_SCANCODES), 1 << 30}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(KeyTable_FromScancode(code).key, 0);
    }
}

}  // namespace

}  // namespace window_key_table_test
