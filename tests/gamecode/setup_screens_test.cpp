// The first start's brightness setup and the disclaimer it hands over to, the quest banner and
// the level-up letters, at 60 steps a second on the default keyboard layout: fades that ignore
// confirm, held keys moving the settings with their ticks, the files written and the hand-over
// in room 2, the banner's titles and life, and the letters' places, hues and trails.
#include <filesystem>
#include <string>

#include "effects_support.h"
#include "io/input_state.h"
#include "room/room_state.h"

namespace setup_screens_test {

namespace {

constexpr double kSetup = game_asset::object_o_GUI_menu_intro_bright_sat;
constexpr double kDisclaimer = game_asset::object_o_GUI_devbuild_disclaimer;
constexpr double kBanner = game_asset::object_o_vfx_quest_update;
constexpr double kFade = game_asset::object_o_transition_fade;
constexpr int kLeft = 37, kRight = 39, kConfirm = 90, kCancel = 88;

class SetupScreensTest : public gametest::EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        if (HasFatalFailure()) return;
        IO_Clear();
        WriteGameFile("DATA/data_common_text",
                      "{\"ENG\": {\"UI_BRIGHT_TITLE\": \"Bright\", \"UI_SAT_TITLE\": \"Sat\", \"UI_QUEST_START\": "
                      "\"Started\", \"UI_QUEST_END\": \"Ended\", \"UI_QUEST_UPDATED\": \"Updated\"}, \"ESP\": {}, "
                      "\"FRA\": {}, \"JAP\": {}}");
        ASSERT_NE(MakeMainController(), nullptr);
        Local out;
        Call(qvl_Script_default_set_controls, out);
        savedRoom_ = g_CurrentRoomIndex;
        Local flags;
        MakeArray(flags, {1, 0, 0, 0});  // the language chosen, the setup not done
        SetGlobal("flags_persistent", flags.v);
    }
    void TearDown() override {
        g_CurrentRoomIndex = savedRoom_;
        IO_Clear();
        EffectsTest::TearDown();
    }
    QBObjectBase* Make(double object) {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, object);
        return Instance_Of(made.v);
    }
    // One step with these keys held through it and those pressed in it.
    void StepKeys(std::initializer_list<int> held, std::initializer_list<int> pressed = {}) {
        for (int k : held) IO_State().keys.held[k] = 1;
        for (int k : pressed) IO_State().keys.pressed[k] = 1;
        FullStep();
        for (int k : held) IO_State().keys.held[k] = 0;
        for (int k : pressed) IO_State().keys.pressed[k] = 0;
    }
    static double Visual(const char* key) { return Var(GlobalStruct("Settings", {"VISUAL"}), key); }
    std::string Str(QBObjectBase* o, const char* member, int index = -1) const {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        if (index >= 0 && Value_Kind(&v.v) == VALUE_ARRAY) return Text(v.v.arr->elements[index]);
        return Text(v.v);
    }
    double flag(double index) {
        Local out;
        Call(qvl_Script_flag_persistent_get, out, index);
        return out.Real();
    }

    int32_t savedRoom_ = -1;
};

// The setup fades in over 40 steps (confirm ignored); held left lowers the brightness 0.005 a
// frame with a tick on every fourth frame and stops at 0 after 200 frames; held right at the
// top changes nothing; both together change nothing and count no frame.
TEST_F(SetupScreensTest, HeldKeysMoveTheBrightnessWithATickEveryFourthFrame) {
    QBObjectBase* setup = Make(kSetup);
    ASSERT_EQ(Var(setup, "DRAW"), 1) << "flag 1 is not set at a first start";
    EXPECT_EQ(Visual("brightness"), 1);
    for (int i = 0; i < 39; ++i) StepKeys({}, {kConfirm});
    EXPECT_EQ(Var(setup, "state"), 27);
    StepKeys({});
    EXPECT_EQ(Var(setup, "state"), 3);
    EXPECT_EQ(Var(setup, "label"), 0) << "no confirm was taken while fading in";
    EXPECT_EQ(SoundsDuring([&] { StepKeys({kRight}); }), 0);
    EXPECT_EQ(Visual("brightness"), 1) << "already at the top";
    EXPECT_EQ(SoundsDuring([&] { StepKeys({kLeft, kRight}); }), 0);
    EXPECT_EQ(Var(setup, "sfx_t"), 1) << "both held counts no frame";
    EXPECT_EQ(SoundsDuring([&] { StepKeys({kLeft}); StepKeys({kLeft}); StepKeys({kLeft}); }), 1)
        << "the fourth held frame ticks";
    EXPECT_NEAR(Visual("brightness"), 1 - 3 * 0.005, 1e-9);
    int ticks = 0;
    ticks += SoundsDuring([&] { for (int i = 0; i < 197; ++i) StepKeys({kLeft}); });
    EXPECT_NEAR(Visual("brightness"), 0, 1e-9) << "0% after 200 frames";
    EXPECT_EQ(ticks, 49) << "a tick every fourth frame while above 0";
    EXPECT_EQ(SoundsDuring([&] { for (int i = 0; i < 8; ++i) StepKeys({kLeft}); }), 0) << "none at 0";
}

// Confirm moves to the saturation row (its texts), cancel comes back; confirm on the second row
// fades out; a third of a second after the dark, in room 2, the settings and flag 1 are
// written and a disclaimer takes NEXT_ROOM; the disclaimer ignores confirm while fading in and
// asks for the one room change a third of a second after confirm.
TEST_F(SetupScreensTest, EndingInRoomTwoHandsOverToTheDisclaimer) {
    g_CurrentRoomIndex = 2;
    QBObjectBase* setup = Make(kSetup);
    Set(setup, "NEXT_ROOM", 30);
    for (int i = 0; i < 40; ++i) StepKeys({});
    StepKeys({}, {kConfirm});
    EXPECT_EQ(Var(setup, "label"), 1);
    EXPECT_EQ(Str(setup, "titles", 0), "Sat");
    StepKeys({}, {kCancel});
    EXPECT_EQ(Var(setup, "label"), 0);
    EXPECT_EQ(Str(setup, "titles", 0), "Bright");
    for (int i = 0; i < 100; ++i) StepKeys({kLeft});
    StepKeys({}, {kConfirm});
    for (int i = 0; i < 20; ++i) StepKeys({kLeft});
    EXPECT_NEAR(Visual("saturation"), 0.8, 1e-9);
    StepKeys({}, {kConfirm});
    EXPECT_EQ(Var(setup, "state"), 28);
    for (int i = 0; i < 38; ++i) StepKeys({});  // dark on the 20th, then t counts to 19.8
    EXPECT_EQ(Count(kSetup), 1);
    EXPECT_EQ(Count(kDisclaimer), 0);
    StepKeys({});
    EXPECT_EQ(Count(kSetup), 0);
    ASSERT_EQ(Count(kDisclaimer), 1);
    EXPECT_EQ(flag(1), 1);
    EXPECT_TRUE(std::filesystem::exists("save/Settings.zoz") || std::filesystem::exists("Settings.zoz"));
    Local made;
    CallBuiltin("instance_find", made, kDisclaimer, 0.0);
    QBObjectBase* disclaimer = Instance_Of(made.v);
    EXPECT_EQ(Var(disclaimer, "NEXT_ROOM"), 30);
    EXPECT_NEAR(Visual("brightness"), 0.5, 1e-9);

    for (int i = 0; i < 50 && Var(disclaimer, "state") == 27; ++i) StepKeys({}, {kConfirm});
    EXPECT_EQ(Var(disclaimer, "state"), 3) << "confirm is ignored while fading in";
    EXPECT_NEAR(Var(disclaimer, "alpha"), 1, 1e-9);
    StepKeys({}, {kConfirm});
    EXPECT_EQ(Var(disclaimer, "state"), 28);
    for (int i = 0; i < 19; ++i) StepKeys({}, {kConfirm});
    EXPECT_EQ(Count(kFade), 0);
    StepKeys({});
    EXPECT_EQ(Var(disclaimer, "state"), 24);
    EXPECT_EQ(Count(kFade), 1);
    for (int i = 0; i < 30; ++i) StepKeys({}, {kConfirm});
    EXPECT_EQ(Count(kFade), 1) << "one room change only";
}

// Outside room 2 the end only writes the settings; with flag 1 set a new setup leaves at once.
TEST_F(SetupScreensTest, OutsideRoomTwoOnlyTheSettingsAreWrittenAndADoneSetupLeavesAtOnce) {
    g_CurrentRoomIndex = 4;
    QBObjectBase* setup = Make(kSetup);
    for (int i = 0; i < 40; ++i) StepKeys({});
    StepKeys({}, {kConfirm});
    StepKeys({}, {kConfirm});
    for (int i = 0; i < 40; ++i) StepKeys({});
    EXPECT_EQ(Count(kSetup), 0);
    EXPECT_EQ(Count(kDisclaimer), 0);
    EXPECT_NE(flag(1), 1);
    Local out;
    Call(qvl_Script_flag_persistent_set, out, 1.0, 1.0);
    setup = Make(kSetup);
    EXPECT_EQ(Var(setup, "DRAW"), 0);
    EXPECT_EQ(Count(kFade), 1);
}

// The banner's title follows the progress value; made by quest_set_value it shows that quest;
// it lives 290 steps.
TEST_F(SetupScreensTest, TheQuestBannerShowsItsQuestAndLives290Steps) {
    const struct {
        double status;
        const char* title;
    } kCases[] = {{0, "Started"}, {1, "Ended"}, {2, "Updated"}, {-1, "Updated"}};
    for (const auto& c : kCases) {
        QBObjectBase* banner = Make(kBanner);
        Set(banner, "UPDATE_STATUS", c.status);
        qvl_Object_o_vfx_quest_update_Create_0(banner, banner, nullptr, 0, nullptr);
        EXPECT_EQ(Str(banner, "text_title"), c.title) << c.status;
        Local out;
        CallBuiltin("instance_destroy", out, Local(Var(banner, "id")));
        room_->RemoveMarkedInstances(false);
    }
    Local out, name;
    Call(qvl_Script_quest_set_value, out, 12.0, 1.0);
    ASSERT_EQ(Count(kBanner), 1);
    Local made;
    CallBuiltin("instance_find", made, kBanner, 0.0);
    QBObjectBase* banner = Instance_Of(made.v);
    Call(qvl_Script_quests_get_data, name, 12.0, Local("NAME"));
    EXPECT_EQ(Str(banner, "text_quest_name"), Text(name.v));
    EXPECT_EQ(Str(banner, "text_title"), "Ended");
    EXPECT_EQ(Var(banner, "depth"), -1000);
    for (int i = 0; i < 40; ++i) FullStep();
    EXPECT_EQ(Var(banner, "state"), 3);
    for (int i = 0; i < 249; ++i) FullStep();
    EXPECT_EQ(Count(kBanner), 1);
    FullStep();
    EXPECT_EQ(Count(kBanner), 0) << "gone on its 290th step";
}

class LevelUpLettersTest : public SetupScreensTest {
protected:
    QBObjectBase* Burst() {
        Local made;
        CallBuiltin("instance_create_depth", made, 200.0, 300.0, -25.0,
                    static_cast<double>(game_asset::object_o_vfx_levelup));
        return Instance_Of(made.v);
    }
    QBObjectBase* Letter(int frame) {
        for (int i = 0; i < Count(kLetter); ++i) {
            Local made;
            CallBuiltin("instance_find", made, kLetter, static_cast<double>(i));
            QBObjectBase* l = Instance_Of(made.v);
            if (Var(l, "image_index") == frame) return l;
        }
        return nullptr;
    }
    static constexpr double kLetter = game_asset::object_o_vfx_levelup_char;
};

// Each letter 6 pixels right of the one before, 12 after the fifth; the first 19 left of and
// 32 above the set; the hue wraps from 255 to 0.
TEST_F(LevelUpLettersTest, TheLettersStandInTheirPlacesAndTheirHueWraps) {
    Burst();
    for (int i = 0; i < 40; ++i) FullStep();
    ASSERT_EQ(Count(kLetter), 8);
    const double xs[8] = {181, 187, 193, 199, 205, 217, 223, 229};
    for (int k = 0; k < 8; ++k) {
        QBObjectBase* l = Letter(k);
        ASSERT_NE(l, nullptr) << k;
        EXPECT_EQ(Var(l, "x"), xs[k]) << k;
        EXPECT_EQ(Var(l, "ystart"), 268) << k;
    }
    QBObjectBase* first = Letter(0);
    Set(first, "HUE", 255);
    FullStep();
    EXPECT_EQ(Var(first, "HUE"), 0);
}

// At particle setting 0 the letters' trails get an interval of 0: they leave no pieces and
// raise no error; at 1 the same letters, sinking, leave pieces.
TEST_F(LevelUpLettersTest, NoTrailPiecesAtParticleSettingZero) {
    Set(GlobalStruct("Settings", {"VISUAL"}), "particles", 0);
    Burst();
    for (int i = 0; i < 60; ++i) FullStep();
    EXPECT_EQ(Count(kLetter), 8);
    EXPECT_EQ(Count(game_asset::object_o_vfx_trail), 0);
    Set(GlobalStruct("Settings", {"VISUAL"}), "particles", 1);
    Burst();
    for (int i = 0; i < 20; ++i) FullStep();
    EXPECT_GT(Count(game_asset::object_o_vfx_trail), 0);
}

}  // namespace

}  // namespace setup_screens_test
