// The input variables of the global group: the mouse position in room coordinates, the
// mouse buttons and the keyboard's keys and text, all read from and written to the frame's
// input snapshot.
#include <string>

#include "code/value.h"
#include "io/input_state.h"
#include "support/utf8.h"
#include "variable/global_variables_internal.h"
#include "variable/instance_variables_internal.h"

namespace {

bool ReturnNumber(RValue* out, double d) {
    Variable_ReturnNumber(out, d);
    return true;
}

// A setter's value rounded to an integer; false when reading it raised an error.
bool RoundedArg(const RValue* value, int32_t* out) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    *out = Variable_RoundToInt32(d);
    return true;
}

const char* StringText(const RValue* value) {
    if (Value_Kind(value) != VALUE_STRING) return nullptr;
    return value->str != nullptr && value->str->text != nullptr ? value->str->text : "";
}

bool GV_MouseX(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, IO_Device_Mouse_X(0));
}
bool GV_MouseY(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, IO_Device_Mouse_Y(0));
}

bool GV_MouseButton(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, IO_State().devices[0].button);
}
bool SV_MouseButton(CInstance*, int32_t, RValue* value) {
    int32_t button = 0;
    if (!RoundedArg(value, &button)) return false;
    IO_SetMouseButton(button);
    return true;
}
bool GV_MouseLastButton(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, IO_State().devices[0].lastButton);
}
bool SV_MouseLastButton(CInstance*, int32_t, RValue* value) {
    int32_t button = 0;
    if (!RoundedArg(value, &button)) return false;
    IO_SetMouseLastButton(button);
    return true;
}

bool GV_KeyboardKey(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, IO_State().keys.currentKey);
}
bool SV_KeyboardKey(CInstance*, int32_t, RValue* value) {
    int32_t key = 0;
    if (!RoundedArg(value, &key)) return false;
    IO_SetKeyboardKey(key);
    return true;
}
bool GV_KeyboardLastKey(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, IO_State().keys.lastKey);
}
bool SV_KeyboardLastKey(CInstance*, int32_t, RValue* value) {
    int32_t key = 0;
    if (!RoundedArg(value, &key)) return false;
    IO_SetLastKey(key);
    return true;
}

bool GV_KeyboardLastChar(CInstance*, int32_t, RValue* out) {
    Value_InitString(out, IO_LastChar_Get().c_str());
    return true;
}
// The string's first character, decoded whole: a character beyond ASCII stays the same
// character when it is read back.
bool SV_KeyboardLastChar(CInstance*, int32_t, RValue* value) {
    const char* text = StringText(value);
    if (text != nullptr) IO_SetLastChar(static_cast<int32_t>(UTF8_PeekChar(text)));
    return true;
}

bool GV_KeyboardString(CInstance*, int32_t, RValue* out) {
    Value_InitString(out, IO_KeyboardString_Get().c_str());
    return true;
}
bool SV_KeyboardString(CInstance*, int32_t, RValue* value) {
    IO_KeyboardString_Set(StringText(value));
    return true;
}

constexpr GlobalVariableDef kInput[] = {
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
};

}  // namespace

std::span<const GlobalVariableDef> GlobalVariables_Input() {
    return kInput;
}
