// The physics variables of the instance group: the rigid body an instance has in its room's
// physics world, read and steered in the room's units (pixels, degrees, pixels per second or
// per step), and the contact points of the collision event being run.
#include <cmath>
#include <cstdint>
#include <span>

#include "code/script_error.h"
#include "code/value.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "physics/physics_checks.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "room/room_state.h"
#include "variable/instance_variables_internal.h"

namespace {

constexpr float kPi = 3.1415927f;

// ---- Requirements ----------------------------------------------------------------------

CPhysicsWorld* RoomWorld() {
    return PhysicsWorld_Current();
}

bool ReturnUndefined(RValue* out) {
    out->i64 = 0;
    out->kind = VALUE_UNDEFINED;
    return true;
}

float GameSpeed() {
    return static_cast<float>(PhysicsWorld_GameSpeed());
}

// The body a getter reads: self's, when self has one (and, with needsWorld, the current
// room has a world); else null.
const b2Body* ReadableBody(CInstance* instance, bool needsWorld) {
    if (instance->physicsBody == nullptr) return nullptr;
    if (needsWorld && RoomWorld() == nullptr) return nullptr;
    return instance->physicsBody->body;
}

// The room checks of the position, velocity and speed setters. True to go on; otherwise
// *result is the setter's result: true without a room (nothing to steer), false after the
// error for a room without a world.
bool RoomAllowsWrite(bool* result) {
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

// Self's physics record for a setter, or null after the error naming self's object.
CPhysicsObject* WritableRecord(CInstance* instance) {
    if (instance->physicsBody != nullptr) return instance->physicsBody;
    const char* name = instance->object != nullptr ? instance->object->GetName() : "<undefined>";
    Runtime_Error(
        "Can not set the physics property for object \"%s\", as physics have not been enabled for this "
        "object.",
        name);
    return nullptr;
}

// ---- Getters -----------------------------------------------------------------------------

// A value of the body alone (group A) or of the body in the room's world (group B).
template <bool NeedsWorld, double (*Read)(const b2Body&, const CPhysicsWorld*)>
bool GV_Body(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    const b2Body* body = ReadableBody(instance, NeedsWorld);
    if (body == nullptr) return ReturnUndefined(out);
    Variable_ReturnNumber(out, Read(*body, RoomWorld()));
    return true;
}

double Rotation(const b2Body& b, const CPhysicsWorld*) {
    return b.GetAngle() * 180.0f / kPi;
}
double AngularVelocity(const b2Body& b, const CPhysicsWorld*) {
    return b.GetAngularVelocity() * 180.0f / kPi;
}
double AngularDamping(const b2Body& b, const CPhysicsWorld*) {
    return b.GetAngularDamping();
}
double LinearDamping(const b2Body& b, const CPhysicsWorld*) {
    return b.GetLinearDamping();
}
double Mass(const b2Body& b, const CPhysicsWorld*) {
    return b.GetMass();
}
double Inertia(const b2Body& b, const CPhysicsWorld*) {
    // The library's inertia is already about the body origin (centre-of-mass inertia plus
    // mass times the squared distance of the centre).
    return b.GetInertia();
}
double Active(const b2Body& b, const CPhysicsWorld*) {
    return b.IsEnabled() ? 1.0 : 0.0;
}
double Bullet(const b2Body& b, const CPhysicsWorld*) {
    return b.IsBullet() ? 1.0 : 0.0;
}
double FixedRotation(const b2Body& b, const CPhysicsWorld*) {
    return b.IsFixedRotation() ? 1.0 : 0.0;
}
double Dynamic(const b2Body& b, const CPhysicsWorld*) {
    return b.GetType() == b2_dynamicBody ? 1.0 : 0.0;
}
double Kinematic(const b2Body& b, const CPhysicsWorld*) {
    return b.GetType() == b2_kinematicBody ? 1.0 : 0.0;
}
double Sleeping(const b2Body& b, const CPhysicsWorld*) {
    return b.IsAwake() ? 0.0 : 1.0;
}
double PositionX(const b2Body& b, const CPhysicsWorld* w) {
    return b.GetPosition().x / w->scale;
}
double PositionY(const b2Body& b, const CPhysicsWorld* w) {
    return b.GetPosition().y / w->scale;
}
double CentreX(const b2Body& b, const CPhysicsWorld* w) {
    return b.GetWorldCenter().x / w->scale;
}
double CentreY(const b2Body& b, const CPhysicsWorld* w) {
    return b.GetWorldCenter().y / w->scale;
}
double VelocityX(const b2Body& b, const CPhysicsWorld* w) {
    return b.GetLinearVelocity().x / w->scale;
}
double VelocityY(const b2Body& b, const CPhysicsWorld* w) {
    return b.GetLinearVelocity().y / w->scale;
}
float SpeedOf(float metresPerSecond, const CPhysicsWorld* w) {
    return metresPerSecond / w->scale / GameSpeed();
}
double SpeedX(const b2Body& b, const CPhysicsWorld* w) {
    return SpeedOf(b.GetLinearVelocity().x, w);
}
double SpeedY(const b2Body& b, const CPhysicsWorld* w) {
    return SpeedOf(b.GetLinearVelocity().y, w);
}
double Speed(const b2Body& b, const CPhysicsWorld* w) {
    const float sx = SpeedOf(b.GetLinearVelocity().x, w), sy = SpeedOf(b.GetLinearVelocity().y, w);
    return std::sqrt(sx * sx + sy * sy);
}
template <float CPhysicsObject::*Field>
double Previous(const b2Body& b, const CPhysicsWorld* w) {
    const CInstance* instance =
        reinterpret_cast<const CInstance*>(const_cast<b2Body&>(b).GetUserData().pointer);
    return instance->physicsBody->*Field / w->scale;
}

// ---- Setters -------------------------------------------------------------------------------

// A setter of the body alone: the body check, the number, then the change.
template <void (*Write)(CPhysicsObject*, float)>
bool SV_Body(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    CPhysicsObject* record = WritableRecord(instance);
    float v = 0.0f;
    if (record == nullptr || !InstVar_Float(value, &v)) return false;
    Write(record, v);
    return true;
}

// A setter of position, velocity or speed: the room checks, the body check, the number.
template <void (*Write)(CPhysicsObject*, float, const CPhysicsWorld*)>
bool SV_InRoom(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    bool result = false;
    if (!RoomAllowsWrite(&result)) return result;
    CPhysicsObject* record = WritableRecord(instance);
    float v = 0.0f;
    if (record == nullptr || !InstVar_Float(value, &v)) return false;
    Write(record, v, RoomWorld());
    return true;
}

// Rule H: more than 0.5 is true.
bool RuleH(float v) {
    return v > 0.5f;
}

void WriteRotation(CPhysicsObject* r, float v) {
    Instance_SetPhysicsRotation(r, v);
}
void WriteAngularVelocity(CPhysicsObject* r, float v) {
    Instance_SetPhysicsAngularVelocity(r, v);
}
// The library refuses a negative or non-finite damping; it keeps its value then.
void WriteAngularDamping(CPhysicsObject* r, float v) {
    if (std::isfinite(v) && v >= 0.0f) r->body->SetAngularDamping(v);
}
void WriteLinearDamping(CPhysicsObject* r, float v) {
    if (std::isfinite(v) && v >= 0.0f) r->body->SetLinearDamping(v);
}
void WriteBullet(CPhysicsObject* r, float v) {
    r->body->SetBullet(RuleH(v));
}
void WriteFixedRotation(CPhysicsObject* r, float v) {
    // Turning rotation back on computes the mass again; the library ends the process on a
    // mass it cannot centre, so the body then keeps its fixed rotation.
    if (!RuleH(v) && r->body->GetType() == b2_dynamicBody &&
        !Physics_MassOk(Physics_MassParts(r->body), false))
        return;
    r->body->SetFixedRotation(RuleH(v));
}
void WriteActive(CPhysicsObject* r, float v) {
    r->body->SetEnabled(RuleH(v));
}
void WritePositionX(CPhysicsObject* r, float v, const CPhysicsWorld* w) {
    Instance_SetPhysicsPosition(r, v * w->scale, r->body->GetPosition().y);
}
void WritePositionY(CPhysicsObject* r, float v, const CPhysicsWorld* w) {
    Instance_SetPhysicsPosition(r, r->body->GetPosition().x, v * w->scale);
}
void WriteVelocityX(CPhysicsObject* r, float v, const CPhysicsWorld* w) {
    Instance_SetPhysicsLinearVelocity(r, v * w->scale, r->body->GetLinearVelocity().y);
}
void WriteVelocityY(CPhysicsObject* r, float v, const CPhysicsWorld* w) {
    Instance_SetPhysicsLinearVelocity(r, r->body->GetLinearVelocity().x, v * w->scale);
}
void WriteSpeedX(CPhysicsObject* r, float v, const CPhysicsWorld* w) {
    Instance_SetPhysicsLinearVelocity(r, v * w->scale * GameSpeed(), r->body->GetLinearVelocity().y);
}
void WriteSpeedY(CPhysicsObject* r, float v, const CPhysicsWorld* w) {
    Instance_SetPhysicsLinearVelocity(r, r->body->GetLinearVelocity().x, v * w->scale * GameSpeed());
}

// ---- Contacts of the collision being reported ------------------------------------------

bool GV_CollisionPoints(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    if (g_CurrentRoom == nullptr || RoomWorld() == nullptr) return ReturnUndefined(out);
    Variable_ReturnNumber(out, RoomWorld()->GetContactPointCount(instance));
    return true;
}

// The indexed contact variables; the index is used as given, so a negative one (the
// no-index marker included) is an error rather than slot 0.
enum ContactValue : int32_t { kContactX, kContactY, kNormalX, kNormalY };

constexpr const char* kContactIndexError[] = {
    "Invalid index passed to phy_collision_x %d",
    "Invalid index passed to phy_collision_y %d",
    "Invalid index passed to phy_col_normal_x %d",
    "Invalid index passed to phy_col_normal_y %d",
};

template <ContactValue Which>
bool GV_Contact(CInstance* self, int32_t index, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    if (g_CurrentRoom == nullptr) return ReturnUndefined(out);
    if (index < 0) {
        Runtime_Error(kContactIndexError[Which], index);
        return false;
    }
    const CPhysicsWorld* world = RoomWorld();
    if (world == nullptr) return ReturnUndefined(out);
    float x = 0.0f, y = 0.0f;
    const bool found = Which == kContactX || Which == kContactY
                           ? world->GetContactPoint(instance, index, &x, &y)
                           : world->GetContactNormal(instance, index, &x, &y);
    if (!found) return ReturnUndefined(out);
    Variable_ReturnNumber(out, Which == kContactX || Which == kNormalX ? x : y);
    return true;
}

}  // namespace

// ---- The group ---------------------------------------------------------------------------

constexpr InstanceVariableDef kPhysics[] = {
    {"phy_rotation", GV_Body<false, Rotation>, SV_Body<WriteRotation>},
    {"phy_position_x", GV_Body<true, PositionX>, SV_InRoom<WritePositionX>},
    {"phy_position_y", GV_Body<true, PositionY>, SV_InRoom<WritePositionY>},
    {"phy_angular_velocity", GV_Body<false, AngularVelocity>, SV_Body<WriteAngularVelocity>},
    {"phy_linear_velocity_x", GV_Body<true, VelocityX>, SV_InRoom<WriteVelocityX>},
    {"phy_linear_velocity_y", GV_Body<true, VelocityY>, SV_InRoom<WriteVelocityY>},
    {"phy_speed_x", GV_Body<true, SpeedX>, SV_InRoom<WriteSpeedX>},
    {"phy_speed_y", GV_Body<true, SpeedY>, SV_InRoom<WriteSpeedY>},
    {"phy_angular_damping", GV_Body<false, AngularDamping>, SV_Body<WriteAngularDamping>},
    {"phy_linear_damping", GV_Body<false, LinearDamping>, SV_Body<WriteLinearDamping>},
    {"phy_bullet", GV_Body<false, Bullet>, SV_Body<WriteBullet>},
    {"phy_fixed_rotation", GV_Body<false, FixedRotation>, SV_Body<WriteFixedRotation>},
    {"phy_active", GV_Body<false, Active>, SV_Body<WriteActive>},
    {"phy_mass", GV_Body<false, Mass>, nullptr},
    {"phy_inertia", GV_Body<false, Inertia>, nullptr},
    {"phy_com_x", GV_Body<true, CentreX>, nullptr},
    {"phy_com_y", GV_Body<true, CentreY>, nullptr},
    {"phy_speed", GV_Body<true, Speed>, nullptr},
    {"phy_dynamic", GV_Body<false, Dynamic>, nullptr},
    {"phy_kinematic", GV_Body<false, Kinematic>, nullptr},
    {"phy_sleeping", GV_Body<false, Sleeping>, nullptr},
    {"phy_position_xprevious", GV_Body<true, Previous<&CPhysicsObject::previousX>>, nullptr},
    {"phy_position_yprevious", GV_Body<true, Previous<&CPhysicsObject::previousY>>, nullptr},
    {"phy_collision_points", GV_CollisionPoints, nullptr},
    {"phy_collision_x", GV_Contact<kContactX>, nullptr},
    {"phy_collision_y", GV_Contact<kContactY>, nullptr},
    {"phy_col_normal_x", GV_Contact<kNormalX>, nullptr},
    {"phy_col_normal_y", GV_Contact<kNormalY>, nullptr},
};

std::span<const InstanceVariableDef> InstanceVariables_Physics() {
    return kPhysics;
}
