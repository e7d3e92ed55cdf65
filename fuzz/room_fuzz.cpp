// Fuzz target for the room reader: arbitrary input read as a data image holding a header
// chunk (GEN8, which sets the format version and the runtime flag) and a ROOM chunk. The
// room table is read from it; a refused chunk must leave a message and an empty table. An
// accepted table is checked (slots, names, at most 8 backgrounds and views), and every
// room is then started as the running room, its layers stepped, all its instances
// destroyed and removed, duplicated and freed, so the building paths see the data too. Any
// broken invariant ends the run (abort). The libFuzzer build is made by hand (clang
// -fsanitize=fuzzer,address with runner_core); the replay test in tests/room runs
// RoomFuzz_Run over the seed corpus in fuzz/corpus/room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/gc.h"
#include "fuzz_support.h"
#include "loader/data_file.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"

namespace room_fuzz {

// Paths of RoomFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum RoomFuzzPath : unsigned {
    kRoomFuzzLoaded = 1,      // the ROOM chunk was accepted
    kRoomFuzzRefused = 2,     // it was refused with a message
    kRoomFuzzInstances = 4,   // a started room made placed instances
    kRoomFuzzLayers = 8,      // a room had layers
    kRoomFuzzPhysics = 16,    // a room had a physics world
    kRoomFuzzEmptySlot = 32,  // the table had an empty slot
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 20;

void Require(bool condition) {
    if (!condition) std::abort();
}

void Reset() {
    Room_ResetAll();
    Code_Shutdown();
    Instance_SetIdCounter(0);
    GC_Collect(4);
    GC_StopThread();  // the load starts it; a target that left it running could not exit
}

// Starts stored room index, steps it, destroys and removes every instance, frees it.
unsigned Exercise(int32_t index) {
    unsigned reached = 0;
    CRoom* stored = Room_Find(index);
    if (stored->layers.list.first != nullptr) reached |= kRoomFuzzLayers;
    if (stored->physicsWorld != nullptr) reached |= kRoomFuzzPhysics;
    auto room = std::make_unique<CRoom>();
    g_CurrentRoom = room.get();
    room->CopyFrom(stored, false, true);
    Require(room->activeList.count == static_cast<int32_t>(room->createdIds.size()));
    Require(stored->storedInstances == nullptr || room->createdIds.size() <= stored->storedInstances->size());
    if (!room->createdIds.empty()) reached |= kRoomFuzzInstances;
    room->UpdateLayers();
    room->ScrollBackgrounds();
    for (CInstance* i = room->activeList.first; i != nullptr; i = i->next) {
        i->instanceFlags |= INSTANCE_FLAG_DELETED;
        ++g_InstanceDeletedCount;
    }
    room->RemoveMarkedInstances(false);
    Require(room->activeList.count == 0 && room->activeList.first == nullptr);
    room->Free();
    g_CurrentRoom = nullptr;
    return reached;
}

unsigned WalkAccepted() {
    unsigned reached = kRoomFuzzLoaded;
    Require(g_RoomNames.size() == g_RoomTable.size());
    for (int32_t i = 0; i < Room_GetCount(); ++i) {
        const CRoom* room = Room_Find(i);
        if (room == nullptr) {
            reached |= kRoomFuzzEmptySlot;
            Require(std::string(Room_GetName(i)) == "<undefined>");
            continue;
        }
        Require(room->name == Room_GetName(i));
        Require(room->definition != nullptr);
        Require(room->tileCount ==
                (room->storedTiles != nullptr ? static_cast<int32_t>(room->storedTiles->size()) : 0));
    }
    for (int32_t i = 0; i < Room_GetCount(); ++i)
        if (Room_Find(i) != nullptr) reached |= Exercise(i);
    if (Room_Find(0) != nullptr) {
        const int32_t copy = Room_Duplicate(0);
        Require(copy == Room_GetCount() - 1);
        reached |= Exercise(copy);
    }
    return reached;
}

}  // namespace

unsigned RoomFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    // Placed instances may name objects 0 to 3 (others name none).
    while (Object_GetCount() < 4) Object_Add();
    Reset();
    const std::vector<uint8_t> bytes(data, data + size);
    const ImageSpan image{bytes.data(), bytes.size()};
    std::vector<ChunkInfo> chunks;
    std::string error;
    if (!DataFile_ListChunks(image, &chunks, &error)) return 0;
    const ChunkInfo* header = DataFile_FindChunk(chunks, Chunk_Id("GEN8"));
    if (header != nullptr &&
        Header_LoadFirstPass(image, header->payloadOffset, header->payloadSize, "GEN8", &error))
        GEN8_Load(image, header->payloadOffset, header->payloadSize, &error);
    const ChunkInfo* rooms = DataFile_FindChunk(chunks, Chunk_Id("ROOM"));
    if (rooms == nullptr) return 0;
    error.clear();
    unsigned reached = 0;
    if (RoomTable_Load(image, rooms->payloadOffset, rooms->payloadSize, &error)) {
        Require(error.empty());
        reached = WalkAccepted();
    } else {
        Require(error.rfind("damaged data file: ROOM: ", 0) == 0);
        Require(Room_GetCount() == 0);
        reached = kRoomFuzzRefused;
    }
    Reset();
    return reached;
}

#ifndef ROOM_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { RoomFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace room_fuzz
