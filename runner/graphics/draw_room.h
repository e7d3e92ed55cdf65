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
