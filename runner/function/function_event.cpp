// The event, alarm and game-speed built-ins, their rows and the direct entry points.
#include "function/function_event.h"

#include <cstring>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "networking/async_event.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "platform/time_source.h"

// Turns script calls into calls on the event dispatcher, the instance alarms and the game clock.
// Handlers read their arguments through IntArg and RealArg, which supply zero for missing ones,
// and narrow self and other to instances where one is required. Event calls then reach either
// Instance_PerformEvent, for self's own object, or PerformEvent, for a named object or a self that
// is not an instance. Inheritance also depends on the shared CurrentEvent, so it has meaning only
// while an event is running. The direct entry points at the end take typed instances and skip the
// argument and kind checks.
#define EVENT_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// User event n is Other event 10 + n.
constexpr int32_t kUserEventBase = 10;

// The instance a value names, or null when it is something else.
static CInstance* AsInstance(QBObjectBase* object) {
    // The kind test must come before the cast: static_cast checks nothing at run time, and self or
    // other may be a struct.
    if (object == nullptr || object->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    return static_cast<CInstance*>(object);
}

// other as the dispatcher takes it: an instance, else self (a struct cannot be an event's
// other instance).
static CInstance* OtherInstance(QBObjectBase* self, QBObjectBase* other) {
    // Still null when neither object is an instance, so callers pass on a possibly null other.
    CInstance* instance = AsInstance(other);
    return instance != nullptr ? instance : AsInstance(self);
}

// Argument i read by the checks, 0 when the call passed fewer.
static int32_t IntArg(int argc, const RValue* args, int i) {
    // The count is tested before args is touched, so event_user without arguments acts as
    // event_user(0) and performs subtype 10.
    return i < argc ? Arg_GetInt32(args, i) : 0;
}

static double RealArg(int argc, const RValue* args, int i) {
    return i < argc ? Arg_GetReal(args, i) : 0.0;
}

// Instance_PerformEvent for an instance self; anything else gets the dispatcher's
// "non-instance" error.
static void PerformOnSelf(QBObjectBase* self, CInstance* other, int32_t type, int32_t subtype) {
    CInstance* instance = AsInstance(self);
    if (instance == nullptr) {
        PerformEvent(self, other, -1, type, subtype);
        return;
    }
    Instance_PerformEvent(instance, other, type, subtype);
}

// Shared by the built-in and Event_Inherited. The climb starts at the object recorded in
// CurrentEvent, not at self's own object, so a handler that belongs to an ancestor continues from
// that ancestor instead of finding the same parent again. Type and subtype are repeated unchanged.
static void Inherited(QBObjectBase* self, CInstance* other) {
    const int32_t objectIndex = CurrentEvent.objectIndex;
    if (!Object_Exists(objectIndex)) {
        Runtime_ErrorText("Attempt to dispatch event on non-instance object");
        return;
    }
    const CObjectKW* object = Object_FindRecord(objectIndex);
    // An object index of -1 stands for no parent and is still handed to the dispatcher.
    const int32_t parent = object != nullptr ? object->parentIndex : -1;
    PerformEvent(self, other, parent, CurrentEvent.type, CurrentEvent.subtype);
}

EVENT_HANDLER(F_EventInherited) {
    (void)result, (void)argc, (void)args;
    Inherited(self, OtherInstance(self, other));
}

EVENT_HANDLER(F_EventPerform) {
    (void)result;
    const int32_t type = IntArg(argc, args, 0);
    const int32_t subtype = IntArg(argc, args, 1);
    PerformOnSelf(self, OtherInstance(self, other), type, subtype);
}

EVENT_HANDLER(F_EventPerformAsync) {
    (void)result, (void)self, (void)other;
    const int32_t kind = IntArg(argc, args, 0);
    const int32_t map = IntArg(argc, args, 1);
    // The order flips here: scripts pass the event kind first and the map second, while
    // AsyncEvent_Post takes the map first.
    AsyncEvent_Post(map, kind);
}

EVENT_HANDLER(F_EventUser) {
    (void)result;
    const int32_t n = IntArg(argc, args, 0);
    PerformOnSelf(self, OtherInstance(self, other), EVENT_TYPE_OTHER, n + kUserEventBase);
}

EVENT_HANDLER(F_EventPerformObject) {
    (void)result;
    const int32_t object = IntArg(argc, args, 0);
    const int32_t type = IntArg(argc, args, 1);
    const int32_t subtype = IntArg(argc, args, 2);
    // Self goes in unconverted because the object is named explicitly; only other is narrowed to
    // an instance.
    PerformEvent(self, OtherInstance(self, other), object, type, subtype);
}

EVENT_HANDLER(F_AlarmSet) {
    (void)result, (void)other;
    const int32_t alarm = IntArg(argc, args, 0);
    const int32_t value = IntArg(argc, args, 1);
    // For a self that is not an instance the call does nothing and raises no error.
    if (CInstance* instance = AsInstance(self)) instance->SetAlarm(alarm, value);
}

EVENT_HANDLER(F_AlarmGet) {
    (void)other;
    const int32_t alarm = IntArg(argc, args, 0);
    const CInstance* instance = AsInstance(self);
    // A self that is not an instance reads as -1.
    Value_SetReal(result, instance != nullptr ? instance->GetAlarm(alarm) : -1);
}

EVENT_HANDLER(F_GameSetSpeed) {
    (void)result, (void)self, (void)other;
    const double value = RealArg(argc, args, 0);
    const int32_t unit = IntArg(argc, args, 1);
    // Tested before the unit, so a negative value is an error in either unit and leaves the rate
    // as it was.
    if (value < 0) {
        Runtime_ErrorText("game_set_speed() - game time can't run backwards");
        return;
    }
    // Zero is taken first because it sets a rate of 0 in any unit and would otherwise be a divisor
    // below.
    if (value == 0) {
        TimeSource_SetRate(&GameTimeSource, 0.0);
    } else if (unit == 0) {
        TimeSource_SetRate(&GameTimeSource, value);
    } else if (unit == 1) {
        // Unit 1 gives microseconds per frame: 20000 becomes 1000000 / 20000 = 50 frames per
        // second. A nonzero value with any other unit changes nothing.
        TimeSource_SetRate(&GameTimeSource, 1000000.0 / value);
    }
}

EVENT_HANDLER(F_GameGetSpeed) {
    (void)self, (void)other;
    const int32_t unit = IntArg(argc, args, 0);
    // A stopped clock reports 0 in both units, which also keeps the division below from running at
    // rate 0.
    if (GameTimeSource.rate <= 0) {
        Value_SetReal(result, 0.0);
        return;
    }
    const double fps = TimeSource_GetFPS(&GameTimeSource);
    // The inverse of the setter: 50 frames per second reads as 20000 in unit 1. Every other unit
    // gets frames per second.
    Value_SetReal(result, unit == 1 ? 1000000.0 / fps : fps);
}

// In the order of the miscellaneous table.
static const EventFunctionRow kRows[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_perform_async", F_EventPerformAsync, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
    {"debug_event", F_DebugEvent, -1},
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
    {"game_set_speed", F_GameSetSpeed, 2},
    {"game_get_speed", F_GameGetSpeed, 2},
};

const EventFunctionRow* EventFunctions_Rows(int32_t* count) {
    // The count is optional; the returned table is static, so callers may keep the pointer.
    if (count != nullptr) *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
    return kRows;
}

const EventFunctionRow* EventFunctions_Find(const char* name) {
    if (name == nullptr) return nullptr;
    // Linear search with an exact, case-sensitive comparison.
    for (const EventFunctionRow& row : kRows)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

void Event_Inherited(CInstance* self, CInstance* other) {
    Inherited(self, other);
}

void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
    // Self must already be an instance here, since the fallback of PerformOnSelf is bypassed.
    Instance_PerformEvent(self, other, type, subtype);
}

void Event_User(CInstance* self, CInstance* other, int32_t n) {
    Instance_PerformEvent(self, other, EVENT_TYPE_OTHER, n + kUserEventBase);
}
