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

class FileKillTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        root_ = fs::canonical(fs::temp_directory_path()) /
                ("runner_kill_" + std::to_string(getpid()) + "_" + std::to_string(GetParam()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "save");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Read() const {
        std::ifstream in(root_ / "save" / "Settings.zoz", std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    fs::path root_;
};

TEST_P(FileKillTest, AKillAtAnyStepLeavesTheOldFileOrTheNewOneWhole) {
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
}

INSTANTIATE_TEST_SUITE_P(Offsets, FileKillTest, ::testing::Values(0, 1, 2, 3));

}  // namespace

}  // namespace filesystem_kill_test
