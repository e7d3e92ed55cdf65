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

// With the camera system on and a camera being drawn through, the stack saves that
// camera's view area and matrices, points the default camera at a surface it sets, and
// gives the camera its saved state back at the reset; otherwise it saves the view code's
// area and re-applies it with GR_Set_View_Area.

// What the draw pass tells the stack: whether it is drawing the GUI, and how it sets the
// GUI view up again when the stack empties then.
struct SurfaceGuiHooks {
    bool (*drawingGui)() = nullptr;
    void (*restoreGuiView)() = nullptr;
};
// Installs the hooks (null: none).
void SurfaceStack_SetGuiHooks(const SurfaceGuiHooks* hooks);
const SurfaceGuiHooks& SurfaceStack_GetGuiHooks();
