// Liquid-particle built-ins: single particles and regions, the system's parameters, groups
// built across several calls, group read-outs, data read into buffers, and drawing. Each
// first needs the current room's world and raises its own message without one.
#include <algorithm>
#include <cmath>
#include <string>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "physics/physics_builtins_internal.h"
#include "physics/physics_checks.h"
#include "physics/physics_particle_draw.h"
#include "physics/physics_world.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

namespace {

// Scripts give and read angles in degrees, while groups hold radians. Every conversion here
// multiplies by this over 180, or by 180 over this.
constexpr float kPi = 3.14159265358979f;

// The world, or null after "<name>() The current room does not have a physics world
// representation".
CPhysicsWorld* WorldFor(const char* messageName) {
    // The name is message text only, and some callers pass one that differs from their name in
    // kRows, as GetMaxCount does with physics_particle_max_count. Handlers test the returned
    // pointer and leave without touching anything when it is null.
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (world == nullptr) Runtime_ErrorText((std::string(messageName) + "() " + kPhysicsNoWorld).c_str());
    return world;
}

// Unpacks a colour whose lowest byte is red, then green, then blue; bits 24 and up are ignored.
// For example 0x0080FF gives r 255, g 128 and b 0, and an alpha of 0.5 becomes 127.5 and is stored
// as 127.
ParticleColour ColourOf(uint32_t colour, double alpha) {
    ParticleColour c;
    c.r = static_cast<uint8_t>(colour & 0xFF);
    c.g = static_cast<uint8_t>((colour >> 8) & 0xFF);
    c.b = static_cast<uint8_t>((colour >> 16) & 0xFF);
    // Truncated; out-of-range alphas are held at the ends.
    const double a = std::isfinite(alpha) ? std::clamp(alpha * 255.0, 0.0, 255.0) : 0.0;
    // The cast needs a value already within 0 to 255, because converting a NaN or an out-of-range
    // double to an integer is undefined. NaN and both infinities were turned into 0 above, so an
    // infinite alpha is fully transparent instead of held at 255.
    c.a = static_cast<uint8_t>(a);
    return c;
}

// ---- Single particles and regions -----------------------------------------------------

void Create(PHYSICS_ARGS) {
    // The failure result is stored first, so a missing world and a rejected value both return -1
    // without setting it again.
    Value_SetReal(result, -1.0);
    CPhysicsWorld* world = WorldFor("physics_particle_create");
    if (world == nullptr) return;
    // Room lengths become metres by multiplying with the scale, and velocities are scaled the same
    // way. With a scale of 0.1, an x of 200 is stored as 20.
    const float s = world->scale;
    ParticleDef def;
    def.flags = Arg_GetUInt32(args, 0);
    def.position = b2Vec2(Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s);
    def.velocity = b2Vec2(Arg_GetFloat(args, 3) * s, Arg_GetFloat(args, 4) * s);
    def.colour = ColourOf(Arg_GetUInt32(args, 5), Arg_GetReal(args, 6));
    def.userData = Arg_GetNumber(args, 7);
    // The check sees the scaled numbers, so its limit is in metres: with a scale of 0.1 a room
    // coordinate may reach 1.0e8. Colour and alpha need no check here, as ColourOf brings them
    // into range itself.
    if (!Physics_CheckValues({def.position.x, def.position.y, def.velocity.x, def.velocity.y})) return;
    Value_SetReal(result, world->particles.CreateParticle(def));
}

void Delete(PHYSICS_ARGS) {
    if (CPhysicsWorld* world = WorldFor("physics_particle_delete"))
        world->particles.DestroyParticle(Arg_GetInt32(args, 0));
}

// Centre and radius are scaled to metres before the check, and a bad value deletes nothing.
void DeleteRegionCircle(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_delete_region_circle");
    if (world == nullptr) return;
    const float s = world->scale;
    const b2Vec2 at(Arg_GetFloat(args, 0) * s, Arg_GetFloat(args, 1) * s);
    const float radius = Arg_GetFloat(args, 2) * s;
    if (!Physics_CheckValues({at.x, at.y, radius})) return;
    // The centre is already in world coordinates, so the transform is the identity; putting the
    // position there as well would apply it twice.
    world->particles.DestroyParticlesInShape(ParticleShape::Circle(at, radius), b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void DeleteRegionBox(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_delete_region_box");
    if (world == nullptr) return;
    const float s = world->scale;
    const b2Vec2 at(Arg_GetFloat(args, 0) * s, Arg_GetFloat(args, 1) * s);
    // The two sizes are scaled but not halved, so the script must give them in the form
    // ParticleShape::Box takes.
    const float hw = Arg_GetFloat(args, 2) * s, hh = Arg_GetFloat(args, 3) * s;
    if (!Physics_CheckValues({at.x, at.y, hw, hh})) return;
    world->particles.DestroyParticlesInShape(ParticleShape::Box(at, hw, hh), b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void DeleteRegionPoly(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_delete_region_poly");
    if (world == nullptr) return;
    // The argument is the id of a list holding x and y in turn. A missing or empty list ends the
    // call with nothing deleted.
    CDS_List* list = DsList_Get(Arg_GetInt32(args, 0));
    if (list == nullptr || list->Empty()) return;
    ParticleShape shape = ParticleShape::Polygon();
    // Reads whole pairs only and stops at the shape's point limit, so later points are ignored. A
    // list of 7 values gives three points, from indices 0, 2 and 4, and the last value is left out
    // because i + 1 would be 7.
    for (int32_t i = 0; i + 1 < list->GetCount() && shape.PointCount() < ParticleShape::kMaxPoints; i += 2) {
        const b2Vec2 p(static_cast<float>(Value_AsReal(list->GetValue(i))) * world->scale,
                       static_cast<float>(Value_AsReal(list->GetValue(i + 1))) * world->scale);
        // One bad coordinate abandons the whole call. The shape is still local at this stage, so
        // no particle has been touched.
        if (!Physics_CheckValues({p.x, p.y})) return;
        shape.AddPoint(p);
    }
    // The polygon must be finished after its last point and before it is used, as GroupEnd also
    // does.
    shape.Finish();
    world->particles.DestroyParticlesInShape(shape, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void SetFlags(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_set_flags");
    if (world == nullptr) return;
    const int32_t index = Arg_GetInt32(args, 0);
    // An index outside 0 to Count() - 1 is ignored without a message.
    if (index >= 0 && index < world->particles.Count()) world->particles.SetFlags(index, Arg_GetUInt32(args, 1));
}

// Gives new flags to each particle whose user data matches the category, or to all of them when
// the category is 0. This is a walk over the whole system, so its cost grows with the particle
// count.
void SetCategoryFlags(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_set_category_flags");
    if (world == nullptr) return;
    // The test for 0 uses all 64 bits, but the match compares only the low 32. A category of
    // 4294967301 therefore matches user data 5, while 4294967296 is not taken as 0 and matches
    // only particles whose low 32 bits are 0.
    const int64_t category = Arg_GetNumber(args, 0);
    const uint32_t flags = Arg_GetUInt32(args, 1);
    CParticleSystem& p = world->particles;
    for (int32_t i = 0; i < p.Count(); ++i)
        if (category == 0 || static_cast<int32_t>(p.UserData(i)) == static_cast<int32_t>(category))
            p.SetFlags(i, flags);
}

void Count(PHYSICS_ARGS) {
    // A result of -1 means there is no world, which a script can tell apart from an empty system's
    // 0.
    Value_SetReal(result, -1.0);
    if (CPhysicsWorld* world = WorldFor("physics_particle_count")) Value_SetReal(result, world->particles.Count());
}

// ---- System parameters ----------------------------------------------------------------

void GetMaxCount(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    if (CPhysicsWorld* w = WorldFor("physics_particle_max_count")) Value_SetReal(result, w->particles.MaxCount());
}
void GetRadius(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    // The radius is a length, so it is divided by the scale that SetRadius multiplied in: with a
    // scale of 0.1, a radius of 5 is held as 0.5 and reads back as 5. Density, damping and gravity
    // scale pass through unscaled in both directions.
    if (CPhysicsWorld* w = WorldFor("physics_particle_radius"))
        Value_SetReal(result, w->particles.Radius() / w->scale);
}
void GetDensity(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    if (CPhysicsWorld* w = WorldFor("physics_particle_density")) Value_SetReal(result, w->particles.Density());
}
void GetDamping(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    if (CPhysicsWorld* w = WorldFor("physics_particle_damping")) Value_SetReal(result, w->particles.Damping());
}
void GetGravityScale(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    if (CPhysicsWorld* w = WorldFor("physics_particle_gravity_scale"))
        Value_SetReal(result, w->particles.GravityScale());
}
void SetMaxCount(PHYSICS_ARGS) {
    // The count is an integer, so it cannot be NaN or infinite and skips the check the float
    // setters make.
    if (CPhysicsWorld* w = WorldFor("physics_particle_set_max_count")) w->particles.SetMaxCount(Arg_GetInt32(args, 0));
}
void SetRadius(PHYSICS_ARGS) {
    CPhysicsWorld* w = WorldFor("physics_particle_set_radius");
    if (w == nullptr) return;
    const float radius = Arg_GetFloat(args, 0) * w->scale;
    // The scaled radius is what gets checked, and on failure the system keeps its old one.
    if (Physics_CheckValues({radius})) w->particles.SetRadius(radius);
}
void SetDensity(PHYSICS_ARGS) {
    CPhysicsWorld* w = WorldFor("physics_particle_set_density");
    if (w == nullptr) return;
    const float density = Arg_GetFloat(args, 0);
    if (Physics_CheckValues({density})) w->particles.SetDensity(density);
}
void SetDamping(PHYSICS_ARGS) {
    CPhysicsWorld* w = WorldFor("physics_particle_set_damping");
    if (w == nullptr) return;
    const float damping = Arg_GetFloat(args, 0);
    if (Physics_CheckValues({damping})) w->particles.SetDamping(damping);
}
void SetGravityScale(PHYSICS_ARGS) {
    CPhysicsWorld* w = WorldFor("physics_particle_set_gravity_scale");
    if (w == nullptr) return;
    const float scale = Arg_GetFloat(args, 0);
    if (Physics_CheckValues({scale})) w->particles.SetGravityScale(scale);
}

// ---- Building a group -----------------------------------------------------------------

void GroupBegin(PHYSICS_ARGS) {
    // First step of building a group: it stores the definition that GroupEnd will use. The shape
    // is set by separate calls and is left alone here, so begin and the shape calls may come in
    // either order before the end.
    CPhysicsWorld* world = WorldFor("physics_particle_group_begin");
    if (world == nullptr) return;
    const float s = world->scale;
    ParticleGroupDef def;
    def.flags = Arg_GetUInt32(args, 0);
    def.groupFlags = Arg_GetUInt32(args, 1);
    def.position = b2Vec2(Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s);
    // Degrees become radians with the sign turned, so 90 is stored as about -1.571. The angular
    // velocity below is converted without the turn.
    def.angle = -Arg_GetFloat(args, 4) * kPi / 180.0f;
    def.linearVelocity = b2Vec2(Arg_GetFloat(args, 5) * s, Arg_GetFloat(args, 6) * s);
    def.angularVelocity = Arg_GetFloat(args, 7) * kPi / 180.0f;
    def.colour = ColourOf(Arg_GetUInt32(args, 8), Arg_GetReal(args, 9));
    def.strength = Arg_GetFloat(args, 10);
    def.userData = Arg_GetNumber(args, 11);
    // The definition is filled in a local and copied to the world only after all the numbers pass.
    // A rejected call leaves the previous definition whole instead of half replaced.
    if (!Physics_CheckValues({def.position.x, def.position.y, def.angle, def.linearVelocity.x, def.linearVelocity.y,
                              def.angularVelocity, def.strength}))
        return;
    world->groupDef = def;
}

void GroupCircle(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_circle");
    if (world == nullptr) return;
    // The sign is dropped, so a radius of -5 builds the same circle as 5.
    const float radius = std::fabs(Arg_GetFloat(args, 0) * world->scale);
    if (!Physics_CheckValues({radius})) return;
    // Centred on the origin because the group's place comes from the definition. Assigning frees
    // any shape set earlier, so the last shape call before GroupEnd decides the group's form.
    world->groupShape = std::make_unique<ParticleShape>(ParticleShape::Circle(b2Vec2(0, 0), radius));
}

void GroupBox(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_box");
    if (world == nullptr) return;
    // A zero size is replaced by 1 before scaling, so it means one room unit and not one metre:
    // with a scale of 0.1 it ends as 0.1. Negative sizes are passed on with their sign.
    float hw = Arg_GetFloat(args, 0), hh = Arg_GetFloat(args, 1);
    if (hw == 0.0f) hw = 1.0f;
    if (hh == 0.0f) hh = 1.0f;
    hw *= world->scale;
    hh *= world->scale;
    if (!Physics_CheckValues({hw, hh})) return;
    world->groupShape = std::make_unique<ParticleShape>(ParticleShape::Box(b2Vec2(0, 0), hw, hh));
}

void GroupPolygon(PHYSICS_ARGS) {
    // Starts an empty polygon, which GroupAddPoint then fills one point at a time. Calling it
    // again throws away the points gathered so far.
    if (CPhysicsWorld* world = WorldFor("physics_particle_group_polygon"))
        world->groupShape = std::make_unique<ParticleShape>(ParticleShape::Polygon());
}

void GroupAddPoint(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_add_point");
    if (world == nullptr) return;
    const b2Vec2 p(Arg_GetFloat(args, 0) * world->scale, Arg_GetFloat(args, 1) * world->scale);
    // A point is dropped silently when no shape has been started or when the current one is a
    // circle or a box. The shape's kind can only be read after the null test.
    if (world->groupShape == nullptr || world->groupShape->kind() != ParticleShape::Kind::Polygon) return;
    // A bad point raises its message and is left out, but the points already added stay.
    if (Physics_CheckValues({p.x, p.y})) world->groupShape->AddPoint(p);
}

void GroupEnd(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    CPhysicsWorld* world = WorldFor("physics_particle_group_end");
    // Without a shape there is nothing to build, so the result stays -1 and no message is raised.
    if (world == nullptr || world->groupShape == nullptr) return;
    world->groupShape->Finish();
    // The shape must be finished before the system fills it. The definition and the shape stay in
    // the world afterwards, since nothing here resets them.
    CParticleGroup* group = world->particles.CreateGroup(world->groupDef, *world->groupShape);
    // The script gets the number the world hands back for the group, and the other group built-ins
    // take such a number through ParticleGroupAt.
    Value_SetReal(result, world->AddParticleGroup(group));
}

// ---- Group operations -----------------------------------------------------------------

void GroupJoin(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_join");
    if (world == nullptr) return;
    CParticleGroup* to = world->ParticleGroupAt(Arg_GetInt32(args, 0));
    CParticleGroup* from = world->ParticleGroupAt(Arg_GetInt32(args, 1));
    // Joining a group to itself must stop here, because the next step would make the world forget
    // the very group that is meant to survive.
    if (to == nullptr || from == nullptr || to == from) return;
    // The source group is forgotten while its pointer is still good, before the join merges it
    // into the other.
    world->ForgetParticleGroup(from);
    world->particles.JoinGroups(to, from);
}

void GroupDelete(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_group_delete");
    if (world == nullptr) return;
    CParticleGroup* group = world->ParticleGroupAt(Arg_GetInt32(args, 0));
    if (group == nullptr) return;
    // Particles go first, while the world still knows the group; the pointer is not used after
    // both calls.
    world->particles.DestroyGroupParticles(group);
    world->ForgetParticleGroup(group);
}

// A group read-out: the group's value, 0 for an invalid group, -1 without a world.
template <typename Read>
void GroupValue(RValue* result, const RValue* args, const char* messageName, Read read) {
    // Set before the lookup so that a missing world leaves -1; with a world, the last line always
    // replaces it.
    Value_SetReal(result, -1.0);
    CPhysicsWorld* world = WorldFor(messageName);
    if (world == nullptr) return;
    const CParticleGroup* group = world->ParticleGroupAt(Arg_GetInt32(args, 0));
    Value_SetReal(result, group != nullptr ? read(*world, *group) : 0.0);
}

// Each use defines one complete handler. The expression may name only w and g, as the lambda
// captures nothing, and it must have no comma outside parentheses or the preprocessor would split
// it. The double return type converts integer reads such as counts and flags.
#define GROUP_READ(handler, name, expression)                                                          \
    void handler(PHYSICS_ARGS) {                                                                       \
        GroupValue(result, args, name,                                                                 \
                   []([[maybe_unused]] const CPhysicsWorld& w, const CParticleGroup& g) -> double { \
                       return expression;                                                          \
                   });                                                                             \
    }

// Positions and velocities are divided by the scale to return to room units, and angles are turned
// into degrees. Mass and inertia are returned as the particle system gives them, with no scale
// taken out.
GROUP_READ(GroupCount, "physics_particle_group_count", g.Count())
GROUP_READ(GroupMass, "physics_particle_group_get_mass", w.particles.GroupMass(&g))
GROUP_READ(GroupInertia, "physics_particle_group_get_inertia", w.particles.GroupInertia(&g))
GROUP_READ(GroupCentreX, "physics_particle_group_get_centre_x", w.particles.GroupCentre(&g).x / w.scale)
GROUP_READ(GroupCentreY, "physics_particle_group_get_centre_y", w.particles.GroupCentre(&g).y / w.scale)
GROUP_READ(GroupVelX, "physics_particle_group_get_vel_x", w.particles.GroupLinearVelocity(&g).x / w.scale)
GROUP_READ(GroupVelY, "physics_particle_group_get_vel_y", w.particles.GroupLinearVelocity(&g).y / w.scale)
GROUP_READ(GroupAngVel, "physics_particle_group_get_ang_vel", w.particles.GroupAngularVelocity(&g) * 180.0 / kPi)
GROUP_READ(GroupX, "physics_particle_group_get_x", g.transform.p.x / w.scale)
GROUP_READ(GroupY, "physics_particle_group_get_y", g.transform.p.y / w.scale)
GROUP_READ(GroupAngle, "physics_particle_group_get_angle", g.transform.q.GetAngle() * 180.0 / kPi)
GROUP_READ(GetGroupFlags, "physics_particle_get_group_flags", g.groupFlags)
#undef GROUP_READ

void SetGroupFlags(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particle_set_group_flags");
    if (world == nullptr) return;
    // Replaces the whole flag word instead of adding to it, and an invalid group is ignored.
    if (CParticleGroup* group = world->ParticleGroupAt(Arg_GetInt32(args, 0)))
        group->groupFlags = Arg_GetUInt32(args, 1);
}

// ---- Data read-outs -------------------------------------------------------------------

void GetData(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    CPhysicsWorld* world = WorldFor("physics_particle_data");
    if (world == nullptr) return;
    // The last two arguments of the write are a first index and an end index, so 0 and Count()
    // cover the whole system. The result stays -1 even when data is written.
    if (IBuffer* buffer = Buffer_GetOrError(Arg_GetInt32(args, 0)))
        PhysicsParticle_WriteData(*world, buffer, Arg_GetInt32(args, 1), 0, world->particles.Count());
}

void GroupGetData(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    CPhysicsWorld* world = WorldFor("physics_particle_group_get_data");
    if (world == nullptr) return;
    const CParticleGroup* group = world->ParticleGroupAt(Arg_GetInt32(args, 0));
    // The buffer is looked up before the group is tested, so a bad buffer is still reported when
    // the group is invalid too.
    IBuffer* buffer = Buffer_GetOrError(Arg_GetInt32(args, 1));
    if (buffer != nullptr && group != nullptr)
        PhysicsParticle_WriteData(*world, buffer, Arg_GetInt32(args, 2), group->First(), group->Last());
}

void GetDataParticle(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    CPhysicsWorld* world = WorldFor("physics_particle_get_data_particle");
    if (world == nullptr) return;
    // A single particle is written as the range from index to index + 1.
    const int32_t index = Arg_GetInt32(args, 0);
    if (IBuffer* buffer = Buffer_GetOrError(Arg_GetInt32(args, 1)))
        PhysicsParticle_WriteData(*world, buffer, Arg_GetInt32(args, 2), index, index + 1);
}

// ---- Drawing --------------------------------------------------------------------------

void Draw(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particles_draw");
    if (world == nullptr) return;
    // The arguments are, in order, flags as an unsigned word, a number that may exceed 32 bits,
    // and two integers. DrawExt must keep the same first four.
    PhysicsParticle_Draw(*world, Arg_GetUInt32(args, 0), Arg_GetNumber(args, 1), Arg_GetInt32(args, 2),
                         Arg_GetInt32(args, 3));
}

void DrawExt(PHYSICS_ARGS) {
    CPhysicsWorld* world = WorldFor("physics_particles_draw");
    if (world == nullptr) return;
    // Arguments 4 to 8 fill the struct by position, so reordering its fields would change what a
    // script's values mean.
    PhysicsParticleDrawExt ext{Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                               Arg_GetUInt32(args, 7), Arg_GetReal(args, 8)};
    PhysicsParticle_DrawExt(*world, Arg_GetUInt32(args, 0), Arg_GetNumber(args, 1), Arg_GetInt32(args, 2),
                            Arg_GetInt32(args, 3), ext);
}

// Four group-shape built-ins take one argument more than they read.
constexpr BuiltinRow kRows[] = {
    {"physics_particle_create", Create, 8},
    {"physics_particle_delete", Delete, 1},
    {"physics_particle_delete_region_circle", DeleteRegionCircle, 3},
    {"physics_particle_delete_region_box", DeleteRegionBox, 4},
    {"physics_particle_delete_region_poly", DeleteRegionPoly, 1},
    {"physics_particle_set_flags", SetFlags, 2},
    {"physics_particle_set_category_flags", SetCategoryFlags, 2},
    {"physics_particle_draw", Draw, 4},
    {"physics_particle_draw_ext", DrawExt, 9},
    {"physics_particle_count", Count, 0},
    {"physics_particle_get_data", GetData, 2},
    {"physics_particle_get_data_particle", GetDataParticle, 3},
    {"physics_particle_group_begin", GroupBegin, 12},
    {"physics_particle_group_circle", GroupCircle, 2},
    {"physics_particle_group_box", GroupBox, 3},
    {"physics_particle_group_polygon", GroupPolygon, 1},
    {"physics_particle_group_add_point", GroupAddPoint, 3},
    {"physics_particle_group_end", GroupEnd, 0},
    {"physics_particle_group_join", GroupJoin, 2},
    {"physics_particle_group_delete", GroupDelete, 1},
    {"physics_particle_group_count", GroupCount, 1},
    {"physics_particle_group_get_data", GroupGetData, 3},
    {"physics_particle_group_get_mass", GroupMass, 1},
    {"physics_particle_group_get_inertia", GroupInertia, 1},
    {"physics_particle_group_get_centre_x", GroupCentreX, 1},
    {"physics_particle_group_get_centre_y", GroupCentreY, 1},
    {"physics_particle_group_get_vel_x", GroupVelX, 1},
    {"physics_particle_group_get_vel_y", GroupVelY, 1},
    {"physics_particle_group_get_ang_vel", GroupAngVel, 1},
    {"physics_particle_group_get_x", GroupX, 1},
    {"physics_particle_group_get_y", GroupY, 1},
    {"physics_particle_group_get_angle", GroupAngle, 1},
    {"physics_particle_set_group_flags", SetGroupFlags, 2},
    {"physics_particle_get_group_flags", GetGroupFlags, 1},
    {"physics_particle_get_max_count", GetMaxCount, 0},
    {"physics_particle_get_radius", GetRadius, 0},
    {"physics_particle_get_density", GetDensity, 0},
    {"physics_particle_get_damping", GetDamping, 0},
    {"physics_particle_get_gravity_scale", GetGravityScale, 0},
    {"physics_particle_set_max_count", SetMaxCount, 1},
    {"physics_particle_set_radius", SetRadius, 1},
    {"physics_particle_set_density", SetDensity, 1},
    {"physics_particle_set_damping", SetDamping, 1},
    {"physics_particle_set_gravity_scale", SetGravityScale, 1},
};

}  // namespace

// The span points at a constant table with static lifetime, so it may be kept. A row's number is
// its argument count and must stay above the highest index its handler reads:
// physics_particle_create reads index 7 and has 8.
std::span<const BuiltinRow> PhysicsParticle_Rows() {
    return kRows;
}
