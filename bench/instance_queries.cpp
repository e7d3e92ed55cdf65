// Two queries over a room of 10,000 instances, each beside the plainest way to get the
// same answer:
// - instance_nearest (Instance_Nearest: the object's instance list walked, eligibility and
//   squared distance per instance) beside a scan of a plain array of the same points;
// - every instance meeting a 64 x 64 rectangle (Collision_Rectangle with a list) through
//   the collision tree beside the same query walking the candidates directly.
// Both rectangle paths give the same instances; the counters show the hits per query.
//
// Instances are 16 x 16 boxes scattered over a square world whose side grows with the
// square root of the count, so the hits per query stay the same at any size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bench_support.h"
#include "object/collision_query.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "sprite/sprite.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kQueries = 256;
constexpr float kSize = 16.0f;

struct Point {
    float x;
    float y;
};

float WorldSide(int n) {
    return 40.0f * std::sqrt(static_cast<float>(n));
}

std::vector<Point> MakePoints(int count, float side, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, side);
    std::vector<Point> points(static_cast<size_t>(count));
    for (Point& p : points) p = {pos(rng), pos(rng)};
    return points;
}

// A room with n instances of object 0 and one instance of object 1 that asks the
// rectangle queries; made and torn down around each benchmark.
class Scene {
public:
    explicit Scene(int n) {
        Object_InitTable();
        Sprite_ResetTable();
        Room_ResetTable();
        g_CurrentRoom = Room_Find(Room_Add());
        CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
        sprite->width = sprite->height = static_cast<int32_t>(kSize);
        sprite->bbox = SpriteRect{0, 0, kSize - 1, kSize - 1};
        sprite->frameCount = 1;
        sprite->precise = false;
        for (int32_t index : {0, 1}) {
            auto record = std::make_unique<CObjectKW>(index);
            record->spriteIndex = sprite->index;
            Object_InsertRecord(std::move(record));
        }
        Collision_ResetTree();
        points = MakePoints(n, WorldSide(n), 1);
        for (int i = 0; i < n; ++i) Add(0, points[static_cast<size_t>(i)], 100001 + i);
        self = Add(1, Point{-100.0f, -100.0f}, 100001 + n);
        // The first query for object 0 puts its instances into the tree: done here, untimed.
        Collision_PrepareTarget(0, nullptr);
        queries = MakePoints(kQueries, WorldSide(n), 99);
    }
    ~Scene() {
        Collision_FreeAll();
        for (CInstance* in : instances_) Instance_Destroy(in);
        g_CurrentRoom = nullptr;
        Room_ResetTable();
        Object_InitTable();
        Sprite_ResetTable();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::vector<Point> points;
    std::vector<Point> queries;
    CInstance* self = nullptr;

private:
    CInstance* Add(int32_t object, Point at, int32_t id) {
        auto* in = new CInstance(at.x, at.y, id, object, true);
        Instance_Register(in);
        in->spriteIndex = 0;
        g_CurrentRoom->activeList.Append(in);
        Collision_AddInstance(in);
        instances_.push_back(in);
        return in;
    }

    std::vector<CInstance*> instances_;
};

void BM_Nearest(benchmark::State& state) {
    Scene scene(kInstances);
    int64_t checksum = 0;
    for (auto _ : state) {
        for (const Point& q : scene.queries) {
            const CInstance* found = Instance_Nearest(q.x, q.y, 0);
            checksum += found != nullptr ? found->id : -1;
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// The same answer from a plain array: the index of the nearest point, ties to the first.
void BM_Nearest_PlainScan(benchmark::State& state) {
    const std::vector<Point> points = MakePoints(kInstances, WorldSide(kInstances), 1);
    const std::vector<Point> queries = MakePoints(kQueries, WorldSide(kInstances), 99);
    int64_t checksum = 0;
    for (auto _ : state) {
        for (const Point& q : queries) {
            float best = std::numeric_limits<float>::max();
            int64_t bestIndex = -1;
            for (size_t i = 0; i < points.size(); ++i) {
                const float dx = points[i].x - q.x;
                const float dy = points[i].y - q.y;
                const float d = dx * dx + dy * dy;
                if (d < best) {
                    best = d;
                    bestIndex = static_cast<int64_t>(i);
                }
            }
            checksum += bestIndex;
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void Rectangle(benchmark::State& state, CollisionQueryPath path) {
    Scene scene(kInstances);
    CollisionQuery_SetPath(path);
    std::vector<CInstance*> found;
    int64_t hits = 0;
    for (auto _ : state) {
        for (const Point& q : scene.queries) {
            found.clear();
            Collision_Rectangle(scene.self, q.x, q.y, q.x + 64.0f, q.y + 64.0f, 0, false, true, &found);
            hits += static_cast<int64_t>(found.size());
        }
    }
    CollisionQuery_SetPath(CollisionQueryPath::Auto);
    state.counters["found/query"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * kQueries);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_Rectangle_Tree(benchmark::State& state) {
    Rectangle(state, CollisionQueryPath::Tree);
}

void BM_Rectangle_DirectScan(benchmark::State& state) {
    Rectangle(state, CollisionQueryPath::List);
}

BENCHMARK(BM_Nearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nearest_PlainScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rectangle_Tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rectangle_DirectScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_Nearest", "BM_Nearest_PlainScan", "none: figures");
    // The tree's speed-up: how many times longer the direct scan takes.
    bench::PrintRatio(reporter, "BM_Rectangle_DirectScan", "BM_Rectangle_Tree", "none: figures");
    benchmark::Shutdown();
    return 0;
}
