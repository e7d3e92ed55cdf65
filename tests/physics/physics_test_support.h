// Shared parts of the physics tests: a running room with a physics world as the current
// room, a test game whose collision handler logs what it saw, built-ins called by name as
// compiled code calls them, and helpers that make objects and instances with bodies.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "code/compiled_call.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "object/collision_pairs.h"
#include "physics/physics_builtins.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_world.h"
#include "run/room_world_support.h"
#include "script_error_support.h"

namespace phystest {

using errortest::ErrorOf;

// One collision event as the handler saw it.
struct Hit {
    int32_t self;
    int32_t other;
    int32_t subtype;
    int32_t points;  // contact points the world reported for self
};
inline std::vector<Hit> g_Hits;
// Called from the handler after logging (a test's own reaction), when set.
inline void (*g_OnHit)(CInstance* self, CInstance* other) = nullptr;

inline RValue* LogCollision(QBObjectBase* self, QBObjectBase* other, RValue* result, int, RValue**) {
    auto* me = static_cast<CInstance*>(self);
    auto* them = static_cast<CInstance*>(other);
    const CPhysicsWorld* world = PhysicsWorld_Current();
    g_Hits.push_back(Hit{me->id, them->id, CurrentEvent.subtype, world->GetContactPointCount(me)});
    if (g_OnHit != nullptr) g_OnHit(me, them);
    return result;
}

inline CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_test_collision", LogCollision, nullptr}};
inline void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_Bodies;
}

// Calls a built-in by name with numbers as compiled code does; the result as a real (NaN
// when it is undefined).
inline double Call(const char* name, std::initializer_list<double> numbers, QBObjectBase* self = nullptr) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue> values(numbers.size());
    std::vector<RValue*> pointers;
    size_t i = 0;
    for (double n : numbers) {
        Value_InitReal(&values[i], n);
        pointers.push_back(&values[i++]);
    }
    RValue result{};
    Value_InitUndefined(&result);
    Builtin_CallByIndex(self, self, &result, static_cast<int>(numbers.size()), id, pointers.data());
    const double out = (result.kind & VALUE_KIND_MASK) == VALUE_NUMBER ? result.real : std::nan("");
    Value_Destroy(&result);
    return out;
}

class PhysicsTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(TestGameInit);
        Error_SetVariableNamesLoaded(true);  // raised errors throw
        Function_Clear();
        Physics_RegisterFunctions();
        room_->speed = 60;
        room_->physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, 60);
        g_Hits.clear();
        g_OnHit = nullptr;
    }
    void TearDown() override {
        g_OnHit = nullptr;
        // The world goes before the instances, as when a room is freed.
        if (room_ != nullptr) room_->physicsWorld.reset();
        PhysicsFixture_DeleteAll();
        CollisionPairs_Get().Clear();
        Function_Clear();
        RoomWorldTest::TearDown();
    }
    CPhysicsWorld* World() { return room_->physicsWorld.get(); }

    // A box fixture of half extents (pixels) and density bound to a new instance of object
    // at (x, y); the instance.
    CInstance* Box(int32_t object, float x, float y, float halfWidth, float halfHeight, float density) {
        CInstance* instance = worldtest::MakeInstance(object, x, y);
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        EXPECT_TRUE(fixture->SetBox(halfWidth * World()->scale, halfHeight * World()->scale));
        fixture->def.density = density;
        EXPECT_GE(World()->CreateBodyForInstance(fixture, instance, 0.0f, 0.0f, false), 0);
        PhysicsFixture_Delete(fixture->id);
        return instance;
    }
    // Runs n updates at the room's speed.
    void Run(int32_t n) {
        for (int32_t i = 0; i < n; ++i) PhysicsWorldUpdate(World(), room_->speed, false);
    }
};

}  // namespace phystest
