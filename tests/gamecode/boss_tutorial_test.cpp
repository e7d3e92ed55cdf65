// The tutorial boss stepped on its own (its alarms and the player's Step are not run) on a
// ground at y 300, with sound on a manual output so the boss music's length can be set: its
// set-up and bar, the move list, the three ways the battle ends, its boxes, the three moves and
// the finale against the arena's fake wall.
#include <algorithm>
#include <vector>

#include "game_assets.h"
#include "game_audio_support.h"
#include "object/event_dispatch.h"
#include "player_support.h"
#include "sound/audio_sound.h"
#include "sound/sound_chunks.h"

namespace boss_tutorial_test {

namespace {

using gametest::PlayerTest;

constexpr double kBoss = game_asset::object_o_enm_boss_Tutorial;
constexpr double kBar = game_asset::object_o_GUI_HUD_boss;
constexpr double kFakeWall = game_asset::object_o_Block_Fake;
constexpr double kGround = 300;
constexpr int32_t kMusic = game_asset::sound_msc_boss_tutorial;

class BossTutorialTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        gametest::StartManualAudio();
        if (HasFatalFailure()) return;
        audio_ = true;
        Audio_Prepare();
        Local out;
        Call(qvl_Script_default_set_settings, out);
        AudioAsAtGameStart();  // the music fades out when the battle ends
        WriteSaveFile("DATA/ENEMIES/0.owo",
                      "{\"NAME\": {\"ENG\": \"Shade\"}, \"HP\": 30, \"STR\": 4, \"DEF\": 4, \"SCR\": 6, \"XP\": 5, "
                      "\"TYPE\": \"DARK\", \"LVL\": 1, \"SPECIAL\": \"NONE\", \"DROPS\": []}");
        SetMusicSeconds(60);
        Ground(kGround);
    }
    void TearDown() override {
        if (audio_) gametest::StopManualAudio();
        PlayerTest::TearDown();
    }
    static void SetMusicSeconds(float seconds) {
        cAudio_Sound* music = Audio_GetSound(kMusic);
        ASSERT_NE(music, nullptr);
        music->length = seconds;
    }
    static QBObjectBase* Boss(double x) { return Make(kBoss, x, kGround); }
    void StepOne(QBObjectBase* o, int n = 1) {
        for (int i = 0; i < n; ++i)
            Instance_PerformEvent(static_cast<CInstance*>(o), static_cast<CInstance*>(o), EVENT_TYPE_STEP, 0);
        room_->RemoveMarkedInstances(false);
    }
    // Steps until the boss leaves the state (at most limit steps); the steps taken.
    int StepWhile(QBObjectBase* boss, double state, int limit = 2000) {
        int n = 0;
        while (Get(boss, "state") == state && n < limit) {
            StepOne(boss);
            ++n;
        }
        return n;
    }
    static void Get(QBObjectBase* o, const char* name, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    using PlayerTest::Get;
    static double Data(QBObjectBase* o, const char* member) {
        Local data;
        Get(o, "DATA", data);
        return Get(data.v.obj, member);
    }
    static void SetData(QBObjectBase* o, const char* member, double value) {
        Local data;
        Get(o, "DATA", data);
        Set(data.v.obj, member, value);
    }
    static std::vector<double> Numbers(const RValue& v) {
        std::vector<double> out;
        if (Value_Kind(&v) == VALUE_ARRAY)
            for (int32_t i = 0; i < v.arr->length; ++i) out.push_back(Value_AsReal(&v.arr->elements[i]));
        return out;
    }
    // The n-th box of the boss's hurtbox list.
    static std::vector<double> HurtBox(QBObjectBase* boss, int32_t n) {
        Local boxes;
        Get(boss, "hurtbox", boxes);
        if (Value_Kind(&boxes.v) != VALUE_ARRAY || boxes.v.arr->length <= n) return {};
        return Numbers(boxes.v.arr->elements[n]);
    }
    static double Flag(double index) {
        Local out, undefined;
        Call(qvl_Script_flag_get, out, undefined, index);
        return Value_AsReal(&out.v);
    }
    static double ScheduledEvent() {
        QBObjectBase* alarm = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(obj::o_setter_alarm));
        return alarm == nullptr ? -1 : Get(alarm, "ev_id");
    }

    bool audio_ = false;
};

// The record's numbers are the boss's own; the boss bar is made and told whom it follows; with
// a 5-second piece of music the battle lasts 2 seconds of steps.
TEST_F(BossTutorialTest, TheBossSetsUpItsNumbersItsBarAndItsBattleLength) {
    SetMusicSeconds(5);
    QBObjectBase* boss = Boss(100);
    EXPECT_EQ(Get(boss, "state"), 3);
    EXPECT_EQ(Data(boss, "HP"), 2500);
    EXPECT_EQ(Data(boss, "HP_MAX"), 2500);
    EXPECT_EQ(Data(boss, "ATK"), 35);
    EXPECT_EQ(Data(boss, "DEF"), 10);
    EXPECT_EQ(Data(boss, "LVL"), 10);
    EXPECT_EQ(Get(boss, "t_end_battle"), 120);
    EXPECT_EQ(Get(boss, "LIGHT_YOFF"), -24);
    Local hud;
    Get(boss, "HUD", hud);
    QBObjectBase* bar = Instance_Of(hud.v);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Get(bar, "object_index"), kBar);
    EXPECT_EQ(Get(bar, "BOSS_ID"), Get(boss, "id"));
    EXPECT_EQ(Get(bar, "BOSS_HP_MAX"), 2500);
    EXPECT_EQ(Get(bar, "BOSS_HP_ACT_N"), 2500);
    EXPECT_EQ(Get(bar, "BOSS_LVL"), 10);
}

// Music that is missing its length or not longer than 3 seconds would end the battle at the
// first idle step: the battle runs as with 60 seconds of music instead.
TEST_F(BossTutorialTest, MusicTooShortForABattleRunsItAsWithSixtySeconds) {
    for (const float seconds : {2.0f, 3.0f}) {
        SetMusicSeconds(seconds);
        QBObjectBase* boss = Boss(100);
        EXPECT_EQ(Get(boss, "t_end_battle"), 57 * 60) << seconds;
        StepOne(boss);
        EXPECT_EQ(Get(boss, "state"), 3) << seconds;
    }
}

// After every 1.33 s of idling the next entry of the list is charged; the list of eleven
// starts again, so the twelfth move is a dash.
TEST_F(BossTutorialTest, TheTwelfthMoveIsADash) {
    QBObjectBase* boss = Boss(100);
    std::vector<double> moves;
    for (int i = 0; i < 12; ++i) {
        const int idle = StepWhile(boss, 3);
        EXPECT_EQ(idle, 80) << "move " << i;
        moves.push_back(Get(boss, "next_move"));
        Set(boss, "state", 3);
    }
    EXPECT_EQ(moves, (std::vector<double>{1, 1, 1, 0, 2, 2, 0, 1, 1, 1, 0, 1}));
}

// The three ends of the battle, each tested only when idle: time out, the player below 10
// hit points, the boss down to 60 % of its hit points. Flags 2 and 3 of the act hold what it
// had left and whether it was beaten; event 38 follows.
TEST_F(BossTutorialTest, TheBattleEndsOnTimeOnThePlayersHealthOrWhenTheBossIsBeaten) {
    struct Case {
        double bossHp, playerHp, timeLeft;
        bool ends, beaten;
    };
    for (const Case c : {Case{2500, 100, 0, true, false}, Case{2500, 9.5, 500, true, false},
                         Case{1500, 100, 500, true, true}, Case{1501, 10, 500, false, false}}) {
        Local undefined, out;
        Call(qvl_Script_flag_set, out, undefined, 2.0, -1.0);
        Call(qvl_Script_flag_set, out, undefined, 3.0, -1.0);
        SetStat("BASE", "HP", c.playerHp);
        QBObjectBase* boss = Boss(250);
        SetData(boss, "HP", c.bossHp);
        Set(boss, "t_end_battle", c.timeLeft + 1);
        StepOne(boss);
        EXPECT_EQ(Get(boss, "state"), c.ends ? 24 : 3) << c.bossHp << " " << c.playerHp;
        if (c.ends) {
            EXPECT_EQ(Flag(2), c.bossHp);
            EXPECT_EQ(Flag(3), c.beaten ? 1 : 0);
            EXPECT_EQ(ScheduledEvent(), 38);
            EXPECT_EQ(Get(boss, "image_xscale"), -1) << "right of the centre it turns left";
        }
        CallBuiltin("instance_destroy", out, kBoss);
        CallBuiltin("instance_destroy", out, static_cast<double>(obj::o_setter_alarm));
        room_->RemoveMarkedInstances(false);
    }
}

// Untouched, with 5 seconds of music: the dash charged at 1.33 s is finished first, and the
// battle ends in the first idle step after it, flag 2 the full 2500, flag 3 false.
TEST_F(BossTutorialTest, AnUntouchedBattleEndsAtTheFirstIdleStepAfterTime) {
    SetMusicSeconds(5);
    QBObjectBase* boss = Boss(100);
    int steps = StepWhile(boss, 3);
    EXPECT_EQ(Get(boss, "state"), 25);
    steps += StepWhile(boss, 25);
    ASSERT_EQ(Get(boss, "state"), 5);
    EXPECT_GT(steps, 120);
    steps += StepWhile(boss, 5);
    ASSERT_EQ(Get(boss, "state"), 3);
    StepOne(boss);
    EXPECT_EQ(Get(boss, "state"), 24);
    EXPECT_EQ(Flag(2), 2500);
    EXPECT_EQ(Flag(3), 0);
    EXPECT_EQ(ScheduledEvent(), 38);
    StepOne(boss, 200);
    EXPECT_EQ(Get(boss, "state"), 24) << "it stands where it is until the finale";
}

// At the centre it counts as right of it: it faces left. Its weak point lies on the side it
// faces, from 3 pixels in front of its origin to 8 pixels inside its front edge, whichever way
// it faces.
TEST_F(BossTutorialTest, TheWeakPointLiesOnTheSideItFaces) {
    for (const double x : {100.0, 192.0, 250.0}) {
        QBObjectBase* boss = Boss(x);
        Set(boss, "t_end_battle", 0);
        StepOne(boss);
        const double side = x < 192 ? 1 : -1;
        EXPECT_EQ(Get(boss, "image_xscale"), side) << x;
        StepOne(boss);
        const std::vector<double> weak = HurtBox(boss, 1);
        ASSERT_EQ(weak.size(), 5u) << x;
        EXPECT_LT(weak[0], weak[2]) << x;
        EXPECT_EQ(weak[4], 65535);
        const double l = Get(boss, "bbox_left"), r = Get(boss, "bbox_right");
        if (side > 0) {
            EXPECT_EQ(weak[0], x + 3);
            EXPECT_EQ(weak[2], r - 8);
        } else {
            EXPECT_EQ(weak[0], l + 8);
            EXPECT_EQ(weak[2], x - 3);
        }
        EXPECT_EQ(HurtBox(boss, 0)[4], 65280);
        Local out;
        CallBuiltin("instance_destroy", out, kBoss);
        room_->RemoveMarkedInstances(false);
    }
}

// A dash from the centre goes left to 48, stops there, hurts nobody for 1.66 s and turns
// back towards the centre.
TEST_F(BossTutorialTest, ADashFromTheCentreRunsToTheLeftWallAndRecovers) {
    QBObjectBase* boss = Boss(192);
    StepWhile(boss, 3);
    ASSERT_EQ(Get(boss, "next_move"), 1);
    EXPECT_EQ(StepWhile(boss, 25), 61);
    ASSERT_EQ(Get(boss, "state"), 5);
    EXPECT_EQ(Get(boss, "xTo"), 48);
    while (Get(boss, "t_attack_to_idle") == 0 && Get(boss, "x") > 48) StepOne(boss);
    StepOne(boss);
    EXPECT_EQ(Get(boss, "x"), 48);
    EXPECT_EQ(Get(boss, "xspd"), 0);
    EXPECT_EQ(Get(boss, "t_attack_to_idle"), 2);
    Local hit;
    Get(boss, "hitbox", hit);
    EXPECT_EQ(Numbers(hit.v)[0], -1000) << "no hurting while it recovers";
    const int recovery = StepWhile(boss, 5);
    EXPECT_EQ(recovery, 98);
    EXPECT_EQ(Get(boss, "image_xscale"), 1);
}

// The leap rises 216 pixels and comes down on the other side at 312; a player standing on
// the ground is knocked off its feet (state 12).
TEST_F(BossTutorialTest, ALeapLandsOnTheOtherSideAndFloorsAStandingPlayer) {
    StandingPlayer(30, kGround);
    Set(player_, "yspd", 0);
    QBObjectBase* boss = Boss(100);
    Set(boss, "moves_count", 3);
    StepWhile(boss, 3);
    ASSERT_EQ(Get(boss, "next_move"), 0);
    StepWhile(boss, 25);
    ASSERT_EQ(Get(boss, "state"), 9);
    double top = kGround;
    while (Get(boss, "state") == 9) {
        StepOne(boss);
        top = std::min(top, Get(boss, "y"));
    }
    EXPECT_LT(top, kGround - 216);
    ASSERT_EQ(Get(boss, "state"), 10);
    EXPECT_EQ(Get(boss, "x"), 312);
    EXPECT_EQ(Get(boss, "xscale"), -1);
    StepWhile(boss, 10);
    EXPECT_EQ(Get(boss, "state"), 3);
    EXPECT_EQ(Get(boss, "y"), kGround);
    EXPECT_EQ(Get(boss, "image_yscale"), 1);
    EXPECT_EQ(Get(player_, "state"), 12);
}

// Pogo jumps from x 100 end on the first landing at or past 304; a later series starts at once,
// without the 0.66 s on the ground.
TEST_F(BossTutorialTest, PogoJumpsEndPastTheTargetAndALaterSeriesTakesOffAtOnce) {
    QBObjectBase* boss = Boss(100);
    Set(boss, "moves_count", 4);
    StepWhile(boss, 3);
    ASSERT_EQ(Get(boss, "next_move"), 2);
    StepWhile(boss, 25);
    ASSERT_EQ(Get(boss, "state"), 31);
    EXPECT_EQ(Get(boss, "xTo"), 304);
    StepWhile(boss, 31, 5000);
    EXPECT_EQ(Get(boss, "state"), 3);
    EXPECT_GE(Get(boss, "x"), 304);
    EXPECT_EQ(Get(boss, "y"), kGround);
    const double jumps = Get(boss, "pogo_jump_count");
    EXPECT_GT(jumps, 2);
    // The next series, back to the left: the take-off comes in its first step.
    Set(boss, "state", 31);
    Set(boss, "xTo", 80);
    Set(boss, "xscale", -1);
    Set(boss, "pogo_jump_count", 0);
    StepOne(boss);
    EXPECT_EQ(Get(boss, "pogo_jump_count"), 1);
    EXPECT_LT(Get(boss, "yspd"), 0);
}

// A solid between the boss and its target stops a jump short: the landing after it ends the
// series, so the boss goes back to idle (and the battle can end) instead of jumping in place.
TEST_F(BossTutorialTest, PogoJumpsBlockedByAWallEndTheSeries) {
    QBObjectBase* boss = Boss(100);
    Solid(obj::o_Block, 160, kGround - 64, 1, 4);
    Set(boss, "state", 31);
    Set(boss, "xTo", 304);
    Set(boss, "xscale", 1);
    Set(boss, "pogo_jump_count", 0);
    StepWhile(boss, 31, 5000);
    EXPECT_EQ(Get(boss, "state"), 3);
    EXPECT_LT(Get(boss, "x"), 160);
    EXPECT_EQ(Get(boss, "y"), kGround);
}

// The finale: three landings after the take-off, each hitting the arena's fake wall, which
// breaks at the third; then the battle is over (state 24).
TEST_F(BossTutorialTest, TheFinaleBreaksTheArenaWallWithItsThirdLanding) {
    QBObjectBase* wall = Make(kFakeWall, 400, kGround - 48);
    Set(wall, "FLAG_ID", -1);
    QBObjectBase* boss = Boss(192);
    Set(boss, "state", 24);
    StepOne(boss);
    Set(boss, "state", 8);
    Set(boss, "pogo_jump_count", 1);
    Set(boss, "yspd", -2.25);
    std::vector<double> walls;
    double last = 1;
    int steps = 0;
    while (Get(boss, "state") == 8 && steps++ < 2000) {
        StepOne(boss);
        const double count = Get(boss, "pogo_jump_count");
        if (count != last) {
            walls.push_back(Count(kFakeWall));
            EXPECT_EQ(Get(boss, "y"), kGround);
            last = count;
        }
    }
    EXPECT_EQ(Get(boss, "state"), 24);
    EXPECT_EQ(Get(boss, "pogo_jump_count"), 4);
    EXPECT_EQ(walls, (std::vector<double>{1, 1, 0}));
}

}  // namespace

}  // namespace boss_tutorial_test
