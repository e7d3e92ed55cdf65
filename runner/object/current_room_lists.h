// What dispatch and the instance iterator read of the running room: the heads of its
// active and deactivated instance lists and whether it is persistent. Kept in a unit of
// its own so the object code does not need the room's full record.
//
// Main thread only.
#pragma once

class CInstance;

// The first instance of the current room's active list; null without a room.
CInstance* CurrentRoom_FirstActive();
// The first instance of the current room's deactivated list; null without a room.
CInstance* CurrentRoom_FirstDeactivated();
// Whether there is a current room and it is persistent.
bool CurrentRoom_IsPersistent();
