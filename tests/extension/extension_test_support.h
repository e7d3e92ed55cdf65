// Shared pieces of the extension tests: a scratch game folder that the loader takes
// libraries from, and a real shared object to put in it (a copy of the system's maths
// library, whose exports have the plain C forms extension functions use).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "extension/dll_function.h"

namespace exttest {

// The system's maths library, or empty when none of the usual places has it.
inline std::string MathLibrary() {
    for (const char* path : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
                             "/lib/aarch64-linux-gnu/libm.so.6", "/usr/lib/aarch64-linux-gnu/libm.so.6",
                             "/lib64/libm.so.6", "/usr/lib64/libm.so.6", "/lib/libm.so.6"}) {
        if (std::filesystem::is_regular_file(path)) return path;
    }
    return "";
}

// A fresh game folder for one test, removed afterwards; the loader looks only here.
class GameFolder {
public:
    GameFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("runner_ext_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(++counter) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        DLL_SetGameFolder(path_.c_str());
    }
    ~GameFolder() {
        DLL_SetGameFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Puts a copy of the maths library in the folder under name.
    void AddMathLibrary(const std::string& name) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::filesystem::copy_file(MathLibrary(), path_ / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Writes a file of the given bytes.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::filesystem::path path_;
};

}  // namespace exttest
