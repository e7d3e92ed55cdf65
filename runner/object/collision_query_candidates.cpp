// Resolving a query's target and finding its candidates in the collision tree or the
// room's lists; the trial move of the calling instance.
#include "object/collision_query_candidates.h"

#include <algorithm>
#include <memory>

#include "object/collision_internal.h"
#include "object/collision_query.h"
#include "object/collision_tree.h"
#include "object/instance_iterator.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"

static CollisionQueryPath g_path = CollisionQueryPath::Auto;

// Object indices end below the first instance id.
static constexpr int32_t kFirstInstanceId = 100000;
// The box flags a trial move changes.
static constexpr uint32_t kBoxFlags = INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_PRECISE;

void CollisionQuery_SetPath(CollisionQueryPath path) {
    g_path = path;
}

CInstance* Collision_SelfInstance(QBObjectBase* self) {
    if (self == nullptr || self->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    return static_cast<CInstance*>(self);
}

void CollisionQuery_ApplyForcedPath(QueryTarget* query) {
    if (query->path == 1 && g_path == CollisionQueryPath::List) query->path = 2;
}

QueryTarget CollisionQuery_Prepare(int32_t target, QBObjectBase* self, QBObjectBase* other) {
    QueryTarget query;
    if (g_CurrentRoom == nullptr) return query;
    if (target == -1 || target == -2) {
        CInstance* named = Collision_SelfInstance(target == -1 ? self : other);
        if (named == nullptr) return query;
        target = named->id;
    }
    if (target < 0 && target != -3) return query;
    query.target = target;
    query.path = Collision_PrepareTarget(target, nullptr);
    // Managed instances stay out of the tree while a rollback session runs, so "all" must
    // walk the room then.
    if (query.path == 1 && target == -3 && Collision_RollbackActive) query.path = 2;
    CollisionQuery_ApplyForcedPath(&query);
    if (query.path == 1) Collision_UpdateDirty();
    return query;
}

// Not deleted, deactivated or destroy pending.
static bool Present(const CInstance* in) {
    return (in->instanceFlags & INSTANCE_SKIP_EVENTS) == 0;
}

// Whether the instance belongs to the target: all, itself, or its object or a descendant.
static bool Matches(const CInstance* in, int32_t target) {
    if (target == -3) return true;
    if (target >= kFirstInstanceId) return in->id == target;
    const CObjectKW* record = in->object;
    return record != nullptr && (record->index == target || Object_IsAncestor(record, target));
}

// Instances of objects kept out of the tree: the tree never holds them, so a search of all
// instances must add them itself.
static void AppendOutOfTree(std::vector<CInstance*>* out) {
    Object_ForEachRecord(
        [](CObjectKW& o, void* context) {
            if ((o.flags & OBJECT_DEF_MAY_USE_TREE) != 0) return;
            auto* list = static_cast<std::vector<CInstance*>*>(context);
            for (SLinkedList::Node* n = o.instances.First(); n != nullptr; n = n->next) {
                if (n->instance != nullptr && Present(n->instance)) list->push_back(n->instance);
            }
        },
        out);
}

static void TreeCandidates(int32_t target, float x1, float y1, float x2, float y2,
                           std::vector<CInstance*>* out) {
    InstanceTree* tree = CollisionInternal_Tree();
    if (tree != nullptr) {
        // Whole-pixel boxes include the pixel right of and below their edges.
        const float pad = Collision_IsIntegerMode() ? 1.0f : 0.0f;
        const float min[2] = {x1 - pad, y1 - pad};
        const float max[2] = {x2 + pad, y2 + pad};
        tree->Search(min, max, [&](CInstance* in) {
            if (Present(in) && Matches(in, target)) out->push_back(in);
            return true;
        });
    }
    if (target == -3) AppendOutOfTree(out);
}

static void ListCandidates(int32_t target, std::vector<CInstance*>* out) {
    if (target == -3) {
        for (CInstance* in = g_CurrentRoom->activeList.first; in != nullptr; in = in->next) {
            if (Present(in)) out->push_back(in);
        }
        return;
    }
    if (target >= kFirstInstanceId) {
        CInstance* in = Instance_FindById(target);
        if (in != nullptr && Present(in)) out->push_back(in);
        return;
    }
    InstanceIterator it;
    it.Begin(target, nullptr, nullptr, false);
    while (QBObjectBase* current = it.Current()) {
        it.Next();
        CInstance* in = Collision_SelfInstance(current);
        // The object lists may still hold an instance whose object change is pending: it
        // is judged by the object it has now, as the tree path judges it.
        if (in != nullptr && Present(in) && Matches(in, target)) out->push_back(in);
    }
}

void CollisionQuery_Candidates(const QueryTarget& query, float x1, float y1, float x2, float y2,
                               std::vector<CInstance*>* out) {
    if (query.path == 1) {
        TreeCandidates(query.target, x1, y1, x2, y2, out);
    } else if (query.path == 2 && g_CurrentRoom != nullptr) {
        ListCandidates(query.target, out);
    }
}

// ---- Scratch lists ------------------------------------------------------------------------

static std::vector<std::unique_ptr<std::vector<CInstance*>>> g_scratchPool;
static size_t g_scratchDepth = 0;

CandidateScratch::CandidateScratch() {
    if (g_scratchDepth == g_scratchPool.size())
        g_scratchPool.push_back(std::make_unique<std::vector<CInstance*>>());
    list_ = g_scratchPool[g_scratchDepth++].get();
    list_->clear();
}

CandidateScratch::~CandidateScratch() {
    list_->clear();
    --g_scratchDepth;
}

// ---- Trial moves --------------------------------------------------------------------------

TrialPosition::TrialPosition(CInstance* instance, float x, float y)
    : instance_(instance),
      x_(instance->x),
      y_(instance->y),
      box_(instance->bbox),
      boxFlags_(instance->instanceFlags & kBoxFlags) {
    instance->x = x;
    instance->y = y;
    instance->ComputeBoundingBox(false);
}

TrialPosition::~TrialPosition() {
    instance_->x = x_;
    instance_->y = y_;
    instance_->bbox = box_;
    instance_->instanceFlags = (instance_->instanceFlags & ~kBoxFlags) | boxFlags_;
}
