#include "graphics/draw_room.h"

#include "graphics/draw_layer.h"
#include "graphics/draw_pass.h"
#include "graphics/view_ports.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "variable/global_variables.h"

namespace {

// The camera of a view (cameras exist only under the newer runtime).
CCamera* ViewCamera(const RoomView& view) {
    return Header_IsNewerRuntime() && view.cameraId >= 0 ? CameraManager().GetCamera(view.cameraId) : nullptr;
}

bool ViewDrawn(const CRoom& room, int32_t v) {
    const RoomView& view = room.views[v];
    return view.enabled && view.portWidth > 0 && view.portHeight > 0;
}

// The view's clear, Draw Begin, the layers and Draw End through the view already set up.
void DrawView(const CRoom& room) {
    const ViewRect view = GR_Get_View_Rect();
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

void View_UpdateAll(CRoom* room) {
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) View_ClearRecord(v);
    if (room == nullptr || !room->viewsEnabled) return;
    const int32_t saved = g_CurrentView;
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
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
}

bool Draw_SetupView(CRoom* room, int32_t v) {
    if (room == nullptr) return false;
    if (v < 0) {
        const float w = float(room->width), h = float(room->height);
        GR_Set_View_Area(0, 0, w, h, 0);
        return true;
    }
    if (v >= ROOM_VIEW_COUNT || !ViewDrawn(*room, v)) return false;
    const RoomView& view = room->views[v];
    GR_Set_Viewport(view.portX, view.portY, view.portWidth, view.portHeight);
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
        Draw_SetupView(room, -1);
        DrawView(*room);
        return;
    }
    const ViewportRect full = GR_Get_Viewport();
    const int32_t saved = g_CurrentView;
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        if (!ViewDrawn(*room, v)) continue;
        g_CurrentView = v;
        CCamera* camera = ViewCamera(room->views[v]);
        if (camera != nullptr) {
            CameraManager().SetActiveCamera(camera->GetID());
            camera->RunBeginScript();
        }
        Draw_SetupView(room, v);
        DrawView(*room);
        if (camera != nullptr) {
            camera->RunEndScript();
            CameraManager().SetActiveCamera(-1);
        }
    }
    g_CurrentView = saved;
    GR_Set_Viewport(full.x, full.y, full.w, full.h);
}
