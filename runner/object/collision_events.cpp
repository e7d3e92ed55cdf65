// The step's collision-event phase: candidates (instances that changed, partners of last
// step's collisions, animated precise instances) are searched against the tree, the pairs
// whose objects have a collision event for each other are listed, and each overlapping
// pair performs its events both ways, with the solid push-back around them.
#include <algorithm>
#include <utility>
#include <vector>

#include "debug/profiler.h"
#include "object/collision_internal.h"
#include "object/collision_pairs.h"
#include "object/collision_shape.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/instance_motion.h"
#include "object/object_record.h"

// Deleted, deactivated or destroy pending.
static constexpr uint32_t kAbsent =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;

using InstancePair = std::pair<CInstance*, CInstance*>;

// The pair array, reused every phase; it grows to twice the larger of 32 and its capacity.
static std::vector<InstancePair> g_pairs;

static void AppendPair(CInstance* c, CInstance* t) {
    if (g_pairs.size() == g_pairs.capacity()) g_pairs.reserve(2 * std::max<size_t>(32, g_pairs.capacity()));
    g_pairs.emplace_back(c, t);
}

// Back to where it was at the start of the step, on its path too.
static void MoveBack(CInstance* in) {
    in->SetPosition(in->xprevious, in->yprevious);
    if (in->pathTimeLine != nullptr) in->pathTimeLine->pathPosition = in->pathTimeLine->pathPositionPrevious;
}

static bool IsSolid(const CInstance* in) {
    return (in->instanceFlags & INSTANCE_FLAG_SOLID) != 0;
}

// A colliding pair: with a solid one both go back, the events run both ways, then with a
// solid one both try their move again and go back once more when they still overlap.
static void HandlePair(CInstance* c, CInstance* t) {
    const bool solid = IsSolid(c) || IsSolid(t);
    if (solid) {
        MoveBack(c);
        MoveBack(t);
    }
    Instance_PerformEvent(c, t, EVENT_TYPE_COLLISION, t->objectIndex);
    Instance_PerformEvent(t, c, EVENT_TYPE_COLLISION, c->objectIndex);
    if (!(IsSolid(c) || IsSolid(t))) return;
    Instance_AdvancePath(c);
    Instance_AdvancePath(t);
    c->SetPosition(c->x + c->hspeed, c->y + c->vspeed);
    t->SetPosition(t->x + t->hspeed, t->y + t->vspeed);
    if (Instance_CollidesWith(c, t, true)) {
        MoveBack(c);
        MoveBack(t);
    }
}

// Lists the pairs of the candidates: each candidate's box is searched in the tree; a hit
// that was itself a candidate earlier in this phase already listed the pair. Returns the
// number of tree hits considered.
static int32_t GatherPairs(InstanceTree* tree, std::vector<CInstance*>* keep) {
    const int32_t pass = CollisionInternal_PassNumber();
    int32_t tests = 0;
    while (CInstance* c = CollisionInternal_FirstCandidate()) {
        CollisionInternal_Uncandidate(c);
        if ((c->instanceFlags & kAbsent) != 0) continue;
        float min[2];
        float max[2];
        CollisionInternal_Normalise(c->bbox, min, max);
        tree->Search(min, max, [&](CInstance* t) {
            ++tests;
            if (t == c || t->collisionPassStamp == pass) return true;
            if (CollisionInternal_HasPairEvent(c, t)) AppendPair(c, t);
            return true;
        });
        // An animated precise instance's mask changes as it animates: it stays a candidate.
        if ((c->instanceFlags & INSTANCE_FLAG_PRECISE) != 0 && CollisionInternal_ShapeFrameCount(c) > 1)
            keep->push_back(c);
        c->collisionPassStamp = pass;
    }
    return tests;
}

// While a rollback session runs, managed instances are out of the tree: the pairs of the
// collision-pair set that involve a managed object are tested directly, list by list.
static void DispatchManagedPairs() {
    const CollisionPairSet& set = CollisionPairs_Get();
    for (uint64_t key : set.Keys()) {
        CObjectKW* small = Object_FindRecord(static_cast<int32_t>(key & 0xFFFFFFFFu));
        CObjectKW* large = Object_FindRecord(static_cast<int32_t>(key >> 32));
        if (small == nullptr || large == nullptr) continue;
        if (((small->flags | large->flags) & OBJECT_DEF_MANAGED) == 0) continue;
        std::vector<CInstance*> cs;
        std::vector<CInstance*> ds;
        for (SLinkedList::Node* n = small->instances.First(); n != nullptr; n = n->next)
            cs.push_back(n->instance);
        for (SLinkedList::Node* n = large->instances.First(); n != nullptr; n = n->next)
            ds.push_back(n->instance);
        for (CInstance* c : cs) {
            for (CInstance* d : ds) {
                if (((c->instanceFlags | d->instanceFlags) & kAbsent) != 0) continue;
                if (Instance_CollidesWith(c, d, true)) HandlePair(c, d);
            }
        }
    }
}

void Collision_DispatchEvents() {
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_HandleCollision);
    g_pairs.clear();
    std::vector<CInstance*> keep;
    int32_t tests = 0;
    if (InstanceTree* tree = CollisionInternal_Tree()) {
        Collision_UpdateDirty();
        tests = GatherPairs(tree, &keep);
    }
    CollisionInternal_AdvancePass();
    for (CInstance* c : keep) c->MarkCollisionCandidate();
    int32_t collisions = 0;
    for (size_t i = 0; i < g_pairs.size(); ++i) {
        auto [c, t] = g_pairs[i];
        if (!Instance_CollidesWith(c, t, false)) continue;
        if (((c->instanceFlags | t->instanceFlags) & INSTANCE_FLAG_DEACTIVATED) != 0) continue;
        ++collisions;
        // A lasting overlap must be found again next step.
        t->MarkCollisionCandidate();
        HandlePair(c, t);
    }
    CollisionInternal_SetCounters(tests, collisions);
    if (Collision_RollbackActive && CollisionPairs_Get().Count() > 0) DispatchManagedPairs();
}
