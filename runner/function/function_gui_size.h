// The GUI size and application-surface built-ins of the platform group. The GUI settings are
// the draw pass's own (GUI_Settings); the draw pass reads the switches (AppSurface_GetSwitches) when it
// sets up the GUI view and decides whether to draw through the application surface; what it
// offers back (whether the GUI is being drawn, the GUI view set-up, the application
// surface's size) comes in through GuiSize_SetHooks. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/draw_gui.h"

// 2147483648.0: an offset that was not given.
constexpr double GUI_OFFSET_NOT_GIVEN = 2147483648.0;

struct AppSurfaceSwitches {
    bool enabled = true;
    bool drawnAutomatically = true;
    int32_t savedWidth = 0;  // the size the surface is made with when enabled again
    int32_t savedHeight = 0;
};

// What the draw pass offers; a null member: not drawing the GUI, no set-up to redo, no
// application surface, the window's client size from the host window.
struct GuiSizeHooks {
    bool (*drawingGui)() = nullptr;
    void (*setupGuiView)() = nullptr;
    bool (*appSurfaceSize)(int32_t* width, int32_t* height) = nullptr;  // false: none
    // Null: the window's own client size. Tests give a fixed size in its place, since the
    // window's is the desktop's business.
    void (*clientSize)(int32_t* width, int32_t* height) = nullptr;
};
void GuiSize_SetHooks(const GuiSizeHooks& hooks);
const GuiSizeHooks& GuiSize_GetHooks();

// The GUI settings the draw pass keeps (graphics/draw_gui.h).
const GuiSettings& GuiSize_Get();
const AppSurfaceSwitches& AppSurface_GetSwitches();
// The data file's load: the GUI follows the surface or window again, unscaled.
void GuiSize_Reset();
// Back to the start values of both (tests, a restart).
void AppSurface_ResetSwitches();

// Adds display_set_gui_size, display_get_gui_width and _height, display_set_gui_maximise and
// _maximize, application_surface_draw_enable, application_surface_enable and
// application_surface_is_enabled.
void GuiSize_Register();
