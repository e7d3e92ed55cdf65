// Whole-file replacement under a kill: a child process replacing a file is killed at each
// step of the write in turn, and the file is always the old one or the new one, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "host/filesystem.h"

namespace filesystem_kill_test {

namespace {

namespace fs = std::filesystem;

int g_killAt = -1;
int g_step = 0;

void KillAtStep(const char*) {
    if (g_step++ == g_killAt) ::raise(SIGKILL);
}

// The content of round n: a size that changes from round to round, so a file cut short
// or mixed from two rounds cannot pass for a whole one.
std::string Content(int round) {
    return "round " + std::to_string(round) + ":" +
           std::string(static_cast<size_t>(100 + round * 37 % 5000), 'x');
}

class FileKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int folders = 0;
        root_ = fs::canonical(fs::temp_directory_path()) /
                ("runner_kill_" + std::to_string(getpid()) + "_" + std::to_string(folders++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "save");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Read() const {
        std::ifstream in(root_ / "save" / "Settings.zoz", std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    // The names in the save folder.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "save"))
            names.insert(entry.path().filename().string());
        return names;
    }
    fs::path root_;
};

class FileKillStepsTest : public FileKillTest, public ::testing::WithParamInterface<int> {};

TEST_P(FileKillStepsTest, AKillAtAnyStepLeavesTheOldFileOrTheNewOneWhole) {
    // Fifty kills a case; the cases start at different steps, so between them every step
    // is hit many times (200 kills in all).
    // The steps of one write, counted with a hook that kills nothing.
    g_killAt = -1;
    g_step = 0;
    Host_SetFileFaultHookForTest(KillAtStep);
    ASSERT_TRUE(Host_WriteFileBeneath(root_.c_str(), "save/Settings.zoz", "first", 5));
    Host_SetFileFaultHookForTest(nullptr);
    const int steps = g_step;
    EXPECT_EQ(steps, 4) << "data, sync, close, rename";
    std::string current = "first";
    int kills = 0;
    std::set<int> killedAt;
    for (int round = 0; kills < 50; ++round) {
        ASSERT_LT(round, 500);
        const std::string next = Content(round);
        g_killAt = (round + GetParam()) % (steps + 1);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_step = 0;
            Host_SetFileFaultHookForTest(KillAtStep);
            const bool written =
                Host_WriteFileBeneath(root_.c_str(), "save/Settings.zoz", next.data(), next.size());
            ::_exit(written ? g_step : 255);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), steps) << "the write failed";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ++kills;
            killedAt.insert(g_killAt);
        }
        const std::string now = Read();
        ASSERT_TRUE(now == current || now == next) << "round " << round << " killed at step " << g_killAt
                                                   << ": the file holds " << now.substr(0, 40);
        current = now;
    }
    EXPECT_EQ(killedAt.size(), static_cast<size_t>(steps)) << "every step was hit";
    // The killed writes' temporaries go with the next save, so kills leave no litter.
    ASSERT_TRUE(Host_WriteFileBeneath(root_.c_str(), "save/Settings.zoz", "last", 4));
    EXPECT_EQ(Names(), std::set<std::string>{"Settings.zoz"});
}

TEST_F(FileKillTest, ASaveRemovesOnlyTheTemporariesOfWritersThatNoLongerRun) {
    // A process that ran and ended: its id names no process now.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    const std::string gone = std::to_string(ended);
    const std::string live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());
    const std::set<std::string> kept = {
        ".Settings.zoz." + live + ".0.tmp",  // another copy of the game saving right now
        ".Settings.zoz." + self + ".7.tmp",  // another thread of this process
        "Settings.zoz.tmp",                  // an older version's temporary, recovered by the game
        ".Settings.zoz." + gone + ".tmp",    // not of the temporary's form
        ".Settings.zoz.x" + gone + ".3.tmp",
        ".Other.zoz." + gone + ".0.tmp",     // another file's
    };
    const std::set<std::string> removed = {".Settings.zoz." + gone + ".0.tmp", ".Settings.zoz." + gone + ".12.tmp"};
    ASSERT_TRUE(Host_WriteFileBeneath(root_.c_str(), "save/Settings.zoz", "old", 3));
    for (const std::set<std::string>* names : {&kept, &removed})
        for (const std::string& name : *names) std::ofstream(root_ / "save" / name) << "partial";
    ASSERT_TRUE(Host_WriteFileBeneath(root_.c_str(), "save/Settings.zoz", "new", 3));
    std::set<std::string> expected = kept;
    expected.insert("Settings.zoz");
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Read(), "new");
}

INSTANTIATE_TEST_SUITE_P(Offsets, FileKillStepsTest, ::testing::Values(0, 1, 2, 3));

}  // namespace

}  // namespace filesystem_kill_test
