// The start screen at 60 steps a second: the logo's build-up timing, input read only while
// active, and the hand-over to the game's opening when the fade-out ends.
#include <regex>
#include <string>

#include "game_assets.h"
#include "game_room_support.h"
#include "io/input_state.h"

namespace start_screen_test {

namespace {

using gametest::GameRoomTest;

constexpr double kStartScreen = game_asset::object_o_GUI_devbuild_menu_start;
constexpr int32_t kConfirmKey = 90;  // confirm on the default keyboard layout

class StartScreenTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        IO_Clear();
    }
    // The main controller (with the common texts in place), the cutscene controller the
    // screen's confirm starts a cutscene through (both made at game start), and the screen.
    void MakeScreen() {
        Local out, made;
        ASSERT_NE(MakeMainController(), nullptr);
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, static_cast<double>(obj::o_Controller_cutscenes));
        Call(qvl_Script_default_set_controls, out);
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kStartScreen);
        screen_ = Instance_Of(made.v);
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        IO_Clear();
        GameRoomTest::TearDown();
    }
    double Alpha(int32_t layer) const {
        Local array;
        Object_GetVar(screen_, Variable_FindSlotId("logo_alpha"), ARRAY_NO_INDEX, &array.v);
        return Value_AsReal(&array.v.arr->elements[layer]);
    }
    double State() const { return Get(screen_, "state"); }
    // One step with the confirm key pressed in it (or not).
    void StepWith(bool confirm) {
        IO_State().keys.pressed[kConfirmKey] = confirm ? 1 : 0;
        Step();
        IO_State().keys.pressed[kConfirmKey] = 0;
    }

    QBObjectBase* screen_ = nullptr;
};

// Layer 2 rises from the 40th step (t_logo above 39.6); counting that step as the first, it is
// full on the 67th, the main layer starts on the same step and the screen is active on the
// 176th (steps 40, 106 and 215 of the screen's life).
TEST_F(StartScreenTest, TheLogoBuildsUpOnItsSchedule) {
    MakeScreen();
    EXPECT_EQ(Get(screen_, "depth"), -1000);
    EXPECT_EQ(State(), 27);
    EXPECT_EQ(Get(screen_, "logo_yoff"), 32);
    for (int step = 1; step <= 39; ++step) StepWith(step == 20);  // a press while opening is ignored
    EXPECT_EQ(Alpha(2), 0) << "nothing before the 40th step";
    Step();
    EXPECT_DOUBLE_EQ(Alpha(2), 0.015);
    for (int step = 41; step <= 105; ++step) StepWith(step == 100);
    EXPECT_LT(Alpha(2), 1);
    EXPECT_EQ(Alpha(0), 0);
    Step();  // the 67th of the build-up
    EXPECT_EQ(Alpha(2), 1);
    EXPECT_DOUBLE_EQ(Alpha(0), 0.1) << "the main layer starts on the same step";
    for (int step = 107; step <= 214; ++step) Step();
    EXPECT_EQ(State(), 27);
    Step();  // the 176th of the build-up
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(Alpha(1), 0) << "frame 1 never shows";
    Step();
    EXPECT_LT(Get(screen_, "logo_yoff"), 32) << "the logo eases up while active";
}

// The fade starts on the 80th step of the closing (t_logo above 79.8); counting that step as
// the first, the screen hands over on the 148th (the closing's 227th step).
TEST_F(StartScreenTest, ConfirmingHandsTheGameToItsOpening) {
    MakeScreen();
    for (int step = 1; step <= 215; ++step) Step();
    ASSERT_EQ(State(), 3);
    StepWith(true);
    EXPECT_EQ(State(), 28);
    EXPECT_EQ(Get(screen_, "t_logo"), 0);
    EXPECT_EQ(Count(obj::o_cutscene_borders), 1) << "the cutscene's letterbox bars";
    const double yoff = Get(screen_, "logo_yoff");
    for (int step = 1; step <= 226; ++step) StepWith(step == 10);  // a second press is ignored
    EXPECT_EQ(State(), 28);
    EXPECT_EQ(Get(screen_, "logo_yoff"), yoff) << "the logo stops where it is";
    EXPECT_EQ(Count(kStartScreen), 1);
    EXPECT_EQ(Count(obj::o_Player_Start), 0);
    Step();  // the closing's 227th step
    EXPECT_EQ(Count(kStartScreen), 0);
    ASSERT_EQ(Count(obj::o_Player_Start), 1);
    Local made;
    CallBuiltin("instance_find", made, obj::o_Player_Start, 0.0);
    QBObjectBase* start = Instance_Of(made.v);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Get(start, "x"), 240);
    EXPECT_EQ(Get(start, "y"), 148);
    EXPECT_EQ(Get(start, "depth"), -10);
    Local flag;
    Object_GetVar(start, Variable_FindSlotId("use_intro"), ARRAY_NO_INDEX, &flag.v);
    EXPECT_TRUE(flag.Truthy());
    Object_GetVar(start, Variable_FindSlotId("to_npc"), ARRAY_NO_INDEX, &flag.v);
    EXPECT_TRUE(flag.Truthy());
}

TEST_F(StartScreenTest, TheFooterCarriesTheVersion) {
    WriteGameFile("DATA/data_common_text",
                  "{\"ENG\": {\"UI_LABEL_PRESS_START\": \"Press %key%\", \"UI_LABEL_MENU_FOOTER\": \"Made by us - "
                  "version {0}\"}, \"ESP\": {}, \"FRA\": {}, \"JAP\": {}}");
    MakeScreen();
    Local texts;
    Object_GetVar(screen_, Variable_FindSlotId("texts"), ARRAY_NO_INDEX, &texts.v);
    ASSERT_EQ(Value_Kind(&texts.v), VALUE_ARRAY);
    ASSERT_EQ(texts.v.arr->length, 2);
    EXPECT_EQ(Text(texts.v.arr->elements[0]), "Press %key%");
    const std::string footer = Text(texts.v.arr->elements[1]);
    const std::string lead = "Made by us - version ";
    ASSERT_EQ(footer.rfind(lead, 0), 0u) << footer;
    // v, major, minor, then the build's two-digit year, w and two-digit week.
    const std::string version = footer.substr(lead.size());
    EXPECT_TRUE(std::regex_match(version, std::regex("v[0-9]+\\.[0-9]+\\.[0-9]{2}w[0-9]{2}"))) << version;
}

}  // namespace

}  // namespace start_screen_test
