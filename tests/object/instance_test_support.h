// Shared pieces of the instance tests: a fixture that gives each test an empty object
// table, sprite table and instance-id map with the collector in a known state, and
// helpers that make sprites, objects and instances.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../collector_test_support.h"
#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/weak_ref.h"
#include "host/clock.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "option/header.h"
#include "run/pending_lists.h"
#include "sprite/sprite.h"

namespace insttest {

// A collection of every generation to completion, with the freed objects released.
inline void CollectAll() {
    GC_Collect(4);
    GC_WaitForThread();
}

// A weak reference kept alive as a root while the watch lives, so a test can see whether
// its target is freed.
class Watch {
public:
    explicit Watch(QBObjectBase* target) : ref_(WeakRef_Create(target)) { GCRoots_Register(ref_); }
    ~Watch() { GCRoots_Unregister(ref_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    bool Alive() const { return ref_->GetTarget() != nullptr; }

private:
    CWeakRef* ref_;
};

// A new sprite in the table with the given frame size, box and origin.
inline CSprite* MakeSprite(int32_t width, int32_t height, SpriteRect box, int32_t xOrigin, int32_t yOrigin) {
    CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
    sprite->width = width;
    sprite->height = height;
    sprite->bbox = box;
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
    sprite->frameCount = 1;
    return sprite;
}

// A new object record in the table.
inline CObjectKW* MakeObject(int32_t index, CObjectKW* parent = nullptr) {
    auto record = std::make_unique<CObjectKW>(index);
    record->parent = parent;
    record->parentIndex = parent != nullptr ? parent->index : -1;
    return Object_InsertRecord(std::move(record));
}

// Empties every pending list of the step.
inline void ClearPendingLists() {
    Run_ClearPendingLists();
    ActivationChangeList.Clear();
    ParticleSystemMoveList.clear();
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestCollector_Reset();
        Instance_SetEngineHooks(InstanceEngineHooks{});
        Header_Reset();
        ClearPendingLists();
        Object_ResetTable();
        Sprite_ResetTable();
        Collision_SetIntegerMode(false);
    }
    void TearDown() override {
        ClearPendingLists();
        Instance_DeleteAll();
        Instance_SetEngineHooks(InstanceEngineHooks{});
        Object_FreeTable();
        Sprite_ResetTable();
        Collision_SetIntegerMode(false);
        TestCollector_Restore();
    }
};

}  // namespace insttest
