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

#include "bench_query_scene.h"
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

using namespace bench;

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
