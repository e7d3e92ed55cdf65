/*
 * Handlers that pass the native window, the graphics device and the desktop clipboard's text
 * through to scripts. Clipboard errors go to the debug console and do not stop the script.
 */
#include "function/function_window.h"

#include <cstring>
#include <string>

#include "code/console.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "graphics_api/gr_device.h"
#include "host/clipboard.h"
#include "host/window.h"

static void SetPointer(RValue* result, void* pointer) {
    // The old value is released before its fields are overwritten, since what it held could not be
    // reached afterwards.
    Value_Destroy(result);
    result->ptr = pointer;
    result->flags = 0;
    result->kind = VALUE_PTR;
}

FUNCTION_HANDLER(F_WindowHandle) {
    SetPointer(result, HostWindow_NativeHandle());
}

FUNCTION_HANDLER(F_WindowDevice) {
    SetPointer(result, GR_D3D_Device());
}

FUNCTION_HANDLER(F_ClipboardHasText) {
    Value_SetReal(result, HostClipboard_HasText() ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_ClipboardSetText) {
    const char* text = Builtin_String(argc, args, 0);
    std::string error;
    if (!HostClipboard_SetText(text, std::strlen(text), &error))
        DebugConsole_Printf("clipboard_set_text: %s\n", error.c_str());
}

FUNCTION_HANDLER(F_ClipboardGetText) {
    std::string error;
    const std::string text = HostClipboard_GetText(&error);
    if (!error.empty()) DebugConsole_Printf("clipboard_get_text: %s\n", error.c_str());
    // Also runs after an error, so the script gets a string result either way.
    Value_SetString(result, text.c_str());
}
