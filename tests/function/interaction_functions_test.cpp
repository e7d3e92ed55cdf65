// The interaction built-ins called through the built-in table: the registrar's order, keys
// and buttons injected at the window procedure's event sink and seen in the right steps,
// the high-score built-ins, and the dialogs answered by a script in place of the desktop.
#include "../header_test_support.h"
#include "function/function_interaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../code/internal_call_support.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "host/dialog.h"
#include "host/keyboard_state.h"
#include "host/scoped_env.h"
#include "host/window.h"
#include "io/dialogs.h"
#include "io/high_score.h"
#include "io/input_state.h"
#include "networking/async_event.h"
#include "option/header.h"
#include "run/window_proc.h"
#include "support/file_access.h"

namespace interaction_functions_test {

namespace {

using inttest::Args;

// The group's whole table, in order (newer runtime).
const std::vector<std::string> kGroup = {
    "show_message",
    "show_question",
    "show_message_async",
    "show_question_async",
    "show_error",
    "show_info",
    "load_info",
    "highscore_clear",
    "highscore_add",
    "highscore_value",
    "highscore_name",
    "draw_highscore",
    "get_integer",
    "get_integer_async",
    "get_string",
    "get_string_async",
    "get_login_async",
    "get_open_filename",
    "get_save_filename",
    "get_open_filename_ext",
    "get_save_filename_ext",
    "keyboard_get_numlock",
    "keyboard_set_numlock",
    "keyboard_key_press",
    "keyboard_key_release",
    "keyboard_set_map",
    "keyboard_get_map",
    "keyboard_unset_map",
    "keyboard_check",
    "keyboard_check_pressed",
    "keyboard_check_released",
    "keyboard_check_direct",
    "mouse_check_button",
    "mouse_check_button_pressed",
    "mouse_check_button_released",
    "mouse_wheel_up",
    "mouse_wheel_down",
    "keyboard_virtual_show",
    "keyboard_virtual_hide",
    "keyboard_virtual_status",
    "keyboard_virtual_height",
    "keyboard_clear",
    "mouse_clear",
    "io_clear",
    "device_mouse_dbclick_enable",
    "browser_input_capture",
    "gesture_drag_time",
    "gesture_get_drag_time",
    "gesture_drag_distance",
    "gesture_get_drag_distance",
    "gesture_flick_speed",
    "gesture_get_flick_speed",
    "gesture_double_tap_time",
    "gesture_get_double_tap_time",
    "gesture_double_tap_distance",
    "gesture_get_double_tap_distance",
    "gesture_pinch_distance",
    "gesture_get_pinch_distance",
    "gesture_pinch_angle_towards",
    "gesture_get_pinch_angle_towards",
    "gesture_pinch_angle_away",
    "gesture_get_pinch_angle_away",
    "gesture_rotate_time",
    "gesture_get_rotate_time",
    "gesture_rotate_angle",
    "gesture_get_rotate_angle",
    "gesture_tap_count",
    "gesture_get_tap_count",
};
// Decides which names are left out for the older generation: the four listed, and every name that
// starts with gesture_. Searching backwards from position 0 can match only at the start, which
// makes rfind a prefix test. A row added to kGroup for the newer runtime alone must be covered
// here too.
bool NewerRuntimeOnly(const std::string& name) {
    static const std::set<std::string> virtualKeyboard = {"keyboard_virtual_show", "keyboard_virtual_hide",
                                                          "keyboard_virtual_status",
                                                          "keyboard_virtual_height"};
    return virtualKeyboard.count(name) != 0 || name.rfind("gesture_", 0) == 0;
}

// Has to be called before Interaction_RegisterFunctions, which picks its rows by the generation in
// the header in use at that moment.
void UseHeader(bool newer) {
    datafile::Gen8Chunk header;
    header.runtimeGeneration = newer ? 2 : 1;
    TestHeader_Use(header);
}

// Function ids run from 0 without gaps in the order of registration, so walking them gives back
// the registrar's order.
std::vector<std::string> Registered() {
    std::vector<std::string> names;
    for (int32_t id = 0; id < Function_GetCount(); ++id) names.emplace_back(Function_GetEntry(id)->name);
    return names;
}

// The parameter says whether the newer runtime is in use. The function table and the header are
// global, so both are reset after each run, and the table is emptied beforehand so that ids start
// at 0.
class InteractionRegistrarTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Function_Clear(); }
    void TearDown() override {
        Function_Clear();
        Header_Reset();
    }
};

TEST_P(InteractionRegistrarTest, RegistersTheBuiltRowsInTheTablesOrder) {
    const bool newer = GetParam();
    UseHeader(newer);
    Interaction_RegisterFunctions();
    // Filters the full list instead of keeping a second one for the older runtime, so the relative
    // order of the remaining rows is checked as well.
    std::vector<std::string> expected;
    for (const std::string& name : kGroup) {
        if (!newer && NewerRuntimeOnly(name)) continue;
        expected.push_back(name);
    }
    EXPECT_EQ(Registered(), expected);
    EXPECT_STREQ(Interaction_GetDialogCaption(), "Made with Kilnworks");
    const std::pair<const char*, int32_t> counts[] = {
        {"show_error", 2},        {"draw_highscore", 4},       {"get_save_filename_ext", 4},
        {"keyboard_set_map", 2},  {"keyboard_set_numlock", 1}, {"device_mouse_dbclick_enable", 0},
        {"gesture_tap_count", 1}, {"gesture_get_tap_count", 0}};
    for (const auto& [name, count] : counts) {
        int32_t id = -1;
        // For the older runtime the gesture rows are not registered, and looking them up would
        // fail the assertion below.
        if (!newer && NewerRuntimeOnly(name)) continue;
        // Stops the test when the name is missing, since id would still be -1 and must not be
        // passed to Function_GetEntry.
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        EXPECT_EQ(Function_GetEntry(id)->argumentCount, count) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(NewerRuntime, InteractionRegistrarTest, ::testing::Bool());

// ---- The built-ins through the table -----------------------------------------------------

// A map service that keeps each map's keys in insertion order, and the events fired.
using OrderedMap = std::vector<std::pair<std::string, std::string>>;
// A map's handle is its index here. Destroying one empties its slot but keeps it, so handles are
// not reused within a test, and a test can look through all slots afterwards to see that none was
// left behind.
std::vector<std::optional<OrderedMap>> g_maps;
std::vector<std::pair<int32_t, OrderedMap>> g_events;  // event number, async_load's entries
// Points at the running fixture's log_. Perform is a plain function without access to the fixture,
// so it goes through this pointer, which is null outside a test.
std::vector<std::string>* g_log = nullptr;             // shared order of shows and events

int32_t MapCreate() {
    g_maps.emplace_back(OrderedMap{});
    return static_cast<int32_t>(g_maps.size() - 1);
}
// Refuses a negative handle, one past the end and one already destroyed. The range is tested
// first, because the last test indexes the vector.
bool MapDestroy(int32_t map) {
    if (map < 0 || static_cast<size_t>(map) >= g_maps.size() || !g_maps[map]) return false;
    g_maps[map].reset();
    return true;
}
// Appends without looking for the key. A key added twice therefore shows up twice in the recorded
// event and fails the comparison, where a real map would hide it.
void MapAddString(int32_t map, const char* key, const char* value) {
    if (map >= 0 && static_cast<size_t>(map) < g_maps.size() && g_maps[map])
        g_maps[map]->emplace_back(key, value);
}
// Stores numbers as text so that one map type holds both. The format is the one the fixture's Call
// uses for results, which is why an id in a map can be compared directly with the id a built-in
// returned.
void MapAddReal(int32_t map, const char* key, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    MapAddString(map, key, text);
}
// Stands in for running the event on all instances. It copies the map while the event runs,
// because the map is destroyed afterwards and could not be inspected later. A handle that names no
// live map is recorded as an empty one.
void Perform(int32_t eventNumber) {
    const int32_t load = AsyncEvent_GetAsyncLoad();
    const bool live = load >= 0 && static_cast<size_t>(load) < g_maps.size() && g_maps[load];
    g_events.emplace_back(eventNumber, live ? *g_maps[load] : OrderedMap{});
    if (g_log != nullptr) g_log->push_back("event");
}

// Runs the built-ins with both ends replaced: input enters at the window's event sink, and dialogs
// are answered from a queue by a script. Async results land in g_maps and g_events. Each dialog
// shown and each event run also goes into log_, so their relative order can be tested.
class InteractionFunctionsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        inttest::InternalFunctionTest::SetUp();
        // The newer header has to be in place before registration, or the gesture built-ins used
        // below would not exist.
        UseHeader(true);
        Interaction_RegisterFunctions();
        Window_ResetState();
        WindowProcHooks hooks;
        Input_FillWindowHooks(hooks);
        // Connects the window procedure's events to the input state. Without these hooks, what a
        // test sends to Sink() would never reach the keyboard and mouse built-ins.
        WindowProc_SetHooks(hooks);
        IO_Init();
        // Registered by pointer, so it must outlive this function; being static, it does. The
        // callbacks are filled in again for each test.
        static AsyncMapService service;
        service.create = MapCreate;
        service.destroy = MapDestroy;
        service.addReal = MapAddReal;
        service.addString = MapAddString;
        g_maps.clear();
        g_events.clear();
        AsyncEvent_SetMapService(&service);
        AsyncEvent_SetPerformAll(Perform);
        g_log = &log_;
        // The script captures the fixture, so it must be taken out before the fixture is
        // destroyed. TearDown does that first.
        HostDialog_SetScript([this](const HostDialogRequest& request) {
            requests_.push_back(request);
            log_.push_back("show " + request.prompt);
            HostDialogAnswer answer;
            // Each dialog shown uses up one answer. When none is left the dialog gets a
            // default-constructed answer instead of failing the test.
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            return answer;
        });
        // The score table and the file allow lists are global. They are cleared on both sides of a
        // test so that entries don't leak in or out.
        Score_Clear();
        FileAccess_ClearAll();
    }
    // Requests still open are forgotten while the map service and the event callback are in place;
    // those are removed only afterwards. The window hooks are cleared before the window and input
    // states are reset.
    void TearDown() override {
        HostDialog_SetScript({});
        HttpRequest_ForgetAll();
        AsyncEvent_SetPerformAll(nullptr);
        AsyncEvent_SetMapService(nullptr);
        g_log = nullptr;
        FileAccess_ClearAll();
        Score_Clear();
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_Init();
        Header_Reset();
        inttest::InternalFunctionTest::TearDown();
    }

    // Calls a built-in and returns its result as text ("undefined", a number, or 'text').
    static std::string Call(const char* name, Args& args) {
        LocalValue out;
        inttest::Call(name, &out.value, nullptr, nullptr, args);
        switch (Value_Kind(&out.value)) {
            case VALUE_UNDEFINED:
                return "undefined";
            // A string value with a null string or null text reads as two quotes with nothing
            // between, just like an empty string, so tests cannot tell these apart.
            case VALUE_STRING:
                return "'" +
                       std::string(out.value.str != nullptr && out.value.str->text ? out.value.str->text
                                                                                   : "") +
                       "'";
            default: {
                // Six significant digits at most. Whole numbers print without a decimal point, so
                // 1 gives "1", and large values are shortened: 9223372036854.775 becomes
                // "9.22337e+12".
                char text[64];
                std::snprintf(text, sizeof text, "%g", Value_AsReal(&out.value));
                return text;
            }
        }
    }
    static std::string Call(const char* name) {
        Args none;
        return Call(name, none);
    }
    // Passes its argument on as a real, fractions and all, whatever its name suggests. The gesture
    // tests rely on that for values such as 0.25.
    static std::string CallInt(const char* name, double a) {
        Args args;
        args.Real(a);
        return Call(name, args);
    }
    static std::string CallText(const char* name, const char* a, const char* b) {
        Args args;
        args.Text(a).Text(b);
        return Call(name, args);
    }

    static HostDialogAnswer Answer(bool confirmed, std::string text = {}, std::string password = {}) {
        HostDialogAnswer answer;
        answer.confirmed = confirmed;
        answer.text = std::move(text);
        answer.password = std::move(password);
        return answer;
    }

    // Taken from the front, one for each dialog shown, so a test lists its answers in the order in
    // which the dialogs will appear.
    std::deque<HostDialogAnswer> answers_;
    std::vector<HostDialogRequest> requests_;
    std::vector<std::string> log_;
};

// Entry point for fake input. What goes in here is seen by the ordinary checks only after the next
// IO_Update, as the tests below show.
HostEventSink& Sink() {
    return WindowProc_Sink();
}

// ---- Keyboard ------------------------------------------------------------------------------

TEST_F(InteractionFunctionsTest, KeyboardChecksSeeInjectedKeysInTheRightSteps) {
    IO_Update();
    // Key 0 means no key and key 1 any key, so with nothing held they answer 1 and 0. The values
    // 300 and -5 lie outside the key table and must read as not held.
    EXPECT_EQ(CallInt("keyboard_check", 0), "1");  // no key held
    EXPECT_EQ(CallInt("keyboard_check", 1), "0");
    EXPECT_EQ(CallInt("keyboard_check", 300), "0");
    EXPECT_EQ(CallInt("keyboard_check", -5), "0");

    Sink().onKeyDown('A', false, false, false);
    EXPECT_EQ(CallInt("keyboard_check", 'A'), "0");  // not before the next input step
    IO_Update();
    // One built-in with one key, and its expected answer in four successive input steps: the key
    // goes down, stays held, goes up, stays up.
    struct Row {
        const char* name;
        double key;
        const char* step1;  // the step it went down
        const char* step2;  // held in the next step
        const char* step3;  // the step after it went up
        const char* step4;
    };
    const Row rows[] = {
        {"keyboard_check", 'A', "1", "1", "0", "0"},
        {"keyboard_check_pressed", 'A', "1", "0", "0", "0"},
        {"keyboard_check_released", 'A', "0", "0", "1", "0"},
        {"keyboard_check", 0, "0", "0", "1", "1"},
        {"keyboard_check_pressed", 1, "1", "0", "0", "0"},
        {"keyboard_check_released", 1, "0", "0", "1", "0"},
    };
    // All rows are read within one step, and several ask about the same key. Reading must not use
    // up a press, or a later row would fail.
    for (const Row& r : rows) EXPECT_EQ(CallInt(r.name, r.key), r.step1) << r.name << " " << r.key;
    IO_Update();
    for (const Row& r : rows) EXPECT_EQ(CallInt(r.name, r.key), r.step2) << r.name << " " << r.key;
    // Only the release is sent. The pressed rows must stay 0 in the next step, and the row for key
    // 0 turns to 1 as no key is held any more.
    Sink().onKeyUp('A', false, false);
    IO_Update();
    for (const Row& r : rows) EXPECT_EQ(CallInt(r.name, r.key), r.step3) << r.name << " " << r.key;
    IO_Update();
    for (const Row& r : rows) EXPECT_EQ(CallInt(r.name, r.key), r.step4) << r.name << " " << r.key;
}

TEST_F(InteractionFunctionsTest, KeyPressAndReleaseGoThroughTheWindowProcedure) {
    CallInt("keyboard_key_press", 'K');
    EXPECT_EQ(CallInt("keyboard_check_direct", 'K'), "1");  // past the input step
    EXPECT_EQ(CallInt("keyboard_check_direct", 1), "1");
    // The direct check above already reports the key, but the ordinary one works on the state
    // taken at the last input step, and none has run since the press.
    EXPECT_EQ(CallInt("keyboard_check", 'K'), "0");
    IO_Update();
    EXPECT_EQ(CallInt("keyboard_check_pressed", 'K'), "1");
    // The key was not released in between, so this arrives as a repeat. It must not count as
    // another press, or a game would see one press twice.
    CallInt("keyboard_key_press", 'K');  // again while held: a repeat, not a new press
    IO_Update();
    EXPECT_EQ(CallInt("keyboard_check_pressed", 'K'), "0");
    CallInt("keyboard_key_release", 'K');
    // Read before the next input step: the direct check sees the release at once, and no other key
    // is held.
    EXPECT_EQ(CallInt("keyboard_check_direct", 1), "0");
    IO_Update();
    EXPECT_EQ(CallInt("keyboard_check_released", 'K'), "1");
    // Keys outside the table are ignored, not written out of bounds.
    CallInt("keyboard_key_press", 256);
    CallInt("keyboard_key_press", -1);
    IO_Update();
    // Codes 256 and -1 are just past either end of the table. If one had been stored as a key, the
    // check for any key would be 1.
    EXPECT_EQ(CallInt("keyboard_check", 1), "0");
}

TEST_F(InteractionFunctionsTest, NumLockChangesOnlyWhenAskedForTheOtherState) {
    constexpr double kNumLock = 0x90;
    // Puts the lock into a known state, since otherwise the first expectation would depend on what
    // an earlier test left behind.
    HostKeyboard_SetNumLock(false);
    EXPECT_EQ(Call("keyboard_get_numlock"), "0");
    CallInt("keyboard_set_numlock", 0);  // already off: no key goes by
    IO_Update();
    EXPECT_EQ(CallInt("keyboard_check_pressed", kNumLock), "0");
    CallInt("keyboard_set_numlock", 1);
    EXPECT_EQ(Call("keyboard_get_numlock"), "1");
    IO_Update();
    // The change arrives as the key itself, pressed and let go.
    EXPECT_EQ(CallInt("keyboard_check_pressed", kNumLock), "1");
    // Down and up both arrive within one step. That is why pressed and released are both 1 while
    // the check for a held key is already 0.
    EXPECT_EQ(CallInt("keyboard_check_released", kNumLock), "1");
    EXPECT_EQ(CallInt("keyboard_check", kNumLock), "0");
    // The lock is on already, so no key may be sent. A second press would switch it off again.
    CallInt("keyboard_set_numlock", 1);
    IO_Update();
    EXPECT_EQ(CallInt("keyboard_check_pressed", kNumLock), "0");
    CallInt("keyboard_set_numlock", 0);
    EXPECT_EQ(Call("keyboard_get_numlock"), "0");
}

TEST_F(InteractionFunctionsTest, GestureSettingsKeepWhatTheyAreGivenInTheirUnits) {
    struct Row {
        const char* setter;
        double value;
        const char* getter;
        const char* expected;
    };
    // Times are kept as whole microseconds. 0.0000019 s is 1.9 of them, cut to 1 and read back as
    // 1e-06. 1e300 is held at the largest 64-bit integer, about 9.22e18 microseconds or 9.22e12
    // seconds, and a NaN becomes 0. The tap count is rounded instead: 0.7 gives 1.
    const Row rows[] = {
        {"gesture_drag_time", 0.25, "gesture_get_drag_time", "0.25"},
        {"gesture_drag_time", 0.0000019, "gesture_get_drag_time", "1e-06"},    // whole microseconds
        {"gesture_double_tap_time", -1, "gesture_get_double_tap_time", "-1"},  // taken unchecked
        {"gesture_rotate_time", std::nan(""), "gesture_get_rotate_time", "0"},
        {"gesture_rotate_time", 1e300, "gesture_get_rotate_time", "9.22337e+12"},
        {"gesture_drag_distance", 0.3, "gesture_get_drag_distance", "0.3"},
        {"gesture_flick_speed", 7.5, "gesture_get_flick_speed", "7.5"},
        {"gesture_double_tap_distance", 0.05, "gesture_get_double_tap_distance", "0.05"},
        {"gesture_pinch_distance", 2, "gesture_get_pinch_distance", "2"},
        {"gesture_pinch_angle_towards", 30, "gesture_get_pinch_angle_towards", "30"},
        {"gesture_pinch_angle_away", 60, "gesture_get_pinch_angle_away", "60"},
        {"gesture_rotate_angle", 12, "gesture_get_rotate_angle", "12"},
        {"gesture_tap_count", 0, "gesture_get_tap_count", "0"},
        {"gesture_tap_count", 0.7, "gesture_get_tap_count", "1"},
    };
    // The starting values have to be read before the loop, because the rows overwrite all three of
    // them.
    EXPECT_EQ(Call("gesture_get_drag_time"), "0.16");
    EXPECT_EQ(Call("gesture_get_double_tap_time"), "0.1");
    EXPECT_EQ(Call("gesture_get_tap_count"), "1");
    for (const Row& r : rows) {
        EXPECT_EQ(CallInt(r.setter, r.value), "undefined") << r.setter;
        // Read back right after each set, since several setters appear in more than one row and
        // the next row would replace the value.
        EXPECT_EQ(Call(r.getter), r.expected) << r.setter << " " << r.value;
    }
    Call("gesture_drag_time");  // no argument: nothing read, nothing changed
    // The value left by the second row, the last one that set the drag time. A missing argument
    // treated as 0 would show up here as "0".
    EXPECT_EQ(Call("gesture_get_drag_time"), "1e-06");
}

TEST_F(InteractionFunctionsTest, KeyMapIsSetReadAndReset) {
    Args set;
    // Maps W, code 87, to code 38. Reading the map for a key without an entry gives its own code,
    // so Q gives 81.
    set.Real('W').Real(38);
    Call("keyboard_set_map", set);
    EXPECT_EQ(CallInt("keyboard_get_map", 'W'), "38");
    EXPECT_EQ(CallInt("keyboard_get_map", 'Q'), "81");
    EXPECT_EQ(CallInt("keyboard_get_map", 300), "300");  // passes unchanged
    // A report of the mapped key is stored as its target.
    Sink().onKeyDown('W', false, false, false);
    IO_Update();
    // Mapping happens on the way in: the held key is the target 38, although the window reported
    // W.
    EXPECT_EQ(CallInt("keyboard_check", 38), "1");
    Call("keyboard_unset_map");
    // After the reset the key maps to itself again.
    EXPECT_EQ(CallInt("keyboard_get_map", 'W'), "87");
}

TEST_F(InteractionFunctionsTest, ClearsForgetKeysAndButtonsAtOnce) {
    Sink().onKeyDown('A', false, false, false);
    Sink().onKeyDown('B', false, false, false);
    Sink().onMouseButton(1, true, 5, 5);
    Sink().onMouseButton(2, true, 5, 5);
    IO_Update();
    CallInt("keyboard_clear", 'A');
    // No input step runs between the clear and this check, so clearing must act on the current
    // state at once. B, held as well, must be left alone.
    EXPECT_EQ(CallInt("keyboard_check", 'A'), "0");
    EXPECT_EQ(CallInt("keyboard_check", 'B'), "1");
    CallInt("mouse_clear", 2);
    EXPECT_EQ(CallInt("mouse_check_button", 2), "0");
    EXPECT_EQ(CallInt("mouse_check_button", 1), "1");
    // For the mouse built-ins -1 stands for any button, so this clears all of them, and the check
    // with -1 below finds none held.
    CallInt("mouse_clear", -1);
    EXPECT_EQ(CallInt("mouse_check_button", -1), "0");
    Call("io_clear");
    EXPECT_EQ(CallInt("keyboard_check", 1), "0");
    IO_Update();  // cleared window-side too: nothing comes back
    EXPECT_EQ(CallInt("keyboard_check", 'B'), "0");
}

TEST_F(InteractionFunctionsTest, MouseButtonsAndWheelOfTheSystemMouse) {
    Sink().onMouseButton(3, true, 10, 10);
    // A positive amount is a turn upwards: up reads 1 and down 0.
    Sink().onMouseWheel(10, 10, 120);
    IO_Update();
    // Only button 3 is down. -1 asks for any button and gives 1, 0 asks for none and gives 0, and
    // 6 is no button and gives 0.
    const std::pair<double, const char*> down[] = {{3, "1"}, {1, "0"}, {-1, "1"}, {0, "0"}, {6, "0"}};
    for (const auto& [button, expected] : down)
        EXPECT_EQ(CallInt("mouse_check_button", button), expected) << button;
    EXPECT_EQ(CallInt("mouse_check_button_pressed", 3), "1");
    EXPECT_EQ(Call("mouse_wheel_up"), "1");
    EXPECT_EQ(Call("mouse_wheel_down"), "0");
    Sink().onMouseButton(3, false, 10, 10);
    IO_Update();
    EXPECT_EQ(CallInt("mouse_check_button_released", 3), "1");
    EXPECT_EQ(CallInt("mouse_check_button", 0), "1");  // none held
    // No wheel event came in during this step. A turn counts for one step only and must not carry
    // over.
    EXPECT_EQ(Call("mouse_wheel_up"), "0");
}

// ---- High scores ---------------------------------------------------------------------------

TEST_F(InteractionFunctionsTest, HighScoreBuiltinsReadAndChangeTheTable) {
    Args add;
    // The score loses its fraction in the conversion, so 500.7 is read back as 500 and not as 501.
    add.Text("ann").Real(500.7);  // converted to a 32-bit integer
    EXPECT_EQ(Call("highscore_add", add), "undefined");
    EXPECT_EQ(CallInt("highscore_name", 1), "'ann'");
    EXPECT_EQ(CallInt("highscore_value", 1), "500");
    // Positions count from 1. An unused place still has a name, while position 11 is outside the
    // table and gives an empty text, and the value at position 0 gives 0.
    EXPECT_EQ(CallInt("highscore_name", 2), "'<nobody>'");
    EXPECT_EQ(CallInt("highscore_name", 11), "''");
    EXPECT_EQ(CallInt("highscore_value", 0), "0");
    Call("highscore_clear");
    EXPECT_EQ(CallInt("highscore_name", 1), "'<nobody>'");
}

// ---- Modal dialogs -------------------------------------------------------------------------

TEST_F(InteractionFunctionsTest, ModalDialogsGiveTheirAnswersAndClearTheKeys) {
    // Six answers for the six dialogs below, in order. Each kind gets a confirmed and a cancelled
    // one, and the cancelled integer carries a text that must not be used.
    answers_ = {Answer(true, "12abc"), Answer(false, "ignored"),
                Answer(true, "txt"),   Answer(false),
                Answer(true),          Answer(false)};
    Args integer;
    integer.Text("How many?").Real(7);
    // The number at the start of the typed text is taken and the rest ignored, so "12abc" gives
    // 12.
    EXPECT_EQ(Call("get_integer", integer), "12");
    EXPECT_EQ(requests_.back().caption, "Made with Kilnworks");
    EXPECT_EQ(requests_.back().defaultText, "7");
    // A cancelled number dialog gives undefined and not the default 7, so a game can tell the two
    // apart. A cancelled text dialog gives an empty string instead.
    EXPECT_EQ(Call("get_integer", integer), "undefined");
    EXPECT_EQ(CallText("get_string", "Name?", "x"), "'txt'");
    EXPECT_EQ(CallText("get_string", "Name?", "x"), "''");
    EXPECT_EQ(CallInt("show_question", 3), "1");
    // The prompt was passed as the real 3 and reaches the dialog as text.
    EXPECT_EQ(requests_.back().prompt, "3");
    // A key held before a dialog is forgotten after it.
    Sink().onKeyDown('A', false, false, false);
    IO_Update();
    EXPECT_EQ(CallInt("show_question", 3), "0");
    // No input step has run since the dialog closed, so the dialog itself must have cleared the
    // key. Its release may have gone to the dialog's window, which would leave it held here.
    EXPECT_EQ(CallInt("keyboard_check", 'A'), "0");
}

TEST_F(InteractionFunctionsTest, ShowErrorRaisesTheMessageAsItStands) {
    Args args;
    args.Text("bad %s %d").Bool(true);
    // The message contains format marks, and used as a format string it would read arguments that
    // were never passed. The test searches within the error text, so other text around the message
    // is allowed.
    EXPECT_EQ(inttest::ErrorOf([&] { Call("show_error", args); }).find("bad %s %d") != std::string::npos,
              true);
    EXPECT_EQ(Call("load_info"), "0");
}

// ---- File dialogs --------------------------------------------------------------------------

TEST_F(InteractionFunctionsTest, ChosenFilesAreReturnedAndAllowedCancelledOnesGiveEmpty) {
    // Four answers for the four file dialogs below. The third has no extension and the fourth has
    // one, which shows when an extension is added.
    answers_ = {Answer(true, "/picked/in.txt"), Answer(false), Answer(true, "/picked/out"),
                Answer(true, "/picked/keep.dat")};
    EXPECT_EQ(CallText("get_open_filename", "Text|*.txt", "in.txt"), "'/picked/in.txt'");
    EXPECT_TRUE(FileAccess_IsListed(FileAccess_BundleAllowList(), "/picked/in.txt"));
    // Choosing a file to open must not give the game leave to write to it, so the path may appear
    // in the bundle list only.
    EXPECT_FALSE(FileAccess_IsListed(FileAccess_SaveAllowList(), "/picked/in.txt"));
    EXPECT_EQ(CallText("get_open_filename", "", ""), "''");

    // The filter's default extension is added to a name chosen without one.
    EXPECT_EQ(CallText("get_save_filename", "Text|*.txt|All|*.*", ""), "'/picked/out.txt'");
    // The listed path must be the one returned, with the extension added. Listing the name as
    // chosen would leave the game unable to save to the file it was told about.
    EXPECT_TRUE(FileAccess_IsListed(FileAccess_SaveAllowList(), "/picked/out.txt"));
    EXPECT_EQ(requests_.back().kind, HostDialogKind::SaveFile);
    EXPECT_EQ(requests_.back().filter, "Text|*.txt|All|*.*");

    // The arguments are filter, file name, start folder and caption. The caption replaces the
    // default one for this dialog.
    Args ext;
    ext.Text("Any|*.*").Text("keep.dat").Text("/start").Text("Save it");
    EXPECT_EQ(Call("get_save_filename_ext", ext), "'/picked/keep.dat'");
    EXPECT_EQ(requests_.back().folder, "/start");
    EXPECT_EQ(requests_.back().caption, "Save it");
}

TEST(DialogDefaultExtension, IsTheTextAfterTheFirstDotPastTheFirstBar) {
    // The extension ends at the next separator, so "*.png;*.jpg" gives png alone. A star counts as
    // no extension, and so does a missing bar or a null filter.
    const std::pair<const char*, const char*> cases[] = {
        {"Text|*.txt|All|*.*", "txt"},
        {"Images|*.png;*.jpg", "png"},
        {"All|*.*", ""},
        {"No bar", ""},
        {"Odd|noext|x.y", "y"},  // the first '.' after the first '|', wherever it stands
        {nullptr, ""},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(Dialog_DefaultExtension(filter), expected) << filter;
}

// ---- Asynchronous dialogs ------------------------------------------------------------------

TEST_F(InteractionFunctionsTest, TwoAsyncDialogsShowOneAfterTheOthersEvent) {
    // The second answer is a cancelled one that still carries a text. The expected result is
    // empty, which shows that the text is dropped.
    answers_ = {Answer(true, "first"), Answer(false, "unused")};
    const std::string a = CallText("get_string_async", "one", "d1");
    const std::string b = CallText("get_string_async", "two", "d2");
    EXPECT_NE(a, b);
    // Both dialogs count, the one on screen and the one waiting behind it.
    EXPECT_EQ(Dialog_QueueLength(), 2);
    EXPECT_EQ(log_, (std::vector<std::string>{"show one"}));  // only the oldest on screen
    // A single dispatch has to finish both dialogs, including the second, which is only shown
    // while the first is being completed.
    Http_DispatchCompleted();
    // The first one's completion shows the next before its event runs; the second's answer
    // then completes in the same dispatch.
    EXPECT_EQ(log_, (std::vector<std::string>{"show one", "show two", "event", "event"}));
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].first, 63);
    // The order of the entries is compared too. The value is 0 since "first" is not a number, and
    // the id is the one returned when the dialog was asked for.
    EXPECT_EQ(g_events[0].second,
              (OrderedMap{{"id", a}, {"result", "first"}, {"value", "0"}, {"status", "1"}}));
    EXPECT_EQ(g_events[1].second, (OrderedMap{{"id", b}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    EXPECT_EQ(Dialog_QueueLength(), 0);
    for (const auto& map : g_maps) EXPECT_FALSE(map.has_value());  // freed after their events
}

TEST_F(InteractionFunctionsTest, AsyncResultMapsOfEachKind) {
    struct Case {
        // A null b means that the built-in takes one argument. The id is left out of expected,
        // because it is known only after the call.
        const char* name;
        const char* a;
        const char* b;
        HostDialogAnswer answer;
        OrderedMap expected;  // without "id"
    };
    // For numbers the result keeps the text as typed, while value holds the number at its start,
    // or 0. A login has status 4 only when confirmed with a user name; a cancelled one loses both
    // texts.
    const Case cases[] = {
        {"get_integer_async",
         "n?",
         "0",
         Answer(true, "12abc"),
         {{"result", "12abc"}, {"value", "12"}, {"status", "1"}}},
        {"get_integer_async",
         "n?",
         "0",
         Answer(true, "abc"),
         {{"result", "abc"}, {"value", "0"}, {"status", "1"}}},
        {"show_question_async",
         "q?",
         nullptr,
         Answer(true),
         {{"result", "1"}, {"value", "1"}, {"status", "1"}}},
        {"show_question_async",
         "q?",
         nullptr,
         Answer(false),
         {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"show_message_async", "m", nullptr, Answer(true), {{"status", "1"}}},
        {"get_login_async",
         "u",
         "p",
         Answer(true, "a#b", "c"),
         {{"username", "a#b"}, {"password", "c"}, {"status", "4"}}},
        {"get_login_async",
         "u",
         "p",
         Answer(true, "", "pw"),
         {{"username", ""}, {"password", "pw"}, {"status", "0"}}},
        {"get_login_async",
         "u",
         "p",
         Answer(false, "x", "y"),
         {{"username", ""}, {"password", ""}, {"status", "0"}}},
    };
    for (const Case& c : cases) {
        answers_ = {c.answer};
        // Each case checks that exactly one event ran, so the events of the case before have to
        // go.
        g_events.clear();
        Args args;
        args.Text(c.a);
        if (c.b != nullptr) args.Text(c.b);
        const std::string id = Call(c.name, args);
        Http_DispatchCompleted();
        ASSERT_EQ(g_events.size(), 1u) << c.name;
        OrderedMap expected = c.expected;
        // The id comes first in the map, so it is put in front of the entries from the table.
        expected.insert(expected.begin(), {"id", id});
        EXPECT_EQ(g_events[0].second, expected) << c.name;
    }
    // The last case was a login dialog: its two arguments arrive as the default user name and the
    // default password.
    EXPECT_EQ(requests_.back().defaultText, "u");
    EXPECT_EQ(requests_.back().password, "p");
}

// Without a display nobody can answer: the dialog reads as cancelled instead of hanging.
TEST_F(InteractionFunctionsTest, AsyncDialogWithNobodyToAnswerCompletesAsCancelled) {
    // Takes out the script so that the request goes down the ordinary path, where the offscreen
    // driver leaves nobody to answer.
    HostDialog_SetScript({});
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    const std::string id = CallText("get_string_async", "p", "d");
    Http_DispatchCompleted();
    // The event has to come even so. A game waiting for its dialog's id would otherwise wait for
    // ever.
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].second, (OrderedMap{{"id", id}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
}

// A dialog still open at shutdown is forgotten with the request list, and the queue with it.
TEST_F(InteractionFunctionsTest, ForgettingTheRequestsEmptiesTheQueue) {
    CallText("get_string_async", "one", "");
    CallText("get_string_async", "two", "");
    // Called before any dispatch, so the first dialog has been shown but its completion not yet
    // handled, and the second is still waiting.
    HttpRequest_ForgetAll();
    // The queue must empty along with the request list, or a dialog asked for later would wait
    // behind entries that can no longer complete.
    EXPECT_EQ(Dialog_QueueLength(), 0);
    EXPECT_TRUE(g_events.empty());
}

}  // namespace

}  // namespace interaction_functions_test
