// The physics world against the rigid-body library called directly. A pyramid of 210 boxes
// (20 rows) on a floor falls, settles and is stepped for 120 updates: once through
// instances and PhysicsWorldUpdate (filter, contact gathering and replay, write-back to
// the instances) and once as bare library steps with the same iterations. Also the making
// of 2,000 bodies through CreateBodyForInstance, where every new body refilters the others.
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "bench_support.h"
#include "object/collision_pairs.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room/room_state.h"

namespace {

constexpr int kRows = 20;
constexpr int kUpdates = 120;
constexpr float kScale = 0.1f;
constexpr float kHalf = 0.5f;  // metres

// Where box i of the pyramid goes (metres).
std::vector<b2Vec2> PyramidPlaces() {
    std::vector<b2Vec2> places;
    for (int row = 0; row < kRows; ++row)
        for (int i = 0; i < kRows - row; ++i)
            places.emplace_back((i - (kRows - row) / 2.0f) * 1.05f, 29.5f - row * 1.0f);
    return places;
}

// A room with a world and the instances of object 0, which collides with itself.
class Scene {
public:
    Scene() {
        Object_InitTable();
        Object_InsertRecord(std::make_unique<CObjectKW>(0));
        CollisionPairs_Get().Clear();
        CollisionPairs_Get().Add(0, 0);
        room_.speed = 60;
        room_.physicsWorld = std::make_unique<CPhysicsWorld>(kScale, 60);
        g_CurrentRoom = &room_;
    }
    ~Scene() {
        room_.physicsWorld.reset();
        for (CInstance* i : instances_) Instance_Destroy(i);
        g_CurrentRoom = nullptr;
        CollisionPairs_Get().Clear();
        PhysicsFixture_DeleteAll();
        Object_InitTable();
    }
    // A box of half extents (metres) and density at (x, y) metres.
    void Box(float x, float y, float hw, float hh, float density) {
        auto* instance =
            new CInstance(x / kScale, y / kScale, 100001 + static_cast<int32_t>(instances_.size()), 0, true);
        Instance_Register(instance);
        instances_.push_back(instance);
        if (fixture_ == nullptr || fixture_->def.density != density) {
            fixture_ = PhysicsFixture_Create();
            fixture_->def.density = density;
        }
        fixture_->SetBox(hw, hh);
        World()->CreateBodyForInstance(fixture_, instance, 0.0f, 0.0f, false);
    }
    CPhysicsWorld* World() { return room_.physicsWorld.get(); }

private:
    CRoom room_;
    std::vector<CInstance*> instances_;
    CPhysicsFixture* fixture_ = nullptr;
};

void BM_PyramidThroughInstances(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        scene->Box(0.0f, 31.0f, 40.0f, 1.0f, 0.0f);
        for (const b2Vec2& p : PyramidPlaces()) scene->Box(p.x, p.y, kHalf, kHalf, 1.0f);
        state.ResumeTiming();
        for (int i = 0; i < kUpdates; ++i) PhysicsWorldUpdate(scene->World(), 60, false);
        state.PauseTiming();
        benchmark::DoNotOptimize(PhysicsWorld_Hash(scene->World()));
        scene.reset();
        state.ResumeTiming();
    }
}

void BM_B2_PyramidDirect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0.0f, 10.0f));
        b2PolygonShape shape;
        b2BodyDef def;
        def.position.Set(0.0f, 31.0f);
        shape.SetAsBox(40.0f, 1.0f);
        world->CreateBody(&def)->CreateFixture(&shape, 0.0f);
        def.type = b2_dynamicBody;
        shape.SetAsBox(kHalf, kHalf);
        for (const b2Vec2& p : PyramidPlaces()) {
            def.position = p;
            world->CreateBody(&def)->CreateFixture(&shape, 1.0f);
        }
        state.ResumeTiming();
        for (int i = 0; i < kUpdates; ++i) world->Step(1.0f / 60.0f, 10, 10);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

void BM_Create2000Bodies(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int i = 0; i < 2000; ++i) scene->Box((i % 50) * 2.0f, (i / 50) * 2.0f, kHalf, kHalf, 1.0f);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PyramidThroughInstances)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B2_PyramidDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create2000Bodies)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::InterleavedArgs args(argc, argv, 5);
    benchmark::Initialize(args.argc(), args.argv());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_PyramidThroughInstances", "BM_B2_PyramidDirect", "<= 1.1");
    benchmark::Shutdown();
    return 0;
}
