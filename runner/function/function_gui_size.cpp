/*
 * Lets scripts set and read the size of the GUI layer and the switches of the application surface.
 * The display setters rewrite the shared GUI settings and then set the view up again if the GUI is
 * being drawn, while the size queries work out their answer from those settings on each call.
 * Client and surface sizes come through installable hooks, with the host window as the fallback
 * for the client size. Scripts reach the handlers by name once GuiSize_Register has added the
 * rows.
 */
#include "function/function_gui_size.h"

#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_value_array.h"
#include "graphics/app_surface.h"
#include "host/window.h"
#include "platform/installed_services.h"

namespace {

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
    // False without a hook, which sends GuiExtent on to the client size.
    return g_hooks.appSurfaceSize != nullptr && g_hooks.appSurfaceSize(width, height);
}

// The settings back to their start values; whether the GUI is being drawn stays.
void ResetKeepingDrawing(GuiSettings& gui) {
    // Kept across the reset because SetUpAgainWhileDrawing reads it right afterwards; losing it
    // would delay the change.
    const bool drawing = gui.drawing;
    gui = GuiSettings{};
    gui.drawing = drawing;
}

// The GUI view follows a change at once while the GUI is being drawn.
void SetUpAgainWhileDrawing() {
    const bool drawing = GUI_Settings().drawing || (g_hooks.drawingGui != nullptr && g_hooks.drawingGui());
    if (!drawing) return;
    // An installed hook replaces the plain reset to the client size; the two never both run.
    if (g_hooks.setupGuiView != nullptr) {
        g_hooks.setupGuiView();
        return;
    }
    int32_t w = 0, h = 0;
    ClientSize(&w, &h);
    GUI_ResetView(w, h);
}

// Width (Width true) or height of the GUI in GUI units.
template <bool Width>
int32_t GuiExtent() {
    const GuiSettings& g_gui = GUI_Settings();
    int32_t size = Width ? g_gui.width : g_gui.height;
    // A negative size means none was set. The surface's size is used then, or the client's when
    // maximised or without a surface. A surface 640 wide with scale 2 gives 320.
    if (size < 0) {
        int32_t w = 0;
        int32_t h = 0;
        if (g_gui.maximise || !SurfaceSize(&w, &h)) ClientSize(&w, &h);
        size = Width ? w : h;
    }
    float scale = Width ? g_gui.scaleX : g_gui.scaleY;
    // Avoids a division by zero; a scale of 0 counts as 1.
    if (scale == 0.0f) scale = 1.0f;
    return static_cast<int32_t>(static_cast<float>(size) / scale);
}

FUNCTION_HANDLER(F_DisplaySetGuiSize) {
    const int32_t width = Builtin_Int32(argc, args, 0);
    const int32_t height = Builtin_Int32(argc, args, 1);
    GuiSettings& gui = GUI_Settings();
    ResetKeepingDrawing(gui);
    gui.width = width;
    gui.height = height;
    SetUpAgainWhileDrawing();
    Value_SetReal(result, 0.0);
}

FUNCTION_HANDLER(F_DisplaySetGuiMaximise) {
    GuiSettings& gui = GUI_Settings();
    ResetKeepingDrawing(gui);
    gui.maximise = true;
    // Exactly two arguments of -1 mean "maximise only", so scales and offsets keep the start
    // values the reset gave them.
    const bool bothMinusOne =
        argc == 2 && Builtin_Real(argc, args, 0) == -1.0 && Builtin_Real(argc, args, 1) == -1.0;
    if (!bothMinusOne) {
        // Each value is read only if it was passed; the others keep their start values.
        if (argc > 0) gui.scaleX = Builtin_Float(argc, args, 0);
        if (argc > 1) gui.scaleY = Builtin_Float(argc, args, 1);
        if (argc > 2) gui.offsetX = Builtin_Float(argc, args, 2);
        if (argc > 3) gui.offsetY = Builtin_Float(argc, args, 3);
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
    // The size is saved only while the surface is still enabled, before the switch changes.
    // Disabling it a second time therefore keeps the size saved the first time.
    if (g_surface.enabled && SurfaceSize(&w, &h)) {
        g_surface.savedWidth = w;
        g_surface.savedHeight = h;
    }
    g_surface.enabled = enable;
}

// Where the application surface was last drawn in the window: [left, top, right, bottom].
FUNCTION_HANDLER(F_ApplicationGetPosition) {
    const AppSurfaceRect r = AppSurface_GetDrawRect();
    const double reals[4] = {double(r.left), double(r.top), double(r.right), double(r.bottom)};
    Value_MakeRealArray(result, 4, reals);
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
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"application_surface_enable", F_AppSurfaceEnable, 1},
    {"application_surface_is_enabled", F_AppSurfaceIsEnabled, 0},
};

}  // namespace

void GuiSize_SetHooks(const GuiSizeHooks& hooks) {
    InstalledServices_Note(__func__);
    // Replaces the whole set, so a hook left null in the new one goes back to its fallback.
    g_hooks = hooks;
}

const GuiSizeHooks& GuiSize_GetHooks() {
    return g_hooks;
}

const GuiSettings& GuiSize_Get() {
    return GUI_Settings();
}

const AppSurfaceSwitches& AppSurface_GetSwitches() {
    return g_surface;
}

void GuiSize_Reset() {
    GUI_ResetSettings();
}

void AppSurface_ResetSwitches() {
    g_surface = AppSurfaceSwitches{};
}

void GuiSize_Register() {
    Function_AddRows(kRows);
}
