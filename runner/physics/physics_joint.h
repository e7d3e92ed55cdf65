// Joints between the bodies of two instances, kept by id in a process-wide table (ids count
// from 1 and are never reused in a run), and their numbered value selectors.
//
// The library used has no separate rope joint: a rope is its distance joint with a maximum
// length and no minimum. Its joints take stiffness and damping where scripts give a
// frequency and a damping ratio, so the table keeps those two and converts them.
//
// Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

enum class PhysicsJointKind : int32_t {
    Revolute,
    Prismatic,
    Distance,
    Pulley,
    Gear,
    Wheel,
    Weld,
    Friction,
    Rope
};

struct CPhysicsJoint {
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int32_t id = 0;
    PhysicsJointKind kind = PhysicsJointKind::Distance;
    float frequencyHz = 0.0f;  // distance, wheel, weld
    float dampingRatio = 0.0f;
};

// Creates the library joint from def (already checked), enters it and returns its record.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, PhysicsJointKind kind);
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
CPhysicsJoint* PhysicsJoint_FindByLibraryJoint(const b2Joint* joint);
// Removes the entry and destroys the joint (and first any gear joint built on it); false
// when the id is not in the table.
bool PhysicsJoint_Delete(int32_t id);
// Deletes every joint attached to body through the table.
void PhysicsJoint_DeleteBody(b2Body* body);
// Drops every entry of world (the world is being deleted with its joints).
void PhysicsJoint_DeleteWorld(CPhysicsWorld* world);
int32_t PhysicsJoint_Count();

// The value of selector as scripts read it (0 for a selector the kind does not have).
double PhysicsJoint_GetValue(const CPhysicsJoint* joint, int32_t selector);
// Sets the value where the selector is writable for the kind.
void PhysicsJoint_SetValue(CPhysicsJoint* joint, int32_t selector, float value);
// Switches the motor of revolute, prismatic and wheel joints, waking both bodies.
void PhysicsJoint_EnableMotor(CPhysicsJoint* joint, bool on);
// Applies the record's frequency and damping ratio to the library joint.
void PhysicsJoint_ApplySoftness(CPhysicsJoint* joint);
// Makes a distance joint rigid at length (metres) unless it is a spring.
void PhysicsJoint_SetDistanceLength(CPhysicsJoint* joint, float length);
