// The display and window built-ins the game's start-up calls: the display's size, the
// display reset (antialiasing and vertical sync), the window's background colour (kept by
// the window, run/window_proc.h) and its full-screen request. The window itself acts on the
// full-screen request at the next display update (the frame loop's resize countdown).
// Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// What the display built-ins have been asked for.
struct DisplayRequests {
    bool fullscreen = false;  // full screen requested
};

// The requests as they stand.
const DisplayRequests& Display_GetRequests();
// Back to the state of a new run (tests).
void Display_ResetRequests();
// A display of this size stands in for the real one (tests and headless runs); 0 x 0
// goes back to asking the host.
void Display_SetSizeOverride(int32_t width, int32_t height);
// Asks for full screen on or off (window_set_fullscreen, Alt+Enter): a change starts the
// display reset countdown.
void Display_RequestFullscreen(bool on);

// display_get_width (), display_get_height (): the display's size in pixels; 0 when neither
// the override nor the host can say.
void F_DisplayGetWidth(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_DisplayGetHeight(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// display_reset (antialias, vsync): the multisample level (its low byte, kept only when the
// device supports it), the vertical-sync option, and a display reset at the next frame.
void F_DisplayReset(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// window_set_colour (colour), window_set_color: Window_SetColour.
void F_WindowSetColour(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// window_set_fullscreen (on): nothing when already requested so; otherwise the request and
// a resize countdown of 10 frames.
void F_WindowSetFullscreen(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// window_get_fullscreen (): the request as a bool.
void F_WindowGetFullscreen(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
