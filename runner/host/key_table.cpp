/*
 * Builds one array indexed by SDL scancode on the first lookup and answers every lookup from it by
 * plain indexing. The Add functions fill separate scancodes, so their order does not matter. Slots
 * that none of them writes keep key 0, which means no virtual key.
 */
#include "host/key_table.h"

#include <SDL.h>

#include <array>

namespace {

struct Entry {
    uint8_t key = 0;
    bool extended = false;
};

using Table = std::array<Entry, SDL_NUM_SCANCODES>;

// The index is not checked, so code must be below SDL_NUM_SCANCODES. A second call for the same
// code replaces the first.
void Set(Table& t, SDL_Scancode code, uint8_t key, bool extended = false) {
    t[code] = Entry{key, extended};
}

// Letters, digits, function keys and the keypad come in runs.
void AddRuns(Table& t) {
    // Letter and digit virtual keys equal their ASCII codes: i = 2 pairs SDL_SCANCODE_C with 'C',
    // 0x43.
    for (int i = 0; i < 26; ++i) Set(t, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'A' + i);
    for (int i = 0; i < 9; ++i) Set(t, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), '1' + i);
    // SDL places 0 after 9 while ASCII places it before 1, so it cannot join the run.
    Set(t, SDL_SCANCODE_0, '0');
    for (int i = 0; i < 12; ++i) Set(t, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), 0x70 + i);
    // The virtual keys run on from F12 (0x7B) to F13 (0x7C), but SDL's scancodes do not, hence a
    // second loop.
    for (int i = 0; i < 12; ++i) Set(t, static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i), 0x7C + i);
    // Keypad digits give 0x61 to 0x69 whatever Num Lock says; the table knows nothing of the
    // toggle.
    for (int i = 0; i < 9; ++i) Set(t, static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), 0x61 + i);
    Set(t, SDL_SCANCODE_KP_0, 0x60);
}

void AddControlKeys(Table& t) {
    Set(t, SDL_SCANCODE_RETURN, 0x0D);
    Set(t, SDL_SCANCODE_ESCAPE, 0x1B);
    Set(t, SDL_SCANCODE_BACKSPACE, 0x08);
    Set(t, SDL_SCANCODE_TAB, 0x09);
    Set(t, SDL_SCANCODE_SPACE, 0x20);
    Set(t, SDL_SCANCODE_CAPSLOCK, 0x14);
    Set(t, SDL_SCANCODE_PRINTSCREEN, 0x2C, true);
    Set(t, SDL_SCANCODE_SCROLLLOCK, 0x91);
    Set(t, SDL_SCANCODE_PAUSE, 0x13);
    Set(t, SDL_SCANCODE_INSERT, 0x2D, true);
    Set(t, SDL_SCANCODE_HOME, 0x24, true);
    Set(t, SDL_SCANCODE_PAGEUP, 0x21, true);
    Set(t, SDL_SCANCODE_DELETE, 0x2E, true);
    Set(t, SDL_SCANCODE_END, 0x23, true);
    Set(t, SDL_SCANCODE_PAGEDOWN, 0x22, true);
    Set(t, SDL_SCANCODE_RIGHT, 0x27, true);
    Set(t, SDL_SCANCODE_LEFT, 0x25, true);
    Set(t, SDL_SCANCODE_DOWN, 0x28, true);
    Set(t, SDL_SCANCODE_UP, 0x26, true);
    Set(t, SDL_SCANCODE_APPLICATION, 0x5D, true);
}

void AddPunctuation(Table& t) {
    Set(t, SDL_SCANCODE_MINUS, 0xBD);
    Set(t, SDL_SCANCODE_EQUALS, 0xBB);
    Set(t, SDL_SCANCODE_LEFTBRACKET, 0xDB);
    Set(t, SDL_SCANCODE_RIGHTBRACKET, 0xDD);
    Set(t, SDL_SCANCODE_BACKSLASH, 0xDC);
    // Shares 0xDC with the backslash key, so a virtual key cannot always be turned back into one
    // scancode.
    Set(t, SDL_SCANCODE_NONUSHASH, 0xDC);
    Set(t, SDL_SCANCODE_SEMICOLON, 0xBA);
    Set(t, SDL_SCANCODE_APOSTROPHE, 0xDE);
    Set(t, SDL_SCANCODE_GRAVE, 0xC0);
    Set(t, SDL_SCANCODE_COMMA, 0xBC);
    Set(t, SDL_SCANCODE_PERIOD, 0xBE);
    Set(t, SDL_SCANCODE_SLASH, 0xBF);
    Set(t, SDL_SCANCODE_NONUSBACKSLASH, 0xE2);
}

void AddKeypad(Table& t) {
    Set(t, SDL_SCANCODE_NUMLOCKCLEAR, 0x90, true);
    Set(t, SDL_SCANCODE_KP_DIVIDE, 0x6F, true);
    Set(t, SDL_SCANCODE_KP_MULTIPLY, 0x6A);
    Set(t, SDL_SCANCODE_KP_MINUS, 0x6D);
    Set(t, SDL_SCANCODE_KP_PLUS, 0x6B);
    // Only the extended bit tells this key from the main Return key, which has the same number.
    Set(t, SDL_SCANCODE_KP_ENTER, 0x0D, true);
    Set(t, SDL_SCANCODE_KP_PERIOD, 0x6E);
}

// The window procedure sees one virtual key per modifier pair; the extended bit names the
// right-hand Alt and Control keys, as the system's own keyboard messages do.
void AddModifiers(Table& t) {
    Set(t, SDL_SCANCODE_LSHIFT, VK_KEY_SHIFT);
    // No extended bit here: both Shift keys give identical results, and HostKeyboard_ShiftDown is
    // what tells them apart.
    Set(t, SDL_SCANCODE_RSHIFT, VK_KEY_SHIFT);
    Set(t, SDL_SCANCODE_LCTRL, VK_KEY_CONTROL);
    Set(t, SDL_SCANCODE_RCTRL, VK_KEY_CONTROL, true);
    Set(t, SDL_SCANCODE_LALT, VK_KEY_MENU);
    Set(t, SDL_SCANCODE_RALT, VK_KEY_MENU, true);
    Set(t, SDL_SCANCODE_LGUI, 0x5B, true);
    Set(t, SDL_SCANCODE_RGUI, 0x5C, true);
}

Table MakeTable() {
    Table t{};
    AddRuns(t);
    AddControlKeys(t);
    AddPunctuation(t);
    AddKeypad(t);
    AddModifiers(t);
    return t;
}

}  // namespace

VirtualKey KeyTable_FromScancode(int32_t scancode) {
    // Built once, even when threads race to the first call, and only read afterwards.
    static const Table table = MakeTable();
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
    const Entry& e = table[static_cast<size_t>(scancode)];
    return VirtualKey{e.key, e.extended};
}
