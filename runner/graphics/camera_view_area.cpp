/*
 * Points a camera at a rectangle of the room and makes it the device's view. Camera_SetViewArea
 * sends a 3D camera through SetUp3D, which rebuilds its matrices each time; a 2D camera is copied
 * from a cache entry with matching view values, or else built and stored. Each route goes through
 * Camera_BeginOnDevice. Cache entries are stamped with the vertex builder's frame number, which
 * decides the one to be replaced.
 */
#include "graphics/camera_view_area.h"

#include <cmath>
#include <memory>

#include "code/operators.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "room/camera.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

struct CacheEntry {
    std::unique_ptr<CCamera> state;  // a copy of the camera as it was set up
    int32_t stamp = -1;              // the frame it was last used in; -1 = free
};

struct CameraCache {
    CacheEntry entries[kCameraCacheEntries];
    int32_t builds = 0;
};
CameraCache& Cache() {
    static CameraCache cache;
    return cache;
}

int32_t Stamp() {
    return static_cast<int32_t>(VertexBuilder_Stats().frame);
}

// Compared with a tolerance, so view values that differ only by rounding still find their entry.
bool Near(float a, float b) {
    return std::fabs(static_cast<double>(a) - b) <= MathEpsilon;
}

// The stamp has to be tested as well as the pointer: CameraCache_Clear resets stamps but leaves
// the cameras allocated, and those must not match.
bool Holds(const CacheEntry& e, float x, float y, float w, float h, float angle) {
    if (e.stamp == -1 || e.state == nullptr) return false;
    const CCamera& c = *e.state;
    return Near(c.GetViewHeight(), h) && Near(c.GetViewWidth(), w) && Near(c.GetViewX(), x) &&
           Near(c.GetViewY(), y) && Near(c.GetViewAngle(), angle);
}

// The entry a new set-up goes into: the first free one, else the oldest stamp (the first
// of equal ones).
CacheEntry& Victim() {
    CameraCache& cache = Cache();
    CacheEntry* oldest = &cache.entries[0];
    for (CacheEntry& e : cache.entries) {
        if (e.stamp == -1) return e;
        if (e.stamp < oldest->stamp) oldest = &e;
    }
    return *oldest;
}

void SetUp3D(float x, float y, float w, float h, float angle, CCamera* camera) {
    // The negated angle becomes the camera's up vector: 0 degrees gives (0, 1, 0), and 90 gives
    // about (-1, 0, 0).
    const float a = -angle * kDegreesToRadians;
    camera->SetViewMat(Matrix_BuildLookAt({x + w / 2, y + h / 2, -w}, {x + w / 2, y + h / 2, 0},
                                          {std::sin(a), std::cos(a), 0}));
    camera->SetProjMat(Matrix_BuildPerspective(1, -(h / w), 1, 32000));
    Camera_BeginOnDevice(camera);
    // Comes after Camera_BeginOnDevice so that the rectangle asked for is the last one set, not
    // the area that Begin reported.
    GR_Set_View_Rect(x, y, w, h, angle);
}

}  // namespace

void Camera_BeginOnDevice(CCamera* camera) {
    CameraViewArea area;
    Matrix4 projection;
    camera->Begin(&area, &projection);
    // Recorded as the view code's area (what the surface stack saves), then the camera's
    // own matrices replace the ones built from it.
    GR_Set_View_Area(area.x, area.y, area.width, area.height, area.angle);
    // The projection is the one Begin handed back, while the view matrix is read from the camera
    // itself.
    GR_D3D_SetMatrices(nullptr, camera->GetViewMat().m.data(), projection.m.data());
}

void Camera_SetViewArea(float x, float y, float w, float h, float angle, CCamera* camera) {
    if (camera == nullptr) return;
    if (!camera->Is2D()) return SetUp3D(x, y, w, h, angle, camera);
    for (CacheEntry& e : Cache().entries) {
        if (!Holds(e, x, y, w, h, angle)) continue;
        // A hit renews the stamp, which keeps an area in steady use from being chosen by Victim.
        e.stamp = Stamp();
        camera->CopyState(*e.state);
        Camera_BeginOnDevice(camera);
        return;
    }
    // Holds compares these five values later, so they must be set before the camera is copied into
    // the cache.
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    camera->SetViewAngle(angle);
    camera->Build2DView(x + w / 2, y + h / 2);
    Camera_BeginOnDevice(camera);
    ++Cache().builds;
    CacheEntry& slot = Victim();
    // A replaced entry keeps its camera object and is overwritten; allocation happens only on an
    // entry's first use.
    if (slot.state == nullptr) slot.state = std::make_unique<CCamera>();
    slot.state->CopyState(*camera);
    slot.stamp = Stamp();
}

CCamera* Camera_SetDefaultViewArea(float x, float y, float w, float h, float angle) {
    CCameraManager& manager = CameraManager();
    CCamera* camera = manager.GetCamera(manager.GetDefaultCameraId());
    if (camera == nullptr) return nullptr;
    manager.SetActiveCamera(camera->GetID());
    Camera_SetViewArea(x, y, w, h, angle, camera);
    return camera;
}

int32_t CameraCache_Find(float x, float y, float w, float h, float angle) {
    // Looking an entry up here leaves its stamp alone, so it does not affect which entry is
    // replaced next.
    for (int32_t i = 0; i < kCameraCacheEntries; ++i) {
        if (Holds(Cache().entries[i], x, y, w, h, angle)) return i;
    }
    return -1;
}

int32_t CameraCache_Builds() {
    return Cache().builds;
}

void CameraCache_Clear() {
    for (CacheEntry& e : Cache().entries) e.stamp = -1;
    Cache().builds = 0;
}
