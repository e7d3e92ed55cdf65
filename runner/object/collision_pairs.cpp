/*
 * Flags the objects that take part in collision events and, when wanted, records which pairs of
 * them do. CreateColPairs decides whether pairs are needed, then CollisionPairs_Build walks each
 * object's events, setting flags on both sides and filling the one shared set. The set keeps a
 * hash for lookups and a vector for a repeatable walking order.
 */
#include "object/collision_pairs.h"

#include "code/console.h"
#include "object/object_record.h"
#include "option/header.h"
#include "platform/timing.h"

uint64_t CollisionPairSet::KeyOf(int32_t a, int32_t b) {
    const auto ua = static_cast<uint32_t>(a);
    const auto ub = static_cast<uint32_t>(b);
    const uint32_t larger = a > b ? ua : ub;
    const uint32_t smaller = a > b ? ub : ua;
    // Both orders give one key: {3, 7} and {7, 3} become 7 in the high half and 3 in the low half.
    return (uint64_t{larger} << 32) | smaller;
}

bool CollisionPairSet::Add(int32_t a, int32_t b) {
    const uint64_t key = KeyOf(a, b);
    // Only a newly inserted key reaches the vector, so both containers hold the same keys. Two
    // objects with handlers for each other therefore count once.
    if (!keys_.insert(key).second) return false;
    order_.push_back(key);
    return true;
}

bool CollisionPairSet::Contains(int32_t a, int32_t b) const {
    return keys_.count(KeyOf(a, b)) != 0;
}

void CollisionPairSet::Clear() {
    keys_.clear();
    order_.clear();
}

CollisionPairSet& CollisionPairs_Get() {
    static CollisionPairSet set;
    return set;
}

// Whether some object uses physics.
static bool AnyPhysicsObject() {
    for (int32_t index = 0; index < Object_GetCount(); ++index) {
        const CObjectKW* object = Object_FindRecord(index);
        if (object != nullptr && object->physicsEnabled) return true;
    }
    return false;
}

int32_t CollisionPairs_Build(bool withPairs) {
    CollisionPairSet& pairs = CollisionPairs_Get();
    // Without pairs, whatever the set already holds stays as it is.
    if (withPairs) pairs.Clear();
    int32_t objectsWithHandlers = 0;
    // Ascending object index, so the pairs go in in the same order on every run.
    for (int32_t index = 0; index < Object_GetCount(); ++index) {
        CObjectKW* object = Object_FindRecord(index);
        if (object == nullptr) continue;
        bool hasHandler = false;
        object->events.ForEach([&](uint64_t key, CEvent*) {
            if (Event_KeyType(key) != EVENT_TYPE_COLLISION) return;
            hasHandler = true;
            // Set before the lookup, so an object whose handler names a missing object is still
            // flagged, though no pair is added.
            object->flags |= OBJECT_DEF_COLLISION_EVENTS;
            CObjectKW* other = Object_FindRecord(Event_KeySubtype(key));
            if (other == nullptr) return;
            other->flags |= OBJECT_DEF_COLLISION_EVENTS;
            if (withPairs) pairs.Add(index, other->index);
        });
        if (hasHandler) ++objectsWithHandlers;
    }
    return withPairs ? objectsWithHandlers : 0;
}

void CreateColPairs() {
    const int64_t start = Timing_Time();
    const bool withPairs =
        Object_AnyManaged() || AnyPhysicsObject() || (Header_Get().featureMask & kFeatureCollisionPairs) != 0;
    const int32_t counted = CollisionPairs_Build(withPairs);
    const int64_t elapsed = Timing_Time() - start;
    // The integer division cuts the seconds to whole milliseconds: 1234567 microseconds print as
    // 1.234.
    Console_Output().Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d "
        "final size "
        "%d\n",
        static_cast<double>(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), Object_GetCount(), 0,
        counted, 0, CollisionPairs_Get().Count());
}
