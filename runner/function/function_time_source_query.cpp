/*
 * Implements the state changes and queries on existing time sources. Every handler but the tempo
 * conversion takes an id as argument 0 and resolves it through the time-source lookup. Two helpers
 * narrow the source to the type an operation needs and report misuse, so a handler only has to act
 * on a non-null pointer. Most getters then pass through ConfigurableGetter and SetGetterResult,
 * where -1 stands for "no value". Periods and elapsed times of sources measured in seconds are
 * held in millionths of a second and converted on the way out.
 */
#include <algorithm>
#include <limits>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/value.h"
#include "function/function_array_support.h"
#include "function/function_time_source_internal.h"
#include "timesource/time_source.h"

// ---- State changes -------------------------------------------------------------------------

// The source of argument 0 when it is a stateful root or a configurable source (types 1
// and 2), else the stateless message; null for both failures.
static CStatefulTimeSource* StatefulArg(RValue* args) {
    // A missing source has already been reported when this returns null, so only the type failure
    // needs a message here.
    CTimeSource* source = TimeSource_FindOrReport(Arg_GetInt32(args, 0));
    if (source == nullptr) return nullptr;
    // The check is also what makes the cast below valid; a further type may be admitted only if it
    // derives from CStatefulTimeSource.
    if (source->sourceType != TIME_SOURCE_STATEFUL_ROOT && source->sourceType != TIME_SOURCE_CONFIGURABLE) {
        TimeSourceMessage_Stateless();
        return nullptr;
    }
    return static_cast<CStatefulTimeSource*>(source);
}

// The source of argument 0 when it is a script source (types 2 and 3), else report() is
// called; null for both failures.
static CConfigurableTimeSource* ConfigurableArg(RValue* args, void (*report)()) {
    CTimeSource* source = TimeSource_FindOrReport(Arg_GetInt32(args, 0));
    if (source == nullptr) return nullptr;
    // The caller chooses the message, because stop and reset word it differently. A null report
    // keeps the getters silent about a built-in source, though a missing one is still printed.
    if (!source->IsConfigurable()) {
        if (report != nullptr) report();
        return nullptr;
    }
    return static_cast<CConfigurableTimeSource*>(source);
}

// Start, pause and resume go through StatefulArg and so also work on the stateful root, while stop
// and reset demand a configurable source.
void F_TimeSourceStart(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    if (CStatefulTimeSource* source = StatefulArg(args)) source->Start();
}

void F_TimeSourceStop(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    if (CConfigurableTimeSource* source = ConfigurableArg(args, TimeSourceMessage_StopBuiltIn))
        source->Stop();
}

void F_TimeSourcePause(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    if (CStatefulTimeSource* source = StatefulArg(args)) source->Pause();
}

void F_TimeSourceResume(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    if (CStatefulTimeSource* source = StatefulArg(args)) source->Resume();
}

void F_TimeSourceReset(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    if (CConfigurableTimeSource* source = ConfigurableArg(args, TimeSourceMessage_ResetBuiltIn))
        source->Reset();
}

// ---- Queries -------------------------------------------------------------------------------

// A getter's result: -1 (missing source, another type, or a value of -1) reads as undefined.
static void SetGetterResult(RValue* result, double value) {
    // Returning without a write relies on result being undefined already on entry.
    if (value == -1.0) return;
    Value_SetReal(result, value);
}

// The getter of a script source's field: -1 for a missing source or another type.
template <typename Field>
static void ConfigurableGetter(RValue* result, RValue* args, Field field) {
    // The field function runs only on a source that exists and has the right type, so it can read
    // members without checks.
    CConfigurableTimeSource* source = ConfigurableArg(args, nullptr);
    SetGetterResult(result, source != nullptr ? field(*source) : -1.0);
}

void F_TimeSourceGetPeriod(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    // A stored period of 2500000 in seconds units reads as 2.5; with other units the stored number
    // is returned unchanged.
    ConfigurableGetter(result, args, [](const CConfigurableTimeSource& s) {
        const double period = static_cast<double>(s.period);
        return s.units == TIME_SOURCE_SECONDS ? period / 1000000.0 : period;
    });
}

void F_TimeSourceGetRepsCompleted(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    ConfigurableGetter(result, args,
                       [](const CConfigurableTimeSource& s) { return static_cast<double>(s.repsCompleted); });
}

void F_TimeSourceGetRepsRemaining(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    // A stored count of -1 comes out as undefined, through the rule in SetGetterResult.
    ConfigurableGetter(result, args,
                       [](const CConfigurableTimeSource& s) { return static_cast<double>(s.repsRemaining); });
}

void F_TimeSourceGetUnits(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    ConfigurableGetter(result, args,
                       [](const CConfigurableTimeSource& s) { return static_cast<double>(s.units); });
}

void F_TimeSourceGetTimeRemaining(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    // With a period of 2000000 and 500000 elapsed, a source in seconds has 1.5 left. An elapsed
    // time beyond the period is clamped to 0, which also keeps the result clear of the -1 that
    // means undefined.
    ConfigurableGetter(result, args, [](const CConfigurableTimeSource& s) {
        // In doubles: a negative carry under a very long period would overflow an int64.
        const double left = std::max(0.0, static_cast<double>(s.period) - static_cast<double>(s.elapsed));
        return s.units == TIME_SOURCE_SECONDS ? left / 1000000.0 : left;
    });
}

void F_TimeSourceGetState(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    CTimeSource* source = TimeSource_FindOrReport(Arg_GetInt32(args, 0));
    // Other types have no state to report and read as undefined, without the stateless message
    // that the state changes print.
    const bool stateful = source != nullptr && (source->sourceType == TIME_SOURCE_STATEFUL_ROOT ||
                                                source->sourceType == TIME_SOURCE_CONFIGURABLE);
    SetGetterResult(result, stateful ? static_cast<double>(source->state) : -1.0);
}

void F_TimeSourceGetParent(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    ConfigurableGetter(result, args, [](const CConfigurableTimeSource& s) {
        // A source without a parent gives -1 and therefore undefined, whereas a parent with id 0
        // gives 0.
        return static_cast<double>(s.parent != nullptr ? s.parent->id : -1);
    });
}

void F_TimeSourceGetChildren(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    // Any type of source is accepted, since built-in ones have children too. A source without
    // children gives an empty array, a missing one leaves the result unwritten.
    CTimeSource* source = TimeSource_FindOrReport(Arg_GetInt32(args, 0));
    if (source == nullptr) return;
    const int32_t n = static_cast<int32_t>(source->children.size());
    RefDynamicArrayOfRValue* array = Result_NewArray(result, n);
    // The loop is bounded by the length the array really has, so an array shorter than requested
    // is not written past its end.
    const int32_t kept = std::min(n, Array_GetLength(array));
    for (int32_t i = 0; i < kept; ++i) Value_InitInt(Array_GetElementPtr(array, i), source->children[i]->id);
}

void F_TimeSourceExists(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    // Uses the plain lookup because an unknown id is an ordinary answer here and must not print
    // the missing message.
    Value_SetBool(result, TimeSource_Find(Arg_GetInt32(args, 0)) != nullptr);
}

void F_TimeBpmSeconds(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    const double value = Arg_GetReal(args, 0);
    // Serves both directions: 120 beats per minute gives 0.5 seconds, and 0.5 gives 120 back.
    // Zero, negative numbers and NaN all fail the comparison and yield infinity.
    Value_SetReal(result, value > 0.0 ? 60.0 / value : std::numeric_limits<double>::infinity());
}
