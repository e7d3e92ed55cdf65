// The instance collision tree (an R-tree of 6-entry nodes) side by side with Box2D's
// dynamic AABB tree on the same boxes: building by insertion, a step in which a tenth of
// the boxes move, and rectangle queries, at 1,000 and 10,000 boxes. Then the whole
// collision-event phase over 10,000 instances of which a tenth move each step.
//
// Boxes are 8 to 32 pixels wide in a square world whose side grows with the square root
// of the count, so the density (and so the hits per query) stays the same at both sizes.
// Box2D keeps fattened boxes (margin 0.1 units, grown further along a move), so its
// queries may report a few more candidates; the R-tree's are exact.
#include <box2d/b2_dynamic_tree.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench_support.h"
#include "object/collision_rtree.h"
#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "sprite/sprite.h"

namespace {

using Tree = RTree<int, float, float, 6, 2>;

struct Box {
    float min[2];
    float max[2];
};

float WorldSide(int n) {
    return 40.0f * std::sqrt(static_cast<float>(n));
}

std::vector<Box> MakeBoxes(int n, unsigned seed) {
    std::mt19937 rng(seed);
    const float side = WorldSide(n);
    std::uniform_real_distribution<float> pos(0.0f, side);
    std::uniform_real_distribution<float> size(8.0f, 32.0f);
    std::vector<Box> boxes(static_cast<size_t>(n));
    for (Box& b : boxes) {
        b.min[0] = pos(rng);
        b.min[1] = pos(rng);
        b.max[0] = b.min[0] + size(rng);
        b.max[1] = b.min[1] + size(rng);
    }
    return boxes;
}

// 256 query rectangles of 64 x 64 spread over the world.
std::vector<Box> MakeQueries(int n) {
    std::vector<Box> q = MakeBoxes(256, 99);
    const float scale = WorldSide(n) / WorldSide(256);
    for (Box& b : q) {
        b.min[0] *= scale;
        b.min[1] *= scale;
        b.max[0] = b.min[0] + 64.0f;
        b.max[1] = b.min[1] + 64.0f;
    }
    return q;
}

b2AABB ToB2(const Box& b) {
    b2AABB a;
    a.lowerBound.Set(b.min[0], b.min[1]);
    a.upperBound.Set(b.max[0], b.max[1]);
    return a;
}

// The moves of one step: every tenth box shifted by up to 3 pixels.
struct Move {
    int index;
    float dx;
    float dy;
};

std::vector<Move> MakeMoves(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    std::vector<Move> moves;
    for (int i = 0; i < n; i += 10) moves.push_back(Move{i + static_cast<int>(rng() % 10), d(rng), d(rng)});
    return moves;
}

void BM_RTree_Insert(benchmark::State& state) {
    const std::vector<Box> boxes = MakeBoxes(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        Tree tree;
        for (size_t i = 0; i < boxes.size(); ++i)
            tree.Insert(boxes[i].min, boxes[i].max, static_cast<int>(i));
        benchmark::DoNotOptimize(tree.Count());
    }
}

void BM_B2Tree_Insert(benchmark::State& state) {
    const std::vector<Box> boxes = MakeBoxes(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        b2DynamicTree tree;
        for (const Box& b : boxes) tree.CreateProxy(ToB2(b), nullptr);
        benchmark::DoNotOptimize(tree.GetHeight());
    }
}

void BM_RTree_MoveTenth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Box> boxes = MakeBoxes(n, 1);
    const std::vector<Move> moves = MakeMoves(n, 2);
    Tree tree;
    for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(boxes[i].min, boxes[i].max, static_cast<int>(i));
    float sign = 1.0f;
    for (auto _ : state) {
        for (const Move& m : moves) {
            Box& b = boxes[static_cast<size_t>(m.index)];
            tree.Remove(b.min, b.max, m.index);
            b.min[0] += sign * m.dx;
            b.max[0] += sign * m.dx;
            b.min[1] += sign * m.dy;
            b.max[1] += sign * m.dy;
            tree.Insert(b.min, b.max, m.index);
        }
        sign = -sign;  // back and forth, so the layout does not drift
    }
}

void BM_B2Tree_MoveTenth(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Box> boxes = MakeBoxes(n, 1);
    const std::vector<Move> moves = MakeMoves(n, 2);
    b2DynamicTree tree;
    std::vector<int32> proxies;
    for (const Box& b : boxes) proxies.push_back(tree.CreateProxy(ToB2(b), nullptr));
    float sign = 1.0f;
    for (auto _ : state) {
        for (const Move& m : moves) {
            Box& b = boxes[static_cast<size_t>(m.index)];
            b.min[0] += sign * m.dx;
            b.max[0] += sign * m.dx;
            b.min[1] += sign * m.dy;
            b.max[1] += sign * m.dy;
            tree.MoveProxy(proxies[static_cast<size_t>(m.index)], ToB2(b), b2Vec2(sign * m.dx, sign * m.dy));
        }
        sign = -sign;
    }
}

void BM_RTree_Query(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<Box> boxes = MakeBoxes(n, 1);
    const std::vector<Box> queries = MakeQueries(n);
    Tree tree;
    for (size_t i = 0; i < boxes.size(); ++i) tree.Insert(boxes[i].min, boxes[i].max, static_cast<int>(i));
    int64_t sum = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        for (const Box& q : queries) {
            hits += tree.Search(q.min, q.max, [&](int d) {
                sum += d;
                return true;
            });
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["hits/query"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * 256);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}

struct B2Counter {
    const b2DynamicTree* tree;
    int64_t sum = 0;
    int64_t hits = 0;
    bool QueryCallback(int32 proxyId) {
        sum += proxyId;
        ++hits;
        return true;
    }
};

void BM_B2Tree_Query(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<Box> boxes = MakeBoxes(n, 1);
    const std::vector<Box> queries = MakeQueries(n);
    b2DynamicTree tree;
    for (const Box& b : boxes) tree.CreateProxy(ToB2(b), nullptr);
    B2Counter counter{&tree};
    for (auto _ : state) {
        for (const Box& q : queries) tree.Query(&counter, ToB2(q));
    }
    benchmark::DoNotOptimize(counter.sum);
    state.counters["hits/query"] =
        static_cast<double>(counter.hits) / static_cast<double>(state.iterations() * 256);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}

BENCHMARK(BM_RTree_Insert)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_B2Tree_Insert)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RTree_MoveTenth)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_B2Tree_MoveTenth)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RTree_Query)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_B2Tree_Query)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- The collision-event phase ------------------------------------------------------------

// 10,000 instances of one object that has a collision event with itself, 16 x 16 boxes at
// the same density as above; each step a tenth of them move and the phase runs. The
// handler has no code, so the figure is the phase's own work (tree sweep, searches, pair
// tests and dispatch), not a script's.
void BM_CollisionPhase(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Object_InitTable();
    Sprite_ResetTable();
    Room_ResetTable();
    g_CurrentRoom = Room_Find(Room_Add());
    CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
    sprite->width = sprite->height = 16;
    sprite->bbox = SpriteRect{0, 0, 15, 15};
    sprite->frameCount = 1;
    sprite->precise = false;
    auto record = std::make_unique<CObjectKW>(0);
    record->spriteIndex = sprite->index;
    CObjectKW* object = Object_InsertRecord(std::move(record));
    object->AddOwnEvent(EVENT_TYPE_COLLISION, 0, std::make_unique<CEvent>(0));
    object->flags |= OBJECT_DEF_COLLISION_EVENTS;
    Collision_ResetTree();
    const std::vector<Box> boxes = MakeBoxes(n, 1);
    std::vector<CInstance*> instances;
    for (int i = 0; i < n; ++i) {
        auto* in = new CInstance(boxes[static_cast<size_t>(i)].min[0], boxes[static_cast<size_t>(i)].min[1],
                                 100001 + i, 0, true);
        Collision_AddInstance(in);
        instances.push_back(in);
    }
    const std::vector<Move> moves = MakeMoves(n, 2);
    Collision_DispatchEvents();
    float sign = 1.0f;
    int64_t collisions = 0;
    for (auto _ : state) {
        for (const Move& m : moves) {
            CInstance* in = instances[static_cast<size_t>(m.index)];
            in->SetPosition(in->x + sign * m.dx, in->y + sign * m.dy);
        }
        sign = -sign;
        Collision_DispatchEvents();
        collisions += Collision_LastCollisionCount();
    }
    state.counters["collisions/step"] =
        static_cast<double>(collisions) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    Collision_FreeAll();
    for (CInstance* in : instances) Instance_Destroy(in);
    g_CurrentRoom = nullptr;
    Room_ResetTable();
    Object_InitTable();
    Sprite_ResetTable();
}

BENCHMARK(BM_CollisionPhase)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1000", "10000"}) {
        for (const char* op : {"Insert", "MoveTenth", "Query"}) {
            const std::string subject = std::string("BM_RTree_") + op + "/" + size;
            const std::string competitor = std::string("BM_B2Tree_") + op + "/" + size;
            bench::PrintRatio(reporter, subject.c_str(), competitor.c_str(),
                              std::string(op) == "Query" ? "<= 1.5" : "none: figures");
        }
    }
    benchmark::Shutdown();
    return 0;
}
