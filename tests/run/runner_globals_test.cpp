#include "run/runner_globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "code/object.h"
#include "code/object_table.h"
#include "code/value.h"
#include "object/instance_map.h"
#include "platform/time_source.h"
#include "support/random.h"

namespace runner_globals_test {

namespace {

// What a process finds before anything of the runner has run. Checked in a fresh process
// (the death-test re-run): the test binary's other tests change all of it.
TEST(RunnerGlobalsDeathTest, AFreshProcessStartsFromTheSameShape) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string wrong;
            RandomState random;
            Random_SaveState(&random);
            // The chain of seed 0 by hand: 38, then (38 x 214013 + 2531011) >> 16 = 162.
            if (random.state[0] != 38 || random.state[1] != 162 || random.index != 0 || random.seed != 0)
                wrong += "random state; ";
            if (GCObjectTable_Capacity() != 128 || GCObjectTable_LiveCount() != 0) wrong += "object table; ";
            QBObjectBase* first = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
            if (first == nullptr || first->tableIndex != 0) wrong += "first object index; ";
            if (Instance_GetMapCount() != 0 || Instance_FindById(100000) != nullptr)
                wrong += "instance map; ";

            if (!RunnerGlobals_Init()) wrong += "first set-up refused; ";
            CFramePeriodSource* frames = Runner_GetFrameTimeSource();
            if (TimeSource_GetFPS(frames) != 30.0 || frames->elapsed != 0 || frames->paused)
                wrong += "frame time source; ";
            // A second set-up (a relaunch) leaves the state as the run made it.
            TimeSource_SetRate(frames, 60.0);
            if (RunnerGlobals_Init()) wrong += "second set-up ran; ";
            if (TimeSource_GetFPS(frames) != 60.0) wrong += "second set-up reset the time source; ";
            std::fprintf(stderr, "%s", wrong.c_str());
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::vector<std::string> g_Ran;

void TearA() {
    g_Ran.push_back("a");
}
void TearB() {
    g_Ran.push_back("b");
}
void TearLate() {
    g_Ran.push_back("late");
}
// Queues another teardown while the teardowns run.
void TearC() {
    g_Ran.push_back("c");
    RunnerGlobals_AtExit("late", TearLate);
}

TEST(RunnerGlobals, TeardownsRunLatestFirstEachOnce) {
    RunnerGlobals_Shutdown();  // whatever an earlier test left
    g_Ran.clear();
    RunnerGlobals_AtExit("a", TearA);
    RunnerGlobals_AtExit("ignored", nullptr);
    RunnerGlobals_AtExit("c", TearC);
    RunnerGlobals_AtExit(nullptr, TearB);
    EXPECT_EQ(RunnerGlobals_PendingCount(), 3);
    RunnerGlobals_Shutdown();
    EXPECT_EQ(g_Ran, (std::vector<std::string>{"b", "c", "late", "a"}));
    EXPECT_EQ(RunnerGlobals_PendingCount(), 0);
    RunnerGlobals_Shutdown();  // nothing left: nothing runs twice
    EXPECT_EQ(g_Ran.size(), 4u);
}

}  // namespace

}  // namespace runner_globals_test
