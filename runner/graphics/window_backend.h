// The window operations behind the window built-ins and a few runner services: the client
// size and position, moving and resizing (through the resize countdown), centring, the
// caption, the mouse position, the displays' visible parts of a rectangle, and keeping the
// window on a display after a resize. Positions are the client area's: the host places the
// client area itself, so no border arithmetic is needed.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The client size (0 without a window).
int32_t Window_GetWidth();
int32_t Window_GetHeight();
// The client area's top-left on the desktop.
int32_t Window_GetX();
int32_t Window_GetY();
// Moves the window; nothing while full screen is requested or in wallpaper mode.
void Window_SetPosition(int32_t x, int32_t y);
// Records the size as pending and, when windowed and not already that size, resizes at once
// (starting the display reset countdown); nothing for a side of 0 or less.
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Centres the window on the first display; nothing while full screen or in wallpaper mode.
void Window_Center();
// The size window_set_size last asked for (-1, -1 when none).
void Window_GetPendingSize(int32_t* width, int32_t* height);
// True when the user or the program resized the window since the last clear.
bool Window_TakeUserResized();

// The caption (UTF-8); force is what window creation passes.
void Window_SetCaption(const char* text, bool force);
const std::string& Window_GetCaption();

// Moves the mouse to (x, y) in client coordinates while the window has the focus.
void Window_SetMousePosition(int32_t x, int32_t y);
// The mouse on the desktop (0, 0 without a window), and moving it there while the window
// has the focus.
int32_t Window_GetCursorX();
int32_t Window_GetCursorY();
void Window_SetCursorPos(int32_t x, int32_t y);

// A display's own rectangle and the part of a given rectangle that lies on it (all 0 when
// they do not overlap), each as left, top, right, bottom.
struct MonitorRect {
    double left = 0, top = 0, right = 0, bottom = 0;  // the display's desktop rectangle
    double visibleLeft = 0, visibleTop = 0, visibleRight = 0, visibleBottom = 0;
};
// One record per display, in the host's order; the count.
int32_t Window_GetVisibleRects(double left, double top, double right, double bottom,
                               std::vector<MonitorRect>* out);
// After a resize: a window lying on no display is moved to the nearest display's edge.
void Window_KeepOnScreen();

// Full screen on or off at the end of the resize countdown; going windowed gives the
// window back its saved windowed size.
void Window_ApplyFullscreen(bool on);

// While the resize countdown runs: the window takes the client size the user gave it and
// the screen follows; nothing while full screen is asked for or on, or without a new size.
void Window_ApplyPendingSize();

// Back to the state before any window (tests).
void Window_ResetBackend();
