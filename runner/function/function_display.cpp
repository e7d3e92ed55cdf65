/*
 * Answers scripts about the display's size and takes their requests for full screen, a display
 * reset and a window colour. The full-screen and reset paths only record what is wanted and set
 * g_DisplayResetCountdown, leaving the change itself to the frame loop. Size queries are worked
 * out afresh on each call, so an override counts at once.
 */
#include "function/function_display.h"

#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "graphics_api/gr_frame.h"
#include "host/os_info.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"

namespace {

DisplayRequests g_requests;
int32_t g_overrideWidth = 0;
int32_t g_overrideHeight = 0;

// The display's size: the override, else the host's answer, else 0 x 0.
void DisplaySize(int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    // Both sides must be positive: 800 x 0 is no override, and the host is asked.
    if (g_overrideWidth > 0 && g_overrideHeight > 0) {
        *width = g_overrideWidth;
        *height = g_overrideHeight;
        return;
    }
    HostDisplay_Size(width, height);
}

}  // namespace

const DisplayRequests& Display_GetRequests() {
    return g_requests;
}

void Display_ResetRequests() {
    g_requests = DisplayRequests{};
}

void Display_SetSizeOverride(int32_t width, int32_t height) {
    g_overrideWidth = width;
    g_overrideHeight = height;
}

FUNCTION_HANDLER(F_DisplayGetWidth) {
    int32_t width = 0, height = 0;
    DisplaySize(&width, &height);
    Value_SetReal(result, width);
}

FUNCTION_HANDLER(F_DisplayGetHeight) {
    int32_t width = 0, height = 0;
    DisplaySize(&width, &height);
    Value_SetReal(result, height);
}

FUNCTION_HANDLER(F_DisplayReset) {
    // Only the low byte is kept, so 260 becomes 4 and 256 becomes 0.
    const int32_t level = Builtin_Int32(argc, args, 0) & 0xFF;
    const bool vsync = Builtin_Bool(argc, args, 1);
    GR_D3D_SetMultisample(level);
    g_VSyncEnabled = vsync;
    g_DisplayResetCountdown = 1;
}

FUNCTION_HANDLER(F_WindowSetColour) {
    Window_SetColour(Builtin_UInt32(argc, args, 0));
}

void Display_RequestFullscreen(bool on) {
    // A script may repeat its request each frame; without this test each repeat would start the
    // countdown again and put off the reset.
    if (on == g_requests.fullscreen) return;
    g_requests.fullscreen = on;
    g_DisplayResetCountdown = kDisplayResetFrames;
}

FUNCTION_HANDLER(F_WindowSetFullscreen) {
    Display_RequestFullscreen(Builtin_Bool(argc, args, 0));
}

FUNCTION_HANDLER(F_WindowGetFullscreen) {
    Value_SetBool(result, g_requests.fullscreen);
}
