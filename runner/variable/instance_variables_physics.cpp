// The physics variables of the instance group: the rigid body an instance has in its room's
// physics world, read and steered in the room's units.
//
// So far a body is only the record the world keeps (physics/physics_world.h): it holds the
// body's type (from its density and kinematic flag), whether it is awake, and its two
// dampings, and those variables read and write it. The rest of a body's state (angle,
// position, velocities, mass, bullet, fixed rotation, activity, the position before the
// last step) lives in the simulation, which is not built: those variables read undefined
// and a write that passes every check changes nothing and gives false. Nothing reports
// collisions yet, so no collision ever concerns self and the contact variables have no
// points.
#include <cstdint>
#include <span>

#include "code/script_error.h"
#include "code/value.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "physics/physics_world.h"
#include "room/room_state.h"
#include "variable/instance_variables_internal.h"

// ---- Requirements ----------------------------------------------------------------------

// The current room's physics world, or null (no room, or a room without one).
static CPhysicsWorld* RoomWorld() {
    return PhysicsWorld_OfRoom(g_CurrentRoom);
}

static bool ReturnUndefined(RValue* out) {
    out->i64 = 0;
    out->kind = VALUE_UNDEFINED;
    return true;
}

// The body a getter reads: self's, when self has one (and, with needsWorld, the current
// room has a world); else null.
static const CPhysicsBody* ReadableBody(CInstance* instance, bool needsWorld) {
    if (instance->physicsBody == nullptr) return nullptr;
    if (needsWorld && RoomWorld() == nullptr) return nullptr;
    return instance->physicsBody;
}

// The room checks of the position, velocity and speed setters. True to go on; otherwise
// *result is the setter's result: true without a room (nothing to steer), false after the
// error for a room without a world.
static bool RoomAllowsWrite(bool* result) {
    if (g_CurrentRoom == nullptr) {
        *result = true;
        return false;
    }
    if (RoomWorld() == nullptr) {
        Runtime_ErrorText("Can not set any physics properties as physics has not been in this room.");
        *result = false;
        return false;
    }
    return true;
}

// Self's body for a setter, or null after the error naming self's object.
static CPhysicsBody* WritableBody(CInstance* instance) {
    if (instance->physicsBody != nullptr) return instance->physicsBody;
    const char* name = instance->object != nullptr ? instance->object->GetName() : "<undefined>";
    Runtime_Error(
        "Can not set the physics property for object \"%s\", as physics have not been enabled for this "
        "object.",
        name);
    return nullptr;
}

// ---- What the body record holds --------------------------------------------------------

// A damping of the body (group A).
template <float PhysicsFixtureDef::*Field>
static bool GV_Damping(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    const CPhysicsBody* body = ReadableBody(instance, false);
    if (body == nullptr) return ReturnUndefined(out);
    Variable_ReturnFloat(out, body->fixture.*Field);
    return true;
}

template <float PhysicsFixtureDef::*Field>
static bool SV_Damping(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    CPhysicsBody* body = WritableBody(instance);
    float f = 0.0f;
    if (body == nullptr || !InstVar_Float(value, &f)) return false;
    body->fixture.*Field = f;
    return true;
}

// The body's type as the world makes it: dynamic with a density above 0, else kinematic
// when asked for, else static.
static bool IsDynamic(const CPhysicsBody& body) {
    return body.fixture.density > 0.0f;
}
static bool IsKinematic(const CPhysicsBody& body) {
    return !IsDynamic(body) && body.fixture.kinematic;
}
static bool IsSleeping(const CPhysicsBody& body) {
    return !body.fixture.awake;
}

// 1 when the body has the property, else 0 (group A).
template <bool (*Test)(const CPhysicsBody&)>
static bool GV_BodyFlag(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    const CPhysicsBody* body = ReadableBody(instance, false);
    if (body == nullptr) return ReturnUndefined(out);
    Variable_ReturnNumber(out, Test(*body) ? 1.0 : 0.0);
    return true;
}

// ---- What only the simulation holds ----------------------------------------------------

// Undefined for every instance: the value is the simulated body's (simulation not built).
static bool GV_Simulated(CInstance* self, int32_t, RValue* out) {
    return InstVar_Self(self) != nullptr && ReturnUndefined(out);
}

// A setter of the body alone (rotation, angular velocity, the flags): the body check, the
// number, then nothing to store it in (simulation not built).
static bool SV_SimulatedBody(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    double v = 0.0;
    if (instance == nullptr || WritableBody(instance) == nullptr) return false;
    InstVar_Number(value, &v);
    return false;
}

// A setter of position, velocity or speed: the room checks, the body check, the number,
// then nothing to store it in (simulation not built).
static bool SV_SimulatedInRoom(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    bool result = false;
    if (!RoomAllowsWrite(&result)) return result;
    double v = 0.0;
    if (WritableBody(instance) == nullptr) return false;
    InstVar_Number(value, &v);
    return false;
}

// ---- Contacts of the collision being reported ------------------------------------------

// Contact points of the reported collision that concern self: none is ever reported yet.
static bool GV_CollisionPoints(CInstance* self, int32_t, RValue* out) {
    if (InstVar_Self(self) == nullptr) return false;
    if (RoomWorld() == nullptr) return ReturnUndefined(out);
    Variable_ReturnNumber(out, 0.0);
    return true;
}

// The indexed contact variables; the index is used as given, so a negative one (the
// no-index marker included) is an error rather than slot 0.
enum ContactValue : int32_t { kContactX, kContactY, kNormalX, kNormalY };

static constexpr const char* kContactIndexError[] = {
    "Invalid index passed to phy_collision_x %d",
    "Invalid index passed to phy_collision_y %d",
    "Invalid index passed to phy_col_normal_x %d",
    "Invalid index passed to phy_col_normal_y %d",
};

template <ContactValue Which>
static bool GV_Contact(CInstance* self, int32_t index, RValue* out) {
    if (InstVar_Self(self) == nullptr) return false;
    if (g_CurrentRoom == nullptr) return ReturnUndefined(out);
    if (index < 0) {
        Runtime_Error(kContactIndexError[Which], index);
        return false;
    }
    // With a world, point index of a reported collision with self; none is reported yet.
    return ReturnUndefined(out);
}

// ---- The group ---------------------------------------------------------------------------

static constexpr InstanceVariableDef kPhysics[] = {
    {"phy_rotation", GV_Simulated, SV_SimulatedBody},
    {"phy_position_x", GV_Simulated, SV_SimulatedInRoom},
    {"phy_position_y", GV_Simulated, SV_SimulatedInRoom},
    {"phy_angular_velocity", GV_Simulated, SV_SimulatedBody},
    {"phy_linear_velocity_x", GV_Simulated, SV_SimulatedInRoom},
    {"phy_linear_velocity_y", GV_Simulated, SV_SimulatedInRoom},
    {"phy_speed_x", GV_Simulated, SV_SimulatedInRoom},
    {"phy_speed_y", GV_Simulated, SV_SimulatedInRoom},
    {"phy_angular_damping", GV_Damping<&PhysicsFixtureDef::angularDamping>,
     SV_Damping<&PhysicsFixtureDef::angularDamping>},
    {"phy_linear_damping", GV_Damping<&PhysicsFixtureDef::linearDamping>,
     SV_Damping<&PhysicsFixtureDef::linearDamping>},
    {"phy_bullet", GV_Simulated, SV_SimulatedBody},
    {"phy_fixed_rotation", GV_Simulated, SV_SimulatedBody},
    {"phy_active", GV_Simulated, SV_SimulatedBody},
    {"phy_mass", GV_Simulated, nullptr},
    {"phy_inertia", GV_Simulated, nullptr},
    {"phy_com_x", GV_Simulated, nullptr},
    {"phy_com_y", GV_Simulated, nullptr},
    {"phy_speed", GV_Simulated, nullptr},
    {"phy_dynamic", GV_BodyFlag<IsDynamic>, nullptr},
    {"phy_kinematic", GV_BodyFlag<IsKinematic>, nullptr},
    {"phy_sleeping", GV_BodyFlag<IsSleeping>, nullptr},
    {"phy_position_xprevious", GV_Simulated, nullptr},
    {"phy_position_yprevious", GV_Simulated, nullptr},
    {"phy_collision_points", GV_CollisionPoints, nullptr},
    {"phy_collision_x", GV_Contact<kContactX>, nullptr},
    {"phy_collision_y", GV_Contact<kContactY>, nullptr},
    {"phy_col_normal_x", GV_Contact<kNormalX>, nullptr},
    {"phy_col_normal_y", GV_Contact<kNormalY>, nullptr},
};

std::span<const InstanceVariableDef> InstanceVariables_Physics() {
    return kPhysics;
}
