/*
 * Holds the error texts and lookup helpers that the physics built-ins share, and registers their
 * function tables. Each lookup reports its own error when it finds nothing and then returns null.
 * The tables are added in a fixed sequence: world, fixtures, bodies, joints, particles.
 */
#include "physics/physics_builtins.h"

#include "code/object.h"
#include "code/script_error.h"
#include "physics/physics_builtins_internal.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"

const char* const kPhysicsNoWorld = "The current room does not have a physics world representation";
const char* const kPhysicsNoBody = "The instance does not have an associated physics representation";
const char* const kPhysicsNoFixture = "The physics fixture does not exist";
const char* const kPhysicsNoJoint = "A joint does not exist";
const char* const kPhysicsNoRoom = "No room is available to create a physics world for";
const char* const kPhysicsCannotBind =
    "Cannot bind a fixture if no physics world exists for the current room";

CInstance* Physics_SelfInstance(QBObjectBase* self) {
    // The kind is tested before the cast because static_cast checks nothing at run time; a null
    // self or any other kind of object gives null.
    return self != nullptr && self->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(self)
                                                                       : nullptr;
}

CPhysicsWorld* Physics_WorldOrError() {
    CPhysicsWorld* world = PhysicsWorld_Current();
    // If the error call returns, the caller receives null and must stop before using it.
    if (world == nullptr) Runtime_ErrorText(kPhysicsNoWorld);
    return world;
}

CPhysicsObject* Physics_RecordOrError(QBObjectBase* self) {
    CInstance* instance = Physics_SelfInstance(self);
    // A self that is no instance and an instance without a body end in the same error.
    CPhysicsObject* record = instance != nullptr ? instance->physicsBody : nullptr;
    if (record == nullptr) Runtime_ErrorText(kPhysicsNoBody);
    return record;
}

CPhysicsFixture* Physics_FixtureOrError(int32_t id) {
    CPhysicsFixture* fixture = PhysicsFixture_Find(id);
    if (fixture == nullptr) Runtime_ErrorText(kPhysicsNoFixture);
    return fixture;
}

void Physics_RegisterFunctions() {
    Function_AddRows(PhysicsWorld_Rows());
    Function_AddRows(PhysicsFixture_Rows());
    Function_AddRows(PhysicsBody_Rows());
    Function_AddRows(PhysicsJoint_Rows());
    Function_AddRows(PhysicsParticle_Rows());
}
