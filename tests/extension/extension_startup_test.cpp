// A native extension beside the data file loads at start-up: locating the data file sets
// the game's folder the library resolver checks against, before the first pass loads the
// extension packages.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/chunk_script.h"
#include "extension/dll_function.h"
#include "extension/extension_call.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "extension_game_support.h"
#include "loader/runner_load_game.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace extension_startup_test {

namespace {

namespace fs = std::filesystem;

#ifdef RUNNER_TEST_EXTENSION_PATH

class ExtensionStartup : public exttest::ExtensionGameTest {
protected:
    // Writes a data file whose EXTN chunk names library with the fixture's function.
    std::string WriteGame(const std::string& library) const {
        const std::vector<uint8_t> bytes = loadtest::MinimalFile([&](datafile::ImageBuilder& b) {
            datafile::ExtensionFunction function;
            function.name = "test_ext_initialisations";
            function.externalName = "test_ext_initialisations";
            function.id = 0;
            datafile::ExtensionFile file;
            file.fileName = library;
            file.functions = {function};
            datafile::ExtensionPackage package;
            package.name = "TestExt";
            package.files = {file};
            datafile::Extn_Encode(b, {package});
        });
        return WriteDataFile(bytes);
    }

    // How many times the library's initialisation ran, through an extension call.
    static double Initialisations() {
        LocalValue result;
        if (!Extension_Call(nullptr, nullptr, 0, 0, nullptr, &result.value)) return -1;
        return Value_Kind(&result.value) == VALUE_NUMBER ? result.value.real : -1;
    }
};

TEST_F(ExtensionStartup, LibraryBesideTheDataFileLoadsAtStartUp) {
    fs::copy_file(RUNNER_TEST_EXTENSION_PATH, folder_ / "TestExt.so");
    g_CommandLineOptions.gamePath = WriteGame("TestExt.so");
    ASSERT_TRUE(RunnerLoadGame()) << Loader_GetError();
    EXPECT_EQ(DLL_GetGameFolder(), folder_.string() + "/");
    ASSERT_TRUE(Code_Load(Loader_GetWritableImage(), Loader_GetImageSize())) << Loader_GetError();
    EXPECT_EQ(Initialisations(), 1);
}

// The built runner sits beside the test executables.
fs::path RunnerBinary() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "runner";
}

// Runs command in folder with the offscreen video and dummy audio drivers; gives its exit
// status and everything it printed.
int RunIn(const fs::path& folder, const std::string& command, std::string* output) {
    const std::string line = "cd '" + folder.string() +
                             "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output->append(chunk, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same start-up through the runner process itself: the library's initialisation prints
// through the runner's interface table, which only happens when the runner loaded it from
// the data file's folder. A data file named through a symbolic link from another folder is
// opened as the user named it: that folder is the game's, and its library is the one loaded.
TEST_F(ExtensionStartup, TheRunnerProcessLoadsALibraryBesideItsDataFile) {
    const fs::path runner = RunnerBinary();
    ASSERT_TRUE(fs::exists(runner)) << runner;
    fs::copy_file(RUNNER_TEST_EXTENSION_PATH, folder_ / "TestExt.so");
    const std::string game = WriteGame("TestExt.so");
    const fs::path work = folder_ / "work";
    fs::create_directories(work);
    const std::string expected = "test extension initialised with";

    std::string output;
    EXPECT_EQ(RunIn(work, "'" + runner.string() + "' -game '" + game + "' -headless", &output), 0) << output;
    EXPECT_NE(output.find(expected), std::string::npos) << output;

    const fs::path link = work / "linked.win";
    fs::create_symlink(game, link);
    fs::copy_file(RUNNER_TEST_EXTENSION_PATH, work / "TestExt.so");
    output.clear();
    EXPECT_EQ(RunIn(work, "'" + runner.string() + "' -game '" + link.string() + "' -headless", &output), 0)
        << output;
    EXPECT_NE(output.find(expected), std::string::npos) << output;

    // Without the library the start-up goes on without it.
    fs::remove(folder_ / "TestExt.so");
    output.clear();
    RunIn(work, "'" + runner.string() + "' -game '" + game + "' -headless", &output);
    EXPECT_EQ(output.find(expected), std::string::npos) << output;
}

#else

TEST(ExtensionStartup, LibraryBesideTheDataFileLoadsAtStartUp) {
    GTEST_SKIP() << "not built: the test extension library is not part of this build";
}

#endif

}  // namespace

}  // namespace extension_startup_test
