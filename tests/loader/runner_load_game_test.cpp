// Locating and reading the data file with its companions beside it: "options.ini" and
// the debug side file.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "code/console.h"
#include "host/filesystem.h"
#include "host/scoped_env.h"
#include "loader/runner_load_game.h"
#include "loader_test_support.h"
#include "option/options_ini.h"
#include "run/command_line.h"
#include "run/init_functions.h"
#include "support/load_save.h"

namespace runner_load_game_test {

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Text(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

class RunnerLoadGameTest : public loadtest::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        root_ = fs::temp_directory_path() /
                ("runner_load_game_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "game");
        fs::create_directories(root_ / "save");
        IniOptions_Reset();
        LoadSave_Reset();
    }
    void TearDown() override {
        g_CommandLineOptions.gamePath.reset();
        IniOptions_Reset();
        LoadSave_Reset();
        fs::remove_all(root_);
        LoaderTest::TearDown();
    }
    fs::path root_;
};

TEST_F(RunnerLoadGameTest, ReadsTheFileAndItsCompanions) {
    const std::vector<uint8_t> bytes = loadtest::MinimalFile();
    WriteFile(root_ / "game" / "data.win", bytes);
    WriteFile(root_ / "game" / "options.ini", Text("[DEFAULT]\nDebug=1\n"));
    datafile::ImageBuilder side;
    side.AddChunk("INST").U32(1).U32(5);
    WriteFile(root_ / "game" / "data.qbdebug", side.Build());
    const std::string path = (root_ / "game" / "data.win").string();
    g_CommandLineOptions.gamePath = path;

    ASSERT_TRUE(RunnerLoadGame()) << Loader_GetError();
    ASSERT_EQ(Loader_GetImageSize(), bytes.size());
    EXPECT_EQ(std::memcmp(Loader_GetImageStart(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(Loader_GetPath(), path);
    EXPECT_TRUE(IniOptions_Get().debugMode) << "options.ini beside the file is applied";
    EXPECT_TRUE(DebugSideFile_IsLoaded());
    EXPECT_EQ(DebugInfo_GetInstanceOffset(0), 5u);
    // The start-up's next step: the first pass over what was read.
    EXPECT_TRUE(Code_Load(Loader_GetWritableImage(), Loader_GetImageSize())) << Loader_GetError();
}

TEST_F(RunnerLoadGameTest, FileOutsideTheBundleIsReadFromTheSaveArea) {
    const std::vector<uint8_t> bytes = loadtest::MinimalFile();
    WriteFile(root_ / "save" / "lt_saved_game.win", bytes);
    LoadSave_SetSaveDirectory((root_ / "save").string().c_str());
    g_CommandLineOptions.gamePath = "lt_saved_game.win";
    ASSERT_TRUE(RunnerLoadGame()) << Loader_GetError();
    EXPECT_EQ(Loader_GetImageSize(), bytes.size());
    EXPECT_FALSE(DebugSideFile_IsLoaded());
}

// What the open-file dialog answers in these tests, and how often it was shown.
std::optional<std::string> g_dialogAnswer;
int g_dialogShown = 0;

std::optional<std::string> ScriptedDialog(const char*) {
    ++g_dialogShown;
    return g_dialogAnswer;
}

TEST_F(RunnerLoadGameTest, NoGamePathAsksWithTheDialogUnlessHeadless) {
    Host_SetFileDialogScriptForTest(ScriptedDialog);
    g_dialogShown = 0;
    const std::vector<uint8_t> bytes = loadtest::MinimalFile();
    const std::string chosen = (root_ / "game" / "chosen.win").string();
    WriteFile(chosen, bytes);
    struct Case {
        bool headless;
        std::optional<std::string> answer;
        bool loads;
        int shown;
    };
    const Case cases[] = {
        {true, chosen, false, 0},         // nobody to ask
        {false, std::nullopt, false, 1},  // cancelled
        {false, chosen, true, 1},
    };
    for (const Case& c : cases) {
        g_CommandLineOptions.headless = c.headless;
        g_CommandLineOptions.gamePath.reset();
        g_dialogAnswer = c.answer;
        g_dialogShown = 0;
        EXPECT_EQ(RunnerLoadGame(), c.loads) << Loader_GetError();
        EXPECT_EQ(g_dialogShown, c.shown);
        if (c.loads) {
            EXPECT_EQ(Loader_GetPath(), chosen);
            EXPECT_EQ(Loader_GetImageSize(), bytes.size());
        } else {
            EXPECT_EQ(Loader_GetError(), "Unable to find game!!: ");
        }
    }
    g_CommandLineOptions.headless = false;
    Host_SetFileDialogScriptForTest(nullptr);
}

// No data file named and no zenity to ask with: the refusal names the missing program
// instead of an empty file name.
TEST_F(RunnerLoadGameTest, NoFileAndNoDialogProgramSaysWhichProgramIsMissing) {
    fs::create_directories(root_ / "empty");
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv path("PATH", (root_ / "empty").c_str());
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_EQ(
        Loader_GetError(),
        "Unable to find game!!: no data file was named (-game FILE), and the dialog to choose one cannot "
        "be shown: the program \"zenity\" that shows it is not installed (Debian package zenity)");
}

TEST_F(RunnerLoadGameTest, NoFileIsRefusedWithTheMessage) {
    g_CommandLineOptions.headless = true;
    EXPECT_FALSE(RunnerLoadGame()) << "no game path";
    EXPECT_EQ(Loader_GetError(), "Unable to find game!!: ");
    g_CommandLineOptions.headless = false;
}

// A path that names no readable file gets one line and a refusal that says what is wrong
// with it; the sandbox's refusals (the data file is not a script's file) are not printed.
TEST_F(RunnerLoadGameTest, PathThatIsNoReadableFileSaysWhatIsWrong) {
    const struct {
        std::string path;
        const char* problem;
    } cases[] = {
        {(root_ / "game" / "missing.win").string(), "no such file"},
        {(root_ / "game" / "missing_folder" / "data.win").string(), "no such file"},
        {(root_ / "game").string(), "a folder, not a file"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        g_CommandLineOptions.gamePath = c.path;
        Console_BeginCapture();
        EXPECT_FALSE(RunnerLoadGame());
        const std::string log = Console_EndCapture();
        const std::string refusal = "Unable to find game!!: " + c.path + " (" + c.problem + ")";
        EXPECT_EQ(Loader_GetError(), refusal);
        EXPECT_EQ(log, "FAILED to load File " + c.path + "\n" + refusal + "\n");
        EXPECT_EQ(Loader_GetImageStart(), nullptr);
    }
}

// The user's data file may be a link into another folder: it is read as named, and the
// folder it was named in stays the game's folder.
TEST_F(RunnerLoadGameTest, DataFileGivenAsALinkIntoAnotherFolderIsRead) {
    const std::vector<uint8_t> bytes = loadtest::MinimalFile();
    fs::create_directories(root_ / "elsewhere");
    WriteFile(root_ / "elsewhere" / "real.win", bytes);
    fs::create_symlink(root_ / "elsewhere" / "real.win", root_ / "game" / "data.win");
    const std::string path = (root_ / "game" / "data.win").string();
    g_CommandLineOptions.gamePath = path;
    Console_BeginCapture();
    ASSERT_TRUE(RunnerLoadGame()) << Loader_GetError();
    const std::string log = Console_EndCapture();
    EXPECT_EQ(log.find("not allowing"), std::string::npos) << log;
    ASSERT_EQ(Loader_GetImageSize(), bytes.size());
    EXPECT_EQ(std::memcmp(Loader_GetImageStart(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(std::string(Game_GetDirectory()), (root_ / "game").string() + "/");
    // Scripts stay sandboxed: the same link is no bundle file of theirs.
    EXPECT_EQ(LoadSave_ReadBundleFile("data.win", nullptr), nullptr);
}

using FunctionGroupsTest = loadtest::LoaderTest;

TEST_F(FunctionGroupsTest, RegisterTheGroupsInTheirOrder) {
    InitQVLFunctions();
    // One built-in of each registrar that exists, in the order the groups register them:
    // compiled code calls by these indices, so the order must never drift.
    const char* inOrder[] = {
        "move_random",        "random",          "array_create",  "is_bool",
        "string_length",      "weak_ref_create", "file_bin_open", "date_current_datetime",
        "time_source_create", "ds_list_create",  "buffer_create", "@@NewQVLObject@@"};
    int32_t previous = -1;
    for (const char* name : inOrder) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        EXPECT_GT(id, previous) << name;
        previous = id;
    }
    int32_t first = -1;
    ASSERT_TRUE(Function_Find(Function_GetEntry(0)->name, &first));
    EXPECT_EQ(first, 0);
    EXPECT_STREQ(Function_GetEntry(0)->name, inOrder[0]) << "the game group comes first of those built";
}

}  // namespace

}  // namespace runner_load_game_test
