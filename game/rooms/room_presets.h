// The vocabulary of the rooms' instance code: a pre-create code gives its own instance the
// presets that room needs, one assignment per statement, each value in the kind the room
// editor gave it (a number as a real, true/false as a bool, a text as a constant string, an
// enumeration constant or colour as a 64-bit integer, a list as a new array).
// Main thread only, inside the room start, like every compiled function.
#pragma once

#include <initializer_list>

#include "code/gc.h"
#include "qvl.h"

// self.var := the real d.
inline void PresetReal(CompiledFrame& f, const SlotRef& var, double d) {
    Member_Set(f.self, var, Local(d));
}

// self.var := the bool b (the runtime's own bool kind, as true/false literals are).
inline void PresetBool(CompiledFrame& f, const SlotRef& var, bool b) {
    Local v;
    Member_Set(f.self, var, SetBool(v, b));
}

// self.var := the 64-bit integer i.
inline void PresetInt64(CompiledFrame& f, const SlotRef& var, long long i) {
    Local v;
    Value_SetInt64(&v.v, i);
    Member_Set(f.self, var, v);
}

// self.var := a text literal. The literal is used in place: every code assigning the same
// text shares one constant, and the assignment allocates nothing for it.
template <size_t N>
inline void PresetString(CompiledFrame& f, const SlotRef& var, const char (&text)[N]) {
    Member_Set(f.self, var, Local(text));
}

// self.var := [i...] of 64-bit integers, a new array made by the array-literal built-in.
// Self is held on the collector's root stack while the array is built.
inline void PresetInt64Array(CompiledFrame& f, const SlotRef& var, std::initializer_list<long long> items) {
    GCRootScope hold(f.self);
    Local array;
    switch (items.size()) {
        case 1: {
            Local a;
            Value_SetInt64(&a.v, *items.begin());
            NewArray(f, &array.v, a);
            break;
        }
        case 2: {
            Local a, b;
            Value_SetInt64(&a.v, *items.begin());
            Value_SetInt64(&b.v, *(items.begin() + 1));
            NewArray(f, &array.v, a, b);
            break;
        }
        default:
            NewArray(f, &array.v);
            for (long long i : items) {
                Local e;
                Value_SetInt64(&e.v, i);
                Element_Set(array, static_cast<int32_t>(&i - items.begin()), e);
            }
            break;
    }
    Member_Set(f.self, var, array);
}

// ---- Creation-code statements ------------------------------------------------------------------

// An integer constant of the game's enumerations.
inline Local& Int64Value(Local& out, long long i) {
    Value_SetInt64(&out.v, i);
    return out;
}

// qvl_Script_flag_destroy_instance(act, flag, value): self is destroyed, its Destroy event
// run, when flags_events[act][flag] equals value; true when it was. The code goes on after
// it either way (its instance stays allocated until the room start is over).
inline bool RemovedByFlag(CompiledFrame& f, long long act, long long flag, const RValue& value) {
    Local a, i, removed;
    Script(f, qvl_Script_flag_destroy_instance, &removed.v, Int64Value(a, act), Int64Value(i, flag), value);
    return removed.Truthy();
}

// qvl_Script_event_set_alarm(event, room_speed * seconds, undefined): the scripted event
// starts that many steps from now (the fraction kept); the delay object is not kept.
inline void EventAfterSeconds(CompiledFrame& f, long long event, double seconds) {
    Local id, speed, steps, undefined;
    BuiltinGlobal_Get(mv::room_speed, speed);
    Mul(steps, speed, Local(seconds));
    Script(f, qvl_Script_event_set_alarm, nullptr, Int64Value(id, event), steps, undefined);
}

// o_Controller_main.ROOM_PREVIOUS equals the room index `room` (-4: the game started here).
inline bool CameFrom(double room) {
    Local previous, wanted(room);
    Target_Get(34, mv::ROOM_PREVIOUS, previous);
    return Value_Equals(&previous.v, &wanted.v);
}
