// The rollback log: its switches, its time prefix and where its lines go. The switches are
// read once per process, so each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "multiplayer/rollback_log.h"

namespace rollback_log_test {

namespace {

namespace fs = std::filesystem;

// A flag is on when its text starts with a nonzero integer or is "true" in any letter case. So
// "12abc" and "-3" turn it on, while "yes", "0" and an empty value do not.
TEST(RollbackLog, EnvironmentFlagTable) {
    struct Case {
        const char* value;  // null: unset
        bool on;
    };
    const Case cases[] = {{nullptr, false}, {"", false},    {"0", false},   {"yes", false}, {"1", true},
                          {"12abc", true},  {"true", true}, {"TrUe", true}, {"-3", true}};
    for (const Case& c : cases) {
        // Unset and empty are separate cases, and setenv cannot express the first.
        if (c.value == nullptr)
            unsetenv("RB_TEST_FLAG");
        else
            setenv("RB_TEST_FLAG", c.value, 1);
        EXPECT_EQ(Rollback_EnvFlag("RB_TEST_FLAG"), c.on) << (c.value ? c.value : "(unset)");
    }
    unsetenv("RB_TEST_FLAG");
}

TEST(RollbackLog, PrefixIsSecondsAndMilliseconds) {
    char prefix[32];
    Rollback_LogPrefix(1234, prefix, sizeof prefix);
    EXPECT_STREQ(prefix, "1.234 : ");
    // Milliseconds are padded to three digits: 5 must read 0.005, not 0.5.
    Rollback_LogPrefix(5, prefix, sizeof prefix);
    EXPECT_STREQ(prefix, "0.005 : ");
    Rollback_LogPrefix(0, prefix, sizeof prefix);
    EXPECT_STREQ(prefix, "0.000 : ");
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one log line in a child with the given switches inside a fresh folder; stdout goes
// to "stdout.txt" there. Returns the folder.
fs::path RunChild(const char* log, const char* file, const char* name) {
    const fs::path dir = fs::temp_directory_path() / (std::string("rollback_log_") + name);
    // Log files left by an earlier run would upset CountLogFiles.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The block runs in the child process, so its folder, redirected stdout and switches do not
    // reach the parent. Exit code 2 means the redirect failed, which the expected code 0 turns
    // into a test failure.
    EXPECT_EXIT(
        {
            fs::current_path(dir);
            if (std::freopen("stdout.txt", "w", stdout) == nullptr) std::exit(2);
            if (log != nullptr) setenv("ggpo_log", log, 1);
            if (file != nullptr) setenv("ggpo_log_file", file, 1);
            rollback_log("first %d\n", 1);
            setenv("ggpo_log", "0", 1);  // decided once: changes nothing now
            rollback_log("second\n");
            std::fflush(stdout);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    return dir;
}

size_t CountLogFiles(const fs::path& dir) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        n += entry.path().filename().string().rfind("log-", 0) == 0;
    return n;
}

TEST(RollbackLogDeathTest, WhereLinesGo) {
    // This style runs the test binary anew for the child, so the log has not yet decided its
    // switches there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child inherits the parent's environment, and a null argument to RunChild means unset, so
    // values from outside are removed first.
    unsetenv("ggpo_log");
    unsetenv("ggpo_log_file");
    // "no" counts as off, so the file switch alone must produce neither output nor a log file.
    const fs::path off = RunChild("no", "1", "off");
    EXPECT_EQ(ReadAll(off / "stdout.txt"), "");
    EXPECT_EQ(CountLogFiles(off), 0u);

    const fs::path out = RunChild("TRUE", nullptr, "stdout");
    const std::string text = ReadAll(out / "stdout.txt");
    EXPECT_EQ(text.rfind("0.000 : first 1\n", 0), 0u) << text;
    // The second line appears although the child had set ggpo_log to 0 by then. Its time varies,
    // so just the part after the number is matched.
    EXPECT_NE(text.find(" : second\n"), std::string::npos) << text;
    EXPECT_EQ(CountLogFiles(out), 0u);

    const fs::path toFile = RunChild("1", "true", "file");
    EXPECT_EQ(ReadAll(toFile / "stdout.txt"), "");
    ASSERT_EQ(CountLogFiles(toFile), 1u);
    for (const auto& entry : fs::directory_iterator(toFile)) {
        // The folder also holds stdout.txt, which is not a log.
        if (entry.path().filename().string().rfind("log-", 0) != 0) continue;
        EXPECT_EQ(entry.path().extension(), ".log");
        EXPECT_EQ(ReadAll(entry.path()).rfind("0.000 : first 1\n", 0), 0u);
    }
    for (const char* name : {"off", "stdout", "file"})
        fs::remove_all(fs::temp_directory_path() / (std::string("rollback_log_") + name));
}

}  // namespace

}  // namespace rollback_log_test
