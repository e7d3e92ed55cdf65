// Fixture-definition built-ins: making, configuring, shaping and binding definitions.
#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "physics/physics_builtins_internal.h"
#include "physics/physics_checks.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"

namespace {

// The definition of argument 0, or null after the message.
CPhysicsFixture* Fixture(RValue* args) {
    return Physics_FixtureOrError(Arg_GetInt32(args, 0));
}

// The definition and the world whose scale a shape needs; false after a message.
bool FixtureAndScale(RValue* args, CPhysicsFixture** fixture, float* scale) {
    *fixture = Fixture(args);
    // The definition is looked up before the world, so a bad id is reported even in a room without
    // physics, and only one message appears.
    if (*fixture == nullptr) return false;
    const CPhysicsWorld* world = Physics_WorldOrError();
    if (world == nullptr) return false;
    *scale = world->scale;
    // On true both outputs are set. On false a message has already been raised, so callers just
    // return.
    return true;
}

// Shared by the circle, box and edge handlers; CurrentBuiltinName puts the called built-in's name
// in the text.
void ShapeRefused() {
    Runtime_Error("%s: the shape's sizes must be positive finite numbers", CurrentBuiltinName);
}

void Create(PHYSICS_ARGS) {
    Value_SetReal(result, PhysicsFixture_Create()->id);
}

// The id is passed on without a lookup, so this handler raises no message of its own for an
// unknown one.
void Delete(PHYSICS_ARGS) {
    PhysicsFixture_Delete(Arg_GetInt32(args, 0));
}

// Turns a small function into a full handler. Apply runs only with a definition that was found, so
// the functions below need no null test and read their own arguments from index 1.
template <void (*Apply)(CPhysicsFixture*, RValue*)>
void Setter(PHYSICS_ARGS) {
    if (CPhysicsFixture* fixture = Fixture(args)) Apply(fixture, args);
}

void SetDensity(CPhysicsFixture* f, RValue* args) {
    f->def.density = Arg_GetFloat(args, 1);
}
void SetRestitution(CPhysicsFixture* f, RValue* args) {
    f->def.restitution = Arg_GetFloat(args, 1);
}
// Negative friction is stored as 0: -0.5 becomes 0, while 0.3 is kept.
void SetFriction(CPhysicsFixture* f, RValue* args) {
    const float friction = Arg_GetFloat(args, 1);
    f->def.friction = friction < 0.0f ? 0.0f : friction;
}
// The library's group index is 16 bits wide and its sign matters: fixtures sharing a positive
// group always collide, those sharing a negative one never do, and 0 leaves it to the category
// filter. Values outside -32768 to 32767 wrap, so 40000 becomes -25536.
void SetCollisionGroup(CPhysicsFixture* f, RValue* args) {
    f->def.filter.groupIndex = static_cast<int16>(Arg_GetInt32(args, 1));
}
void SetSensor(CPhysicsFixture* f, RValue* args) {
    f->def.isSensor = Arg_GetBool(args, 1);
}
// Damping, like the awake and kinematic flags, belongs to a body in the library rather than to a
// fixture, so it is kept beside def and not in it.
void SetLinearDamping(CPhysicsFixture* f, RValue* args) {
    f->linearDamping = Arg_GetFloat(args, 1);
}
void SetAngularDamping(CPhysicsFixture* f, RValue* args) {
    f->angularDamping = Arg_GetFloat(args, 1);
}
void SetAwake(CPhysicsFixture* f, RValue* args) {
    f->awake = Arg_GetBool(args, 1);
}
// Takes no value and only switches the flag on; no built-in in this table switches it off again.
void SetKinematic(CPhysicsFixture* f, RValue*) {
    f->kinematic = true;
}
// Choosing a polygon or chain involves no lengths, so these two go through Setter and work without
// a world. Lengths come in later through AddPoint, which does need one.
void SetPolygon(CPhysicsFixture* f, RValue*) {
    f->SetPolygon();
}
void SetChain(CPhysicsFixture* f, RValue* args) {
    f->SetChain(Arg_GetBool(args, 1));
}

// The && order matters: the shape is tried only once definition and scale are known, and
// ShapeRefused speaks only for a refused size, not for a failed lookup. With a scale of 0.1 a
// radius of 32 is stored as 3.2.
void SetCircle(PHYSICS_ARGS) {
    CPhysicsFixture* fixture = nullptr;
    float scale = 0.0f;
    const float radius = Arg_GetFloat(args, 1);
    if (FixtureAndScale(args, &fixture, &scale) && !fixture->SetCircle(radius * scale)) ShapeRefused();
}

void SetBox(PHYSICS_ARGS) {
    CPhysicsFixture* fixture = nullptr;
    float scale = 0.0f;
    const float hw = Arg_GetFloat(args, 1), hh = Arg_GetFloat(args, 2);
    if (FixtureAndScale(args, &fixture, &scale) && !fixture->SetBox(hw * scale, hh * scale)) ShapeRefused();
}

// Both end points are scaled from room units, like the sizes of the other shapes.
void SetEdge(PHYSICS_ARGS) {
    CPhysicsFixture* fixture = nullptr;
    float scale = 0.0f;
    const b2Vec2 a(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
    const b2Vec2 b(Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
    if (FixtureAndScale(args, &fixture, &scale) && !fixture->SetEdge(scale * a, scale * b)) ShapeRefused();
}

void AddPoint(PHYSICS_ARGS) {
    CPhysicsFixture* fixture = nullptr;
    float scale = 0.0f;
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    // The lookup has already reported its failure, so leaving here avoids adding the polygon
    // message to it.
    if (!FixtureAndScale(args, &fixture, &scale)) return;
    if (!fixture->AddPoint(x * scale, y * scale))
        Runtime_ErrorText(
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// Binds the definition to every instance target selects; the last fixture id, -1 for none.
int32_t BindFixture(int32_t id, int32_t target, float xOffset, float yOffset, QBObjectBase* self,
                    QBObjectBase* other) {
    CPhysicsFixture* fixture = Physics_FixtureOrError(id);
    if (fixture == nullptr) return -1;
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (world == nullptr) {
        Runtime_ErrorText(kPhysicsCannotBind);
        return -1;
    }
    // Offsets are checked before the loop, so a bad value stops the call before the first instance
    // is bound.
    if (!Physics_CheckValues({xOffset, yOffset})) return -1;
    int32_t last = -1;
    // Each match overwrites the id: if three instances yield 4, 5 and 6, the script gets 6. With
    // no match it stays -1.
    Physics_ForEachTarget(target, self, other, [&](CInstance* instance) {
        last = world->CreateBodyForInstance(fixture, instance, xOffset, yOffset, false);
    });
    return last;
}

// The same binding as BindExt, with both offsets at 0.
void Bind(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    const int32_t id = Arg_GetInt32(args, 0), target = Arg_GetInt32(args, 1);
    Value_SetReal(result, BindFixture(id, target, 0.0f, 0.0f, self, other));
}

void BindExt(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    const int32_t id = Arg_GetInt32(args, 0), target = Arg_GetInt32(args, 1);
    const float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3);
    Value_SetReal(result, BindFixture(id, target, x, y, self, other));
}

// The number in each row is one more than the highest argument index its handler reads, or 0 for
// none. Keep the two in step when a handler changes.
constexpr BuiltinRow kRows[] = {
    {"physics_fixture_create", Create, 0},
    {"physics_fixture_set_kinematic", Setter<SetKinematic>, 1},
    {"physics_fixture_set_awake", Setter<SetAwake>, 2},
    {"physics_fixture_set_density", Setter<SetDensity>, 2},
    {"physics_fixture_set_restitution", Setter<SetRestitution>, 2},
    {"physics_fixture_set_friction", Setter<SetFriction>, 2},
    {"physics_fixture_set_collision_group", Setter<SetCollisionGroup>, 2},
    {"physics_fixture_set_sensor", Setter<SetSensor>, 2},
    {"physics_fixture_set_linear_damping", Setter<SetLinearDamping>, 2},
    {"physics_fixture_set_angular_damping", Setter<SetAngularDamping>, 2},
    {"physics_fixture_set_circle_shape", SetCircle, 2},
    {"physics_fixture_set_box_shape", SetBox, 3},
    {"physics_fixture_set_edge_shape", SetEdge, 5},
    {"physics_fixture_set_polygon_shape", Setter<SetPolygon>, 1},
    {"physics_fixture_set_chain_shape", Setter<SetChain>, 2},
    {"physics_fixture_add_point", AddPoint, 3},
    {"physics_fixture_bind", Bind, 2},
    {"physics_fixture_bind_ext", BindExt, 4},
    {"physics_fixture_delete", Delete, 1},
};

}  // namespace

// The span points at static storage and needs no copy.
std::span<const BuiltinRow> PhysicsFixture_Rows() {
    return kRows;
}
