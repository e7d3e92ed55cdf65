// The opening's and the tutorial boss's events run as a caller in a room: the wait for the
// intro figure and its limit, the subtitles that may be skipped once the opening was seen,
// the figure that stands up before the player takes over, the wipe to room 5, the act title
// card, the player handed to its figure (taken away in the opening, walking off, beaten by
// the tutorial boss), the credits roll, and events whose instance is gone stopping with a
// warning instead of an error.
#include <utility>

#include "game_assets.h"
#include "game_room_support.h"

namespace story_events_test {

namespace {

constexpr double kFigure = 164, kMeka = 150, kSubtitles = 15, kPlayer = 53, kActTitle = 148;
constexpr double kRoomParticles = 43, kAutosave = 60, kCredits = 103, kCorrupted = 134, kBoss = 146;

class StoryEventsTest : public gametest::GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        // A fatal failure in the base setup ends only that function, so it has to be asked for
        // here before anything uses the room.
        if (HasFatalFailure()) return;
        // The log is emptied at the end of this setup, so a test that expects exactly one line
        // counts only what its own event wrote.
        MakeMainController();
        Local out;
        Call(qvl_Script_default_set_file, out);
        Call(qvl_Script_default_set_controls, out);
        AudioAsAtGameStart();
        (void)LogLines();
    }
    // Runs one event at once, without a step. Whatever the event delays stays behind as an
    // o_setter_alarm instance that the test can inspect or destroy.
    void Start(double id, double data = -4) {
        Local out;
        AsCaller(qvl_Script_event_start, out, id, data);
        // Destroyed instances are only marked until the room sweeps them. No step does that here,
        // so it is done by hand before the test counts.
        room_->RemoveMarkedInstances(false);
    }
    QBObjectBase* Make(double object, double x = 100, double y = 100) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0, object);
        return Instance_Of(made.v);
    }
    // instance_find has no instance to give when none exists, so a test checks Count before it
    // reads members through the result.
    QBObjectBase* First(double object) {
        Local found;
        CallBuiltin("instance_find", found, object, 0.0);
        return Instance_Of(found.v);
    }
    // The tutorial boss, from the enemy record its Create reads.
    QBObjectBase* MakeBoss(double x, double y) {
        // The record has to be written before the boss is made, because Create already reads it.
        WriteSaveFile(
            "DATA/ENEMIES/0.owo",
            "{\"NAME\": {\"ENG\": \"Shade\"}, \"HP\": 30, \"STR\": 4, \"DEF\": 4, \"SCR\": 6, \"XP\": 5, "
            "\"TYPE\": \"DARK\", \"LVL\": 1, \"SPECIAL\": \"NONE\", \"DROPS\": []}");
        QBObjectBase* boss = Make(kBoss, x, y);
        (void)LogLines();  // the boss's note on its music's length
        return boss;
    }
    // The one delayed event waiting, as (id, steps); (-1, -1) when none or several wait.
    std::pair<double, double> Scheduled() {
        // With the pair of -1 a missing or doubled delay shows up as a failed comparison, and
        // First is not asked for a setter that does not exist.
        if (Count(obj::o_setter_alarm) != 1) return {-1, -1};
        QBObjectBase* setter = First(obj::o_setter_alarm);
        return {Get(setter, "ev_id"), Get(setter, "alarm")};
    }
    static bool Flag(double act, double index) {
        Local out;
        Call(qvl_Script_flag_get, out, act, index);
        return out.Truthy();
    }
};

// The number of tries travels as the event's data: 1 after the first start, 2 once the delayed
// event has run. That lets the test jump to the limit by passing 599 instead of stepping 600
// times.
TEST_F(StoryEventsTest, TheOpeningWaitsForTheIntroFigureEachStepAndGivesUpAfterTenSeconds) {
    Start(19);
    ASSERT_EQ(Count(obj::o_setter_alarm), 1);
    QBObjectBase* setter = First(obj::o_setter_alarm);
    EXPECT_EQ(Get(setter, "ev_id"), 19);
    EXPECT_EQ(Get(setter, "tgr_data"), 1);  // the tries so far
    Step();                                 // the delayed 19 runs and schedules the next try
    ASSERT_EQ(Count(obj::o_setter_alarm), 1);
    EXPECT_EQ(Get(First(obj::o_setter_alarm), "tgr_data"), 2);

    Local out;
    // The try still waiting has to go first, or it would be counted as one scheduled by the last
    // try below.
    CallBuiltin("instance_destroy", out, obj::o_setter_alarm);
    room_->RemoveMarkedInstances(false);
    (void)LogLines();
    Start(19, 599);  // the 600th try: ten seconds at 60 steps a second
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsWarning(lines[0]));
    EXPECT_NE(lines[0].find("no intro figure"), std::string::npos) << lines[0];
}

TEST_F(StoryEventsTest, TheFirstSubtitlesMayBeSkippedOnlyOnceTheOpeningWasSeen) {
    Start(20);
    ASSERT_EQ(Count(kSubtitles), 1);
    EXPECT_EQ(Get(First(kSubtitles), "can_skip"), 0);
    Local out, one(1.0);
    // Persistent flag 2 marks the opening as seen. The value 1 is enough to allow the skip; event
    // 33 later stores 2 in it.
    Call(qvl_Script_flag_persistent_set, out, 2.0, one);
    Make(obj::o_Controller_cutscenes, 0, 0);
    Start(22);  // the same box, now with the bars and a skip
    EXPECT_EQ(Count(kSubtitles), 1);
    EXPECT_EQ(Get(First(kSubtitles), "can_skip"), 1);
    EXPECT_EQ(Count(obj::o_cutscene_borders), 1);
}

// Event 35 works in two passes. The first sets duck_to_idle and leaves a delayed event, with the
// flag still unset; the second replaces the figure by the player at the same place, 120, 80, and
// sets the flag.
TEST_F(StoryEventsTest, TheFigureDucksUpFirstThenThePlayerTakesOverAndTheFlagIsSet) {
    QBObjectBase* figure = Make(kFigure, 120, 80);
    Start(35);
    EXPECT_EQ(Get(figure, "duck_to_idle"), 1);
    ASSERT_EQ(Count(obj::o_setter_alarm), 1);
    // Delays are cut to whole steps: 19.8 becomes 19. The same holds for the other delays in these
    // tests, such as 99.6 becoming 99.
    EXPECT_EQ(Get(First(obj::o_setter_alarm), "alarm"), 19);  // 60 x 0.33
    EXPECT_FALSE(Flag(11, 0));

    // Started by hand instead of waiting out the 19 steps, so the first pass's setter is still in
    // the room and setters are not counted again.
    Start(35);
    EXPECT_EQ(Count(kFigure), 0);
    ASSERT_EQ(Count(kPlayer), 1);
    EXPECT_EQ(Get(First(kPlayer), "x"), 120);
    EXPECT_EQ(Get(First(kPlayer), "y"), 80);
    EXPECT_TRUE(Flag(11, 0));
}

TEST_F(StoryEventsTest, WithoutTheFigureTheStandUpLoopStopsWithAWarning) {
    Start(35);
    // A further try would find no figure either, so nothing may be left waiting.
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsWarning(lines[0]));
}

TEST_F(StoryEventsTest, EventsWhoseInstanceIsGoneWarnAndSkipTheRest) {
    for (double id : {21.0, 38.0, 40.0}) {
        (void)LogLines();
        Start(id);
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u) << id;
        EXPECT_TRUE(IsWarning(lines[0])) << lines[0];
        // The event must stop at the missing instance: it neither makes a player nor schedules a
        // follow-up that would carry the scene on.
        EXPECT_EQ(Count(kPlayer), 0) << id;
        EXPECT_EQ(Count(obj::o_setter_alarm), 0) << id;
    }
}

TEST_F(StoryEventsTest, MekaLeavesOnFootOrTheWipeGoesToRoomFive) {
    Start(45);  // flags_events[1][3] unset
    ASSERT_EQ(Count(game_asset::object_o_transition_zone), 1);
    QBObjectBase* wipe = First(game_asset::object_o_transition_zone);
    EXPECT_EQ(Get(wipe, "GOTO"), 5);
    EXPECT_EQ(Get(wipe, "XX"), 1375);
    EXPECT_EQ(Get(wipe, "YY"), 1444);
    EXPECT_EQ(Get(wipe, "CAMERA"), 8);
    EXPECT_EQ(Get(wipe, "DIR"), 1);
    EXPECT_TRUE(Flag(1, 7));

    Local out, yes;
    Value_SetBool(&yes.v, true);
    // With this flag set the same event takes its other branch: the figure becomes the player
    // again and Meka walks off.
    Call(qvl_Script_flag_set, out, 1.0, 3.0, yes);
    QBObjectBase* figure = Make(kFigure, 60, 90);
    // Mirrored, because the default scale of 1 could not show that the player takes over the
    // figure's facing.
    Set(figure, "image_xscale", -1);
    QBObjectBase* meka = Make(kMeka, 90, 90);
    Start(45);
    EXPECT_EQ(Count(kFigure), 0);
    ASSERT_EQ(Count(kPlayer), 1);
    QBObjectBase* player = First(kPlayer);
    EXPECT_EQ(Get(player, "state"), 4);
    EXPECT_EQ(Get(player, "x"), 60);
    EXPECT_EQ(Get(player, "image_xscale"), -1);
    EXPECT_EQ(Get(meka, "state"), 5);
    EXPECT_EQ(Get(meka, "xTo"), -64);
}

TEST_F(StoryEventsTest, TheOpeningTakesThePlayerAwayAsAFloatingFigure) {
    QBObjectBase* particles = Make(kRoomParticles, 0, 0);
    QBObjectBase* background = Make(kCorrupted, 0, 0);
    QBObjectBase* player = Make(kPlayer, 140, 96);
    Set(player, "xspd", 1.5);
    Start(30);
    EXPECT_EQ(Get(particles, "yspd_offset"), -3);
    EXPECT_EQ(Get(background, "alpha_cover"), 1);
    EXPECT_EQ(Count(kPlayer), 0);
    ASSERT_EQ(Count(kFigure), 1);
    QBObjectBase* figure = First(kFigure);
    EXPECT_EQ(Get(figure, "state"), 10);
    EXPECT_EQ(Get(figure, "x"), 140);
    EXPECT_EQ(Get(figure, "xspd"), 1.5) << "the player's speeds are kept";
    // y grows downwards, so a negative gravity makes the figure rise.
    EXPECT_DOUBLE_EQ(Get(figure, "grav"), -0.08);
    EXPECT_EQ(Scheduled(), std::make_pair(26.0, 99.0));  // 60 x 1.66
}

TEST_F(StoryEventsTest, TheFigureWalksOffAndTheCreditsRollAfterIt) {
    Make(kPlayer, 200, 96);
    Start(33);
    ASSERT_EQ(Count(kFigure), 1);
    QBObjectBase* figure = First(kFigure);
    EXPECT_EQ(Get(figure, "state"), 5);
    EXPECT_EQ(Get(figure, "xTo"), -1000);
    EXPECT_EQ(Get(figure, "yTo"), -4);
    Local seen;
    Call(qvl_Script_flag_persistent_get, seen, 2.0);
    EXPECT_EQ(seen.Real(), 2);
    EXPECT_EQ(Count(kAutosave), 1);
    EXPECT_EQ(Scheduled(), std::make_pair(46.0, 159.0));  // 60 x 2.66

    Start(46);
    EXPECT_EQ(Count(kCredits), 1);
    // No step runs in between, so the second credits instance shows that 44 runs 46 at once and
    // not through a delay.
    Start(44);  // 44 goes straight to 46
    EXPECT_EQ(Count(kCredits), 2);
}

TEST_F(StoryEventsTest, TheBeatenPlayerWatchesTheBossThenStepsUpOrWalksBackAndHopsAway) {
    QBObjectBase* boss = MakeBoss(200, 100);
    Make(kPlayer, 150, 100);
    Start(37);
    ASSERT_EQ(Count(kFigure), 1);
    QBObjectBase* figure = First(kFigure);
    EXPECT_EQ(Get(figure, "state"), 19);
    // The figure is given the boss's object number, not a particular instance.
    EXPECT_EQ(Get(figure, "object_to_watch"), kBoss);

    // Inside the arena (96 to 288) one short step towards the boss, on either side.
    const struct {
        double x, bossX, xTo, state;
    } kCases[] = {
        {150, 200, 154, 19}, {250, 200, 246, 19}, {96, 200, 100, 19}, {50, 200, 188, 5}, {300, 200, 188, 5}};
    // The short step is 4 pixels: from 150 to 154, from 250 back to 246, and 96 itself still
    // counts as inside. From 50 and 300, outside on either side, the figure changes to state 5 and
    // heads for 188.
    for (const auto& c : kCases) {
        Set(figure, "x", c.x);
        // The cases outside the arena leave state 5 behind, so the state is put back before each
        // case.
        Set(figure, "state", 19);
        Set(boss, "x", c.bossX);
        Start(39);
        EXPECT_EQ(Get(figure, "xTo"), c.xTo) << c.x;
        EXPECT_EQ(Get(figure, "state"), c.state) << c.x;
        EXPECT_EQ(Scheduled(), std::make_pair(40.0, 79.0)) << c.x;  // 60 x 1.33
        Local out;
        // Scheduled accepts a single setter, so this case's delay is removed before the next one
        // adds its own.
        CallBuiltin("instance_destroy", out, obj::o_setter_alarm);
        room_->RemoveMarkedInstances(false);
    }

    // The hop goes against the facing: with a scale of -1 the horizontal speed comes out as +0.66.
    Set(figure, "image_xscale", -1);
    Start(41);
    EXPECT_EQ(Get(figure, "state"), 19);
    EXPECT_DOUBLE_EQ(Get(figure, "yspd"), -0.66);
    EXPECT_DOUBLE_EQ(Get(figure, "xspd"), 0.66) << "a hop backwards";
    EXPECT_EQ(Scheduled(), std::make_pair(42.0, 139.0));  // 60 x 2.33
}

TEST_F(StoryEventsTest, WithNeitherPlayerNorFigureTheHandOverEventsWarnAndStop) {
    Make(kRoomParticles, 0, 0);  // so that 30 gets as far as the hand-over
    // The boss is present, so the missing player and figure are the only reason left for 37, 39
    // and 41 to stop.
    MakeBoss(200, 100);
    for (double id : {30.0, 37.0, 39.0, 41.0}) {
        (void)LogLines();
        Start(id);
        const std::vector<std::string> lines = LogLines();
        ASSERT_EQ(lines.size(), 1u) << id;
        EXPECT_TRUE(IsWarning(lines[0])) << lines[0];
        EXPECT_NE(lines[0].find("neither the player nor its figure"), std::string::npos) << lines[0];
        EXPECT_EQ(Count(kFigure), 0) << id;
        EXPECT_EQ(Count(obj::o_setter_alarm), 0) << id;
    }
}

TEST_F(StoryEventsTest, StepsTowardsABossThatIsGoneWarnAndStop) {
    QBObjectBase* figure = Make(kFigure, 150, 100);
    Start(39);
    // The hand-over comes before the boss is looked up, so the figure is already set to watch when
    // the warning stops the event.
    EXPECT_EQ(Get(figure, "object_to_watch"), kBoss);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsWarning(lines[0])) << lines[0];
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
}

TEST_F(StoryEventsTest, TheActTitleCardLeadsToRoom35) {
    // Event 42 is the one that event 41 schedules after the hop, so the title card closes the boss
    // scene.
    Start(42);
    ASSERT_EQ(Count(kActTitle), 1);
    EXPECT_EQ(Get(First(kActTitle), "ROOM_NEXT"), 35);
}

}  // namespace

}  // namespace story_events_test
