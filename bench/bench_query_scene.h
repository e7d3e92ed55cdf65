// The scene the query benchmarks share: a room with n instances of object 0 (16 x 16 boxes)
// at random places in a square world whose side grows with the square root of n, one
// instance of object 1 that asks the queries, and the query points; made and torn down
// around each benchmark.
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "sprite/sprite.h"
#include "support/ds_registry.h"

namespace bench {

constexpr float kSize = 16.0f;
constexpr int kQueries = 256;

// The side of the square world that holds n boxes.
inline float WorldSide(int n) {
    return 40.0f * std::sqrt(static_cast<float>(n));
}

struct Point {
    float x;
    float y;
};

// count points spread evenly over the world, the same for the same seed.
inline std::vector<Point> MakePoints(int count, float side, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, side);
    std::vector<Point> points(static_cast<size_t>(count));
    for (Point& p : points) p = {pos(rng), pos(rng)};
    return points;
}

// The room, its instances and the query points.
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
        DS_FreeAll();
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

}  // namespace bench
