/*
 * Implements the built-ins that create, reconfigure and destroy time sources, together with the
 * delayed calls, and registers them beside the state and query handlers declared in the internal
 * header. A handler converts its arguments, resolves the id to a CTimeSource, checks that the
 * source is of a suitable type and only then acts on it. Creation and immediate destruction go
 * through the parent, which holds its children. A source whose callback is running is marked
 * instead, so that it outlives the call. The handlers that return an id store -1 first, which is
 * what script sees after any failure.
 */
#include "function/function_time_source.h"

#include "code/argument_check.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "function/function_time_source_internal.h"
#include "timesource/time_source.h"

// ---- Messages and lookups --------------------------------------------------------------------

void TimeSourceMessage_Missing(int32_t id) {
    OutputConsole_Printf("Error: Index %d does not correspond to an existing time source\n", id);
}

void TimeSourceMessage_CreateFailed() {
    OutputConsole_Printf("Error: Failed to create the time source\n");
}

void TimeSourceMessage_DestroyBuiltIn() {
    OutputConsole_Printf("Error: Cannot destroy a built-in time source\n");
}

void TimeSourceMessage_DestroyParent(int32_t id) {
    OutputConsole_Printf(
        "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", id);
}

void TimeSourceMessage_Stateless() {
    OutputConsole_Printf("Error: Cannot change the state of a stateless built-in time source\n");
}

void TimeSourceMessage_StopBuiltIn() {
    OutputConsole_Printf("Error: Cannot stop a built-in time source\n");
}

void TimeSourceMessage_ResetBuiltIn() {
    OutputConsole_Printf("Error: Cannot reset a built-in time source\n");
}

// Handlers that treat an unknown id as misuse use this in place of TimeSource_Find, and need no
// message of their own when it returns null.
CTimeSource* TimeSource_FindOrReport(int32_t id) {
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr) TimeSourceMessage_Missing(id);
    return source;
}

// ---- Creation and reconfiguration ------------------------------------------------------------

// The configuration arguments from index first on: period, units, callback, [args], [reps],
// [expiry], converted in order; what is not given takes its default.
struct ConfigurationArgs {
    // The defaults describe a one-shot source: a single repetition, no callback arguments and the
    // expire-after mode.
    double period = 0.0;
    int32_t units = 0;
    const RValue* callback = nullptr;
    const RValue* args = nullptr;
    int64_t reps = 1;
    int32_t expiry = TIME_SOURCE_EXPIRE_AFTER;
};

static ConfigurationArgs ReadConfiguration(int argc, RValue* args, int first) {
    ConfigurationArgs c;
    // The first three values are read without a count check, so the caller must ensure that argc
    // is at least first + 3. With first = 1 and argc = 6, args[3] is the callback, args[4] its
    // arguments and args[5] the repetitions, while expiry keeps its default.
    c.period = Arg_GetReal(args, first);
    c.units = Arg_GetInt32(args, first + 1);
    // Callback and args point into the caller's argument array rather than holding copies, so the
    // configuration must not be kept beyond the built-in's call.
    c.callback = &args[first + 2];
    if (argc > first + 3) c.args = &args[first + 3];
    if (argc > first + 4) c.reps = Arg_GetNumber(args, first + 4);
    if (argc > first + 5) c.expiry = Arg_GetInt32(args, first + 5);
    return c;
}

// The source a configuring built-in (name) names in its first argument, with the
// configuration that follows it read into *c; null after the error when the argument count
// is wrong or the source does not exist.
static CTimeSource* ConfiguredSource(const char* name, int argc, RValue* args, ConfigurationArgs* c) {
    // The lower bound guarantees the id plus the three required values that ReadConfiguration
    // reads unchecked; the upper bound is the id plus all six.
    if (argc < 4 || argc > 7) {
        Runtime_Error("%s: 4-7 arguments are required", name);
        return nullptr;
    }
    // The id and the whole configuration are converted before the lookup, so the arguments are
    // read in order even when the source turns out not to exist.
    const int32_t id = Arg_GetInt32(args, 0);
    *c = ReadConfiguration(argc, args, 1);
    return TimeSource_FindOrReport(id);
}

static void F_TimeSourceCreate(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Stored before anything can fail, so each early return below leaves -1 as the new id.
    Value_SetReal(result, -1.0);
    ConfigurationArgs c;
    // The first argument names the parent here, not the source to be made.
    CTimeSource* parent = ConfiguredSource("time_source_create", argc, args, &c);
    if (parent == nullptr) return;
    CConfigurableTimeSource* source =
        parent->CreateChild(c.period, c.units, c.callback, c.args, c.reps, c.expiry);
    if (source == nullptr) {
        // A configuration error was already raised; only running out of ids is reported here.
        if (TimeSource_IdsExhausted()) TimeSourceMessage_CreateFailed();
        return;
    }
    Value_SetReal(result, static_cast<double>(source->id));
}

static void F_TimeSourceReconfigure(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ConfigurationArgs c;
    CTimeSource* source = ConfiguredSource("time_source_reconfigure", argc, args, &c);
    if (source == nullptr) return;
    // This test must come before the cast below, which is valid only for configurable sources.
    if (!source->IsConfigurable()) {
        TimeSourceMessage_ResetBuiltIn();
        return;
    }
    static_cast<CConfigurableTimeSource*>(source)->Configure(c.period, c.units, c.callback, c.args, c.reps,
                                                             c.expiry);
}

// ---- Destruction ---------------------------------------------------------------------------

// Destroys one source without children through its parent, or marks it while its callback
// runs (its parent's next update destroys it).
static void DestroySingle(CConfigurableTimeSource* source) {
    // Destroying the source now would free it while its own callback is still on the stack.
    // MarkForRemoval(false) marks this source alone, which suffices because callers have ruled out
    // children or are cancelling a delayed call.
    if (source->callbackRunning) {
        source->MarkForRemoval(false);
        return;
    }
    source->GetParent()->DestroyChild(source);
}

static void F_TimeSourceDestroy(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (argc < 1) {
        Runtime_Error("time_source_destroy: 1-2 arguments are required");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    // The second argument is optional and counts as false, in which case a source that still has
    // children is refused.
    const bool tree = argc > 1 && Arg_GetBool(args, 1);
    CTimeSource* source = TimeSource_FindOrReport(id);
    if (source == nullptr) return;
    // A tree is removed in one step only when no callback is running in it; otherwise even the
    // idle sources wait, so that the tree goes as a whole.
    if (tree) {
        // A running callback anywhere below: everything is only marked (a root keeps itself).
        if (source->FindRunningCallback() != nullptr) {
            source->MarkForRemoval(true);
            return;
        }
        source->GetParent()->DestroyChild(source);
        return;
    }
    // Checked before the children, so a built-in source is reported as built-in even when it has
    // children. It also makes the cast at the end valid.
    if (!source->IsConfigurable()) {
        TimeSourceMessage_DestroyBuiltIn();
        return;
    }
    if (!source->children.empty()) {
        TimeSourceMessage_DestroyParent(id);
        return;
    }
    DestroySingle(static_cast<CConfigurableTimeSource*>(source));
}

// ---- Delayed calls -------------------------------------------------------------------------

static void F_CallLater(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1.0);
    if (argc < 3) {
        Runtime_Error("call_later: 3-4 arguments are required");
        return;
    }
    // Arguments are period, units, callback and an optional loop flag that defaults to false.
    // There is no parent argument, since the source is placed under the call-later root.
    const double period = Arg_GetReal(args, 0);
    const int32_t units = Arg_GetInt32(args, 1);
    const bool loop = argc > 3 && Arg_GetBool(args, 3);
    CTimeSource* root = TimeSource_CallLaterRoot();
    CConfigurableTimeSource* source =
        root != nullptr ? root->CreateCallLater(period, units, &args[2], loop) : nullptr;
    if (source == nullptr) {
        // The creation message is limited to a missing root or exhausted ids. The null test comes
        // first and covers the case where CreateCallLater was not called at all.
        if (root == nullptr || TimeSource_IdsExhausted()) TimeSourceMessage_CreateFailed();
        return;
    }
    // This id is the handle that call_cancel takes.
    Value_SetReal(result, static_cast<double>(source->id));
}

static void F_CallCancel(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    CTimeSource* root = TimeSource_CallLaterRoot();
    // The search starts at the call-later root, so the id of a source living in another tree is
    // reported as missing and cannot be cancelled from here.
    CTimeSource* source = root != nullptr ? root->FindById(id) : nullptr;
    if (source == nullptr) {
        TimeSourceMessage_Missing(id);
        return;
    }
    // Guards the cast below and keeps a built-in source from being destroyed as if it were a
    // delayed call.
    if (!source->IsConfigurable()) {
        TimeSourceMessage_DestroyBuiltIn();
        return;
    }
    DestroySingle(static_cast<CConfigurableTimeSource*>(source));
}

// ---- Registration ----------------------------------------------------------------------------

void TimeSource_Register() {
    // An argument count of -1 goes with the handlers that check argc themselves: create, destroy,
    // reconfigure and call_later. The handlers registered with 1 read args[0] without a check and
    // rely on receiving that argument.
    Function_Add("time_source_create", F_TimeSourceCreate, -1);
    Function_Add("time_source_destroy", F_TimeSourceDestroy, -1);
    Function_Add("time_source_start", F_TimeSourceStart, 1);
    Function_Add("time_source_stop", F_TimeSourceStop, 1);
    Function_Add("time_source_pause", F_TimeSourcePause, 1);
    Function_Add("time_source_resume", F_TimeSourceResume, 1);
    Function_Add("time_source_reset", F_TimeSourceReset, 1);
    Function_Add("time_source_reconfigure", F_TimeSourceReconfigure, -1);
    Function_Add("time_source_get_period", F_TimeSourceGetPeriod, 1);
    Function_Add("time_source_get_reps_completed", F_TimeSourceGetRepsCompleted, 1);
    Function_Add("time_source_get_reps_remaining", F_TimeSourceGetRepsRemaining, 1);
    Function_Add("time_source_get_units", F_TimeSourceGetUnits, 1);
    Function_Add("time_source_get_time_remaining", F_TimeSourceGetTimeRemaining, 1);
    Function_Add("time_source_get_state", F_TimeSourceGetState, 1);
    Function_Add("time_source_get_parent", F_TimeSourceGetParent, 1);
    Function_Add("time_source_get_children", F_TimeSourceGetChildren, 1);
    Function_Add("time_source_exists", F_TimeSourceExists, 1);
    // Both conversions share one handler because seconds per beat and beats per minute are each 60
    // divided by the other.
    Function_Add("time_seconds_to_bpm", F_TimeBpmSeconds, 1);
    Function_Add("time_bpm_to_seconds", F_TimeBpmSeconds, 1);
    Function_Add("call_later", F_CallLater, -1);
    Function_Add("call_cancel", F_CallCancel, 1);
}
