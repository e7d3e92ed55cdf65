// The physics world against the rigid-body library called directly. A pyramid of boxes on a
// floor falls, settles and is stepped: through instances and PhysicsWorldUpdate (filter,
// contact gathering and replay, write-back to the instances) and as bare library steps with
// the same iterations. Two pyramids: 20 rows (210 boxes) for 120 updates, and 100 rows
// (5,050 boxes) whose first update (every contact of the pile found and recorded at once)
// and the updates after it are timed apart. Also the making of 2,000 bodies through
// CreateBodyForInstance, where every new body refilters the others.
//
// After the benchmarks the three comparisons run once more in pairs (PairedRatios), a
// runner pile and a library pile side by side, which a host whose speed drifts over seconds
// disturbs far less than a ratio of medians taken from runs seconds apart.
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>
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
#include "sample_stats.h"
#include "thread_cpu.h"

namespace {

constexpr int kSmallRows = 20;     // 210 boxes
constexpr int kLargeRows = 100;    // 5,050 boxes
constexpr int kUpdates = 120;      // of the small pyramid, the first included
constexpr int kLargeUpdates = 20;  // of the large pyramid after its first
constexpr float kScale = 0.1f;
constexpr float kHalf = 0.5f;  // metres

// Where box i of a pyramid of rows rows goes (metres), its lowest row resting on a floor
// whose top is at y = 30.
std::vector<b2Vec2> PyramidPlaces(int rows) {
    std::vector<b2Vec2> places;
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < rows - row; ++i)
            places.emplace_back((i - (rows - row) / 2.0f) * 1.05f, 29.5f - row * 1.0f);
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

// The scene of a pyramid of rows rows on a floor wide enough for it.
std::unique_ptr<Scene> RunnerPyramid(int rows) {
    auto scene = std::make_unique<Scene>();
    scene->Box(0.0f, 31.0f, 0.6f * static_cast<float>(rows) + 28.0f, 1.0f, 0.0f);
    for (const b2Vec2& p : PyramidPlaces(rows)) scene->Box(p.x, p.y, kHalf, kHalf, 1.0f);
    return scene;
}

// Where the runner puts a body made at (x, y) metres: its instance holds the place in pixels.
b2Vec2 ThroughPixels(float x, float y) {
    return b2Vec2((x / kScale) * kScale, (y / kScale) * kScale);
}

std::unique_ptr<b2World> LibraryPyramid(int rows) {
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, 10.0f));
    b2PolygonShape shape;
    b2BodyDef def;
    def.position = ThroughPixels(0.0f, 31.0f);
    shape.SetAsBox(0.6f * static_cast<float>(rows) + 28.0f, 1.0f);
    world->CreateBody(&def)->CreateFixture(&shape, 0.0f);
    def.type = b2_dynamicBody;
    shape.SetAsBox(kHalf, kHalf);
    for (const b2Vec2& p : PyramidPlaces(rows)) {
        def.position = ThroughPixels(p.x, p.y);
        world->CreateBody(&def)->CreateFixture(&shape, 1.0f);
    }
    return world;
}

void LibraryStep(b2World* world) {
    world->Step(1.0f / 60.0f, 10, 10);
}

// Timed: updates [first, last) of a fresh pyramid of argument 0 rows (the earlier ones run
// untimed); the scene is made and freed untimed.
void RunnerUpdates(benchmark::State& state, int first, int last) {
    const auto rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Scene> scene = RunnerPyramid(rows);
        for (int i = 0; i < first; ++i) PhysicsWorldUpdate(scene->World(), 60, false);
        state.ResumeTiming();
        for (int i = first; i < last; ++i) PhysicsWorldUpdate(scene->World(), 60, false);
        state.PauseTiming();
        benchmark::DoNotOptimize(PhysicsWorld_Hash(scene->World()));
        scene.reset();
        state.ResumeTiming();
    }
}

void LibraryUpdates(benchmark::State& state, int first, int last) {
    const auto rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<b2World> world = LibraryPyramid(rows);
        for (int i = 0; i < first; ++i) LibraryStep(world.get());
        state.ResumeTiming();
        for (int i = first; i < last; ++i) LibraryStep(world.get());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

void BM_PyramidThroughInstances(benchmark::State& state) {
    RunnerUpdates(state, 0, kUpdates);
}

void BM_B2_PyramidDirect(benchmark::State& state) {
    LibraryUpdates(state, 0, kUpdates);
}

// The first update of a pile: every pair is new to the contact stack.
void BM_PyramidFirstUpdate(benchmark::State& state) {
    RunnerUpdates(state, 0, 1);
}

void BM_B2_PyramidFirstStep(benchmark::State& state) {
    LibraryUpdates(state, 0, 1);
}

// The updates after the first, as a game runs them.
void BM_PyramidLaterUpdates(benchmark::State& state) {
    RunnerUpdates(state, 1, 1 + kLargeUpdates);
}

void BM_B2_PyramidLaterSteps(benchmark::State& state) {
    LibraryUpdates(state, 1, 1 + kLargeUpdates);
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

// ---- In pairs --------------------------------------------------------------------------

template <class Step>
double CpuSecondsOf(Step&& step) {
    const double start = bench::ThreadCpuSeconds();
    step();
    return bench::ThreadCpuSeconds() - start;
}

// Updates [first, last) of `piles` fresh pyramids of `rows` rows, each made twice, through
// instances and for the library alone: every timed update of the one is followed at once by
// the same step of the other (which of them goes first alternates), and each such pair
// gives the ratio of their CPU times. The two piles move alike, so the pair's steps do the
// same work.
std::vector<double> PairedRatios(int rows, int first, int last, int piles) {
    std::vector<double> ratios;
    for (int pile = 0; pile < piles; ++pile) {
        std::unique_ptr<Scene> scene = RunnerPyramid(rows);
        std::unique_ptr<b2World> world = LibraryPyramid(rows);
        const auto runner = [&] { PhysicsWorldUpdate(scene->World(), 60, false); };
        const auto library = [&] { LibraryStep(world.get()); };
        for (int i = 0; i < first; ++i) {
            runner();
            library();
        }
        for (int i = first; i < last; ++i) {
            double ours = 0, theirs = 0;
            if ((pile + i) % 2 == 0) {
                ours = CpuSecondsOf(runner);
                theirs = CpuSecondsOf(library);
            } else {
                theirs = CpuSecondsOf(library);
                ours = CpuSecondsOf(runner);
            }
            if (theirs > 0) ratios.push_back(ours / theirs);
        }
        benchmark::DoNotOptimize(PhysicsWorld_Hash(scene->World()));
    }
    return ratios;
}

void PrintPaired(const char* what, std::vector<double> ratios, const char* goal) {
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    std::printf("in pairs, %-38s = %.2f (goal %s; median of %zu pairs, quartiles %.2f-%.2f)\n", what,
                bench::Quantile(ratios, 0.5), goal, ratios.size(), bench::Quantile(ratios, 0.25),
                bench::Quantile(ratios, 0.75));
}

BENCHMARK(BM_PyramidThroughInstances)->Arg(kSmallRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B2_PyramidDirect)->Arg(kSmallRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PyramidFirstUpdate)->Arg(kLargeRows)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B2_PyramidFirstStep)->Arg(kLargeRows)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PyramidLaterUpdates)->Arg(kLargeRows)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_B2_PyramidLaterSteps)->Arg(kLargeRows)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create2000Bodies)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::InterleavedArgs args(argc, argv, 5);
    benchmark::Initialize(args.argc(), args.argv());
    // The steps run on the calling thread alone: its CPU time is the measure that a busy
    // machine disturbs least.
    bench::RatioReporter reporter(bench::RatioReporter::Clock::kCpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_PyramidThroughInstances/20", "BM_B2_PyramidDirect/20", "<= 1.1");
    bench::PrintRatio(reporter, "BM_PyramidFirstUpdate/100/iterations:3",
                      "BM_B2_PyramidFirstStep/100/iterations:3", "<= 2");
    bench::PrintRatio(reporter, "BM_PyramidLaterUpdates/100/iterations:2",
                      "BM_B2_PyramidLaterSteps/100/iterations:2", "<= 1.1");
    PrintPaired("210 boxes, 120 updates", PairedRatios(kSmallRows, 0, kUpdates, 5), "<= 1.1");
    PrintPaired("5,050 boxes, first update", PairedRatios(kLargeRows, 0, 1, 25), "<= 2");
    PrintPaired("5,050 boxes, later updates", PairedRatios(kLargeRows, 1, 1 + kLargeUpdates, 10), "<= 1.1");
    benchmark::Shutdown();
    return 0;
}
