// The boss health bar at 60 steps a second: the buffer bar's hold and shrink after hits, the
// eased health behind the percentage, the slide in and out and when the bar leaves by itself.
#include <cmath>

#include "game_assets.h"
#include "game_room_support.h"

namespace boss_bar_test {

namespace {

using gametest::GameRoomTest;

constexpr double kBar = game_asset::object_o_GUI_HUD_boss;

class BossBarTest : public GameRoomTest {
protected:
    void MakeBar() {
        ASSERT_NE(MakeMainController(), nullptr);
        Windowed();
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kBar);
        bar_ = Instance_Of(made.v);
        ASSERT_NE(bar_, nullptr);
    }
    // Settings.VISUAL.fullscreen := false (the default is fullscreen).
    static void Windowed() {
        Local settings, visual, no;
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Value_SetBool(&no.v, false);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("fullscreen"), ARRAY_NO_INDEX, &no.v);
    }
    // What a hit does to the bar: the health already lowered by the damage, then the buffer,
    // its wait of 0.85 s, the new health and the flash of 0.16 s.
    void Hit(double damage) {
        const double hp = Get(bar_, "BOSS_HP_ACT") - damage;
        Set(bar_, "BOSS_HP_BUFFER", Get(bar_, "BOSS_HP_BUFFER") + damage);
        Set(bar_, "BOSS_HP_BUFFER_T", 60 * 0.85);
        Set(bar_, "BOSS_HP_ACT", hp);
        Set(bar_, "BOSS_HP_white_t", 60 * 0.16);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            Step();
            HandleStep(STEP_EVENT_END);
            room_->RemoveMarkedInstances(false);
        }
    }

    QBObjectBase* bar_ = nullptr;
};

TEST_F(BossBarTest, StartsHiddenWithAFullBarOfAThousand) {
    MakeBar();
    EXPECT_EQ(Get(bar_, "depth"), -1000);
    EXPECT_EQ(Get(bar_, "yoff"), 64);
    EXPECT_EQ(Get(bar_, "state"), 27);
    EXPECT_EQ(Get(bar_, "BOSS_HP_MAX"), 1000);
    EXPECT_EQ(Get(bar_, "BOSS_HP_ACT"), 1000);
    EXPECT_EQ(Get(bar_, "BOSS_ID"), -1);
    EXPECT_EQ(Get(bar_, "GUI_SIZE"), 2) << "the windowed scale";
}

// A hit holds the lost part for 51 steps (0.85 s), then it shrinks by a fifth a step and is
// cleared once within 0.1; a second hit half a second later adds to it and restarts the wait.
TEST_F(BossBarTest, TheBufferHoldsAfterTheLastHitThenShrinks) {
    MakeBar();
    Hit(300);
    Steps(50);
    EXPECT_EQ(Get(bar_, "BOSS_HP_BUFFER"), 300) << "held for 0.85 s";
    Steps(1);
    EXPECT_DOUBLE_EQ(Get(bar_, "BOSS_HP_BUFFER"), 240);
    // 300 x 0.8^n falls within 0.1 after 36 shrinking steps, then snaps to 0.
    Steps(34);
    EXPECT_GT(Get(bar_, "BOSS_HP_BUFFER"), 0);
    Steps(2);
    EXPECT_EQ(Get(bar_, "BOSS_HP_BUFFER"), 0);

    Hit(100);
    Steps(30);
    Hit(200);
    Steps(50);
    EXPECT_EQ(Get(bar_, "BOSS_HP_BUFFER"), 300) << "both hits held 0.85 s after the second";
    EXPECT_EQ(Get(bar_, "BOSS_HP_ACT"), 400);
    Steps(1);
    EXPECT_DOUBLE_EQ(Get(bar_, "BOSS_HP_BUFFER"), 240);
}

// The fill drops at once; the eased health behind the percentage closes a tenth of the gap a
// step and never goes below 0; the flash lasts 0.16 s.
TEST_F(BossBarTest, TheShownHealthEasesWhileTheFillDropsAtOnce) {
    MakeBar();
    Hit(300);
    EXPECT_EQ(Get(bar_, "BOSS_HP_ACT"), 700);
    Steps(1);
    EXPECT_DOUBLE_EQ(Get(bar_, "BOSS_HP_ACT_N"), 970);
    EXPECT_GT(Get(bar_, "BOSS_HP_white_t"), 0);
    Steps(9);
    EXPECT_LE(Get(bar_, "BOSS_HP_white_t"), 0) << "the flash is over after 10 steps";
    Set(bar_, "BOSS_HP_ACT", -200);
    Set(bar_, "BOSS_HP_ACT_N", 10);
    Steps(1);
    EXPECT_DOUBLE_EQ(Get(bar_, "BOSS_HP_ACT_N"), 9) << "eased toward 0, not toward the negative health";
}

// Slides up over 126 steps to the shown state; sent away, it slides down over 62 and goes.
TEST_F(BossBarTest, SlidesInAndOut) {
    MakeBar();
    Steps(125);
    EXPECT_EQ(Get(bar_, "state"), 27);
    Steps(1);
    EXPECT_EQ(Get(bar_, "state"), 3);
    EXPECT_LE(Get(bar_, "yoff"), 0.1);
    const double yoff = Get(bar_, "yoff");
    Steps(5);
    EXPECT_EQ(Get(bar_, "yoff"), yoff) << "the shown state does not move it";
    Set(bar_, "state", 28);
    Steps(61);
    EXPECT_EQ(Count(kBar), 1);
    Steps(1);
    EXPECT_EQ(Count(kBar), 0);
}

// It leaves by itself only once the boss is gone, its health spent and the buffer emptied; a
// bar that follows no boss (BOSS_ID -1 asks about the bar itself) stays.
TEST_F(BossBarTest, LeavesOnlyOnceTheBossIsGoneAndTheBufferEmpty) {
    MakeBar();
    Local boss;
    CallBuiltin("instance_create_depth", boss, 0.0, 0.0, 0.0, kCallerObject);
    Set(bar_, "BOSS_ID", Get(Instance_Of(boss.v), "id"));
    Set(bar_, "BOSS_HP_ACT", 300);
    Hit(300);
    Steps(1);
    EXPECT_EQ(Get(bar_, "state"), 27) << "the boss still stands";
    Local out;
    CallBuiltin("instance_destroy", out, boss);
    room_->RemoveMarkedInstances(false);
    Steps(60);
    EXPECT_EQ(Get(bar_, "state"), 27) << "the buffer bar is still shrinking";
    Steps(40);
    EXPECT_EQ(Get(bar_, "BOSS_HP_BUFFER"), 0);
    EXPECT_EQ(Get(bar_, "state"), 28);

    Local second;
    CallBuiltin("instance_create_depth", second, 0.0, 0.0, 0.0, kBar);
    QBObjectBase* orphan = Instance_Of(second.v);
    Set(orphan, "BOSS_HP_ACT", 0);
    Steps(3);
    EXPECT_EQ(Get(orphan, "state"), 27);
}

}  // namespace

}  // namespace boss_bar_test
