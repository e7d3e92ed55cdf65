// What game_save and game_load cost for a running room of 10,000 instances, each on a
// layer with three member variables (a number, a text and a two-element array), beside four
// globals:
// - BM_GameSave: the whole state written into a grow buffer (SaveGame_Write);
// - BM_GameLoad: the state queued as a script's buffer and applied (LoadGame_FromBuffer and
//   LoadGame_Apply: the whole-state check, then the running world replaced);
// - BM_GameCheck: the check alone, the part of a load that only reads;
// - BM_RoomRebuildReference: the same room freed and built again instance by instance the
//   ordinary way, the engine's own cost of replacing 10,000 instances that a load includes.
// The goal is under 50 ms for each of save and load.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "code/value.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "io/save_game.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "option/header.h"
#include "platform/memory_manager.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"

namespace {

constexpr int32_t kInstances = 10000;

void UseNewerHeader() {
    datafile::ImageBuilder builder;
    datafile::Gen8Chunk h;
    h.runtimeGeneration = 2;
    h.roomOrder = {0};
    datafile::Gen8_Encode(builder, h);
    std::vector<uint8_t> bytes = builder.Build();
    const auto* gen8 = builder.Layout().Find("GEN8");
    std::string error;
    Header_Reset();
    Header_LoadFirstPass(ImageSpan{bytes.data(), bytes.size()}, gen8->payloadOffset, gen8->payloadSize,
                         "GEN8", &error);
}

void Store(RValue* cell, double number) {
    Value_Destroy(cell);
    Value_InitReal(cell, number);
}

// Fills room with kInstances instances of two objects with members, on one layer.
void FillRoom(CRoom* room) {
    CLayer* layer = Layer_Create(room, 0, "Instances");
    for (int32_t i = 0; i < kInstances; ++i) {
        CInstance* instance = room->CreateInstanceOnLayer(static_cast<float>(i % 640),
                                                          static_cast<float>(i / 640), layer, i % 2);
        instance->SetSpeed(2);
        Store(instance->FindOrAllocSlot(3), i);
        RValue* name = instance->FindOrAllocSlot(4);
        Value_Destroy(name);
        Value_InitString(name, "enemy");
        RValue* pair = instance->FindOrAllocSlot(5);
        Value_Destroy(pair);
        pair->kind = VALUE_ARRAY;
        pair->flags = 0;
        pair->arr = Array_Create();
        Array_Grow(pair->arr, 2);
    }
}

// The running room of kInstances instances, and four globals.
void BuildWorld() {
    GC_SetThreadedFreeingWanted(false);
    UseNewerHeader();
    GlobalStruct_Create(4, 4);
    while (Object_GetCount() < 2) Object_Add();
    for (uint32_t g = 0; g < 4; ++g) Store(&GlobalStruct_Get()->slots[g], g);
    g_LiveRooms.resize(1);
    g_LiveRooms[0] = std::make_unique<CRoom>();
    g_CurrentRoom = g_LiveRooms[0].get();
    g_CurrentRoomIndex = 0;
    FillRoom(g_CurrentRoom);
}

// The rooms go before the process's static teardown, which frees the layer pools first.
void FreeWorld() {
    for (std::unique_ptr<CRoom>& room : g_LiveRooms)
        if (room != nullptr) room->Clear();
    g_LiveRooms.clear();
    g_CurrentRoom = nullptr;
}

std::vector<uint8_t> SavedState() {
    std::unique_ptr<IBuffer> buffer = Buffer_Make(1 << 20, BUFFER_GROW, 1);
    SaveGame_Write(buffer.get());
    return std::vector<uint8_t>(buffer->data, buffer->data + buffer->used);
}

void BM_GameSave(benchmark::State& state) {
    std::unique_ptr<IBuffer> buffer = Buffer_Make(1 << 20, BUFFER_GROW, 1);
    for (auto _ : state) {
        buffer->Seek(0, 0);
        benchmark::DoNotOptimize(SaveGame_Write(buffer.get()));
    }
    state.counters["bytes"] = buffer->used;
}
BENCHMARK(BM_GameSave)->Unit(benchmark::kMillisecond);

void BM_GameLoad(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SavedState();
    const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    Buffer_Get(index)->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    for (auto _ : state) {
        LoadGame_FromBuffer(index);
        benchmark::DoNotOptimize(LoadGame_Apply());
        // The replaced world's instances go to the collector between loads, off the clock.
        state.PauseTiming();
        GC_Collect(4);
        GC_WaitForThread();
        state.ResumeTiming();
    }
    Buffer_Free(index);
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

// The floor a load stands on: the same room freed and built again instance by instance the
// ordinary way (created on the layer, members set), without any saved state.
void BM_RoomRebuildReference(benchmark::State& state) {
    for (auto _ : state) {
        CRoom* running = g_CurrentRoom;
        running->FreeActiveInstances();
        Layer_ClearRoom(running);
        FillRoom(running);
        state.PauseTiming();
        GC_Collect(4);
        GC_WaitForThread();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoomRebuildReference)->Unit(benchmark::kMillisecond);

void BM_GameCheck(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SavedState();
    std::unique_ptr<IBuffer> buffer = Buffer_Make(static_cast<int32_t>(bytes.size()), BUFFER_FIXED, 1);
    buffer->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
    for (auto _ : state) {
        buffer->Seek(0, 0);
        benchmark::DoNotOptimize(SaveGame_Check(buffer.get()));
    }
}
BENCHMARK(BM_GameCheck)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();  // the runner turns the pools on at start-up
    benchmark::Initialize(&argc, argv);
    BuildWorld();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeWorld();
    return 0;
}
