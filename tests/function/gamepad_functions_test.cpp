// The gamepad built-ins over scripted devices: their table, the empty results out of
// range, the range errors, and buttons, axes, hats, mappings and vibration through them.
#include "function/function_gamepad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "host/joystick.h"
#include "host/scoped_env.h"
#include "io/gamepad.h"
#include "io/gamepad_mapping_table.h"
#include "io/gamepad_poll.h"

namespace gamepad_functions_test {

namespace {

// An argument list of reals and texts.
struct Arg {
    Arg(double real) : isText(false), real(real) {}
    Arg(int real) : isText(false), real(real) {}
    Arg(const char* text) : isText(true), text(text) {}
    bool isText;
    double real = 0;
    std::string text;
};

class GamepadFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Function_Clear();
        Gamepad_SetEventPosterForTest([](const char*, int32_t) {});
        GamepadMapping_ClearDatabase();
        Gamepad_Register();
        Gamepad_StartWithBackend(&pads_);
    }
    void TearDown() override {
        Gamepad_Stop();
        GamepadMapping_ClearDatabase();
        Gamepad_SetEventPosterForTest(nullptr);
        Function_Clear();
    }
    // Calls the built-in and keeps its result in result_.
    void Call(const char* name, const std::vector<Arg>& list = {}) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        BuiltinHandler handler = nullptr;
        Function_GetInfo(id, nullptr, &handler, nullptr);
        std::vector<RValue> args(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            Value_InitUndefined(&args[i]);
            if (list[i].isText) {
                Value_SetString(&args[i], list[i].text.c_str());
            } else {
                Value_SetReal(&args[i], list[i].real);
            }
        }
        Value_SetUndefined(&result_);
        handler(&result_, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& v : args) Value_Destroy(&v);
    }
    double Real(const char* name, const std::vector<Arg>& list = {}) {
        Call(name, list);
        return Value_AsReal(&result_);
    }
    std::string Text(const char* name, const std::vector<Arg>& list = {}) {
        Call(name, list);
        return Arg_GetString(&result_, 0);
    }
    HostScriptedPads pads_;
    RValue result_{};
};

TEST_F(GamepadFunctionsTest, OutOfRangeSlotsGiveEmptyResults) {
    EXPECT_EQ(Real("gamepad_get_device_count"), 12);
    EXPECT_EQ(Real("gamepad_is_supported"), 1);
    for (double slot : {-1.0, 12.0, 99.0}) {
        EXPECT_EQ(Real("gamepad_is_connected", {slot}), 0);
        EXPECT_EQ(Real("gamepad_button_check", {slot, 0x8001}), 0);
        EXPECT_EQ(Real("gamepad_axis_value", {slot, 0x8011}), 0);
        EXPECT_EQ(Real("gamepad_get_button_threshold", {slot}), 0);
        EXPECT_EQ(Text("gamepad_get_guid", {slot}), "device index out of range");
        EXPECT_EQ(Text("gamepad_get_mapping", {slot}), "device index out of range");
        EXPECT_EQ(Text("gamepad_get_description", {slot}), "");
    }
    EXPECT_EQ(Text("gamepad_get_guid", {0}), "none");
    EXPECT_EQ(Text("gamepad_get_mapping", {0}), "no mapping");
    EXPECT_EQ(Real("gamepad_set_option", {4, "rumble", 1}), 0);
}

TEST_F(GamepadFunctionsTest, ThresholdAndDeadZoneRanges) {
    EXPECT_THROW(Call("gamepad_set_axis_deadzone", {4, 1.5}), QBQVLException);
    EXPECT_THROW(Call("gamepad_set_button_threshold", {4, -0.1}), QBQVLException);
    Call("gamepad_set_axis_deadzone", {4, 0.25});
    EXPECT_FLOAT_EQ(static_cast<float>(Real("gamepad_get_axis_deadzone", {4})), 0.25f);
    Call("gamepad_set_button_threshold", {4, 1});
    EXPECT_EQ(Real("gamepad_get_button_threshold", {4}), 1);
}

TEST_F(GamepadFunctionsTest, MappedPadThroughTheBuiltins) {
    Call("gamepad_add_hardware_mapping_from_string", {"03000000000000000900000000000000,Nine,a:b0,start:b1,"
                                                      "dpup:h0.1,leftx:a0,lefty:a1,platform:Linux"});
    HostJoystickState device;
    device.id = 1;
    device.guid[0] = 3;
    device.guid[8] = 9;
    device.buttons = {1, 0};
    device.axes = {0.5f, -1.0f};
    device.hats = {1};
    pads_.Set(device);
    Gamepad_Update();

    EXPECT_EQ(Real("gamepad_is_connected", {4}), 1);
    EXPECT_EQ(Text("gamepad_get_description", {4}), "Nine");
    EXPECT_EQ(Text("gamepad_get_guid", {4}), "03000000000000000900000000000000");
    EXPECT_EQ(Real("gamepad_button_check_pressed", {4, 0x8001}), 1);
    EXPECT_EQ(Real("gamepad_button_check", {4, 0x800A}), 0);
    EXPECT_EQ(Real("gamepad_button_check", {4, 0x800D}), 1);
    EXPECT_EQ(Real("gamepad_button_count", {4}), 17);
    EXPECT_EQ(Real("gamepad_axis_count", {4}), 4);
    EXPECT_FLOAT_EQ(static_cast<float>(Real("gamepad_axis_value", {4, 0x8011})), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(Real("gamepad_axis_value", {4, 0x8012})), -1.0f);
    EXPECT_EQ(Real("gamepad_hat_count", {4}), 0);

    Call("gamepad_set_vibration", {4, 0.75, 3});
    Gamepad_Update();
    EXPECT_FLOAT_EQ(pads_.RumbleLow(1), 0.75f);
    EXPECT_FLOAT_EQ(pads_.RumbleHigh(1), 1.0f);

    Call("gamepad_test_mapping", {4, "x,Own,a:b1,platform:linux"});
    EXPECT_EQ(Text("gamepad_get_mapping", {4}), "x,Own,platform:linux,a:b1,");
    Call("gamepad_remove_mapping", {4});
    EXPECT_EQ(Text("gamepad_get_mapping", {4}), "no mapping");
    EXPECT_NE(Text("gamepad_get_hardware_mappings").find("0900000000000000,Nine,platform:linux,a:b0,"),
              std::string::npos);
}

// A scripted device with the GUID of a database row (32 hexadecimal digits) and 20 buttons
// with one of them down.
HostJoystickState DeviceWithGuid(const std::string& guid, int32_t buttonDown) {
    HostJoystickState device;
    device.id = 7;
    for (size_t i = 0; i < 16; ++i)
        device.guid[i] = static_cast<uint8_t>(std::stoi(guid.substr(i * 2, 2), nullptr, 16));
    device.buttons.assign(20, 0.0f);
    device.buttons[static_cast<size_t>(buttonDown)] = 1.0f;
    device.axes.assign(6, 0.0f);
    return device;
}

// A pad that only SDL's own mapping list knows is mapped: the first of SDL's rows whose
// GUID the runner's table lacks, whose "a" is a plain button and whose GUID carries no
// name checksum (devices are matched without one).
TEST_F(GamepadFunctionsTest, APadOnlySdlKnowsIsMapped) {
    const std::string sdlRows = HostJoystick_SdlMappings();
    ASSERT_FALSE(sdlRows.empty()) << "SDL knows no mapping";
    std::istringstream lines(sdlRows);
    std::string row, guid, name;
    int32_t aButton = -1;
    while (std::getline(lines, row)) {
        const size_t comma = row.find(',');
        if (comma != 32 || row.compare(4, 4, "0000") != 0 ||
            row.find(",platform:Linux,") == std::string::npos)
            continue;
        const std::string candidate = row.substr(0, 32);
        if (std::string(kGamepadMappingTable).find(candidate) != std::string::npos) continue;
        if (sdlRows.find(candidate) != sdlRows.rfind(candidate)) continue;  // one row per GUID
        const size_t a = row.find(",a:b");
        if (a == std::string::npos) continue;
        guid = candidate;
        name = row.substr(33, row.find(',', 33) - 33);
        aButton = std::stoi(row.substr(a + 4));
        break;
    }
    ASSERT_GE(aButton, 0) << "no row to try in:\n" << sdlRows.substr(0, 2000);
    ASSERT_LT(aButton, 20);
    pads_.Set(DeviceWithGuid(guid, aButton));
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_guid", {4}), guid);
    EXPECT_EQ(Text("gamepad_get_description", {4}), name);
    EXPECT_NE(Text("gamepad_get_mapping", {4}), "no mapping");
    EXPECT_EQ(Real("gamepad_button_check", {4, 0x8001}), 1) << "face button 1 is the row's a:b" << aButton;
}

// Registration leaves the built-in rows (the runner's table and SDL's) to the database's
// first use; a row the game adds then still hides the built-in one for the same device, and
// the built-in rows answer as if read at registration.
TEST_F(GamepadFunctionsTest, TheBuiltInRowsWaitAndStayBeneathTheGamesRows) {
    const std::string table = kGamepadMappingTable;
    const size_t row = table.find("\n03");  // the table's first device, after its comment
    ASSERT_NE(row, std::string::npos);
    const std::string builtIn = table.substr(row + 1, table.find(',', row) - row - 1);
    ASSERT_EQ(builtIn.size(), 32u);
    Gamepad_Stop();
    Function_Clear();
    GamepadMapping_ClearDatabase();
    Gamepad_Register();
    EXPECT_FALSE(GamepadMapping_DatabaseEmpty());
    Call("gamepad_add_hardware_mapping_from_string",
         {(builtIn + ",From the game,a:b3,platform:Linux").c_str()});
    Gamepad_StartWithBackend(&pads_);
    pads_.Set(DeviceWithGuid(builtIn, 3));
    Gamepad_Update();
    EXPECT_EQ(Text("gamepad_get_description", {4}), "From the game");
    EXPECT_EQ(Real("gamepad_button_check", {4, 0x8001}), 1);
    // Newest first: the game's row, then the table's own row for the device further down.
    const std::string rows = Text("gamepad_get_hardware_mappings");
    const size_t game = rows.find(builtIn + ",From the game,");
    ASSERT_NE(game, std::string::npos);
    EXPECT_NE(rows.find(builtIn + ",", game + 1), std::string::npos);
    EXPECT_GT(GamepadMapping_DatabaseSize(), 100u);
}

// Every line of SDL_GAMECONTROLLERCONFIG adds a row (the second line here as much as the
// first), and the file SDL_GAMECONTROLLERCONFIG_FILE names comes after it: its row for the
// same device wins.
TEST_F(GamepadFunctionsTest, EveryLineOfTheEnvironmentsMappingsApplies) {
    const std::string one = "03000000000000000100000000000000";
    const std::string two = "03000000000000000200000000000000";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("gamepad_env_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".txt");
    std::ofstream(file) << "# a comment\n" << one << ",One from the file,a:b5,platform:Linux,\n";
    ScopedEnv config("SDL_GAMECONTROLLERCONFIG",
                     (one + ",One,a:b2,platform:Linux,\n" + two + ",Two,a:b3,platform:Linux\n").c_str());
    ScopedEnv configFile("SDL_GAMECONTROLLERCONFIG_FILE", file.c_str());
    Gamepad_Stop();
    Function_Clear();
    GamepadMapping_ClearDatabase();
    Gamepad_Register();
    Gamepad_StartWithBackend(&pads_);
    std::filesystem::remove(file);

    struct Case {
        std::string guid;
        int32_t button;
        const char* name;
    };
    for (const Case& c : {Case{one, 5, "One from the file"}, Case{two, 3, "Two"}}) {
        pads_.Set(DeviceWithGuid(c.guid, c.button));
        Gamepad_Update();
        EXPECT_EQ(Text("gamepad_get_description", {4}), c.name);
        EXPECT_EQ(Real("gamepad_button_check", {4, 0x8001}), 1) << c.name;
        pads_.Unplug(7);
        Gamepad_Update();
    }
}

}  // namespace

}  // namespace gamepad_functions_test
