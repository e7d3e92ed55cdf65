// Mouse positions in room coordinates: a window position goes through the topmost visible
// view of the room that contains it, else the window is scaled onto the room.
//
// The window is taken to show the union of the visible ports (or the room, without views)
// stretched over its client area; when the aspect is kept, the bars of the letterboxed
// application surface are taken off first.
#include <algorithm>
#include <cmath>

#include "graphics/app_surface.h"
#include "graphics/app_surface_rect.h"
#include "graphics/draw_gui.h"
#include "graphics_api/gr_frame.h"
#include "graphics/draw_room.h"
#include "io/input_state.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"

namespace {

int32_t g_clientWidth = 0;  // 0: as large as what the window shows
int32_t g_clientHeight = 0;

struct RoomPoint {
    int32_t x = 0;
    int32_t y = 0;
};

bool Eligible(const RoomView& view) {
    return view.enabled && view.surfaceId == -1;
}

// Port pixels per window pixel: the union of the visible ports over the client size.
void PortScale(const CRoom& room, float* kx, float* ky) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Room_VisiblePortUnion(room, &left, &top, &right, &bottom);
    *kx = g_clientWidth > 0 && right > left ? static_cast<float>(right - left) / g_clientWidth : 1.0f;
    *ky = g_clientHeight > 0 && bottom > top ? static_cast<float>(bottom - top) / g_clientHeight : 1.0f;
}

int32_t RoundEven(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

// Legacy views: scale into the view rectangle, turned about its centre by the view angle.
RoomPoint LegacyViewToRoom(const RoomView& v, float px, float py) {
    const double q = static_cast<double>(px) * v.viewWidth / v.portWidth;
    const double r = static_cast<double>(py) * v.viewHeight / v.portHeight;
    if (std::fabs(v.angle) < 0.0001) return {RoundEven(v.viewX + q), RoundEven(r + v.viewY)};
    const double t = -v.angle * 3.1415927 / 180.0;
    const double u = q - v.viewWidth / 2.0;
    const double w = r - v.viewHeight / 2.0;
    return {RoundEven(std::cos(t) * u + (v.viewX + v.viewWidth / 2.0) + std::sin(t) * w),
            RoundEven((v.viewHeight / 2.0 + v.viewY) - std::sin(t) * u + std::cos(t) * w)};
}

// Cameras: the port position as device coordinates through the inverse view-projection.
RoomPoint CameraViewToRoom(const RoomView& v, float px, float py) {
    CCamera* camera = CameraManager().GetCamera(v.cameraId);
    if (camera == nullptr) return {static_cast<int32_t>(px), static_cast<int32_t>(py)};
    if (camera->IsDirty()) camera->ApplyViewChanges();
    const float nx = 2.0f * px / static_cast<float>(v.portWidth) - 1.0f;
    const float ny = 2.0f * py / static_cast<float>(v.portHeight) - 1.0f;
    const Matrix4& m = camera->GetInvViewProjMat();
    return {static_cast<int32_t>(m[0] * nx + m[4] * ny + m[12] + 0.5f),
            static_cast<int32_t>(m[1] * nx + m[5] * ny + m[13] + 0.5f)};
}

// One view's conversion; false (out untouched) when its port has no size. The port
// position before the port's origin is taken off goes to *portX, *portY.
bool WindowToView(const CRoom& room, const RoomView& v, int32_t wx, int32_t wy, RoomPoint* out, float* portX,
                  float* portY) {
    if (v.portWidth <= 0 || v.portHeight <= 0) return false;
    float kx = 1.0f, ky = 1.0f;
    PortScale(room, &kx, &ky);
    *portX = std::trunc(kx * static_cast<float>(wx));
    *portY = std::trunc(ky * static_cast<float>(wy));
    const float px = *portX - static_cast<float>(v.portX);
    const float py = *portY - static_cast<float>(v.portY);
    *out = Header_IsNewerRuntime() ? CameraViewToRoom(v, px, py) : LegacyViewToRoom(v, px, py);
    return true;
}

bool ViewContains(const RoomView& v, const RoomPoint& p, float portX, float portY) {
    if (Header_IsNewerRuntime()) {
        return portX >= static_cast<float>(v.portX) && portX < static_cast<float>(v.portX + v.portWidth) &&
               portY >= static_cast<float>(v.portY) && portY < static_cast<float>(v.portY + v.portHeight);
    }
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    return x >= v.viewX && x < v.viewX + v.viewWidth && y >= v.viewY && y < v.viewY + v.viewHeight;
}

// With the aspect kept, the picture fills only the area between the bars: a window
// position is taken off the bar and the drawn area stretched back over the whole client
// size the conversions take the window to be (the picture's own size when no client size
// was given). Positions on a bar land outside the picture.
void TakeOffBars(int32_t* wx, int32_t* wy) {
    if ((Header_Get().windowFlags & kWindowFlagKeepAspect) == 0 || !AppSurface_IsOn()) return;
    int32_t aw = 0, ah = 0;
    AppSurface_GetSize(&aw, &ah);
    const int32_t cw = g_clientWidth > 0 ? g_clientWidth : Window_GetGameWidth();
    const int32_t ch = g_clientHeight > 0 ? g_clientHeight : Window_GetGameHeight();
    if (aw <= 0 || ah <= 0 || cw <= 0 || ch <= 0) return;
    const AppSurfaceLayout layout{float(aw), float(ah), float(cw), float(ch), true, true};
    const AppSurfaceRect r = AppSurface_GetDrawRect(layout);
    const int32_t dw = r.right - r.left, dh = r.bottom - r.top;
    if (dw <= 0 || dh <= 0) return;
    const double tw = g_clientWidth > 0 ? g_clientWidth : aw;
    const double th = g_clientHeight > 0 ? g_clientHeight : ah;
    *wx = static_cast<int32_t>(std::floor((*wx - r.left) * tw / dw));
    *wy = static_cast<int32_t>(std::floor((*wy - r.top) * th / dh));
}

RoomPoint ScaleToRoom(const CRoom& room, int32_t wx, int32_t wy) {
    const double fx = g_clientWidth > 0 ? static_cast<double>(room.width) / g_clientWidth : 1.0;
    const double fy = g_clientHeight > 0 ? static_cast<double>(room.height) / g_clientHeight : 1.0;
    return {static_cast<int32_t>(wx * fx), static_cast<int32_t>(wy * fy)};
}

// The topmost view first; a point in no view keeps the conversion through the last view
// tried (*found -1 then). When no view has a port to convert through, the window scales
// onto the room.
RoomPoint WindowToRoom(const CRoom& room, int32_t wx, int32_t wy, int32_t* found = nullptr) {
    TakeOffBars(&wx, &wy);
    RoomPoint out = ScaleToRoom(room, wx, wy);
    if (found != nullptr) *found = -1;
    if (!room.viewsEnabled) return out;
    for (int32_t i = ROOM_VIEW_COUNT - 1; i >= 0; --i) {
        const RoomView& v = room.views[static_cast<size_t>(i)];
        if (!Eligible(v)) continue;
        float portX = 0.0f, portY = 0.0f;
        if (WindowToView(room, v, wx, wy, &out, &portX, &portY) && ViewContains(v, out, portX, portY)) {
            if (found != nullptr) *found = i;
            return out;
        }
    }
    return out;
}

RoomPoint DevicePoint(int32_t device) {
    if (device < 0 || device >= kMouseDeviceCount) return {};
    const MouseDeviceState& d = IO_State().devices[static_cast<size_t>(device)];
    if (g_CurrentRoom == nullptr) return {d.x, d.y};
    return WindowToRoom(*g_CurrentRoom, d.x, d.y);
}

}  // namespace

void IO_SetClientSize(int32_t width, int32_t height) {
    g_clientWidth = std::max(width, 0);
    g_clientHeight = std::max(height, 0);
}

int32_t IO_Device_Mouse_X(int32_t device) {
    return DevicePoint(device).x;
}

int32_t IO_Device_Mouse_Y(int32_t device) {
    return DevicePoint(device).y;
}

void View_WindowToRoom(int32_t wx, int32_t wy, int32_t* roomX, int32_t* roomY) {
    const RoomPoint p = g_CurrentRoom != nullptr ? WindowToRoom(*g_CurrentRoom, wx, wy) : RoomPoint{wx, wy};
    *roomX = p.x;
    *roomY = p.y;
}

void View_WindowToView(int32_t view, int32_t wx, int32_t wy, int32_t* roomX, int32_t* roomY) {
    if (g_CurrentRoom == nullptr || view < 0 || view >= ROOM_VIEW_COUNT || !g_CurrentRoom->viewsEnabled)
        return;
    const RoomView& v = g_CurrentRoom->views[static_cast<size_t>(view)];
    if (!Eligible(v)) return;
    RoomPoint p;
    float portX = 0.0f, portY = 0.0f;
    TakeOffBars(&wx, &wy);
    if (!WindowToView(*g_CurrentRoom, v, wx, wy, &p, &portX, &portY)) return;
    *roomX = p.x;
    *roomY = p.y;
}

int32_t View_FromWindowPoint(int32_t wx, int32_t wy) {
    if (g_CurrentRoom == nullptr) return -1;
    int32_t found = -1;
    WindowToRoom(*g_CurrentRoom, wx, wy, &found);
    return found;
}

// Through the inverse of the GUI view the draw pass last applied.
void IO_WindowToGui(float wx, float wy, float* guiX, float* guiY) {
    GUI_WindowToGui(wx, wy, guiX, guiY);
}
