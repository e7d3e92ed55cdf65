/*
 * Keeps the current matrices, view area and viewports in one static state, and passes changes on
 * to the device side. A matrix change flushes the queued vertices, stores the input and then goes
 * through Derive, which rebuilds the products, moves the generation number and marks the state
 * manager dirty. Frustum planes and world scale are instead worked out when asked for, under stale
 * flags that the setters raise. Setting a view area turns a rectangle and an angle into view and
 * projection matrices and sends them down the same path.
 */
#include "graphics_api/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics_api/gr_device.h"
#include "graphics_api/matrix.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"

uint32_t g_MatrixGeneration = 1;

namespace {

struct ViewState {
    // Indexed by MatrixIndex: 0 to 2 are inputs, 3 and 4 are products that only Derive writes. All
    // start as zeros, not as identities.
    float matrices[5][16] = {};
    // Guards frustum, as worldScaleStale guards worldScale. Both start true so that the first read
    // computes its value.
    bool viewProjectionChanged = true;
    bool worldScaleStale = true;
    float worldScale = 0.0f;
    FrustumPlanes frustum = {};
    ViewArea area;
    ViewRect rect;
    // The first is what GR_Set_Viewport was given; the second also follows direct calls of
    // GR_D3D_ApplyViewport, so the two can differ.
    ViewportRect viewport, deviceViewport;
};

ViewState& State() {
    static ViewState state;
    return state;
}

// Must run after the inputs are stored. When only the projection changed, worldOrView is false and
// the world-view product is kept; the full product is built from it, so the order of the two
// multiplications matters.
void Derive(ViewState& s, bool worldOrView) {
    s.worldScaleStale = true;
    // Never 0, a reader's first copy.
    if (++g_MatrixGeneration == 0) g_MatrixGeneration = 1;
    if (worldOrView)
        Matrix_Multiply(s.matrices[MATRIX_WORLD_VIEW], s.matrices[MATRIX_WORLD], s.matrices[MATRIX_VIEW]);
    Matrix_Multiply(s.matrices[MATRIX_WORLD_VIEW_PROJECTION], s.matrices[MATRIX_WORLD_VIEW],
                    s.matrices[MATRIX_PROJECTION]);
    D3DStateManager_Get().dirty |= D3DSM_MATRICES;
}

}  // namespace

void GR_D3D_SetMatrix(int32_t index, const float* matrix) {
    // Indices above MATRIX_WORLD are refused because the derived entries would be overwritten by
    // the next Derive.
    if (GR_D3D_Device() == nullptr || index < 0 || index > MATRIX_WORLD || matrix == nullptr) return;
    VertexBuilder_Flush();
    ViewState& s = State();
    std::memcpy(s.matrices[index], matrix, sizeof s.matrices[index]);
    Derive(s, true);
    // The planes come from view x projection alone, so moving an object by its world matrix does
    // not cost a new frustum.
    if (index != MATRIX_WORLD) s.viewProjectionChanged = true;
}

// Changing several matrices here costs one flush and one Derive, where separate GR_D3D_SetMatrix
// calls would cost one of each per matrix.
void GR_D3D_SetMatrices(const float* world, const float* view, const float* projection) {
    if (GR_D3D_Device() == nullptr) return;
    VertexBuilder_Flush();
    ViewState& s = State();
    if (world != nullptr) std::memcpy(s.matrices[MATRIX_WORLD], world, sizeof s.matrices[0]);
    if (view != nullptr) std::memcpy(s.matrices[MATRIX_VIEW], view, sizeof s.matrices[0]);
    if (projection != nullptr) std::memcpy(s.matrices[MATRIX_PROJECTION], projection, sizeof s.matrices[0]);
    Derive(s, world != nullptr || view != nullptr);
    if (view != nullptr || projection != nullptr) s.viewProjectionChanged = true;
}

void GR_D3D_GetMatrix(int32_t index, float* out) {
    if (index < 0 || index > MATRIX_WORLD_VIEW_PROJECTION || out == nullptr) return;
    std::memcpy(out, State().matrices[index], sizeof State().matrices[0]);
}

void GR_MarkStateDirty() {}

ScopedIdentityMatrices::ScopedIdentityMatrices() {
    GR_D3D_GetMatrix(MATRIX_WORLD, world_);
    GR_D3D_GetMatrix(MATRIX_VIEW, view_);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, projection_);
    float identity[16];
    Matrix_Identity(identity);
    GR_D3D_SetMatrices(identity, identity, identity);
}

// Setting the matrices flushes first, so vertices queued inside the scope are still drawn with the
// identities. Matrix changes made inside the scope are lost, and nested scopes must end in reverse
// order.
ScopedIdentityMatrices::~ScopedIdentityMatrices() {
    GR_D3D_SetMatrices(world_, view_, projection_);
}

// With row vectors, a clip coordinate is the point's dot product with a column of m. Inside means
// -w <= x <= w, -w <= y <= w and 0 <= z <= w, and each plane is one of these rewritten as "at
// least 0". The near plane is column 2 alone because depth starts at 0. For the identity, plane 0
// is (1, 0, 0, 1): x = -2 gives -1, outside.
void Frustum_FromMatrix(FrustumPlanes* planes, const float* m) {
    auto column = [m](int j, int r) { return m[r * 4 + j]; };
    for (int r = 0; r < 4; ++r) {
        planes->plane[0][r] = column(3, r) + column(0, r);
        planes->plane[1][r] = column(3, r) - column(0, r);
        planes->plane[2][r] = column(3, r) - column(1, r);
        planes->plane[3][r] = column(3, r) + column(1, r);
        planes->plane[4][r] = column(2, r);
        planes->plane[5][r] = column(3, r) - column(2, r);
    }
    // Scaling by the normal's length makes a plane's value at a point a true distance, comparable
    // with a radius. A zero normal, as from an all-zero matrix, is left as it is to avoid dividing
    // by zero.
    for (auto& p : planes->plane) {
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len == 0.0f) continue;
        const float inv = 1.0f / len;
        for (float& v : p) v *= inv;
    }
}

const FrustumPlanes& GR_D3D_GetFrustumPlanes() {
    ViewState& s = State();
    if (s.viewProjectionChanged) {
        float vp[16];
        Matrix_Multiply(vp, s.matrices[MATRIX_VIEW], s.matrices[MATRIX_PROJECTION]);
        Frustum_FromMatrix(&s.frustum, vp);
        s.viewProjectionChanged = false;
    }
    return s.frustum;
}

WorldCull GR_D3D_GetWorldCull() {
    ViewState& s = State();
    const float* world = s.matrices[MATRIX_WORLD];
    if (s.worldScaleStale) {
        float scale = 0.0f;
        // The translation in the fourth row is left out. A scaling by 2, 3 and 1 has column
        // lengths 2, 3 and 1 and gives 3; a pure rotation gives 1.
        for (int c = 0; c < 3; ++c)
            scale = std::max(scale, std::sqrt(world[c] * world[c] + world[4 + c] * world[4 + c] +
                                              world[8 + c] * world[8 + c]));
        s.worldScale = scale;
        s.worldScaleStale = false;
    }
    return {world, s.worldScale};
}

void GR_Set_View_Rect(float x, float y, float w, float h, float angle) {
    ViewRect& r = State().rect;
    // An unturned view is widened by just under one unit on each side: 0, 0, 640, 480 becomes
    // -0.999 to 640.999 across.
    if (std::fabs(angle) < 0.001f) {
        r = {x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
        return;
    }
    const float radians = angle * 0.017453292f;
    const float s = std::fabs(std::sin(radians)), c = std::fabs(std::cos(radians));
    // Size of the upright box around the rectangle turned about its centre; the absolute sine and
    // cosine make it hold for any quadrant. For 640 x 480 at the origin turned by 90 degrees it is
    // 480 x 640, so the box runs from 80 to 560 across and from -80 to 560 down.
    const float bw = c * w + s * h, bh = s * w + c * h;
    r = {x + (w - bw) / 2, y + (h - bh) / 2, x + (w + bw) / 2, y + (h + bh) / 2};
}

void View_BuildMatrices(float x, float y, float w, float h, float angle, float* view, float* projection) {
    const float radians = -angle * 0.017453292f;
    // The eye stands over the area's centre, 16000 in front of depth 0. With the near and far
    // distances below, depths from -15999 to 16000 are in view.
    const float eye[3] = {x + w / 2, y + h / 2, -16000.0f};
    const float target[3] = {x + w / 2, y + h / 2, 0.0f};
    const float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
    Matrix_BuildLookAt(view, eye, target, up);
    // The negative height turns the vertical axis over, which makes y grow downwards.
    Matrix_BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
}

void GR_Set_View_Area(float x, float y, float w, float h, float angle) {
    // The area and rectangle are stored even without a device, while the matrices are then left
    // unchanged.
    State().area = {x, y, w, h, angle};
    GR_Set_View_Rect(x, y, w, h, angle);
    float view[16], projection[16];
    View_BuildMatrices(x, y, w, h, angle, view, projection);
    GR_D3D_SetMatrices(nullptr, view, projection);
}

const ViewArea& GR_Get_View_Area() {
    return State().area;
}

const ViewRect& GR_Get_View_Rect() {
    return State().rect;
}

void GR_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (GR_D3D_Device() == nullptr) return;
    VertexBuilder_Flush();
    State().viewport = {x, y, w, h};
    GR_D3D_ApplyViewport(x, y, w, h);
}

// Does not flush, so a caller with vertices queued for the old viewport must flush first, as
// GR_Set_Viewport does.
void GR_D3D_ApplyViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    State().deviceViewport = {x, y, w, h};
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    device->SetViewport(x, y, w, h);
    // The scissor takes corners, not a size: 10, 20, 100, 50 becomes 10, 20, 110, 70.
    device->SetScissor(x, y, x + w, y + h);
}

const ViewportRect& GR_Get_Viewport() {
    return State().viewport;
}

const ViewportRect& GR_D3D_GetDeviceViewport() {
    return State().deviceViewport;
}
