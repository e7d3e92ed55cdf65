// The "Game" group: the registrar's names and argument counts in table order (the rows not
// built left out), and the room and game-flow built-ins over a small room table with an
// order of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "code/console.h"
#include "collision_scene.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_room.h"
#include "datafile/image_builder.h"
#include "function/function_game.h"
#include "function/function_registry.h"
#include "option/header.h"
#include "platform/timing.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/room_commands.h"
#include "run/startup.h"

namespace game_functions_test {

namespace {

using scenetest::CallInto;
using scenetest::CallReal;
using scenetest::ErrorOf;
using scenetest::Num;
using scenetest::Result;

// The group's table: name, argument count, and whether its handler is built.
struct Row {
    const char* name;
    int32_t argumentCount;
    // Rows marked false are left out of the expected lists, so the ids of the rows after them move
    // up by one.
    bool built;
};
// The order matters as much as the content: the test compares the whole sequence, so a new
// built-in must be entered at the place where the registrar adds it.
const Row kTable[] = {
    {"move_random", 2, true},
    {"place_free", 2, true},
    {"place_empty", 2, true},
    {"place_meeting", 3, true},
    {"place_snapped", 2, true},
    {"move_snap", 2, true},
    {"move_towards_point", 3, true},
    {"move_contact_solid", 2, true},
    {"move_contact_all", 2, true},
    {"move_outside_solid", 2, true},
    {"move_outside_all", 2, true},
    {"move_and_collide", 5, true},
    {"move_bounce_solid", 1, true},
    {"move_bounce_all", 1, true},
    {"move_wrap", 3, true},
    {"motion_set", 2, true},
    {"motion_add", 2, true},
    {"distance_to_point", 2, true},
    {"distance_to_object", 1, true},
    {"path_start", 4, true},
    {"path_end", 0, true},
    {"mp_linear_step", 4, true},
    {"mp_linear_path", 5, true},
    {"mp_linear_step_object", 4, true},
    {"mp_linear_path_object", 5, true},
    {"mp_potential_settings", 4, true},
    {"mp_potential_step", 4, true},
    {"mp_potential_path", 6, true},
    {"mp_potential_step_object", 4, true},
    {"mp_potential_path_object", 6, true},
    {"mp_grid_create", 6, true},
    {"mp_grid_destroy", 1, true},
    {"mp_grid_clear_all", 1, true},
    {"mp_grid_clear_cell", 3, true},
    {"mp_grid_clear_rectangle", 5, true},
    {"mp_grid_add_cell", 3, true},
    {"mp_grid_get_cell", 3, true},
    {"mp_grid_add_rectangle", 5, true},
    {"mp_grid_add_instances", 3, true},
    {"mp_grid_path", 7, true},
    {"mp_grid_draw", 1, true},
    {"mp_grid_to_ds_grid", 1, true},
    {"collision_point", 5, true},
    {"collision_point_list", 7, true},
    {"collision_rectangle", 7, true},
    {"collision_rectangle_list", 9, true},
    {"collision_circle", 6, true},
    {"collision_circle_list", 8, true},
    {"collision_ellipse", 7, true},
    {"collision_ellipse_list", 9, true},
    {"collision_line", 7, true},
    {"collision_line_list", 9, true},
    {"instance_find", 2, true},
    {"instance_exists", 1, true},
    {"instance_number", 1, true},
    {"instance_position", 3, true},
    {"instance_position_list", 4, true},
    {"instance_nearest", 3, true},
    {"instance_furthest", 3, true},
    {"instance_place", 3, true},
    {"instance_place_list", 5, true},
    {"instance_create_depth", 4, true},
    {"instance_create_layer", 4, true},
    {"instance_copy", 1, true},
    {"instance_change", 2, true},
    {"instance_destroy", -1, true},
    {"position_empty", 2, true},
    {"position_meeting", 3, true},
    {"position_destroy", 2, true},
    {"position_change", 4, true},
    {"instance_id_get", 1, true},
    {"instance_deactivate_all", 1, true},
    {"instance_deactivate_object", 1, true},
    {"instance_deactivate_region", 6, true},
    {"instance_activate_all", 0, true},
    {"instance_activate_object", 1, true},
    {"instance_activate_region", 5, true},
    {"room_goto", 1, true},
    {"room_goto_previous", 0, true},
    {"room_goto_next", 0, true},
    {"room_previous", 1, true},
    {"room_next", 1, true},
    {"room_restart", 0, true},
    {"game_end", -1, true},
    {"game_restart", 0, true},
    {"game_load", 1, true},
    {"game_save", 1, true},
    {"game_save_buffer", 1, true},
    {"game_load_buffer", 1, true},
    {"transition_define", 2, true},
    {"transition_exists", 1, true},
    {"sleep", 1, true},
    {"scheduler_resolution_set", 1, true},
    {"scheduler_resolution_get", 0, true},
    {"point_in_rectangle", 6, true},
    {"point_in_triangle", 8, true},
    {"point_in_circle", 5, true},
    {"rectangle_in_rectangle", 8, true},
    {"rectangle_in_triangle", 10, true},
    {"rectangle_in_circle", 7, true},
};

TEST(GameRegistrarTest, RegistersTheBuiltRowsInTableOrder) {
    // There is no fixture here, so the test clears the table itself before registering and again
    // at the end; leftovers would show up as extra names.
    Function_Clear();
    Game_RegisterFunctions();
    std::vector<std::string> expected;
    std::vector<int32_t> counts;
    for (const Row& row : kTable) {
        if (!row.built) continue;
        expected.emplace_back(row.name);
        counts.push_back(row.argumentCount);
    }
    std::vector<std::string> names;
    std::vector<int32_t> registeredCounts;
    // Walks what was actually registered, not the expected rows, so a surplus built-in makes the
    // lists differ just as a missing one does.
    for (int32_t id = 0; id < Function_GetCount(); ++id) {
        const BuiltinFunction* entry = Function_GetEntry(id);
        names.emplace_back(entry->name);
        registeredCounts.push_back(entry->argumentCount);
        EXPECT_NE(entry->handler, nullptr) << entry->name;
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(registeredCounts, counts);
    Function_Clear();
}

// Rooms 0 to 2 with the room order 2, 0, 1.
class GameFlowTest : public ::testing::Test {
protected:
    // Builds a small data image in memory and loads it through the real loaders, so the room order
    // reaches the built-ins by the same path as a game file's. The header is loaded in its two
    // steps before the room table, and the run state is set last.
    void SetUp() override {
        Error_ResetStateForTest();
        Room_ResetTable();
        datafile::Gen8Chunk header;
        header.formatVersion = 15;
        header.runtimeGeneration = 2;
        header.roomOrder = {2, 0, 1};
        std::vector<std::optional<datafile::RoomEntry>> rooms;
        // The position in this list becomes the room's index: rm_a is 0, rm_b is 1 and rm_c is 2.
        for (const char* name : {"rm_a", "rm_b", "rm_c"}) {
            datafile::RoomEntry r;
            r.name = name;
            rooms.emplace_back(r);
        }
        datafile::ImageBuilder builder;
        datafile::Gen8_Encode(builder, header);
        datafile::Room_Encode(builder, rooms);
        // The image is held in a member because the span below only points at it; a local buffer
        // would be gone once SetUp returns.
        bytes_ = builder.Build();
        const ImageSpan span{bytes_.data(), bytes_.size()};
        const auto* gen8 = builder.Layout().Find("GEN8");
        const auto* room = builder.Layout().Find("ROOM");
        std::string error;
        // These are assertions, so a failed load stops the setup with the loader's message instead
        // of letting tests run on half a table.
        ASSERT_TRUE(Header_LoadFirstPass(span, gen8->payloadOffset, gen8->payloadSize, "GEN8", &error))
            << error;
        ASSERT_TRUE(GEN8_Load(span, gen8->payloadOffset, gen8->payloadSize, &error)) << error;
        ASSERT_TRUE(RoomTable_Load(span, room->payloadOffset, room->payloadSize, &error)) << error;
        // -1 means that no room change is pending. Room 0 is the current one, which stands in the
        // middle of the order 2, 0, 1 and so has a neighbour on both sides.
        RoomChangeCode = -1;
        g_CurrentRoomIndex = 0;
        g_ExitCode = 0;
        Game_ResetEndScripts();
    }
    void TearDown() override {
        // Room code, exit code and end scripts are global, so they are put back along with the
        // tables; a leftover end code would block room changes in a later test.
        RoomChangeCode = -1;
        g_CurrentRoomIndex = -1;
        g_ExitCode = 0;
        Game_ResetEndScripts();
        Room_ResetTable();
        Header_Reset();
        Error_ResetStateForTest();
    }

    // For built-ins tested by their side effects: the result is received and dropped.
    static void Do(BuiltinHandler handler, std::vector<RValue> args) {
        Result r;
        CallInto(r, handler, nullptr, std::move(args));
    }

    std::vector<uint8_t> bytes_;
};

TEST_F(GameFlowTest, RoomNextAndPreviousFollowTheRoomOrder) {
    // The argument is a room index, not a place in the order. In 2, 0, 1, room 2 comes first, so
    // its next is 0 and its previous is -1; room 1 comes last, so its next is -1. Indexes that
    // name no room, 7 and -1, give -1 both ways.
    const struct {
        double room, next, previous;
    } cases[] = {{2, 0, -1}, {0, 1, 2}, {1, -1, 0}, {7, -1, -1}, {-1, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(CallReal(F_RoomNext, nullptr, {c.room}), c.next);
        EXPECT_EQ(CallReal(F_RoomPrevious, nullptr, {c.room}), c.previous);
    }
}

TEST_F(GameFlowTest, RoomChangesOnlyRecordTheCode) {
    // A room built-in stores the target and returns; g_CurrentRoomIndex stays 0 through these
    // calls. That is why next and previous below are both counted from room 0 and give 1 and 2,
    // not from the target stored just before.
    Do(F_RoomGoto, {Num(1)});
    EXPECT_EQ(RoomChangeCode, 1);
    Do(F_RoomRestart, {});
    EXPECT_EQ(RoomChangeCode, 0) << "the current room";
    Do(F_RoomGotoNext, {});
    EXPECT_EQ(RoomChangeCode, 1);
    Do(F_RoomGotoPrevious, {});
    EXPECT_EQ(RoomChangeCode, 2);
    // The room is checked before the code is written, so the 2 from the previous call must still
    // be there.
    EXPECT_EQ(ErrorOf([&] { Do(F_RoomGoto, {Num(9)}); }), "Unexisting room number: 9");
    EXPECT_EQ(RoomChangeCode, 2) << "the missing room is never recorded";
    // Room 1 ends the order although room 2 has the higher index, so comparing indexes would miss
    // this error. Room 2 opens the order in the same way for the opposite check.
    g_CurrentRoomIndex = 1;
    EXPECT_EQ(ErrorOf([&] { Do(F_RoomGotoNext, {}); }), "Moving to next room after the last room.");
    g_CurrentRoomIndex = 2;
    EXPECT_EQ(ErrorOf([&] { Do(F_RoomGotoPrevious, {}); }), "Moving to previous room before the first room.");
    // With errors trapped the raise returns and the game ends after the frame.
    Error_SetTrapped(true);
    Do(F_RoomGoto, {Num(9)});
    // The value is -400, not 9: even when the raise returns, the missing room must not become the
    // target.
    EXPECT_EQ(RoomChangeCode, -400);
    Error_SetTrapped(false);
    // The end code from the trapped error is removed first, so that the restart is recorded from a
    // state with nothing pending.
    RoomChangeCode = -1;
    Do(F_GameRestart, {});
    EXPECT_EQ(RoomChangeCode, -200);
}

TEST_F(GameFlowTest, GameEndKeepsItsExitCodeAndBlocksLaterRoomChanges) {
    Console_BeginCapture();
    // The argument becomes the exit code, and the pending change becomes -100, a negative value
    // that cannot be mistaken for a room index.
    Do(F_GameEnd, {Num(3)});
    EXPECT_EQ(g_ExitCode, 3);
    EXPECT_EQ(RoomChangeCode, -100);
    Do(F_GameEnd, {});
    EXPECT_EQ(g_ExitCode, 3) << "without an argument the code keeps its value";
    // Room 1 exists, so this call is turned down only because the game is already ending. The
    // pending -100 stays and the console gets a message in place of a raised error.
    Do(F_RoomGoto, {Num(1)});
    const std::string out = Console_EndCapture();
    EXPECT_EQ(RoomChangeCode, -100) << "no room change once the game is ending";
    EXPECT_NE(out.find("###game_end###3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Unable to change room when exiting the game"), std::string::npos) << out;
    // Calls the shared helper directly with one argument. A later exit code replaces an earlier
    // one, here 7 after 3.
    RValue code = Num(7);
    Game_EndFromArgs(1, &code);
    EXPECT_EQ(g_ExitCode, 7);
}

TEST_F(GameFlowTest, SchedulerSleepAndTransitionStubs) {
    // A resolution of 0 counts as not set, and the getter reports it as -1. Setting 2 and then 0
    // again shows that the built-in can return to that state.
    Timing_SetSchedulerResolution(0);
    EXPECT_EQ(CallReal(F_SchedulerResolutionGet, nullptr, {}), -1.0);
    Do(F_SchedulerResolutionSet, {Num(2)});
    EXPECT_EQ(CallReal(F_SchedulerResolutionGet, nullptr, {}), 2.0);
    Do(F_SchedulerResolutionSet, {Num(0)});
    EXPECT_EQ(CallReal(F_SchedulerResolutionGet, nullptr, {}), -1.0);
    // The same stub is called with one argument and with two, the counts that transition_exists
    // and transition_define have in the table, and it gives -1 for both.
    EXPECT_EQ(CallReal(F_TransitionStub, nullptr, {5}), -1.0);
    EXPECT_EQ(CallReal(F_TransitionStub, nullptr, {1, 2}), -1.0);
    // A steady clock is used so that a change of the system time cannot distort the measurement.
    const auto start = std::chrono::steady_clock::now();
    Do(F_Sleep, {Num(20)});
    // A negative time must return at once. Taken as an unsigned number, -5 would become a huge
    // wait, which the two-second limit would catch.
    Do(F_Sleep, {Num(-5)});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower limit is one millisecond under the requested 20 to allow for rounding in the
    // timer.
    EXPECT_GE(elapsed, std::chrono::milliseconds(19));
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

}  // namespace

}  // namespace game_functions_test
