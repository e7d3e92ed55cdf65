// The running room and the pending room change: read by dispatch, the iterator, instance
// creation and the frame. The frame (start-up, room start, end and change) owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

// Persistent instances carried from the room that ended into the next one, with the name of
// the layer each was on (null: no named layer) and their count. A room end fills them; the
// next room start puts the instances back and empties them. Building a room skips the
// placed instances whose ids are carried (the carried instance stands in their place), and
// freeing a room detaches them.
extern std::vector<CInstance*> g_PersistentInstances;
extern std::vector<std::unique_ptr<std::string>> g_PersistentLayerNames;
extern int32_t g_PersistentCount;

// Puts the room flow's process-wide state back to "no game running": no current room and
// no pending room change, nothing carried (persistent instances, their layer names and
// count), the deleted-instance count 0, an empty room table with the header's defaults,
// empty pending instance lists, no collision tree and no cameras. Instances themselves and
// the instance id counter are left as they are: whoever resets frees or renumbers them.
void Room_ResetAll();

// The GUI layer's display settings and the draw pass's view scale, which every new game
// starts from (the room table's reset puts them back).
struct GuiDisplaySettings {
    bool maximised = false;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int32_t width = -1;  // -1: the window's size applies
    int32_t height = -1;
    float viewScaleX = 1.0f;  // the draw pass's view scale factors
    float viewScaleY = 1.0f;
    bool inGui = false;  // the draw pass is drawing the GUI layer
};
extern GuiDisplaySettings g_GuiDisplay;
