// The start-up object of the data file in its room: Game Start (last run's data cleared,
// grass colours, the music wrapper with and without its library, settings, controllers),
// Room Start (key layouts, temporary flags, alarms), the Step keeping the window at the
// settings' screen size, alarm 1 in the third step (settings and persistent flags read back,
// gamepad survey, "--gamepad", the settings written) and alarm 0 in the fifth (controls file,
// next room, gone).
#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "../host/scoped_env.h"

#include "datafile/project_build.h"
#include "datafile/project_json.h"
#include "extension/dll_function.h"
#include "extension/extension_load.h"
#include "game_audio_support.h"
#include "game_room_support.h"
#include "graphics/window_backend.h"
#include "graphics_api/shader_table.h"
#include "host/joystick.h"
#include "host/window.h"
#include "io/gamepad.h"
#include "io/gamepad_poll.h"
#include "objects.h"

namespace startup_test {

namespace {

using gametest::GameRoomTest;

class StartupTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Gamepad_SetEventPosterForTest([](const char*, int32_t) {});
        Gamepad_StartWithBackend(&pads_);
        // A small content file: each start unpacks it (one case below unpacks the world's).
        WriteContent(ContentPayload({{"data_items", "[{\"KIND\": \"NONE\"}]"}}));
        savedRoom_ = g_CurrentRoomIndex;
        g_CurrentRoomIndex = 0;
    }
    void TearDown() override {
        g_CurrentRoomIndex = savedRoom_;
        Gamepad_Stop();
        Gamepad_SetEventPosterForTest(nullptr);
        Local out, off(0.0);
        CallBuiltin("qvl_release_mode", out, off);
        ParseCommandLine("");
        GameRoomTest::TearDown();
    }
    // The object placed in the room, then the room's start: Game Start, Room Start.
    void StartRoom() {
        RoomChangeCode = -1;  // a new room: no change pending
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::init);
        Room_PerformEventAll(EVENT_TYPE_OTHER, 2);
        Room_PerformEventAll(EVENT_TYPE_OTHER, 4);
    }
    // The room start and the five steps the object lives.
    void Start() {
        StartRoom();
        for (int step = 0; step < 5; ++step) Step();
    }
    // The command line as given, the data file staying in the test's folder.
    void CommandLine(const char* text) {
        ParseCommandLine(text);
        g_CommandLineOptions.gamePath = (dir_ / "game.win").string();
    }
    // The index of the first log line holding text at or after from (-1 when none).
    static int Find(const std::vector<std::string>& lines, const char* text, int from = 0) {
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return -1;
    }
    // The numbers of an array value, in order (empty for anything else).
    static std::vector<double> Numbers(const RValue& array) {
        std::vector<double> numbers;
        if (Value_Kind(&array) != VALUE_ARRAY) return numbers;
        for (int32_t i = 0; i < array.arr->length; ++i)
            numbers.push_back(Value_AsReal(&array.arr->elements[i]));
        return numbers;
    }
    // The start-up object's Step event run once, as the object.
    static void StepEvent() {
        QBObjectBase* self = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(obj::init));
        ASSERT_NE(self, nullptr);
        qvl_Object___init___Step_0(self, self, nullptr, 0, nullptr);
    }
    // Settings.VISUAL.screen_size := value.
    static void SetScreenSize(const RValue& value) {
        Local visual;
        Path(visual, "Settings", {"VISUAL"});
        ASSERT_EQ(Value_Kind(&visual.v), VALUE_OBJECT);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("screen_size"), ARRAY_NO_INDEX, &value);
    }
    // The numbers of a list global, in order.
    static std::vector<double> Items(const char* global) {
        Local list, size, item;
        GetGlobal(global, list);
        CallBuiltin("ds_list_size", size, list);
        std::vector<double> items;
        for (int32_t i = 0; i < static_cast<int32_t>(size.Real()); ++i) {
            CallBuiltin("ds_list_find_value", item, list, static_cast<double>(i));
            items.push_back(item.Real());
        }
        return items;
    }
    HostScriptedPads pads_;
    int32_t savedRoom_ = -1;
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
    const std::vector<std::string> lines = LogLines();
    int at = 0;
    for (const char* text : {"Setting up macros...", "Error! FMODKWS was not loaded prorperly.",
                             "Setting up default configurations...", "Mapping default control keys...",
                             "Reseting temporal flags and events...", "Checking connected devices...",
                             "Everything seems fine on game startup!", "Proceeding to start the game..."}) {
        at = Find(lines, text, at);
        ASSERT_GE(at, 0) << text;
    }
}

TEST_F(StartupTest, GameStartBuildsTheGlobalsAndControllersOnce) {
    StartRoom();
    Local v;
    // SAVE_FILE is -1 until the main controller, created last, starts game mode 100.
    EXPECT_EQ(Value_AsReal(GetGlobal("SAVE_FILE", v)), 99);
    // The grass colours of set 0, the default green.
    EXPECT_EQ(Numbers(*GetGlobal("grass_color", v)), (std::vector<double>{3309375, 2575408}));
    EXPECT_EQ(Numbers(*GetGlobal("__AudioEffect", v)), (std::vector<double>{-4, -4, -4, -4, -4}));
    // Without the wrapper's library every channel handle is the real 0 its calls answer, and
    // the start-up goes on (the controllers below exist).
    EXPECT_EQ(Numbers(*GetGlobal("__AudioChannel", v)), (std::vector<double>{0, 0, 0, 0, 0}));
    std::vector<std::string> lines = LogLines();
    EXPECT_GE(Find(lines, "Error! FMODKWS was not loaded prorperly."), 0);
    EXPECT_LT(Find(lines, "Success! FMODKWS"), 0);
    // With the audio engine off no sound asset is listed: the four track lists exist, empty.
    for (const char* list : {"__SongList", "__SongLoad", "__NoiseList", "__NoiseLoad"}) {
        Local size;
        CallBuiltin("ds_list_size", size, *GetGlobal(list, v));
        EXPECT_EQ(size.Real(), 0) << list;
    }
    GetGlobal("flags_temporal", v);
    ASSERT_EQ(Value_Kind(&v.v), VALUE_ARRAY);
    ASSERT_EQ(v.v.arr->length, 100);
    EXPECT_EQ(Value_AsReal(&v.v.arr->elements[0]), -1);
    EXPECT_EQ(Value_AsReal(&v.v.arr->elements[99]), -1);
    EXPECT_EQ(Count(obj::o_Controller_main), 1);
    EXPECT_EQ(Count(obj::o_Controller_cutscenes), 1);
    // A second Game Start (the object placed again) makes no second controller.
    StartRoom();
    EXPECT_EQ(Count(obj::o_Controller_main), 1);
    EXPECT_EQ(Count(obj::o_Controller_cutscenes), 1);
}

TEST_F(StartupTest, AlarmsRingInTheThirdAndFifthStepsThenTheObjectLeaves) {
    CommandLine("game.exe");
    StartRoom();
    for (int step = 1; step <= 5; ++step) {
        Step();
        EXPECT_EQ(SaveFile("Keymaps.json").has_value(), step >= 5) << step;
        EXPECT_EQ(Count(obj::init), step >= 5 ? 0 : 1) << step;
        if (step == 2) std::filesystem::remove(dir_ / "save" / "Settings.zoz");
        if (step >= 3) {
            EXPECT_TRUE(SaveFile("Settings.zoz").has_value()) << "written again in step 3";
        }
    }
    EXPECT_EQ(RoomChangeCode, 1) << "the next room of the room order";
    Local keymap;
    Path(keymap, "Settings", {"DEVICE", "keymapping"});
    EXPECT_EQ(Value_Kind(&keymap.v), VALUE_INT64);
    EXPECT_EQ(keymap.Real(), 0);
}

// Game Start clears the last run's "DATA/" and unpacks the content into it again; the fifth
// step removes the seven table files of the record splitters, while the record files, the
// common texts and the table of a key no splitter reads stay for the run.
TEST_F(StartupTest, LastRunsDataIsClearedAndContentTablesRemoved) {
    WriteSaveFile("DATA/items/1.json", "{}");
    WriteSaveFile("DATA/ITEMS/0.owo", "{\"left\": \"from the last run\"}");
    // Persistent flags of the last run: deleted at Game Start, before alarm 1 looks for them.
    WriteSaveFile("PFlags.zoz", "{\"flags_persistent\": [7, 7, 7]}");
    InstallContentFile();
    StartRoom();
    EXPECT_FALSE(SaveFile("DATA/items/1.json").has_value());
    EXPECT_FALSE(SaveFile("PFlags.zoz").has_value());
    const char* const kTables[] = {"DATA/data_items",     "DATA/data_enemies", "DATA/data_quests",
                                   "DATA/data_text",      "DATA/data_artifacts", "DATA/data_choices",
                                   "DATA/data_skills"};
    for (const char* table : kTables) EXPECT_TRUE(SaveFile(table).has_value()) << table;
    const std::optional<std::string> item = SaveFile("DATA/ITEMS/0.owo");
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->find("from the last run"), std::string::npos) << "unpacked anew";
    for (int step = 0; step < 5; ++step) Step();
    EXPECT_EQ(Count(obj::init), 0);
    for (const char* table : kTables) EXPECT_FALSE(SaveFile(table).has_value()) << table;
    EXPECT_TRUE(SaveFile("DATA/ITEMS/0.owo").has_value());
    EXPECT_TRUE(SaveFile("DATA/QUESTS/99.owo").has_value());
    EXPECT_TRUE(SaveFile("DATA/data_common_text").has_value());
    // The main controller read its common texts and quests from the unpacked files.
    Local text, name;
    Call(qvl_Script_common_get, text, "UI_LABEL_GAMEPAD", "ENG");
    EXPECT_NE(Text(text.v), "KEY_VALUE_UNEXISTENT_PLEASE_CONTACT_DEVS");
    Call(qvl_Script_quests_get_data, name, 0.0, "NAME");
    EXPECT_EQ(Text(name.v), "Lights of the Blue Cavern");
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

TEST_F(StartupTest, StepKeepsTheWindowAtAScreenSizeTheDisplayTakes) {
    CommandLine("game.exe");
    StartRoom();
    // The display is 1920 x 1080: five multiples of 384 x 216 fit it. A size that is not a
    // whole number from 1 to 5 becomes 5, and the settings keep what the window got.
    const struct {
        double screenSize;
        int32_t width, height;
        double kept;
    } kCases[] = {
        {3, 1152, 648, 3},  {1, 384, 216, 1},    {5, 1920, 1080, 5}, {2.5, 1920, 1080, 5},
        {0, 1920, 1080, 5}, {-2, 1920, 1080, 5}, {6, 1920, 1080, 5},
    };
    for (const auto& c : kCases) {
        SetScreenSize(Local(c.screenSize));
        StepEvent();
        int32_t width = 0, height = 0;
        Window_GetPendingSize(&width, &height);
        EXPECT_EQ(width, c.width) << c.screenSize;
        EXPECT_EQ(height, c.height) << c.screenSize;
        Local kept;
        EXPECT_EQ(Value_AsReal(Path(kept, "Settings", {"VISUAL", "screen_size"})), c.kept) << c.screenSize;
    }
    // Values that are no number at all take the largest size too.
    Local text, undefined;
    Value_SetString(&text.v, "3");
    Value_SetUndefined(&undefined.v);
    for (const RValue* value : {&text.v, &undefined.v}) {
        SetScreenSize(Local(2.0));
        StepEvent();
        SetScreenSize(*value);
        StepEvent();
        int32_t width = 0, height = 0;
        Window_GetPendingSize(&width, &height);
        EXPECT_EQ(width, 1920);
        EXPECT_EQ(height, 1080);
    }
}

TEST_F(StartupTest, AWindowTheUserResizedIsSetBack) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already runs in this process";
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    HostWindowDesc desc;
    desc.width = 640;
    desc.height = 360;
    desc.resizable = true;
    std::string error;
    ASSERT_TRUE(HostWindow_Create(desc, &error)) << error;
    struct Destroy {
        ~Destroy() {
            HostWindow_Destroy();
            Window_ResetBackend();
        }
    } destroy;
    CommandLine("game.exe");
    StartRoom();
    SetScreenSize(Local(3.0));
    const auto clientSize = [] {
        int32_t w = 0, h = 0;
        HostWindow_ClientSize(&w, &h);
        return std::pair{w, h};
    };
    StepEvent();
    EXPECT_EQ(clientSize(), (std::pair{1152, 648}));
    HostWindow_SetClientSize(900, 500);  // the user drags the window's edge
    ASSERT_EQ(clientSize(), (std::pair{900, 500}));
    StepEvent();
    EXPECT_EQ(clientSize(), (std::pair{1152, 648}));
}

// The game's data file with sound assets in audio group 0: Game Start sorts them into the
// music and noise lists by the names' "msc_" and "msc_ns_" anywhere in the name.
class StartupSoundsTest : public StartupTest {
protected:
    // The audio engine runs (on a manual output device): sound names are known only then.
    void SetUp() override {
        StartupTest::SetUp();
        if (HasFatalFailure()) return;
        gametest::StartManualAudio();
    }
    void TearDown() override {
        gametest::StopManualAudio();
        StartupTest::TearDown();
    }
    std::vector<uint8_t> DataFile() override {
        datafile::Project project;
        std::string error;
        std::vector<uint8_t> image;
        if (!datafile::Project_Load(GAME_PROJECT_FILE, std::nullopt, &project, &error)) {
            ADD_FAILURE() << error;
            return image;
        }
        // The world's art is drawn by the build, as for the game's own data file.
        datafile::ProjectSprites_ResolveGenerated(&project.sprites, GAME_WORLD_ART_DIR);
        datafile::ProjectTileSets_ResolveGenerated(&project.tileSets, GAME_WORLD_ART_DIR);
        // The shader table is left out: writing it is most of the build's time, and the
        // tests' shader query stands in for it. A data file without shaders leaves the
        // table as the last one loaded had it, whose names lay in that file's freed image:
        // it is emptied here.
        project.shaders.clear();
        Shader_FreeAll();
        // The world's own sounds give way to these cases, so their indices are 0 to 5.
        project.sounds.clear();
        for (const char* name :
             {"msc_forest", "msc_ns_rain", "snd_hit", "amb_msc_cave", "msc_ns_wind", "msc"})
            project.sounds.push_back({name, 440.0f, 10, 1.0f, ""});
        if (!datafile::Project_BuildImage(project, &image, &error)) ADD_FAILURE() << error;
        return image;
    }
};

TEST_F(StartupSoundsTest, GameStartSortsMusicAndNoiseByName) {
    StartRoom();
    EXPECT_EQ(Items("__SongList"), (std::vector<double>{0, 3}));
    EXPECT_EQ(Items("__NoiseList"), (std::vector<double>{1, 4}));
    // Without the wrapper's library every stream handle is 0, one for each listed asset.
    EXPECT_EQ(Items("__SongLoad"), (std::vector<double>{0, 0}));
    EXPECT_EQ(Items("__NoiseLoad"), (std::vector<double>{0, 0}));
}

// The start-up with the music wrapper's library in the game's folder and the world's own
// sounds, whose tracks the world's build writes beside the library: the handshake matches,
// every channel and every stream is the library's own.
class StartupWithWrapperTest : public StartupTest {
protected:
    void SetUp() override {
        // The runner loads the game's libraries with the data file, from the game's folder.
        const std::filesystem::path library = std::filesystem::absolute(FMODKWS_LIBRARY_DIR);
        DLL_SetGameFolder((library.string() + "/").c_str());
        StartupTest::SetUp();
        if (HasFatalFailure()) return;
        // The streams are opened from the working directory, the test's own folder.
        for (const auto& entry : std::filesystem::directory_iterator(library))
            if (entry.path().extension() == ".ogg")
                std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
        gametest::StartManualAudio();
    }
    void TearDown() override {
        // The library's own audio device closes before the library goes.
        if (!HasFatalFailure()) Wrapper("FMODKWS_Sys_Close");
        gametest::StopManualAudio();
        StartupTest::TearDown();
        Extension_Unload();
        DLL_SetGameFolder("");
    }
    template <typename... A>
    static double Wrapper(const char* name, A&&... a) {
        return gametest::WrapperCall(name, std::forward<A>(a)...);
    }

    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(StartupWithWrapperTest, TheHandshakeMatchesAndTheWorldsTracksAreStreamed) {
    CommandLine("game.exe");
    StartRoom();
    const std::vector<std::string> lines = LogLines();
    EXPECT_GE(Find(lines, "Success! FMODKWS has been loaded."), 0);
    EXPECT_LT(Find(lines, "Error! FMODKWS"), 0);

    // The world's music assets in their order, and its one noise asset, which "msc_" alone
    // would have made music too.
    EXPECT_EQ(Items("__SongList"), (std::vector<double>{1, 3, 7, 8, 9, 36, 78, 140, 141}));
    EXPECT_EQ(Items("__NoiseList"), (std::vector<double>{86}));
    // Every track was opened: one handle of its own per asset.
    std::vector<double> loads = Items("__SongLoad");
    const std::vector<double> noise = Items("__NoiseLoad");
    loads.insert(loads.end(), noise.begin(), noise.end());
    EXPECT_EQ(loads.size(), 10u);
    EXPECT_EQ(std::set<double>(loads.begin(), loads.end()).size(), loads.size());
    EXPECT_EQ(std::count(loads.begin(), loads.end(), 0.0), 0);

    // Five channels of the library's own, each silent until a track starts on it.
    Local v;
    const std::vector<double> channels = Numbers(*GetGlobal("__AudioChannel", v));
    ASSERT_EQ(channels.size(), 5u);
    EXPECT_EQ(std::set<double>(channels.begin(), channels.end()).size(), 5u);
    for (double channel : channels) {
        EXPECT_NE(channel, 0);
        EXPECT_EQ(Wrapper("FMODKWS_Chan_Get_Volume", channel), 0) << channel;
    }
}

}  // namespace

}  // namespace startup_test
