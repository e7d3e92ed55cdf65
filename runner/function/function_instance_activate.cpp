// The activation built-ins and the two cached instance lists they read. Activating and
// deactivating only flip the instance's bit and queue it: the room moves it between its
// lists after the phase, so walking the room's lists here is never disturbed.
#include "code/value.h"
#include "function/function_instance.h"
#include "function/function_math_args.h"
#include "object/instance.h"
#include "object/instance_iterator.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"

// Object indices end below the first instance id.
static constexpr int32_t kFirstInstanceId = 100000;

// Deleted, deactivated and destroy pending: the flags that say whether an instance counts.
static constexpr uint32_t kPresenceFlags =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;
// Deleted or destroy pending: an instance that must not be activated again.
static constexpr uint32_t kGoneFlags = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING;

static bool IsGone(const CInstance* instance) {
    return (instance->instanceFlags & kGoneFlags) != 0;
}
static bool IsPresentInstance(const CInstance* instance) {
    return (instance->instanceFlags & kPresenceFlags) == 0;
}
// Deactivated and neither deleted nor destroy pending.
static bool IsDeactivatedOnly(const CInstance* instance) {
    return (instance->instanceFlags & kPresenceFlags) == INSTANCE_FLAG_DEACTIVATED;
}

static CInstance* AsInstance(QBObjectBase* object) {
    if (object == nullptr || object->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    return static_cast<CInstance*>(object);
}

// ---- The cached lists -------------------------------------------------------------------------

namespace {

// One cached list and what the room looked like when it was built. Besides its stale flag
// a list is rebuilt when the room or the length of either room list changed, so an
// instance created since (which sets no stale flag) is never missed.
struct CachedList {
    std::vector<CInstance*> entries;
    const CRoom* room = nullptr;
    int32_t activeCount = -1;
    int32_t deactivatedCount = -1;
    bool created = false;

    bool NeedsRebuild(bool stale) const {
        const CRoom* current = g_CurrentRoom;
        if (!created || stale || room != current) return true;
        if (current == nullptr) return false;
        return activeCount != current->activeList.count || deactivatedCount != current->deactivatedList.count;
    }
    void Reset() {
        if (!created) entries.reserve(32);
        created = true;
        entries.clear();
        room = g_CurrentRoom;
        activeCount = room != nullptr ? room->activeList.count : -1;
        deactivatedCount = room != nullptr ? room->deactivatedList.count : -1;
    }
    void Add(CInstance* instance, const InstanceListVisitor& visit) {
        entries.push_back(instance);
        if (visit) visit(instance);
    }
};

CachedList g_activeCache;
CachedList g_deactivatedCache;

}  // namespace

const std::vector<CInstance*>& Instance_GetActiveList(const InstanceListVisitor& visit) {
    if (!visit && !g_activeCache.NeedsRebuild(CachedActiveListStale)) return g_activeCache.entries;
    g_activeCache.Reset();
    CachedActiveListStale = false;
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return g_activeCache.entries;
    // Taken before the walk: a visitor that deactivates queues instances as it goes.
    const bool changesWaiting = ActivationChangeList.Count() > 0;
    for (CInstance* in = room->activeList.first; in != nullptr; in = in->next)
        if (IsPresentInstance(in)) g_activeCache.Add(in, visit);
    if (changesWaiting) {
        for (CInstance* in = room->deactivatedList.first; in != nullptr; in = in->next)
            if (IsPresentInstance(in)) g_activeCache.Add(in, visit);
    }
    return g_activeCache.entries;
}

const std::vector<CInstance*>& Instance_GetDeactivatedList(const InstanceListVisitor& visit) {
    if (!visit && !g_deactivatedCache.NeedsRebuild(CachedDeactivatedListStale))
        return g_deactivatedCache.entries;
    g_deactivatedCache.Reset();
    CachedDeactivatedListStale = false;
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return g_deactivatedCache.entries;
    const bool changesWaiting = ActivationChangeList.Count() > 0;
    if (changesWaiting) {
        for (CInstance* in = room->activeList.first; in != nullptr; in = in->next)
            if (IsDeactivatedOnly(in)) g_deactivatedCache.Add(in, visit);
    }
    for (CInstance* in = room->deactivatedList.first; in != nullptr; in = in->next)
        if (IsDeactivatedOnly(in)) g_deactivatedCache.Add(in, visit);
    return g_deactivatedCache.entries;
}

// ---- Regions ----------------------------------------------------------------------------------

namespace {

// [left, left + width] x [top, top + height].
struct Region {
    float left, top, right, bottom;
};

Region ReadRegion(int argc, RValue* args) {
    const float left = Builtin_Float(argc, args, 0);
    const float top = Builtin_Float(argc, args, 1);
    const float width = Builtin_Float(argc, args, 2);
    const float height = Builtin_Float(argc, args, 3);
    return {left, top, left + width, top + height};
}

// Whether the instance lies wholly outside the region: by its bounding box (refreshed
// when stale) when useBox, else by its position.
bool IsOutside(CInstance* instance, const Region& r, bool useBox) {
    if (!useBox)
        return instance->x < r.left || instance->x > r.right || instance->y < r.top || instance->y > r.bottom;
    if ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) instance->ComputeBoundingBox();
    const InstanceBBox& b = instance->bbox;
    return b.bottom < r.top || b.top > r.bottom || b.right < r.left || b.left > r.right;
}

bool HasSpriteOrMask(const CInstance* instance) {
    return instance->spriteIndex >= 0 || instance->maskIndex >= 0;
}

}  // namespace

// ---- Activation -------------------------------------------------------------------------------

FUNCTION_HANDLER(F_InstanceActivateAll) {
    Instance_GetDeactivatedList([](CInstance* in) {
        PtrList_AddUnique(&ActivationChangeList, in);
        in->SetDeactivated(false);
    });
}

// Activates the instance unless it is deleted or destroy pending.
static void ActivateUnlessGone(CInstance* instance) {
    if (instance != nullptr && !IsGone(instance)) instance->Activate();
}

void Instance_ActivateObject(QBObjectBase* self, QBObjectBase* other, int32_t target) {
    if (target == -1 || target == -2) {
        ActivateUnlessGone(AsInstance(target == -1 ? self : other));
        return;
    }
    if (target == -3) {
        Instance_GetDeactivatedList([](CInstance* in) { in->Activate(); });
        return;
    }
    if (target >= kFirstInstanceId) {
        CInstance* in = Instance_FindById(target);
        if (in != nullptr && IsDeactivatedOnly(in)) in->Activate();
        return;
    }
    if (target < 0) return;
    Instance_GetDeactivatedList([target](CInstance* in) {
        const CObjectKW* record = in->object;
        if (in->objectIndex == target || (record != nullptr && Object_IsAncestor(record, target)))
            in->Activate();
    });
}

FUNCTION_HANDLER(F_InstanceActivateObject) {
    Instance_ActivateObject(self, other, Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_InstanceActivateRegion) {
    const Region region = ReadRegion(argc, args);
    const bool inside = Builtin_Bool(argc, args, 4);
    Instance_GetDeactivatedList([&region, inside](CInstance* in) {
        if (IsOutside(in, region, HasSpriteOrMask(in)) != inside) in->Activate();
    });
}

// ---- Deactivation -----------------------------------------------------------------------------

FUNCTION_HANDLER(F_InstanceDeactivateAll) {
    const bool notMe = Builtin_Bool(argc, args, 0);
    Instance_GetActiveList([](CInstance* in) { in->Deactivate(); });
    CInstance* me = AsInstance(self);
    if (notMe && me != nullptr && !IsGone(me)) me->Activate();
}

FUNCTION_HANDLER(F_InstanceDeactivateObject) {
    InstanceIterator it;
    it.Begin(Builtin_Int32(argc, args, 0), self, other, false);
    while (QBObjectBase* current = it.Current()) {
        it.Next();
        CInstance* in = AsInstance(current);
        if (in != nullptr && IsPresentInstance(in)) in->Deactivate();
    }
}

FUNCTION_HANDLER(F_InstanceDeactivateRegion) {
    const Region region = ReadRegion(argc, args);
    const bool inside = Builtin_Bool(argc, args, 4);
    const bool notMe = Builtin_Bool(argc, args, 5);
    // The box counts even without a sprite here (unlike activation by region).
    Instance_GetActiveList([&region, inside](CInstance* in) {
        if (IsOutside(in, region, true) != inside) in->Deactivate();
    });
    CInstance* me = AsInstance(self);
    const bool meDeactivated = me != nullptr && (me->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    if (notMe && meDeactivated && !IsGone(me)) me->Activate();
}
