// A fixture for extension tests that load a whole data file: a scratch folder holding the
// data file and its libraries, and everything the load touches put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../loader/loader_test_support.h"
#include "extension/dll_function.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace exttest {

class ExtensionGameTest : public loadtest::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("runner_ext_game_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        LoadSave_Reset();
    }
    void TearDown() override {
        g_CommandLineOptions.extensionCallsOff = false;
        Extension_Unload();
        Extension_ClearPackages();
        DLL_SetGameFolder("");
        g_CommandLineOptions.gamePath.reset();
        LoadSave_Reset();
        std::filesystem::remove_all(folder_);
        LoaderTest::TearDown();
    }
    // Writes the data file into the folder as data.win; its path.
    std::string WriteDataFile(const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path path = folder_ / "data.win";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::filesystem::path folder_;
};

}  // namespace exttest
