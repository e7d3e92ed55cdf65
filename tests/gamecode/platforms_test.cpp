// One-way platforms: down held with jump pressed drops a standing player through (the mask
// switched off until the player has left the platform's area, looked at every six steps), a
// player rising inside one is helped up, and the mushroom cap restores its mask by pixels.
#include "game_assets.h"
#include "player_support.h"

namespace platforms_test {

namespace {

using gametest::PlayerTest;

constexpr double kPlatformX = 160, kPlatformY = 200;
constexpr double kOffMask = game_asset::sprite_spr_mask_off;
constexpr double kMushroom = game_asset::object_o_Platform_Mushroom;

class PlatformsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        platform_ = Make(obj::o_Platform, kPlatformX, kPlatformY);
        Set(platform_, "image_xscale", 5);
        MakePlayer(180, 0);
    }
    // The player's feet on the platform's top, or that many pixels above it.
    void StandOn(QBObjectBase* platform, double above = 0) {
        const double feet = Get(player_, "bbox_bottom") - Get(player_, "y");
        Set("y", Get(platform, "bbox_top") - feet - above);
    }
    // The player's box moved so that its top-left corner is at (left, top).
    void PutBox(double left, double top) {
        Set("x", Get("x") + left - Get("bbox_left"));
        Set("y", Get("y") + top - Get("bbox_top"));
    }
    void PlatformStep(QBObjectBase* platform) {
        Local out;
        qvl_Object_o_Platform_Step_0(platform, platform, &out.v, 0, nullptr);
    }
    static double Alarm1(QBObjectBase* o) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId("alarm"), 1, &v.v);
        return v.Real();
    }
    bool MaskOff(QBObjectBase* o) const { return Get(o, "mask_index") == kOffMask; }

    QBObjectBase* platform_ = nullptr;
};

TEST_F(PlatformsTest, DownHeldAndJumpPressedDropAStandingPlayerThrough) {
    EXPECT_EQ(Get(platform_, "mask_index"), Get(platform_, "sprite_index"));
    EXPECT_EQ(Get(platform_, "depth"), -50);
    const struct {
        const char* what;
        bool down, jump;
        double state, above;
        bool drops;
    } kCases[] = {
        {"down and jump", true, true, 3, 0, true},  {"jump alone", false, true, 3, 0, false},
        {"down alone", true, false, 3, 0, false},   {"while hit", true, true, 12, 0, false},
        {"a pixel above", true, true, 3, 1, false},
    };
    for (const auto& c : kCases) {
        Set(platform_, "mask_index", Get(platform_, "sprite_index"));
        Local off(-1.0);
        Object_SetVar(platform_, Variable_FindSlotId("alarm"), 1, &off.v);
        StandOn(platform_, c.above);
        Set("yspd", 0);
        Set("state", c.state);
        IO_Clear();
        if (c.down) Hold(kDownKey);
        if (c.jump) Press(kJumpKey);
        PlatformStep(platform_);
        EXPECT_EQ(Get("yspd"), c.drops ? 0.25 : 0) << c.what;
        EXPECT_EQ(MaskOff(platform_), c.drops) << c.what;
        EXPECT_EQ(Alarm1(platform_), c.drops ? 6 : -1) << c.what;
    }
}

TEST_F(PlatformsTest, TheMaskReturnsAtTheFirstSixStepCheckThatFindsTheAreaClear) {
    StandOn(platform_);
    Hold(kDownKey);
    Press(kJumpKey);
    PlatformStep(platform_);
    ASSERT_TRUE(MaskOff(platform_));
    // Still inside the 80 x 40 area below the origin (scale 5): the check looks again later.
    PutBox(kPlatformX + 60, kPlatformY + 20);
    for (int i = 0; i < 6; ++i) HandleAlarm();
    EXPECT_TRUE(MaskOff(platform_));
    EXPECT_EQ(Alarm1(platform_), 6);
    // Gone (just right of the area): the mask stays off until the sixth step all the same.
    PutBox(kPlatformX + 81, kPlatformY + 20);
    for (int i = 0; i < 5; ++i) HandleAlarm();
    EXPECT_TRUE(MaskOff(platform_));
    HandleAlarm();
    EXPECT_FALSE(MaskOff(platform_));
    EXPECT_EQ(Get(platform_, "mask_index"), Get(platform_, "sprite_index"));
    for (int i = 0; i < 12; ++i) HandleAlarm();
    EXPECT_FALSE(MaskOff(platform_)) << "no further check switches anything";
}

TEST_F(PlatformsTest, APlayerRisingInsideIsPushedUpByItsOwnSpeed) {
    const struct {
        const char* what;
        double yspd, feetAboveBottom;
        bool maskOff;
        double lift;
    } kCases[] = {
        {"rising", -3, 6, false, 3},
        {"falling slowly", 0.1, 6, false, 0},
        {"barely rising counts", 0.05, 6, false, 0.05},
        {"feet near the bottom edge", -3, 4, false, 0},
        {"dropping through", -3, 6, true, 0},
    };
    for (const auto& c : kCases) {
        Set(platform_, "mask_index", c.maskOff ? kOffMask : Get(platform_, "sprite_index"));
        Set("x", kPlatformX + 40);
        Set("y", Get("y") + (Get(platform_, "bbox_bottom") - c.feetAboveBottom) - Get("bbox_bottom"));
        Set("yspd", c.yspd);
        const double y = Get("y");
        PlatformStep(platform_);
        EXPECT_NEAR(y - Get("y"), c.lift, 1e-4) << c.what;
    }
}

TEST_F(PlatformsTest, AMushroomCapRestoresItsMaskOnlyWhenNoPlayerPixelIsLeftInItsArea) {
    QBObjectBase* cap = Make(kMushroom, 400, 100);
    ASSERT_NE(cap, nullptr);
    StandOn(cap);
    Set("x", 400);
    Hold(kDownKey);
    Press(kJumpKey);
    PlatformStep(cap);  // the platform's own Step, inherited
    ASSERT_TRUE(MaskOff(cap));
    Local out;
    // Left of the cap's x but inside its 48 x 32 area, centred on x: looked at again later.
    PutBox(400 - 20, 100 + 10);
    qvl_Object_o_Platform_Mushroom_Alarm_1(cap, cap, &out.v, 0, nullptr);
    EXPECT_TRUE(MaskOff(cap));
    EXPECT_EQ(Alarm1(cap), 6);
    PutBox(400 + 25, 100 + 10);
    qvl_Object_o_Platform_Mushroom_Alarm_1(cap, cap, &out.v, 0, nullptr);
    EXPECT_FALSE(MaskOff(cap));
}

}  // namespace

}  // namespace platforms_test
