// The collision query built-ins against Box2D's dynamic AABB tree on the same boxes:
// place_meeting (self's box at a trial position, stop at the first instance met) and
// collision_rectangle_list (every instance meeting a 64 x 64 rectangle, appended to a
// ds_list), at 1,000 and 10,000 instances. The built-ins run through their handlers, so
// the figures include reading the arguments, the tree sweep, target matching, the shape
// tests and (for the list) the ds_list appends; the Box2D side is the bare tree query with
// an exact box test. place_meeting is also timed with the lists walked instead of the tree.
//
// Instances are 16 x 16 boxes in a square world whose side grows with the square root of
// the count, so the hits per query stay the same at both sizes.
#include <box2d/b2_dynamic_tree.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_query_scene.h"
#include "bench_support.h"
#include "code/value.h"
#include "function/function_collision.h"
#include "object/collision_query.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "sprite/sprite.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

namespace {

using namespace bench;

RValue Num(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

void PlaceMeeting(benchmark::State& state, CollisionQueryPath path) {
    Scene scene(static_cast<int>(state.range(0)));
    CollisionQuery_SetPath(path);
    int64_t met = 0;
    for (auto _ : state) {
        for (const Point& q : scene.queries) {
            RValue args[3] = {Num(q.x), Num(q.y), Num(0)};
            RValue result{};
            result.kind = VALUE_UNDEFINED;
            F_PlaceMeeting(&result, scene.self, nullptr, 3, args);
            met += result.real != 0.0 ? 1 : 0;
        }
    }
    CollisionQuery_SetPath(CollisionQueryPath::Auto);
    state.counters["met/query"] =
        static_cast<double>(met) / static_cast<double>(state.iterations() * kQueries);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_PlaceMeeting(benchmark::State& state) {
    PlaceMeeting(state, CollisionQueryPath::Auto);
}

void BM_PlaceMeeting_ListWalk(benchmark::State& state) {
    PlaceMeeting(state, CollisionQueryPath::List);
}

void BM_RectangleList(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    const int32_t list = DsList_Create();
    int64_t found = 0;
    for (auto _ : state) {
        for (const Point& q : scene.queries) {
            RValue args[9] = {Num(q.x),  Num(q.y), Num(q.x + 64.0f), Num(q.y + 64.0f), Num(0), Num(0), Num(0),
                              Num(list), Num(0)};
            RValue result{};
            result.kind = VALUE_UNDEFINED;
            F_CollisionRectangleList(&result, scene.self, nullptr, 9, args);
            found += static_cast<int64_t>(result.real);
            DsList_Find(list)->Clear();
        }
    }
    state.counters["found/query"] =
        static_cast<double>(found) / static_cast<double>(state.iterations() * kQueries);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// ---- Box2D's tree on the same boxes ----------------------------------------------------------

b2AABB Box(float x, float y, float w, float h) {
    b2AABB a;
    a.lowerBound.Set(x, y);
    a.upperBound.Set(x + w, y + h);
    return a;
}

// A Box2D tree holding the scene's boxes, with the exact boxes kept for the overlap test
// (the tree's own boxes are fattened).
struct B2Scene {
    explicit B2Scene(int n) {
        boxes = MakePoints(n, WorldSide(n), 1);
        queries = MakePoints(kQueries, WorldSide(n), 99);
        // Proxy ids are tree node ids, not box indices: each proxy carries its box's index.
        for (size_t i = 0; i < boxes.size(); ++i)
            tree.CreateProxy(Box(boxes[i].x, boxes[i].y, kSize, kSize), reinterpret_cast<void*>(i));
    }
    bool Overlaps(int32 proxy, const b2AABB& q) const {
        const Point& p = boxes[reinterpret_cast<size_t>(tree.GetUserData(proxy))];
        return p.x < q.upperBound.x && q.lowerBound.x < p.x + kSize && p.y < q.upperBound.y &&
               q.lowerBound.y < p.y + kSize;
    }
    b2DynamicTree tree;
    std::vector<Point> boxes;
    std::vector<Point> queries;
};

struct FirstHit {
    const B2Scene* scene;
    b2AABB query;
    bool hit = false;
    bool QueryCallback(int32 proxy) {
        hit = scene->Overlaps(proxy, query);
        return !hit;
    }
};

struct AllHits {
    const B2Scene* scene;
    b2AABB query;
    std::vector<int32> hits;
    bool QueryCallback(int32 proxy) {
        if (scene->Overlaps(proxy, query)) hits.push_back(proxy);
        return true;
    }
};

void BM_B2_PlaceMeeting(benchmark::State& state) {
    B2Scene scene(static_cast<int>(state.range(0)));
    int64_t met = 0;
    for (auto _ : state) {
        for (const Point& q : scene.queries) {
            FirstHit visit{&scene, Box(q.x, q.y, kSize, kSize)};
            scene.tree.Query(&visit, visit.query);
            met += visit.hit ? 1 : 0;
        }
    }
    state.counters["met/query"] =
        static_cast<double>(met) / static_cast<double>(state.iterations() * kQueries);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_B2_RectangleList(benchmark::State& state) {
    B2Scene scene(static_cast<int>(state.range(0)));
    AllHits visit{&scene, b2AABB{}, {}};
    int64_t found = 0;
    for (auto _ : state) {
        for (const Point& q : scene.queries) {
            visit.query = Box(q.x, q.y, 64.0f, 64.0f);
            visit.hits.clear();
            scene.tree.Query(&visit, visit.query);
            found += static_cast<int64_t>(visit.hits.size());
        }
    }
    state.counters["found/query"] =
        static_cast<double>(found) / static_cast<double>(state.iterations() * kQueries);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

BENCHMARK(BM_PlaceMeeting)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_B2_PlaceMeeting)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceMeeting_ListWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RectangleList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_B2_RectangleList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1000", "10000"}) {
        for (const char* op : {"PlaceMeeting", "RectangleList"}) {
            const std::string subject = std::string("BM_") + op + "/" + size;
            const std::string competitor = std::string("BM_B2_") + op + "/" + size;
            bench::PrintRatio(reporter, subject.c_str(), competitor.c_str(), "none: figures");
        }
    }
    benchmark::Shutdown();
    return 0;
}
