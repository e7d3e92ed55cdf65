// The event, alarm, game-speed and debug-command built-ins (event_inherited, event_perform,
// event_perform_object, event_user, event_perform_async, alarm_get, alarm_set,
// game_get_speed, game_set_speed, debug_event) and the entry points that compiled code calls
// directly. The miscellaneous registrar adds the built-ins, interleaved with its own rows,
// from the handlers and the rows below. Main thread only.
#pragma once

#include <cstdint>

#include "code/object.h"
#include "function/function_registry.h"

class CInstance;
struct QBObjectBase;
struct RValue;

#define EVENT_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

EVENT_HANDLER(F_EventInherited);      // event_inherited, 0 arguments
EVENT_HANDLER(F_EventPerform);        // event_perform, 2
EVENT_HANDLER(F_EventPerformAsync);   // event_perform_async, 2
EVENT_HANDLER(F_EventUser);           // event_user, 1
EVENT_HANDLER(F_EventPerformObject);  // event_perform_object, 3
EVENT_HANDLER(F_DebugEvent);          // debug_event, -1
EVENT_HANDLER(F_AlarmSet);            // alarm_set, 2
EVENT_HANDLER(F_AlarmGet);            // alarm_get, 1
EVENT_HANDLER(F_GameSetSpeed);        // game_set_speed, 2
EVENT_HANDLER(F_GameGetSpeed);        // game_get_speed, 2 (it reads one)

#undef EVENT_HANDLER

// One built-in as the registrar adds it.
using EventFunctionRow = BuiltinRow;
// The rows above in the order they appear in the miscellaneous table; count set to their
// number.
const EventFunctionRow* EventFunctions_Rows(int32_t* count);
// The row called name, or null.
const EventFunctionRow* EventFunctions_Find(const char* name);

// The bad-reference setting switched by debug_event ("VMBadRefsIgnore" / "VMBadRefsCrash"):
// true when bad references are fatal (the default).
bool DebugEvent_BadRefsFatal();
void DebugEvent_SetBadRefsFatal(bool fatal);

// Entry points for compiled code (self and other are the calling code's instances).
// event_inherited: the parent object's handler of the current event runs on self.
void Event_Inherited(CInstance* self, CInstance* other);
// event_perform: (type, subtype) of self's own object; script errors are caught there.
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// event_user: Other event 10 + n of self's own object.
void Event_User(CInstance* self, CInstance* other, int32_t n);
