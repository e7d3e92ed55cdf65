// The fixture game (tests/game/fixture) run end to end through the process entry: the real
// start-up, the frame loop on a stepped clock, the tick and its step, the room flow and the
// per-step events, on SDL's offscreen video driver. Every handler of the game records the
// event it received, so one log shows the whole order: the creation pass, the phases of each
// step, alarms firing when they reach 0, a room change cutting the rest of the step and the
// draw, the persistent instance carried with its state, the restart and the game's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef FIXTURE_DATA_FILE

#include "../host/scoped_env.h"
#include "code/code.h"
#include "fixture_game.h"
#include "function/function_registry.h"
#include "host/clock.h"
#include "platform/timing.h"
#include "room/room_state.h"
#include "run/command_line.h"
#include "run/frame_loop.h"
#include "run/room_commands.h"
#include "run/startup.h"
#include "run/tick.h"

namespace event_order_test {

namespace {

// The fixture game is named relative to the build folder; the runs change the working
// folder, so its full path is taken once at start.
const std::string kFixtureDataFile = std::filesystem::absolute(FIXTURE_DATA_FILE).string();

// Ticks after which the run is stopped whatever the game does (it ends by itself in 8).
constexpr int kTickCap = 40;
// Microseconds the stepped clock moves on every read (so spins on the clock end).
constexpr int64_t kClockStepPerRead = 10;

struct RunRecord {
    int exitCode = -1;
    std::vector<std::string> log;     // the game's log, with "tick N" and "draw" marks
    std::vector<int64_t> tickStarts;  // clock readings at the start of each tick
};

int g_ticks = 0;
std::vector<int64_t> g_tickStarts;

// The start of each tick (the render-state commit is its first work) and the draw pass are
// marked in the game's log; the run is stopped at the cap so a game that never ends fails
// instead of hanging.
void MarkTick() {
    ++g_ticks;
    g_tickStarts.push_back(Timing_Time());
    Fixture_Log().push_back("tick " + std::to_string(g_ticks));
    if (g_ticks >= kTickCap) {
        Fixture_Log().push_back("tick cap reached");
        g_Running = false;
    }
}
void MarkDraw() {
    Fixture_Log().push_back("draw");
}

// The working directory for one run: the entry moves '@' files of the working directory, so
// the run gets an empty folder of its own.
class ScratchDirectory {
public:
    ScratchDirectory() {
        previous_ = std::filesystem::current_path();
        path_ = std::filesystem::temp_directory_path() / ("event_order_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::filesystem::path previous_, path_;
};

// Runs the fixture through RunnerMain with "-game" and the extra arguments. asFreshProcess
// gives the command-line options, the running flag, the pending room change and the game-end
// scripts the state a new process starts with (what a run leaves behind for the next is
// tested by itself).
RunRecord RunFixture(const std::vector<std::string>& extra, bool asFreshProcess = true) {
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    ScratchDirectory scratch;
    g_ticks = 0;
    g_tickStarts.clear();
    Fixture_Log().clear();
    Fixture_ResetBindings();
    Function_Clear();
    Fixture_RegisterBuiltins();
    CompiledCode_SetGame(Fixture_CompiledCodeInit);
    TickServices marks;
    marks.commitRenderState = MarkTick;
    marks.drawRoom = MarkDraw;
    Run_SetTickServices(marks);
    Host_UseSteppedClock(true, kClockStepPerRead);
    if (asFreshProcess) {
        g_CommandLineOptions = CommandLineOptions{};
        g_Running = false;
        RoomChangeCode = -1;
        Game_ResetEndScripts();
    }

    std::vector<std::string> args = {"runner", "-game", kFixtureDataFile};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunRecord record;
    record.exitCode = RunnerMain(static_cast<int>(args.size()), argv.data());
    record.log = Fixture_Log();
    record.tickStarts = g_tickStarts;

    Host_UseSteppedClock(false);
    Run_SetTickServices(TickServices{});
    CompiledCode_SetGame(nullptr);
    return record;
}

// Compares two logs and, on a difference, shows where they part and both logs in full.
void ExpectLog(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    if (actual == expected) return;
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += "  " + std::to_string(i) + ": " + lines[i] + "\n";
        return text;
    };
    ADD_FAILURE() << "the logs part at entry " << at << " (expected \""
                  << (at < expected.size() ? expected[at] : "<end>") << "\", got \""
                  << (at < actual.size() ? actual[at] : "<end>") << "\")\nexpected:\n"
                  << join(expected) << "actual:\n"
                  << join(actual);
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The game's first room as a game (or a restart) starts it: the creation pass in placement
// order (Pre-Create, pre-create code, Create, creation code; the keeper has no Pre-Create),
// Game Start, the room's creation code, Room Start. gameStarts counts Game Start events.
std::vector<std::string> FirstRoomStart(int gameStarts) {
    return {"walker PreCreate",
            "walker PreCreateCode",
            "walker Create",
            "walker CreationCode",
            "keeper Create",
            "walker GameStart",
            "keeper GameStart " + std::to_string(gameStarts),
            "rm_first CreationCode",
            "walker RoomStart",
            "keeper RoomStart 0"};
}

// Two ticks in the first room. The first runs every phase and draws (alarm[0] goes from 2
// to 1; alarm[1], set to 0, ends at -1 without firing). In the second alarm[0] reaches 0:
// its event asks for the next room, so Step, End Step and the draw do not run; at the end
// of the frame the room ends and the second room starts with the keeper carried in, its
// step count kept. Ticks are numbered from first.
std::vector<std::string> FirstRoomTicks(int first) {
    return {"tick " + std::to_string(first),
            "walker BeginStep",
            "walker Step",
            "keeper Step 1",
            "walker EndStep",
            "draw",
            "tick " + std::to_string(first + 1),
            "walker BeginStep",
            "walker Alarm0",
            "walker RoomEnd",
            "keeper RoomEnd",
            "closer Create",
            "rm_second CreationCode",
            "closer RoomStart",
            "keeper RoomStart 1"};
}

// The first tick in the second room: the keeper's Step runs before the closer's (objects
// in index order) and continues its count.
std::vector<std::string> SecondRoomFirstTick(int tick) {
    return {"tick " + std::to_string(tick), "closer BeginStep", "keeper Step 2", "closer Step", "draw"};
}

// How the game ends (Run_End): Room End, Game End, then Clean Up of the persistent keeper.
const std::vector<std::string> kGameEnds = {"closer RoomEnd", "keeper RoomEnd", "closer GameEnd",
                                            "keeper GameEnd", "keeper CleanUp"};

// The whole run: start, two rooms, restart, two rooms again, game end (exit code 3).
std::vector<std::string> FullRunLog() {
    return Concat({
        FirstRoomStart(1),
        FirstRoomTicks(1),
        SecondRoomFirstTick(3),
        // The closer's alarm reaches 0: the game restarts after the frame (the rest of the step
        // and the draw do not run); the game ends as a whole, then starts again from the first
        // room with a fresh creation pass and Game Start.
        {"tick 4", "closer BeginStep", "closer Alarm0"},
        kGameEnds,
        FirstRoomStart(2),
        FirstRoomTicks(5),
        SecondRoomFirstTick(7),
        // The second time the closer ends the game with exit code 3: the game-end script runs at
        // once, the step stops, and the game's end events follow after the frame.
        {"tick 8", "closer BeginStep", "closer Alarm0", "game-end script"},
        kGameEnds,
    });
}

TEST(EventOrder, TheFixtureGameRunsItsEventsInOrderThroughRestartAndEnd) {
    const RunRecord run = RunFixture({});
    ExpectLog(run.log, FullRunLog());
    EXPECT_EQ(run.exitCode, 3) << "the exit code given to game_end";
}

// A game that ended with game_end leaves nothing behind that stops the next run in the same
// process (what a relaunch with "-exit" does): the next run starts its first room, runs its
// frames and its game-end scripts again.
TEST(EventOrder, AnEndedGameRunsAgainInTheSameProcess) {
    ASSERT_EQ(RunFixture({}).exitCode, 3);
    const RunRecord again = RunFixture({}, /*asFreshProcess=*/false);
    ExpectLog(again.log, FullRunLog());
    EXPECT_EQ(again.exitCode, 3);
}

TEST(EventOrder, HeadlessEntersTheFirstRoomAndRunsNoFrame) {
    const RunRecord run = RunFixture({"-headless"});
    ExpectLog(run.log, FirstRoomStart(1));
    EXPECT_EQ(run.exitCode, 0);
}

TEST(EventOrder, FramesArePacedToTheGameSpeedOnTheSteppedClock) {
    const RunRecord run = RunFixture({});
    ASSERT_GE(run.tickStarts.size(), 8u);
    // The game runs at 60 frames per second: one tick start to the next is one period of
    // 16,666 microseconds. The frame's own clock reads move the stepped clock too, so the
    // distance may differ from the period by a few reads, never by a frame's worth.
    constexpr int64_t kPeriod = 16666;
    constexpr int64_t kReadsSlack = 20 * kClockStepPerRead;
    for (size_t i = 1; i < run.tickStarts.size(); ++i) {
        const int64_t period = run.tickStarts[i] - run.tickStarts[i - 1];
        EXPECT_GE(period, kPeriod - kReadsSlack)
            << "tick " << i + 1 << ": the frame did not wait out its period";
        EXPECT_LT(period, kPeriod + 3000) << "tick " << i + 1 << ": the frame waited longer than its period";
    }
}

}  // namespace

#else  // FIXTURE_DATA_FILE

// The fixture game's data file and compiled half come from cmake/fixture_game.cmake; a build
// that does not include it has no fixture to run.
TEST(EventOrder, FixtureGameIsNotWiredIntoThisBuild) {
    GTEST_SKIP() << "include cmake/fixture_game.cmake in the top CMakeLists.txt to build the fixture game";
}

#endif  // FIXTURE_DATA_FILE

}  // namespace event_order_test
