// The artifact and skill information cards at 60 steps a second: idle until their texts are
// read, the 90-step opening in which confirm is lost, the 49-step closing after a press, the
// follow-ups of entry 0 (event 36 after 19 or 39 steps; for the skill also the active skill, the player's movement
// and the HUD), the preview layer, and a card without a skill. The skill glyph that opens the
// skill card: its pulse, its charge and its absorption.
#include <string>

#include "game_assets.h"
#include "game_room_support.h"
#include "io/input_state.h"

namespace info_cards_test {

namespace {

using gametest::GameRoomTest;

constexpr double kArtifactCard = game_asset::object_o_GUI_info_artifact;
constexpr double kSkillCard = game_asset::object_o_GUI_info_skill;
constexpr double kGlyph = game_asset::object_o_vfx_glyph;
constexpr double kSilhouette = game_asset::object_o_vfx_silhouette;
constexpr double kDelayedEvent = 0;  // o_setter_alarm
constexpr int kConfirm = 90;

class InfoCardsTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        IO_Clear();
        WriteSaveFile("DATA/ARTIFACTS/0.owo",
                      "{\"ENG\": {\"NAME\": \"Mask\", \"DESC_SHORT\": \"s\", \"DESC_LONG\": \"An old mask.\"}}");
        WriteSaveFile("DATA/ARTIFACTS/1.owo",
                      "{\"ENG\": {\"NAME\": \"Bell\", \"DESC_SHORT\": \"s\", \"DESC_LONG\": \"A bell.\"}}");
        for (int id : {0, 1})
            WriteSaveFile("DATA/SKILLS/" + std::to_string(id) + ".owo",
                          "{\"NAME\": {\"ENG\": \"Skill" + std::to_string(id) +
                              "\"}, \"DESC\": {\"ENG\": \"Press %key%\"}, \"COST\": 10}");
        ASSERT_NE(MakeMainController(), nullptr);
        Local out, settings, visual, no;
        Call(qvl_Script_default_set_controls, out);
        // Windowed (the default is fullscreen): the GUI scale is 2.
        Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Value_SetBool(&no.v, false);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("fullscreen"), ARRAY_NO_INDEX, &no.v);
    }
    void TearDown() override {
        IO_Clear();
        GameRoomTest::TearDown();
    }
    QBObjectBase* Card(double object, double id) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, -1000.0, object);
        QBObjectBase* card = Instance_Of(made.v);
        Set(card, object == kArtifactCard ? "ART_ID" : "SKILL_ID", id);
        return card;
    }
    void Press(bool confirm) {
        IO_State().keys.pressed[kConfirm] = confirm ? 1 : 0;
        Step();
        IO_State().keys.pressed[kConfirm] = 0;
    }
    std::string Str(QBObjectBase* o, const char* member) const {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        return Text(v.v);
    }
    // The delay of the one scheduled event, which is then removed (its event is not this
    // check's); -1 when none is scheduled.
    double TakeScheduled(double event) {
        if (Count(kDelayedEvent) != 1) return -1;
        Local alarm, steps, id, out;
        CallBuiltin("instance_find", alarm, kDelayedEvent, 0.0);
        QBObjectBase* a = Instance_Of(alarm.v);
        Object_GetVar(a, Variable_FindSlotId("alarm"), 0, &steps.v);
        Object_GetVar(a, Variable_FindSlotId("ev_id"), ARRAY_NO_INDEX, &id.v);
        EXPECT_EQ(id.Real(), event);
        CallBuiltin("instance_destroy", out, alarm);
        room_->RemoveMarkedInstances(false);
        return steps.Real();
    }
    static bool PreviewLayerExists() {
        Local layer, exists;
        CallBuiltin("layer_get_id", layer, Local("Sequences"));
        CallBuiltin("layer_exists", exists, layer);
        return exists.Truthy();
    }
};

// Idle for its first step (a press then is ignored); the texts come one step after creation;
// fully open 90 steps later; a press while opening is lost; the card is gone on the 49th step
// after the press, and for artifact 0 event 36 follows a third of a second later.
TEST_F(InfoCardsTest, TheArtifactCardOpensWaitsForConfirmAndClosesWithItsFollowUp) {
    QBObjectBase* card = Card(kArtifactCard, 0);
    EXPECT_EQ(Get(card, "state"), 24);
    EXPECT_EQ(Get(card, "GUI_SIZE"), 2);
    Press(true);
    EXPECT_EQ(Get(card, "state"), 27);
    EXPECT_EQ(Str(card, "text_name"), "Mask");
    EXPECT_EQ(Str(card, "text_desc"), "An old mask.");
    for (int i = 2; i < 90; ++i) Press(i == 50);
    EXPECT_EQ(Get(card, "state"), 27) << "still opening after 89 steps";
    Press(false);
    EXPECT_EQ(Get(card, "state"), 3);
    EXPECT_EQ(Get(card, "image_alpha"), 1);
    Press(true);
    EXPECT_EQ(Get(card, "state"), 28);
    for (int i = 0; i < 48; ++i) Press(false);
    EXPECT_EQ(Count(kArtifactCard), 1);
    EXPECT_EQ(Count(kDelayedEvent), 0);
    Press(false);
    EXPECT_EQ(Count(kArtifactCard), 0);
    EXPECT_EQ(TakeScheduled(36), 19) << "a third of a second, in whole steps";
}

TEST_F(InfoCardsTest, OtherArtifactsScheduleNothing) {
    Card(kArtifactCard, 1);
    for (int i = 0; i < 91; ++i) Press(false);
    Press(true);
    for (int i = 0; i < 49; ++i) Press(false);
    EXPECT_EQ(Count(kArtifactCard), 0);
    EXPECT_EQ(Count(kDelayedEvent), 0);
}

// Closing skill 0 makes it the active skill, shows the HUD again and
// schedules event 36 two thirds of a second on; the card's preview layer goes with it.
TEST_F(InfoCardsTest, ClosingSkillZeroHandsItToThePlayer) {
    Local hud;
    CallBuiltin("instance_create_depth", hud, 0.0, 0.0, -1000.0, obj::o_GUI_HUD);
    QBObjectBase* card = Card(kSkillCard, 0);
    for (int i = 0; i < 91; ++i) Press(false);
    ASSERT_EQ(Get(card, "state"), 3);
    EXPECT_EQ(Str(card, "text_name"), "Skill0");
    Local out;
    Call(qvl_Script_HUD_set_visible, out, Local(0.0));
    Press(true);
    for (int i = 0; i < 49; ++i) Press(false);
    EXPECT_EQ(Count(kSkillCard), 0);
    Local skills;
    GetGlobal("Skill", skills);
    ASSERT_EQ(Value_Kind(&skills.v), VALUE_ARRAY);
    EXPECT_EQ(Value_AsReal(&skills.v.arr->elements[0]), 1) << "skill 0 active, even unowned";
    EXPECT_TRUE(static_cast<bool>(Get(Instance_Of(hud.v), "visible")));
    EXPECT_EQ(TakeScheduled(36), 39) << "two thirds of a second, in whole steps";
    EXPECT_FALSE(PreviewLayerExists()) << "no preview layer is left";
}

// The preview layer is made by the first draw and made again (never twice) when its surface
// is lost; a card without a skill shows empty texts and makes no preview, however often drawn.
TEST_F(InfoCardsTest, OnePreviewLayerAtMostAndNoneWithoutASkill) {
    QBObjectBase* card = Card(kSkillCard, 1);
    Step();
    Local out;
    qvl_Object_o_GUI_info_skill_Other_11(card, card, &out.v, 0, nullptr);
    EXPECT_TRUE(PreviewLayerExists());
    qvl_Object_o_GUI_info_skill_Other_11(card, card, &out.v, 0, nullptr);
    Local all, layer;
    CallBuiltin("layer_get_all", all);
    int named = 0;
    for (int32_t i = 0; i < all.v.arr->length; ++i) {
        CallBuiltin("layer_get_name", layer, all.v.arr->elements[i]);
        named += Text(layer.v) == "Sequences";
    }
    EXPECT_EQ(named, 1);
    CallBuiltin("instance_destroy", out, Local(Get(card, "id")));
    room_->RemoveMarkedInstances(false);
    EXPECT_FALSE(PreviewLayerExists());

    QBObjectBase* empty = Card(kSkillCard, -1);
    Step();
    EXPECT_EQ(Get(empty, "state"), 27);
    EXPECT_EQ(Str(empty, "text_name"), "");
    EXPECT_EQ(Str(empty, "text_desc"), "");
    qvl_Object_o_GUI_info_skill_Other_11(empty, empty, &out.v, 0, nullptr);
    EXPECT_FALSE(PreviewLayerExists());
    EXPECT_EQ(Get(empty, "surf_seq"), -1);
}

class GlyphTest : public InfoCardsTest {
protected:
    QBObjectBase* Glyph() {
        Local made;
        CallBuiltin("instance_create_depth", made, 100.0, 50.0, 0.0, kGlyph);
        QBObjectBase* g = Instance_Of(made.v);
        Set(g, "SKILL_ID", 1);
        return g;
    }
};

// Hovering, the glyph pulses every 160 steps: a silhouette and a shrink to 0.8 each time.
TEST_F(GlyphTest, PulsesEvery160Steps) {
    QBObjectBase* g = Glyph();
    for (int i = 0; i < 159; ++i) Step();
    EXPECT_EQ(Count(kSilhouette), 0);
    Step();
    EXPECT_EQ(Count(kSilhouette), 1);
    EXPECT_EQ(Get(g, "scale"), 0.8);
    EXPECT_EQ(Get(g, "t_vfx_growth"), 0);
    for (int i = 0; i < 160; ++i) Step();
    EXPECT_GE(Count(kSilhouette), 1);
    EXPECT_EQ(Get(g, "t_vfx_growth"), 0) << "the second pulse on step 320";
}

// Switched to charging with its count at 100, the charge ends in its first charging step;
// absorbing then ends on its 149th step with the skill card opened for the glyph's skill
// (an existing card is reused).
TEST_F(GlyphTest, ChargesThenIsAbsorbedIntoTheSkillCard) {
    QBObjectBase* g = Glyph();
    for (int i = 0; i < 99; ++i) Step();
    ASSERT_EQ(Get(g, "t_vfx_growth"), 99);
    Set(g, "state", 27);
    Step();
    EXPECT_EQ(Get(g, "state"), 28);
    QBObjectBase* existing = Card(kSkillCard, 0);
    for (int i = 0; i < 148; ++i) Step();
    EXPECT_EQ(Count(kGlyph), 1);
    Step();
    EXPECT_EQ(Count(kGlyph), 0);
    EXPECT_EQ(Count(kSkillCard), 1);
    EXPECT_EQ(Get(existing, "SKILL_ID"), 1);
}

}  // namespace

}  // namespace info_cards_test
