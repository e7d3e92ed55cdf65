// The world's small givers: the skill shrine hands its souls and its skill's glyph over and
// vanishes (one shrine a room), the artifact pickup rises, is absorbed and owned, the healing
// flower gives points at a fixed rate after a first delay until its allowance is spent, and the
// shop stand only shows itself.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game_assets.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "player_support.h"

namespace shrine_pickups_test {

namespace {

using gametest::PlayerTest;

constexpr double kShrine = game_asset::object_o_interact_skill;
constexpr double kPickup = game_asset::object_o_interact_artifact_grabber;
constexpr double kFlower = game_asset::object_o_interact_hp_flower;
constexpr double kStand = game_asset::object_o_interact_shop_stand;
constexpr double kGlyph = game_asset::object_o_vfx_glyph;
constexpr double kSoul = game_asset::object_o_vfx_soul_stamina;
constexpr double kBorders = game_asset::object_o_cutscene_borders;
constexpr double kDelayedEvent = game_asset::object_o_setter_alarm;
constexpr double kGround = 400;

class PickupsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_Script_default_set_file, out);
        AudioAsAtGameStart();
        StandingPlayer(200, kGround);
        (void)LogLines();
    }
    // An instance at the player's feet made as a room makes it: Pre-Create, the presets given
    // as JSON, then Create.
    QBObjectBase* Place(double object, const std::string& presets = "{}") {
        Local json, vars;
        Value_SetString(&json.v, presets.c_str());
        CallBuiltin("json_parse", vars, json);
        return Instance_CreateDepth(static_cast<int32_t>(object), static_cast<float>(Get("x")),
                                    static_cast<float>(kGround), 0, nullptr, vars.v.obj);
    }
    void Use(QBObjectBase* o, CompiledFunction userEvent0) {
        Local out;
        Set("state", 11);
        userEvent0(o, player_, &out.v, 0, nullptr);
    }
    static void Run(QBObjectBase* o, CompiledFunction event) {
        Local out;
        event(o, o, &out.v, 0, nullptr);
    }
    // True once the instance of the id is destroyed (held by id: a removed instance is freed).
    static bool Gone(double id) {
        Local yes;
        CallBuiltin("instance_exists", yes, id);
        return !yes.Truthy();
    }
    static double Element(const char* global, int32_t index) {
        Local array, entry;
        Variable_GetGlobalValue(Variable_FindSlotId(global), &array.v);
        Element_Get(array.v, index, entry);
        return entry.Real();
    }
    static void SetElement(const char* global, int32_t index, double value) {
        Local array;
        Variable_GetGlobalValue(Variable_FindSlotId(global), &array.v);
        Element_Set(array.v, index, Local(value).v);
        Variable_SetGlobalValue(Variable_FindSlotId(global), &array.v);
    }
    // The delayed scripted event waiting for id: its alarm 0, or -1 when none waits.
    static double EventDelay(double id) {
        for (int32_t n = 0;; ++n) {
            CInstance* e = Instance_Find(nullptr, nullptr, static_cast<int32_t>(kDelayedEvent), n);
            if (e == nullptr) return -1;
            if (Get(e, "ev_id") == id) {
                Local alarm;
                Object_GetVar(e, Variable_FindSlotId("alarm"), 0, &alarm.v);
                return alarm.Real();
            }
        }
    }
    static QBObjectBase* First(double object) { return Instance_Of(Local(object).v); }
};

// ---- Skill shrine --------------------------------------------------------------------------

TEST_F(PickupsTest, AShrineWithoutASkillStillHandsItsSoulsAndGlyphOverAndVanishes) {
    QBObjectBase* shrine = Place(kShrine);
    EXPECT_EQ(Get(shrine, "depth"), -20);
    EXPECT_EQ(Get(shrine, "image_blend"), 14052448);
    ASSERT_EQ(Count(kGlyph), 1);
    QBObjectBase* glyph = First(kGlyph);
    EXPECT_EQ(Get(glyph, "SKILL_ID"), -1);
    EXPECT_EQ(Get(glyph, "y"), kGround - 96);
    // 15 to 25 held souls worth about 1000 together, the runtime's rounding (62.5 gives 62).
    const int32_t souls = Count(kSoul);
    ASSERT_GE(souls, 15);
    ASSERT_LE(souls, 25);
    const double each = souls == 16 ? 62 : std::round(1000.0 / souls);
    for (int32_t n = 0; n < souls; ++n) {
        CInstance* s = Instance_Find(nullptr, nullptr, static_cast<int32_t>(kSoul), n);
        EXPECT_EQ(Get(s, "soul_val"), each);
        EXPECT_EQ(Get(s, "can_be_collected"), 0);
        EXPECT_EQ(Get(s, "col"), 14052448);
    }
    // Idle, it pulses: half-width and tallest a quarter period (45 steps) in.
    for (int i = 0; i < 45; ++i) Run(shrine, qvl_Object_o_interact_skill_Step_0);
    EXPECT_NEAR(Get(shrine, "xscale"), 1, 1e-9);
    EXPECT_NEAR(Get(shrine, "yscale"), 0.33, 1e-9);
    EXPECT_NEAR(Get(shrine, "alpha"), 0.45 + 0.16 * std::cos(45 * M_PI / 180), 1e-9);

    Use(shrine, qvl_Object_o_interact_skill_Other_10);
    EXPECT_EQ(Count(kBorders), 1);
    EXPECT_EQ(Get("main_state"), 2) << "the player is held";
    EXPECT_EQ(Get(shrine, "to_end"), 1);
    for (int32_t n = 0; n < souls; ++n) {
        CInstance* s = Instance_Find(nullptr, nullptr, static_cast<int32_t>(kSoul), n);
        EXPECT_EQ(Get(s, "can_be_collected"), 1);
        EXPECT_EQ(Get(s, "state"), 5);
    }
    // From full width it takes 90 steps to shrink past 0.01, drifting to the player.
    Set("x", 240);
    const double id = Get(shrine, "id");
    int steps = 0;
    for (; steps < 200 && !Gone(id); ++steps) {
        Run(shrine, qvl_Object_o_interact_skill_Step_0);
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_EQ(steps, 90);
    EXPECT_EQ(Get(glyph, "state"), 27) << "the glyph starts its finale";
    EXPECT_EQ(Get(glyph, "SKILL_ID"), -1);
}

TEST_F(PickupsTest, ASecondShrineInARoomWarnsAndLeavesTheGlyphWithTheFirstSkill) {
    Place(kShrine, "{\"SKILL_ID\": 2}");
    (void)LogLines();  // the first shrine's lines are not the subject
    QBObjectBase* second = Place(kShrine, "{\"SKILL_ID\": 5}");
    ASSERT_EQ(Count(kGlyph), 1);
    EXPECT_EQ(Get(First(kGlyph), "SKILL_ID"), 2);
    Local glyph;
    Object_GetVar(second, Variable_FindSlotId("glyph_inst"), ARRAY_NO_INDEX, &glyph.v);
    EXPECT_EQ(Instance_Of(glyph.v), First(kGlyph)) << "the second shrine still ends the shared glyph";
    int warnings = 0;
    for (const std::string& line : LogLines())
        if (IsWarning(line) && line.find("second skill shrine") != std::string::npos &&
            line.find(" 5 ") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1);
}

// ---- Artifact pickup -----------------------------------------------------------------------

TEST_F(PickupsTest, AnOwnedArtifactsPickupIsGoneInItsCreate) {
    SetElement("Artifact", 3, 1);
    EXPECT_TRUE(Gone(Get(Place(kPickup, "{\"ARTIFACT_ID\": 3}"), "id")));
    SetElement("Artifact", 4, -1);
    QBObjectBase* fresh = Place(kPickup, "{\"ARTIFACT_ID\": 4}");
    ASSERT_FALSE(Gone(Get(fresh, "id")));
    EXPECT_EQ(Get(fresh, "state"), 3);
    EXPECT_EQ(Get(fresh, "image_index"), 4);
    EXPECT_EQ(Get(fresh, "DRAW_SELF"), 1);
}

TEST_F(PickupsTest, APickupWaitsRisesIsAbsorbedOwnedAndCallsEventElevenLater) {
    SetElement("Artifact", 6, -1);
    QBObjectBase* pickup = Place(kPickup, "{\"ARTIFACT_ID\": 6}");
    Use(pickup, qvl_Object_o_interact_artifact_grabber_Other_10);
    EXPECT_EQ(Get(pickup, "state"), 29);
    EXPECT_EQ(Count(kBorders), 1);
    EXPECT_EQ(EventDelay(9), 19) << "event 9 in 0.33 seconds";
    // A second use while it waits does nothing more.
    Use(pickup, qvl_Object_o_interact_artifact_grabber_Other_10);
    EXPECT_EQ(Get(pickup, "state"), 29);
    int waiting = 0;
    for (int32_t n = 0; Instance_Find(nullptr, nullptr, static_cast<int32_t>(kDelayedEvent), n) != nullptr; ++n)
        ++waiting;
    EXPECT_EQ(waiting, 1);

    Local out, data, id(Get(pickup, "id"));
    Builtin_CallByIndex(nullptr, nullptr, &data.v, 1, g_NewQVLArrayRef.id, std::array<RValue*, 1>{&id.v}.data());
    Call(qvl_Script_event_start, out, 9.0, data);
    ASSERT_EQ(Get(pickup, "state"), 28);
    int rise = 0, absorb = 0;
    while (rise < 300 && Get(pickup, "state") == 28) {
        Set("state", 3);
        Run(pickup, qvl_Object_o_interact_artifact_grabber_Step_0);
        ++rise;
        EXPECT_EQ(Get("state"), 11) << "the player is kept in its interaction state";
    }
    EXPECT_GE(rise, 138);
    EXPECT_LE(rise, 161);
    const double pickupId = Get(pickup, "id");
    while (absorb < 50 && !Gone(pickupId)) {
        Run(pickup, qvl_Object_o_interact_artifact_grabber_Step_0);
        room_->RemoveMarkedInstances(false);
        ++absorb;
    }
    EXPECT_EQ(absorb, 10);
    EXPECT_EQ(Element("Artifact", 6), 1);
    EXPECT_EQ(EventDelay(11), 39) << "event 11 in 0.66 seconds";
}

// ---- Healing flower ------------------------------------------------------------------------

class FlowerTest : public PickupsTest {
protected:
    void SetUp() override {
        PickupsTest::SetUp();
        if (HasFatalFailure()) return;
        SetStat("TOTAL", "HP", 100);
        SetStat("BASE", "HP", 50);
    }
    // n steps of contact; the contact steps (from 1) on which a point came.
    std::vector<int> Touch(QBObjectBase* flower, int n, int from = 1) {
        std::vector<int> healed;
        for (int i = 0; i < n; ++i) {
            const double before = Stat("BASE", "HP");
            Local out;
            qvl_Object_o_interact_hp_flower_Collision_o_Player_Rora(flower, player_, &out.v, 0, nullptr);
            if (Stat("BASE", "HP") > before) healed.push_back(from + i);
        }
        return healed;
    }
};

TEST_F(FlowerTest, AFirstPointAfter80StepsOfContactThenOneEverySixthOfASecondsShare) {
    QBObjectBase* flower = Place(kFlower);
    EXPECT_EQ(Get(flower, "heal_per_sec"), 10);
    EXPECT_EQ(Get(flower, "depth"), -1);
    EXPECT_EQ(Get(flower, "image_speed"), 0);
    const std::vector<int> healed = Touch(flower, 180);
    ASSERT_FALSE(healed.empty());
    EXPECT_EQ(healed.front(), 80);
    for (size_t i = 1; i < healed.size(); ++i) EXPECT_EQ(healed[i] - healed[i - 1], 6) << i;
    EXPECT_EQ(Stat("BASE", "HP"), 67);
}

TEST_F(FlowerTest, AnAllowanceOfFiveGivesExactlyFivePoints) {
    QBObjectBase* flower = Place(kFlower, "{\"HEAL_MAX\": 5}");
    EXPECT_EQ(Touch(flower, 300).size(), 5u);
    EXPECT_EQ(Stat("BASE", "HP"), 55);
    EXPECT_EQ(Get(flower, "HEAL_MAX"), 0);
}

TEST_F(FlowerTest, TheDelayIsPaidOnceOnlyHurtContactCountsAndTheRateIsFixedAtCreation) {
    QBObjectBase* flower = Place(kFlower);
    // At full health nothing counts.
    SetStat("BASE", "HP", 100);
    Touch(flower, 100);
    EXPECT_EQ(Get(flower, "hp_t"), 0);
    EXPECT_EQ(Get(flower, "heal_t"), 0);
    // Hurt: 50 steps, away for a while, then back: the 80th step of hurt contact heals.
    SetStat("BASE", "HP", 50);
    EXPECT_TRUE(Touch(flower, 50).empty());
    // A level-up raising the maximum does not change the rate taken at creation.
    SetStat("TOTAL", "HP", 300);
    const std::vector<int> healed = Touch(flower, 40, 51);
    ASSERT_EQ(healed.size(), 2u);
    EXPECT_EQ(healed[0], 80);
    EXPECT_EQ(healed[1], 86);
}

// ---- Shop stand ----------------------------------------------------------------------------

TEST_F(PickupsTest, TheShopStandDrawsItselfBehindAndUsingItOnlyHoldsThePlayer) {
    QBObjectBase* stand = Place(kStand);
    EXPECT_EQ(Get(stand, "depth"), 5);
    EXPECT_EQ(Get(stand, "DRAW_SELF"), 1);
    EXPECT_EQ(Get(stand, "can_interact"), 1);
    IO_Clear();
    Press(38);  // "action" of the default arrow layout
    Set("yspd", 0);
    Set("state", 3);
    Local out;
    qvl_Object_parent_Player_Collision_parent_Interactive(player_, stand, &out.v, 0, nullptr);
    EXPECT_EQ(Get("state"), 11);
    EXPECT_EQ(Get(stand, "is_interact"), 0) << "no interaction of its own";
}

}  // namespace

}  // namespace shrine_pickups_test
