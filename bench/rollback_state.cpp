// What the rollback layer's state work costs for a room of 1,000 managed instances with 20
// variables each (16 numbers, 2 texts, an array of 4 and a struct of 2):
// - BM_RollbackStore: one whole state saved (the listener's StoreState), with its size;
// - BM_RollbackRestore: that state loaded back into the live room (every instance reused);
// - BM_SyncTestFrame: one synchronisation-test frame (2 steps, 2 saves, 1 load), to compare
//   with the 16.6 ms budget of a 60 fps frame;
// - BM_RollbackChecksum: the saved-frame checksum over 1 MiB, in bytes per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "code/array.h"
#include "code/gc.h"
#include "code/struct.h"
#include "code/value.h"
#include "multiplayer/rollback_context.h"
#include "multiplayer/rollback_input.h"
#include "multiplayer/rollback_listener.h"
#include "multiplayer/rollback_sync.h"
#include "multiplayer/rollback_tick.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "platform/memory_manager.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"

namespace {

// BM_RollbackStore also divides the saved size by this count, so the per-instance figure follows
// when it changes.
constexpr int32_t kInstances = 1000;
// The variable ids run on from here to kFirstVar + 19: the numbers first, then the two texts, the
// array and the struct.
constexpr int32_t kFirstVar = 100001;

void Fill(CInstance* in, int32_t i) {
    for (int32_t v = 0; v < 16; ++v) {
        RValue* cell = in->FindOrAllocSlot(kFirstVar + v);
        // No number repeats across the room: instance 2 holds 32 to 47, instance 3 starts at 48.
        Value_SetReal(cell, i * 16 + v);
    }
    Value_SetString(in->FindOrAllocSlot(kFirstVar + 16), "enemy");
    Value_SetString(in->FindOrAllocSlot(kFirstVar + 17), "idle");
    RValue* list = in->FindOrAllocSlot(kFirstVar + 18);
    // The slot is cleared before its pointer and kind are written by hand; the struct's slot below
    // is treated the same way.
    Value_SetUndefined(list);
    list->arr = Array_Create();
    list->kind = VALUE_ARRAY;
    Array_Grow(list->arr, 4);
    RValue* pos = in->FindOrAllocSlot(kFirstVar + 19);
    Value_SetUndefined(pos);
    pos->obj = Struct_CreateObject();
    pos->kind = VALUE_OBJECT;
    // The struct went in through a direct field write, so the collector has to be told that the
    // instance now refers to it.
    GC_WriteBarrier(in, pos->obj);
    pos->obj->AddReal("x", i, 0);
    pos->obj->AddReal("y", -i, 0);
}

void BuildWorld() {
    GC_SetThreadedFreeingWanted(false);
    while (Object_GetCount() < 1) Object_Add();
    Object_ResolveInheritance();
    Object_BuildEventLists();
    g_LiveRooms.resize(1);
    g_LiveRooms[0] = std::make_unique<CRoom>();
    // A borrowed pointer: g_LiveRooms owns the room, which is why FreeWorld nulls this one after
    // clearing the list.
    g_CurrentRoom = g_LiveRooms[0].get();
    g_CurrentRoomIndex = 0;
    for (int32_t i = 0; i < kInstances; ++i) {
        // Positions fill rows of 640 one unit apart, so instance 641 stands at (1, 1).
        CInstance* in =
            g_CurrentRoom->CreateInstance(static_cast<float>(i % 640), static_cast<float>(i / 640), 0);
        in->instanceFlags |= INSTANCE_FLAG_MANAGED;
        in->SetSpeed(1);
        Fill(in, i);
    }
    Rollback_DefaultInputMap();
    // The same two players that BM_SyncTestFrame gives its context and session.
    Rollback_AllocatePlayerInputs(2);
}

void FreeWorld() {
    for (std::unique_ptr<CRoom>& room : g_LiveRooms)
        if (room != nullptr) room->Clear();
    g_LiveRooms.clear();
    g_CurrentRoom = nullptr;
}

// A state and its instance list, freed by the listener.
struct Stored {
    uint8_t* state = nullptr;
    int32_t size = 0;
    uint8_t* list = nullptr;
    int32_t listSize = 0;
    // Nulls both pointers after handing the blocks back; the sizes keep their last values.
    void Release() {
        Rollback_Listener().ReleaseBlock(state);
        Rollback_Listener().ReleaseBlock(list);
        state = list = nullptr;
    }
};

void BM_RollbackStore(benchmark::State& state) {
    Stored s;
    for (auto _ : state) {
        Rollback_Listener().StoreState(&s.state, &s.size, &s.list, &s.listSize);
        benchmark::DoNotOptimize(s.state);
        // Off the clock, each pass frees its own blocks before the next StoreState overwrites the
        // pointers.
        state.PauseTiming();
        state.counters["bytes"] = s.size;
        s.Release();
        state.ResumeTiming();
    }
    // Uses the last pass's size: 500,000 bytes would give 500 per instance.
    state.counters["bytes per instance"] = static_cast<double>(state.counters["bytes"]) / kInstances;
}
BENCHMARK(BM_RollbackStore)->Unit(benchmark::kMillisecond);

void BM_RollbackRestore(benchmark::State& state) {
    Stored s;
    // Saved once, untimed; every pass loads this same state, so its blocks must live until the
    // loop ends.
    Rollback_Listener().StoreState(&s.state, &s.size, &s.list, &s.listSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rollback_Listener().RestoreState(s.state, s.size, s.list, s.listSize));
        state.PauseTiming();
        GC_Collect(4);  // the replaced structs and arrays go off the clock
        // Waits for the collection to finish, so that none of it runs into the next timed restore.
        GC_WaitForThread();
        state.ResumeTiming();
    }
    s.Release();
}
BENCHMARK(BM_RollbackRestore)->Unit(benchmark::kMillisecond);

void BM_SyncTestFrame(benchmark::State& state) {
    RollbackContext& c = Rollback_Context();
    c.numPlayers = 2;
    c.localPlayerId = 0;
    c.sessionType = ROLLBACK_SESSION_SYNC_TEST;
    // The context owns the session and outlives this function, hence the reset at the end.
    c.session = std::make_unique<RollbackSession>();
    c.session->StartSyncTest(&Rollback_Listener(), 2, Rollback_InputSize(), false, false);
    c.session->Poll();
    // One all-zero input serves every frame, sized to match what StartSyncTest was told.
    const std::vector<uint8_t> input(static_cast<size_t>(Rollback_InputSize()), 0);
    for (auto _ : state) {
        // Player 0's input goes in before each advance, and both calls are timed.
        c.session->SubmitLocalInput(0, input.data(), static_cast<int32_t>(input.size()));
        benchmark::DoNotOptimize(Rollback_AdvanceFrame());
        state.PauseTiming();
        GC_Collect(4);
        GC_WaitForThread();
        state.ResumeTiming();
    }
    Rollback_ResetContextForTest();
}
BENCHMARK(BM_SyncTestFrame)->Unit(benchmark::kMillisecond);

void BM_RollbackChecksum(benchmark::State& state) {
    std::vector<uint8_t> bytes(1 << 20);
    // The cast keeps the low 8 bits (i = 2 gives 262, stored as 6); as 131 is odd, all 256 values
    // appear before the pattern repeats.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131);
    for (auto _ : state)
        benchmark::DoNotOptimize(Rollback_Checksum(bytes.data(), static_cast<int32_t>(bytes.size())));
    // The library divides this total by the measured time to report bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RollbackChecksum)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();
    benchmark::Initialize(&argc, argv);
    // Built once, outside any timing, and shared by the benchmarks, so it must stand until they
    // have all run.
    BuildWorld();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeWorld();
    return 0;
}
