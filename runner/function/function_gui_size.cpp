#include "function/function_gui_size.h"

#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "host/window.h"

namespace {

GuiSizeSettings g_gui;
AppSurfaceSwitches g_surface;
GuiSizeHooks g_hooks;

void ClientSize(int32_t* width, int32_t* height) {
    if (g_hooks.clientSize != nullptr) {
        g_hooks.clientSize(width, height);
    } else {
        HostWindow_ClientSize(width, height);
    }
}

bool SurfaceSize(int32_t* width, int32_t* height) {
    return g_hooks.appSurfaceSize != nullptr && g_hooks.appSurfaceSize(width, height);
}

// The GUI view follows a change at once while the GUI is being drawn.
void SetUpAgainWhileDrawing() {
    if (g_hooks.drawingGui != nullptr && g_hooks.drawingGui() && g_hooks.setupGuiView != nullptr)
        g_hooks.setupGuiView();
}

// Width (Width true) or height of the GUI in GUI units.
template <bool Width>
int32_t GuiExtent() {
    int32_t size = Width ? g_gui.width : g_gui.height;
    if (size < 0) {
        int32_t w = 0;
        int32_t h = 0;
        if (g_gui.maximised || !SurfaceSize(&w, &h)) ClientSize(&w, &h);
        size = Width ? w : h;
    }
    float scale = Width ? g_gui.scaleX : g_gui.scaleY;
    if (scale == 0.0f) scale = 1.0f;
    return static_cast<int32_t>(static_cast<float>(size) / scale);
}

FUNCTION_HANDLER(F_DisplaySetGuiSize) {
    const int32_t width = Builtin_Int32(argc, args, 0);
    const int32_t height = Builtin_Int32(argc, args, 1);
    g_gui = GuiSizeSettings{};
    g_gui.width = width;
    g_gui.height = height;
    SetUpAgainWhileDrawing();
    Value_SetReal(result, 0.0);
}

FUNCTION_HANDLER(F_DisplaySetGuiMaximise) {
    g_gui = GuiSizeSettings{};
    g_gui.maximised = true;
    const bool bothMinusOne =
        argc == 2 && Builtin_Real(argc, args, 0) == -1.0 && Builtin_Real(argc, args, 1) == -1.0;
    if (!bothMinusOne) {
        if (argc > 0) g_gui.scaleX = Builtin_Float(argc, args, 0);
        if (argc > 1) g_gui.scaleY = Builtin_Float(argc, args, 1);
        if (argc > 2) g_gui.offsetX = Builtin_Float(argc, args, 2);
        if (argc > 3) g_gui.offsetY = Builtin_Float(argc, args, 3);
    }
    SetUpAgainWhileDrawing();
}

FUNCTION_HANDLER(F_DisplayGetGuiWidth) {
    Value_SetReal(result, GuiExtent<true>());
}
FUNCTION_HANDLER(F_DisplayGetGuiHeight) {
    Value_SetReal(result, GuiExtent<false>());
}

FUNCTION_HANDLER(F_AppSurfaceDrawEnable) {
    g_surface.drawnAutomatically = Builtin_Real(argc, args, 0) > 0.5;
}

FUNCTION_HANDLER(F_AppSurfaceEnable) {
    const bool enable = Builtin_Real(argc, args, 0) > 0.5;
    int32_t w = 0;
    int32_t h = 0;
    if (g_surface.enabled && SurfaceSize(&w, &h)) {
        g_surface.savedWidth = w;
        g_surface.savedHeight = h;
    }
    g_surface.enabled = enable;
}

FUNCTION_HANDLER(F_AppSurfaceIsEnabled) {
    Value_SetReal(result, g_surface.enabled ? 1.0 : 0.0);
}

constexpr BuiltinRow kRows[] = {
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2},
    {"application_surface_draw_enable", F_AppSurfaceDrawEnable, 1},
    {"application_surface_enable", F_AppSurfaceEnable, 1},
    {"application_surface_is_enabled", F_AppSurfaceIsEnabled, 0},
};

}  // namespace

void GuiSize_SetHooks(const GuiSizeHooks& hooks) {
    g_hooks = hooks;
}

const GuiSizeSettings& GuiSize_Get() {
    return g_gui;
}

const AppSurfaceSwitches& AppSurface_GetSwitches() {
    return g_surface;
}

void GuiSize_Reset() {
    g_gui = GuiSizeSettings{};
}

void AppSurface_ResetSwitches() {
    g_surface = AppSurfaceSwitches{};
}

void GuiSize_Register() {
    Function_AddRows(kRows);
}
