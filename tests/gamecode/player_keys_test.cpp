// The player's action keys through its Step: the attack key and its buffer across a state
// with a handler of its own, the special key gated by the HUD's skill timer, the item
// selector skipping the item in hand, the use-item key, and the pause menu that "start" or
// "select" alone opens (on the map page for "select") unless a cutscene is up, and that
// "cancel" closes.
#include "game_assets.h"
#include "player_attack_support.h"

namespace player_keys_test {

namespace {

using gametest::PlayerAttackTest;

constexpr double kPauseMenu = game_asset::object_o_GUI_menu_pause;

class PlayerKeysTest : public PlayerAttackTest {
protected:
    static constexpr int kCancelKey = 88;  // the default layout's cancel, also its attack
    void SetUp() override {
        PlayerAttackTest::SetUp();
        if (HasFatalFailure()) return;
        Set("state", 3);
    }
    // The open menu takes keys once it has faded in (15 steps); "cancel" then fades it out in
    // 8 steps, wakes the world and gives the player its control back.
    void CloseMenu() {
        for (int i = 0; i < 15; ++i) Step();
        Press(kCancelKey);
        Step();
        IO_Clear();
        for (int i = 0; i < 8; ++i) Step();
        EXPECT_EQ(Count(kPauseMenu), 0);
        EXPECT_NE(Get("main_state"), 2);
    }
    // The key pressed for one step of the player.
    void PressFor(int key) {
        Press(key);
        StepPlayer();
        IO_Clear();
    }
};

TEST_F(PlayerKeysTest, TheAttackKeyAttacksAndAnAttackBufferedInATurnLandsAfterIt) {
    PressFor(kAttackKey);
    EXPECT_EQ(Count(kAttackDealer), 1);
    EXPECT_EQ(Get("buffer_atk"), 0);

    // Pressed during a turn, the attack lands on the first step after it, unless the buffer
    // has run out by then.
    const struct {
        int turnSteps;
        int32_t attacks;
    } kBuffered[] = {{0, 1}, {20, 0}};
    for (const auto& b : kBuffered) {
        Clear(kAttackDealer);
        SetFlag(player_, "can_atk", true);
        Set("state", 18);
        PressFor(kAttackKey);
        EXPECT_EQ(Count(kAttackDealer), 0) << "a turn has its own handler";
        EXPECT_NEAR(Get("buffer_atk"), 19.8, 1e-9);
        for (int i = 0; i < b.turnSteps; ++i) {
            Set("state", 18);
            StepPlayer();
        }
        Set("state", 3);
        StepPlayer();
        EXPECT_EQ(Count(kAttackDealer), b.attacks) << b.turnSteps;
        EXPECT_LE(Get("buffer_atk"), 0);
    }
}

TEST_F(PlayerKeysTest, TheSpecialKeyDodgesInTheSameStepUnlessTheSkillTimerRuns) {
    Set(hud_, "skill_active", 0);
    SetStat("BASE", "STA", 5);
    Set(hud_, "skill_time", 1);
    PressFor(kSpecialKey);
    EXPECT_EQ(Get("state"), 3);

    Set(hud_, "skill_time", 0);
    const double x = Get("x");
    PressFor(kSpecialKey);
    EXPECT_EQ(Get("state"), 13);
    EXPECT_LT(Get("x"), x) << "the backdash moves from its first step";
}

TEST_F(PlayerKeysTest, TheSelectorSkipsTheItemInHandAndWrapsAround) {
    SetGlobal("HUD_item_selected", Local(1.0).v);
    const struct {
        int key;
        double from, to, turn;
    } kCases[] = {{kSwitchLeftKey, 2, 0, 120}, {kSwitchLeftKey, 0, 3, 120}, {kSwitchRightKey, 3, 0, -120},
                  {kSwitchRightKey, 0, 2, -120}};
    for (const auto& c : kCases) {
        SetGlobal("HUD_slot_selected", Local(c.from).v);
        Set(hud_, "item_selector_deg_max", 0);
        SetFlag(hud_, "update_hud_values", false);
        PressFor(c.key);
        EXPECT_EQ(Global("HUD_slot_selected"), c.to) << c.from;
        EXPECT_EQ(Hud("item_selector_deg_max"), c.turn) << c.from;
        EXPECT_TRUE(Hud("update_hud_values"));
        EXPECT_EQ(Hud("timer_update"), 20);
    }
}

TEST_F(PlayerKeysTest, TheUseKeyUsesTheSelectedItemExceptWhileSwimming) {
    Put("HUD_items_id", 1, kThrown);
    Put("WPN_LV", kThrown, 5);
    // A swimmer needs water across it, or swimming ends before the key is read.
    QBObjectBase* water = Solid(obj::o_Block_Water, 0, Get("bbox_top") - 16, 20, 4);
    Set(water, "y_off", 0);
    Set("state", 30);
    PressFor(kUseKey);
    EXPECT_EQ(Get("state"), 30);
    EXPECT_EQ(At("WPN_LV", kThrown), 5);
    Local undefined;
    Call(qvl_Script_del, undefined, Local(Get(water, "id")));
    room_->RemoveMarkedInstances(false);
    Set("state", 3);
    PressFor(kUseKey);
    EXPECT_EQ(At("WPN_LV", kThrown), 4);
    EXPECT_EQ(Get("buffer_atk"), 0);
}

TEST_F(PlayerKeysTest, StartOrSelectAloneOpenTheMenuThatFreezesTheWorld) {
    SetSetting("VISUAL", "SHADERS", "bloom", 0.0);  // a blurred backdrop needs a graphics device
    Press(kStartKey);
    PressFor(kSelectKey);
    EXPECT_EQ(Count(kPauseMenu), 0) << "both at once open nothing";
    EXPECT_NE(Get("main_state"), 2);

    // Not during a cutscene.
    AudioAsAtGameStart();  // a text box that goes gives the music channel its volume back
    QBObjectBase* box = Make(game_asset::object_o_textbox, 0, 0);
    PressFor(kStartKey);
    EXPECT_EQ(Count(kPauseMenu), 0);
    Clear(game_asset::object_o_textbox);
    (void)box;

    PressFor(kStartKey);
    ASSERT_EQ(Count(kPauseMenu), 1);
    EXPECT_EQ(Count(obj::o_Player_Rora), 0) << "the world stands still behind the menu";
    QBObjectBase* camera = Instance_Of(Local(obj::o_Controller_camera).v);
    EXPECT_EQ(Get(camera, "screen_ratio"), 1);
    EXPECT_EQ(Get(camera, "final_screen_ratio"), 1);
    QBObjectBase* menu = Nth(kPauseMenu);
    EXPECT_NE(Get(menu, "MENU_LABEL"), 3);
    CloseMenu();

    PressFor(kSelectKey);
    ASSERT_EQ(Count(kPauseMenu), 1);
    menu = Nth(kPauseMenu);
    EXPECT_EQ(Get(menu, "MENU_LABEL"), 3);
    Local target, cursor, a, b;
    Object_GetVar(menu, Variable_FindSlotId("MENU_MAP_TO_POSITION"), ARRAY_NO_INDEX, &target.v);
    Object_GetVar(menu, Variable_FindSlotId("MENU_SELECTOR_POSITION"), ARRAY_NO_INDEX, &cursor.v);
    for (int32_t i = 0; i < 2; ++i) {
        Element_Get(target, i, a);
        Element_Get(cursor, i, b);
        EXPECT_EQ(b.Real(), a.Real()) << i;
    }
    Element_Get(cursor, 2, b);
    EXPECT_EQ(b.Real(), 0);

    // "cancel" closes it and gives the player its control back.
    CloseMenu();
}

}  // namespace

}  // namespace player_keys_test
