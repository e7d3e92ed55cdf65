// The HUD object's state: its set-up from the active player record (one HUD only, the
// experience within the level, the minimap's fade), the drowning tick and the full refresh;
// and its Step: the refresh and minimap timings, the bars chasing the record, the air, the
// souls counter, the cheats and the fade. The HUD is the one the player's Create makes; its
// alarms run through the room's alarm phase and its Step on its own, so the player stays as
// a test puts it.
#include <cmath>
#include <vector>

#include "player_support.h"

namespace hud_state_test {

namespace {

using gametest::PlayerTest;

constexpr double kHud = 37;
constexpr double kBubble = 89;

// The fixture works on the HUD that the player's Create makes. A test writes the player record or
// the HUD's variables, runs frames through HudStep or a fresh Create through Remake, then reads
// the HUD and the record back. The player's own Step is not called here, so its position and
// states change only where a test sets them.
class HudStateTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure must
        // be checked here before a room without a player is used.
        if (HasFatalFailure()) return;
        StandingPlayer(200, 400);
        hud_ = First(kHud);
        ASSERT_NE(hud_, nullptr) << "the player makes the HUD";
    }
    // Answers the first instance of the object, or nullptr where instance_find gives -4 for none.
    static QBObjectBase* First(double object) {
        Local found;
        CallBuiltin("instance_find", found, object, 0.0);
        return Value_EqualsInt(&found.v, -4) ? nullptr : Instance_Of(found.v);
    }
    // The HUD destroyed and made again, so that its Create reads the record as it is now.
    void Remake() {
        Local out;
        CallBuiltin("instance_destroy", out, kHud);
        // Destroying only marks the instance. Were it still in the room, the new HUD would find it
        // and destroy itself, as a second HUD does. The old hud_ pointer is replaced on the next
        // line for the same reason.
        room_->RemoveMarkedInstances(false);
        hud_ = Make(kHud, 0, 0);
    }
    // n frames of the HUD: the room's alarm phase, then the HUD's Step.
    void HudStep(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Alarms come before the Step, so an alarm armed in the Step begins to count down in
            // the next frame. The drowning intervals tested below depend on this order.
            HandleAlarm();
            Local out;
            qvl_Object_o_GUI_HUD_Step_0(hud_, hud_, &out.v, 0, nullptr);
        }
    }
    double Hud(const char* name) const { return Get(hud_, name); }
    void SetHud(const char* name, double v) { Set(hud_, name, v); }
    bool HudFlag(const char* name) const {
        Local v;
        Object_GetVar(hud_, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Truthy();
    }
    // Reads one entry of the alarm array: 0 for the rest of the frame in which it fired, -1 when
    // it is idle.
    double Alarm(int i) const {
        Local v;
        Object_GetVar(hud_, Variable_FindSlotId("alarm"), i, &v.v);
        return v.Real();
    }
    void SetCheat(const char* key, bool on) {
        Local v;
        Value_SetBool(&v.v, on);
        SetSetting("DEBUG", "CHEATS", key, v.v);
    }
    static void PutItem(int slot, double id) {
        Local ids;
        Variable_GetGlobalValue(Variable_FindSlotId("HUD_items_id"), &ids.v);
        Element_Set(ids.v, slot, Local(id).v);
        // The array goes back into the global after the change, so the new id is there whether or
        // not the local shared its storage.
        SetGlobal("HUD_items_id", ids.v);
    }
    // Changes the setting only. The HUD picks its font in Create, so a test has to call Remake
    // afterwards.
    static void SetLanguage(double language) {
        Local settings, game;
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("GAME"), ARRAY_NO_INDEX, &game.v);
        Set(game.v.obj, "language", language);
    }
    // The wheel's cursor shows the item sheet's cell of item id.
    bool CursorOn(double id) const {
        Local want, have, a, b;
        Call(qvl_Script_item_get_origin, want, id);
        Object_GetVar(hud_, Variable_FindSlotId("item_selector_origins"), ARRAY_NO_INDEX, &have.v);
        // Both coordinates of the cell must agree exactly; the ids used by a test need different
        // cells for this to tell them apart.
        for (int32_t i = 0; i < 2; ++i) {
            Element_Get(want.v, i, a.v);
            Element_Get(have.v, i, b.v);
            if (a.Real() != b.Real()) return false;
        }
        return true;
    }
    // HUD visible and shown, no refresh due for a while.
    void Shown() {
        SetFlag(hud_, "visible", true);
        SetFlag(hud_, "hud_alpha_to", true);
        Set(hud_, "image_alpha", 1);
        // The refresh comes when the timer reaches 30, so from -1000 it is 1030 steps away, longer
        // than the tests that use this helper and need the bars undisturbed.
        SetHud("timer_update", -1000);
    }

    // Not owned: the instance belongs to the room, and Remake points this at the new one.
    QBObjectBase* hud_ = nullptr;
};

TEST_F(HudStateTest, ASecondHudDestroysItselfAndTheFirstRunsOn) {
    Make(kHud, 0, 0);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kHud), 1);
    EXPECT_EQ(First(kHud), hud_);
    // A player made again finds the HUD and makes none.
    Make(obj::o_Player_Rora, 300, 300);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kHud), 1);
}

TEST_F(HudStateTest, CreateShowsTheRecordAsItIs) {
    // The four values differ from one another, so a bar that read the wrong entry of the record
    // would show.
    SetStat("BASE", "HP", 73);
    SetStat("TOTAL", "HP", 120);
    SetStat("BASE", "STA", 41.5);
    SetStat("OTHER", "O2", 250);
    Remake();
    EXPECT_EQ(Hud("depth"), -1000);
    EXPECT_EQ(Hud("HP_act"), 73);
    EXPECT_EQ(Hud("HP_final"), 73);
    EXPECT_EQ(Hud("HP_max"), 120);
    EXPECT_EQ(Hud("STA_act"), 41.5);
    EXPECT_EQ(Hud("O2_act"), 250);
    EXPECT_EQ(Hud("O2_max"), 250);
    for (const char* flash : {"HP_white_t", "STA_white_t", "LVL_white_t", "O2_t"}) EXPECT_EQ(Hud(flash), 0) << flash;
    EXPECT_EQ(Hud("timer_update"), 20) << "room_speed / 3: the first refresh comes 10 steps later";
    EXPECT_TRUE(HudFlag("update_hud_values"));
    EXPECT_EQ(Hud("hud_alpha_to"), 0);
    EXPECT_EQ(Hud("skill_active"), -1);
    EXPECT_EQ(Hud("minimap_surf"), -1);
    EXPECT_EQ(Hud("surf_HUD_text"), -1);
    EXPECT_EQ(Hud("_xoff"), 7);
}

TEST_F(HudStateTest, TheDefaultFontFollowsTheLanguage) {
    const struct {
        double language;
        double font;
    } kLanguages[] = {{0, 1}, {1, 1}, {3, 2}};
    for (const auto& l : kLanguages) {
        SetLanguage(l.language);
        Remake();
        EXPECT_EQ(Hud("font_default"), l.font) << l.language;
    }
}

TEST_F(HudStateTest, ExperienceIsShownWithinTheCurrentLevel) {
    // Experience in the record is a running total. Level 2 begins at 50, so a total of 60 shows as
    // 10 within the level, and 70 more than that start are needed for the next one.
    const struct {
        double level, xp;
        double within, needed;
    } kCases[] = {{1, 30, 30, 50}, {2, 60, 10, 70}};
    for (const auto& c : kCases) {
        SetStat("OTHER", "LVL", c.level);
        SetStat("OTHER", "XP", c.xp);
        Remake();
        EXPECT_EQ(Hud("_hud_player_xp"), c.within) << c.level;
        EXPECT_EQ(Hud("_hud_player_xp_to_up"), c.needed) << c.level;
        // The values the display moves towards start equal to those shown, so a new HUD has
        // nothing to catch up with.
        EXPECT_EQ(Hud("_hud_player_xp_next"), c.within) << c.level;
        EXPECT_EQ(Hud("_hud_player_xp_to_up_next"), c.needed) << c.level;
    }
}

TEST_F(HudStateTest, TheMinimapFadesFromTheCentreToTheCorners) {
    // The weight falls by 0.25 for each cell of distance, columns and rows added: 1 - 0.25 x (|x -
    // 2| + |y - 1|). The corner (0, 0) is 3 away and gets 0.25. The table is indexed row first,
    // the grid column first.
    const double kFade[3][5] = {{0.25, 0.5, 0.75, 0.5, 0.25}, {0.5, 0.75, 1.0, 0.75, 0.5}, {0.25, 0.5, 0.75, 0.5, 0.25}};
    Local grid, v;
    Object_GetVar(hud_, Variable_FindSlotId("minimap_alpha"), ARRAY_NO_INDEX, &grid.v);
    CallBuiltin("ds_grid_width", v, grid);
    EXPECT_EQ(v.Real(), 5);
    CallBuiltin("ds_grid_height", v, grid);
    EXPECT_EQ(v.Real(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            CallBuiltin("ds_grid_get", v, grid, static_cast<double>(x), static_cast<double>(y));
            EXPECT_DOUBLE_EQ(v.Real(), kFade[y][x]) << x << ", " << y;
        }
}

TEST_F(HudStateTest, TheWheelCursorStartsOnSlotOneAndTheRefreshFollowsTheSlotSelected) {
    // The slots hold the ids 3, 13, 23 and 33, so the id under the cursor tells which slot it
    // took.
    for (int i = 0; i < 4; ++i) PutItem(i, 10 * i + 3);
    SetGlobal("HUD_slot_selected", Local(3.0).v);
    Remake();
    EXPECT_TRUE(CursorOn(13)) << "slot 1, whatever the slot selected";
    HudStep(10);
    EXPECT_TRUE(CursorOn(33)) << "the first refresh takes slot 3";
    // The cursor's second turn: slot 5 shows slot 1.
    SetGlobal("HUD_slot_selected", Local(5.0).v);
    SetFlag(hud_, "update_hud_values", true);
    // One short of 30, so the very next step refreshes.
    SetHud("timer_update", 29);
    HudStep();
    EXPECT_TRUE(CursorOn(13));
}

TEST_F(HudStateTest, TheDrowningTickTakesATenthOfTheHealthWithoutALowerBound) {
    const struct {
        double hp;
        double after;
    } kCases[] = {{100, 90}, {5, -5}};
    // The tick takes a tenth of the total health, not of what is left: with a total of 100 it
    // takes 10 in both cases, and 5 becomes -5.
    SetStat("TOTAL", "HP", 100);
    for (const auto& c : kCases) {
        SetStat("BASE", "HP", c.hp);
        // Bubbles from the case before are still in the room, so only the difference in the count
        // belongs to this tick.
        const int32_t bubbles = Count(kBubble);
        SetHud("HP_white_t", 0);
        Local out;
        qvl_Object_o_GUI_HUD_Alarm_0(hud_, hud_, &out.v, 0, nullptr);
        EXPECT_EQ(Stat("BASE", "HP"), c.after) << c.hp;
        EXPECT_EQ(Hud("HP_white_t"), 15) << "room_speed x 0.25";
        const int32_t made = Count(kBubble) - bubbles;
        EXPECT_GE(made, 4) << "irand(4, 8) bubbles at the particle amount";
        QBObjectBase* bubble = First(kBubble);
        ASSERT_NE(bubble, nullptr);
        EXPECT_LE(std::abs(Get(bubble, "x") - Get(player_, "x")), 12);
        EXPECT_LE(std::abs(Get(bubble, "y") - Get(player_, "y")), 12);
        EXPECT_EQ(Get(bubble, "depth"), -25);
    }
    // Without a player the tick changes nothing.
    Local out;
    CallBuiltin("instance_destroy", out, obj::o_Player_Rora);
    room_->RemoveMarkedInstances(false);
    SetStat("BASE", "HP", 50);
    SetHud("HP_white_t", 0);
    const int32_t bubbles = Count(kBubble);
    qvl_Object_o_GUI_HUD_Alarm_0(hud_, hud_, &out.v, 0, nullptr);
    EXPECT_EQ(Stat("BASE", "HP"), 50);
    EXPECT_EQ(Hud("HP_white_t"), 0);
    EXPECT_EQ(Count(kBubble), bubbles);
}

TEST_F(HudStateTest, TheFullRefreshShowsTheHudAndRefreshesAtTheNextStep) {
    SetFlag(hud_, "visible", false);
    SetFlag(hud_, "update_hud_values", false);
    SetHud("timer_update", 0);
    Local out;
    qvl_Object_o_GUI_HUD_Alarm_1(hud_, hud_, &out.v, 0, nullptr);
    EXPECT_TRUE(HudFlag("visible"));
    EXPECT_TRUE(HudFlag("hud_alpha_to"));
    EXPECT_TRUE(HudFlag("update_hud_values"));
    // Already at the limit of 30, so the next step refreshes without further waiting.
    EXPECT_EQ(Hud("timer_update"), 30);
    HudStep();
    EXPECT_EQ(Hud("timer_update"), 0) << "the refresh ran on the next step";
    EXPECT_FALSE(HudFlag("update_hud_values"));
    EXPECT_FALSE(HudFlag("redraw_HUD_text")) << "served by the step";
}

// The steps (from 1) at which a counter went back to 0 within n steps.
template <typename Fn>
std::vector<int> Resets(int n, Fn step_and_read) {
    // The callable must advance the HUD by one step and then answer the counter; a reset is
    // noticed only if the counter reads exactly 0 after that step.
    std::vector<int> at;
    for (int i = 1; i <= n; ++i)
        if (step_and_read() == 0) at.push_back(i);
    return at;
}

TEST_F(HudStateTest, TheRefreshRunsEveryThirtyStepsAndTenAfterAWheelTurn) {
    // Create leaves the timer at 20, so the first refresh needs 10 steps and the later ones 30
    // each: 10, 40, 70.
    const std::vector<int> refreshes = Resets(70, [&] {
        HudStep();
        return Hud("timer_update");
    });
    EXPECT_EQ(refreshes, (std::vector<int>{10, 40, 70}));
    SetHud("timer_update", 20);  // as the player's wheel turn leaves it
    EXPECT_EQ(Resets(10, [&] {
                  HudStep();
                  return Hud("timer_update");
              }),
              (std::vector<int>{10}));
}

TEST_F(HudStateTest, TheMinimapIsRedrawnEveryFortySixStepsAndItsGlowCyclesToRoomSpeed) {
    SetHud("minimap_glow_t", 0);
    double most = 0;
    const std::vector<int> redraws = Resets(100, [&] {
        HudStep();
        // The highest value seen is kept because the glow counter wraps: after 100 steps its last
        // value would not show how far it went.
        most = std::max(most, Hud("minimap_glow_t"));
        return Hud("minimap_update_t");
    });
    EXPECT_EQ(redraws, (std::vector<int>{46, 92}));
    EXPECT_EQ(most, 60);
    // Create sets this to -1, so a value of 0 or more proves that a redraw made the surface.
    EXPECT_GE(Hud("minimap_surf"), 0) << "user event 0 made its surface";
}

TEST_F(HudStateTest, TheHealthShownClosesTheGapByAFifteenthRoundedUp) {
    Shown();
    SetStat("TOTAL", "HP", 100);
    SetStat("BASE", "HP", 40);
    SetHud("HP_act", 100);
    double shown = 100;
    while (shown != 40) {
        HudStep();
        const double gap = shown - 40, moved = shown - Hud("HP_act");
        // The move is ceil(gap / 15): a gap of 60 closes by 4, giving 56, 52, 48 and 44, and from
        // 44 on by 3. Rounding up keeps the last 15 points moving by 1, so the bar lands exactly
        // on the record.
        EXPECT_EQ(moved, gap > 45 ? 4 : gap > 30 ? 3 : gap > 15 ? 2 : 1) << "gap " << gap;
        // Ends the loop if the bar stands still or moves the wrong way, which would otherwise
        // never reach 40.
        if (moved <= 0) break;
        shown = Hud("HP_act");
    }
    EXPECT_EQ(Hud("HP_act"), 40);
    // Up as well: a gap of 16 closes by 2.
    SetStat("BASE", "HP", 56);
    HudStep();
    EXPECT_EQ(Hud("HP_act"), 42);
}

TEST_F(HudStateTest, StaminaShownMovesByOneAndFlashesWhileFalling) {
    Shown();
    SetStat("TOTAL", "STA", 100);
    // Without CON nothing regenerates, so the record stays at 95.5 while the bar falls.
    SetStat("TOTAL", "CON", 0);
    SetStat("BASE", "STA", 95.5);
    SetHud("STA_act", 100);
    SetHud("STA_max", 100);
    HudStep();
    EXPECT_EQ(Hud("STA_act"), 99);
    // The flash is set to room_speed x 0.33 and counted down within the same step, hence the 1
    // less.
    EXPECT_NEAR(Hud("STA_white_t"), 60 * 0.33 - 1, 1e-9);
    HudStep(3);
    EXPECT_EQ(Hud("STA_act"), 96);
    HudStep();
    EXPECT_EQ(Hud("STA_act"), 95) << "floor(95.5)";
    const double flash = Hud("STA_white_t");
    HudStep();
    EXPECT_EQ(Hud("STA_act"), 95) << "the whole parts agree";
    // With the bar at rest the flash is no longer restarted and just runs down.
    EXPECT_EQ(Hud("STA_white_t"), flash - 1);
}

TEST_F(HudStateTest, StaminaRegeneratesUpToTheBarsMaximum) {
    SetStat("TOTAL", "STA", 50);
    SetStat("TOTAL", "CON", 20);
    SetStat("BASE", "STA", 49.75);
    SetHud("STA_max", 50);
    SetFlag(hud_, "visible", false);  // phase 3 skipped: STA_max as it was
    HudStep();
    EXPECT_NEAR(Stat("BASE", "STA"), 49.85, 1e-9) << "CON / 200 a step";
    HudStep(2);
    // Two more steps of 0.1 would give 50.05; the result is cut to exactly 50.
    EXPECT_EQ(Stat("BASE", "STA"), 50) << "never past STA_max";
}

TEST_F(HudStateTest, TheCheatsKeepHealthStaminaAndSoulsFull) {
    Shown();
    SetStat("TOTAL", "HP", 80);
    SetStat("BASE", "HP", 3);
    SetStat("TOTAL", "STA", 60);
    SetStat("BASE", "STA", 1);
    SetStat("OTHER", "SCORE", 12);
    for (const char* cheat : {"inf_hp", "inf_sta", "inf_souls"}) SetCheat(cheat, true);
    HudStep();
    EXPECT_EQ(Stat("BASE", "HP"), 80);
    EXPECT_EQ(Stat("BASE", "STA"), 60);
    EXPECT_EQ(Stat("OTHER", "SCORE"), 9999999);
    // The step that fills the health also hands the full value to the bar's target, not the 3 that
    // the record held before.
    EXPECT_EQ(Hud("HP_final"), 80);
}

TEST_F(HudStateTest, TheSoulsCounterStepsFasterTheLargerTheGap) {
    // The increment depends on the gap left: 50 from 1000 up, 10 from 500, 5 from 100, otherwise
    // 1. From 0 to 250, 31 steps of 5 reach 155, as a gap of exactly 100 still takes 5, and the
    // last 95 go one by one. The sign of the gap only sets the direction.
    const struct {
        double from, to;
        std::vector<std::pair<double, double>> runs;  // (increment, steps)
    } kCases[] = {{0, 250, {{5, 31}, {1, 95}}},
                  {300, 0, {{5, 41}, {1, 95}}},
                  {0, 2000, {{50, 21}, {10, 46}, {5, 79}, {1, 95}}}};
    for (const auto& c : kCases) {
        SetStat("OTHER", "SCORE", c.from);
        SetStat("OTHER", "SCORE_NEXT", c.to);
        std::vector<std::pair<double, double>> runs;
        double shown = c.from;
        for (int i = 0; i < 5000 && shown != c.to; ++i) {
            HudStep();
            const double by = std::abs(Stat("OTHER", "SCORE") - shown);
            shown = Stat("OTHER", "SCORE");
            // Equal increments in a row are gathered into one run, so the order of the speeds is
            // compared as well as their lengths.
            if (!runs.empty() && runs.back().first == by)
                ++runs.back().second;
            else
                runs.push_back({by, 1});
        }
        EXPECT_EQ(shown, c.to) << c.from << " to " << c.to;
        EXPECT_EQ(runs, c.runs) << c.from << " to " << c.to;
    }
}

TEST_F(HudStateTest, UnderWaterTheAirLastsSixHundredStepsThenTheDrowningTicks) {
    Shown();
    SetStat("TOTAL", "HP", 100);
    SetStat("BASE", "HP", 100);
    SetHud("O2_max", 100);
    SetHud("O2_act", 100);
    Set(player_, "main_state", 1);
    Set(player_, "state", 3);
    int steps = 0;
    while (Hud("O2_act") > 0 && steps < 1000) {
        HudStep();
        ++steps;
    }
    // The air falls by a sixth a step; adding up such fractions may shift the end by one step,
    // hence the tolerance.
    EXPECT_NEAR(steps, 600, 1);
    EXPECT_EQ(Hud("O2_t"), 180);
    // From now on the drowning ticks, each a tenth of the health: the first 66 steps after
    // the alarm is armed; then an alarm that has fired reads 0 for the rest of its frame and
    // -1 from the next, when the Step arms it again: 67 steps apart.
    std::vector<int> ticks;
    double hp = Stat("BASE", "HP");
    for (int i = 0; i <= 66 + 67 * 2; ++i) {
        HudStep();
        if (Stat("BASE", "HP") != hp) ticks.push_back(i);
        hp = Stat("BASE", "HP");
    }
    EXPECT_EQ(ticks, (std::vector<int>{66, 66 + 67, 66 + 67 * 2}));
    // Three ticks of 10, a tenth of the total of 100.
    EXPECT_EQ(hp, 70);
    // At the surface the player breathes: the air refills by a third a step and no tick
    // comes any more.
    Set(player_, "state", 30);
    HudStep(3);
    EXPECT_NEAR(Hud("O2_act"), 1, 1e-9);
    // Coming up disarms the alarm as well. The 100 steps that follow are longer than the 67
    // between two ticks, so a tick still pending would show.
    EXPECT_EQ(Alarm(0), -1);
    HudStep(100);
    EXPECT_EQ(Stat("BASE", "HP"), 70);
    // With its control locked (main state 2) the air waits.
    Set(player_, "main_state", 2);
    const double air = Hud("O2_act");
    HudStep(5);
    EXPECT_EQ(Hud("O2_act"), air);
}

TEST_F(HudStateTest, HiddenTheHudFadesOutInTwentySevenSteps) {
    Shown();
    SetHud("timer_update", 0);
    Local out, no;
    Value_SetBool(&no.v, false);
    Call(qvl_Script_HUD_set_visible, out, no);
    EXPECT_FALSE(HudFlag("visible"));
    // Each step's end sees the opacity and shows the HUD again until it is under 0.01.
    int steps = 0;
    // The call above has already cleared visible, so the first step must run before the flag is
    // tested; that step sets it again while the HUD is still fading.
    do {
        HudStep();
        ++steps;
    } while (HudFlag("visible") && steps < 100);
    // The opacity closes 0.16 of its distance to 0 in a step, so 0.84 of it stays: about 0.0108
    // after 26 steps, 0.0090 after 27, the first value under 0.01.
    EXPECT_EQ(steps, 27);
}

TEST_F(HudStateTest, OverThePlayerTheHudFadesToAThird) {
    Shown();
    Set(player_, "x", 40);
    Set(player_, "y", 20);
    HudStep();
    EXPECT_EQ(Hud("hud_alpha_to"), 0.33);
    // One step covers 0.16 of the way from 1 to 0.33.
    EXPECT_NEAR(Hud("image_alpha"), 1 - 0.67 * 0.16, 1e-6);
    Set(player_, "x", 300);
    Set(player_, "y", 300);
    HudStep();
    // Only the target is back at 1 after this step; the opacity follows it gradually.
    EXPECT_EQ(Hud("hud_alpha_to"), 1);
}

TEST_F(HudStateTest, WithoutAPlayerTheHealthShownRisesFromNothingAndTheHudFades) {
    Shown();
    SetStat("TOTAL", "HP", 100);
    SetStat("BASE", "HP", 100);
    Local out;
    CallBuiltin("instance_destroy", out, obj::o_Player_Rora);
    // The player must really be gone from the room before the step, since destroying it only marks
    // it.
    room_->RemoveMarkedInstances(false);
    HudStep();
    EXPECT_EQ(Hud("HP_act"), 7) << "0, then ceil(100 / 15) moves";
    EXPECT_EQ(Hud("O2_act"), 100);
    EXPECT_EQ(Hud("hud_alpha_to"), 0);
    EXPECT_LT(Hud("image_alpha"), 1);
}

}  // namespace

}  // namespace hud_state_test
