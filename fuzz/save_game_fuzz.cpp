// Fuzz target for loading saved games: arbitrary bytes queued as a script's buffer and
// applied over a small running world (two globals, a running room with instances on a
// layer). A refused state must leave that world exactly as it was; an accepted one must be a
// sound world (the running room in its live slot, every active instance in the instance-id
// map and out of the deactivated list, every deactivated one flagged so) that saves again
// into a state the check accepts and that loads again. Any broken invariant ends the run
// (abort). The libFuzzer build is made by hand (clang -fsanitize=fuzzer,address against a
// clang build of runner_core); the replay test in tests/io runs SaveGameFuzz_Run over the
// seed corpus in fuzz/corpus/save_game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/script_error.h"
#include "code/value.h"
#include "fuzz_support.h"
#include "io/input_save.h"
#include "io/save_game.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_id.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"
#include "run/window_proc.h"

namespace save_game_fuzz {

// Paths of SaveGameFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum SaveGameFuzzPath : unsigned {
    kSaveFuzzLoaded = 1,         // the state was applied
    kSaveFuzzRefused = 2,        // refused as damaged
    kSaveFuzzFormatChanged = 4,  // refused for another number of globals
    kSaveFuzzKeptRoom = 8,       // an applied state held a room that is not running
    kSaveFuzzDeactivated = 16,   // an applied state held a deactivated instance
    kSaveFuzzLayers = 32,        // the applied running room had layers
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 20;
constexpr uint32_t kFuzzGlobals = 2;

void Require(bool condition) {
    if (!condition) std::abort();
}

void ClearWorld() {
    LoadGame_Reset();
    for (std::unique_ptr<CRoom>& room : g_LiveRooms)
        if (room != nullptr) room->Clear();
    g_LiveRooms.clear();
    g_CurrentRoom = nullptr;
    g_CurrentRoomIndex = -1;
    RoomChangeCode = -1;
    Collision_FreeAll();
    CameraManager().DestroyAll();
    Buffer_FreeAll();
    IO_ResetVirtualKeys();
    g_Caption = RunnerCaption{};
    Instance_SetIdCounter(100000);
    GC_Collect(4);
    GC_StopThread();  // the load starts it; a target that left it running could not exit
}

void SetGlobal(uint32_t slot, double value) {
    RValue* cell = &GlobalStruct_Get()->slots[slot];
    Value_Destroy(cell);
    Value_InitReal(cell, value);
}

}  // namespace

// Makes the world the runs start from (more when rich: a kept room, a deactivated instance,
// a camera and a virtual key), after the one-time set-up of objects and globals.
void SaveGameFuzz_BuildWorld(bool rich) {
    if (GlobalStruct_Get() == nullptr || GlobalStruct_GetGlobalCount() != kFuzzGlobals)
        GlobalStruct_Create(kFuzzGlobals, kFuzzGlobals);
    while (Object_GetCount() < 3) Object_Add();
    ClearWorld();
    const size_t running = rich ? 1 : 0;
    g_LiveRooms.resize(running + 1);
    for (size_t slot = 0; slot <= running; ++slot) g_LiveRooms[slot] = std::make_unique<CRoom>();
    CRoom* room = g_LiveRooms[running].get();
    g_CurrentRoom = room;
    g_CurrentRoomIndex = static_cast<int32_t>(running);
    room->caption = "fuzz";
    CLayer* layer = Layer_Create(room, 0, "Main");
    for (int32_t k = 0; k < 3; ++k) room->CreateInstanceOnLayer(8.0f * k, 4.0f, layer, k);
    SetGlobal(0, 1.5);
    SetGlobal(1, -2);
    g_Caption.score = 10;
    if (!rich) return;
    room->CreateInstanceOnLayer(1, 2, layer, 1)->SetDeactivated(true);
    room->UpdateActiveLists();
    g_LiveRooms[0]->caption = "kept";
    Layer_Create(g_LiveRooms[0].get(), 5, "KeptLayer");
    CameraManager().CreateCamera()->SetViewX(3);
    IO_VirtualKeys()[1].flags = VIRTUAL_KEY_IN_USE;
}

// The world's state as text (enough to see any change a load makes).
std::string SaveGameFuzz_Digest() {
    std::ostringstream out;
    out << g_Caption.score << " " << g_CurrentRoomIndex << " " << g_LiveRooms.size() << " "
        << InstanceIdCounter << " " << Instance_GetMapCount() << " " << CameraManager().GetCapacity() << " "
        << GlobalStruct_Get()->slots[0].real << " " << GlobalStruct_Get()->slots[1].real << "\n";
    for (const std::unique_ptr<CRoom>& room : g_LiveRooms) {
        if (room == nullptr) {
            out << "none\n";
            continue;
        }
        out << room->caption << " " << room->layers.list.count << " " << room->deactivatedList.count;
        for (const CInstance* i = room->activeList.first; i != nullptr; i = i->next)
            out << " " << i->id << "@" << i->x << "," << i->y << "/" << i->instanceFlags;
        out << "\n";
    }
    return out.str();
}

// The state of the current world, as SaveGame_Write writes it.
std::vector<uint8_t> SaveGameFuzz_Save() {
    std::unique_ptr<IBuffer> buffer = Buffer_Make(256, BUFFER_GROW, 1);
    Require(SaveGame_Write(buffer.get()));
    return std::vector<uint8_t>(buffer->data, buffer->data + buffer->used);
}

namespace {

// Queues bytes as a buffer load and applies it: 1 applied, 0 refused as damaged, -1 refused
// with the format error.
int Load(const std::vector<uint8_t>& bytes) {
    const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    IBuffer* buffer = Buffer_Get(index);
    Require(buffer != nullptr);
    if (!bytes.empty()) buffer->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    buffer->Seek(0, 0);
    Require(LoadGame_FromBuffer(index));
    int outcome = 0;
    try {
        outcome = LoadGame_Apply() ? 1 : 0;
    } catch (const QBQVLException&) {
        outcome = -1;
    }
    Require(!LoadGame_IsQueued());
    Buffer_Free(index);
    return outcome;
}

// The invariants of an applied world; the paths it shows.
unsigned CheckLoadedWorld() {
    unsigned reached = kSaveFuzzLoaded;
    Require(g_CurrentRoom != nullptr && g_CurrentRoomIndex >= 0);
    Require(static_cast<size_t>(g_CurrentRoomIndex) < g_LiveRooms.size());
    Require(g_LiveRooms[static_cast<size_t>(g_CurrentRoomIndex)].get() == g_CurrentRoom);
    if (g_CurrentRoom->layers.list.count > 0) reached |= kSaveFuzzLayers;
    for (const std::unique_ptr<CRoom>& room : g_LiveRooms) {
        if (room == nullptr) continue;
        if (room.get() != g_CurrentRoom) reached |= kSaveFuzzKeptRoom;
        int32_t count = 0;
        for (const CInstance* i = room->activeList.first; i != nullptr; i = i->next, ++count) {
            Require((i->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_IN_DEACTIVATED_LIST)) == 0);
            if (room.get() == g_CurrentRoom) Require(Instance_FindById(i->id) != nullptr);
        }
        Require(count == room->activeList.count);
        for (const CInstance* i = room->deactivatedList.first; i != nullptr; i = i->next) {
            Require((i->instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0);
            reached |= kSaveFuzzDeactivated;
        }
    }
    return reached;
}

}  // namespace

unsigned SaveGameFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    SaveGameFuzz_BuildWorld(false);
    const std::string before = SaveGameFuzz_Digest();
    const int outcome = Load(std::vector<uint8_t>(data, data + size));
    unsigned reached = 0;
    if (outcome <= 0) {
        Require(SaveGameFuzz_Digest() == before);
        reached = outcome == 0 ? kSaveFuzzRefused : kSaveFuzzFormatChanged;
    } else {
        reached = CheckLoadedWorld();
        // What was loaded saves into a state that checks sound and loads again.
        const std::vector<uint8_t> again = SaveGameFuzz_Save();
        std::unique_ptr<IBuffer> copy = Buffer_Make(static_cast<int32_t>(again.size()), BUFFER_FIXED, 1);
        copy->WriteBytes(again.data(), 1, static_cast<int32_t>(again.size()));
        copy->Seek(0, 0);
        Require(SaveGame_Check(copy.get()) == SaveGameCheck::Sound);
        Require(Load(again) == 1);
    }
    ClearWorld();
    return reached;
}

#ifndef SAVE_GAME_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { SaveGameFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace save_game_fuzz
