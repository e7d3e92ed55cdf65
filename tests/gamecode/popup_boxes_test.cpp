// The pop-up notice, the dialogue's intro flourish and the item box stepped in a room at 60
// steps a second: the notice's fade in, hold and fade out with its item box's slide, its text
// measured one step after creation; the intro's rows, the one text box it makes on its 180th
// step and its fade behind it; the item box's sprite fetched a step late, its wait and its way
// out.
#include <cmath>
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_room_support.h"
#include "object/event_dispatch.h"

namespace popup_boxes_test {

namespace {

constexpr double kPopup = game_asset::object_o_popup_event_box;
constexpr double kIntro = game_asset::object_o_textbox_intro;
constexpr double kTextbox = game_asset::object_o_textbox;
constexpr double kItemBox = game_asset::object_o_textbox_itembox;

class PopupBoxesTest : public gametest::GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        MakeMainController();  // the text box the intro makes reads its texts through it
        Local out;
        Call(qvl_Script_default_set_file, out);  // the player's colour, which the panels take
    }
    QBObjectBase* Alert(const char* text, double seconds) {
        Local box, t;
        Value_SetString(&t.v, text);
        AsCaller(qvl_Script_event_create_alert, box, t, Local(seconds));
        return Instance_Of(box.v);
    }
    static bool Exists(QBObjectBase* o) {
        Local alive;
        CallBuiltin("instance_exists", alive, Local(Get(o, "id")));
        return alive.Truthy();
    }
    // The instance's own alarm and Step events only, n times (other objects stay still).
    void StepOnly(QBObjectBase* o, int n = 1) {
        for (int i = 0; i < n; ++i) {
            auto* inst = static_cast<CInstance*>(o);
            Local alarm;
            Object_GetVar(o, Variable_FindSlotId("alarm"), 0, &alarm.v);
            if (alarm.Real() > 0) {
                alarm = Local(alarm.Real() - 1);
                Object_SetVar(o, Variable_FindSlotId("alarm"), 0, &alarm.v);
                if (alarm.Real() == 0) Instance_PerformEvent(inst, inst, EVENT_TYPE_ALARM, 0);
            }
            Instance_PerformEvent(inst, inst, EVENT_TYPE_STEP, 0);
        }
        room_->RemoveMarkedInstances(false);
    }
    static std::string Text(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return Value_Kind(&v.v) == VALUE_STRING && v.v.str != nullptr ? v.v.str->text : "";
    }
    static std::vector<double> Numbers(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        std::vector<double> out;
        if (Value_Kind(&v.v) == VALUE_ARRAY)
            for (int32_t i = 0; i < v.v.arr->length; ++i) out.push_back(Value_AsReal(&v.v.arr->elements[i]));
        return out;
    }
};

// With the default two seconds: 40 steps in, 120 shown, 100 out, then gone; the item box slides
// 4 down while entering and ends 1 above its start; image_alpha follows alpha.
TEST_F(PopupBoxesTest, ANoticeFadesInHoldsAndFadesOutIn260Steps) {
    for (const bool withItem : {false, true}) {
        QBObjectBase* box = Alert("Saved", 2);
        EXPECT_EQ(Get(box, "depth"), -995) << "the box's own depth replaces the creator's";
        if (withItem) Set(box, "item", 3);
        int step = 0;
        auto RunTo = [&](int target) {
            StepOnly(box, target - step);
            step = target;
        };
        RunTo(39);
        EXPECT_EQ(Get(box, "state"), 27);
        RunTo(40);
        EXPECT_EQ(Get(box, "state"), 3);
        EXPECT_EQ(Get(box, "alpha"), 1);
        EXPECT_NEAR(Get(box, "line_size"), 192, 1e-9);
        EXPECT_NEAR(Get(box, "box_yoff"), withItem ? 4 : 0, 1e-9);
        RunTo(159);
        EXPECT_EQ(Get(box, "state"), 3);
        RunTo(160);
        EXPECT_EQ(Get(box, "state"), 28);
        RunTo(210);
        EXPECT_NEAR(Get(box, "image_alpha"), Get(box, "alpha"), 1e-6);
        EXPECT_NEAR(Get(box, "alpha"), 0.5, 1e-9);
        RunTo(259);
        ASSERT_TRUE(Exists(box)) << withItem;
        EXPECT_NEAR(Get(box, "line_size"), 192 - 1.6 * 99, 1e-9);
        EXPECT_NEAR(Get(box, "box_yoff"), withItem ? 4 - 0.05 * 99 : 0, 1e-9);
        RunTo(260);
        EXPECT_FALSE(Exists(box)) << withItem;
    }
}

// A longer notice only holds longer: five seconds keep it fully shown for 300 steps.
TEST_F(PopupBoxesTest, TheHoldLastsTheCreatorsSeconds) {
    QBObjectBase* box = Alert("Long", 5);
    StepOnly(box, 40 + 299);
    EXPECT_EQ(Get(box, "state"), 3);
    StepOnly(box);
    EXPECT_EQ(Get(box, "state"), 28);
}

// The text is measured in the alarm a step after creation, line by line with the hidden marks
// left out; until then the single width 0 stands.
TEST_F(PopupBoxesTest, TheTextIsMeasuredOneStepAfterCreation) {
    QBObjectBase* box = Alert("A *gold* key\nopens it", 2);
    EXPECT_EQ(Numbers(box, "text_width"), std::vector<double>({0}));
    StepOnly(box);
    Local expected, text("A *gold* key\nopens it");
    Call(qvl_Script_textbox_get_lines_width, expected, text);
    const std::vector<double> widths = Numbers(box, "text_width");
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0], Value_AsReal(&expected.v.arr->elements[0]));
    EXPECT_EQ(widths[1], Value_AsReal(&expected.v.arr->elements[1]));
    EXPECT_GT(widths[0], 0);
}

// The intro makes the text box once, on its 180th step, five depth units deeper and with its
// text id and side, and is gone 80 steps later; every row is full before then and none
// overshoots.
TEST_F(PopupBoxesTest, TheIntroMakesItsTextBoxOnStep180AndFadesBehindIt) {
    Local made, id("DIALOG_A0_00"), yes, side(-1.0);
    Value_SetBool(&yes.v, true);
    AsCaller(qvl_Script_textbox_create, made, id, yes, side);
    QBObjectBase* intro = Instance_Of(made.v);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(Get(intro, "object_index"), kIntro);
    EXPECT_EQ(Get(intro, "out_t"), 180);
    const std::vector<double> speeds = Numbers(intro, "spd");
    ASSERT_EQ(speeds.size(), 48u);
    for (double s : speeds) {
        EXPECT_GE(s, 3);
        EXPECT_LT(s, 5);
    }
    StepOnly(intro, 40);
    EXPECT_NEAR(Get(intro, "alpha"), 1, 1e-9);
    StepOnly(intro, 83);  // 123 steps: even a row at 3 pixels a step is full
    for (double w : Numbers(intro, "xx")) EXPECT_EQ(w, 368);
    StepOnly(intro, 56);
    EXPECT_EQ(Count(kTextbox), 0) << "step 179";
    StepOnly(intro);
    ASSERT_EQ(Count(kTextbox), 1) << "step 180";
    QBObjectBase* box = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kTextbox));
    EXPECT_EQ(Text(box, "text_id"), "DIALOG_A0_00");
    EXPECT_EQ(Get(box, "box_screen_position"), -1);
    EXPECT_EQ(Text(intro, "state"), "out");
    StepOnly(intro, 79);
    EXPECT_TRUE(Exists(intro));
    EXPECT_EQ(Count(kTextbox), 1);
    StepOnly(intro);
    EXPECT_FALSE(Exists(intro)) << "80 steps after the text box";
}

// Until its alarm the item box shows the placeholder; then the item's sprite. It opens in 40
// steps, waits with its offset still creeping up, and leaves in 20 once told "out".
TEST_F(PopupBoxesTest, TheItemBoxFetchesItsSpriteWaitsAndLeavesWhenTold) {
    Local made;
    CallBuiltin("instance_create_depth", made, 192.0, 40.0, 0.0, kItemBox);
    QBObjectBase* box = Instance_Of(made.v);
    Set(box, "item_id", 5);
    EXPECT_EQ(Get(box, "item_sprite"), 109);
    EXPECT_EQ(Get(box, "depth"), -995);
    StepOnly(box);
    Local sprite;
    Call(qvl_Script_item_get_sprite, sprite, 5.0);
    EXPECT_EQ(Get(box, "item_sprite"), sprite.Real());
    StepOnly(box, 38);
    EXPECT_EQ(Text(box, "state"), "in");
    StepOnly(box);
    EXPECT_EQ(Text(box, "state"), "wait");
    const double offset = Get(box, "y_off");
    EXPECT_NEAR(offset, -16 * std::pow(0.975, 40), 1e-9);
    StepOnly(box, 100);
    EXPECT_EQ(Text(box, "state"), "wait");
    EXPECT_EQ(Get(box, "y_off"), offset) << "waiting changes nothing";
    Local out("out");
    Object_SetVar(box, Variable_FindSlotId("state"), ARRAY_NO_INDEX, &out.v);
    StepOnly(box, 19);
    EXPECT_TRUE(Exists(box));
    EXPECT_LT(Get(box, "y_off"), offset);
    StepOnly(box);
    EXPECT_FALSE(Exists(box));
}

}  // namespace

}  // namespace popup_boxes_test
