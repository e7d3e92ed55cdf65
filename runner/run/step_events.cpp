#include "run/step_events.h"

#include "code/exception_unhandled.h"
#include "code/script_error.h"
#include "debug/profiler.h"
#include "networking/async_event.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/view_regions.h"
#include "sprite/sprite.h"

namespace {

constexpr uint32_t kSkipped =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;

bool Eligible(const CInstance* instance, int64_t stamp) {
    return (instance->instanceFlags & kSkipped) == 0 && instance->creationStamp <= stamp;
}

// Calls visit(instance, objectIndex) for each instance, eligible for the pass with this
// stamp, of each object on the (type, subtype) list. Positions, not iterators, and the
// successor taken before each visit: handlers may rebuild the lists or destroy instances.
template <class Visit>
void WalkEligible(int32_t type, int32_t subtype, int64_t stamp, Visit&& visit) {
    for (int32_t i = 0; i < EventLists_Count(type, subtype); ++i) {
        const int32_t objectIndex = EventLists_At(type, subtype, i);
        const CObjectKW* object = Object_FindRecord(objectIndex);
        if (object == nullptr) continue;
        SLinkedList::Node* node = object->instances.First();
        while (node != nullptr) {
            SLinkedList::Node* next = node->next;
            CInstance* instance = node->instance;
            if (instance != nullptr && Eligible(instance, stamp)) visit(instance, objectIndex);
            node = next;
        }
    }
}

bool AnyListed(int32_t type, int32_t firstSubtype, int32_t count) {
    for (int32_t s = firstSubtype; s < firstSubtype + count; ++s)
        if (EventLists_Count(type, s) > 0) return true;
    return false;
}

// PerformEvent of objectIndex's handler on the instance; an uncaught script error ends the
// game, as for every event the engine starts.
void PerformCaught(CInstance* instance, int32_t objectIndex, int32_t type, int32_t subtype) {
    try {
        PerformEvent(instance, instance, objectIndex, type, subtype);
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

bool HasSpriteOrMask(const CInstance* instance) {
    return Sprite_Exists(instance->spriteIndex) || Sprite_Exists(instance->maskIndex);
}

// The bounding box, recomputed first when it is stale.
const InstanceBBox& FreshBox(CInstance* instance) {
    if ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) instance->ComputeBoundingBox();
    return instance->bbox;
}

bool PointOutsideRoom(const CInstance* instance, const CRoom& room) {
    return instance->x < 0 || instance->x > static_cast<float>(room.width) || instance->y < 0 ||
           instance->y > static_cast<float>(room.height);
}

bool OutsideRoom(CInstance* instance, const CRoom& room) {
    if (!HasSpriteOrMask(instance)) return PointOutsideRoom(instance, room);
    const InstanceBBox& b = FreshBox(instance);
    return b.right < 0 || b.left > static_cast<float>(room.width) || b.bottom < 0 ||
           b.top > static_cast<float>(room.height);
}

bool CrossesRoomBoundary(CInstance* instance, const CRoom& room) {
    if (!HasSpriteOrMask(instance)) return PointOutsideRoom(instance, room);
    const InstanceBBox& b = FreshBox(instance);
    return b.left < 0 || b.right > static_cast<float>(room.width) || b.top < 0 ||
           b.bottom > static_cast<float>(room.height);
}

// Outside Room fires once on leaving: flag 0x2000 remembers the last answer.
void OutsideRoomPass(const CRoom& room) {
    const int64_t stamp = PassCounter++;
    WalkEligible(EVENT_TYPE_OTHER, OTHER_EVENT_OUTSIDE_ROOM, stamp, [&](CInstance* instance, int32_t object) {
        const bool outside = OutsideRoom(instance, room);
        if (outside && (instance->instanceFlags & INSTANCE_FLAG_OUTSIDE_ROOM) == 0)
            PerformCaught(instance, object, EVENT_TYPE_OTHER, OTHER_EVENT_OUTSIDE_ROOM);
        if (outside)
            instance->instanceFlags |= INSTANCE_FLAG_OUTSIDE_ROOM;
        else
            instance->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_OUTSIDE_ROOM);
    });
}

void IntersectBoundaryPass(const CRoom& room) {
    const int64_t stamp = PassCounter++;
    WalkEligible(EVENT_TYPE_OTHER, OTHER_EVENT_INTERSECT_BOUNDARY, stamp,
                 [&](CInstance* instance, int32_t object) {
                     if (CrossesRoomBoundary(instance, room))
                         PerformCaught(instance, object, EVENT_TYPE_OTHER, OTHER_EVENT_INTERSECT_BOUNDARY);
                 });
}

void OutsideViewPass(const ViewRegions& regions) {
    const int64_t stamp = PassCounter++;
    for (int32_t j = 0; j < static_cast<int32_t>(regions.size()); ++j) {
        const ViewRegion& region = regions[static_cast<size_t>(j)];
        if (!region.visible) continue;
        const int32_t subtype = OTHER_EVENT_OUTSIDE_VIEW_0 + j;
        WalkEligible(EVENT_TYPE_OTHER, subtype, stamp, [&](CInstance* instance, int32_t object) {
            const bool outside = HasSpriteOrMask(instance)
                                     ? ViewRegion_BoxOutside(region, FreshBox(instance))
                                     : ViewRegion_PointOutside(region, instance->x, instance->y);
            if (outside) PerformCaught(instance, object, EVENT_TYPE_OTHER, subtype);
        });
    }
}

void BoundaryViewPass(const ViewRegions& regions) {
    const int64_t stamp = PassCounter++;
    for (int32_t j = 0; j < static_cast<int32_t>(regions.size()); ++j) {
        const ViewRegion& region = regions[static_cast<size_t>(j)];
        if (!region.visible) continue;
        const int32_t subtype = OTHER_EVENT_BOUNDARY_VIEW_0 + j;
        WalkEligible(EVENT_TYPE_OTHER, subtype, stamp, [&](CInstance* instance, int32_t object) {
            if (!HasSpriteOrMask(instance)) return;
            if (ViewRegion_BoxOnBoundary(region, FreshBox(instance)))
                PerformCaught(instance, object, EVENT_TYPE_OTHER, subtype);
        });
    }
}

void ViewPasses(const CRoom& room) {
    // The regions are only worked out (cameras updated) when some object handles a view
    // event; the passes still take their stamps.
    ViewRegions regions{};
    if (AnyListed(EVENT_TYPE_OTHER, OTHER_EVENT_OUTSIDE_VIEW_0, ROOM_VIEW_COUNT) ||
        AnyListed(EVENT_TYPE_OTHER, OTHER_EVENT_BOUNDARY_VIEW_0, ROOM_VIEW_COUNT))
        regions = ViewRegions_Compute(room, Header_IsNewerRuntime());
    OutsideViewPass(regions);
    BoundaryViewPass(regions);
}

}  // namespace

void HandleStep(int32_t subtype) {
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_HandleStep);
    EventLists_PerformPass(EVENT_TYPE_STEP, subtype);
}

void HandleAlarm() {
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_HandleAlarm);
    EventLists_PerformAlarms();
}

void HandleOther() {
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_HandleOther);
    const CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    OutsideRoomPass(*room);
    IntersectBoundaryPass(*room);
    if (room->viewsEnabled) ViewPasses(*room);
}

void Event_PerformAsyncAll(int32_t subtype) {
    if (subtype < OTHER_EVENT_ASYNC_FIRST || subtype > OTHER_EVENT_ASYNC_LAST || subtype == 65) return;
    // Running sequences receive the event first: no sequence system yet.
    const int64_t stamp = PassCounter++;
    WalkEligible(EVENT_TYPE_OTHER, subtype, stamp, [&](CInstance* instance, int32_t object) {
        PerformCaught(instance, object, EVENT_TYPE_OTHER, subtype);
    });
}

void StepEvents_Init() {
    AsyncEvent_SetPerformAll(Event_PerformAsyncAll);
}

void StepEvents_Shutdown() {
    AsyncEvent_SetPerformAll(nullptr);
}
