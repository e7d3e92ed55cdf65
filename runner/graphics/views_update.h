// The once-a-frame update of the current room's eight classic views: each visible view
// follows its target instance within its borders and speed limits, kept inside the room;
// with the newer runtime each view's camera runs its own update instead.
//
// Main thread only.
#pragma once

#include <cstdint>

struct RoomView;

// Called by the draw pass before the views are drawn; nothing without a room or with
// views off.
void Views_Update();
// One view's follow step towards a target at (tx, ty) (already rounded down) in a room of
// roomWidth x roomHeight: the view's x and y move.
void View_Follow(RoomView* view, float tx, float ty, int32_t roomWidth, int32_t roomHeight);
