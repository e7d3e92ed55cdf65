/*
 * Keeps the application surface in step with its switches at the start of a frame and draws it
 * into the window. AppSurface_Prepare creates, resizes or frees the surface;
 * AppSurface_DrawToWindow places it with AppSurface_FitRect and records the rectangle for
 * AppSurface_GetDrawRect. The id, the recorded size and the switches are reached through
 * accessors; the state held here is the last rectangle and whether the surface was enabled last
 * frame.
 */
#include "graphics/app_surface.h"

#include <cmath>

#include "function/function_gui_size.h"
#include "graphics/surface.h"
#include "graphics/surface_draw.h"
#include "graphics_api/render_state.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/texture_table.h"

namespace {
AppSurfaceRect g_drawRect;
bool g_enabledLastFrame = true;

// A stored id is not enough, as the surface behind it may be gone, so the surface code is asked
// too.
bool Exists() {
    const int32_t id = AppSurface_GetId();
    return id >= 0 && GR_Surface_Exists(id);
}
}

// Compares the height that the full width would need with the height on offer. A 400 x 300 surface
// in an 800 x 800 target needs 600, so it runs from top 100 to bottom 700. In 1000 x 600 it would
// need 750, so the height is kept and the width becomes 800, from left 100 to right 900. An empty
// surface or target gets the plain rectangle, which also avoids dividing by zero.
AppSurfaceRect AppSurface_FitRect(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h,
                                  bool keepAspect) {
    AppSurfaceRect r{x, y, x + w, y + h};
    if (!keepAspect || sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return r;
    const double aspect = static_cast<double>(sw) / sh;
    const double fittedHeight = w / aspect;
    if (fittedHeight < h) {
        const auto fh = static_cast<int32_t>(std::lround(fittedHeight));
        r.top = y + (h - fh) / 2;
        r.bottom = r.top + fh;
    } else {
        const auto fw = static_cast<int32_t>(std::lround(h * aspect));
        r.left = x + (w - fw) / 2;
        r.right = r.left + fw;
    }
    return r;
}

void AppSurface_DrawToWindow(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect,
                             bool resetStates) {
    VertexBuilder_Flush();
    if (Texture_GetDeviceTexture(GR_Surface_Get_Texture(surface)) == nullptr) return;
    RenderStateCache& cache = RenderState_Cache();
    if (resetStates) {
        for (int32_t state : {RS_cullmode, RS_ztestenable, RS_lightingenable, RS_fogenable, RS_blendenable,
                              RS_alphatestenable, RS_stencilenable})
            GR_D3D_ApplyRenderState(state, 0);
    }
    const AppSurfaceRect r = AppSurface_FitRect(GR_Surface_Get_Width(surface), GR_Surface_Get_Height(surface),
                                                x, y, w, h, keepAspect);
    GR_Draw_Surface_Stretched(surface, static_cast<float>(r.left), static_cast<float>(r.top),
                              static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top),
                              0xFFFFFF, 1.0f);
    // Sends the surface's own vertices while the states set above still hold, before Commit below.
    VertexBuilder_Flush();
    if (resetStates) {
        g_drawRect = r;
        RenderStateCache::Commit(cache);
    }
}

AppSurfaceRect AppSurface_GetDrawRect() {
    return g_drawRect;
}

void AppSurface_ResetDrawRect() {
    g_drawRect = AppSurfaceRect{};
}

bool AppSurface_Prepare(int32_t windowWidth, int32_t windowHeight) {
    const AppSurfaceSwitches& switches = AppSurface_GetSwitches();
    if (!switches.enabled) {
        AppSurface_SetSize(windowWidth, windowHeight);
        if (Exists()) GR_Surface_Free(AppSurface_GetId(), true);
        AppSurface_SetId(SURFACE_NONE);
        g_enabledLastFrame = false;
        return false;
    }
    // On the first frame after being off, the saved size replaces the window size recorded
    // meanwhile; this has to happen before the recorded size is read.
    if (!g_enabledLastFrame && switches.savedWidth > 0 && switches.savedHeight > 0)
        AppSurface_SetSize(switches.savedWidth, switches.savedHeight);
    g_enabledLastFrame = true;
    int32_t w = 0, h = 0;
    AppSurface_GetRecordedSize(&w, &h);
    if (w <= 0 || h <= 0) w = windowWidth, h = windowHeight;
    if (!Exists()) {
        const int32_t id = GR_Surface_Create(w, h, -1, SURFACE_RGBA8UNORM);
        AppSurface_SetId(id < 0 ? SURFACE_NONE : id);
        if (id < 0) return false;
        AppSurface_SetSize(w, h);
    }
    int32_t rw = 0, rh = 0;
    // The tests run left to right: a size that is not positive is never tried, and the new size is
    // recorded only once the resize has succeeded.
    if (AppSurface_TakePendingResize(&rw, &rh) && rw > 0 && rh > 0 && GR_Surface_Resize(AppSurface_GetId(), rw, rh))
        AppSurface_SetSize(rw, rh);
    return true;
}

void AppSurface_GetSize(int32_t* width, int32_t* height) {
    AppSurface_GetRecordedSize(width, height);
}

bool AppSurface_IsOn() {
    return AppSurface_GetSwitches().enabled && Exists();
}

void AppSurface_ResetFrameState() {
    g_enabledLastFrame = true;
}
