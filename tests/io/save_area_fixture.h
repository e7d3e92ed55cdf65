// A fixture with a game folder (the working directory and the data file's folder), a save
// area and an outside folder, all in a fresh temporary folder removed afterwards; plus
// small file helpers. Shared by the save-area, emulated-file and file-handle tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "host/filesystem.h"
#include "support/file_access.h"
#include "support/load_save.h"

namespace savetest {

namespace fs = std::filesystem;

// Writes bytes to a file (folders created).
inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a file, or nothing when it cannot be read.
inline std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SaveAreaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const std::string unique =
            "runner_save_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        root_ = fs::canonical(fs::temp_directory_path()) / unique;
        fs::remove_all(root_);
        game_ = root_ / "game";
        save_ = root_ / "save";
        outside_ = root_ / "outside";
        for (const fs::path& folder : {game_, save_, outside_}) fs::create_directories(folder);
        previousDirectory_ = fs::current_path();
        fs::current_path(game_);
        ResetState();
        LoadSave_SetDataFilePath((game_ / "data.win").c_str());
        LoadSave_SetSaveDirectory(save_.c_str());
    }

    void TearDown() override {
        fs::current_path(previousDirectory_);
        ResetState();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    static void ResetState() {
        LoadSave_Reset();
        FileAccess_ClearAll();
        Host_ForceBeneathWalkForTest(false);
    }

    // The resolvers' results as texts.
    static std::string SavePath(const char* name) {
        char out[4096];
        EXPECT_EQ(LoadSave_SavePath(out, sizeof out, name), 0) << (name ? name : "(null)");
        return out;
    }
    static std::string BundlePath(const char* name) {
        char out[4096];
        EXPECT_EQ(LoadSave_BundlePath(out, sizeof out, name), 0) << (name ? name : "(null)");
        return out;
    }

    fs::path root_, game_, save_, outside_, previousDirectory_;
};

}  // namespace savetest
