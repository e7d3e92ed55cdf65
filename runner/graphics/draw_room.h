// The room's part of each frame. The cameras of the visible views follow their targets
// (View_UpdateAll); then the room is drawn once per visible view, through that view's port
// and camera (or its own rectangle when it has none), or once whole when views are off.
// Each view draws Draw Begin, the layers (Draw events run in layer order), and Draw End.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CRoom;

// Updates the camera of every visible view (the current view index set while it runs) and
// records the visible views' ports for this frame (graphics/view_ports.h).
void View_UpdateAll(CRoom* room);
// The whole draw of the room for this frame (views, layers and the three Draw passes).
void Draw_Room(CRoom* room);
// Sets the viewport, matrices and view rectangle for view index (-1: the whole room);
// false when the view is not drawn (invisible, or its port is empty).
bool Draw_SetupView(CRoom* room, int32_t view);
// The factors view ports are scaled by this frame: the application surface's size over the
// union of the visible ports (set by View_UpdateAll; the draw pass sets 1 around Post Draw).
void Draw_GetPortScale(float* x, float* y);
// The rectangle spanning the ports of the room's visible views (all 0 and false: none).
bool Room_VisiblePortUnion(const CRoom& room, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void Draw_SetPortScale(float x, float y);
// The application surface size a room asks for: the room's size without views, else at
// least 8 x 8 reaching the farthest visible port; clamped to the maximum (0: none). A
// changed size is taken at once when no surface exists, else asked for as a resize.
void Room_UpdateScreenSize(CRoom* room, int32_t maxWidth, int32_t maxHeight);
