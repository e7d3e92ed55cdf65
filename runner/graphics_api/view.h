// The renderer's matrix store (view, projection, world and the derived world-view and
// world-view-projection), the 2-D view set-up with the view rectangle that drawing culls
// against, the viewport (with the always-on scissor box), and the view frustum planes.
// Every change flushes the pending batch first, so drawn batches keep their matrices.
//
// Main thread only.
#pragma once

#include <cstdint>

enum MatrixIndex : int32_t {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
};

// Stores matrix index (0..2) and recomputes the derived ones; nothing without a device.
void GR_D3D_SetMatrix(int32_t index, const float* matrix);
// Stores each given matrix (null = unchanged); nothing without a device.
void GR_D3D_SetMatrices(const float* world, const float* view, const float* projection);
// Copies entry index (0..4) into out (16 floats); nothing for another index.
void GR_D3D_GetMatrix(int32_t index, float* out);
// Kept for callers that mark state after setting matrices; the setters already do it.
void GR_MarkStateDirty();

// Saves world, view and projection and sets all three to the identity (full-target
// drawing such as clears and the present); puts them back when it goes.
class ScopedIdentityMatrices {
public:
    ScopedIdentityMatrices();
    ~ScopedIdentityMatrices();
    ScopedIdentityMatrices(const ScopedIdentityMatrices&) = delete;
    ScopedIdentityMatrices& operator=(const ScopedIdentityMatrices&) = delete;

private:
    float world_[16], view_[16], projection_[16];
};

struct FrustumPlanes {
    float plane[6][4];
};
// The planes of view x projection, recomputed only after view or projection changed.
const FrustumPlanes& GR_D3D_GetFrustumPlanes();
// The world matrix as culling reads it: the matrix itself (16 floats, valid until the next
// matrix change) and the most it lengthens a radius, the largest length of the x, y and z
// parts of its first three columns, worked out once after each change of the matrix.
struct WorldCull {
    const float* world;
    float scale;
};
WorldCull GR_D3D_GetWorldCull();
// A number that changes whenever any matrix is set, so that a reader of the matrices, the
// planes or the world scale can keep what it derived from them until it changes.
inline uint32_t GR_D3D_MatrixGeneration();
void Frustum_FromMatrix(FrustumPlanes* planes, const float* m);

// Sets view and projection for the room area (x, y, w, h) turned by angle degrees, with y
// growing downwards, and the view rectangle.
void GR_Set_View_Area(float x, float y, float w, float h, float angle);
// The view and projection matrices GR_Set_View_Area sets, without setting them.
void View_BuildMatrices(float x, float y, float w, float h, float angle, float* view, float* projection);
// Only the view rectangle.
void GR_Set_View_Rect(float x, float y, float w, float h, float angle);
struct ViewArea {
    float x = 0, y = 0, w = 0, h = 0, angle = 0;
};
const ViewArea& GR_Get_View_Area();
struct ViewRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
const ViewRect& GR_Get_View_Rect();

struct ViewportRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
// Flushes, stores the viewport and applies it; nothing without a device.
void GR_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h);
// Sets the device viewport and the scissor box to the rectangle.
void GR_D3D_ApplyViewport(int32_t x, int32_t y, int32_t w, int32_t h);
// The viewport as set, and as last sent to the device.
const ViewportRect& GR_Get_Viewport();
const ViewportRect& GR_D3D_GetDeviceViewport();

// ---- Inline definitions ----------------------------------------------------------------------

// Written only by view.cpp's matrix setters; starts at 1 (a reader's first copy is 0).
extern uint32_t g_MatrixGeneration;

inline uint32_t GR_D3D_MatrixGeneration() {
    return g_MatrixGeneration;
}
