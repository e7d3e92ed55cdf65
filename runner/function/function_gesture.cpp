/*
 * Gives scripts a setter and a getter for each setting of the gesture recogniser. The handlers are
 * mostly templates over a pointer to a settings field, so a pair is tied to its field at compile
 * time and holds no state of its own. They all work on the one object that Gesture_Settings()
 * refers to, so a getter sees what the setter last stored there. A table joins the script names to
 * the handlers, and Gesture_Register walks it once.
 */
#include "function/function_gesture.h"

#include "code/argument_check.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "io/gesture.h"

namespace {

// A time setting: seconds in, whole microseconds kept, seconds out.
template <int64_t GestureSettings::*Field>
void SetTime(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Called without an argument, the setter leaves the setting as it was; result is not touched
    // in either case.
    if (argc >= 1) Gesture_Settings().*Field = Gesture_SecondsToMicros(Arg_GetReal(args, 0));
}
template <int64_t GestureSettings::*Field>
void GetTime(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // Dividing by a double keeps the fraction: 250000 stored microseconds come back as 0.25
    // seconds.
    Value_SetReal(result, static_cast<double>(Gesture_Settings().*Field) / 1e6);
}

// A distance, speed or angle setting, kept as a float.
template <float GestureSettings::*Field>
void SetFloat(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (argc >= 1) Gesture_Settings().*Field = Arg_GetFloat(args, 0);
}
template <float GestureSettings::*Field>
void GetFloat(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The widening is exact, but the setter has already narrowed to float, so 0.1 reads back as
    // about 0.1000000015.
    Value_SetReal(result, static_cast<double>(Gesture_Settings().*Field));
}

void SetTapCount(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // The setting is a bool in spite of its name, so the number passed is not kept and the getter
    // can answer only 1 or 0.
    if (argc >= 1) Gesture_Settings().tapCount = Arg_GetBool(args, 0);
}
void GetTapCount(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, Gesture_Settings().tapCount ? 1.0 : 0.0);
}

// Both halves of a setting sit in one row, which lets registration give the argument counts by
// position: one for set, none for get.
struct GestureFunction {
    const char* setter;
    BuiltinHandler set;
    const char* getter;
    BuiltinHandler get;
};

using S = GestureSettings;
// A row must name the same field in both template arguments. Time fields are int64_t and need
// SetTime and GetTime; the float templates would not compile for them.
constexpr GestureFunction kGestureFunctions[] = {
    {"gesture_drag_time", SetTime<&S::dragTime>, "gesture_get_drag_time", GetTime<&S::dragTime>},
    {"gesture_drag_distance", SetFloat<&S::dragDistance>, "gesture_get_drag_distance",
     GetFloat<&S::dragDistance>},
    {"gesture_flick_speed", SetFloat<&S::flickSpeed>, "gesture_get_flick_speed", GetFloat<&S::flickSpeed>},
    {"gesture_double_tap_time", SetTime<&S::doubleTapTime>, "gesture_get_double_tap_time",
     GetTime<&S::doubleTapTime>},
    {"gesture_double_tap_distance", SetFloat<&S::doubleTapDistance>, "gesture_get_double_tap_distance",
     GetFloat<&S::doubleTapDistance>},
    {"gesture_pinch_distance", SetFloat<&S::pinchDistance>, "gesture_get_pinch_distance",
     GetFloat<&S::pinchDistance>},
    {"gesture_pinch_angle_towards", SetFloat<&S::pinchAngleTowards>, "gesture_get_pinch_angle_towards",
     GetFloat<&S::pinchAngleTowards>},
    {"gesture_pinch_angle_away", SetFloat<&S::pinchAngleAway>, "gesture_get_pinch_angle_away",
     GetFloat<&S::pinchAngleAway>},
    {"gesture_rotate_time", SetTime<&S::rotateTime>, "gesture_get_rotate_time", GetTime<&S::rotateTime>},
    {"gesture_rotate_angle", SetFloat<&S::rotateAngle>, "gesture_get_rotate_angle",
     GetFloat<&S::rotateAngle>},
    {"gesture_tap_count", SetTapCount, "gesture_get_tap_count", GetTapCount},
};

}  // namespace

void Gesture_Register() {
    for (const GestureFunction& f : kGestureFunctions) {
        Function_Add(f.setter, f.set, 1);
        Function_Add(f.getter, f.get, 0);
    }
}
