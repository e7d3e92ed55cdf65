// The key layouts, the controls file (round trip, a file holding one layout, damaged
// files) and the gamepad survey and rumble.
#include "game_files_support.h"
#include "host/joystick.h"
#include "io/gamepad.h"
#include "io/gamepad_poll.h"

namespace controls_test {

namespace {

using gametest::GameFilesTest;

// The order is the contract: entry l names row l of kCodes, and the Keymaps global must list the
// same names at the same positions. Moving one name here means moving its row too.
const char* const kLayouts[12] = {
    "keyboard_qwerty_arrows", "keyboard_qwerty_wasd", "keyboard_qwertz_arrows", "keyboard_qwertz_wasd",
    "keyboard_azerty_arrows", "keyboard_azerty_zqsd", "keyboard_custom",        "gamepad_default",
    "gamepad_alt_1",          "gamepad_alt_2",        "gamepad_alt_3",          "gamepad_custom"};
// Position a is the column of kCodes, so "jump" (4) reads 90 in row 0 and 32769 in row 7.
const char* const kActions[15] = {"left",     "right",    "up",       "down",    "jump",
                                  "attack",   "special",  "action",   "start",   "select",
                                  "switch_l", "switch_r", "use_item", "confirm", "cancel"};

// Every code, written out from the layout tables: [layout][action].
constexpr double kCodes[12][15] = {
    {37, 39, 38, 40, 90, 88, 83, 38, 13, 77, 65, 68, 67, 90, 88},
    {65, 68, 87, 83, 32, 74, 160, 87, 13, 77, 81, 69, 17, 32, 74},
    {37, 39, 38, 40, 89, 88, 83, 38, 13, 77, 65, 68, 67, 89, 88},
    {65, 68, 87, 83, 32, 74, 160, 87, 13, 77, 81, 69, 17, 32, 74},
    {37, 39, 38, 40, 87, 88, 83, 38, 13, 77, 81, 68, 67, 87, 88},
    {81, 68, 90, 83, 32, 74, 160, 90, 13, 77, 65, 69, 17, 32, 74},
    {37, 39, 38, 40, 90, 88, 83, 38, 13, 77, 65, 68, 67, 90, 88},
    {32783, 32784, 32781, 32782, 32769, 32771, 32772, 32770, 32778, 32777, 32775, 32776, 32773, 32769, 32770},
    {32783, 32784, 32781, 32782, 32770, 32772, 32769, 32781, 32778, 32777, 32773, 32774, 32771, 32769, 32770},
    {32785, 32785, 32786, 32786, 32769, 32770, 32772, 32771, 32778, 32777, 32775, 32776, 32773, 32769, 32770},
    {32785, 32785, 32786, 32786, 32770, 32772, 32769, 32786, 32778, 32777, 32773, 32774, 32771, 32769, 32770},
    {32783, 32784, 32781, 32782, 32769, 32770, 32772, 32771, 32778, 32777, 32775, 32776, 32773, 32769, 32770},
};

// Codes are read back from the Controls global after the game's scripts have run, so the same
// checks serve defaults, saved files and damaged files.
class ControlsTest : public GameFilesTest {
protected:
    static void DefaultControls() {
        Local out;
        Call(qvl_Script_default_set_controls, out);
    }
    // Anything but a number, such as a missing layout or action, comes back as -999. No table
    // entry is negative, so a gap shows up as a failed comparison instead of passing unnoticed.
    static double Code(const char* layout, const char* action) {
        Local v;
        Path(v, "Controls", {layout, action});
        return Value_Kind(&v.v) == VALUE_NUMBER ? v.Real() : -999;
    }
    // Every code of every layout equals the table.
    static void ExpectDefaultCodes() {
        // All 180 pairs are compared with EXPECT, so one wrong code does not hide the others; the
        // message names the pair, as in "gamepad_custom.jump".
        for (int l = 0; l < 12; ++l)
            for (int a = 0; a < 15; ++a)
                EXPECT_EQ(Code(kLayouts[l], kActions[a]), kCodes[l][a]) << kLayouts[l] << "." << kActions[a];
    }
};

TEST_F(ControlsTest, TwelveLayoutsOfFifteenActions) {
    DefaultControls();
    ExpectDefaultCodes();
    Local keymaps, names;
    GetGlobal("Keymaps", keymaps);
    ASSERT_EQ(Value_Kind(&keymaps.v), VALUE_ARRAY);
    ASSERT_EQ(keymaps.v.arr->length, 12);
    for (int l = 0; l < 12; ++l) EXPECT_EQ(Text(keymaps.v.arr->elements[l]), kLayouts[l]);
    // Members in their order.
    Local layout;
    // One layout stands in for the twelve here: its record must hold exactly 15 names, so an extra
    // member that the code comparison never asks for would fail.
    Path(layout, "Controls", {"gamepad_alt_2"});
    CallBuiltin("variable_struct_get_names", names, layout);
    ASSERT_EQ(names.v.arr->length, 15);
}

TEST_F(ControlsTest, ControlsFileRoundTrips) {
    DefaultControls();
    Local out, before;
    GetGlobal("Controls", before);
    Call(qvl_Script_game_save_controls, out);
    ASSERT_TRUE(SaveFile("Keymaps.json").has_value());
    // A finished save leaves no temporary file beside the real one.
    EXPECT_FALSE(SaveFile("Keymaps.json.tmp").has_value());
    // Change a code, then load: the file's code comes back.
    Local layout, changed(1.0);
    Path(layout, "Controls", {"keyboard_custom"});
    // Jump goes from 90 to 1 in memory only. Without this change the final check would pass even
    // if loading did nothing.
    Object_SetVar(layout.v.obj, Variable_FindSlotId("jump"), ARRAY_NO_INDEX, &changed.v);
    Call(qvl_Script_game_load_controls, out);
    ExpectDefaultCodes();
}

TEST_F(ControlsTest, FileWithOnlyTheCustomKeyboardKeepsTheOtherLayouts) {
    DefaultControls();
    // The codes differ from the defaults where they are checked: jump is 75 instead of 90, select
    // 9 instead of 77.
    WriteSaveFile(
        "Keymaps.json",
        "{\"keyboard_custom\": {\"left\": 65, \"right\": 68, \"up\": 87, \"down\": 83, \"jump\": 75, "
        "\"attack\": 76, \"special\": 16, \"action\": 87, \"start\": 13, \"select\": 9, \"switch_l\": 81, "
        "\"switch_r\": 69, \"use_item\": 70, \"confirm\": 75, \"cancel\": 76}}");
    Local out;
    Call(qvl_Script_game_load_controls, out);
    EXPECT_EQ(Code("keyboard_custom", "jump"), 75);
    EXPECT_EQ(Code("keyboard_custom", "select"), 9);
    // Layouts absent from the file keep what DefaultControls gave them, so a load merges into
    // Controls and does not rebuild it.
    EXPECT_EQ(Code("keyboard_qwerty_arrows", "jump"), 90);
    EXPECT_EQ(Code("gamepad_custom", "attack"), 32770);
}

TEST_F(ControlsTest, DamagedFilesAreRefusedOrKeepTheDefaults) {
    DefaultControls();
    Local out;
    // A text cut off in the middle of a value, a root that is an array and not a record, and an
    // empty file.
    const char* const kRefused[] = {"{\"keyboard_custom\": {\"left\": 6", "[1, 2, 3]", ""};
    for (const char* text : kRefused) {
        WriteSaveFile("Keymaps.json", text);
        (void)LogLines();
        Call(qvl_Script_game_load_controls, out);
        int errors = 0;
        for (const std::string& line : LogLines()) errors += IsError(line) ? 1 : 0;
        // One error per file, however it is damaged. The log is emptied before each load, so
        // earlier passes do not add to the count.
        EXPECT_EQ(errors, 1) << text;
        ExpectDefaultCodes();
    }
    // Wrong kinds and out-of-range codes keep the current code, one warning each.
    WriteSaveFile(
        "Keymaps.json",
        "{\"keyboard_custom\": {\"left\": \"A\", \"right\": -5, \"up\": 1e12, \"down\": 40.5, \"jump\": 66},"
        " \"gamepad_default\": 7, \"bogus\": {\"left\": 1}}");
    (void)LogLines();
    // Each entry is judged by itself: a string, a negative number, one beyond 32 bits and a
    // fraction are turned down, while jump's 66 in the same record is taken.
    Call(qvl_Script_game_load_controls, out);
    EXPECT_EQ(Code("keyboard_custom", "jump"), 66);
    EXPECT_EQ(Code("keyboard_custom", "left"), 37);
    EXPECT_EQ(Code("keyboard_custom", "right"), 39);
    EXPECT_EQ(Code("keyboard_custom", "up"), 38);
    EXPECT_EQ(Code("keyboard_custom", "down"), 40);
    EXPECT_EQ(Code("keyboard_custom", "attack"), 88);  // missing: kept
    EXPECT_EQ(Code("gamepad_default", "jump"), 32769);
    Local bogus;
    Path(bogus, "Controls", {"bogus"});
    // A layout name the game does not know is not added to Controls; either form of "no value" is
    // accepted.
    EXPECT_TRUE(IsUndefined(bogus.v) || Value_Kind(&bogus.v) == VALUE_UNSET);
    int warnings = 0;
    for (const std::string& line : LogLines()) warnings += IsWarning(line) ? 1 : 0;
    // The 14 are four bad values plus ten missing actions. The ten layouts left out of the file
    // entirely, and the unknown one, add no warning.
    EXPECT_EQ(warnings, 14 + 15);  // 14 actions of keyboard_custom, 15 of the non-record layout
}

// Scripted pads replace real devices. A test describes a device with Set, then calls
// Gamepad_Update so that it gets a slot before any script looks for it.
class GamepadTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        // The empty poster is in place before the backend starts, so events raised from then on go
        // nowhere.
        Gamepad_SetEventPosterForTest([](const char*, int32_t) {});
        Gamepad_StartWithBackend(&pads_);
        Local out;
        Call(qvl_Script_default_set_settings, out);  // GP_ globals at their start values
        (void)LogLines();
    }
    void TearDown() override {
        // The backend was given the address of pads_, so it is stopped while that member still
        // exists.
        Gamepad_Stop();
        Gamepad_SetEventPosterForTest(nullptr);
        GameFilesTest::TearDown();
    }
    HostScriptedPads pads_;
};

TEST_F(GamepadTest, SurveyRecordsTheConnectedSlot) {
    HostJoystickState device;
    // The device's own id differs from its slot on purpose: the survey must report slot 4, not 7.
    device.id = 7;
    device.name = "Test Pad";
    device.buttons = {0, 0};
    device.axes = {0, 0};
    pads_.Set(device);
    Gamepad_Update();
    Local out, count;
    CallBuiltin("gamepad_get_device_count", count);
    const int32_t slots = static_cast<int32_t>(count.Real());
    // Slot 4 is used below, so at least five slots must exist.
    ASSERT_GT(slots, 4);
    Call(qvl_Script_device_check_gamepad_count, out);
    Local table, v;
    GetGlobal("GP_CONNECTED", table);
    ASSERT_EQ(table.v.arr->length, slots);
    // Stays -1 when no slot is connected, which fails the assertion after the loop.
    int connectedSlot = -1;
    for (int32_t i = 0; i < slots; ++i) {
        EXPECT_EQ(Value_Kind(&table.v.arr->elements[i]), VALUE_BOOL);
        if (Value_AsBool(&table.v.arr->elements[i])) connectedSlot = i;
    }
    ASSERT_EQ(connectedSlot, 4);  // the first raw device takes the first slot after the four fixed ones
    EXPECT_TRUE(Value_AsBool(GetGlobal("GP_ENABLE", v)));
    Local dead;
    // Asked of the gamepad layer for the slot just found, not read from a game global.
    CallBuiltin("gamepad_get_axis_deadzone", dead, 4.0);
    EXPECT_EQ(dead.Real(), 0.5);
    const std::vector<std::string> lines = LogLines();
    // Guards the indexing up to lines[3].
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Gamepad is supported."), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find(std::to_string(slots) + " devices found!"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("> is connected on slot 4! ***"), std::string::npos) << lines[3];
}

TEST_F(GamepadTest, VibrationFollowsTheSwitch) {
    HostJoystickState device;
    device.id = 3;
    device.buttons = {0};
    device.axes = {0, 0};
    pads_.Set(device);
    Gamepad_Update();
    Local out;
    // With no fourth argument, 0.5 drives both motors. The script takes the slot (4), while the
    // pads are asked by device id (3).
    Call(qvl_Script_device_gamepad_vibrate, out, 4.0, -1.0, 0.5);
    Gamepad_Update();
    EXPECT_FLOAT_EQ(pads_.RumbleLow(3), 0.5f);
    EXPECT_FLOAT_EQ(pads_.RumbleHigh(3), 0.5f);
    // The fourth argument sets the high motor apart from the low one: 0.2 against 0.5.
    Call(qvl_Script_device_gamepad_vibrate, out, 4.0, 0.0, 0.5, 0.2);
    Gamepad_Update();
    EXPECT_FLOAT_EQ(pads_.RumbleHigh(3), 0.2f);
    // Switched off, even the stop does nothing.
    Local off;
    Value_SetBool(&off.v, false);
    SetGlobal("GP_VIBRATION", off.v);
    Call(qvl_Script_device_gamepad_vibrate, out, 4.0, -1.0, 0.0);
    Gamepad_Update();
    // The low motor still has the 0.5 of the second call; a stop that got through would have made
    // it 0.
    EXPECT_FLOAT_EQ(pads_.RumbleLow(3), 0.5f);
}

}  // namespace

}  // namespace controls_test
