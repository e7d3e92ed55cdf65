/*
 * Builds the view that maps GUI units to window pixels, applies it to the device and converts
 * window positions back. GUI_BuildViewMatrix works from the settings, the application surface and
 * the header's aspect flag; GUI_ResetView applies the result and copies the inverse into
 * g_inverse, which GUI_WindowToGui reads. Until the first GUI_ResetView that mapping is the
 * identity, and after a change of settings it stays as it was until the next one.
 */
#include "graphics/draw_gui.h"

#include <cmath>

#include "graphics/app_surface.h"
#include "option/header.h"
#include "graphics_api/matrix.h"

namespace {

float g_inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

GuiSettings& GUI_Settings() {
    static GuiSettings settings;
    return settings;
}

void GUI_ResetSettings() {
    GUI_Settings() = GuiSettings();
}

GuiView GUI_BuildViewMatrix(int32_t windowWidth, int32_t windowHeight) {
    const GuiSettings& s = GUI_Settings();
    const float w = float(windowWidth), h = float(windowHeight);
    // By default one GUI unit per pixel of the application surface (of the window without it),
    // stretched over where the picture lands in the window.
    const bool surfaceOn = AppSurface_IsOn();
    int32_t aw = windowWidth, ah = windowHeight;
    if (surfaceOn) AppSurface_GetSize(&aw, &ah);
    // A set size of 0 is taken as given, not as the default; the scale below then falls back to 1.
    const float guiW = s.width >= 0 ? float(s.width) : float(aw);
    const float guiH = s.height >= 0 ? float(s.height) : float(ah);
    const bool keepAspect = (Header_Get().windowFlags & kWindowFlagKeepAspect) != 0;
    const AppSurfaceRect r = AppSurface_GetDrawRect({float(aw), float(ah), w, h, keepAspect, surfaceOn});
    GuiView g{};
    if (s.maximise) {
        // View coordinates start at the window's centre, so half the window is taken off an offset
        // measured from its corner. In a window 801 wide, an offset of 10 becomes 10 - 400 = -390.
        g.offsetX = float((s.offsetX != 2147483648.0 ? s.offsetX : 0.0) - std::floor(w / 2));
        g.offsetY = float((s.offsetY != 2147483648.0 ? s.offsetY : 0.0) - std::floor(h / 2));
        g.scaleX = s.scaleX;
        g.scaleY = s.scaleY;
    } else {
        g.scaleX = guiW > 0 ? float(r.right - r.left) / guiW : 1.0f;
        g.scaleY = guiH > 0 ? float(r.bottom - r.top) / guiH : 1.0f;
        // The picture is centred in the window, so half its size is enough and the bars need no
        // term of their own.
        g.offsetX = -float(r.right - r.left) / 2;
        g.offsetY = -float(r.bottom - r.top) / 2;
    }
    Matrix_Identity(g.view);
    g.view[0] = g.scaleX;
    g.view[5] = g.scaleY;
    g.view[12] = g.offsetX;
    g.view[13] = g.offsetY;
    g.view[14] = 16000;
    Matrix_Identity(g.inverse);
    g.inverse[0] = 1 / g.scaleX;
    g.inverse[5] = 1 / g.scaleY;
    // Solves window = w / 2 + offset + gui * scale for gui. With w = 1280, a picture 960 wide and
    // a GUI width of 480, the scale is 2 and the offset -480, so this is -80 and window x 160 maps
    // to GUI x 0.
    g.inverse[12] = -(w / 2 + g.offsetX) / g.scaleX;
    g.inverse[13] = -(h / 2 + g.offsetY) / g.scaleY;
    g.inverse[14] = -1;
    // With positive scales, floor on the near edges and ceil on the far ones round outwards, so
    // GUI units partly inside the window stay in the rectangle.
    g.rect = {std::trunc(std::floor((-w / 2 - g.offsetX) / g.scaleX)),
              std::trunc(std::floor((-h / 2 - g.offsetY) / g.scaleY)),
              std::trunc(std::ceil((w / 2 - g.offsetX) / g.scaleX)),
              std::trunc(std::ceil((h / 2 - g.offsetY) / g.scaleY))};
    return g;
}

void GUI_ResetView(int32_t windowWidth, int32_t windowHeight) {
    const GuiView g = GUI_BuildViewMatrix(windowWidth, windowHeight);
    GR_Set_Viewport(0, 0, windowWidth, windowHeight);
    float projection[16];
    Matrix_BuildOrtho(projection, float(windowWidth), -float(windowHeight), 1.0f, 32000.0f);
    GR_D3D_SetMatrices(nullptr, g.view, projection);
    GR_Set_View_Rect(g.rect.left, g.rect.top, g.rect.right - g.rect.left, g.rect.bottom - g.rect.top, 0);
    for (int i = 0; i < 16; ++i) g_inverse[i] = g.inverse[i];
}

void GUI_WindowToGui(float wx, float wy, float* gx, float* gy) {
    *gx = wx * g_inverse[0] + g_inverse[12];
    *gy = wy * g_inverse[5] + g_inverse[13];
}
