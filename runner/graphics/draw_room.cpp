/*
 * Updates a room's views and draws them through their ports, surfaces and cameras. Draw_Room first
 * calls View_UpdateAll, which leaves the port scale that Draw_SetupView then applies to each view
 * drawn to a port. For each drawn view it makes the camera current, redirects to the view's
 * surface if there is one, sets up the view and lets DrawView run the events and layers, then
 * undoes these steps in turn. The index of the current view and the port scale are shared state;
 * Draw_Room restores the index and the viewport after a pass over the views.
 */
#include "graphics/draw_room.h"

#include <algorithm>

#include "graphics/app_surface.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_pass.h"
#include "graphics/surface.h"
#include "graphics/surface_stack.h"
#include "graphics/view_ports.h"
#include "graphics/views_update.h"
#include "debug/profiler.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "run/window_proc.h"
#include "variable/global_variables.h"

namespace {

// Rewritten by ComputePortScale; a value given to Draw_SetPortScale lasts until that next runs.
float g_portScaleX = 1, g_portScaleY = 1;

// An id whose surface no longer exists counts as no surface, so the view falls back to its port.
bool HasSurface(const RoomView& view) {
    return view.surfaceId != -1 && GR_Surface_Exists(view.surfaceId);
}

// The camera of a view (cameras exist only under the newer runtime).
CCamera* ViewCamera(const RoomView& view) {
    return Header_IsNewerRuntime() && view.cameraId >= 0 ? CameraManager().GetCamera(view.cameraId) : nullptr;
}

// A view with a surface is drawn even when its port is empty, because the surface supplies the
// size. The index is not checked here, so v must be within the room's views.
bool ViewDrawn(const CRoom& room, int32_t v) {
    const RoomView& view = room.views[v];
    return view.enabled && (HasSurface(view) || (view.portWidth > 0 && view.portHeight > 0));
}

// The view's clear, Draw Begin, the layers and Draw End through the view already set up.
void DrawView(const CRoom& room) {
    ProfilerScope profile(PROFILER_KIND_REGION, PROFILE_DrawTheRoom);
    // Read back after Draw_SetupView has run, so the events and layers get the rectangle that is
    // really in force.
    const ViewRect view = GR_Get_View_Rect();
    // The colour's alpha is forced to 255. Mask 6 differs from 7 only in the lowest bit, and is
    // used when the clear is wanted but showColour is off.
    if (room.clearDisplayBuffer || room.showColour)
        GR_D3D_Clear(room.colour | 0xFF000000u, 1.0f, room.showColour ? 7 : 6);
    Draw_PerformEventAll(view, EVENT_TYPE_DRAW, DRAW_EVENT_BEGIN);
    Layer_DrawAll(view);
    // Without the newer runtime instances are not on layers: their Draw events run here.
    if (!Header_IsNewerRuntime() && EventLists_Count(EVENT_TYPE_DRAW, DRAW_EVENT_DRAW) > 0)
        EventLists_PerformPass(EVENT_TYPE_DRAW, DRAW_EVENT_DRAW);
    Draw_PerformEventAll(view, EVENT_TYPE_DRAW, DRAW_EVENT_END);
}

}  // namespace

// The application surface's size over the union of the visible ports (1 without views).
void ComputePortScale(const CRoom& room) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Room_VisiblePortUnion(room, &left, &top, &right, &bottom);
    int32_t aw = 0, ah = 0;
    AppSurface_GetSize(&aw, &ah);
    // A union 640 wide on a surface 1280 wide gives 2. An empty union or a surface without a size
    // gives 1, which avoids dividing by zero and collapsing the viewports.
    g_portScaleX = right > left && aw > 0 ? float(aw) / float(right - left) : 1.0f;
    g_portScaleY = bottom > top && ah > 0 ? float(ah) / float(bottom - top) : 1.0f;
}

void View_UpdateAll(CRoom* room) {
    // The records are cleared before the early return, so a room without views leaves none from an
    // earlier frame behind.
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) View_ClearRecord(v);
    if (room == nullptr || !room->viewsEnabled) return;
    // Views without cameras follow their objects; cameras follow in their own update below.
    if (!Header_IsNewerRuntime() && room == g_CurrentRoom) Views_Update();
    const int32_t saved = g_CurrentView;
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        // A reference, not a copy: the record below takes the values as they stand after the
        // camera's update.
        const RoomView& view = room->views[v];
        if (!view.enabled) continue;
        if (CCamera* camera = ViewCamera(view)) {
            g_CurrentView = v;
            camera->Update();
        }
        View_RecordPort(v, float(view.portX), float(view.portY), float(view.portWidth),
                        float(view.portHeight), view.viewX, view.viewY, view.viewWidth, view.viewHeight,
                        view.angle, view.surfaceId, view.cameraId);
    }
    g_CurrentView = saved;
    // Done last, so that port changes made during the updates count. The early return above leaves
    // the previous scale in place.
    ComputePortScale(*room);
}

bool Room_VisiblePortUnion(const CRoom& room, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = *top = *right = *bottom = 0;
    // The first visible port replaces the zeros instead of being merged with them: a single port
    // from 100 to 740 gives a left edge of 100, not 0.
    bool any = false;
    for (const RoomView& v : room.views) {
        if (!v.enabled) continue;
        *left = any ? std::min(*left, v.portX) : v.portX;
        *top = any ? std::min(*top, v.portY) : v.portY;
        *right = any ? std::max(*right, v.portX + v.portWidth) : v.portX + v.portWidth;
        *bottom = any ? std::max(*bottom, v.portY + v.portHeight) : v.portY + v.portHeight;
        any = true;
    }
    return any;
}

void Draw_GetPortScale(float* x, float* y) {
    *x = g_portScaleX;
    *y = g_portScaleY;
}

void Draw_SetPortScale(float x, float y) {
    g_portScaleX = x;
    g_portScaleY = y;
}

void Room_UpdateScreenSize(CRoom* room, int32_t maxWidth, int32_t maxHeight) {
    if (room == nullptr) return;
    int32_t w = room->width, h = room->height;
    // The reach is measured from 0, not from the leftmost port: one port at x 100 with width 640
    // asks for 740.
    if (room->viewsEnabled) {
        w = h = 8;
        for (const RoomView& v : room->views) {
            if (!v.enabled) continue;
            w = std::max(w, v.portX + v.portWidth);
            h = std::max(h, v.portY + v.portHeight);
        }
    }
    if (maxWidth > 0) w = std::min(w, maxWidth);
    if (maxHeight > 0) h = std::min(h, maxHeight);
    int32_t aw = 0, ah = 0;
    AppSurface_GetSize(&aw, &ah);
    // An unchanged size stops here, so calling this repeatedly does not ask for another resize.
    if (w == aw && h == ah) return;
    const int32_t id = AppSurface_GetId();
    if (id >= 0 && GR_Surface_Exists(id)) {
        AppSurface_RequestResize(w, h);
    } else {
        AppSurface_SetSize(w, h);
    }
}

bool Draw_SetupView(CRoom* room, int32_t v) {
    if (room == nullptr) return false;
    // Only the view area is set for the whole room. The viewport stays as it was, and Draw_Room
    // sets it beforehand.
    if (v < 0) {
        const float w = float(room->width), h = float(room->height);
        GR_Set_View_Area(0, 0, w, h, 0);
        return true;
    }
    // The range test must come first, since ViewDrawn indexes the views with v.
    if (v >= ROOM_VIEW_COUNT || !ViewDrawn(*room, v)) return false;
    const RoomView& view = room->views[v];
    // A surface is filled completely and ignores the port scale. Scaled ports are cut to whole
    // pixels: 101 at a scale of 1.5 becomes 151.
    if (HasSurface(view)) {
        GR_Set_Viewport(0, 0, GR_Surface_Get_Width(view.surfaceId), GR_Surface_Get_Height(view.surfaceId));
    } else {
        GR_Set_Viewport(int32_t(float(view.portX) * g_portScaleX), int32_t(float(view.portY) * g_portScaleY),
                        int32_t(float(view.portWidth) * g_portScaleX),
                        int32_t(float(view.portHeight) * g_portScaleY));
    }
    CCamera* camera = ViewCamera(view);
    if (camera == nullptr) {
        GR_Set_View_Area(view.viewX, view.viewY, view.viewWidth, view.viewHeight, view.angle);
        return true;
    }
    CameraViewArea area;
    Matrix4 projection;
    camera->Begin(&area, &projection);
    // The view area and rectangle drawing culls against, then the camera's own matrices.
    GR_Set_View_Area(area.x, area.y, area.width, area.height, area.angle);
    GR_D3D_SetMatrices(nullptr, camera->GetViewMat().m.data(), projection.m.data());
    return true;
}

void Draw_Room(CRoom* room) {
    if (room == nullptr) return;
    View_UpdateAll(room);
    if (!room->viewsEnabled) {
        // This path leaves the current view at 0 instead of restoring the earlier index.
        g_CurrentView = 0;
        // Vertices still waiting belong to the viewport in force until now, so they go out before
        // it changes.
        VertexBuilder_Flush();
        int32_t aw = 0, ah = 0;
        AppSurface_GetSize(&aw, &ah);
        if (aw > 0 && ah > 0) GR_Set_Viewport(0, 0, aw, ah);
        Draw_SetupView(room, -1);
        DrawView(*room);
        return;
    }
    // Kept because each view drawn below replaces the viewport.
    const ViewportRect full = GR_Get_Viewport();
    const int32_t saved = g_CurrentView;
    if (room->secondViewFlag) GR_Draw_Clear(Window_GetClearColour());
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        if (!ViewDrawn(*room, v)) continue;
        g_CurrentView = v;
        const RoomView& view = room->views[v];
        CCamera* camera = ViewCamera(view);
        // A view with its own surface draws into it, the stack restoring the target after.
        // The view's camera is current before the push, so the stack entry keeps that
        // camera's view and the reset puts it back.
        const bool intoSurface = HasSurface(view);
        if (camera != nullptr) CameraManager().SetActiveCamera(camera->GetID());
        if (intoSurface) {
            VertexBuilder_Flush();
            // When the target cannot be set, nothing was pushed that needs a reset; only the
            // camera has to be released before the view is skipped.
            if (!GR_Surface_Set_Target(0, view.surfaceId)) {
                if (camera != nullptr) CameraManager().SetActiveCamera(-1);
                continue;
            }
            // The surface's view went through the default camera: the view's is current again.
            if (camera != nullptr) CameraManager().SetActiveCamera(camera->GetID());
        }
        // Runs before the setup, so changes the script makes to the camera are seen by its Begin
        // call in Draw_SetupView.
        if (camera != nullptr) camera->RunBeginScript();
        Draw_SetupView(room, v);
        DrawView(*room);
        if (camera != nullptr) camera->RunEndScript();
        // The flush comes before the reset, otherwise the view's last vertices would land in the
        // restored target.
        if (intoSurface) {
            // The reset makes the camera of the push current again: it stops being current after.
            VertexBuilder_Flush();
            GR_Surface_Reset_Target();
        }
        if (camera != nullptr) CameraManager().SetActiveCamera(-1);
    }
    // The last view's vertices must be drawn before its viewport is replaced by the saved one.
    VertexBuilder_Flush();
    g_CurrentView = saved;
    GR_Set_Viewport(full.x, full.y, full.w, full.h);
}
