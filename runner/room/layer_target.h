// The room the layer built-ins act on: the current room unless a script named another one
// with layer_set_target_room (so a room can be prepared before going to it).
//
// Main thread only.
#pragma once

#include <cstdint>

struct CRoom;

// The target room index (-1: none, the current room).
void Layer_SetTargetRoomIndex(int32_t index);
int32_t Layer_GetTargetRoomIndex();
// The room of the target index when it names one, else the current room (null: none).
CRoom* Layer_GetTargetRoom();
