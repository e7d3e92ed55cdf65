// World built-ins: making a room's world and its settings, pausing, debug drawing.
#include <cmath>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "physics/physics_builtins_internal.h"
#include "physics/physics_checks.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room/room_state.h"

namespace {

// The current room's world for a settings built-in, or null after its message.
CPhysicsWorld* SettingsWorld() {
    // The room is tested first so that having no room gets its own message, separate from a room
    // without a world.
    if (g_CurrentRoom == nullptr) {
        Runtime_ErrorText(kPhysicsNoRoom);
        return nullptr;
    }
    return Physics_WorldOrError();
}

void WorldCreate(PHYSICS_ARGS) {
    const float scale = Arg_GetFloat(args, 0);
    if (g_CurrentRoom == nullptr) {
        Runtime_ErrorText(kPhysicsNoRoom);
        return;
    }
    // Every length is divided by the scale on its way back to the room.
    if (!Physics_ValueOk(scale) || scale <= 0.0f) {
        // Finite values above the physics limit end here too, as does NaN, which the comparison
        // with 0 alone would let through.
        Runtime_ErrorText("physics_world_create: the scale must be a positive finite number");
        return;
    }
    const int32_t speed = PhysicsWorld_GameSpeed();
    // A room that already has a world keeps it with its contents, and only the scale and speed
    // change. Bodies keep their metres, so a position of 10 that read as 100 at a scale of 0.1
    // reads as 200 at 0.05.
    if (CPhysicsWorld* world = g_CurrentRoom->physicsWorld.get()) {
        world->scale = scale;
        world->updateSpeed = speed;
        return;
    }
    g_CurrentRoom->physicsWorld = std::make_unique<CPhysicsWorld>(scale, speed);
}

void WorldGravity(PHYSICS_ARGS) {
    const float gx = Arg_GetFloat(args, 0), gy = Arg_GetFloat(args, 1);
    CPhysicsWorld* world = SettingsWorld();
    // Gravity is handed over without the room scale being applied here, and a bad component leaves
    // the old gravity in place.
    if (world != nullptr && Physics_CheckValues({gx, gy})) world->SetGravity(gx, gy);
}

void WorldUpdateSpeed(PHYSICS_ARGS) {
    const int32_t speed = Arg_GetInt32(args, 0);
    // Overrides the game speed taken when the world was made; a later physics_world_create in the
    // same room sets it back to the game's.
    if (CPhysicsWorld* world = SettingsWorld()) world->updateSpeed = speed;
}

void WorldUpdateIterations(PHYSICS_ARGS) {
    const int32_t count = Arg_GetInt32(args, 0);
    if (CPhysicsWorld* world = SettingsWorld()) world->iterations = count;
}

void WorldDrawDebug(PHYSICS_ARGS) {
    const int32_t flags = Arg_GetInt32(args, 0);
    if (CPhysicsWorld* world = Physics_WorldOrError()) PhysicsDebug_DrawWorld(world, flags);
}

void PauseEnable(PHYSICS_ARGS) {
    const bool flag = Arg_GetBool(args, 0);
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (world == nullptr) {
        Runtime_ErrorText(
            "physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    // Only the flag changes, so pausing keeps the world and its contents.
    world->paused = flag;
}

constexpr BuiltinRow kRows[] = {
    {"physics_world_create", WorldCreate, 1},
    {"physics_world_gravity", WorldGravity, 2},
    {"physics_world_update_speed", WorldUpdateSpeed, 1},
    {"physics_world_update_iterations", WorldUpdateIterations, 1},
    {"physics_world_draw_debug", WorldDrawDebug, 1},
    {"physics_pause_enable", PauseEnable, 1},
};

}  // namespace

// The table has static lifetime, so the returned span stays valid.
std::span<const BuiltinRow> PhysicsWorld_Rows() {
    return kRows;
}
