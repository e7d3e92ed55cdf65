// The display switches and the window built-ins of the graphics registrar that the window
// layer can answer: caption, cursor, size limits, client size and colour, the mouse in the
// room, the draw-event switch, the timing method and the sleep margin.
#include <cstdint>
#include <string>

#include "code/value.h"
#include "function/function_display.h"
#include "function/function_graphics_handlers.h"
#include "graphics_api/gr_frame.h"
#include "host/window.h"
#include "io/input_state.h"
#include "platform/timing.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"

FUNCTION_HANDLER(F_ReturnZero) {
    Value_SetReal(result, 0.0);
}

FUNCTION_HANDLER(F_Nothing) {}

FUNCTION_HANDLER(F_DisplayGetFrequency) {
    Value_SetReal(result, g_DisplayRefreshRate);
}

FUNCTION_HANDLER(F_DrawEnableDrawevent) {
    g_DrawingEnabled = Builtin_Bool(argc, args, 0);
}

// Method 0 sleeps (the frame loop and the present both), method 1 counts vertical blanks;
// other values change nothing.
FUNCTION_HANDLER(F_DisplaySetTimingMethod) {
    const int32_t method = Builtin_Int32(argc, args, 0);
    if (method != 0 && method != 1) return;
    g_TimingMethodSleep = method == 0;
    GR_D3D_SetSleepTiming(method == 0);
}

FUNCTION_HANDLER(F_DisplayGetTimingMethod) {
    Value_SetReal(result, g_TimingMethodSleep ? 0.0 : 1.0);
}

FUNCTION_HANDLER(F_DisplaySetSleepMargin) {
    Timing_SetSleepMargin(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_DisplayGetSleepMargin) {
    Value_SetReal(result, Timing_GetSleepMargin());
}

// window_set_visible never hides the window: it is visible while it exists.
FUNCTION_HANDLER(F_WindowGetVisible) {
    Value_SetBool(result, HostWindow_Exists());
}

FUNCTION_HANDLER(F_WindowSetCaption) {
    HostWindow_SetTitle(Builtin_String(argc, args, 0));
}

FUNCTION_HANDLER(F_WindowGetCaption) {
    Value_SetString(result, HostWindow_Title().c_str());
}

FUNCTION_HANDLER(F_WindowSetCursor) {
    Window_SetCursor(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_WindowGetCursor) {
    Value_SetReal(result, Window_GetCursor());
}

FUNCTION_HANDLER(F_WindowGetColour) {
    Value_SetReal(result, Window_GetColour());
}

FUNCTION_HANDLER(F_WindowSetMinWidth) {
    Window_SetMinWidth(Builtin_Int32(argc, args, 0));
}
FUNCTION_HANDLER(F_WindowSetMaxWidth) {
    Window_SetMaxWidth(Builtin_Int32(argc, args, 0));
}
FUNCTION_HANDLER(F_WindowSetMinHeight) {
    Window_SetMinHeight(Builtin_Int32(argc, args, 0));
}
FUNCTION_HANDLER(F_WindowSetMaxHeight) {
    Window_SetMaxHeight(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_WindowGetWidth) {
    int32_t width = 0, height = 0;
    HostWindow_ClientSize(&width, &height);
    Value_SetReal(result, width);
}

FUNCTION_HANDLER(F_WindowGetHeight) {
    int32_t width = 0, height = 0;
    HostWindow_ClientSize(&width, &height);
    Value_SetReal(result, height);
}

FUNCTION_HANDLER(F_WindowViewsMouseGetX) {
    Value_SetReal(result, IO_Device_Mouse_X(0));
}

FUNCTION_HANDLER(F_WindowViewsMouseGetY) {
    Value_SetReal(result, IO_Device_Mouse_Y(0));
}

FUNCTION_HANDLER(F_WindowMouseGetX) {
    Value_SetReal(result, IO_State().mouseX);
}

FUNCTION_HANDLER(F_WindowMouseGetY) {
    Value_SetReal(result, IO_State().mouseY);
}

namespace {

// The window mouse position through one view of the current room; the window position
// itself when the view cannot convert it.
void MouseThroughView(int argc, const RValue* args, int32_t* x, int32_t* y) {
    const int32_t view = Builtin_Int32(argc, args, 0);
    *x = IO_State().mouseX;
    *y = IO_State().mouseY;
    View_WindowToView(view, *x, *y, x, y);
}

}  // namespace

FUNCTION_HANDLER(F_WindowViewMouseGetX) {
    int32_t x = 0, y = 0;
    MouseThroughView(argc, args, &x, &y);
    Value_SetReal(result, x);
}

FUNCTION_HANDLER(F_WindowViewMouseGetY) {
    int32_t x = 0, y = 0;
    MouseThroughView(argc, args, &x, &y);
    Value_SetReal(result, y);
}
