// The GUI view: Draw GUI events draw in window-sized GUI coordinates, by default one GUI
// unit per pixel of the picture's rectangle in the window, or a set GUI size stretched over
// it, or (maximised) the whole window at set scales and offsets.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics_api/view.h"

struct GuiSettings {
    int32_t width = -1, height = -1;  // display_set_gui_size; -1 the default
    bool maximise = false;            // display_set_gui_maximise
    float scaleX = 1, scaleY = 1;
    double offsetX = 2147483648.0, offsetY = 2147483648.0;  // 2147483648: not given
    bool drawing = false;                                   // while the Draw GUI events run
};
GuiSettings& GUI_Settings();
// Back to the settings of a new game (data loading).
void GUI_ResetSettings();

// The GUI view matrix and its inverse (16 floats each), with the scales and offsets used,
// for a back buffer of windowWidth x windowHeight (the picture covering it all).
struct GuiView {
    float view[16];
    float inverse[16];
    float scaleX, scaleY, offsetX, offsetY;
    ViewRect rect;  // the GUI rectangle in GUI units
};
GuiView GUI_BuildViewMatrix(int32_t windowWidth, int32_t windowHeight);
// Applies the GUI view over the window: viewport, the GUI projection (y downwards), the
// view matrix and the GUI rectangle as the view rectangle; keeps the inverse for mapping
// window positions to GUI positions.
void GUI_ResetView(int32_t windowWidth, int32_t windowHeight);
// A window position in GUI units through the last GUI view applied.
void GUI_WindowToGui(float wx, float wy, float* gx, float* gy);
