// A rollback game driven through the real tick: the synchronisation test of a deterministic
// room stays silent, a clock reading in the state is caught at the second frame with its
// diff, the start and rollback events reach the script, and a reset restores the ordinary tick.
#include <gtest/gtest.h>

#include "rollback_game_support.h"
#include "function/function_instance.h"
#include "object/instance_map.h"
#include "multiplayer/rollback_listener.h"
#include "room/layer.h"
#include "sprite/sprite.h"

namespace rollback_game_test {

namespace {

using rbgame::RollbackGameTest;

// Two players and no second argument give a sync test, which simulates frames again from a
// restored state. The totals still come out as if each frame ran once: 30 ticks at hspeed 2 end at
// x 60, and count ends at 30 rather than 60.
TEST_F(RollbackGameTest, SyncTestOfADeterministicRoomPrintsNothing) {
    CInstance* a = Managed(0);
    a->hspeed = 2;
    Managed(50)->vspeed = 1;
    ASSERT_EQ(Call("rollback_create_game", {Real(2)}), "");
    EXPECT_EQ(Rollback_Context().sessionType, ROLLBACK_SESSION_SYNC_TEST);
    // A checksum mismatch is written to stderr, as the clock test below shows, so an empty capture
    // means that every checked frame agreed.
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 30; ++tick) Run_Tick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Rollback_Context().frame, 30);
    EXPECT_EQ(Rollback_GetFrame(), 30);
    EXPECT_EQ(a->x, 60);
    EXPECT_EQ(Value_AsReal(a->FindVarRefByName("count")), 30);  // each frame counted once in the end
    const std::string console = Console();
    EXPECT_NE(console.find("Starting in local synctest mode, all events will fire twice.\n"),
              std::string::npos);
    EXPECT_EQ(console.find("Diff"), std::string::npos);
}

// The Step handler stores a clock reading in the variable clock. Simulating the frame again reads
// a later time, so the new state differs from the saved one although the inputs are the same.
TEST_F(RollbackGameTest, ClockReadingIsReportedAtTheSecondFrame) {
    Managed(0);
    rbgame::g_ReadClock = true;
    Host_UseSteppedClock(true, 7);  // every read of the clock moves it on
    ASSERT_EQ(Call("rollback_create_game", {Real(1)}), "");
    testing::internal::CaptureStderr();
    Run_Tick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the first frame is never checked
    // A second capture keeps the two ticks apart: the first must be silent and the second must
    // report.
    testing::internal::CaptureStderr();
    Run_Tick();
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start of the text. The checksums
    // after the bracket are left out of the comparison, because only the frame number and the
    // wording are fixed.
    EXPECT_EQ(err.rfind("Checksum for frame 2 does not match saved (", 0), 0u) << err;
    const std::string console = Console();
    EXPECT_NE(console.find("============= Diff ============="), std::string::npos);
    EXPECT_NE(console.find("Instance 0 (<undefined>) diff in varMap.clock: "), std::string::npos) << console;
    EXPECT_NE(console.find("** state summary **"), std::string::npos);
}

// Passing false as the second argument gives a single session instead of a sync test, so the frame
// runs forward once and the first logged event can be checked directly.
TEST_F(RollbackGameTest, StartEventComesFirstAndResetRestoresTheOrdinaryTick) {
    Managed(0);
    ASSERT_EQ(Call("rollback_create_game", {Real(1), Bool(false)}), "");
    EXPECT_EQ(Rollback_Context().sessionType, ROLLBACK_SESSION_SINGLE);
    Run_Tick();
    ASSERT_FALSE(rbgame::g_Events.empty());
    EXPECT_EQ(rbgame::g_Events[0].subtype, ROLLBACK_EVENT_START);
    EXPECT_EQ(rbgame::g_Events[0].eventId, 0);
    EXPECT_EQ(Rollback_Context().frame, 1);
    // Leaving only asks for the reset; the next tick carries it out. The session must therefore be
    // checked after that tick and not straight after the call.
    EXPECT_EQ(Call("rollback_leave_game", {}), "");
    Run_Tick();  // the reset
    EXPECT_EQ(Rollback_Context().session, nullptr);
    EXPECT_FALSE(Rollback_Context().joined);
    EXPECT_NE(Console().find("Resetting the game state\n"), std::string::npos);
    // Definitions survive: the game can be created again at once.
    EXPECT_EQ(Call("rollback_create_game", {Real(1), Bool(false)}), "");
}

TEST_F(RollbackGameTest, BeforeTheGameRunsManagedInstancesAreReadOnly) {
    CInstance* a = Managed(0);
    // Manual start has to be chosen before the game is created. Without it, a game with these same
    // arguments runs its first frame on the first tick, as in the test above.
    ASSERT_EQ(Call("rollback_use_manual_start", {}), "");
    ASSERT_EQ(Call("rollback_create_game", {Real(1), Bool(false)}), "");
    Run_Tick();  // not started: an ordinary step under the guard
    EXPECT_EQ(Rollback_Context().frame, 0);
    EXPECT_FALSE(Rollback_Context().running);
    EXPECT_EQ(Call("rollback_start_game", {}), "");
    Run_Tick();
    EXPECT_TRUE(Rollback_Context().running);
    EXPECT_EQ(Rollback_Context().frame, 1);
    EXPECT_EQ(Value_AsReal(a->FindVarRefByName("count")), 2);  // one guarded step, one frame
    // The handler logs one entry per Step: the reason for the guard while the game waits, then an
    // empty text once it runs. The count still reaches 2 because the handler runs, and its own
    // write goes through, in both ticks.
    EXPECT_EQ(rbgame::g_StepGuards,
              (std::vector<std::string>{"Managed object can't be changed before the game has started", ""}));
    EXPECT_EQ(rbgame::g_SeedLocked,
              (std::vector<bool>{true, true}));  // steps run with the game's seed locked
    EXPECT_FALSE(Rollback_IsSeedLocked());       // and drawing with it free
}

// The order matters here. The refused creations are each followed by a reset, the calls that need
// a game not yet created come next, and those that need an existing one follow the successful
// creation.
TEST_F(RollbackGameTest, BuiltinRefusals) {
    EXPECT_EQ(Call("rollback_create_game", {Real(5)}),
              "rollback_create_game, number of players set to 5 but must be in the range 1 to 4.");
    rbgame::ResetRollback();
    EXPECT_NE(Call("rollback_create_game", {Real(2), Bool(false)}).find("browser build target"),
              std::string::npos);
    rbgame::ResetRollback();
    RValue result{};
    // The same call answers false before a game exists and true after the creation below, so the
    // pair shows that the answer follows the session and is not a constant.
    EXPECT_EQ(Call("rollback_sync_on_frame", {}, &result), "");
    EXPECT_FALSE(Value_AsBool(&result));
    EXPECT_EQ(Call("rollback_get_input", {Real(0)}),
              "Do not read player input before the game has started. Call to rollback_get_input().");
    ASSERT_EQ(Call("rollback_create_game", {Real(2)}), "");
    EXPECT_EQ(Call("rollback_define_input", {}),
              "rollback_define_input must be called before rollback_create_game and rollback_join_game.");
    EXPECT_EQ(Call("rollback_define_player", {Real(-1)}), "");  // the same object: accepted
    EXPECT_EQ(Call("rollback_sync_on_frame", {}, &result), "");
    EXPECT_TRUE(Value_AsBool(&result));
    Run_Tick();
    EXPECT_EQ(Call("rollback_get_info", {Real(7)}), "Info player_id 7 is out of range.");
    // Call passes no instance as self unless told to, so there is nothing to take a player_id from
    // and the id has to be given.
    EXPECT_EQ(Call("rollback_get_info", {}),
              "Could not find player_id on this instance, you need to pass it in to rollback_get_info().");
    // Player ids count from 0, so with two players 1 is the last valid id and 7 above is out of
    // range.
    EXPECT_EQ(Call("rollback_get_info", {Real(1)}, &result), "");
    EXPECT_STREQ(result.obj->FindVarRefByName("player_name")->str->text, "player 1");
    EXPECT_EQ(Call("rollback_get_input", {Real(1)}, &result), "");
    Value_Destroy(&result);
}

TEST_F(RollbackGameTest, PreferencesReachEveryPlayerAndHoldTheStart) {
    QBObjectBase* prefs = Rollback_NewStruct();
    prefs->AddReal("volume", 3, 0);
    RValue value{};
    value.obj = prefs;
    value.kind = VALUE_OBJECT;
    ASSERT_EQ(Call("rollback_use_player_prefs", {value}), "");
    Managed(0);
    ASSERT_EQ(Call("rollback_create_game", {Real(2)}), "");
    int32_t prefEvents = 0;
    // One managed instance listens and there are two players, so two events are expected; a second
    // instance would log its own. No tick has run yet: the events are raised while the game is
    // being created.
    for (const rbgame::SeenEvent& e : rbgame::g_Events)
        prefEvents += e.subtype == ROLLBACK_EVENT_SCRIPT && e.eventId == ROLLBACK_EVENT_PREFS_SET;
    EXPECT_EQ(prefEvents, 2);  // one per player
    RValue result{};
    EXPECT_EQ(Call("rollback_get_player_prefs", {Real(1)}, &result), "");
    ASSERT_EQ(Value_Kind(&result), VALUE_OBJECT);
    EXPECT_EQ(Value_AsReal(result.obj->FindVarRefByName("volume")), 3);
    Run_Tick();
    // No manual start was asked for, yet the first tick leaves the game waiting. Using preferences
    // is enough to hold it until rollback_start_game is called.
    EXPECT_FALSE(Rollback_Context().running);  // preferences in use: waits for the start
    EXPECT_EQ(Call("rollback_start_game", {}), "");
    Run_Tick();
    EXPECT_TRUE(Rollback_Context().running);
}

}  // namespace

namespace {

using rbgame::RollbackGameTest;

TEST_F(RollbackGameTest, SyncTestMakesOneManagedPlayerObjectPerPlayer) {
    Layer_Create(room_.get(), 0, "Instances");
    CObjectKW* player = worldtest::MakeObject(1);
    player->flags |= OBJECT_DEF_MANAGED;
    // The fixture linked the objects before object 1 was made, so linking is repeated for the new
    // object before the game is created.
    worldtest::Link();
    ASSERT_EQ(Call("rollback_define_player", {Real(1)}), "");
    ASSERT_EQ(Call("rollback_create_game", {Real(2)}), "");
    Run_Tick();
    std::vector<CInstance*> players;
    for (CInstance* in = room_->activeList.first; in != nullptr; in = in->next)
        if (in->objectIndex == 1) players.push_back(in);
    // This stops the test on a wrong count, because the loop below indexes the vector by player
    // number. It also relies on the room's list holding the players in the order of their ids.
    ASSERT_EQ(players.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        CInstance* in = players[static_cast<size_t>(i)];
        EXPECT_NE(in->instanceFlags & INSTANCE_FLAG_MANAGED, 0u);
        EXPECT_EQ(Value_AsReal(in->FindVarRefByName("player_id")), i);
        // In a sync test only player 0 counts as local; the other players are made in the same way
        // but marked as not local.
        EXPECT_EQ(Value_AsBool(in->FindVarRefByName("player_local")), i == 0);
        EXPECT_STREQ(in->FindVarRefByName("player_name")->str->text, ("player " + std::to_string(i)).c_str());
        EXPECT_EQ(Rollback_Context().playerInstances[i], in->id);
        // Each player has a picture of its own (empty here: no graphics device draws it).
        const int32_t avatar = static_cast<int32_t>(Value_AsReal(in->FindVarRefByName("player_avatar_sprite")));
        EXPECT_TRUE(Sprite_Exists(avatar)) << avatar;
        EXPECT_EQ(avatar, Rollback_Context().playerInfos[i].avatarSprite);
    }
    EXPECT_NE(Rollback_Context().playerInfos[0].avatarSprite, Rollback_Context().playerInfos[1].avatarSprite);
    // The listener reports the players as ready once the tick has made both instances.
    EXPECT_TRUE(Rollback_Listener().PlayersReady());
    EXPECT_NE(Console().find("Creating 2 player objects in room.\n"), std::string::npos);
}

// Neither a player object nor any instance is set up here, so the game has nothing to create for
// the player and writes the hint instead.
TEST_F(RollbackGameTest, WithoutAPlayerObjectTheHintIsWritten) {
    ASSERT_EQ(Call("rollback_create_game", {Real(1)}), "");
    Run_Tick();
    EXPECT_NE(Console().find(
                  "If player objects are created manually, make sure they are managed or multiplayer may "
                  "not work correctly.\n"),
              std::string::npos);
}

TEST_F(RollbackGameTest, ADestroyInASyncTestWaitsForTheConfirmedFrameAndRunsOnce) {
    // The last argument picks the handler by its place in the fixture's table: 2 is the one that
    // logs the instance id. The event is added after the fixture linked its objects, hence the
    // second Link.
    worldtest::On(object_, EVENT_TYPE_DESTROY, 0, 2);
    worldtest::Link();
    CInstance* doomed = Managed(0);
    CInstance* stays = Managed(50);
    const int32_t doomedId = doomed->id;
    // The trigger is the count held in the game state, not a counter of calls. Frames are
    // simulated more than once, and only a condition that is restored along with the state fires
    // again at the same frame. The id is captured instead of the pointer, since the instance goes
    // away during the test.
    rbgame::g_StepAction = [doomedId](CInstance* self) {
        const RValue* count = self->FindVarRefByName("count");
        if (self->id == doomedId && Value_AsReal(count) == 3) Instance_Destroy(self, self, -1, true, false);
    };
    ASSERT_EQ(Call("rollback_create_game", {Real(2)}), "");  // a sync test: every frame simulated again
    testing::internal::CaptureStderr();
    // Count reaches 3 in the third tick, which simulates frame 2, so the loop stops just after the
    // destroy was requested and before it is confirmed.
    for (int tick = 0; tick < 3; ++tick) Run_Tick();
    // Marked at frame 2: it waits, and neither steps nor counts any more.
    ASSERT_EQ(Instance_FindById(doomedId), doomed);
    EXPECT_NE(doomed->instanceFlags & INSTANCE_FLAG_DESTROY_PENDING, 0u);
    EXPECT_EQ(doomed->instanceFlags & INSTANCE_FLAG_DELETED, 0u);
    EXPECT_TRUE(rbgame::g_Destroyed.empty()) << "the Destroy event waits for the frame to be confirmed";
    for (int tick = 0; tick < 5; ++tick) Run_Tick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the state agrees with its simulation again";
    EXPECT_EQ(Instance_FindById(doomedId), nullptr) << "gone once its frame was confirmed";
    EXPECT_EQ(rbgame::g_Destroyed, (std::vector<int32_t>{doomedId})) << "its Destroy event ran once";
    // The other instance steps through all 3 + 5 = 8 ticks, so the waiting destroy neither held up
    // nor repeated the frames of the rest of the room.
    EXPECT_EQ(Value_AsReal(stays->FindVarRefByName("count")), 8);
}

}  // namespace

}  // namespace rollback_game_test
