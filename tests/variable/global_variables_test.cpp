// The global group of the built-in variable table: its registration order, what the room
// variables read with and without a current room, the room speed and transition rules, the
// view and background slots, the colour's unsigned reading, the caption and score values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../sound/audio_engine_fixture.h"
#include "background/background.h"
#include "code/array.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "object/instance.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/frame_loop.h"
#include "run/window_proc.h"
#include "sound/audio_bus.h"
#include "variable/builtin_variable.h"
#include "variable/global_variables.h"

namespace global_variables_test {

namespace {

RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

// Gives each test the complete start-up table and no current room. Tests that need a room call
// EnterRoom, which points the globals at the fixture's own room_.
class GlobalVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        g_CurrentRoom = nullptr;
        g_CurrentRoomIndex = -1;
    }
    // Runs before the fixture's members are destroyed, so g_CurrentRoom is cleared while room_
    // still exists and never points at a dead room.
    void TearDown() override {
        g_CurrentRoom = nullptr;
        g_CurrentRoomIndex = -1;
        Error_ResetStateForTest();
        Variable_FreeBuiltins();
    }
    // Reads name (at array index) as a number.
    static double Read(const char* name, int32_t index = ARRAY_NO_INDEX) {
        const int32_t id = Variable_FindBuiltinId(name);
        // A gtest ASSERT needs a void function, so a missing name is reported here and the read
        // goes on with id -1, which fails in turn.
        EXPECT_GE(id, 0) << name;
        RValue out{};
        EXPECT_TRUE(Variable_GetBuiltin(nullptr, id, index, &out)) << name;
        // A value of another kind becomes -12345, a number no test expects, so a wrong kind cannot
        // pass for one of the usual -1, -4 or 0 answers.
        const double d = out.kind == VALUE_NUMBER ? out.real : -12345.0;
        Value_Free(&out);
        return d;
    }
    // The text is copied before the value is freed. A value that is not a string gives a marker
    // text, which keeps it apart from an empty caption.
    static std::string ReadText(const char* name) {
        RValue out{};
        EXPECT_TRUE(Variable_GetBuiltin(nullptr, Variable_FindBuiltinId(name), ARRAY_NO_INDEX, &out));
        std::string text = out.kind == VALUE_STRING ? out.str->text : "<not a string>";
        Value_Free(&out);
        return text;
    }
    // Takes over the value and frees it after the write, so a caller must not use or free a string
    // value it passed in. A text read back later therefore shows that the setter kept it beyond
    // this free.
    static bool Write(const char* name, RValue value, int32_t index = ARRAY_NO_INDEX) {
        const bool written = Variable_SetBuiltin(nullptr, Variable_FindBuiltinId(name), index, &value);
        Value_Free(&value);
        return written;
    }
    // A current room with count active instances (ids 100 up).
    void EnterRoom(int32_t count) {
        g_CurrentRoom = &room_;
        // The index is set along with the pointer because the room variable reports a number; 3 is
        // what the tests expect from it.
        g_CurrentRoomIndex = 3;
        for (int32_t i = 0; i < count; ++i) {
            auto* instance = new CInstance(0.0f, 0.0f, 100 + i, -1, false);
            // The room owns the instance from here on. The append order matters too, as
            // instance_id is expected to give 100, 101 and so on by position.
            room_.activeList.Append(instance);
        }
    }

    CRoom room_;  // frees its active instances when it goes
};

TEST_F(GlobalVariablesTest, TheGroupRegistersInItsOrderAfterTheInstanceGroup) {
    // The exact head of the group: argument0 comes at offset 2 and argument_count at offset 18,
    // after the sixteen numbered arguments.
    std::vector<std::string> start = {"argument_relative", "argument"};
    for (int n = 0; n < 16; ++n) start.push_back("argument" + std::to_string(n));
    start.insert(start.end(), {"argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined",
                               "NaN", "infinity", "room", "room_first", "room_last", "transition_kind",
                               "transition_steps", "score", "lives", "health"});
    // Offsets are counted from the first global id, so the size of the instance group before it
    // does not matter here.
    const int32_t first = Variable_GetFirstGlobalId();
    for (size_t i = 0; i < start.size(); ++i)
        EXPECT_EQ(Variable_GetBuiltinName(first + static_cast<int32_t>(i)), start[i]);
    // Runs of the group keep their relative order.
    const char* ordered[] = {
        "program_directory",     "instance_count",   "instance_id",  "room_width",
        "background_color",      "background_alpha", "view_enabled", "view_camera",
        "cursor_sprite",         "caption_health",   "fps",          "fps_real",
        "current_second",        "event_type",       "error_last",   "application_surface",
        "font_texture_page_size", "audio_bus_main"};
    // Only rising ids are required, so other names may lie between these. Starting at -1 also
    // catches a missing name, whose lookup gives -1 and is not greater. After the loop, previous
    // holds the id of audio_bus_main, from which the exact checks below count.
    int32_t previous = -1;
    for (const char* name : ordered) {
        const int32_t id = Variable_FindBuiltinId(name);
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
    // The platform layer's names follow the group's own, then the rollback group ends the
    // table with its six.
    EXPECT_EQ(Variable_FindBuiltinId("os_type"), previous + 1)
        << "audio_bus_main is the group's last own name";
    // These five follow os_type without a gap, from previous + 2 to previous + 6, which puts the
    // first rollback name at previous + 7.
    const char* platform[] = {"os_device", "os_version", "os_browser", "browser_width", "browser_height"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Variable_FindBuiltinId(platform[i]), previous + 2 + i) << platform[i];
    EXPECT_EQ(Variable_FindBuiltinId("rollback_current_frame"), previous + 7);
    EXPECT_EQ(Variable_FindBuiltinId("rollback_api_server"), Variable_GetBuiltinCount() - 1);
}

// audio_bus_main is the running engine's main bus as an object (undefined with no engine),
// and scripts cannot replace it.
TEST_F(GlobalVariablesTest, AudioBusMainReadsTheRunningEnginesMainBus) {
    const int32_t id = Variable_FindBuiltinId("audio_bus_main");
    RValue out{};
    ASSERT_TRUE(Variable_GetBuiltin(nullptr, id, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.kind, VALUE_UNDEFINED) << "no audio engine runs";
    // The manual output is chosen before the engine starts and given back after it has shut down,
    // so the output does not change under a running engine.
    SoundTest_UseManualOutput();
    Audio_Start();
    // An ASSERT, because the manager is dereferenced below.
    ASSERT_NE(AudioBusManager_Get(), nullptr);
    ASSERT_TRUE(Variable_GetBuiltin(nullptr, id, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.kind, VALUE_OBJECT);
    // Compares pointers: the script gets the engine's own bus object, not a copy of it.
    EXPECT_EQ(out.obj, AudioBusManager_Get()->MainBus());
    RValue number{};
    Value_InitReal(&number, 1.0);
    EXPECT_FALSE(Variable_SetBuiltin(nullptr, id, ARRAY_NO_INDEX, &number)) << "read-only";
    // out still refers to the main bus, so it is let go before Audio_Shutdown takes the engine
    // down.
    Value_Free(&out);
    Audio_Shutdown();
    HostAudio_UseManualOutput(false, HostAudioFormat{});
}

// fps_real reads the last frame's real rate, 1,000,000 over the microseconds the frame took
// in single precision; a frame quicker than the clock still gives a finite rate.
// This platform is no device class and no browser; without a window the browser size is 0.
TEST_F(GlobalVariablesTest, PlatformNamesReadTheirFixedAnswers) {
    // Read turns anything but a number into -12345, so these comparisons also prove that the
    // answers are numbers.
    EXPECT_EQ(Read("os_type"), 0);
    EXPECT_EQ(Read("os_device"), -1);
    EXPECT_EQ(Read("os_browser"), -1);
    EXPECT_EQ(Read("browser_width"), 0);
    EXPECT_EQ(Read("browser_height"), 0);
    EXPECT_FALSE(Write("os_browser", Number(1))) << "read-only";
}

TEST_F(GlobalVariablesTest, FpsRealIsTheLastFramesRealRate) {
    // The first rows take 3000 and 16667 microseconds, giving about 333.3 and just under 60. A
    // frame of zero length and one whose end lies before its start both count as one microsecond,
    // hence 1,000,000 and no division by zero or negative rate.
    const struct {
        int64_t start, end;
        float rate;
    } cases[] = {{1000, 4000, 1000000.0f / 3000.0f},
                 {5, 16672, 1000000.0f / 16667.0f},
                 {7, 7, 1000000.0f},
                 {9, 3, 1000000.0f}};
    for (const auto& c : cases) EXPECT_EQ(Frame_RealRate(c.start, c.end), c.rate) << c.start << ".." << c.end;
    g_FPSReal = Frame_RealRate(0, 3000);
    // The expected value is divided as float and then widened; the same division in double would
    // differ in its last digits and fail.
    EXPECT_EQ(Read("fps_real"), static_cast<double>(1000000.0f / 3000.0f)) << "kept in single precision";
    EXPECT_FALSE(Write("fps_real", Number(5))) << "read-only";
}

TEST_F(GlobalVariablesTest, RoomVariablesReadTheirDefaultsWithoutARoom) {
    // The answer without a room depends on the variable: -1 for most of these, -4 for an instance
    // id, and 0 for a view's camera or a background's width.
    const struct {
        const char* name;
        int32_t index;
        double expected;
    } cases[] = {
        {"room_width", ARRAY_NO_INDEX, -1},
        {"room_persistent", ARRAY_NO_INDEX, -1},
        {"instance_count", ARRAY_NO_INDEX, -1},
        {"instance_id", 0, -4},
        {"view_camera", 0, 0},
        {"view_current", ARRAY_NO_INDEX, -1},
        {"view_xview", 2, -1},
        {"background_width", 0, 0},
        {"background_index", 1, -1},
        {"background_color", ARRAY_NO_INDEX, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.name, c.index), c.expected) << c.name;
    // The caption is still a string without a room; any other kind would show up as ReadText's
    // marker.
    EXPECT_EQ(ReadText("room_caption"), "");
    // Setters change nothing without a room, and report success.
    EXPECT_TRUE(Write("room_width", Number(99)));
    // The 99 was dropped although the write reported success.
    EXPECT_EQ(Read("room_width"), -1);
}

TEST_F(GlobalVariablesTest, RoomFieldsViewsAndBackgroundsReadAndWriteTheCurrentRoom) {
    EnterRoom(3);
    EXPECT_EQ(Read("room"), 3);
    EXPECT_EQ(Read("instance_count"), 3);
    EXPECT_EQ(Read("instance_id", 0), 100);
    EXPECT_EQ(Read("instance_id", 2), 102);
    // Three instances fill positions 0 to 2. Outside them instance_id gives -4 and does not fall
    // back to position 0, unlike the view index below.
    EXPECT_EQ(Read("instance_id", 3), -4);
    EXPECT_EQ(Read("instance_id", -1), -4);

    // Rounds to the nearest whole number, so 320.6 is stored as 321 and not cut to 320.
    EXPECT_TRUE(Write("room_width", Number(320.6)));
    EXPECT_EQ(room_.width, 321);
    // An index outside 0 to 7 means view 0.
    EXPECT_TRUE(Write("view_xview", Number(100), 9));
    EXPECT_EQ(room_.views[0].viewX, 100.0f);
    // 2.5 lies halfway and goes to the even 2. Index 7 is the last view, so it is used as given.
    EXPECT_TRUE(Write("view_hport", Number(2.5), 7));
    EXPECT_EQ(room_.views[7].portHeight, 2);
    EXPECT_EQ(Read("view_hport", 7), 2);
    // 4294967295 is outside the signed range: it stores the most negative number, which
    // reads back unsigned.
    EXPECT_TRUE(Write("background_color", Number(4294967295.0)));
    // Written under one spelling and read under the other: both names reach the same room field.
    // The stored -2147483648 has the bits of 2147483648 when read unsigned.
    EXPECT_EQ(Read("background_colour"), 2147483648.0);
    EXPECT_TRUE(Write("background_visible", Number(0.6), 4));
    EXPECT_TRUE(room_.backgrounds[4].visible);
    EXPECT_TRUE(Write("background_alpha", Number(0.1), 4));
    // The alpha is held in single precision, so it reads back as 0.1f widened and not as the
    // double 0.1.
    EXPECT_EQ(Read("background_alpha", 4), static_cast<double>(0.1f));

    RValue caption{};
    Value_InitString(&caption, "Level one");
    EXPECT_TRUE(Write("room_caption", caption));
    EXPECT_EQ(ReadText("room_caption"), "Level one");
    EXPECT_TRUE(Write("room_caption", Number(5)));
    EXPECT_EQ(ReadText("room_caption"), "") << "a value that is not a string leaves no caption";
}

TEST_F(GlobalVariablesTest, BackgroundSizesAreThoseOfTheBackgroundTheSlotNames) {
    // The background table is shared and the indices below count from its start, so it is emptied
    // before the test and again after it.
    Background_ResetTable();
    auto wide = std::make_unique<CBackground>();
    wide->width = 48;
    wide->height = 20;
    // A null background still takes index 0, which gives the test a slot that has a name but no
    // picture; bg_wide then comes after it.
    Background_Add(nullptr, "bg_gone");
    const int32_t index = Background_Add(std::move(wide), "bg_wide");
    EnterRoom(0);
    EXPECT_TRUE(Write("background_index", Number(index), 2));
    EXPECT_EQ(Read("background_width", 2), 48);
    EXPECT_EQ(Read("background_height", 2), 20);
    // Slot 3 was never written, so it still has a new room's index 0 and meets the empty entry.
    EXPECT_EQ(Read("background_width", 3), 0) << "slot 3 names background 0, an empty slot";
    // The table holds two entries, so 7 is out of range. Like -1 below, it is accepted as an index
    // and only makes the sizes read 0.
    EXPECT_TRUE(Write("background_index", Number(7), 2));
    EXPECT_EQ(Read("background_height", 2), 0) << "past the table";
    EXPECT_TRUE(Write("background_index", Number(-1), 2));
    EXPECT_EQ(Read("background_width", 2), 0);
    EXPECT_FALSE(Write("background_width", Number(5), 2)) << "read-only";
    Background_ResetTable();
}

TEST_F(GlobalVariablesTest, RoomSpeedRefusesZeroAndTransitionsStayOff) {
    EnterRoom(0);
    // With errors trapped, the refusal can be seen as a false result and a raised flag, and the
    // test goes on.
    Error_SetTrapped(true);
    // 0.4 rounds to 0, and a speed of 0 is refused; 0.6 further down rounds to 1, the smallest
    // speed that passes.
    EXPECT_FALSE(Write("room_speed", Number(0.4)));
    EXPECT_TRUE(Error_WasRaised());
    Error_SetTrapped(false);
    EXPECT_EQ(room_.speed, 30) << "unchanged";
    EXPECT_TRUE(Write("room_speed", Number(0.6)));
    EXPECT_EQ(room_.speed, 1);

    // The capture spans just this write, so the message found in it must come from the
    // transition_kind setter.
    Console_BeginCapture();
    EXPECT_TRUE(Write("transition_kind", Number(5)));
    const std::string said = Console_EndCapture();
    EXPECT_NE(said.find("BUG: Room transitions don't function well - setting to 0"), std::string::npos)
        << said;
    // The write succeeded, yet the 5 was replaced by 0.
    EXPECT_EQ(Read("transition_kind"), 0);
}

TEST_F(GlobalVariablesTest, ScoreShowFlagsAndCaptionsKeepTheirOwnCopies) {
    EXPECT_TRUE(Write("score", Number(12.5)));
    EXPECT_EQ(Read("score"), 12) << "halves round to even";
    // The flag is rounded half to even first: 0.5 becomes 0 and reads false, while 1.5 becomes 2
    // and reads back as 1, not 2.
    EXPECT_TRUE(Write("show_health", Number(0.5)));
    EXPECT_EQ(Read("show_health"), 0);
    EXPECT_TRUE(Write("show_health", Number(1.5)));
    EXPECT_EQ(Read("show_health"), 1);
    // Cleared by hand so that the next two writes show which of them sets it.
    g_Caption.captionSwitchA = false;
    EXPECT_TRUE(Write("show_health", Number(1)));
    EXPECT_FALSE(g_Caption.captionSwitchA) << "only show_score records the game's choice";
    EXPECT_TRUE(Write("show_score", Number(0)));
    EXPECT_EQ(Read("show_score"), 0);
    // Set even though show_score was written as 0: it records that the game chose, not what it
    // chose.
    EXPECT_TRUE(g_Caption.captionSwitchA);
    RValue text{};
    Value_InitString(&text, "Points: ");
    EXPECT_TRUE(Write("caption_score", text));
    EXPECT_EQ(ReadText("caption_score"), "Points: ");
    EXPECT_EQ(g_Caption.scoreCaption, "Points: ");
    // Without a room, losing the last life has nobody to tell and still stores the value.
    g_Caption.lives = 1;
    // Takes lives from 1 to 0, the step that would concern the room's instances if there were a
    // current room.
    EXPECT_TRUE(Write("lives", Number(0)));
    EXPECT_EQ(Read("lives"), 0);
}

TEST_F(GlobalVariablesTest, EventDataReadsTheMapOfTheEventBeingDispatched) {
    EXPECT_EQ(Read("event_data"), -1) << "outside such an event";
    // Set directly, in place of a dispatched event; the variable reads this global at the time of
    // the call.
    g_EventDataMap = 12;
    EXPECT_EQ(Read("event_data"), 12);
    EXPECT_FALSE(Write("event_data", Number(3))) << "read-only";
    EXPECT_EQ(g_EventDataMap, 12);
    // TearDown does not touch this global, so the test itself puts back the -1 that means no such
    // event.
    g_EventDataMap = -1;
}

}  // namespace

}  // namespace global_variables_test
