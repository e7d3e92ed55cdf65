// o_Controller_trail: the one trail controller. trail_add makes it and registers trails in
// its trails_list; its End Step, after every instance has moved, asks each trail whose
// instance still exists for a copy when the trail's interval falls due, marks a gone
// instance's trail -1 and drops those marks every 600 steps. Room End empties the list, so
// no trail outlives the room it was added in.
#include <cmath>
#include <cstdint>

#include "qvl.h"

namespace {

constexpr double kPurgeEvery = 600;

// trails_list := [] and trails_t := 0, the state of a new controller and of every new room.
void ResetTrails(CompiledFrame& f) {
    Local empty;
    NewArray(f, &empty.v);
    Member_Set(f.self, mv::trails_list, empty);
    Member_Set(f.self, mv::trails_t, Local(0.0));
}

// The steps between two copies, rounded; 0 when the interval is not a number, not finite
// or rounds below 1 (a particle setting of 0 gives 0 or an infinity), which the End Step
// then skips instead of taking a modulo by zero.
double UsableInterval(const RValue& interval) {
    if (Value_Kind(&interval) != VALUE_NUMBER && Value_Kind(&interval) != VALUE_INT32 &&
        Value_Kind(&interval) != VALUE_INT64)
        return 0;
    const double steps = std::round(Value_AsReal(&interval));
    return std::isfinite(steps) && steps >= 1 ? steps : 0;
}

// Whether step is a multiple of every (a usable interval, so whole and at least 1): in
// whole numbers when both are whole and exact, which gives fmod's answer without its cost
// (the End Step asks once per trail per step).
bool FallsDue(double step, double every) {
    constexpr double kExact = 9007199254740992.0;  // 2^53: every whole double below is exact
    if (step >= 0 && step < kExact && every < kExact && step == std::floor(step))
        return static_cast<int64_t>(step) % static_cast<int64_t>(every) == 0;
    return std::fmod(step, every) == 0;
}

// trails_list without its -1 marks, in the same order.
void DropFinished(CompiledFrame& f, RValue& list) {
    Local kept, count, entry;
    NewArray(f, &kept.v);
    Builtin(f, bi::array_length, &count.v, list);
    for (int32_t i = 0; i < Value_AsInt32(&count.v); ++i) {
        Element_Get(list, i, entry);
        if (Value_Kind(&entry.v) == VALUE_OBJECT) Builtin(f, bi::array_push, nullptr, kept, entry);
    }
    Value_Assign(&list, &kept.v);
}

}  // namespace

// o_Controller_trail's Create: no trails yet, the step count at 0.
RValue* qvl_Object_o_Controller_trail_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_trail_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    ResetTrails(f);
    return result;
}

RValue* qvl_Object_o_Controller_trail_Step_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_trail_Step_2", self, other, result, argc, args, 0);
    Local t, list, count, entry, owner, exists, interval, spawn, gone(-1.0);
    f.line(1);
    Member_Get(f.self, mv::trails_t, t);
    Add(t, t, Local(1.0));
    Member_Set(f.self, mv::trails_t, t);
    const double step = t.Real();
    f.line(2);
    Member_Get(f.self, mv::trails_list, list);
    if (std::fmod(step, kPurgeEvery) == 0) {
        DropFinished(f, list.v);
        Member_Set(f.self, mv::trails_list, list);
    }
    f.line(3);
    Builtin(f, bi::array_length, &count.v, list);
    const int32_t n = Value_AsInt32(&count.v);
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(list, i, entry);
        if (Value_Kind(&entry.v) != VALUE_OBJECT) continue;
        QBObjectBase* trail = entry.v.obj;
        Member_Get(trail, mv::inst_index, owner);
        Builtin(f, bi::instance_exists, &exists.v, owner);
        if (!exists.Truthy()) {
            Element_Set(list.v, i, gone);
            continue;
        }
        const double every = UsableInterval(*Member_Get(trail, mv::interval, interval));
        if (every == 0 || !FallsDue(step, every)) continue;
        Member_Get(trail, mv::spawn, spawn);
        CallValue(f, spawn, nullptr);
    }
    // A -1 written above went into the controller's own array or a private copy of it.
    Member_Set(f.self, mv::trails_list, list);
    return result;
}

// Room End: the next room starts with no trails and the count at 0.
RValue* qvl_Object_o_Controller_trail_Other_5(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_trail_Other_5", self, other, result, argc, args, 0);
    f.line(1);
    ResetTrails(f);
    return result;
}
