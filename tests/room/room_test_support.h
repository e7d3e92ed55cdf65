// Shared helpers of the room tests: a fixture that gives each test empty object, sprite,
// room, layer and camera tables, an empty instance-id map and collision tree, and the
// collector in a known state; a ROOM chunk written with the data-file writer (behind a
// header chunk of the chosen format and runtime) and read with the real reader; and
// object records made through a unit that sees the object record (which cannot share a
// source with the room's record).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../chunk_image_support.h"
#include "../collector_test_support.h"
#include "code/code.h"
#include "code/gc.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_room.h"
#include "datafile/image_builder.h"
#include "host/clock.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/pending_lists.h"
#include "sprite/sprite.h"

// ---- Object records (room_objects_support_test.cpp) -------------------------------------
// A new object record at index (with a parent index, -1 none), the given flag bits added
// to the defaults and a sprite (-1 none); returns index.
int32_t RoomTest_MakeObject(int32_t index, int32_t parentIndex = -1, uint32_t extraFlags = 0,
                            int32_t sprite = -1);
// The object's flag word (0 without the record).
uint32_t RoomTest_ObjectFlags(int32_t index);
// Replaces the object's flag word.
void RoomTest_SetObjectFlags(int32_t index, uint32_t flags);
// Whether the object's own instance list holds instance.
bool RoomTest_ObjectListHolds(int32_t index, const CInstance* instance);

namespace roomtest {

// A built image with a GEN8 header and a ROOM chunk, and the place of the ROOM payload.
// Entry(i): the file offset of room i's entry.
struct RoomImage : ChunkImage {
    uint32_t header = 0, headerSize = 0;

    // Reads the header (which sets the format version and the runtime flag), then the rooms.
    bool Load(std::string* error) {
        std::string headerError;
        if (!Header_LoadFirstPass(Span(), header, headerSize, "GEN8", &headerError) ||
            !GEN8_Load(Span(), header, headerSize, &headerError)) {
            *error = headerError;
            return false;
        }
        return RoomTable_Load(Span(), payload, payloadSize, error);
    }
};

// A header of format version (15 by default) with the newer runtime unless older is set.
inline datafile::Gen8Chunk Header(uint8_t version = 15, bool newer = true) {
    datafile::Gen8Chunk h;
    h.formatVersion = version;
    h.runtimeGeneration = newer ? 2 : 1;
    h.roomOrder = {0};
    return h;
}

inline RoomImage BuildRooms(const std::vector<std::optional<datafile::RoomEntry>>& rooms,
                            const datafile::Gen8Chunk& header = Header()) {
    datafile::ImageBuilder builder;
    datafile::Gen8_Encode(builder, header);
    datafile::Room_Encode(builder, rooms);
    RoomImage image{ChunkImage_Build(builder, "ROOM")};
    const auto* gen8 = builder.Layout().Find("GEN8");
    image.header = static_cast<uint32_t>(gen8->payloadOffset);
    image.headerSize = static_cast<uint32_t>(gen8->payloadSize);
    return image;
}

// A room entry named name with the writer's defaults (format level 2, no layers).
inline datafile::RoomEntry Room(const char* name) {
    datafile::RoomEntry r;
    r.name = name;
    r.caption = std::string("caption of ") + name;
    return r;
}

// A placed instance record of object at (x, y) with id.
inline datafile::RoomInstance Placed(int32_t object, int32_t x, int32_t y, int32_t id) {
    datafile::RoomInstance i;
    i.objectIndex = object;
    i.x = x;
    i.y = y;
    i.instanceId = id;
    return i;
}

// The ids of a list in order.
inline std::vector<int32_t> Ids(const InstanceList& list) {
    std::vector<int32_t> ids;
    for (const CInstance* i = list.first; i != nullptr; i = i->next) ids.push_back(i->id);
    return ids;
}

class RoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestCollector_Reset();
        Instance_SetEngineHooks(InstanceEngineHooks{});
        Object_ResetTable();
        Sprite_ResetTable();
        Collision_SetIntegerMode(false);
        ResetRoomState();
    }
    void TearDown() override {
        CompiledCode_SetGame(nullptr);
        g_CurrentRoom = nullptr;
        running.reset();
        ResetRoomState();
        Code_Shutdown();
        Instance_DeleteAll();
        Instance_SetEngineHooks(InstanceEngineHooks{});
        Object_FreeTable();
        Sprite_ResetTable();
        TestCollector_Restore();
    }

    static void ResetRoomState() {
        Room_ResetAll();
        Room_SetBackgroundSizeSource(nullptr);
        Room_SetFrameRateSource(nullptr);
        Instance_SetIdCounter(0);
    }

    // Installs a compiled game with one empty function, so the game has code.
    static void InstallCompiledGame() {
        static CompiledFunctionEntry table[] = {{"qvl_Script_room_test", nullptr, nullptr}};
        CompiledCode_SetGame([](CompiledCodeInfo* info) {
            info->codeCount = 1;
            info->functions = table;
        });
        ASSERT_NE(CompiledCode_Load(), nullptr);
    }

    // Starts stored room index as the running room (placed instances made), as the frame's
    // room start does before it runs any event.
    CRoom* Start(int32_t index) {
        g_CurrentRoom = nullptr;
        running.reset();
        running = std::make_unique<CRoom>();
        g_CurrentRoom = running.get();
        g_CurrentRoomIndex = index;
        running->CopyFrom(Room_Find(index), false, true);
        return running.get();
    }

    std::unique_ptr<CRoom> running;
};

}  // namespace roomtest
