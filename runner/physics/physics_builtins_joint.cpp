// Joint built-ins: one creator per joint kind, the value selectors, motors and deletion.
#include <cstdio>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "physics/physics_builtins_internal.h"
#include "physics/physics_checks.h"
#include "physics/physics_joint.h"
#include "physics/physics_world.h"

namespace {

// Script calls that join two bodies and then tune, read or remove the joint by id. A creator sets
// its result to -1, lets ResolveBodies find and check both bodies, fills a library definition from
// the remaining arguments, checks the numbers, and hands the definition to PhysicsJoint_Create;
// Made then replaces -1 with the new id. Any early return therefore leaves -1 for the script.
// Anchors and lengths are scaled to metres, angle limits turned into radians, and motor speeds,
// forces and torques passed as given. The other calls start from the joint id alone.
constexpr float kPi = 3.1415927f;
constexpr int32_t kFirstInstanceId = 100000;

// -1 self, -2 other, an object index its first instance, 100000 and above an instance id.
CInstance* ResolveInstance(int32_t value, QBObjectBase* self, QBObjectBase* other) {
    // The two special values are handled first; any other negative value falls through to a null
    // object below and so finds nothing.
    if (value == -1) return Physics_SelfInstance(self);
    if (value == -2) return Physics_SelfInstance(other);
    if (value >= kFirstInstanceId) return Instance_FindById(value);
    const CObjectKW* object = value >= 0 ? Object_FindRecord(value) : nullptr;
    // An unknown object and an object without instances both give null, which FindInstance reports
    // in the same way.
    if (object == nullptr || object->instances.First() == nullptr) return nullptr;
    return object->instances.First()->instance;
}

// The two bodies of a creator and the world, checked in the creators' order; false after
// the message.
struct JointBodies {
    b2Body* a = nullptr;
    b2Body* b = nullptr;
    // The pointers are borrowed, not owned, and are filled only after every check in ResolveBodies
    // has passed.
    CPhysicsWorld* world = nullptr;
};

// index is the argument's position, while the message quotes the value the script passed. The
// longest text is 36 characters, well within the buffer.
bool FindInstance(RValue* args, int index, QBObjectBase* self, QBObjectBase* other, CInstance** out) {
    const int32_t value = Arg_GetInt32(args, index);
    *out = ResolveInstance(value, self, other);
    if (*out != nullptr) return true;
    char text[256];
    std::snprintf(text, sizeof text, "Unable to find instance: %d", value);
    Runtime_ErrorText(text);
    return false;
}

// Steps 1 to 5 of every creator (gear checks its joints in between, through beforeWorld).
template <typename BeforeWorld>
bool ResolveBodies(RValue* args, QBObjectBase* self, QBObjectBase* other, const char* kindError,
                   BeforeWorld beforeWorld, JointBodies* out) {
    CInstance* first = nullptr;
    CInstance* second = nullptr;
    // The || stops at the first instance that cannot be found, so only one message is raised.
    if (!FindInstance(args, 0, self, other, &first) || !FindInstance(args, 1, self, other, &second))
        return false;
    // Fetched without a message on purpose: the next test needs to know whether a world exists to
    // choose between its two texts.
    CPhysicsWorld* world = PhysicsWorld_Current();
    if (first->physicsBody == nullptr || second->physicsBody == nullptr) {
        // In a room without physics a missing body is only a consequence, so the missing world is
        // reported instead.
        Runtime_ErrorText(world != nullptr ? kindError : kPhysicsNoWorld);
        return false;
    }
    // The callback must raise its own message before returning false, as nothing is reported here.
    if (!beforeWorld()) return false;
    if (world == nullptr) {
        Runtime_ErrorText(kPhysicsNoWorld);
        return false;
    }
    // The library cannot join a body to itself or to a body of another world.
    if (first->physicsBody == second->physicsBody || first->physicsBody->world != world ||
        second->physicsBody->world != world) {
        // Two different arguments can still name one instance, for example -1 and the caller's own
        // id, which ends here.
        Runtime_Error("%s: a joint needs the bodies of two different instances in this room",
                      CurrentBuiltinName);
        return false;
    }
    out->a = first->physicsBody->body;
    out->b = second->physicsBody->body;
    out->world = world;
    // Creating a joint does not wake bodies in the library, so sleeping ones would ignore it until
    // disturbed. This happens before the creator checks its own numbers, so the bodies are awake
    // even if no joint follows.
    out->a->SetAwake(true);
    out->b->SetAwake(true);
    return true;
}

// For the creators with nothing to check between the bodies and the world: a callback that always
// agrees. Only the gear uses the longer form.
bool ResolveBodies(RValue* args, QBObjectBase* self, QBObjectBase* other, const char* kindError,
                   JointBodies* out) {
    return ResolveBodies(
        args, self, other, kindError, [] { return true; }, out);
}

// Argument i in pixels as metres.
b2Vec2 Anchor(RValue* args, int i, const CPhysicsWorld* world) {
    // Reads arguments i and i + 1. With a scale of 0.1, (320, 200) becomes (32, 20).
    return world->scale * b2Vec2(Arg_GetFloat(args, i), Arg_GetFloat(args, i + 1));
}

// Called last in each creator, so an id reaches the script only once the joint exists.
void Made(RValue* result, const CPhysicsJoint* joint) {
    Value_SetReal(result, joint->id);
}

void DistanceCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(
            args, self, other,
            "physics_joint_distance_create: An instance does not have an associated physics representation",
            &j))
        return;
    const b2Vec2 a1 = Anchor(args, 2, j.world), a2 = Anchor(args, 4, j.world);
    if (!Physics_CheckValues({a1.x, a1.y, a2.x, a2.y})) return;
    b2DistanceJointDef def;
    // Measures the length between the two world anchors: (0, 0) and (3, 4) give 5.
    def.Initialize(j.a, j.b, a1, a2);
    // Equal bounds leave no slack, so the joint holds the bodies at exactly the measured distance.
    def.minLength = def.maxLength = def.length;
    def.collideConnected = Arg_GetBool(args, 6);
    Made(result, PhysicsJoint_Create(j.world, def, PhysicsJointKind::Distance));
}

void RopeCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(
            args, self, other,
            "physics_rope_distance_create: An instance does not have an associated physics representation",
            &j))
        return;
    const b2Vec2 a1 = Anchor(args, 2, j.world), a2 = Anchor(args, 4, j.world);
    const float maxLength = Arg_GetFloat(args, 6) * j.world->scale;
    if (!Physics_CheckValues({a1.x, a1.y, a2.x, a2.y, maxLength})) return;
    // A rope holds the bodies within its length and lets them come closer.
    b2DistanceJointDef def;
    // Filled by hand because Initialize would take the length from the anchors, while a rope's
    // length is an argument of its own. The anchors must then be turned into each body's local
    // coordinates here.
    def.bodyA = j.a;
    def.bodyB = j.b;
    def.localAnchorA = j.a->GetLocalPoint(a1);
    def.localAnchorB = j.b->GetLocalPoint(a2);
    def.length = maxLength;
    // With a scale of 0.1 and a length of 200 the distance may vary from 0 to 20.
    def.minLength = 0.0f;
    def.maxLength = maxLength;
    def.collideConnected = Arg_GetBool(args, 7);
    Made(result, PhysicsJoint_Create(j.world, def, PhysicsJointKind::Rope));
}

void RevoluteCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(
            args, self, other,
            "physics_joint_revolute_create: An instance does not have an associated physics representation",
            &j))
        return;
    const b2Vec2 anchor = Anchor(args, 2, j.world);
    b2RevoluteJointDef def;
    // Limits arrive in degrees: -45 and 45 become about -0.785 and 0.785.
    def.lowerAngle = Arg_GetFloat(args, 4) * kPi / 180.0f;
    def.upperAngle = Arg_GetFloat(args, 5) * kPi / 180.0f;
    def.enableLimit = Arg_GetBool(args, 6);
    def.maxMotorTorque = Arg_GetFloat(args, 7);
    def.motorSpeed = Arg_GetFloat(args, 8);
    def.enableMotor = Arg_GetBool(args, 9);
    def.collideConnected = Arg_GetBool(args, 10);
    // Runs before the limits are compared, because a comparison with a value that is not a number
    // would be false and slip past the next test.
    if (!Physics_CheckValues(
            {anchor.x, anchor.y, def.lowerAngle, def.upperAngle, def.maxMotorTorque, def.motorSpeed}))
        return;
    // Applies even when the limit is switched off. Equal limits pass and allow a single angle.
    if (def.lowerAngle > def.upperAngle) {
        Runtime_ErrorText("physics_joint_revolute_create: the lower angle limit is above the upper one");
        return;
    }
    // Initialize also records the current angle between the bodies, so the limits count from the
    // pose at creation.
    def.Initialize(j.a, j.b, anchor);
    Made(result, PhysicsJoint_Create(j.world, def, PhysicsJointKind::Revolute));
}

// Whether an axis has a direction the library can normalise.
bool AxisOk(b2Vec2 axis) {
    // A vector this short cannot be normalised: (0, 0) is refused, while (0, 2) passes and only
    // its direction counts.
    if (axis.Length() > b2_epsilon) return true;
    Runtime_Error("%s: the axis must have a length", CurrentBuiltinName);
    return false;
}

void PrismaticCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(args, self, other,
                       "physics_joint_prismatic_create: An instance does not have an associated physics "
                       "representation",
                       &j))
        return;
    const b2Vec2 anchor = Anchor(args, 2, j.world);
    // A direction, not a position, so it is left unscaled.
    const b2Vec2 axis(Arg_GetFloat(args, 4), Arg_GetFloat(args, 5));
    b2PrismaticJointDef def;
    // Translations are distances along the axis and need the scale, unlike the motor's force and
    // speed below.
    def.lowerTranslation = Arg_GetFloat(args, 6) * j.world->scale;
    def.upperTranslation = Arg_GetFloat(args, 7) * j.world->scale;
    def.enableLimit = Arg_GetBool(args, 8);
    def.maxMotorForce = Arg_GetFloat(args, 9);
    def.motorSpeed = Arg_GetFloat(args, 10);
    def.enableMotor = Arg_GetBool(args, 11);
    def.collideConnected = Arg_GetBool(args, 12);
    // The axis is tested only after its numbers pass, so a bad number does not raise a second
    // message.
    if (!Physics_CheckValues({anchor.x, anchor.y, axis.x, axis.y, def.lowerTranslation, def.upperTranslation,
                              def.maxMotorForce, def.motorSpeed}) ||
        !AxisOk(axis))
        return;
    // As with the revolute limits, the order must hold even when the limit is off; equal values
    // are accepted.
    if (def.lowerTranslation > def.upperTranslation) {
        Runtime_ErrorText("physics_joint_prismatic_create: the lower translation is above the upper one");
        return;
    }
    def.Initialize(j.a, j.b, anchor, axis);
    Made(result, PhysicsJoint_Create(j.world, def, PhysicsJointKind::Prismatic));
}

void PulleyCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(
            args, self, other,
            "physics_joint_pulley_create: An instance does not have an associated physics representation",
            &j))
        return;
    // The ground anchors are fixed points in the room, so they are scaled like other positions.
    const b2Vec2 ground1 = Anchor(args, 2, j.world), ground2 = Anchor(args, 4, j.world);
    // The local anchors are taken in metres as given.
    const b2Vec2 local1(Arg_GetFloat(args, 6), Arg_GetFloat(args, 7));
    const b2Vec2 local2(Arg_GetFloat(args, 8), Arg_GetFloat(args, 9));
    const float ratio = Arg_GetFloat(args, 10);
    if (!Physics_CheckValues(
            {ground1.x, ground1.y, ground2.x, ground2.y, local1.x, local1.y, local2.x, local2.y, ratio}))
        return;
    // Written as a negated test so that 0, negative and barely positive ratios are all refused;
    // the library divides by the ratio's effect and demands it above this bound.
    if (!(ratio > b2_epsilon)) {
        Runtime_ErrorText("physics_joint_pulley_create: the ratio must be greater than 0");
        return;
    }
    b2PulleyJointDef def;
    // Initialize expects world points, hence the conversion of the local anchors. It takes the
    // present rope lengths as the start and keeps length1 + ratio * length2 constant: with ratio 2
    // and lengths 3 and 4 the sum is 11, so shortening the second to 3 lets the first reach 5.
    def.Initialize(j.a, j.b, ground1, ground2, j.a->GetWorldPoint(local1), j.b->GetWorldPoint(local2), ratio);
    def.collideConnected = Arg_GetBool(args, 11);
    Made(result, PhysicsJoint_Create(j.world, def, PhysicsJointKind::Pulley));
}

void WheelCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(
            args, self, other,
            "physics_joint_wheel_create: An instance does not have an associated physics representation", &j))
        return;
    const b2Vec2 anchor = Anchor(args, 2, j.world);
    const b2Vec2 axis(Arg_GetFloat(args, 4), Arg_GetFloat(args, 5));
    b2WheelJointDef def;
    def.enableMotor = Arg_GetBool(args, 6);
    def.maxMotorTorque = Arg_GetFloat(args, 7);
    def.motorSpeed = Arg_GetFloat(args, 8);
    // Not part of the definition: these two are kept for the joint record and applied after
    // creation.
    const float frequency = Arg_GetFloat(args, 9), ratio = Arg_GetFloat(args, 10);
    def.collideConnected = Arg_GetBool(args, 11);
    if (!Physics_CheckValues(
            {anchor.x, anchor.y, axis.x, axis.y, def.maxMotorTorque, def.motorSpeed, frequency, ratio}) ||
        !AxisOk(axis))
        return;
    def.Initialize(j.a, j.b, anchor, axis);
    CPhysicsJoint* joint = PhysicsJoint_Create(j.world, def, PhysicsJointKind::Wheel);
    // Both fields must be set before PhysicsJoint_ApplySoftness is called, since it receives
    // nothing but the joint.
    joint->frequencyHz = frequency;
    joint->dampingRatio = ratio;
    PhysicsJoint_ApplySoftness(joint);
    Made(result, joint);
}

void WeldCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(
            args, self, other,
            "physics_joint_weld_create: An instance does not have an associated physics representation", &j))
        return;
    const b2Vec2 anchor = Anchor(args, 2, j.world);
    // The sign is turned as well as the unit: 90 degrees becomes about -1.5708.
    const float reference = -Arg_GetFloat(args, 4) * kPi / 180.0f;
    const float frequency = Arg_GetFloat(args, 5), ratio = Arg_GetFloat(args, 6);
    if (!Physics_CheckValues({anchor.x, anchor.y, reference, frequency, ratio})) return;
    b2WeldJointDef def;
    def.Initialize(j.a, j.b, anchor);
    // Must follow Initialize, which writes the bodies' current angle difference into this field
    // and would overwrite the script's angle.
    def.referenceAngle = reference;
    def.collideConnected = Arg_GetBool(args, 7);
    CPhysicsJoint* joint = PhysicsJoint_Create(j.world, def, PhysicsJointKind::Weld);
    // Same order as for the wheel: store the two values, then apply them.
    joint->frequencyHz = frequency;
    joint->dampingRatio = ratio;
    PhysicsJoint_ApplySoftness(joint);
    Made(result, joint);
}

void FrictionCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    if (!ResolveBodies(
            args, self, other,
            "physics_joint_friction_create: An instance does not have an associated physics representation",
            &j))
        return;
    const b2Vec2 anchor = Anchor(args, 2, j.world);
    b2FrictionJointDef def;
    // Force and torque limits are taken as given; only the anchor is scaled.
    def.maxForce = Arg_GetFloat(args, 4);
    def.maxTorque = Arg_GetFloat(args, 5);
    def.collideConnected = Arg_GetBool(args, 6);
    if (!Physics_CheckValues({anchor.x, anchor.y, def.maxForce, def.maxTorque})) return;
    def.Initialize(j.a, j.b, anchor);
    Made(result, PhysicsJoint_Create(j.world, def, PhysicsJointKind::Friction));
}

// The library can gear only joints that turn about a point or slide along an axis.
bool Geared(const CPhysicsJoint* joint) {
    return joint->kind == PhysicsJointKind::Revolute || joint->kind == PhysicsJointKind::Prismatic;
}

void GearCreate(PHYSICS_ARGS) {
    Value_SetReal(result, -1.0);
    JointBodies j;
    CPhysicsJoint* joint1 = nullptr;
    CPhysicsJoint* joint2 = nullptr;
    // Runs inside ResolveBodies, after the bodies are found and before the world is required, so
    // an unknown joint id is reported ahead of a missing world. It fills joint1 and joint2 by
    // reference, which are both set once ResolveBodies returns true.
    const auto jointsExist = [&] {
        joint1 = PhysicsJoint_Find(Arg_GetInt32(args, 2));
        joint2 = PhysicsJoint_Find(Arg_GetInt32(args, 3));
        if (joint1 != nullptr && joint2 != nullptr) return true;
        Runtime_ErrorText(kPhysicsNoJoint);
        return false;
    };
    if (!ResolveBodies(
            args, self, other,
            "physics_joint_gear_create: An instance does not have an associated physics representation",
            jointsExist, &j))
        return;
    const float ratio = Arg_GetFloat(args, 4);
    // A joint of another kind or from another world ends the call without a message; the script
    // sees only the -1.
    if (!Geared(joint1) || !Geared(joint2) || joint1->world != j.world || joint2->world != j.world) return;
    // The gear drives the second bodies of its two joints: they must differ.
    if (joint1->joint->GetBodyB() == joint2->joint->GetBodyB() || !Physics_CheckValues({ratio})) return;
    b2GearJointDef def;
    def.bodyA = j.a;
    def.bodyB = j.b;
    // The gear keeps pointers to these two library joints, so they must outlive it.
    def.joint1 = joint1->joint;
    def.joint2 = joint2->joint;
    // Keeps coordinate1 + ratio * coordinate2 constant: with ratio 2, moving the second joint by 1
    // moves the first by -2.
    def.ratio = ratio;
    def.collideConnected = false;
    Made(result, PhysicsJoint_Create(j.world, def, PhysicsJointKind::Gear));
}

// Works from the joint id alone; no world lookup is made here.
void EnableMotor(PHYSICS_ARGS) {
    const int32_t id = Arg_GetInt32(args, 0);
    const bool on = Arg_GetBool(args, 1);
    CPhysicsJoint* joint = PhysicsJoint_Find(id);
    if (joint == nullptr) {
        Runtime_ErrorText(kPhysicsNoJoint);
        return;
    }
    PhysicsJoint_EnableMotor(joint, on);
}

// An unknown joint gives 0, not the creators' -1, so a script cannot tell it from a real reading
// of 0 by the result alone.
void GetValue(PHYSICS_ARGS) {
    Value_SetReal(result, 0.0);
    const int32_t id = Arg_GetInt32(args, 0), selector = Arg_GetInt32(args, 1);
    const CPhysicsJoint* joint = PhysicsJoint_Find(id);
    if (joint == nullptr) {
        Runtime_ErrorText(kPhysicsNoJoint);
        return;
    }
    Value_SetReal(result, PhysicsJoint_GetValue(joint, selector));
}

void SetValue(PHYSICS_ARGS) {
    const int32_t id = Arg_GetInt32(args, 0), selector = Arg_GetInt32(args, 1);
    const float value = Arg_GetFloat(args, 2);
    CPhysicsJoint* joint = PhysicsJoint_Find(id);
    if (joint == nullptr) {
        Runtime_ErrorText(kPhysicsNoJoint);
        return;
    }
    // The value is checked after the joint is found, so an unknown id is the error reported when
    // both are wrong.
    if (Physics_CheckValues({value})) PhysicsJoint_SetValue(joint, selector, value);
}

// Requires a current world first. The id is not looked up here, so this handler raises no message
// of its own for an unknown one.
void Delete(PHYSICS_ARGS) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (Physics_WorldOrError() != nullptr) PhysicsJoint_Delete(id);
}

// Each number is one more than the highest argument index the handler reads, counting the trailing
// collide flag where there is one. Adding an argument means raising it.
constexpr BuiltinRow kRows[] = {
    {"physics_joint_distance_create", DistanceCreate, 7},
    {"physics_joint_rope_create", RopeCreate, 8},
    {"physics_joint_revolute_create", RevoluteCreate, 11},
    {"physics_joint_prismatic_create", PrismaticCreate, 13},
    {"physics_joint_pulley_create", PulleyCreate, 12},
    {"physics_joint_wheel_create", WheelCreate, 12},
    {"physics_joint_gear_create", GearCreate, 5},
    {"physics_joint_weld_create", WeldCreate, 8},
    {"physics_joint_friction_create", FrictionCreate, 7},
    {"physics_joint_enable_motor", EnableMotor, 2},
    {"physics_joint_get_value", GetValue, 2},
    {"physics_joint_set_value", SetValue, 3},
    {"physics_joint_delete", Delete, 1},
};

}  // namespace

// The view refers to a static table, so callers may keep it.
std::span<const BuiltinRow> PhysicsJoint_Rows() {
    return kRows;
}
