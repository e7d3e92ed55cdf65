// The surface stack: surface_set_target redirects drawing into a surface and
// surface_reset_target goes back, restoring the previous targets, viewport and view.
// Four target slots hold the bound surface ids (-1: none; slot 0 -1 is the frame's own
// target). Slot 0 pushes a fixed-size entry per set; under it sits the device's
// render-target stack (8 pushes), pushed only when the target really changes.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kSurfaceTargetSlots = 4;
constexpr int32_t kSurfaceStackSize = 17;

// Binds surface id to the slot (0..3). Slot 0 pushes a stack entry; false (with its
// runtime error) for an unknown id or a full stack.
bool GR_Surface_Set_Target(int32_t slot, int32_t id);
bool GR_Surface_Set_Target_Main(int32_t id);
// Pops the top entry, restoring targets, viewport and view when they changed; false with
// an empty stack.
bool GR_Surface_Reset_Target();
int32_t GR_Surface_Get_Target();
// -1 outside 0..3.
int32_t GR_Surface_Get_Target_Ext(int32_t slot);
// The id is a current target or a target saved in any entry.
bool GR_Surface_IsInStack(int32_t id);
int32_t SurfaceStack_Depth();
// Empties the stack and the slots without touching the device (shutdown, tests).
void SurfaceStack_Clear();

// How the stack saves and re-applies the view when drawing goes through cameras. Without
// hooks (or while cameraCurrent answers false) the view area of the view code is saved and
// GR_Set_View_Area re-applies it.
struct SurfaceViewHooks {
    // The camera system is on and a camera is being drawn through.
    bool (*cameraCurrent)() = nullptr;
    // The current camera's view area (x, y, w, h, angle) and its view and projection.
    void (*saveCamera)(float* area, float* view, float* projection) = nullptr;
    // Drawing into a surface of w x h: the default camera gets that view area.
    void (*enterSurface)(float w, float h) = nullptr;
    // Back to a saved view area and matrices.
    void (*restoreCamera)(const float* area, const float* view, const float* projection) = nullptr;
    // The draw pass is drawing the GUI, and how it sets its view up again.
    bool (*drawingGui)() = nullptr;
    void (*restoreGuiView)() = nullptr;
};
// Installs the hooks (null: none).
void SurfaceStack_SetViewHooks(const SurfaceViewHooks* hooks);
