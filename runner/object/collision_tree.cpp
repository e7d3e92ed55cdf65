// The collision tree of the current room, its dirty and candidate lists, and the
// per-instance bookkeeping that keeps the tree in step with the instances' boxes.
#include "object/collision_tree.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "object/collision_internal.h"
#include "object/object_record.h"
#include "object/skeleton_collision_hooks.h"
#include "sprite/sprite.h"

// Files instances by bounding box in one shared tree so that area searches need not walk whole
// instance lists. Marked instances wait on an intrusive dirty list; a search first drains it,
// which refreshes boxes and refiles entries, and only then reads the tree. A second intrusive list
// holds instances whose object has collision events. Objects enter the tree lazily:
// Collision_PrepareTarget marks a queried object and inserts its instances, or tells the caller to
// test them directly. Both lists store raw pointers, so an instance has to pass through
// RemoveFromCollisionTree before it is freed.
uint32_t CollisionExclusionMask = COLLISION_EXCLUSION_DEFAULT;
// Turned on by QueryAll. While it is on, Collision_Participates accepts instances that no event,
// query mark or solid flag would have let in.
bool AllObjectsQueried = false;
// While this is on, managed instances do not participate and a managed object with instances gets
// answer 2 from Collision_PrepareTarget.
bool Collision_RollbackActive = false;

// Deleted, deactivated or destroy pending: passes and queries skip such instances.
static constexpr uint32_t kAbsent =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;

// Null until something calls the ensure or new function, and again after Collision_FreeAll, so
// code that has not ensured it must test for null.
static std::unique_ptr<InstanceTree> g_tree;
static CInstance* g_dirtyFirst = nullptr;
static CInstance* g_candidateFirst = nullptr;
static int32_t g_passNumber = 0;
static int32_t g_lastTests = 0;
static int32_t g_lastCollisions = 0;
static int64_t g_rebuilds = 0;

// ---- Shared with the other collision units ------------------------------------------------

InstanceTree* CollisionInternal_Tree() {
    return g_tree.get();
}

InstanceTree* CollisionInternal_EnsureTree() {
    if (g_tree == nullptr) g_tree = std::make_unique<InstanceTree>();
    return g_tree.get();
}

// Drops the old entries wholesale. The lists and the flags stored on the instances are not touched
// here.
void CollisionInternal_NewTree() {
    g_tree = std::make_unique<InstanceTree>();
}

void CollisionInternal_CountRebuild() {
    ++g_rebuilds;
}

CInstance* CollisionInternal_FirstCandidate() {
    return g_candidateFirst;
}

void CollisionInternal_Uncandidate(CInstance* in) {
    // Without this test an unlisted instance, whose previous link is null, would be taken for the
    // head and its null next link would empty the list.
    if (!in->inCollisionEventList) return;
    if (in->collisionEventPrevious != nullptr) {
        in->collisionEventPrevious->collisionEventNext = in->collisionEventNext;
    } else {
        g_candidateFirst = in->collisionEventNext;
    }
    if (in->collisionEventNext != nullptr)
        in->collisionEventNext->collisionEventPrevious = in->collisionEventPrevious;
    // The links are cleared on leaving, so a loop that unlinks as it walks must fetch the next
    // candidate first.
    in->collisionEventNext = in->collisionEventPrevious = nullptr;
    in->inCollisionEventList = false;
}

int32_t CollisionInternal_PassNumber() {
    return g_passNumber;
}

void CollisionInternal_AdvancePass() {
    ++g_passNumber;
}

void CollisionInternal_SetCounters(int32_t tests, int32_t collisions) {
    g_lastTests = tests;
    g_lastCollisions = collisions;
}

void CollisionInternal_ClearQueriedMarks() {
    Object_ForEachRecord([](CObjectKW& o, void*) { o.flags &= ~OBJECT_DEF_COLLISION_QUERIED; }, nullptr);
}

// Decides whether a change is worth recording: the object has collision events or was queried, or
// this one instance is solid. An instance without an object is not tracked, solid or not.
bool CollisionInternal_TracksChanges(const CInstance* in) {
    if (in->object == nullptr) return false;
    return (in->object->flags & (OBJECT_DEF_COLLISION_EVENTS | OBJECT_DEF_COLLISION_QUERIED)) != 0 ||
           (in->instanceFlags & INSTANCE_FLAG_SOLID) != 0;
}

bool CollisionInternal_MayUseTree(const CInstance* in) {
    return in->object != nullptr && (in->object->flags & OBJECT_DEF_MAY_USE_TREE) != 0;
}

// An event on either side is enough, so the order of the pair does not matter.
bool CollisionInternal_HasPairEvent(const CInstance* a, const CInstance* b) {
    return (a->object != nullptr && a->object->HasEvent(EVENT_TYPE_COLLISION, b->objectIndex)) ||
           (b->object != nullptr && b->object->HasEvent(EVENT_TYPE_COLLISION, a->objectIndex));
}

// A mask index of 0 or more wins over the sprite: mask -1 with sprite 7 reads sprite 7. A missing
// sprite gives 0, the same answer as one without frames.
int32_t CollisionInternal_ShapeFrameCount(const CInstance* in) {
    const CSprite* s = Sprite_Get(in->maskIndex >= 0 ? in->maskIndex : in->spriteIndex);
    return s != nullptr ? s->frameCount : 0;
}

// ---- Lists --------------------------------------------------------------------------------

static void UnlinkDirty(CInstance* in) {
    // The same guard as in CollisionInternal_Uncandidate, for the same reason: null links on an
    // unlisted instance would look like those of a lone head.
    if (!in->inDirtyList) return;
    if (in->dirtyPrevious != nullptr) {
        in->dirtyPrevious->dirtyNext = in->dirtyNext;
    } else {
        g_dirtyFirst = in->dirtyNext;
    }
    if (in->dirtyNext != nullptr) in->dirtyNext->dirtyPrevious = in->dirtyPrevious;
    in->dirtyNext = in->dirtyPrevious = nullptr;
    in->inDirtyList = false;
}

// Unlinking first means marking an instance twice moves it to the front instead of linking it
// twice, which would corrupt the chain.
static void PushDirtyFront(CInstance* in) {
    UnlinkDirty(in);
    in->dirtyNext = g_dirtyFirst;
    if (g_dirtyFirst != nullptr) g_dirtyFirst->dirtyPrevious = in;
    g_dirtyFirst = in;
    in->inDirtyList = true;
}

static void PushCandidateFront(CInstance* in) {
    CollisionInternal_Uncandidate(in);
    in->collisionEventNext = g_candidateFirst;
    if (g_candidateFirst != nullptr) g_candidateFirst->collisionEventPrevious = in;
    g_candidateFirst = in;
    in->inCollisionEventList = true;
}

// Empties both lists, clearing every member's links.
static void ClearLists() {
    while (g_dirtyFirst != nullptr) UnlinkDirty(g_dirtyFirst);
    while (g_candidateFirst != nullptr) CollisionInternal_Uncandidate(g_candidateFirst);
}

// ---- Tree entries -------------------------------------------------------------------------

// Takes the instance's entry out: by the given box, else by the tree's cover, else by a
// walk of the whole tree (a box holding NaN overlaps nothing, yet its entry must still go,
// or the tree would keep a pointer to a freed instance).
static void RemoveEntry(CInstance* in, const InstanceBBox& box) {
    InstanceTree* tree = g_tree.get();
    float min[2];
    float max[2];
    CollisionInternal_Normalise(box, min, max);
    // The quick path works when the box is the one the entry was filed under, which is why callers
    // that change a box pass the old one.
    if (tree->Remove(min, max, in)) return;
    InstanceTree::Rect cover;
    if (tree->GetCover(&cover) && tree->Remove(cover.min, cover.max, in)) return;
    tree->RemoveAnywhere(in);
}

// Files the entry under the box as it stands, so the box must be current and the tree must already
// exist.
static void InsertEntry(CInstance* in) {
    float min[2];
    float max[2];
    CollisionInternal_Normalise(in->bbox, min, max);
    g_tree->Insert(min, max, in);
    in->instanceFlags |= INSTANCE_FLAG_IN_COLLISION_TREE;
}

// The first two tests are vetoes that even AllObjectsQueried cannot override. Past them, a solid
// instance takes part although its object has no events and was never queried.
bool Collision_Participates(const CInstance* in) {
    if (!CollisionInternal_MayUseTree(in)) return false;
    if (Collision_RollbackActive && (in->instanceFlags & INSTANCE_FLAG_MANAGED) != 0) return false;
    return AllObjectsQueried || CollisionInternal_TracksChanges(in);
}

void CInstance::MarkCollisionDirty() {
    if (!CollisionInternal_TracksChanges(this)) return;
    PushDirtyFront(this);
    // A solid instance whose object has no collision events ends up on the dirty list only.
    MarkCollisionCandidate();
}

void CInstance::MarkCollisionCandidate() {
    if (object != nullptr && (object->flags & OBJECT_DEF_COLLISION_EVENTS) != 0) PushCandidateFront(this);
}

void CInstance::RemoveFromCollisionTree() {
    if (g_tree != nullptr && (instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE) != 0) RemoveEntry(this, bbox);
    // Done outside the test above, so the flag also goes when the tree itself has already been
    // freed.
    instanceFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    UnlinkDirty(this);
    CollisionInternal_Uncandidate(this);
}

void CInstance::UpdateTreeEntry(const InstanceBBox& oldBox) {
    const bool inTree = (instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE) != 0;
    // An absent instance is not let in, but one that still has an entry goes on, so that its entry
    // can follow the box.
    if (!inTree && (instanceFlags & kAbsent) != 0) return;
    if (!Collision_Participates(this)) return;
    CollisionInternal_EnsureTree();
    // The old entry must go before the new one is added, or the instance would be found under both
    // boxes.
    if (inTree) RemoveEntry(this, oldBox);
    InsertEntry(this);
}

// ---- The tree as a whole ------------------------------------------------------------------

void Collision_ResetTree() {
    CollisionInternal_NewTree();
    ClearLists();
}

void Collision_FreeAll() {
    g_tree.reset();
    // Unlinking writes to each listed instance, so they must still be alive at this point.
    ClearLists();
}

void Collision_AddInstance(CInstance* instance) {
    if (instance == nullptr) return;
    CollisionInternal_EnsureTree();
    instance->ComputeBoundingBox(true);
    instance->MarkCollisionCandidate();
}

// A skeleton instance's box comes from its skeleton's bounding boxes when it shows any;
// every other box from the sprite.
static void UpdateDirtyBox(CInstance* in) {
    const SkeletonCollisionHooks& hooks = Collision_GetSkeletonHooks();
    float r[4];
    // The order matters: the hook is tested before a skeleton is asked for, and r is read only
    // after bounds has returned true.
    if (hooks.bounds == nullptr || in->GetSkeletonInstance() == nullptr || !hooks.bounds(in, r)) {
        in->ComputeBoundingBox(true);
        return;
    }
    // Kept before the overwrite because the tree entry is still filed under this box.
    const InstanceBBox old = in->bbox;
    in->bbox = InstanceBBox{r[0], r[1], r[2], r[3]};
    in->instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
    in->instanceFlags |= INSTANCE_FLAG_PRECISE;
    in->UpdateTreeEntry(old);
}

void Collision_UpdateDirty() {
    while (g_dirtyFirst != nullptr) {
        CInstance* in = g_dirtyFirst;
        // Unlinking before the update moves the head on, so the loop also gets past absent
        // instances, which leave the list without a new box.
        UnlinkDirty(in);
        if ((in->instanceFlags & kAbsent) == 0) UpdateDirtyBox(in);
    }
}

int32_t Collision_Search(float x1, float y1, float x2, float y2,
                         const std::function<bool(CInstance*)>& visit) {
    // Comes before the null test because refreshing a dirty instance can create the tree.
    Collision_UpdateDirty();
    if (g_tree == nullptr) return 0;
    // Sorting the corners lets callers pass them in any order.
    const float min[2] = {std::min(x1, x2), std::min(y1, y2)};
    const float max[2] = {std::max(x1, x2), std::max(y1, y2)};
    // The hits are gathered before any visit runs, so a visit that moves instances (and
    // so changes the tree) cannot disturb the walk.
    std::vector<CInstance*> hits;
    g_tree->Search(min, max, [&](CInstance* in) {
        hits.push_back(in);
        return true;
    });
    int32_t visited = 0;
    for (CInstance* in : hits) {
        // Counted before the call, so the visit that stops the loop is included: with five hits
        // and a stop at the second, the result is 2.
        ++visited;
        if (!visit(in)) break;
    }
    return visited;
}

// ---- Query targets ------------------------------------------------------------------------

// Inserts the instances of a list that are not excluded (stale boxes recomputed without a
// tree update); with needSprite only those that have a shape sprite.
static void InsertListed(const SLinkedList& list, bool needSprite) {
    for (SLinkedList::Node* n = list.First(); n != nullptr; n = n->next) {
        CInstance* in = n->instance;
        if (in == nullptr || (in->instanceFlags & CollisionExclusionMask) != 0) continue;
        if (!Collision_Participates(in)) continue;
        if ((in->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) in->ComputeBoundingBox(false);
        if (needSprite && Sprite_Get(in->maskIndex >= 0 ? in->maskIndex : in->spriteIndex) == nullptr)
            continue;
        InsertEntry(in);
    }
}

// The first query for all instances: every object not yet tracked is marked and its
// instances enter the tree.
static void QueryAll() {
    // Set before the walk because InsertListed asks Collision_Participates, which would otherwise
    // turn down instances of objects that may use the tree but are not tracked.
    AllObjectsQueried = true;
    Object_ForEachRecord(
        [](CObjectKW& o, void*) {
            if ((o.flags & (OBJECT_DEF_COLLISION_EVENTS | OBJECT_DEF_COLLISION_QUERIED)) != 0) return;
            o.flags |= OBJECT_DEF_COLLISION_QUERIED;
            // Takes the object's own list, not the recursive one, since the walk reaches the other
            // objects' records by itself.
            InsertListed(o.instances, true);
        },
        nullptr);
}

// Returns 1 when the tree can answer for the target, 2 when the caller must test instances
// directly, and -1 when the object is unknown or has no instances. In that last case outObject is
// still set; for -3 and for targets from 100000 up it stays null.
int32_t Collision_PrepareTarget(int32_t target, CObjectKW** outObject) {
    if (outObject != nullptr) *outObject = nullptr;
    if (target >= 100000) return 2;
    CollisionInternal_EnsureTree();
    if (target == -3) {
        if (!AllObjectsQueried) QueryAll();
        return 1;
    }
    CObjectKW* object = Object_FindRecord(target);
    if (object == nullptr) return -1;
    if (outObject != nullptr) *outObject = object;
    if (object->recursiveInstances.Count() == 0) return -1;
    if (Collision_RollbackActive && (object->flags & OBJECT_DEF_MANAGED) != 0) return 2;
    // An object kept out of the tree is never found there: its instances are tested directly.
    if ((object->flags & OBJECT_DEF_MAY_USE_TREE) == 0) return 2;
    // With fewer instances than the tree has levels, direct tests are chosen: at height 3, two
    // instances return 2 and three go on. The object is then left unmarked, so a later query can
    // still bring it in.
    if (object->recursiveInstances.Count() < g_tree->Height()) return 2;
    if ((object->flags & (OBJECT_DEF_COLLISION_EVENTS | OBJECT_DEF_COLLISION_QUERIED)) == 0) {
        // Marked before inserting, because InsertListed skips instances that do not participate
        // and that depends on their object's flags.
        object->MarkCollisionQueried();
        InsertListed(object->recursiveInstances, false);
    }
    return 1;
}

// ---- Diagnostics --------------------------------------------------------------------------

int32_t Collision_TreeCount() {
    return g_tree != nullptr ? g_tree->Count() : 0;
}

int32_t Collision_TreeHeight() {
    return g_tree != nullptr ? g_tree->Height() : 0;
}

int64_t Collision_RebuildCount() {
    return g_rebuilds;
}

int32_t Collision_LastTestCount() {
    return g_lastTests;
}

int32_t Collision_LastCollisionCount() {
    return g_lastCollisions;
}

// Checks the tree's structure, then that no instance has two entries and that each one found
// carries its flag. The reverse, a flag without an entry, is not looked for. No tree counts as
// correct.
bool Collision_CheckTree(std::string* error) {
    if (g_tree == nullptr) return true;
    if (!g_tree->Check(error)) return false;
    std::unordered_set<const CInstance*> seen;
    bool ok = true;
    g_tree->ForEach([&](CInstance* in, const InstanceTree::Rect&) {
        // Keeps the first message, as the walk goes on after a failure.
        if (!ok) return;
        if (!seen.insert(in).second) {
            *error = "instance " + std::to_string(in->id) + " entered twice";
            ok = false;
        } else if ((in->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE) == 0) {
            *error = "instance " + std::to_string(in->id) + " in the tree without its flag";
            ok = false;
        }
    });
    return ok;
}
