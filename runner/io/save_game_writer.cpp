// Writing a saved game: the header, the globals, the cameras, the live rooms and the input
// record, in that order.
#include <memory>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/script_error.h"
#include "code/value_serialise.h"
#include "debug/debug_messages.h"
#include "io/input_save.h"
#include "io/save_game.h"
#include "object/instance_id.h"
#include "room/camera.h"
#include "room/layer_saved_io.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/tile_id.h"
#include "run/frame_loop.h"
#include "run/room_flow.h"
#include "run/window_proc.h"
#include "support/load_save.h"
#include "variable/global_variables.h"

// The size a game_save buffer starts at.
constexpr int32_t kSaveFileBufferSize = 131072;

// The number of room slots the state holds: every live room, and the running room's slot
// even when the running room is not kept in the live table.
static int32_t RoomSlotCount() {
    const auto live = static_cast<int32_t>(g_LiveRooms.size());
    return g_CurrentRoom != nullptr && g_CurrentRoomIndex >= live ? g_CurrentRoomIndex + 1 : live;
}

// The room saved at index: the running room at the current index, else the live room.
static CRoom* RoomAt(int32_t index) {
    if (index == g_CurrentRoomIndex && g_CurrentRoom != nullptr) return g_CurrentRoom;
    return index < static_cast<int32_t>(g_LiveRooms.size()) ? g_LiveRooms[static_cast<size_t>(index)].get()
                                                            : nullptr;
}

static bool AnyRoomHasPhysics() {
    for (int32_t i = 0; i < RoomSlotCount(); ++i) {
        const CRoom* room = RoomAt(i);
        if (room != nullptr && room->physicsWorld != nullptr) return true;
    }
    return false;
}

static bool WriteHeader(IBuffer* buffer) {
    SavedWriter w(buffer);
    w.S32(kSaveGameTag);
    w.S32(g_Caption.gameId);
    w.S32(g_CurrentRoomIndex);
    w.S32(RoomChangeCode);
    w.S32(g_TransitionKind);
    w.S32(g_Caption.score);
    w.Bool(g_Caption.showScore);
    w.Bool(g_Caption.captionSwitchA);
    w.Str(g_Caption.scoreCaption);
    w.S32(g_Caption.lives);
    w.Bool(g_Caption.showLives);
    w.Str(g_Caption.livesCaption);
    w.F64(g_Caption.health);
    w.Bool(g_Caption.showHealth);
    w.Str(g_Caption.healthCaption);
    w.S32(g_CursorSprite);
    w.S32(static_cast<int32_t>(g_FrameCount));
    w.Bool(g_DrawingEnabled);
    return w.ok();
}

static bool WriteRooms(IBuffer* buffer) {
    SavedWriter w(buffer);
    const int32_t count = RoomSlotCount();
    w.S32(count);
    w.S32(InstanceIdCounter);
    w.S32(Tile_LastId());
    bool ok = w.ok();
    for (int32_t i = 0; i < count && ok; ++i) {
        CRoom* room = RoomAt(i);
        SavedWriter flag(buffer);
        flag.Bool(room != nullptr);
        ok = flag.ok() && (room == nullptr || room->Serialise(buffer));
    }
    return ok;
}

bool SaveGame_Write(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    if (AnyRoomHasPhysics()) {
        Runtime_Error("ERROR: game_save unavailable for rooms using physics");
        return false;
    }
    Debug_PostMessage(DEBUG_MESSAGE_GAME_FLOW, "Save game");
    return WriteHeader(buffer) && Globals_WriteToBuffer(buffer) && CameraManager().Serialise(buffer) &&
           WriteRooms(buffer) && IO_WriteState(buffer);
}

bool SaveGame_ToFile(const char* name) {
    std::unique_ptr<IBuffer> buffer = Buffer_Make(kSaveFileBufferSize, BUFFER_GROW, 1);
    if (buffer == nullptr) return false;
    // A state that could not be written whole is not written at all: a save file that
    // game_load would refuse is worse than the file it would replace.
    if (!SaveGame_Write(buffer.get())) return false;
    return LoadSave_WriteSaveFile(name, buffer->data, buffer->used);
}

bool SaveGame_ToBuffer(int32_t bufferIndex) {
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (buffer == nullptr) return false;
    SaveGame_Write(buffer);
    return true;
}
