// The running room and the pending room change: read by dispatch, the iterator, instance
// creation and the frame. The frame (start-up, room start, end and change) owns them.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
struct CRoom;

// The room being run, or null before the first room starts and after the game ends.
extern CRoom* g_CurrentRoom;
// Its index in the room table, -1 without one.
extern int32_t g_CurrentRoomIndex;
// The pending room change, acted on after the frame: -1 none; a room index; -100 end the
// game; -200 restart; -300 load the queued saved game; -400 end after an invalid move.
extern int32_t RoomChangeCode;

// True while a room change (of any kind) is pending.
inline bool Room_ChangePending() {
    return RoomChangeCode != -1;
}

// Persistent instances carried from the room that ended into the next one. The frame
// fills it when a room ends; building the next room skips the placed instances whose ids
// are listed here (they are put back instead), and freeing a room detaches them.
extern std::vector<CInstance*> g_PersistentCarried;
