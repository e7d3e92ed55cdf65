// The keyboard half of the input state: the key and character hooks, the keyboard text, the
// key queries and the writers of the keyboard variables.
#include <string>

#include "io/input_state.h"
#include "support/utf8.h"

namespace {

constexpr uint32_t kBackspace = 8;
// A character arriving at this count first restarts the text (see AppendChar).
constexpr int32_t kTextRestartCount = kKeyboardTextMax - 1;

// Shared by both copies: the terminating zero of each stands at this index.
int32_t g_textCount = 0;

bool ValidKey(int32_t key) {
    return key >= 0 && key < kInputKeyCount;
}

size_t At(int32_t key) {
    return static_cast<size_t>(key);
}

// keyboard_check's rule over one of the three flag tables.
bool CheckTable(const std::array<uint8_t, kInputKeyCount>& flags, int32_t key) {
    if (key == 0 || key == 1) {
        bool any = false;
        for (uint8_t f : flags) any = any || f != 0;
        return key == 1 ? any : !any;
    }
    return ValidKey(key) && flags[At(key)] != 0;
}

// A full text restarts from its last character so typing can go on without the buffer
// overflowing (the count is capped well before the terminator's slot).
void AppendChar(std::array<uint32_t, kKeyboardTextMax + 1>& text, uint32_t c) {
    if (g_textCount >= kTextRestartCount) {
        text[0] = text[At(g_textCount - 1)];
        g_textCount = 1;
    }
    text[At(g_textCount)] = c;
    ++g_textCount;
}

std::string Encode(const uint32_t* codePoints, int32_t count) {
    std::string out;
    char bytes[4];
    for (int32_t i = 0; i < count && codePoints[i] != 0; ++i) {
        char* cursor = bytes;
        UTF8_PutChar(&cursor, codePoints[i]);
        out.append(bytes, static_cast<size_t>(cursor - bytes));
    }
    return out;
}

}  // namespace

int32_t IO_KeyboardTextCount() {
    return g_textCount;
}

void IO_OnKeyDown(int32_t key, int32_t, bool repeat) {
    key = IO_MapKey(key);
    if (!ValidKey(key)) return;
    KeyboardState& keys = IO_WindowState().keys;
    IO_WindowState().previousKey = keys.currentKey;
    keys.currentKey = key;
    keys.lastKey = key;
    if (keys.held[At(key)] == 0 && !repeat) keys.pressed[At(key)] = 1;
    keys.held[At(key)] = 1;
}

void IO_OnKeyUp(int32_t key, int32_t) {
    key = IO_MapKey(key);
    if (!ValidKey(key)) return;
    KeyboardState& keys = IO_WindowState().keys;
    if (key == keys.currentKey) {
        // Releasing the newest key falls back to the one held before it.
        const int32_t previous = IO_WindowState().previousKey;
        const bool previousHeld = ValidKey(previous) && keys.held[At(previous)] != 0;
        keys.currentKey = previousHeld && previous != key ? previous : 0;
    }
    keys.held[At(key)] = 0;
    keys.released[At(key)] = 1;
}

void IO_OnChar(uint32_t character) {
    KeyboardState& keys = IO_WindowState().keys;
    keys.lastChar = static_cast<int32_t>(character);
    if (character == kBackspace) {
        if (g_textCount > 0) --g_textCount;
    } else if (character >= 32) {
        AppendChar(keys.text, character);
    }
    keys.text[At(g_textCount)] = 0;
}

void IO_ClearKey(int32_t key) {
    if (!ValidKey(key)) return;
    for (KeyboardState* keys : {&IO_WindowState().keys, &IO_State().keys}) {
        keys->held[At(key)] = 0;
        keys->pressed[At(key)] = 0;
        keys->released[At(key)] = 0;
    }
}

bool IO_Key_Down(int32_t key) {
    return ValidKey(key) && IO_State().keys.held[At(key)] != 0;
}

bool IO_Key_Pressed(int32_t key) {
    return ValidKey(key) && IO_State().keys.pressed[At(key)] != 0;
}

bool IO_Key_Released(int32_t key) {
    return ValidKey(key) && IO_State().keys.released[At(key)] != 0;
}

bool IO_KeyboardCheck(int32_t key) {
    return CheckTable(IO_State().keys.held, key);
}

bool IO_KeyboardCheckPressed(int32_t key) {
    return CheckTable(IO_State().keys.pressed, key);
}

bool IO_KeyboardCheckReleased(int32_t key) {
    return CheckTable(IO_State().keys.released, key);
}

std::string IO_KeyboardString_Get() {
    return Encode(IO_State().keys.text.data(), kKeyboardTextMax);
}

void IO_KeyboardString_Set(const char* text) {
    KeyboardState& frame = IO_State().keys;
    int32_t count = 0;
    if (text != nullptr) {
        for (uint32_t c = UTF8_GetChar(&text); c != 0 && count < kKeyboardTextMax; c = UTF8_GetChar(&text))
            frame.text[At(count++)] = c;
    }
    frame.text[At(count)] = 0;
    g_textCount = count;
    IO_WindowState().keys.text = frame.text;
}

std::string IO_LastChar_Get() {
    const int32_t c = IO_State().keys.lastChar;
    if (c <= 0 || c > 0x10FFFF) return {};
    const uint32_t codePoint = static_cast<uint32_t>(c);
    return Encode(&codePoint, 1);
}

void IO_SetKeyboardKey(int32_t key) {
    if (!ValidKey(key)) return;
    IO_State().keys.currentKey = key;
    // Until the first input step a value set by the game (a Create event of the first room)
    // also goes to the window side, so that step keeps it; later ones last one step, as the
    // window side replaces them.
    if (IO_WindowState().takeBack) IO_WindowState().keys.currentKey = key;
}

void IO_SetLastKey(int32_t key) {
    IO_State().keys.lastKey = key;
    IO_WindowState().keys.lastKey = key;
    IO_WindowState().keys.currentKey = 0;
}

void IO_SetLastChar(int32_t character) {
    IO_State().keys.lastChar = character;
    IO_WindowState().keys.lastChar = character;
}
