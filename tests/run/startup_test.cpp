// The runner's life in one process: a headless start (load, prepare, first room, shutdown
// without a frame) with its announced lines in order, start-up failures ending with exit
// code 1, the relaunch of "-exit" in the same process with the same built-in tables, and a
// main loop that ends when the game asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../host/scoped_env.h"
#include "code/code.h"
#include "code/console.h"
#include "code/error_report.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "datafile/chunk_header.h"
#include "function/function_registry.h"
#include "graphics_api/render_state.h"
#include "loader/loader_test_support.h"
#include "option/header.h"
#include "option/options.h"
#include "option/options_ini.h"
#include "platform/timing.h"
#include "room/room_state.h"
#include "run/command_line.h"
#include "run/crash_report.h"
#include "run/frame_loop.h"
#include "run/startup.h"
#include "run/window_proc.h"
#include "runner_pass_reset.h"
#include "script/script_execute.h"
#include "support/load_save.h"
#include "variable/builtin_variable.h"

namespace startup_test {

namespace {

namespace fs = std::filesystem;

// A game of one object and two rooms, playing room 0 first; displayName tells games apart.
std::vector<uint8_t> GameFile(const std::string& displayName, std::vector<uint32_t> roomOrder = {0, 1}) {
    datafile::Gen8Chunk header;
    header.roomOrder = std::move(roomOrder);
    header.displayName = displayName;
    header.gameName = "startup_test";
    return loadtest::MinimalFile({}, header);
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The first expected line missing from lines in that order ("" when all are there).
std::string FirstMissingInOrder(const std::vector<std::string>& lines,
                                const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at] != want) ++at;
        if (at == lines.size()) return want;
        ++at;
    }
    return "";
}

// What the pass hook saw of each pass.
struct PassRecord {
    int32_t pass = 0;
    std::vector<std::string> functions;
    int32_t builtinVariables = 0;
    std::string displayName;
    std::string gamePath;
    std::vector<std::string> args;
    bool inFirstRoom = false;
    bool gameStarted = false;
    int32_t gpuStatesSaved = 0;
};
std::vector<PassRecord> g_passes;

// When set, the pass hook asks the window to close, as its close button would.
bool g_quitAtOnce = false;

void RecordPass(int32_t pass) {
    PassRecord record;
    record.pass = pass;
    for (int32_t id = 0; id < Function_GetCount(); ++id)
        record.functions.emplace_back(Function_GetEntry(id)->name);
    while (Variable_GetBuiltinName(record.builtinVariables) != std::string("<unknown built-in variable>"))
        ++record.builtinVariables;
    record.displayName = Header_Get().displayName;
    record.gamePath = g_CommandLineOptions.gamePath.value_or("");
    record.args = Runner_CommandArgs();
    record.inFirstRoom = g_CurrentRoom != nullptr && g_CurrentRoomIndex == 0;
    record.gameStarted = Runner_GameStarted();
    record.gpuStatesSaved = RenderState_Manager().count;
    g_passes.push_back(record);
    if (g_quitAtOnce) Window_PostQuit();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("startup_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedCwd_ = fs::current_path();
        // The entry moves the working directory's '@' files: let it work in a scratch folder.
        fs::current_path(dir_);
        g_passes.clear();
        g_quitAtOnce = false;
        // The steps before the game's header is read log as a fresh process does: an earlier
        // test that read an older game's header leaves the console in that game's mode.
        Console_SetNewerRuntime(true);
        Window_ResetState();
        Runner_SetPassHookForTest(RecordPass);
        framesBefore_ = g_FrameCount;
    }
    void TearDown() override {
        RunnerPass_ResetProcessState();
        fs::current_path(savedCwd_);
        fs::remove_all(dir_);
    }

    // Runs the entry with args (the program path first); the exit code and what the
    // consoles printed.
    int Run(std::vector<std::string> args, std::string* printed) {
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        Console_BeginCapture();
        const int code = RunnerMain(static_cast<int>(argv.size()), argv.data());
        *printed = Console_EndCapture();
        return code;
    }

    std::string Game(const std::string& name, const std::string& displayName) {
        const fs::path path = dir_ / name;
        WriteFile(path, GameFile(displayName));
        return path.string();
    }

    ScopedEnv video_{"SDL_VIDEODRIVER", "offscreen"};
    fs::path dir_;
    fs::path savedCwd_;
    int64_t framesBefore_ = 0;
};

TEST_F(StartupTest, HeadlessStartLogsItsStepsInOrderAndRunsNoFrame) {
    const std::string game = Game("a.win", "Game A");
    const std::string log = (dir_ / "debug.log").string();
    std::string printed;
    ASSERT_EQ(Run({"runner", "-game", game, "-headless", "-debugoutput", log}, &printed), 0) << printed;

    const std::vector<std::string> expected = {
        "Create Error Form", "     Quib Games Runner v2023.2(1)[r90]", "Get Resolution",
        // The groups' lines share one line of the log: each ends without a line feed.
        "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..Time..DS.."
        "Sound.."
        "Physics..Gamepad..Buffers..Networking..Shaders..Quib..Multiplayer..Fini",
        "Create Window", "Init Graphics", "GR_D3D_Init()", "Background_InitTextures()",
        "Sprite_InitTextures()", "IO Init", "Process Messages", "Splash!", "Start Frame",
        "Part Create Textures", "Debug Init Remote Interface", "VM Init", "Create Load Form", "Do The Work",
        "Variable_Global_Init()", "PrepareGame()", "Audio_Init()", "Game_Prepare()", "Script_Prepare() ",
        "TimeLine_Prepare() ", "Object_Prepare() ", "Room_Prepare() ", "Finished PrepareGame() ",
        "Run_Start"};
    EXPECT_EQ(FirstMissingInOrder(Lines(printed), expected), "") << printed;
    // The verbose lines also went to the "-debugoutput" file.
    std::ifstream in(log);
    const std::string logged(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(logged.find("Create Error Form\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Do The Work\n"), std::string::npos) << logged;

    ASSERT_EQ(g_passes.size(), 1u);
    EXPECT_TRUE(g_passes[0].gameStarted);
    EXPECT_TRUE(g_passes[0].inFirstRoom) << "the first room is entered before the shutdown";
    EXPECT_EQ(g_passes[0].displayName, "Game A");
    EXPECT_EQ(g_FrameCount, framesBefore_) << "headless runs no frame";
    EXPECT_FALSE(GC_IsAutomatic()) << "headless runs collect only when asked";
    EXPECT_EQ(g_CurrentRoom, nullptr) << "the shutdown freed the rooms";
    EXPECT_EQ(Function_GetCount(), 0) << "the shutdown freed the built-in table";
    EXPECT_FALSE(Runner_RelaunchRequested());
}

TEST_F(StartupTest, StartupFailuresEndWithExitCodeOne) {
    const std::string missing = (dir_ / "none.win").string();
    const fs::path damaged = dir_ / "damaged.win";
    WriteFile(damaged, {'F', 'O', 'R', 'M', 0xFF, 0, 0, 0, 'G', 'E', 'N'});
    const fs::path picture = dir_ / "picture.win";  // any other kind of file
    WriteFile(picture, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    struct Case {
        std::string path;
        std::string message;
    };
    // Read whole by the first pass, refused by the full pass: its room order names no room.
    const fs::path unplayable = dir_ / "unplayable.win";
    WriteFile(unplayable, GameFile("Unplayable", {7}));
    const Case cases[] = {
        {missing, "Unable to find game!!: " + missing},
        {damaged.string(), "Error attempting to load wad file with unexpected size"},
        {picture.string(), "not a data file: " + picture.string()},
        {unplayable.string(), "Failed to load the game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        g_passes.clear();
        std::string printed;
        EXPECT_EQ(Run({"runner", "-game", c.path, "-headless", "-exit", missing}, &printed), 1);
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        // The verbose log prints nothing without "-debugoutput".
        EXPECT_EQ(printed.find("Create Error Form"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("PrepareGame()"), std::string::npos) << printed;
        ASSERT_EQ(g_passes.size(), 1u) << "a failed start-up is not relaunched";
        EXPECT_FALSE(g_passes[0].gameStarted);
        EXPECT_TRUE(Runner_StartupFailed());
        g_CommandLineOptions = CommandLineOptions{};
    }
}

TEST_F(StartupTest, ExitRelaunchesTheNamedGameInTheSameProcess) {
    const std::string first = Game("first.win", "First game");
    const std::string second = Game("second game.win", "Second game");  // a blank in the name
    std::string printed;
    ASSERT_EQ(Run({"runner", "-game", first, "-headless", "-exit", second}, &printed), 0) << printed;

    ASSERT_EQ(g_passes.size(), 2u) << "the relaunch runs once; the second game names no \"-exit\"";
    EXPECT_EQ(g_passes[0].displayName, "First game");
    EXPECT_EQ(g_passes[1].displayName, "Second game");
    EXPECT_EQ(g_passes[1].gamePath, second);
    EXPECT_EQ(g_passes[1].args, (std::vector<std::string>{"runner", "-game", second}));
    EXPECT_TRUE(g_passes[1].inFirstRoom);
    // Every table was made anew with the same ids.
    EXPECT_FALSE(g_passes[0].functions.empty());
    EXPECT_EQ(g_passes[0].functions, g_passes[1].functions);
    EXPECT_GT(g_passes[0].builtinVariables, 0);
    EXPECT_EQ(g_passes[0].builtinVariables, g_passes[1].builtinVariables);
    // Each game starts with the start-up states alone at the bottom of the GPU state stack.
    EXPECT_EQ(g_passes[0].gpuStatesSaved, 1);
    EXPECT_EQ(g_passes[1].gpuStatesSaved, 1);
    EXPECT_FALSE(g_CommandLineOptions.exitFile.has_value());
    EXPECT_EQ(Runner_PassCount(), 2);
}

TEST_F(StartupTest, MainLoopRunsFramesUntilTheWindowCloses) {
    const std::string game = Game("loop.win", "Loop");
    g_quitAtOnce = true;
    std::string printed;
    ASSERT_EQ(Run({"runner", "-game", game}, &printed), 0) << printed;
    ASSERT_EQ(g_passes.size(), 1u);
    EXPECT_TRUE(g_passes[0].gameStarted);
    // The quit waiting before the loop is taken by the first frame's wait, which pumps
    // messages while it spins (that frame then ends without running), or, when the frame
    // does not wait, by the pump after it: at most one frame runs.
    EXPECT_LE(g_FrameCount, framesBefore_ + 1);
    EXPECT_FALSE(g_Running);
}

// The '@' files of the game's folder move, each logged; those of the folder the runner was
// started from (a home folder, say) stay where they are. Once per process: the relaunched
// game's folder is left alone.
TEST_F(StartupTest, AtFilesOfTheGamesFolderMoveAndNoneOfTheStartingFolder) {
    const fs::path start = dir_ / "home";
    const fs::path folder = dir_ / "game";
    const fs::path other = dir_ / "other";
    for (const fs::path& f : {start, folder, other}) fs::create_directories(f);
    WriteFile(start / "alice@example.com.txt", {'x'});
    WriteFile(folder / "saves@first", {'y'});
    WriteFile(other / "keep@me", {'z'});
    WriteFile(folder / "a.win", GameFile("Game A"));
    WriteFile(other / "b.win", GameFile("Game B"));
    fs::current_path(start);
    std::string printed;
    EXPECT_EQ(Run({"runner", "-game", (folder / "a.win").string(), "-headless", "-exit",
                   (other / "b.win").string()},
                  &printed),
              0)
        << printed;
    EXPECT_EQ(g_passes.size(), 2u);
    EXPECT_TRUE(fs::is_regular_file(start / "alice@example.com.txt"));
    EXPECT_FALSE(fs::exists(start / "alice"));
    EXPECT_TRUE(fs::is_regular_file(folder / "saves" / "first"));
    EXPECT_FALSE(fs::exists(folder / "saves@first"));
    EXPECT_TRUE(fs::is_regular_file(other / "keep@me"));
    EXPECT_NE(printed.find("Moved \"saves@first\" to \"saves/first\" in " + folder.string()),
              std::string::npos)
        << printed;
}

}  // namespace

}  // namespace startup_test
