// Body built-ins acting on the calling instance: fixtures, materials, mass, forces and
// impulses, the overlap test and the instance's debug drawing.
#include <cmath>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "physics/physics_builtins_internal.h"
#include "physics/physics_checks.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_world.h"

namespace {

// Script calls that work on the physics body already bound to the calling instance, or to
// instances a target value selects. A handler reads its arguments, fetches the record or world
// through a lookup that raises its own message, and passes the values through Physics_CheckValues
// before the library sees them. Positions arrive in room units and are multiplied by the world's
// scale, while forces, impulses and torques go through unscaled. Fixtures are addressed by the ids
// in the record's map, so the material calls share one lookup. The table at the end pairs script
// names with handlers.
constexpr float kPi = 3.1415927f;

// self's record and the world, or false after the message (record first).
bool RecordAndWorld(QBObjectBase* self, CPhysicsObject** record, CPhysicsWorld** world) {
    *record = Physics_RecordOrError(self);
    // Stopping here leaves world unset and keeps a missing body to a single message.
    if (*record == nullptr) return false;
    *world = Physics_WorldOrError();
    return *world != nullptr;
}

// Uses find, so an unknown id gives null and adds no entry to the map. The callers turn that null
// into their own default result.
b2Fixture* FixtureOf(const CPhysicsObject* record, int32_t id) {
    const auto it = record->fixtures.find(id);
    return it == record->fixtures.end() ? nullptr : it->second;
}

// The result starts at -1 and stays so when no selected instance has a body. Otherwise each one
// with a body overwrites it with 1 or 0, so with several targets the last one decides.
void RemoveFixture(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    const int32_t target = Arg_GetInt32(args, 0), id = Arg_GetInt32(args, 1);
    if (PhysicsWorld_Current() == nullptr) {
        Runtime_ErrorText(kPhysicsCannotBind);
        return;
    }
    Physics_ForEachTarget(target, self, other, [&](CInstance* instance) {
        if (instance->physicsBody != nullptr)
            Value_SetReal(result, instance->physicsBody->RemoveFixture(id) ? 1 : 0);
    });
}

// The library getter is a template argument, so friction, density and restitution share this code.
// The result is -1 without a body and 0 for an unknown fixture id.
template <float (b2Fixture::*Read)() const>
void GetMaterial(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    const int32_t id = Arg_GetInt32(args, 0);
    const CPhysicsObject* record = Physics_RecordOrError(self);
    if (record == nullptr) return;
    const b2Fixture* fixture = FixtureOf(record, id);
    Value_SetReal(result, fixture != nullptr ? (fixture->*Read)() : 0.0);
}

// The library refuses negative densities and frictions: they count as 0.
float NonNegative(float v) {
    return v > 0.0f ? v : 0.0f;
}

// Tries the new density on a copy of the body's mass parts before touching the fixture. An unknown
// id changes nothing but still gives 0, whereas a refused value or mass returns before the result
// is written.
void SetDensity(PHYSICS_ARGS) {
    const int32_t id = Arg_GetInt32(args, 0);
    const float density = Arg_GetFloat(args, 1);
    const CPhysicsObject* record = Physics_RecordOrError(self);
    if (record == nullptr || !Physics_CheckValues({density})) return;
    if (b2Fixture* fixture = FixtureOf(record, id)) {
        // Parts are matched to the fixture by shape pointer, so the other parts keep their
        // densities in the trial.
        std::vector<PhysicsMassPart> parts = Physics_MassParts(record->body);
        for (PhysicsMassPart& part : parts)
            if (part.shape == fixture->GetShape()) part.density = NonNegative(density);
        // The library ends the process on a mass it cannot centre: the density stays then.
        if (record->body->GetType() == b2_dynamicBody &&
            !Physics_MassOk(parts, record->body->IsFixedRotation()))
            return;
        fixture->SetDensity(NonNegative(density));
        // Changing a fixture's density does not change the body's mass by itself. This recomputes
        // mass, centre and inertia from the fixtures, which also replaces anything set earlier
        // through MassProperties.
        record->body->ResetMassData();
    }
    Value_SetReal(result, 0.0);
}

// Contacts that already exist keep the friction they were made with; the new value counts for
// later ones.
void SetFriction(b2Fixture* fixture, float friction) {
    fixture->SetFriction(NonNegative(friction));
}
void SetRestitution(b2Fixture* fixture, float restitution) {
    fixture->SetRestitution(restitution);
}

// A material setter of fixture argument 0 to the value of argument 1; result 0.
template <void (*Apply)(b2Fixture*, float)>
void SetMaterial(PHYSICS_ARGS) {
    const int32_t id = Arg_GetInt32(args, 0);
    const float value = Arg_GetFloat(args, 1);
    const CPhysicsObject* record = Physics_RecordOrError(self);
    if (record == nullptr || !Physics_CheckValues({value})) return;
    if (b2Fixture* fixture = FixtureOf(record, id)) Apply(fixture, value);
    Value_SetReal(result, 0.0);
}

// Sets mass and centre while keeping the body's resistance to turning about its centre of mass.
void MassProperties(PHYSICS_ARGS) {
    const float mass = Arg_GetFloat(args, 0), cx = Arg_GetFloat(args, 1), cy = Arg_GetFloat(args, 2);
    CPhysicsObject* record = nullptr;
    CPhysicsWorld* world = nullptr;
    if (!RecordAndWorld(self, &record, &world) ||
        !Physics_CheckValues({mass, cx * world->scale, cy * world->scale}))
        return;
    b2Body* body = record->body;
    b2MassData data;
    data.mass = mass;
    data.center = b2Vec2(cx * world->scale, cy * world->scale);
    // The inertia about the centre of mass stays; the library takes it about the origin, with
    // a mass of 1 in place of one that is not positive.
    const b2Vec2 oldCentre = body->GetLocalCenter();
    // GetInertia is about the body's origin, so the share due to the offset centre is taken off.
    // With inertia 5, mass 2 and centre (1, 0) this leaves 3.
    const float centroidal = body->GetInertia() - body->GetMass() * b2Dot(oldCentre, oldCentre);
    const float effectiveMass = data.mass > 0.0f ? data.mass : 1.0f;
    const float arm = effectiveMass * b2Dot(data.center, data.center);
    // The new offset is added back: for mass 4 and centre (0.5, 0) the arm is 1, so 3 becomes 4.
    // An inertia of 0, as with fixed rotation, stays 0. A small inertia beside a huge arm can
    // vanish in float rounding, which the next test catches.
    data.I = centroidal > 0.0f ? centroidal + arm : 0.0f;
    // It refuses an inertia that comes back to 0 or below once the arm is taken off again.
    if (!(data.I - arm > 0.0f)) data.I = 0.0f;
    body->SetMassData(&data);
}

enum class Frame { World, Local };

// One handler for four built-ins. Frame says whether point and vector are given in room or body
// axes, and Impulse picks an immediate velocity change over a force that acts during the next
// step.
template <Frame F, bool Impulse>
void Push(PHYSICS_ARGS) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const float fx = Arg_GetFloat(args, 2), fy = Arg_GetFloat(args, 3);
    CPhysicsObject* record = nullptr;
    CPhysicsWorld* world = nullptr;
    if (!RecordAndWorld(self, &record, &world) ||
        !Physics_CheckValues({x * world->scale, y * world->scale, fx, fy}))
        return;
    b2Body* body = record->body;
    b2Vec2 point(x * world->scale, y * world->scale);
    b2Vec2 vector(fx, fy);
    // The library wants world coordinates. The point is rotated and moved with the body, but the
    // vector is only rotated, since a direction has no position.
    if (F == Frame::Local) {
        point = body->GetWorldPoint(point);
        vector = body->GetWorldVector(vector);
    }
    if (Impulse)
        body->ApplyLinearImpulse(vector, point, true);
    else
        body->ApplyForce(vector, point, true);
}

// The impulse is not scaled, yet the call still needs a current world and reports its absence;
// Torque asks only for the body.
void AngularImpulse(PHYSICS_ARGS) {
    const float impulse = Arg_GetFloat(args, 0);
    CPhysicsObject* record = nullptr;
    CPhysicsWorld* world = nullptr;
    if (RecordAndWorld(self, &record, &world) && Physics_CheckValues({impulse}))
        record->body->ApplyAngularImpulse(impulse, true);
}

void Torque(PHYSICS_ARGS) {
    const float torque = Arg_GetFloat(args, 0);
    CPhysicsObject* record = Physics_RecordOrError(self);
    if (record != nullptr && Physics_CheckValues({torque})) record->body->ApplyTorque(torque, true);
}

// Whether any child of a overlaps any child of b at the two transforms.
bool Overlaps(const b2Shape* a, const b2Transform& xa, const b2Shape* b, const b2Transform& xb) {
    // A chain shape has one child per edge and the library tests one child pair at a time, so both
    // counts are walked.
    for (int32 i = 0; i < a->GetChildCount(); ++i)
        for (int32 j = 0; j < b->GetChildCount(); ++j)
            if (b2TestOverlap(a, i, b, j, xa, xb)) return true;
    return false;
}

void TestOverlap(PHYSICS_ARGS) {
    Value_SetReal(result, 0.0);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), angle = Arg_GetFloat(args, 2);
    int32_t target = Arg_GetInt32(args, 3);
    CPhysicsObject* record = nullptr;
    CPhysicsWorld* world = nullptr;
    if (!RecordAndWorld(self, &record, &world) ||
        !Physics_CheckValues({x * world->scale, y * world->scale, angle * kPi / 180.0f}))
        return;
    // -1 becomes the id of the record's own instance, so the body is tested against its own
    // present position.
    if (target == -1) target = record->instance->id;
    const b2Transform place(b2Vec2(x * world->scale, y * world->scale), b2Rot(angle * kPi / 180.0f));
    bool hit = false;
    Physics_ForEachTarget(target, self, other, [&](CInstance* instance) {
        const CPhysicsObject* theirs = instance->physicsBody;
        // The visitor cannot end the walk, so after the first hit the remaining instances are
        // passed over here.
        if (hit || theirs == nullptr) return;
        const b2Transform& at = theirs->body->GetTransform();
        for (const b2Fixture* mine = record->body->GetFixtureList(); mine != nullptr && !hit;
             mine = mine->GetNext())
            for (const b2Fixture* f = theirs->body->GetFixtureList(); f != nullptr && !hit; f = f->GetNext())
                hit = Overlaps(mine->GetShape(), place, f->GetShape(), at);
    });
    Value_SetReal(result, hit ? 1.0 : 0.0);
}

// Needs a world but does not ask for a body record, so no missing-body message is raised here.
void DrawDebug(PHYSICS_ARGS) {
    if (CPhysicsWorld* world = Physics_WorldOrError())
        PhysicsDebug_DrawInstance(world, Physics_SelfInstance(self));
}

// The Push rows differ only in their template arguments; swapping one silently changes the frame
// or turns a force into an impulse.
constexpr BuiltinRow kRows[] = {
    {"physics_apply_force", Push<Frame::World, false>, 4},
    {"physics_apply_impulse", Push<Frame::World, true>, 4},
    {"physics_apply_angular_impulse", AngularImpulse, 1},
    {"physics_apply_local_force", Push<Frame::Local, false>, 4},
    {"physics_apply_local_impulse", Push<Frame::Local, true>, 4},
    {"physics_apply_torque", Torque, 1},
    {"physics_mass_properties", MassProperties, 4},
    {"physics_draw_debug", DrawDebug, 0},
    {"physics_test_overlap", TestOverlap, 4},
    {"physics_remove_fixture", RemoveFixture, 2},
    {"physics_get_friction", GetMaterial<&b2Fixture::GetFriction>, 1},
    {"physics_get_density", GetMaterial<&b2Fixture::GetDensity>, 1},
    {"physics_get_restitution", GetMaterial<&b2Fixture::GetRestitution>, 1},
    {"physics_set_friction", SetMaterial<SetFriction>, 2},
    {"physics_set_density", SetDensity, 2},
    {"physics_set_restitution", SetMaterial<SetRestitution>, 2},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const BuiltinRow> PhysicsBody_Rows() {
    return kRows;
}
