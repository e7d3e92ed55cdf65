// An instance returning to a room (a revisited persistent room, a carried persistent
// instance) gets its physics body in that room's world.
#include "object/instance.h"
#include "object/object_record.h"
#include "physics/physics_world.h"
#include "room/room.h"

void CInstance::AttachPhysics(CRoom* room) {
    CPhysicsWorld* world = PhysicsWorld_OfRoom(room);
    if (physicsBody != nullptr && physicsBody->world == world) return;
    // A body from another world must not stay behind naming this instance.
    PhysicsBody_Release(this);
    if (world != nullptr && object != nullptr && object->physicsEnabled) CreatePhysicsBodyInWorld(world);
}
