// Destroying and changing instances from scripts: instance_destroy's events (once per
// instance), instance_change with and without events, and the position_destroy and
// position_change sweeps over the instances at a point.
#include "code/object.h"
#include "code/script_error.h"
#include "object/collision_shape.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"

// self as an instance, or null when it is a struct or another kind of object.
static CInstance* AsInstance(QBObjectBase* self) {
    if (self == nullptr || self->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    return static_cast<CInstance*>(self);
}

void Instance_DestroyWithEvents(CInstance* instance, bool runEvents) {
    if (instance == nullptr) {
        Runtime_Error("not an instance");
        return;
    }
    if ((instance->instanceFlags & INSTANCE_FLAG_DESTROYED) != 0) return;
    // Set before the events run, so a Destroy event that destroys its own instance (or a
    // sweep that meets it again) cannot run them twice.
    instance->instanceFlags |= INSTANCE_FLAG_DESTROYED;
    if (runEvents) Instance_PerformEvent(instance, instance, EVENT_TYPE_DESTROY, 0);
    Instance_PerformEvent(instance, instance, EVENT_TYPE_CLEAN_UP, 0);
    instance->instanceFlags |= INSTANCE_FLAG_DELETED;
    ++g_InstanceDeletedCount;
    if ((instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0) {
        CachedDeactivatedListStale = true;
    } else {
        CachedActiveListStale = true;
    }
}

void Instance_Change(QBObjectBase* self, int32_t object, bool perform) {
    if (!Object_Exists(object)) {
        Runtime_Error("Asking to change into non-existing object: %d", object);
        return;
    }
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) {
        Runtime_Error("not an instance");
        return;
    }
    if (instance->objectIndex == object) return;
    if (!perform) {
        instance->SetObject(object);
        return;
    }
    // Destroy and Clean Up belong to the old object and run only once per instance.
    if ((instance->instanceFlags & INSTANCE_FLAG_DESTROYED) == 0) {
        Instance_PerformEvent(instance, instance, EVENT_TYPE_DESTROY, 0);
        Instance_PerformEvent(instance, instance, EVENT_TYPE_CLEAN_UP, 0);
    }
    instance->SetObject(object);
    Instance_PerformEvent(instance, instance, EVENT_TYPE_PRE_CREATE, 0);
    Instance_PerformEvent(instance, instance, EVENT_TYPE_CREATE, 0);
}

// Calls act on every instance of the current room's active list whose precise shape
// contains the point; the next instance is taken before act runs, so act may destroy or
// change the one it is given (instances it creates are met later in the walk).
template <class Act>
static void ForEachAtPoint(float x, float y, Act act) {
    if (g_CurrentRoom == nullptr) return;
    CInstance* next = nullptr;
    for (CInstance* instance = g_CurrentRoom->activeList.first; instance != nullptr; instance = next) {
        next = instance->next;
        if (Instance_CollidesPoint(instance, x, y, true)) act(instance);
    }
}

void Position_Change(float x, float y, int32_t object, bool perform) {
    if (g_CurrentRoom == nullptr) return;
    if (!Object_Exists(object)) {
        Runtime_Error("Asking to change into non-existing object: %d", object);
        return;
    }
    ForEachAtPoint(x, y,
                   [object, perform](CInstance* instance) { Instance_Change(instance, object, perform); });
}

void Position_Destroy(float x, float y) {
    ForEachAtPoint(x, y, [](CInstance* instance) { Instance_DestroyWithEvents(instance, true); });
}
