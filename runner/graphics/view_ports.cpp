/*
 * Keeps a fixed table of view records with a count of those in use, maps room points to port
 * pixels through a record, and picks a monitor for a window rectangle. The mapping has two paths:
 * the newer runtime projects through the matrix of the view's camera, otherwise the point is
 * scaled from view to port and turned by the angle. The monitor search uses none of the table.
 */
#include "graphics/view_ports.h"

#include <algorithm>
#include <cmath>

#include "function/function_gui_size.h"
#include "graphics/app_surface.h"
#include "option/header.h"
#include "room/camera.h"

namespace {

ViewPortRecord g_records[VIEW_PORT_RECORDS];
int32_t g_inUse = 0;

// Under the default rounding mode halves go to the even integer: 2.5 becomes 2 and 3.5 becomes 4.
float RoundEven(double v) {
    return float(std::nearbyint(v));
}

// The closest points of two ranges along one axis (both clamped when they overlap).
double AxisGap(double from, double to, double low, double high) {
    if (low > to) return low - to;
    if (high < from) return from - high;
    return 0;
}

}  // namespace

void View_ResetAll() {
    for (ViewPortRecord& r : g_records) r = ViewPortRecord();
    g_inUse = 0;
    // A new run draws through the application surface again, whatever the last game chose.
    AppSurface_ResetSwitches();
    AppSurface_ResetFrameState();
}

void View_RecordPort(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                     float viewY, float viewWidth, float viewHeight, float angle, int32_t surfaceId,
                     int32_t cameraId) {
    if (index < 0 || index >= VIEW_PORT_RECORDS) return;
    ViewPortRecord& r = g_records[index];
    // Recording an index again overwrites its record without counting it twice.
    if (!r.inUse) ++g_inUse;
    r = {true,  viewX,     viewY,      viewWidth, viewHeight, portX,
         portY, portWidth, portHeight, angle,     surfaceId,  cameraId};
}

void View_ClearRecord(int32_t index) {
    if (index < 0 || index >= VIEW_PORT_RECORDS || !g_records[index].inUse) return;
    // Only the mark is dropped. The old rectangles stay readable through View_GetRecord, so
    // readers must test inUse.
    g_records[index].inUse = false;
    --g_inUse;
}

const ViewPortRecord* View_GetRecord(int32_t index) {
    return index >= 0 && index < VIEW_PORT_RECORDS ? &g_records[index] : nullptr;
}

int32_t View_RecordCount() {
    return g_inUse;
}

void View_RoomToPort(int32_t index, float x, float y, float* portX, float* portY) {
    *portX = RoundEven(x);
    *portY = RoundEven(y);
    // The rounded input is already stored, so the early returns below leave a defined result.
    const ViewPortRecord* r = View_GetRecord(index);
    if (r == nullptr || !r->inUse || r->viewWidth == 0 || r->viewHeight == 0) return;
    if (Header_IsNewerRuntime()) {
        const CCamera* camera = CameraManager().GetCamera(r->cameraId);
        if (camera == nullptr) return;
        const Matrix4& v = camera->GetViewProjMat();
        // Dividing by w gives -1..1 across the view; halving and adding 0.5 makes that a fraction
        // of the port, so 0 lands on its centre.
        const float w = v[3] * x + v[7] * y + v[15];
        *portX = std::trunc(((v[0] * x + v[4] * y + v[12]) / w * 0.5f + 0.5f) * r->portWidth + r->portX);
        *portY = std::trunc(((v[1] * x + v[5] * y + v[13]) / w * 0.5f + 0.5f) * r->portHeight + r->portY);
        return;
    }
    // A point 50 right of the view's left edge, with a 320-wide view on a 640-wide port, gives q =
    // 100.
    const double q = double(x - r->viewX) * r->portWidth / r->viewWidth;
    const double s = double(y - r->viewY) * r->portHeight / r->viewHeight;
    if (std::fabs(r->angle) < 0.01f) {
        *portX = RoundEven(r->portX + q);
        *portY = RoundEven(s + r->portY);
        return;
    }
    // The turn is about the port's centre, so u and w are offsets from it and the centre is added
    // back below.
    const double t = r->angle * 3.1415927 / 180.0, u = q - r->portWidth / 2.0, w = s - r->portHeight / 2.0;
    *portX = RoundEven(std::cos(t) * u + (r->portWidth / 2.0 + r->portX) + std::sin(t) * w);
    *portY = RoundEven((r->portHeight / 2.0 + r->portY) - std::sin(t) * u + std::cos(t) * w);
}

int32_t Window_FindMonitor(double x, double y, double width, double height, const MonitorRect* monitors,
                           int32_t count, bool nearestWanted) {
    const double x0 = x, y0 = y, x1 = x + width, y1 = y + height;
    int32_t bestArea = -1, nearest = -1;
    double bestAreaSize = -1, nearestDistance = 0;
    for (int32_t i = 0; i < count; ++i) {
        const MonitorRect& m = monitors[i];
        // Touching edges count as an overlap of area 0, which still beats the starting -1.
        if (!(m.left > x1 || m.right < x0 || m.top > y1 || m.bottom < y0)) {
            const double area = (std::min(y1, m.bottom) - std::max(y0, m.top)) *
                                (std::min(x1, m.right) - std::max(x0, m.left));
            if (area > bestAreaSize) bestAreaSize = area, bestArea = i;
            continue;
        }
        const double distance =
            std::hypot(AxisGap(x0, x1, m.left, m.right), AxisGap(y0, y1, m.top, m.bottom));
        if (nearest < 0 || distance < nearestDistance) nearestDistance = distance, nearest = i;
    }
    if (bestArea >= 0) return bestArea;
    return nearestWanted ? nearest : -1;
}
