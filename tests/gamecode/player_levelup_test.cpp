// Experience and level-ups: the thresholds of the experience grid, the stat growth of each
// level with its caps, the cap at level 99 tested before every level, what is shown on the
// player once per call, the totals left alone in the first room, and the log block.
#include <string>
#include <vector>

#include "game_assets.h"
#include "player_support.h"

namespace player_levelup_test {

namespace {

using gametest::PlayerTest;

constexpr double kEffect = game_asset::object_o_vfx_levelup;
constexpr double kHud = game_asset::object_o_GUI_HUD;
constexpr double kGround = 400;

class PlayerLevelUpTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        savedRoom_ = g_CurrentRoomIndex;
        g_CurrentRoomIndex = 4;
        Level(1, 0, 50);
    }
    void TearDown() override {
        g_CurrentRoomIndex = savedRoom_;
        PlayerTest::TearDown();
    }
    static void Level(double level, double xp, double next) {
        SetStat("OTHER", "LVL", level);
        SetStat("OTHER", "XP", xp);
        SetStat("OTHER", "XP_NEXT", next);
    }
    static void AddXp(double amount) {
        Local out;
        Call(qvl_Script_player_add_xp, out, amount);
    }
    static void LevelUp(double levels) {
        Local out;
        Call(qvl_Script_player_levelup, out, levels);
    }
    static int Count(double object) {
        Local n;
        CallBuiltin("instance_number", n, object);
        return static_cast<int>(n.Real());
    }
    static bool XpNextIsUndefined() {
        Local next;
        Object_GetVar(RecordPart("OTHER"), Variable_FindSlotId("XP_NEXT"), ARRAY_NO_INDEX, &next.v);
        return Value_Kind(&next.v) == VALUE_UNDEFINED;
    }
    int32_t savedRoom_ = 0;
};

// From 0 at level 1, 130 experience passes 50 and 120 but not 310: two levels, the total
// stored after them, and the HUD's highlight started.
TEST_F(PlayerLevelUpTest, ExperienceLevelsUpForEveryThresholdReached) {
    QBObjectBase* hud = Make(kHud, 0, 0);
    AddXp(130);
    EXPECT_EQ(Stat("OTHER", "LVL"), 3);
    EXPECT_EQ(Stat("OTHER", "XP"), 130);
    EXPECT_EQ(Stat("OTHER", "XP_NEXT"), 310);
    EXPECT_NEAR(Get(hud, "LVL_white_t"), 60 * 0.66, 1e-9);

    // Nothing reached: no level, but the total still grows (also by a negative amount).
    AddXp(-5);
    EXPECT_EQ(Stat("OTHER", "LVL"), 3);
    EXPECT_EQ(Stat("OTHER", "XP"), 125);
}

// Each level's growth, with the caps: hit points to 9999, stamina 5 above the maximum, speed
// in hundredths (1 -> 1.54 -> 2.08), luck by the level over its next multiple of ten.
TEST_F(PlayerLevelUpTest, EachLevelGrowsTheBaseStatsByTheirFormulas) {
    SetStat("TOTAL", "HP", 9990);
    SetStat("BASE", "HP", 9980);
    SetStat("TOTAL", "STA", 100);
    SetStat("BASE", "STA", 20);
    for (const char* stat : {"STR", "DEF", "CON", "LCK"}) SetStat("BASE", stat, 10);
    SetStat("BASE", "SPD", 1);
    LevelUp(1);  // to level 2
    EXPECT_EQ(Stat("TOTAL", "HP"), 9999);
    EXPECT_EQ(Stat("BASE", "HP"), 9995);
    EXPECT_EQ(Stat("BASE", "STA"), 105);
    EXPECT_EQ(Stat("TOTAL", "STA"), 100);
    EXPECT_EQ(Stat("BASE", "STR"), 11);  // 10 + 2 x 5 / 10
    EXPECT_EQ(Stat("BASE", "DEF"), 10);  // + 0.175 rounds away
    EXPECT_EQ(Stat("BASE", "CON"), 10);  // + 0.365
    EXPECT_EQ(Stat("BASE", "LCK"), 11);  // + 1.135
    EXPECT_DOUBLE_EQ(Stat("BASE", "SPD"), 1.54);
    EXPECT_EQ(Stat("OTHER", "XP_NEXT"), 120);
    LevelUp(1);
    EXPECT_DOUBLE_EQ(Stat("BASE", "SPD"), 2.08);
    EXPECT_EQ(Stat("BASE", "HP"), 9999);

    SetStat("BASE", "SPD", 199.9);
    SetStat("BASE", "STR", 998);
    LevelUp(1);
    EXPECT_EQ(Stat("BASE", "SPD"), 200);
    EXPECT_EQ(Stat("BASE", "STR"), 999);
}

// The cap is tested before every level: three levels from 97 stop at 99, whose threshold is
// outside the grid (undefined); from then experience only adds up and level-ups do nothing.
TEST_F(PlayerLevelUpTest, LevelsStopAtNinetyNineWhereExperienceOnlyAddsUp) {
    Level(97, 1000, 2000);
    LevelUp(3);
    EXPECT_EQ(Stat("OTHER", "LVL"), 99);
    EXPECT_TRUE(XpNextIsUndefined());
    AddXp(1e9);
    EXPECT_EQ(Stat("OTHER", "LVL"), 99);
    EXPECT_EQ(Stat("OTHER", "XP"), 1e9 + 1000);
    LevelUp(1);
    EXPECT_EQ(Stat("OTHER", "LVL"), 99);
}

// Shown once per call on the player: flash, invulnerability, one effect and sound; a second
// level-up while the effect shows makes no second one. Without a player the stats still grow.
TEST_F(PlayerLevelUpTest, TheLevelUpIsShownOnThePlayerOncePerCall) {
    StandingPlayer(100, kGround);
    LevelUp(2);
    EXPECT_TRUE(static_cast<bool>(Get("is_level_up")));
    EXPECT_NEAR(Get("lvl_up_shader_t"), 60 * 2.5, 1e-9);
    EXPECT_NEAR(Get("iframes"), 60 * 1.66, 1e-9);
    EXPECT_EQ(Count(kEffect), 1);
    LevelUp(1);
    EXPECT_EQ(Count(kEffect), 1);
    EXPECT_EQ(Stat("OTHER", "LVL"), 4);

    Local out;
    CallBuiltin("instance_destroy", out, Local(Get("id")));
    Step();
    LevelUp(1);
    EXPECT_EQ(Stat("OTHER", "LVL"), 5);
}

// In the first room the totals are not recomputed; elsewhere they follow the new base.
TEST_F(PlayerLevelUpTest, TheTotalsAreRecomputedExceptInTheFirstRoom) {
    SetStat("BASE", "STR", 10);
    SetStat("TOTAL", "STR", 10);
    g_CurrentRoomIndex = 0;
    LevelUp(1);
    EXPECT_EQ(Stat("BASE", "STR"), 11);
    EXPECT_EQ(Stat("TOTAL", "STR"), 10);
    g_CurrentRoomIndex = 4;
    LevelUp(1);
    EXPECT_EQ(Stat("BASE", "STR"), 12);
    EXPECT_GE(Stat("TOTAL", "STR"), 12);
}

// The log block: twelve lines, the stamina 5 above its maximum, the experience before a gain.
TEST_F(PlayerLevelUpTest, EachLevelUpLogsItsNewStats) {
    SetStat("TOTAL", "STA", 100);
    (void)LogLines();
    AddXp(60);
    std::vector<std::string> block;
    bool in = false;
    for (const std::string& line : LogLines()) {
        if (line.find("*** PLAYER LEVEL UP ***") != std::string::npos) in = true;
        if (in) block.push_back(line.substr(line.find('>') + 2));
        if (in && line.find("*** *** ***") != std::string::npos) break;
    }
    ASSERT_EQ(block.size(), 12u);
    EXPECT_EQ(block[1], "\tNew stats ***");
    EXPECT_EQ(block[2], "\tLVL: 2");
    EXPECT_EQ(block[4], "\tSTA: 105 / 100");
    EXPECT_EQ(block[10], "\tEXP: 0 / 120");
}

}  // namespace

}  // namespace player_levelup_test
