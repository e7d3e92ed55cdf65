// The global variables of the game itself: fixed values, the header's values, directories,
// the legacy score, lives and health with their captions, the clock and frame rate, the
// event being run and the last error.
#include <bit>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_date.h"
#include "graphics/surface.h"
#include "graphics_api/gr_frame.h"
#include "host/system.h"
#include "networking/async_event.h"
#include "object/event_dispatch.h"
#include "object/object_event.h"
#include "option/header.h"
#include "platform/timing.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "run/tick.h"
#include "run/window_proc.h"
#include "sound/audio_bus.h"
#include "support/file_support.h"
#include "support/load_save.h"
#include "variable/global_variables.h"
#include "variable/global_variables_internal.h"
#include "variable/instance_variables_internal.h"

// Backs the game's own built-in variables with getter and setter functions, paired with their
// script names in the constexpr tables near the end. A getter fills the RValue and returns true. A
// numeric setter reads its value through InstVar_Number first and returns false, with the old
// state kept, when that fails. The functions mostly pass through to state held elsewhere, such as
// g_Caption, the header or CurrentEvent. Variable_RegisterGlobalVariables then walks nine lists,
// some from here and some from the group's other files, and hands their rows to
// Variable_AddBuiltin, so the order of rows matters as much as their content.
int32_t g_CursorSprite = -1;
// Scripts can read this through event_data but not write it, as its row has no setter. It reads -1
// until other code assigns it.
int32_t g_EventDataMap = -1;

namespace {

// Stays 1024 until a script writes font_texture_page_size.
int32_t g_FontTexturePageSize = 1024;

// The true result is the getter's success flag, so a numeric getter can finish in a single return
// statement.
bool ReturnNumber(RValue* out, double d) {
    Variable_ReturnNumber(out, d);
    return true;
}

// A directory as the variables hand it out: always ending in a separator.
bool ReturnDirectory(RValue* out, std::string text) {
    // The empty test has to come first, because back() on an empty string is undefined. An empty
    // path therefore comes out as a lone separator, "C:\games" gains one, and "C:/games/" is left
    // as it is.
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) text += '\\';
    Value_InitString(out, text.c_str());
    return true;
}

// ---- Fixed values and the header -------------------------------------------------------------

bool GV_ArgumentRelative(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, Event_GetArgumentRelative() ? 1.0 : 0.0);
}
bool GV_DebugMode(CInstance*, int32_t, RValue* out) {
    // The header stores the opposite sense, so bit 0 is inverted: a field of 3 has the bit set and
    // gives 0, while 2 has it clear and gives 1. The other bits play no part.
    return ReturnNumber(out, (Header_Get().debuggerOff & 1) == 0 ? 1.0 : 0.0);
}
bool GV_PointerInvalid(CInstance*, int32_t, RValue* out) {
    // The payload is written through i64 so that all 64 bits are set. The kind is the same as for
    // pointer_null, and only the payload tells the two apart.
    out->i64 = -1;
    out->kind = VALUE_PTR;
    return true;
}
bool GV_PointerNull(CInstance*, int32_t, RValue* out) {
    out->ptr = nullptr;
    out->kind = VALUE_PTR;
    return true;
}
bool GV_Undefined(CInstance*, int32_t, RValue* out) {
    // The payload is cleared as well as the kind, so no stale bits stay behind in the value.
    out->i64 = 0;
    out->kind = VALUE_UNDEFINED;
    return true;
}
bool GV_NaN(CInstance*, int32_t, RValue* out) {
    // Built from its bits so that the result has one fixed pattern: sign clear, exponent all ones
    // and the top mantissa bit set, which is a quiet NaN. It compares unequal to everything,
    // itself included.
    return ReturnNumber(out, std::bit_cast<double>(uint64_t{0x7FF8000000000000}));
}
bool GV_Infinity(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, std::numeric_limits<double>::infinity());
}
bool GV_GameId(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, Header_Get().gameId);
}
bool GV_GameDisplayName(CInstance*, int32_t, RValue* out) {
    Value_InitString(out, Header_Get().displayName.c_str());
    return true;
}
bool GV_GameProjectName(CInstance*, int32_t, RValue* out) {
    // A header without a game name gives an empty string. The temporary made by value_or lives
    // until the end of this statement, so the pointer from c_str() is good for the length of the
    // call.
    Value_InitString(out, Header_Get().gameName.value_or("").c_str());
    return true;
}

// ---- Directories -------------------------------------------------------------------------------

bool GV_GameSaveId(CInstance*, int32_t, RValue* out) {
    const char* directory = Game_GetSaveDirectory();
    // Null is replaced here because a std::string must not be built from a null pointer.
    // ReturnDirectory then turns the empty text into a lone separator.
    return ReturnDirectory(out, directory != nullptr ? directory : "");
}
// The data file's folder: the path up to its last '/', or else its last '\'.
bool GV_WorkingDirectory(CInstance*, int32_t, RValue* out) {
    const std::string path = g_CommandLineOptions.gamePath.value_or("");
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    // The cut keeps the separator itself. For "C:\games\data.win" there is no '/', the last '\' is
    // at 8, and substr(0, 9) gives "C:\games\" with nothing left to add. A path without any
    // separator is passed on as empty text.
    return ReturnDirectory(out, cut == std::string::npos ? std::string() : path.substr(0, cut + 1));
}
bool GV_TempDirectory(CInstance*, int32_t, RValue* out) {
    return ReturnDirectory(out, TempDir_Get());
}
bool GV_ProgramDirectory(CInstance*, int32_t, RValue* out) {
    const std::string path = Host_ExecutablePath().value_or("");
    // Unlike working_directory, this takes whichever separator comes last, of either kind. The cut
    // leaves the separator out and ReturnDirectory puts a '\' back, so "C:/app/run.exe" becomes
    // "C:/app" and then "C:/app\" in the result.
    const size_t cut = path.find_last_of("/\\");
    return ReturnDirectory(out, cut == std::string::npos ? std::string() : path.substr(0, cut));
}

// ---- Score, lives and health -------------------------------------------------------------------

bool GV_Score(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, g_Caption.score);
}
bool SV_Score(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The score is held as a whole number, so a fraction written by a script is lost here.
    g_Caption.score = Variable_RoundToInt32(d);
    return true;
}
bool GV_Lives(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, g_Caption.lives);
}
// Losing the last life sends no-more-lives to every instance.
bool SV_Lives(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The old count must be taken before the store, since the event depends on crossing from above
    // zero to zero or below. Going from 3 to -2 fires once; going from 0 to -1 does not fire.
    const int32_t before = g_Caption.lives;
    g_Caption.lives = Variable_RoundToInt32(d);
    // The test uses the rounded count, so writing 0.3 over 1 stores 0 and fires. The store comes
    // first, so a handler already sees the new count. If the handler writes lives = 3, that nested
    // call finds a before of 0 and starts no second event.
    if (before > 0 && g_Caption.lives <= 0) Room_PerformEventAll(EVENT_TYPE_OTHER, 6);
    return true;
}
bool GV_Health(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, g_Caption.health);
}
// Losing the last health sends no-more-health to every instance.
bool SV_Health(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    const double before = g_Caption.health;
    // Health is kept as a double without rounding. Writing 0.4 leaves 0.4 and sends no event,
    // where the same write to lives would round to 0 and send one.
    g_Caption.health = d;
    if (before > 0.0 && d <= 0.0) Room_PerformEventAll(EVENT_TYPE_OTHER, 9);
    return true;
}

// The member is a template argument, so one body serves the score, lives and health switches and
// still has the plain getter signature the tables need.
template <bool RunnerCaption::*Flag>
bool GV_Show(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, g_Caption.*Flag ? 1.0 : 0.0);
}
template <bool RunnerCaption::*Flag>
bool SV_Show(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    g_Caption.*Flag = Variable_FlagRuleR(d);
    return true;
}
// show_score also records that the game chose the score display itself (kept in saved games).
bool SV_ShowScore(CInstance* self, int32_t index, RValue* value) {
    // The write runs first. If the value cannot be read as a number, captionSwitchA keeps its old
    // state and the failure is passed on.
    if (!SV_Show<&RunnerCaption::showScore>(self, index, value)) return false;
    g_Caption.captionSwitchA = true;
    return true;
}
template <std::string RunnerCaption::*Text>
bool GV_Caption(CInstance*, int32_t, RValue* out) {
    Value_InitString(out, (g_Caption.*Text).c_str());
    return true;
}
// The caption keeps its own copy of the text; a value that is not a string changes nothing.
template <std::string RunnerCaption::*Text>
bool SV_Caption(CInstance*, int32_t, RValue* value) {
    // The kind is tested before str is touched, since a value of another kind holds no string
    // there. An ignored value still returns true, so the script carries on, where a numeric setter
    // would report failure.
    if (Value_Kind(value) == VALUE_STRING && value->str != nullptr) g_Caption.*Text = value->str->text;
    return true;
}

bool GV_CursorSprite(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, g_CursorSprite);
}
bool SV_CursorSprite(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    g_CursorSprite = Variable_RoundToInt32(d);
    return true;
}

// ---- Time ---------------------------------------------------------------------------------------

bool GV_Fps(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, g_FPS);
}
bool GV_FpsReal(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, static_cast<double>(g_FPSReal));
}
bool GV_CurrentTime(CInstance*, int32_t, RValue* out) {
    // The division comes before the conversion to double, so with a whole-number clock the
    // remainder is dropped: 1999 gives 1, not 1.999.
    return ReturnNumber(out, static_cast<double>(Timing_Time() / 1000));
}
// One field of the current calendar time, in local time or UTC as the date built-ins'
// time-zone setting says; each read takes the time afresh.
template <int std::tm::*Field, int Offset>
bool GV_Calendar(CInstance*, int32_t, RValue* out) {
    // Offset turns the C library's counting into the calendar's: tm_year counts from 1900, so 124
    // gives 2024, and tm_mon counts from 0, so January gives 1. Weekdays pass unchanged, with
    // Sunday as 0. Since reads are separate, a script reading the hour at 10:59:59 and the minute
    // a second later gets 10 and 0.
    return ReturnNumber(out, Date_GetCurrentTm().*Field + Offset);
}

// ---- Events and errors --------------------------------------------------------------------------

bool GV_EventType(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, CurrentEvent.type);
}
bool GV_EventNumber(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, CurrentEvent.subtype);
}
bool GV_EventObject(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, CurrentEvent.objectIndex);
}
bool GV_EventAction(CInstance*, int32_t, RValue* out) {
    // A constant, whatever event is running.
    return ReturnNumber(out, 0.0);
}
bool GV_ErrorOccurred(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, Error_Occurred() ? 1.0 : 0.0);
}
bool SV_ErrorOccurred(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    // The cut is at one half: 0.5 sets the flag, while 0.49, negative numbers and NaN clear it.
    Error_SetOccurred(d >= 0.5);
    return true;
}
bool GV_ErrorLast(CInstance*, int32_t, RValue* out) {
    const char* text = Error_GetLastText();
    // With no error text held, the script gets an empty string instead of a null pointer reaching
    // Value_InitString.
    Value_InitString(out, text != nullptr ? text : "");
    return true;
}
bool SV_ErrorLast(CInstance*, int32_t, RValue* value) {
    // A value that is not a string leaves the last text alone and still counts as success, as with
    // the captions.
    if (Value_Kind(value) == VALUE_STRING && value->str != nullptr) Error_SetLastText(value->str->text);
    return true;
}

bool GV_ApplicationSurface(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, AppSurface_GetId());
}
// The main bus of the running audio engine; undefined while no engine runs.
bool GV_AudioBusMain(CInstance*, int32_t, RValue* out) {
    AudioBusManager* buses = AudioBusManager_Get();
    AudioBus* main = buses != nullptr ? buses->MainBus() : nullptr;
    // The value is filled in field by field below, so whatever it held is released first.
    Value_Destroy(out);
    if (main == nullptr) {
        Value_SetUndefined(out);
        return true;
    }
    // The value points at the bus itself and not at a copy, so a script that changes it changes
    // the main bus.
    out->obj = main;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return true;
}
bool GV_FontTexturePageSize(CInstance*, int32_t, RValue* out) {
    // Handed out as a 64-bit integer value, unlike the plain numbers from ReturnNumber.
    Value_InitInt64(out, g_FontTexturePageSize);
    return true;
}
bool SV_FontTexturePageSize(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!InstVar_Number(value, &d)) return false;
    g_FontTexturePageSize = Variable_RoundToInt32(d);
    return true;
}

// ---- The game-wide names of the instance group ---------------------------------------------

bool GV_AsyncLoad(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, AsyncEvent_GetAsyncLoad());
}
bool GV_DeltaTime(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, static_cast<double>(Run_GetTickDelta()));
}
bool GV_WebglEnabled(CInstance*, int32_t, RValue* out) {
    // A constant 1 that does not depend on the graphics device.
    return ReturnNumber(out, 1.0);
}
bool GV_EventData(CInstance*, int32_t, RValue* out) {
    return ReturnNumber(out, g_EventDataMap);
}

// The multisample levels the graphics device supports (bits 2, 4, 8, 16; 0 without one).
bool GV_DisplayAa(CInstance*, int32_t, RValue* out) {
    // The levels add up as bits, so a device with 2, 4 and 8 samples but not 16 reads 14.
    return ReturnNumber(out, GR_D3D_MultisampleSupport());
}

// These rows belong to the instance group and leave through InstanceVariables_Game; the
// registration at the end of the file does not add them. They are all read only.
constexpr InstanceVariableDef kInstanceGroupGame[] = {
    {"async_load", GV_AsyncLoad, nullptr},       {"event_data", GV_EventData, nullptr},
    {"display_aa", GV_DisplayAa, nullptr},       {"delta_time", GV_DeltaTime, nullptr},
    {"webgl_enabled", GV_WebglEnabled, nullptr},
};

// A list of its own because the script arguments are registered between this name and kFixed.
constexpr GlobalVariableDef kRelative[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
};

constexpr GlobalVariableDef kFixed[] = {
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"NaN", GV_NaN, nullptr},
    {"infinity", GV_Infinity, nullptr},
};

// Registered between the two room lists. A null setter marks a name as read only.
constexpr GlobalVariableDef kGame[] = {
    {"score", GV_Score, SV_Score},
    {"lives", GV_Lives, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
};

// Registered after the input names and before the operating-system names. In a template row the
// getter and setter must name the same member, or a script would write one field and read another;
// the compiler does not check this.
constexpr GlobalVariableDef kTail[] = {
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite},
    {"show_score", GV_Show<&RunnerCaption::showScore>, SV_ShowScore},
    {"show_lives", GV_Show<&RunnerCaption::showLives>, SV_Show<&RunnerCaption::showLives>},
    {"show_health", GV_Show<&RunnerCaption::showHealth>, SV_Show<&RunnerCaption::showHealth>},
    {"caption_score", GV_Caption<&RunnerCaption::scoreCaption>, SV_Caption<&RunnerCaption::scoreCaption>},
    {"caption_lives", GV_Caption<&RunnerCaption::livesCaption>, SV_Caption<&RunnerCaption::livesCaption>},
    {"caption_health", GV_Caption<&RunnerCaption::healthCaption>, SV_Caption<&RunnerCaption::healthCaption>},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_Calendar<&std::tm::tm_year, 1900>, nullptr},
    {"current_month", GV_Calendar<&std::tm::tm_mon, 1>, nullptr},
    {"current_day", GV_Calendar<&std::tm::tm_mday, 0>, nullptr},
    {"current_weekday", GV_Calendar<&std::tm::tm_wday, 0>, nullptr},
    {"current_hour", GV_Calendar<&std::tm::tm_hour, 0>, nullptr},
    {"current_minute", GV_Calendar<&std::tm::tm_min, 0>, nullptr},
    {"current_second", GV_Calendar<&std::tm::tm_sec, 0>, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
    {"event_action", GV_EventAction, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
    {"application_surface", GV_ApplicationSurface, nullptr},
    {"font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize},
    {"audio_bus_main", GV_AudioBusMain, nullptr},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const InstanceVariableDef> InstanceVariables_Game() {
    return kInstanceGroupGame;
}

// The tables are local to this file, and these accessors are the way to reach them from outside
// it.
std::span<const GlobalVariableDef> GlobalVariables_Relative() {
    return kRelative;
}
std::span<const GlobalVariableDef> GlobalVariables_Fixed() {
    return kFixed;
}
std::span<const GlobalVariableDef> GlobalVariables_Game() {
    return kGame;
}
std::span<const GlobalVariableDef> GlobalVariables_Tail() {
    return kTail;
}

// A name's id follows from its position across all nine lists, so a new row shifts what comes
// after it. One more row in kFixed, for example, would move every name from room onwards up by
// one, and code that relies on those ids would reach the wrong variable.
void Variable_RegisterGlobalVariables() {
    // The group's order, which gives the ids.
    for (auto group : {GlobalVariables_Relative(), GlobalVariables_ScriptArguments(), GlobalVariables_Fixed(),
                       GlobalVariables_RoomHead(), GlobalVariables_Game(), GlobalVariables_RoomBody(),
                       GlobalVariables_Input(), GlobalVariables_Tail(), GlobalVariables_Os()})
        for (const GlobalVariableDef& def : group) Variable_AddBuiltin(def.name, def.getter, def.setter);
}
