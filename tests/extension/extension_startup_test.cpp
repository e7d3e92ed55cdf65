// A native extension beside the data file loads at start-up: locating the data file sets
// the game's folder the library resolver checks against, before the first pass loads the
// extension packages.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../loader/loader_test_support.h"
#include "datafile/chunk_script.h"
#include "extension/dll_function.h"
#include "extension/extension_call.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "loader/runner_load_game.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace {

namespace fs = std::filesystem;

#ifdef RUNNER_TEST_EXTENSION_PATH

class ExtensionStartup : public loadtest::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        folder_ = fs::temp_directory_path() /
                  ("runner_ext_startup_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        LoadSave_Reset();
    }
    void TearDown() override {
        Extension_Unload();
        Extension_ClearPackages();
        DLL_SetGameFolder("");
        g_CommandLineOptions.gamePath.reset();
        LoadSave_Reset();
        fs::remove_all(folder_);
        LoaderTest::TearDown();
    }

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
        const fs::path path = folder_ / "data.win";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // How many times the library's initialisation ran, through an extension call.
    static double Initialisations() {
        LocalValue result;
        if (!Extension_Call(nullptr, nullptr, 0, 0, nullptr, &result.value)) return -1;
        return Value_Kind(&result.value) == VALUE_NUMBER ? result.value.real : -1;
    }

    fs::path folder_;
};

TEST_F(ExtensionStartup, LibraryBesideTheDataFileLoadsAtStartUp) {
    fs::copy_file(RUNNER_TEST_EXTENSION_PATH, folder_ / "TestExt.so");
    g_CommandLineOptions.gamePath = WriteGame("TestExt.so");
    ASSERT_TRUE(RunnerLoadGame()) << Loader_GetError();
    EXPECT_EQ(DLL_GetGameFolder(), folder_.string() + "/");
    ASSERT_TRUE(Code_Load(Loader_GetWritableImage(), Loader_GetImageSize())) << Loader_GetError();
    EXPECT_EQ(Initialisations(), 1);
}

#else

TEST(ExtensionStartup, LibraryBesideTheDataFileLoadsAtStartUp) {
    GTEST_SKIP() << "not built: the test extension library is not part of this build";
}

#endif

}  // namespace
