// Script asset _ACCESSIBILITY and the library's wrap under its stepped numbers: each setter
// changes one member of a Settings record and returns what the menu row shows.
#include <memory>

#include "game_test_support.h"

namespace accessibility_test {

namespace {

// Runs the accessibility menu's setter scripts against a small settings tree and checks what they
// return and what they leave in it. SetUp builds the tree for every test and publishes it through
// the global gv::Settings, where the scripts find it. A test then writes a starting value into one
// record, runs a script with Call and reads the same record back. The error tests let a script
// throw QBQVLException and compare its message or the frames in its trace.
class AccessibilityTest : public gametest::GameTest {
protected:
    void SetUp() override {
        gametest::GameTest::SetUp();
        // A fatal failure in the base SetUp leaves just that function, so it has to be checked
        // here before any record is made.
        if (HasFatalFailure()) return;
        Local settings, visual, debug;
        MakeStruct(settings);
        MakeStruct(visual);
        MakeStruct(debug);
        MakeStruct(gameplay_);
        MakeStruct(show_);
        MakeStruct(cheats_);
        Member_Set(settings.v.obj, mv::VISUAL, visual);
        Member_Set(settings.v.obj, mv::DEBUG, debug);
        Member_Set(debug.v.obj, mv::GAMEPLAY, gameplay_);
        Member_Set(debug.v.obj, mv::SHOW, show_);
        Member_Set(debug.v.obj, mv::CHEATS, cheats_);
        Global_Set(gv::Settings, settings);
        visual_ = visual;
    }
    static void MakeStruct(Local& out) { Object_CreatePlain(&out.v); }
    static void SetNumber(const Local& record, const SlotRef& member, double d) {
        Local value(d);
        Member_Set(record.v.obj, member, value);
    }
    // Fills out and also returns its RValue, so a check can take .real in one expression. That
    // field is read without a look at the kind, so tests that expect a bool or undefined ask
    // Value_Kind first.
    static RValue Read(const Local& record, const SlotRef& member, Local& out) {
        Object_GetVar(record.v.obj, member.id, ARRAY_NO_INDEX, &out.v);
        return out.v;
    }

    // These refer to the very records hung under gv::Settings, not to duplicates: a script writes
    // through the global and the test sees the change here.
    Local visual_, gameplay_, show_, cheats_;
};

TEST_F(AccessibilityTest, WrapBringsValuesBetweenItsBounds) {
    // With the upper bound given first, a value outside comes back by that bound, not by the
    // distance between the two: 2.5 in 2, 0.5 gives 2.5 - 2 = 0.5, and -1 gives -1 + 2 = 1. Values
    // equal to a bound stay, and 0, being under 0.5, becomes 2.
    const struct {
        double value, a, b, wrapped;
    } kCases[] = {{2.5, 2, 0.5, 0.5}, {0, 2, 0.5, 2},     {2.25, 0.5, 2, 1.75}, {-1, 2, 0.5, 1},
                  {2, 2, 0.5, 2},     {0.5, 2, 0.5, 0.5}, {7, 5, 0, 2},         {-3, 5, 0, 2}};
    for (const auto& c : kCases) {
        Local out;
        Call(qvl_Script_wrap, out, c.value, c.a, c.b);
        EXPECT_DOUBLE_EQ(out.Real(), c.wrapped) << c.value << " in " << c.a << ", " << c.b;
    }
    try {
        Local out;
        Call(qvl_Script_wrap, out, 5.0, 0.0);  // both bounds 0: mod by 0
        // Without this a call that throws nothing would skip the catch block and the test would
        // pass.
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_NE(std::string(e.what()).find("unable to mod by 0"), std::string::npos) << e.what();
    }
}

TEST_F(AccessibilityTest, SteppedNumbersCycleByHalves) {
    // The member after each call, from 1: 1.5, 2, 0.5, 1; and from values off the cycle.
    SetNumber(gameplay_, mv::buffer_jump, 1);
    // The member is not reset between passes, so each call starts from what the last one stored.
    // From 2 the step gives 2.5, which wraps to 0.5.
    for (double expected : {1.5, 2.0, 0.5, 1.0}) {
        Local out, stored;
        Call(qvl_Script_access_set_buffer_jump, out);
        EXPECT_DOUBLE_EQ(out.Real(), expected);
        Read(gameplay_, mv::buffer_jump, stored);
        EXPECT_DOUBLE_EQ(stored.Real(), expected);
    }
    const struct {
        CompiledFunction fn;
        const SlotRef* member;
        double from, to;
    } kCases[] = {{qvl_Script_access_set_coyote_time, &mv::coyote_time, 0, 0.5},
                  {qvl_Script_access_set_attack_buffer, &mv::attack_buffer, 2.25, 0.75},
                  {qvl_Script_access_set_iframes, &mv::iframes, -1, 1.5}};
    // The half is added before the wrap: 2.25 becomes 2.75 and then 0.75, while -1 becomes -0.5
    // and then 1.5.
    for (const auto& c : kCases) {
        SetNumber(gameplay_, *c.member, c.from);
        Local out, stored;
        Call(c.fn, out);
        EXPECT_DOUBLE_EQ(Read(gameplay_, *c.member, stored).real, c.to) << c.member->name;
    }
}

TEST_F(AccessibilityTest, SteppedStringReportsStepOne) {
    // The text looks like a number but keeps its text kind, and the step does not convert it. The
    // trace holds the setter's frame alone, so the error does not come from inside wrap.
    Local text("1");
    Member_Set(gameplay_.v.obj, mv::iframes, text);
    try {
        Local out;
        Call(qvl_Script_access_set_iframes, out);
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        EXPECT_EQ(TraceOf(e), (std::vector<std::string>{"qvl_Script_access_set_iframes (line 1)"}));
    }
}

TEST_F(AccessibilityTest, HudSizeSwitchesBetweenOneAndHalfTheScreen) {
    const struct {
        double screen, hud, stored;
        const char* shown;
    } kCases[] = {
        {3, 1, 1.5, "Dynamic"}, {3, 1.5, 1, "Original"}, {2, 1, 1, "Original"}, {5, 2, 1, "Original"}};
    // A size of 1 changes to half the screen, 3 / 2 = 1.5, and any other size tried goes back to
    // 1. On a screen of 2 the half is 1 again, so the row still shows "Original".
    for (const auto& c : kCases) {
        SetNumber(visual_, mv::screen_size, c.screen);
        SetNumber(visual_, mv::hud_size, c.hud);
        Local out, stored;
        Call(qvl_Script_access_set_hud_size, out);
        EXPECT_EQ(Text(out.v), c.shown) << c.hud;
        EXPECT_DOUBLE_EQ(Read(visual_, mv::hud_size, stored).real, c.stored) << c.hud;
    }
}

TEST_F(AccessibilityTest, SlidersStoreTheirArgumentUnchanged) {
    Local out, stored;
    Call(qvl_Script_access_set_brightness, out, 2.5);
    EXPECT_EQ(Read(visual_, mv::brightness, stored).real, 2.5);
    EXPECT_EQ(Value_Kind(&out.v), VALUE_UNDEFINED);
    Call(qvl_Script_access_set_saturation, out, 0.35);
    EXPECT_EQ(Read(visual_, mv::saturation, stored).real, 0.35);
    // Called without its argument, the setter neither fails nor keeps the earlier 2.5: it
    // overwrites the member with undefined.
    Call(qvl_Script_access_set_brightness, out);
    Read(visual_, mv::brightness, stored);
    EXPECT_EQ(Value_Kind(&stored.v), VALUE_UNDEFINED);
}

TEST_F(AccessibilityTest, TogglesStoreTheOppositeAsABool) {
    const struct {
        CompiledFunction fn;
        Local* group;
        const SlotRef* member;
    } kToggles[] = {
        {qvl_Script_access_toggle_col_enemies, std::addressof(show_), &mv::col_enemies},
        {qvl_Script_access_toggle_gui, std::addressof(show_), &mv::gui},
        {qvl_Script_access_toggle_best_choices, std::addressof(gameplay_), &mv::best_choices},
        {qvl_Script_access_toggle_fake_walls, std::addressof(show_), &mv::fake_walls},
        {qvl_Script_access_toggle_inf_hp, std::addressof(cheats_), &mv::inf_hp},
        {qvl_Script_access_toggle_inf_sta, std::addressof(cheats_), &mv::inf_sta},
        {qvl_Script_access_toggle_inf_items, std::addressof(cheats_), &mv::inf_items},
        {qvl_Script_access_toggle_inf_souls, std::addressof(cheats_), &mv::inf_souls},
        {qvl_Script_access_toggle_untouchable, std::addressof(cheats_), &mv::untouchable},
        {qvl_Script_access_toggle_dev_console, std::addressof(show_), &mv::dev_console},
        {qvl_Script_access_toggle_hitbox, std::addressof(show_), &mv::hitbox},
        {qvl_Script_access_toggle_triggers, std::addressof(show_), &mv::triggers},
        {qvl_Script_access_toggle_enemy_fov, std::addressof(show_), &mv::enemy_fov},
        {qvl_Script_access_toggle_fps, std::addressof(show_), &mv::fps},
    };
    for (const auto& t : kToggles) {
        // A number counts as true above 0.5, so 0.4 reads as false and is switched to true,
        // although it is not zero.
        for (const auto& [from, to] : {std::pair{1.0, false}, std::pair{0.4, true}}) {
            SetNumber(*t.group, *t.member, from);
            Local out, stored;
            Call(t.fn, out);
            EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL) << t.member->name;
            EXPECT_EQ(Value_AsBool(&out.v), to) << t.member->name << " from " << from;
            Read(*t.group, *t.member, stored);
            // The member went in as a number, so this shows that the script stores a real bool and
            // does not just return one.
            EXPECT_EQ(Value_Kind(&stored.v), VALUE_BOOL) << t.member->name;
            EXPECT_EQ(Value_AsBool(&stored.v), to) << t.member->name;
        }
    }
    // An undefined member reads as false: the switch turns it on.
    Local undefined, out;
    Value_SetUndefined(&undefined.v);
    Member_Set(show_.v.obj, mv::fps, undefined);
    Call(qvl_Script_access_toggle_fps, out);
    EXPECT_TRUE(Value_AsBool(&out.v));
}

// Two frames of the test stand for the menu's row call; the hud-size script fails in its
// step 2 (the division of a text), and the report shows each frame at its own step.
RValue* qvl_Script_test_row(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_test_row", self, other, result, argc, args, 0);
    // The step is set before the call because the trace reports the step a frame had reached when
    // the error passed through it.
    f.line(9);
    return Script(f, qvl_Script_access_set_hud_size, result);
}
RValue* qvl_Script_test_menu(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_test_menu", self, other, result, argc, args, 0);
    f.line(5);
    return Script(f, qvl_Script_test_row, result);
}

TEST_F(AccessibilityTest, ErrorThreeFramesDeepReportsEachStep) {
    Local text("big");
    Member_Set(visual_.v.obj, mv::screen_size, text);
    // Size 1 sends the script to the branch that halves screen_size, where the text "big" cannot
    // be divided.
    SetNumber(visual_, mv::hud_size, 1);
    try {
        Local out;
        Call(qvl_Script_test_menu, out);
        FAIL() << "no error";
    } catch (const QBQVLException& e) {
        // The trace runs from the innermost frame outwards, so the script that failed comes first
        // and the menu last.
        EXPECT_EQ(TraceOf(e), (std::vector<std::string>{"qvl_Script_access_set_hud_size (line 2)",
                                                        "qvl_Script_test_row (line 9)",
                                                        "qvl_Script_test_menu (line 5)"}));
    }
    // The exception has unwound three frames by now. Each must have taken itself off the call
    // depth and the trace list on the way out, or later calls would start with stale frames.
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
    EXPECT_EQ(StackTrace_GetHead(), nullptr);
}

}  // namespace

}  // namespace accessibility_test
