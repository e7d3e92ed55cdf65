// What event dispatch costs:
// - finding an object's handler by event key (CObjectKW::GetEvent over its EventMap)
//   beside std::unordered_map and absl::flat_hash_map holding the same keys, looked up
//   with the same mix of present and absent keys;
// - a Step pass over 10,000 instances whose handler is one compiled function doing a
//   trivial thing (EventLists_PerformPass: list, instance walk, gate, nesting, current
//   event, code record) beside a plain loop of virtual calls over 10,000 objects of the
//   same size doing the same thing;
// - the pass's walk alone (EventLists_Walk with the handler's work inline), which shows how
//   much of the pass is the walk and how much running the handler.
// Ratios use CPU time, which stays comparable when other work shares the machine.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "code/code.h"
#include "code/gc.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "platform/memory_manager.h"
#include "room/room_state.h"
#include "room/room_table.h"

namespace {

constexpr int32_t kInstances = 10000;

// The event keys of a busy object: Create, Destroy, alarms, Step and End Step, a few
// collisions, key presses, user events, Draw and Draw GUI.
std::vector<uint64_t> ObjectKeys() {
    std::vector<uint64_t> keys;
    keys.push_back(Event_MakeKey(EVENT_TYPE_CREATE, 0));
    keys.push_back(Event_MakeKey(EVENT_TYPE_DESTROY, 0));
    for (int32_t s = 0; s < 4; ++s) keys.push_back(Event_MakeKey(EVENT_TYPE_ALARM, s));
    for (int32_t s : {0, 2}) keys.push_back(Event_MakeKey(EVENT_TYPE_STEP, s));
    for (int32_t s : {12, 40, 41, 77}) keys.push_back(Event_MakeKey(EVENT_TYPE_COLLISION, s));
    for (int32_t s : {32, 37, 38, 39, 40}) keys.push_back(Event_MakeKey(EVENT_TYPE_KEY_PRESS, s));
    for (int32_t s = 10; s < 16; ++s) keys.push_back(Event_MakeKey(EVENT_TYPE_OTHER, s));
    for (int32_t s : {0, 64}) keys.push_back(Event_MakeKey(EVENT_TYPE_DRAW, s));
    return keys;
}

// What the phases ask: every key the object has, and as many it lacks.
std::vector<uint64_t> ProbeKeys() {
    std::vector<uint64_t> probes = ObjectKeys();
    const auto present = static_cast<int32_t>(probes.size());
    for (int32_t s = 0; s < present; ++s) probes.push_back(Event_MakeKey(EVENT_TYPE_DRAW, 100 + s));
    return probes;
}

// A stand-in handler: the map values only need to be distinct.
std::vector<std::unique_ptr<CEvent>>& Handlers() {
    static std::vector<std::unique_ptr<CEvent>> handlers;
    return handlers;
}

void BM_EventMap_GetEvent(benchmark::State& state) {
    CObjectKW object(0);
    for (uint64_t key : ObjectKeys()) {
        Handlers().push_back(std::make_unique<CEvent>(0));
        object.events.Insert(key, Handlers().back().get());
    }
    const std::vector<uint64_t> probes = ProbeKeys();
    for (auto _ : state) {
        for (uint64_t key : probes)
            benchmark::DoNotOptimize(object.GetEvent(Event_KeyType(key), Event_KeySubtype(key)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}
BENCHMARK(BM_EventMap_GetEvent);

template <class Map>
void LookUpInMap(benchmark::State& state) {
    Map map;
    for (uint64_t key : ObjectKeys()) {
        Handlers().push_back(std::make_unique<CEvent>(0));
        map[key] = Handlers().back().get();
    }
    const std::vector<uint64_t> probes = ProbeKeys();
    for (auto _ : state) {
        for (uint64_t key : probes) {
            const auto it = map.find(Event_MakeKey(Event_KeyType(key), Event_KeySubtype(key)));
            benchmark::DoNotOptimize(it != map.end() ? it->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}

void BM_StdUnorderedMap_Find(benchmark::State& state) {
    LookUpInMap<std::unordered_map<uint64_t, CEvent*>>(state);
}
BENCHMARK(BM_StdUnorderedMap_Find);

void BM_AbslFlatHashMap_Find(benchmark::State& state) {
    LookUpInMap<absl::flat_hash_map<uint64_t, CEvent*>>(state);
}
BENCHMARK(BM_AbslFlatHashMap_Find);

// ---- A Step pass ----------------------------------------------------------------------------

// The compiled Step handler: moves its instance one pixel.
RValue* qvl_Object_bench_Step_0(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    static_cast<CInstance*>(self)->x += 1.0f;
    return result;
}
CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_bench_Step_0", qvl_Object_bench_Step_0, nullptr}};
void BenchGameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

// One object with the Step handler and its 10,000 instances, in a room.
struct World {
    std::vector<CInstance*> instances;

    World() {
        GC_SetCollectorOn(true);
        GC_SetAutomatic(false);  // nothing here is garbage
        CompiledCode_SetGame(BenchGameInit);
        CompiledCode_Load();
        Object_ResetTable();
        CObjectKW* object = Object_InsertRecord(std::make_unique<CObjectKW>(0));
        auto step = std::make_unique<CEvent>(0);
        step->Load(0);
        object->AddOwnEvent(EVENT_TYPE_STEP, 0, std::move(step));
        Object_BuildEventLists();
        g_CurrentRoom = Room_Find(Room_Add());
        for (int32_t i = 0; i < kInstances; ++i) {
            auto* instance = new CInstance(0.0f, 0.0f, 100001 + i, 0, true);
            Instance_Register(instance);
            instances.push_back(instance);
        }
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_Dispatch_StepPass10k(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) EventLists_PerformPass(EVENT_TYPE_STEP, 0);
    benchmark::DoNotOptimize(world.instances.front()->x);
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_Dispatch_StepPass10k);

// The walk alone: the same instances visited by the pass's walker with the handler's work
// done inline, so the difference to the pass is what running a handler costs.
void BM_Dispatch_WalkOnly10k(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        EventLists_Walk(
            EVENT_TYPE_STEP, 0, PassCounter++, [](CEvent*) {},
            [](CInstance* instance, CEvent*) { instance->x += 1.0f; });
    }
    benchmark::DoNotOptimize(world.instances.front()->x);
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_Dispatch_WalkOnly10k);

// The competitor: game objects of an instance's size, each allocated on its own, with a
// virtual Step that is really called. (Left to itself the compiler proves the only
// override, inlines it and the loop no longer makes calls at all.)
struct PlainObject {
    virtual ~PlainObject() = default;
    virtual void Step() = 0;
};
struct PlainMover final : PlainObject {
    unsigned char stateBefore[sizeof(CInstance) / 2] = {};
    float x = 0.0f;
    unsigned char stateAfter[sizeof(CInstance) / 2 - sizeof(void*) - sizeof(float)] = {};
    [[gnu::noinline]] void Step() override { x += 1.0f; }
};

void BM_VirtualCalls_Step10k(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainObject>> objects;
    for (int32_t i = 0; i < kInstances; ++i) objects.push_back(std::make_unique<PlainMover>());
    for (auto _ : state) {
        for (const auto& o : objects) {
            PlainObject* object = o.get();
            benchmark::DoNotOptimize(object);
            object->Step();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_VirtualCalls_Step10k);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();  // the runner turns the pools on at start-up
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(bench::RatioReporter::Clock::kCpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_EventMap_GetEvent", "BM_StdUnorderedMap_Find", "none: figures");
    bench::PrintRatio(reporter, "BM_EventMap_GetEvent", "BM_AbslFlatHashMap_Find", "none: figures");
    bench::PrintRatio(reporter, "BM_Dispatch_StepPass10k", "BM_VirtualCalls_Step10k", "<= 2");
    bench::PrintRatio(reporter, "BM_Dispatch_WalkOnly10k", "BM_VirtualCalls_Step10k", "none: figures");
    benchmark::Shutdown();
    return 0;
}
