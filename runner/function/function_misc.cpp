/*
 * Adds a mixed group of script built-ins to the runner's function registry: events, native library
 * calls, debugging, GIF output, variables, garbage collection, clipboard, dates, game speed and
 * extensions. The work is driven by one constant table whose rows pair a script name with a
 * handler, an argument count and two conditions. Misc_RegisterFunctions reads two settings from
 * the header, walks the rows from top to bottom and passes the ones that qualify to Function_Add.
 * The header settings therefore have to be in place before it is called. Some handlers serve two
 * names, as with variable_instance_get and variable_struct_get.
 */
#include "function/function_misc.h"

#include <cstdint>

#include "function/function_callstack.h"
#include "function/function_date.h"
#include "function/function_debug.h"
#include "function/function_event.h"
#include "function/function_extension.h"
#include "function/function_gif.h"
#include "function/function_registry.h"
#include "function/function_variable.h"
#include "function/function_window.h"
#include "option/header.h"

namespace {

// One row of the table below. It is an aggregate filled by position, so a new field belongs at the
// end with a default; inserted earlier, it would shift the values in the existing rows.
struct MiscFunction {
    // The name scripts use. The rows point to string literals, which last as long as the program,
    // so the pointer stays valid after registration.
    const char* name;
    // Need not be unique: the variable_struct_ rows for exists, get, set, get_names and
    // names_count reuse the variable_instance_ handlers, so a change to one of those affects both
    // families.
    BuiltinHandler handler;
    // Passed on to Function_Add as it stands. It need not match what the handler reads, as the
    // notes on gc_get_target_frame_time and game_get_speed show, so a handler has to cope with
    // other counts by itself.
    int32_t argumentCount;         // -1: any; never checked on a call
    // Set on the four gif_ rows and the six gc_ rows.
    bool newerRuntimeOnly;         // added only when the header selects the newer runtime
    // The default lets ordinary rows stop after four values; the three external_ rows are the ones
    // that set it.
    bool nativeCallsOnly = false;  // left out while native library calls are off
};

// In registration order: the order is the table index that compiled code calls.
constexpr MiscFunction kMiscFunctions[] = {
    {"event_inherited", F_EventInherited, 0, false},
    {"event_perform", F_EventPerform, 2, false},
    {"event_perform_async", F_EventPerformAsync, 2, false},
    {"event_user", F_EventUser, 1, false},
    {"event_perform_object", F_EventPerformObject, 3, false},
    {"external_define", F_ExternalDefine, -1, false, true},
    {"external_call", F_ExternalCall, -1, false, true},
    {"external_free", F_ExternalFree, 1, false, true},
    {"window_handle", F_WindowHandle, 0, false},
    {"window_device", F_WindowDevice, 0, false},
    {"show_debug_message", F_ShowDebugMessage, -1, false},
    {"show_debug_message_ext", F_ShowDebugMessageExt, 2, false},
    {"show_debug_overlay", F_ShowDebugOverlay, 1, false},
    {"debug_event", F_DebugEvent, -1, false},
    {"debug_get_callstack", F_DebugGetCallstack, -1, false},
    {"gif_add_surface", F_GifAddSurface, 3, true},
    {"gif_save", F_GifSave, 2, true},
    {"gif_save_buffer", F_GifSaveBuffer, 1, true},
    {"gif_open", F_GifOpen, -1, true},
    {"alarm_set", F_AlarmSet, 2, false},
    {"alarm_get", F_AlarmGet, 1, false},
    {"variable_global_exists", F_VariableGlobalExists, 1, false},
    {"variable_global_get", F_VariableGlobalGet, 1, false},
    {"variable_global_set", F_VariableGlobalSet, 2, false},
    {"variable_instance_exists", F_VariableInstanceExists, 2, false},
    {"variable_instance_get", F_VariableInstanceGet, 2, false},
    {"variable_instance_set", F_VariableInstanceSet, 3, false},
    {"variable_instance_get_names", F_VariableInstanceGetNames, 1, false},
    {"variable_instance_names_count", F_VariableInstanceNamesCount, 1, false},
    {"variable_struct_exists", F_VariableInstanceExists, 2, false},
    {"variable_struct_get", F_VariableInstanceGet, 2, false},
    {"variable_struct_set", F_VariableInstanceSet, 3, false},
    {"variable_struct_set_pre", F_VariableStructSetPre, 3, false},
    {"variable_struct_set_post", F_VariableStructSetPost, 3, false},
    {"variable_struct_get_names", F_VariableInstanceGetNames, 1, false},
    {"variable_struct_names_count", F_VariableInstanceNamesCount, 1, false},
    {"variable_struct_remove", F_VariableStructRemove, 2, false},
    {"static_get", F_StaticGet, 1, false},
    {"static_set", F_StaticSet, 2, false},
    {"gc_collect", F_GcCollect, 0, true},
    {"gc_enable", F_GcEnable, 1, true},
    {"gc_is_enabled", F_GcIsEnabled, 0, true},
    {"gc_get_stats", F_GcGetStats, 0, true},
    {"gc_target_frame_time", F_GcTargetFrameTime, 1, true},
    {"gc_get_target_frame_time", F_GcGetTargetFrameTime, 1, true},  // registered with 1, reads none
    {"clipboard_has_text", F_ClipboardHasText, 0, false},
    {"clipboard_set_text", F_ClipboardSetText, 1, false},
    {"clipboard_get_text", F_ClipboardGetText, 0, false},
    {"date_current_datetime", F_DateCurrentDatetime, 0, false},
    {"date_create_datetime", F_DateCreateDatetime, 6, false},
    {"date_valid_datetime", F_DateValidDatetime, 6, false},
    {"date_inc_year", F_DateIncYear, 2, false},
    {"date_inc_month", F_DateIncMonth, 2, false},
    {"date_inc_week", F_DateIncWeek, 2, false},
    {"date_inc_day", F_DateIncDay, 2, false},
    {"date_inc_hour", F_DateIncHour, 2, false},
    {"date_inc_minute", F_DateIncMinute, 2, false},
    {"date_inc_second", F_DateIncSecond, 2, false},
    {"date_get_year", F_DateGetYear, 1, false},
    {"date_get_month", F_DateGetMonth, 1, false},
    {"date_get_week", F_DateGetWeek, 1, false},
    {"date_get_day", F_DateGetDay, 1, false},
    {"date_get_hour", F_DateGetHour, 1, false},
    {"date_get_minute", F_DateGetMinute, 1, false},
    {"date_get_second", F_DateGetSecond, 1, false},
    {"date_get_weekday", F_DateGetWeekday, 1, false},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1, false},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1, false},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, false},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1, false},
    {"date_year_span", F_DateYearSpan, 2, false},
    {"date_month_span", F_DateMonthSpan, 2, false},
    {"date_week_span", F_DateWeekSpan, 2, false},
    {"date_day_span", F_DateDaySpan, 2, false},
    {"date_hour_span", F_DateHourSpan, 2, false},
    {"date_minute_span", F_DateMinuteSpan, 2, false},
    {"date_second_span", F_DateSecondSpan, 2, false},
    {"date_compare_datetime", F_DateCompareDatetime, 2, false},
    {"date_compare_date", F_DateCompareDate, 2, false},
    {"date_compare_time", F_DateCompareTime, 2, false},
    {"date_date_of", F_DateDateOf, 1, false},
    {"date_time_of", F_DateTimeOf, 1, false},
    {"date_datetime_string", F_DateDatetimeString, 1, false},
    {"date_date_string", F_DateDateString, 1, false},
    {"date_time_string", F_DateTimeString, 1, false},
    {"date_days_in_month", F_DateDaysInMonth, 1, false},
    {"date_days_in_year", F_DateDaysInYear, 1, false},
    {"date_leap_year", F_DateLeapYear, 1, false},
    {"date_is_today", F_DateIsToday, 1, false},
    {"date_set_timezone", F_DateSetTimezone, 1, false},
    {"date_get_timezone", F_DateGetTimezone, 0, false},
    {"game_set_speed", F_GameSetSpeed, 2, false},
    {"game_get_speed", F_GameGetSpeed, 2, false},  // registered with 2, reads one
    {"extension_exists", F_ExtensionExists, 1, false},
    {"extension_get_options", F_ExtensionGetOptions, 1, false},
    {"extension_get_option_count", F_ExtensionGetOptionCount, 1, false},
    {"extension_get_option_names", F_ExtensionGetOptionNames, 1, false},
    {"extension_get_option_value", F_ExtensionGetOptionValue, 2, false},
};

}  // namespace

// Appends the qualifying rows to the registry. Since position is what compiled code calls by, this
// has to run at the same point among the registration calls each time, and a row moved or inserted
// here shifts those after it.
void Misc_RegisterFunctions() {
    // Both settings are read once before the loop, so the whole table is filtered by the same
    // answers.
    const bool newer = Header_IsNewerRuntime();
    const bool nativeCallsOff = Header_NativeCallsOff();
    for (const MiscFunction& f : kMiscFunctions) {
        // A skipped row leaves no gap, so later functions move up. Counting from 0 within this
        // group, alarm_set is at 19 when everything is added and at 15 when the four gif_ rows are
        // left out.
        if (f.newerRuntimeOnly && !newer) continue;
        // Works independently of the test above. With native calls off the three external_ rows
        // drop out and window_handle moves from position 8 to 5; if the runtime is also an older
        // one, alarm_set ends up at 12.
        if (f.nativeCallsOnly && nativeCallsOff) continue;
        // Reached only by rows that pass both tests, so a name left out is not registered from
        // here at all, rather than being registered with a handler that fails.
        Function_Add(f.name, f.handler, f.argumentCount);
    }
}
