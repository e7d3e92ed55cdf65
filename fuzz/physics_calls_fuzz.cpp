// Fuzz target for the physics built-ins: the bytes are a script of built-in calls with
// hostile arguments against a room with a physics world (three instances of two objects
// that collide, two of them with bodies), with world steps in between. Errors are trapped
// (each raise returns, as when errors are collected), so a call goes on past a failed check
// exactly as far as its own code lets it. The rigid-body library ends the process on input
// it cannot use: a run that reaches it aborts, which is the finding.
//
// Script: one byte per call; 255 steps the world, any other byte names built-in
// (byte % 98) of the physics group (liquid particles from 54). Each argument is one byte: below 30 a value of the
// hostile table, 30 the last result that was a joint id, 31 the last fixture definition
// made (ids count up over the whole process), otherwise the next four bytes as a float. The harness keeps the
// world's iterations and update speed small after each call, since a script may legitimately ask for a step
// that takes forever.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "code/compiled_call.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "fuzz_support.h"
#include "object/collision_pairs.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "physics/physics_builtins.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room/room_state.h"

namespace physics_calls_fuzz {

// Paths of PhysicsFuzz_Run that an input reached (the replay test checks the seeds).
enum PhysicsFuzzPath : unsigned {
    kPhysicsFuzzStepped = 1,  // the world was stepped
    kPhysicsFuzzBound = 2,    // a call made a fixture on an instance
    kPhysicsFuzzJoint = 4,    // a joint was made
    kPhysicsFuzzRaised = 8,   // a call raised an error
    kPhysicsFuzzLiquid = 16,  // the world was stepped with liquid particles in it
};

namespace {

constexpr int32_t kFirstId = 100001;
// Table indices of the group (the registration order).
constexpr int32_t kFixtureCreate = 6;
constexpr int32_t kFirstJointCreator = 41;
constexpr int32_t kLastJointCreator = 49;
constexpr size_t kMaxCalls = 512;
constexpr int32_t kMaxParticles = 4096;

const float kHostile[32] = {0.0f,      1.0f,      -1.0f,     -2.0f,   0.5f, 2.0f,      10.0f, 100.0f,
                            -100.0f,   1e7f,      1e30f,     -1e30f,  0.0f, 0.0f,      0.0f,  1e-30f,
                            100001.0f, 100002.0f, 100003.0f, 3.0f,    8.0f, 16.0f,     45.0f, 90.0f,
                            360.0f,    0.1f,      64.0f,     1000.0f, 1e6f, -0.00001f, 20.0f, 4.0f};

// The last fixture definition and joint the script made.
float g_lastFixture = 0.0f;
float g_lastJoint = 0.0f;

float Hostile(int index) {
    switch (index) {
        case 30:
            return g_lastJoint;
        case 31:
            return g_lastFixture;
        case 12:
            return std::numeric_limits<float>::quiet_NaN();
        case 13:
            return std::numeric_limits<float>::infinity();
        case 14:
            return -std::numeric_limits<float>::infinity();
        default:
            return kHostile[index];
    }
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Value() {
        const uint8_t selector = Byte();
        if (selector < 32) return Hostile(selector);
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

// The room, objects and instances of one run.
struct Scene {
    std::unique_ptr<CRoom> room = std::make_unique<CRoom>();
    Scene() {
        Object_ResetTable();
        Object_InsertRecord(std::make_unique<CObjectKW>(0));
        Object_InsertRecord(std::make_unique<CObjectKW>(1));
        CollisionPairs_Get().Clear();
        CollisionPairs_Get().Add(0, 1);
        CollisionPairs_Get().Add(0, 0);
        room->speed = 60;
        room->physicsWorld = std::make_unique<CPhysicsWorld>(0.1f, 60);
        g_CurrentRoom = room.get();
        for (int32_t i = 0; i < 3; ++i) {
            auto* instance = new CInstance(100.0f + 30.0f * i, 100.0f, kFirstId + i, i == 2 ? 1 : 0, true);
            Instance_Register(instance);
            room->activeList.Append(instance);
            if (i == 2) continue;
            CPhysicsFixture* fixture = PhysicsFixture_Create();
            fixture->SetBox(1.0f, 1.0f);
            fixture->def.density = 1.0f;
            room->physicsWorld->CreateBodyForInstance(fixture, instance, 0.0f, 0.0f, false);
            PhysicsFixture_Delete(fixture->id);
        }
    }
    ~Scene() {
        room->physicsWorld.reset();
        g_CurrentRoom = nullptr;
        room->activeList.Reset();
        Instance_DeleteAll();
        PhysicsFixture_DeleteAll();
        CollisionPairs_Get().Clear();
        Object_ResetTable();
    }
};

void Registered() {
    static bool done = false;
    if (done) return;
    Function_Clear();
    Physics_RegisterFunctions();
    done = true;
}

}  // namespace

unsigned PhysicsFuzz_Run(const uint8_t* data, size_t size) {
    Registered();
    unsigned reached = 0;
    Scene scene;
    const int32_t jointsBefore = PhysicsJoint_Count();
    Error_SetTrapped(true);
    Reader in{data, size};
    CInstance* self = Instance_FindById(kFirstId);
    for (size_t call = 0; call < kMaxCalls && in.More(); ++call) {
        const uint8_t op = in.Byte();
        CPhysicsWorld* world = scene.room->physicsWorld.get();
        if (op == 255) {
            if (world != nullptr && world->particles.Count() > 0) reached |= kPhysicsFuzzLiquid;
            PhysicsWorldUpdate(world, 60, (call & 1) != 0);
            reached |= kPhysicsFuzzStepped;
            continue;
        }
        const int32_t id = op % Function_GetCount();
        const int32_t argc = Function_GetEntry(id)->argumentCount;
        RValue values[16];
        RValue* pointers[16];
        for (int32_t i = 0; i < 16; ++i) {
            Value_InitReal(&values[i], i < argc ? in.Value() : 0.0);
            pointers[i] = &values[i];
        }
        RValue result;
        Value_InitUndefined(&result);
        Error_SetRaised(false);
        const int32_t bodiesBefore = world != nullptr ? world->World()->GetBodyCount() : 0;
        Builtin_CallByIndex(self, self, &result, argc, id, pointers);
        if (Error_WasRaised()) reached |= kPhysicsFuzzRaised;
        const double made = (result.kind & VALUE_KIND_MASK) == VALUE_NUMBER ? result.real : -1.0;
        if (id == kFixtureCreate) g_lastFixture = static_cast<float>(made);
        if (id >= kFirstJointCreator && id <= kLastJointCreator && made > 0.0)
            g_lastJoint = static_cast<float>(made);
        Value_Destroy(&result);
        if (world != nullptr && world->World()->GetBodyCount() > bodiesBefore) reached |= kPhysicsFuzzBound;
        if (CPhysicsWorld* w = scene.room->physicsWorld.get()) {
            w->iterations = w->iterations < 0 ? 0 : (w->iterations > 20 ? 20 : w->iterations);
            w->updateSpeed = w->updateSpeed > 600 ? 600 : w->updateSpeed;
            // A million particles is legitimate, but too slow to step many times per input.
            if (w->particles.MaxCount() == 0 || w->particles.MaxCount() > kMaxParticles)
                w->particles.SetMaxCount(kMaxParticles);
        }
    }
    Error_SetTrapped(false);
    Error_SetRaised(false);
    if (PhysicsJoint_Count() > jointsBefore) reached |= kPhysicsFuzzJoint;
    return reached;
}

#ifndef PHYSICS_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { PhysicsFuzz_Run(data, size); });
    FuzzSupport_AfterRun();
    return 0;
}
#endif

}  // namespace physics_calls_fuzz
