/*
 * Performs step, alarm, room-edge, view and asynchronous events for the instances on the lists
 * kept per event type and subtype. Run_Step reaches the three Handle functions through its phases,
 * while asynchronous events come in through the hook that StepEvents_Init registers. Step and
 * alarm events go straight to the event lists; the others take a stamp from the shared
 * PassCounter, walk a list and run the handler of each instance that passes the test. The room and
 * view tests use the bounding box, or the bare position where an instance has neither sprite nor
 * mask.
 */
#include "run/step_events.h"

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
#include "timeline/sequence_playback.h"

namespace {

// Calls visit(instance, handler) for each instance the pass with this stamp reaches on
// the (type, subtype) list, with the handler of the instance's current object.
template <class Visit>
void WalkReached(int32_t type, int32_t subtype, int64_t stamp, Visit&& visit) {
    // The first callback has no work in these passes. The lambdas given as visit capture locals by
    // reference, so they must not be kept beyond the walk.
    EventLists_Walk(
        type, subtype, stamp, [](CEvent*) {}, visit);
}

// Covers firstSubtype up to firstSubtype + count - 1 and stops at the first list that is not
// empty.
bool AnyListed(int32_t type, int32_t firstSubtype, int32_t count) {
    for (int32_t s = firstSubtype; s < firstSubtype + count; ++s)
        if (EventLists_Count(type, s) > 0) return true;
    return false;
}

bool HasSpriteOrMask(const CInstance* instance) {
    return Sprite_Exists(instance->spriteIndex) || Sprite_Exists(instance->maskIndex);
}

// The bounding box, recomputed first when it is stale.
const InstanceBBox& FreshBox(CInstance* instance) {
    // The reference points into the instance itself, so read it before running a handler that may
    // move or change that instance.
    if ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) instance->ComputeBoundingBox();
    return instance->bbox;
}

// The edges count as inside: in a room 640 wide, x = 640 is inside and x = 640.5 is outside.
bool PointOutsideRoom(const CInstance* instance, const CRoom& room) {
    return instance->x < 0 || instance->x > static_cast<float>(room.width) || instance->y < 0 ||
           instance->y > static_cast<float>(room.height);
}

// The whole box must lie beyond one edge. With a width of 640, a box from 630 to 660 is not
// outside, but one from 641 to 671 is.
bool OutsideRoom(CInstance* instance, const CRoom& room) {
    if (!HasSpriteOrMask(instance)) return PointOutsideRoom(instance, room);
    const InstanceBBox& b = FreshBox(instance);
    return b.right < 0 || b.left > static_cast<float>(room.width) || b.bottom < 0 ||
           b.top > static_cast<float>(room.height);
}

// One side past an edge is enough, so a box wholly outside the room counts as well: 641 to 671
// also gives true here.
bool CrossesRoomBoundary(CInstance* instance, const CRoom& room) {
    if (!HasSpriteOrMask(instance)) return PointOutsideRoom(instance, room);
    const InstanceBBox& b = FreshBox(instance);
    return b.left < 0 || b.right > static_cast<float>(room.width) || b.top < 0 ||
           b.bottom > static_cast<float>(room.height);
}

// Outside Room fires once on leaving: flag 0x2000 remembers the last answer.
void OutsideRoomPass(const CRoom& room) {
    const int64_t stamp = PassCounter++;
    WalkReached(EVENT_TYPE_OTHER, OTHER_EVENT_OUTSIDE_ROOM, stamp, [&](CInstance* instance, CEvent* handler) {
        const bool outside = OutsideRoom(instance, room);
        if (outside && (instance->instanceFlags & INSTANCE_FLAG_OUTSIDE_ROOM) == 0)
            Instance_PerformHandler(instance, handler, EVENT_TYPE_OTHER, OTHER_EVENT_OUTSIDE_ROOM);
        // Stores the answer from before the handler ran. If the handler puts the instance back in
        // the room, the flag stays set until the next pass finds it inside.
        if (outside)
            instance->instanceFlags |= INSTANCE_FLAG_OUTSIDE_ROOM;
        else
            instance->instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_OUTSIDE_ROOM);
    });
}

// No flag is kept here, so the event repeats in each pass for as long as the test holds.
void IntersectBoundaryPass(const CRoom& room) {
    const int64_t stamp = PassCounter++;
    WalkReached(
        EVENT_TYPE_OTHER, OTHER_EVENT_INTERSECT_BOUNDARY, stamp, [&](CInstance* instance, CEvent* handler) {
            if (CrossesRoomBoundary(instance, room))
                Instance_PerformHandler(instance, handler, EVENT_TYPE_OTHER, OTHER_EVENT_INTERSECT_BOUNDARY);
        });
}

void OutsideViewPass(const ViewRegions& regions) {
    const int64_t stamp = PassCounter++;
    for (int32_t j = 0; j < static_cast<int32_t>(regions.size()); ++j) {
        const ViewRegion& region = regions[static_cast<size_t>(j)];
        if (!region.visible) continue;
        // Each view has its own subtype, offset by its index: view 3 uses the base value plus 3.
        const int32_t subtype = OTHER_EVENT_OUTSIDE_VIEW_0 + j;
        WalkReached(EVENT_TYPE_OTHER, subtype, stamp, [&](CInstance* instance, CEvent* handler) {
            const bool outside = HasSpriteOrMask(instance)
                                     ? ViewRegion_BoxOutside(region, FreshBox(instance))
                                     : ViewRegion_PointOutside(region, instance->x, instance->y);
            if (outside) Instance_PerformHandler(instance, handler, EVENT_TYPE_OTHER, subtype);
        });
    }
}

void BoundaryViewPass(const ViewRegions& regions) {
    const int64_t stamp = PassCounter++;
    for (int32_t j = 0; j < static_cast<int32_t>(regions.size()); ++j) {
        const ViewRegion& region = regions[static_cast<size_t>(j)];
        if (!region.visible) continue;
        const int32_t subtype = OTHER_EVENT_BOUNDARY_VIEW_0 + j;
        WalkReached(EVENT_TYPE_OTHER, subtype, stamp, [&](CInstance* instance, CEvent* handler) {
            // Unlike the outside-view test, there is no fallback to the position.
            if (!HasSpriteOrMask(instance)) return;
            if (ViewRegion_BoxOnBoundary(region, FreshBox(instance)))
                Instance_PerformHandler(instance, handler, EVENT_TYPE_OTHER, subtype);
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
    // Both passes share one set of regions, so a camera moved by an outside-view handler does not
    // cause a recomputation before the boundary pass.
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
    // Both ends of the range are accepted, but 65 is always turned away.
    if (subtype < OTHER_EVENT_ASYNC_FIRST || subtype > OTHER_EVENT_ASYNC_LAST || subtype == 65) return;
    // Running sequences first (their broadcast messages reach them from the sequence
    // player itself).
    SequenceManager::PerformEventAll(g_CurrentRoom, EVENT_TYPE_OTHER, subtype);
    const int64_t stamp = PassCounter++;
    WalkReached(EVENT_TYPE_OTHER, subtype, stamp, [&](CInstance* instance, CEvent* handler) {
        Instance_PerformHandler(instance, handler, EVENT_TYPE_OTHER, subtype);
    });
}

void StepEvents_Init() {
    AsyncEvent_SetPerformAll(Event_PerformAsyncAll);
}

// FreeGameWorld calls this last, after the instances, event lists and object table are freed;
// clearing the hook keeps later asynchronous events from walking them.
void StepEvents_Shutdown() {
    AsyncEvent_SetPerformAll(nullptr);
}
