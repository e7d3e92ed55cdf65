// What the physics built-in handlers share: their signature, the lookups that raise the
// common messages, and the handlers of each family for the registration table.
#pragma once

#include <cstdint>
#include <span>

#include "function/function_registry.h"

struct RValue;
struct QBObjectBase;
class CInstance;
class CPhysicsWorld;
struct CPhysicsObject;
class CPhysicsFixture;

#define PHYSICS_ARGS                                                      \
    [[maybe_unused]] RValue *result, [[maybe_unused]] QBObjectBase *self, \
        [[maybe_unused]] QBObjectBase *other, [[maybe_unused]] int argc, [[maybe_unused]] RValue *args

// Message texts shared by many built-ins.
extern const char* const kPhysicsNoWorld;
extern const char* const kPhysicsNoBody;
extern const char* const kPhysicsNoFixture;
extern const char* const kPhysicsNoJoint;
extern const char* const kPhysicsNoRoom;
extern const char* const kPhysicsCannotBind;

// self when it is an instance, else null.
CInstance* Physics_SelfInstance(QBObjectBase* self);
// The current room's world, or null after kPhysicsNoWorld.
CPhysicsWorld* Physics_WorldOrError();
// self's physics record, or null after kPhysicsNoBody.
CPhysicsObject* Physics_RecordOrError(QBObjectBase* self);
// The fixture definition, or null after kPhysicsNoFixture.
CPhysicsFixture* Physics_FixtureOrError(int32_t id);
// Calls visit for every instance target selects that is neither deleted, deactivated nor
// pending destruction.
template <typename Visit>
void Physics_ForEachTarget(int32_t target, QBObjectBase* self, QBObjectBase* other, Visit visit);

// The registration rows of each family, in table order.
std::span<const BuiltinRow> PhysicsWorld_Rows();
std::span<const BuiltinRow> PhysicsFixture_Rows();
std::span<const BuiltinRow> PhysicsBody_Rows();
std::span<const BuiltinRow> PhysicsJoint_Rows();
std::span<const BuiltinRow> PhysicsParticle_Rows();

// ---- Inline definitions ------------------------------------------------------------------

#include "object/instance.h"
#include "object/instance_iterator.h"

template <typename Visit>
void Physics_ForEachTarget(int32_t target, QBObjectBase* self, QBObjectBase* other, Visit visit) {
    InstanceIterator it;
    it.Begin(target, self, other, false);
    while (QBObjectBase* current = it.Current()) {
        it.Next();
        if (current->objectKind != OBJECT_KIND_INSTANCE) continue;
        auto* instance = static_cast<CInstance*>(current);
        if ((instance->instanceFlags & INSTANCE_SKIP_EVENTS) != 0) continue;
        visit(instance);
    }
}
