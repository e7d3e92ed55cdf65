// The interaction registrar and the keyboard and mouse built-ins (the dialog and
// high-score built-ins are in function_interaction_dialogs.cpp).
#include "function/function_interaction.h"

#include <string>

#include "code/argument_check.h"
#include "code/value.h"
#include "function/function_gesture.h"
#include "function/function_registry.h"
#include "host/keyboard_state.h"
#include "io/input_state.h"
#include "option/header.h"
#include "run/window_proc.h"

namespace {

struct InteractionFunction {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;  // never checked on a call
    bool newerRuntimeOnly;  // added only when the header selects the newer runtime
};

constexpr int32_t kNumLockKey = 0x90;

// Argument i as a 32-bit integer; 0 when it was not given (no read past the arguments).
int32_t IntArg(int argc, const RValue* args, int i) {
    return i < argc ? Arg_GetInt32(args, i) : 0;
}

void SetFlag(RValue* result, bool on) {
    Value_SetReal(result, on ? 1.0 : 0.0);
}

// Num Lock counts as on while toggled on and not held down.
bool NumLockOn() {
    return HostKeyboard_NumLockOn() && !HostKeyboard_NumLockHeld();
}

void F_KeyboardGetNumlock(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    SetFlag(result, NumLockOn());
}

// A change is a press and release of the Num Lock key, seen by the game as one, with the
// toggle flipped as the key would flip it. The system's own toggle and its light cannot be
// set from here: only what this process reads follows the change.
void F_KeyboardSetNumlock(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const bool want = argc >= 1 && Arg_GetBool(args, 0);
    if (want == NumLockOn()) return;
    HostKeyboard_SetNumLock(want);
    WindowProc_Sink().onKeyDown(kNumLockKey, false, Window_State().keyDown[kNumLockKey], false);
    WindowProc_Sink().onKeyUp(kNumLockKey, false, false);
}

// In registration order: the order is the table index that compiled code calls.
constexpr InteractionFunction kInteractionFunctions[] = {
    {"show_message", F_ShowMessage, 1, false},
    {"show_question", F_ShowQuestion, 1, false},
    {"show_message_async", F_ShowMessageAsync, 1, false},
    {"show_question_async", F_ShowQuestionAsync, 1, false},
    {"show_error", F_ShowError, 2, false},
    {"show_info", F_ShowInfo, 0, false},
    {"load_info", F_LoadInfo, 1, false},
    {"highscore_clear", F_HighscoreClear, 0, false},
    {"highscore_add", F_HighscoreAdd, 2, false},
    {"highscore_value", F_HighscoreValue, 1, false},
    {"highscore_name", F_HighscoreName, 1, false},
    {"draw_highscore", F_DrawHighscore, 4, false},
    {"get_integer", F_GetInteger, 2, false},
    {"get_integer_async", F_GetStringAsync, 2, false},
    {"get_string", F_GetString, 2, false},
    {"get_string_async", F_GetStringAsync, 2, false},
    {"get_login_async", F_GetLoginAsync, 2, false},
    {"get_open_filename", F_GetOpenFilename, 2, false},
    {"get_save_filename", F_GetSaveFilename, 2, false},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4, false},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4, false},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, false},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, false},
    {"keyboard_key_press", F_KeyboardKeyPress, 1, false},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1, false},
    {"keyboard_set_map", F_KeyboardSetMap, 2, false},
    {"keyboard_get_map", F_KeyboardGetMap, 1, false},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0, false},
    {"keyboard_check", F_KeyboardCheck, 1, false},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, false},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1, false},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1, false},
    {"mouse_check_button", F_MouseCheckButton, 1, false},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, false},
    {"mouse_wheel_up", F_MouseWheelUp, 0, false},
    {"mouse_wheel_down", F_MouseWheelDown, 0, false},
    {"keyboard_virtual_show", F_InteractionNothing, 4, true},
    {"keyboard_virtual_hide", F_InteractionNothing, 0, true},
    {"keyboard_virtual_status", F_InteractionNothing, 0, true},
    {"keyboard_virtual_height", F_InteractionNothing, 0, true},
    {"keyboard_clear", F_KeyboardClear, 1, false},
    {"mouse_clear", F_MouseClear, 1, false},
    {"io_clear", F_IoClear, 0, false},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, false},  // registered with 0, reads one
    {"browser_input_capture", F_InteractionNothing, 1, false},
};

std::string s_caption;
bool s_doubleClick = true;

}  // namespace

void Interaction_RegisterFunctions() {
    s_caption = INTERACTION_DIALOG_CAPTION;
    const bool newer = Header_IsNewerRuntime();
    for (const InteractionFunction& f : kInteractionFunctions) {
        if (f.newerRuntimeOnly && !newer) continue;
        Function_Add(f.name, f.handler, f.argumentCount);
    }
    if (newer) Gesture_Register();
}

const char* Interaction_GetDialogCaption() {
    return s_caption.c_str();
}

bool Interaction_GetDoubleClickEnabled() {
    return s_doubleClick;
}

// ---- Keyboard ------------------------------------------------------------------------------

// The key goes down as if the system delivered it: through the window procedure, which
// knows whether it was down already.
void F_KeyboardKeyPress(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t key = IntArg(argc, args, 0);
    if (key < 0 || key >= kInputKeyCount) return;
    WindowProc_Sink().onKeyDown(key, false, Window_State().keyDown[static_cast<size_t>(key)], false);
}

void F_KeyboardKeyRelease(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t key = IntArg(argc, args, 0);
    if (key < 0 || key >= kInputKeyCount) return;
    WindowProc_Sink().onKeyUp(key, false, false);
}

void F_KeyboardSetMap(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t key = IntArg(argc, args, 0);
    const int32_t mapped = IntArg(argc, args, 1);
    IO_SetKeyMap(key, mapped);
}

void F_KeyboardGetMap(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, IO_MapKey(IntArg(argc, args, 0)));
}

void F_KeyboardUnsetMap(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    IO_ResetKeyMap();
}

void F_KeyboardCheck(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    SetFlag(result, IO_KeyboardCheck(IntArg(argc, args, 0)));
}

void F_KeyboardCheckPressed(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    SetFlag(result, IO_KeyboardCheckPressed(IntArg(argc, args, 0)));
}

void F_KeyboardCheckReleased(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    SetFlag(result, IO_KeyboardCheckReleased(IntArg(argc, args, 0)));
}

// The keys as the window reports them now, past the input step: key 1 any of 8 to 254.
void F_KeyboardCheckDirect(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t key = IntArg(argc, args, 0);
    const auto& held = IO_WindowState().keys.held;
    bool down = false;
    if (key == 1) {
        for (int32_t k = 8; k <= 254 && !down; ++k) down = held[static_cast<size_t>(k)] != 0;
    } else if (key >= 0 && key < kInputKeyCount) {
        down = held[static_cast<size_t>(key)] != 0;
    }
    SetFlag(result, down);
}

void F_KeyboardClear(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t key = IntArg(argc, args, 0);
    Window_ProcessMessages();
    IO_ClearKey(key);
}

void F_IoClear(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Window_ProcessMessages();
    IO_Clear();
}

// ---- Mouse -------------------------------------------------------------------------------

void F_MouseCheckButton(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    SetFlag(result, IO_MouseButtonDown(IntArg(argc, args, 0), 0));
}

void F_MouseCheckButtonPressed(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    SetFlag(result, IO_MouseButtonPressed(IntArg(argc, args, 0), 0));
}

void F_MouseCheckButtonReleased(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    SetFlag(result, IO_MouseButtonReleased(IntArg(argc, args, 0), 0));
}

void F_MouseWheelUp(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    SetFlag(result, IO_Mouse_Wheel_Up(0));
}

void F_MouseWheelDown(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    SetFlag(result, IO_Mouse_Wheel_Down(0));
}

// -1 clears buttons 1 to 5 of the system mouse, anything else that one button.
void F_MouseClear(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const int32_t button = IntArg(argc, args, 0);
    Window_ProcessMessages();
    if (button != -1) {
        IO_Mouse_Clear(button, 0);
        return;
    }
    for (int32_t b = 1; b <= kMouseButtonCount; ++b) IO_Mouse_Clear(b, 0);
}

void F_DeviceMouseDbclickEnable(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (argc >= 1) s_doubleClick = Arg_GetBool(args, 0);
}

void F_InteractionNothing(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}
