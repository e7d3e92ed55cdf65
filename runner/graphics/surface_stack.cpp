/*
 * Redirects drawing into surfaces and back again, with a fixed-size stack of what was current
 * before. Setting slot 0 saves viewport, view, culling and all targets in an entry, then switches
 * the device and gives the surface a view of its own size. The other slots change in place and add
 * no entry; the next reset puts them back with the rest. A reset compares the current targets with
 * the top entry and touches the device and the view only when they differ. When the last entry
 * goes during GUI drawing, a hook sets the view instead.
 */
#include "graphics/surface_stack.h"

#include <algorithm>

#include "code/script_error.h"
#include "graphics/camera_view_area.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "option/header.h"
#include "platform/installed_services.h"
#include "room/camera.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace {

// The state before a push, which is what the matching reset brings back; the surface being set is
// not in it.
struct SurfaceStackEntry {
    ViewportRect viewport;
    // The camera current at the push (-1: none). Without one, view and projection are the
    // device's own matrices, since a pass may have set them directly (the GUI does).
    int32_t cameraId = -1;
    float viewArea[5] = {};
    float view[16] = {};
    float projection[16] = {};
    bool cullingOff = false;
    int32_t targets[kSurfaceTargetSlots] = {};
};

// Entries below depth are in use. The targets here are the current ones, with -1 for a slot that
// holds no surface.
struct StackState {
    SurfaceStackEntry entries[kSurfaceStackSize];
    int32_t depth = 0;
    int32_t targets[kSurfaceTargetSlots] = {-1, -1, -1, -1};
};
StackState& S() {
    static StackState state;
    return state;
}
SurfaceGuiHooks g_hooks;

// The camera drawing goes through when the camera system is on, else null.
CCamera* CurrentCamera() {
    return Header_IsNewerRuntime() ? CameraManager().GetActiveCamera() : nullptr;
}

// Must run before the targets or the view change, as it reads the live state. With a current
// camera the view comes from that camera, otherwise from the device.
void SaveEntry(SurfaceStackEntry& e) {
    const StackState& s = S();
    e.viewport = GR_Get_Viewport();
    e.cameraId = -1;
    if (const CCamera* camera = CurrentCamera()) {
        e.cameraId = camera->GetID();
        const float area[5] = {camera->GetViewX(), camera->GetViewY(), camera->GetViewWidth(),
                               camera->GetViewHeight(), camera->GetViewAngle()};
        std::copy(std::begin(area), std::end(area), e.viewArea);
        std::copy(camera->GetViewMat().m.begin(), camera->GetViewMat().m.end(), e.view);
        std::copy(camera->GetProjMat().m.begin(), camera->GetProjMat().m.end(), e.projection);
    } else {
        const ViewArea& a = GR_Get_View_Area();
        e.viewArea[0] = a.x, e.viewArea[1] = a.y, e.viewArea[2] = a.w, e.viewArea[3] = a.h,
        e.viewArea[4] = a.angle;
        GR_D3D_GetMatrix(MATRIX_VIEW, e.view);
        GR_D3D_GetMatrix(MATRIX_PROJECTION, e.projection);
    }
    e.cullingOff = Sprite_IsCullingOff();
    std::copy(std::begin(s.targets), std::end(s.targets), e.targets);
}

Matrix4 ToMatrix(const float* m) {
    Matrix4 out;
    std::copy(m, m + 16, out.m.begin());
    return out;
}

// Puts back the view of the push: the camera that was current then (the surface's own view
// made the default camera current meanwhile), or no camera and the matrices as they were.
void RestoreView(const SurfaceStackEntry& e) {
    GR_Set_Viewport(e.viewport.x, e.viewport.y, e.viewport.w, e.viewport.h);
    const float* a = e.viewArea;
    CCamera* camera = nullptr;
    if (Header_IsNewerRuntime()) {
        camera = e.cameraId >= 0 ? CameraManager().GetCamera(e.cameraId) : nullptr;
        // Passing -1 leaves no camera active, both when none was current at the push and when that
        // camera no longer exists.
        CameraManager().SetActiveCamera(camera != nullptr ? camera->GetID() : -1);
    }
    if (camera != nullptr) {
        // The saved matrices are put in after the area and before the camera begins on the device,
        // so it begins with the matrices of the push.
        Camera_SetViewArea(a[0], a[1], a[2], a[3], a[4], camera);
        camera->SetViewMat(ToMatrix(e.view));
        camera->SetProjMat(ToMatrix(e.projection));
        Camera_BeginOnDevice(camera);
    } else {
        GR_Set_View_Area(a[0], a[1], a[2], a[3], a[4]);
        // (A camera destroyed while the surface was set leaves its view area only.)
        if (e.cameraId < 0) GR_D3D_SetMatrices(nullptr, e.view, e.projection);
    }
}

void EnterSurfaceView(const CSurface& surface) {
    GR_Set_Viewport(0, 0, surface.width, surface.height);
    const float w = static_cast<float>(surface.width), h = static_cast<float>(surface.height);
    // When there is no default camera to take the area, or the camera system is off, the device's
    // view area is set directly.
    if (Header_IsNewerRuntime() && Camera_SetDefaultViewArea(0, 0, w, h, 0) != nullptr) return;
    GR_Set_View_Area(0, 0, w, h, 0);
}

}  // namespace

bool GR_Surface_Set_Target(int32_t slot, int32_t id) {
    StackState& s = S();
    if (slot < 0 || slot >= kSurfaceTargetSlots) return false;
    // Choosing the surface already in the slot needs no flush and no device call.
    const bool changed = id != s.targets[slot];
    if (changed) {
        if (GR_D3D_Device() == nullptr) return false;
        VertexBuilder_Flush();
    }
    const CSurface* surface = GR_Surface_Get(id);
    if (surface == nullptr) {
        Runtime_ErrorText("Trying to set a surface target that does not exist.");
        return false;
    }
    const DeviceTexture* texture = Texture_GetDeviceTexture(surface->texture);
    if (texture == nullptr) return false;
    if (s.depth == kSurfaceStackSize) {
        Runtime_ErrorText(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    // Extra slots push nothing, so they are to be set after slot 0; the entry made for slot 0
    // still holds their earlier values.
    if (slot != 0) {
        if (!changed) return true;
        s.targets[slot] = id;
        return GR_D3D_SetRenderTarget(slot, texture);
    }
    SaveEntry(s.entries[s.depth]);
    ++s.depth;
    // The entry is kept even though the target is the same, so every set still has a reset to
    // match it. View and viewport stay as they are.
    if (!changed) return true;
    if (!GR_D3D_PushRenderTargets()) {
        Runtime_ErrorText(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!GR_D3D_SetRenderTarget(0, texture)) return false;
    EnterSurfaceView(*surface);
    s.targets[0] = id;
    return true;
}

bool GR_Surface_Set_Target_Main(int32_t id) {
    return GR_Surface_Set_Target(0, id);
}

// Undoes the latest set of slot 0. Suppose surface 3 was set, then 5: the first reset makes 3
// current again, the second brings back -1.
bool GR_Surface_Reset_Target() {
    StackState& s = S();
    if (s.depth == 0) {
        Runtime_ErrorText("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry& top = s.entries[s.depth - 1];
    bool changed = false;
    for (int32_t slot = kSurfaceTargetSlots - 1; slot >= 0 && !changed; --slot)
        changed = s.targets[slot] != top.targets[slot];
    if (changed) {
        // Failures here return before the depth drops, so the entry stays on the stack.
        if (GR_D3D_Device() == nullptr) return false;
        VertexBuilder_Flush();
        if (!GR_D3D_PopRenderTargets()) return false;
    }
    --s.depth;
    // The entry is above the new depth now, but its contents stay intact until the next push, so
    // reading through top is still valid.
    std::copy(std::begin(top.targets), std::end(top.targets), s.targets);
    Sprite_SetCullingOff(top.cullingOff);
    // Back at the bottom of the stack the GUI pass owns the view, so the saved one is not
    // restored.
    if (s.depth == 0 && g_hooks.drawingGui != nullptr && g_hooks.drawingGui()) {
        if (g_hooks.restoreGuiView != nullptr) g_hooks.restoreGuiView();
        return true;
    }
    if (changed) RestoreView(top);
    return true;
}

int32_t GR_Surface_Get_Target() {
    return S().targets[0];
}

int32_t GR_Surface_Get_Target_Ext(int32_t slot) {
    return slot >= 0 && slot < kSurfaceTargetSlots ? S().targets[slot] : -1;
}

bool GR_Surface_IsInStack(int32_t id) {
    // Empty slots hold -1, so a negative id would match them and look as if it were in use.
    if (id < 0) return false;
    const StackState& s = S();
    // Both places are needed. After setting 3 and then 5, only 5 is a current target, while 3 is
    // found in the targets saved by the second push.
    if (std::find(std::begin(s.targets), std::end(s.targets), id) != std::end(s.targets)) return true;
    for (int32_t i = 0; i < s.depth; ++i) {
        const int32_t* t = s.entries[i].targets;
        if (std::find(t, t + kSurfaceTargetSlots, id) != t + kSurfaceTargetSlots) return true;
    }
    return false;
}

int32_t SurfaceStack_Depth() {
    return S().depth;
}

void SurfaceStack_Clear() {
    // Resets the bookkeeping only: the device's targets are not popped, and the GUI hooks stay
    // installed because they are held outside this state.
    S() = StackState{};
}

void SurfaceStack_SetGuiHooks(const SurfaceGuiHooks* hooks) {
    InstalledServices_Note(__func__);
    // The hooks are copied, so the caller's struct need not outlive the call; null removes them.
    g_hooks = hooks != nullptr ? *hooks : SurfaceGuiHooks{};
}

const SurfaceGuiHooks& SurfaceStack_GetGuiHooks() {
    return g_hooks;
}
