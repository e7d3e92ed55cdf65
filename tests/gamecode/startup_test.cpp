// The start-up order, replayed by a stand-in for the game's start-up object (not built yet):
// game start -> release mode and settings; room start -> the key layouts; alarm 1 -> the
// gamepad survey, the shared save kinds and "--gamepad"; alarm 0 -> the controls file.
#include "game_files_support.h"
#include "host/joystick.h"
#include "io/gamepad.h"
#include "io/gamepad_poll.h"

namespace {

using gametest::GameFilesTest;

// The stand-in's handlers, written in the game's form as the start-up object's will be.
RValue* test_init_GameStart(QVL_PARAMS) {
    CompiledFrame f("test_init_GameStart", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_init_set_macros, nullptr);
    f.line(2);
    Script(f, qvl_Script_default_set_settings, nullptr);
    return result;
}

RValue* test_init_RoomStart(QVL_PARAMS) {
    CompiledFrame f("test_init_RoomStart", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_default_set_controls, nullptr);
    return result;
}

RValue* test_init_Alarm1(QVL_PARAMS) {
    CompiledFrame f("test_init_Alarm1", self, other, result, argc, args, 0);
    Local exists, undefined, keymap, settings, device, gamepad("--gamepad");
    Value_SetUndefined(&undefined.v);
    f.line(1);
    Script(f, qvl_Script_device_check_gamepad_count, nullptr);
    f.line(2);
    for (double kind : {4.0, 5.0}) {
        Local name;
        Script(f, qvl_Script_game_get_save_filename, &name.v, kind);
        Add(name, name, Local(".zoz"));
        Builtin(f, bi::file_exists, &exists.v, name);
        if (exists.Truthy()) Script(f, qvl_Script_game_load_file, nullptr, kind, undefined, undefined);
    }
    f.line(3);
    Script(f, qvl_Script_game_get_param_exists, &exists.v, gamepad);
    Value_SetInt64(&keymap.v, exists.Truthy() ? 7 : 0);
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::DEVICE, device);
    Member_Set(Struct_Of(device), mv::keymapping, keymap);
    f.line(4);
    Script(f, qvl_Script_game_save_file, nullptr, 4.0, undefined, undefined);
    return result;
}

RValue* test_init_Alarm0(QVL_PARAMS) {
    CompiledFrame f("test_init_Alarm0", self, other, result, argc, args, 0);
    Local exists, name("Keymaps.json");
    f.line(1);
    Builtin(f, bi::file_exists, &exists.v, name);
    if (exists.Truthy())
        Script(f, qvl_Script_game_load_controls, nullptr);
    else
        Script(f, qvl_Script_game_save_controls, nullptr);
    return result;
}

class StartupTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        Gamepad_SetEventPosterForTest([](const char*, int32_t) {});
        Gamepad_StartWithBackend(&pads_);
    }
    void TearDown() override {
        Gamepad_Stop();
        Gamepad_SetEventPosterForTest(nullptr);
        Local out, off(0.0);
        CallBuiltin("qvl_release_mode", out, off);
        ParseCommandLine("");
        GameFilesTest::TearDown();
    }
    // Game start, room start, then the alarms in the order they ring (alarm 1 after 3 steps,
    // alarm 0 after 5).
    static void Start() {
        Local out;
        Call(test_init_GameStart, out);
        Call(test_init_RoomStart, out);
        Call(test_init_Alarm1, out);
        Call(test_init_Alarm0, out);
    }
    // The command line as given, the data file staying in the test's folder.
    void CommandLine(const char* text) {
        ParseCommandLine(text);
        g_CommandLineOptions.gamePath = (dir_ / "game.win").string();
    }
    HostScriptedPads pads_;
};

TEST_F(StartupTest, FirstStartWithTheGamepadSwitch) {
    CommandLine("game.exe --gamepad");
    Start();
    Local keymap;
    Path(keymap, "Settings", {"DEVICE", "keymapping"});
    EXPECT_EQ(Value_Kind(&keymap.v), VALUE_INT64);
    EXPECT_EQ(keymap.Real(), 7);
    const std::optional<std::string> settings = SaveFile("Settings.zoz");
    ASSERT_TRUE(settings.has_value());
    EXPECT_NE(settings->find("\t\"Keymap\": 7,"), std::string::npos);
    EXPECT_TRUE(SaveFile("Keymaps.json").has_value());
    // The steps announce themselves in the order they ran.
    std::vector<std::string> expected = {"Setting up macros...", "Setting up default configurations...",
                                         "Mapping default control keys...", "Checking connected devices..."};
    size_t next = 0;
    for (const std::string& line : LogLines())
        if (next < expected.size() && line.find(expected[next]) != std::string::npos) ++next;
    EXPECT_EQ(next, expected.size());
}

TEST_F(StartupTest, SecondStartReadsTheFilesBack) {
    CommandLine("game.exe");
    Start();
    // A custom layout and a volume saved between runs come back on the next start.
    std::string keymaps = *SaveFile("Keymaps.json");
    const size_t custom = keymaps.find("\"keyboard_custom\"");
    ASSERT_NE(custom, std::string::npos);
    const size_t jump = keymaps.find("\"jump\": 90", custom);
    ASSERT_NE(jump, std::string::npos);
    keymaps.replace(jump, 10, "\"jump\": 75");
    WriteSaveFile("Keymaps.json", keymaps);
    std::string settings = *SaveFile("Settings.zoz");
    settings.replace(settings.find("\"Volume_SFX\": 0.55"), 18, "\"Volume_SFX\": 0.30");
    WriteSaveFile("Settings.zoz", settings);
    Start();
    Local v;
    Path(v, "Controls", {"keyboard_custom", "jump"});
    EXPECT_EQ(v.Real(), 75);
    Path(v, "Settings", {"GAME", "sfx_vol"});
    EXPECT_EQ(v.Real(), 0.30);
    Path(v, "Settings", {"DEVICE", "keymapping"});
    EXPECT_EQ(v.Real(), 0);
}

}  // namespace
