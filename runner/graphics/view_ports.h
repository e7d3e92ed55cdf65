// The views drawn this frame, as the draw pass's view update records them: each visible
// view's port, view rectangle, angle, surface and camera. Pixel reads and window-to-room
// conversions look views up here. Also where a room position lies in a view's port, and
// which monitor a window rectangle belongs to.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/window_backend.h"

constexpr int32_t VIEW_PORT_RECORDS = 32;

struct ViewPortRecord {
    bool inUse = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;
    int32_t surfaceId = -1;  // -1: the application surface
    int32_t cameraId = -1;
};

// Every record unused and the application surface switched on, drawn automatically
// (start-up of each run).
void View_ResetAll();
// Fills record index (ignored above 31 or below 0) and marks it in use.
void View_RecordPort(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX,
                     float viewY, float viewWidth, float viewHeight, float angle, int32_t surfaceId,
                     int32_t cameraId);
void View_ClearRecord(int32_t index);
// The record, or null outside 0..31.
const ViewPortRecord* View_GetRecord(int32_t index);
// How many records are in use.
int32_t View_RecordCount();

// The room point (x, y) in port pixels of view index; (round(x), round(y)) when the view
// cannot say (not recorded, no size, or its camera gone).
void View_RoomToPort(int32_t index, float x, float y, float* portX, float* portY);

// The monitor the window rectangle overlaps most; when it overlaps none, the nearest one
// when nearestWanted, else -1.
int32_t Window_FindMonitor(double x, double y, double width, double height, const MonitorRect* monitors,
                           int32_t count, bool nearestWanted);
