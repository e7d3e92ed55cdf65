// Bodies and fixtures of instances, and the collision categories their filters take.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "code/script_error.h"
#include "object/collision_pairs.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "physics/physics_checks.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"

namespace {

constexpr float kPi = 3.1415927f;

const char* ObjectName(const CInstance* instance) {
    return instance->object != nullptr ? instance->object->GetName() : "<undefined>";
}

b2BodyType TypeFor(const CPhysicsFixture& fixture) {
    // A positive density wins over the kinematic flag, which matters only for fixtures without
    // mass.
    if (fixture.def.density > 0.0f) return b2_dynamicBody;
    return fixture.kinematic ? b2_kinematicBody : b2_staticBody;
}

b2Vec2 Rotate(b2Vec2 v, float a) {
    // A zero offset comes back exactly as zero, whatever the angle.
    if (v.x == 0.0f && v.y == 0.0f) return v;
    const float c = std::cos(a), s = std::sin(a);
    return b2Vec2(v.x * c - v.y * s, v.y * c + v.x * s);
}

// The library's own material limits: no negative density, friction or damping.
float NonNegative(float v) {
    // NaN fails the comparison too and becomes 0.
    return v > 0.0f ? v : 0.0f;
}

// The partners of an object in the collision-pair list, each once, in list order.
std::vector<int32_t> PartnersOf(int32_t object) {
    std::vector<int32_t> partners;
    // A key holds the larger object index in its upper 32 bits and the smaller in the lower: 7 <<
    // 32 | 3 gives partner 3 for object 7 and partner 7 for object 3. An object paired with itself
    // matches the first branch and is listed once.
    for (uint64_t key : CollisionPairs_Get().Keys()) {
        const auto larger = static_cast<int32_t>(key >> 32);
        const auto smaller = static_cast<int32_t>(key & 0xFFFFFFFFu);
        int32_t partner = -1;
        if (larger == object)
            partner = smaller;
        else if (smaller == object)
            partner = larger;
        else
            continue;
        if (partner != -1) partners.push_back(partner);
    }
    return partners;
}

// The number of pairs in which object takes part.
int32_t PairCount(int32_t object) {
    int32_t n = 0;
    // The two halves are joined by one condition, so an object's pair with itself counts once, as
    // it does in PartnersOf.
    for (uint64_t key : CollisionPairs_Get().Keys())
        if (static_cast<int32_t>(key >> 32) == object || static_cast<int32_t>(key & 0xFFFFFFFFu) == object)
            ++n;
    return n;
}

}  // namespace

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    // The counter only moves forward here, so removing a fixture does not free its id for the next
    // one.
    const int32_t id = nextFixtureId++;
    fixtures[id] = fixture;
    return id;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    const auto it = fixtures.find(id);
    if (it == fixtures.end()) return false;
    if (body->GetType() == b2_dynamicBody) {
        // The mass is computed again without it: the library must accept what is left.
        std::vector<PhysicsMassPart> parts;
        for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
            if (f != it->second) parts.push_back(PhysicsMassPart{f->GetShape(), f->GetDensity()});
        // The check comes before anything is changed, so a refusal leaves the body, the map and
        // the world's records as they were.
        if (!Physics_MassOk(parts, body->IsFixedRotation())) return false;
    }
    // The world has to drop its reference while the fixture still exists, and the map entry goes
    // last because both calls read the pointer from it.
    world->ForgetFixture(it->second);
    body->DestroyFixture(it->second);
    fixtures.erase(it);
    return true;
}

// Finds or claims the category slot for an object and links it with its partners' slots. Returns
// the slot's index, or -1 when the object has no partners or every slot is taken.
int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex) {
    const std::vector<int32_t> partners = PartnersOf(objectIndex);
    if (partners.empty()) return -1;
    int32_t key = objectIndex;
    const auto partnerCount = static_cast<int32_t>(partners.size());
    // Bounded walk: the object table refuses looping parent chains, but never trust it here.
    for (int32_t guard = 0; guard < 100000; ++guard) {
        const CObjectKW* record = Object_FindRecord(key);
        if (record == nullptr || record->parentIndex < 0 || !Object_Exists(record->parentIndex)) break;
        // The walk climbs while the parent takes part in as many pairs as the object has partners,
        // so children with the same count share their ancestor's slot. A child with 2 partners
        // under a parent with 2 pairs uses the parent's key; with 3 pairs on the parent it keeps
        // its own.
        if (PairCount(record->parentIndex) != partnerCount) break;
        key = record->parentIndex;
    }
    int32_t slot = -1;
    // An existing slot for the key is looked for first; only when there is none does the next loop
    // claim a free one, marked by objectIndex -1. Slot 3 gets the bit 1 << 3 = 8.
    for (int32_t i = 0; i < kPhysicsCategoryCount && slot < 0; ++i)
        if (categories[i].objectIndex == key) slot = i;
    for (int32_t i = 0; i < kPhysicsCategoryCount && slot < 0; ++i) {
        if (categories[i].objectIndex != -1) continue;
        slot = i;
        categories[i] = PhysicsCollisionCategory{key, 1u << i, 0};
    }
    if (slot < 0) {
        Runtime_Error(
            "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
            "collision "
            "overheads where possible.",
            Object_GetName(key));
        return -1;
    }
    PhysicsCollisionCategory& category = categories[slot];
    for (int32_t partner : partners)
        for (PhysicsCollisionCategory& other : categories)
            if (other.objectIndex == partner && partner != -1) {
                // Both masks are widened, since the partner's slot may have been made before this
                // one existed. Partners without a slot yet are linked when their own turn comes.
                category.mask |= other.bit;
                other.mask |= category.bit;
            }
    return slot;
}

void CPhysicsWorld::RefilterAll() {
    for (auto& [raw, record] : records_) Refilter(*record);
    // Remembers the table that the fixtures now match; CreateBodyForInstance compares against this
    // copy to decide whether another full walk is needed.
    std::copy(std::begin(categories), std::end(categories), std::begin(refilteredCategories_));
}

void CPhysicsWorld::Refilter(CPhysicsObject& record) {
    if (record.category < 0) return;
    const PhysicsCollisionCategory& slot = categories[record.category];
    for (b2Fixture* f = record.body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const PhysicsFilterWords words = PhysicsFilter_Get(f);
        // Words are written only where they differ, so a repeated walk leaves fixtures that are up
        // to date untouched.
        if (words.category != slot.bit || words.mask != slot.mask) PhysicsFilter_Set(f, {slot.bit, slot.mask});
    }
}

// Turns a fixture definition into a real fixture on the instance's body, making the body if there
// is none, and returns the fixture's id or -1. The definition is reusable: its shape is moved for
// the creation and then moved back.
int32_t CPhysicsWorld::CreateBodyForInstance(CPhysicsFixture* fixture, CInstance* instance, float xOffset,
                                             float yOffset, bool fromObject) {
    fixture->FinalizeShape(instance);
    if (!fixture->HasShape()) {
        Runtime_Error("No fixture shape data present for %s\n", ObjectName(instance));
        return -1;
    }
    // The sign is flipped between the instance's angle and the body's. At an image angle of 90 the
    // body angle is -pi/2, and an offset of (10, 0) turns into (0, -10).
    const float angle = -instance->imageAngle * kPi / 180.0f;
    const b2Vec2 turned = Rotate(b2Vec2(xOffset * scale, yOffset * scale), angle);
    const b2Vec2 origin = fromObject ? Rotate(b2Vec2(xOffset, yOffset), angle) : b2Vec2(0.0f, 0.0f);
    const b2Vec2 position((instance->x - origin.x) * scale, (instance->y - origin.y) * scale);
    if (!Physics_VecOk(turned) || !Physics_VecOk(position) || !Physics_ValueOk(angle)) {
        Runtime_Error("No fixture shape data present for %s\n", ObjectName(instance));
        return -1;
    }
    // Called only after the shape and position have passed, because it can claim a slot and widen
    // masks. The words are read after it so that they include those changes.
    const int32_t category = AssignCollisionCategory(instance->objectIndex);
    const PhysicsFilterWords words =
        category >= 0 ? PhysicsFilterWords{categories[category].bit, categories[category].mask}
                      : PhysicsFilterWords{};
    const b2BodyType type = TypeFor(*fixture);

    CPhysicsObject* record = instance->physicsBody;
    // A body cannot be shared between worlds, so one from another world is freed and the instance
    // is treated as having none.
    if (record != nullptr && record->world != this) {
        Instance_FreePhysics(instance);
        record = nullptr;
    }
    const bool newRecord = record == nullptr;
    if (newRecord) {
        b2BodyDef def;
        def.type = type;
        def.angle = angle;
        def.linearDamping =
            Physics_ValueOk(fixture->linearDamping) ? NonNegative(fixture->linearDamping) : 0.0f;
        def.angularDamping =
            Physics_ValueOk(fixture->angularDamping) ? NonNegative(fixture->angularDamping) : 0.0f;
        def.awake = fixture->awake;
        def.position = position;
        def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
        record = NewRecord(instance, world_->CreateBody(&def));
        if (fromObject) record->offsetX = xOffset, record->offsetY = yOffset;
    } else if (record->body->GetFixtureList() == nullptr) {
        record->body->SetType(type);
    }
    // Must be set before the refiltering at the end, which finds the body's slot through it.
    record->category = category;

    // A new body of an object's shape sits at the instance minus the offset; every other
    // fixture has its shape moved by the offset instead.
    const b2Vec2 shift = newRecord && fromObject ? b2Vec2(0.0f, 0.0f) : turned;
    b2FixtureDef def = fixture->def;
    def.shape = fixture->Shape();
    def.density = Physics_ValueOk(def.density) ? NonNegative(def.density) : 0.0f;
    def.friction = Physics_ValueOk(def.friction) ? NonNegative(def.friction) : 0.0f;
    def.restitution = Physics_ValueOk(def.restitution) ? def.restitution : 0.0f;
    // The mask goes in the upper 32 bits and the category bit in the lower: category 4 with mask 3
    // is stored as 0x300000004.
    def.userData.pointer = static_cast<uintptr_t>(uint64_t(words.mask) << 32 | words.category);
    fixture->MoveShape(shift);
    std::vector<PhysicsMassPart> parts = Physics_MassParts(record->body);
    // The new fixture is weighed together with those already on the body, at its moved position,
    // before the library is asked to create it. Bodies that are not dynamic skip the test.
    parts.push_back(PhysicsMassPart{fixture->Shape(), def.density});
    const bool massOk =
        record->body->GetType() != b2_dynamicBody || Physics_MassOk(parts, record->body->IsFixedRotation());
    b2Fixture* made = massOk ? record->body->CreateFixture(&def) : nullptr;
    // Undone before the failure check, so the definition's shape is restored on both paths. The
    // library keeps its own clone of the shape, which stays where it was made.
    fixture->MoveShape(-shift);
    if (made == nullptr) {
        Runtime_Error("The fixture for %s is too small for its place on the body", ObjectName(instance));
        return -1;
    }
    const int32_t id = record->AddFixture(made);
    // Every other body's fixtures filter by their category's words as they stood at the last
    // walk over all bodies: only a category made or a mask grown since makes them stale, and
    // walking every body for each body made would make a scene of n bodies cost n * n. This
    // body's own category may be new to it.
    if (!std::equal(std::begin(categories), std::end(categories), std::begin(refilteredCategories_))) {
        RefilterAll();
    } else {
        Refilter(*record);
    }
    return id;
}
