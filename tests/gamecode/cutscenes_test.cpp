// Cutscene prompts and letterbox bars: the prompt controller's timer and its four modes (press,
// hold, mash, choice) driven step by step with keys of the default layout, the time-out's
// verdicts, and the bars' growth, player lock and departure. Success and failure events are
// ids outside the event table, so each start shows as its own "not found" log line.
#include <algorithm>

#include "game_assets.h"
#include "player_support.h"

namespace cutscenes_test {

namespace {

using gametest::PlayerTest;

constexpr double kNext = 1001, kLose = 1002;
constexpr int kLeftKey = 37, kUpKey = 38, kRightKey = 39, kDownKey = 40, kConfirmKey = 90, kAttackKey = 88;

class CutscenesTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        controller_ = Make(obj::o_Controller_cutscenes, 0, 0);
        SetDifficulty(1);
        (void)LogLines();
    }
    static void SetDifficulty(double d) {
        Local v(d);
        SetGlobal("DIFFICULTY", v.v);
    }
    // The controller's Step n times, the keys pressed (and held) in each of those steps.
    void StepPrompt(int n = 1, std::initializer_list<int> keys = {}) {
        for (int i = 0; i < n; ++i) {
            for (int key : keys) Press(key);
            Local out;
            qvl_Object_o_Controller_cutscenes_Step_0(controller_, controller_, &out.v, 0, nullptr);
            IO_State().keys.pressed.fill(0);
            IO_State().keys.held.fill(0);
        }
    }
    // How many times the event was started since the last look (each start of an id outside
    // the table writes its "not found" line).
    static int Started(double id, const std::vector<std::string>& lines) {
        const std::string text = "Event " + std::to_string(static_cast<int>(id)) + " not found";
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.ends_with(text); }));
    }
    // A prompt from a fresh record: action, mode, success event; a timer of seconds.
    static void Prompt(double action, double mode, double seconds) {
        Local out, yes;
        Value_SetBool(&yes.v, true);
        Call(qvl_Script_cutscene_start, out);
        Call(qvl_Script_cutscene_set_key, out, action, mode, kNext);
        Call(qvl_Script_cutscene_set_timer, out, seconds, kLose, yes);
    }
    double Field(const char* name) const { return Get(controller_, name); }
    static bool Truthy(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Truthy();
    }

    QBObjectBase* controller_ = nullptr;
};

TEST_F(CutscenesTest, PressPromptStartsItsEventOnEveryPressAndFailsOnTimeOut) {
    Prompt(3, 0, 3);
    EXPECT_EQ(Field("TIMER"), 180);
    StepPrompt(10);
    StepPrompt(1, {kUpKey});
    StepPrompt(1, {kDownKey});
    StepPrompt(1, {kUpKey});
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Started(kNext, lines), 2) << "every press, the prompt staying on";
    EXPECT_EQ(Started(kLose, lines), 0);

    // Answered, but nothing set a new timer: the old one still runs out, once.
    StepPrompt(179 - 13);
    EXPECT_EQ(Started(kLose, LogLines()), 0);
    StepPrompt(1);
    EXPECT_EQ(Started(kLose, LogLines()), 1);
    StepPrompt(100);
    EXPECT_EQ(Started(kLose, LogLines()), 0);
    EXPECT_FALSE(Truthy(controller_, "TIMER_ON"));
    EXPECT_TRUE(Truthy(controller_, "ON"));

    // A timer of no length never counts and never times out.
    Prompt(3, 0, 0);
    StepPrompt(400);
    EXPECT_EQ(Started(kLose, LogLines()), 0);
    EXPECT_EQ(Field("TIMER"), 0);

    // Ended, nothing is advanced.
    Prompt(3, 0, 1);
    Local out;
    Call(qvl_Script_cutscene_end, out);
    StepPrompt(120, {kUpKey});
    lines = LogLines();
    EXPECT_EQ(Started(kNext, lines) + Started(kLose, lines), 0);
}

TEST_F(CutscenesTest, HoldHeldWithoutBreakSucceedsThirtyStepsAfterFilling) {
    Prompt(4, 1, 10);
    for (int step = 1; step <= 129; ++step) {
        StepPrompt(1, {kDownKey});
        if (step == 100) {
            EXPECT_NEAR(Field("KEY_HOLD_VALUE"), 100 + 1.0 / 30, 1e-9);
        }
    }
    EXPECT_EQ(Started(kNext, LogLines()), 0);
    StepPrompt(1, {kDownKey});  // this step's timer check sees the meter at 101
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Started(kNext, lines), 1);
    EXPECT_EQ(Started(kLose, lines), 0);
    EXPECT_EQ(Field("KEY_INDEX"), 1);

    // Let go, the meter drains 4 a step (and is held to 100).
    StepPrompt(1);
    EXPECT_NEAR(Field("KEY_HOLD_VALUE"), 97, 1e-9);
    EXPECT_EQ(Field("KEY_INDEX"), 0);
}

TEST_F(CutscenesTest, HoldTimeOutJudgesTheMeterAgainstItsMark) {
    // difficulty, meter at the time-out -> success (the mark is 100 - 8 / difficulty; a
    // difficulty of 0 or less counts as 1).
    const struct {
        double difficulty, meter;
        bool succeeds;
    } kCases[] = {{1, 92, true},    {1, 91.9, false}, {2, 96, true},
                  {2, 95.9, false}, {0, 92, true},    {-1, 91.9, false}};
    for (const auto& c : kCases) {
        SetDifficulty(c.difficulty);
        Prompt(4, 1, 1.0 / 60);  // one step
        Local out;
        Call(qvl_Script_cutscene_set_hold, out, c.meter);
        StepPrompt(1);
        const std::vector<std::string> lines = LogLines();
        EXPECT_EQ(Started(kNext, lines), c.succeeds ? 1 : 0) << c.difficulty << " " << c.meter;
        EXPECT_EQ(Started(kLose, lines), c.succeeds ? 0 : 1) << c.difficulty << " " << c.meter;
    }
}

TEST_F(CutscenesTest, MashMeterFallsEveryStepAndPressesLiftIt) {
    // difficulty -> fall per step and gain per press (0 or less counts as 1).
    const struct {
        double difficulty, fall, gain;
    } kCases[] = {{1, 0.3, 4}, {2, 0.6, 2}, {0, 0.3, 4}, {-2, 0.3, 4}};
    for (const auto& c : kCases) {
        SetDifficulty(c.difficulty);
        Prompt(5, 3, 5);
        Local out, undefined;
        Call(qvl_Script_cutscene_set_mash, out, 50.0, 85.0, undefined);
        StepPrompt(1);
        EXPECT_NEAR(Field("KEY_MASH_VALUE"), 50 - c.fall, 1e-9) << c.difficulty;
        StepPrompt(1, {kAttackKey});
        EXPECT_NEAR(Field("KEY_MASH_VALUE"), 50 - 2 * c.fall + c.gain, 1e-9) << c.difficulty;
    }
    // Never pressed, the meter ends below its mark: the time-out fails.
    SetDifficulty(1);
    Prompt(5, 3, 1);
    Local out, undefined;
    Call(qvl_Script_cutscene_set_mash, out, 50.0, 85.0, undefined);
    (void)LogLines();
    StepPrompt(60);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Started(kLose, lines), 1);
    EXPECT_EQ(Started(kNext, lines), 0);
    EXPECT_NEAR(Field("KEY_MASH_VALUE"), 50 - 60 * 0.3, 1e-9);
}

class CutsceneChoiceTest : public CutscenesTest {
protected:
    // A choice prompt with the events of its four slots (-4: an empty slot).
    void Choice(std::vector<double> events) {
        Local out, texts, list;
        Call(qvl_Script_cutscene_start, out);
        Call(qvl_Script_cutscene_set_key, out, -1.0, 0.0, -1.0);
        MakeArray(list, events);
        NewTexts(texts);
        Call(qvl_Script_cutscene_set_selection, out, 5.0, texts, list);
    }
    static void NewTexts(Local& out) {
        const Local texts[4] = {Local("Stay"), Local("Run"), Local(""), Local("Hide")};
        MakeArray(out, {0, 0, 0, 0});
        for (int i = 0; i < 4; ++i) Element_Set(out, i, texts[i]);
    }
    // The delayed-event instance's event id and delay (none: nan).
    std::pair<double, double> Scheduled() const {
        if (Count(obj::o_setter_alarm) != 1) return {NAN, NAN};
        Local found, alarm;
        CallBuiltin("instance_find", found, obj::o_setter_alarm, 0.0);
        QBObjectBase* setter = Instance_Of(found.v);
        Object_GetVar(setter, Variable_FindSlotId("alarm"), 0, &alarm.v);
        return {Get(setter, "ev_id"), alarm.Real()};
    }
};

TEST_F(CutsceneChoiceTest, DirectionsSelectOnlyOnAnOddCountAndConfirmLocks) {
    Choice({1001, 1003, -4, 1004});
    EXPECT_EQ(Field("KEY_X"), 192);
    EXPECT_EQ(Field("KEY_Y"), 184);
    // keys pressed together -> the selection after them.
    const struct {
        std::vector<int> keys;
        double selected;
    } kSteps[] = {{{kLeftKey, kUpKey}, -1},
                  {{kLeftKey, kUpKey, kDownKey}, 3},
                  {{kRightKey}, 3},
                  {{kLeftKey, kUpKey, kRightKey, kDownKey}, 3},
                  {{kUpKey}, 1},
                  {{kLeftKey}, 0}};
    for (const auto& s : kSteps) {
        for (int key : s.keys) Press(key);
        StepPrompt(1);
        EXPECT_EQ(Field("CHOICE_KEY_SELECTED"), s.selected) << s.keys.size();
    }
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
    StepPrompt(1, {kConfirmKey});
    EXPECT_TRUE(Truthy(controller_, "CHOICE_LOCK"));
    EXPECT_EQ(Scheduled(), std::make_pair(1001.0, 75.0)) << "1.25 seconds later";
    StepPrompt(1, {kUpKey});
    EXPECT_EQ(Field("CHOICE_KEY_SELECTED"), 0) << "locked";

    // Confirm with nothing selected does nothing; a direction and confirm in one step select
    // and confirm at once.
    Choice({1001, 1003, -4, 1004});
    StepPrompt(1, {kConfirmKey});
    EXPECT_FALSE(Truthy(controller_, "CHOICE_LOCK"));
    StepPrompt(1, {kDownKey, kConfirmKey});
    EXPECT_TRUE(Truthy(controller_, "CHOICE_LOCK"));
    EXPECT_EQ(Count(obj::o_setter_alarm), 2);
}

TEST_F(CutsceneChoiceTest, TimedChoicePicksOnlyASlotWithAnEvent) {
    bool seen[4] = {false, false, false, false};
    for (int round = 0; round < 24; ++round) {
        Choice({-4, 1003, -4, 1004});
        Local out;
        Call(qvl_Script_cutscene_set_timer, out, 1.0 / 60, kLose);
        StepPrompt(1);
        const auto [event, delay] = Scheduled();
        ASSERT_TRUE(event == 1003 || event == 1004) << round << " " << event;
        EXPECT_EQ(delay, 90) << "1.5 seconds later";
        const double slot = event == 1003 ? 1 : 3;
        seen[static_cast<int>(slot)] = true;
        EXPECT_TRUE(Truthy(controller_, "CHOICE_LOCK"));
        EXPECT_EQ(Field("CHOICE_KEY_SELECTED"), -1) << "the highlight still shows no selection";
        Local last, flags, row, pick, act;
        GetGlobal("LAST_CHOICE", last);
        EXPECT_EQ(last.Real(), slot);
        GetGlobal("flags_choice", flags);
        GetGlobal("ACT", act);
        Element_Get(flags, Value_AsInt32(&act.v), row);
        EXPECT_EQ(Value_AsReal(Element_Get(row, 5, pick)), slot);
        CallBuiltin("instance_destroy", out, obj::o_setter_alarm);
        room_->RemoveMarkedInstances(false);
    }
    EXPECT_TRUE(seen[1] && seen[3]) << "either slot with an event";

    // Nothing to pick: the prompt fails instead.
    Choice({-4, -4, -4, -4});
    Local out;
    Call(qvl_Script_cutscene_set_timer, out, 1.0 / 60, kLose);
    (void)LogLines();
    StepPrompt(1);
    EXPECT_EQ(Started(kLose, LogLines()), 1);
    EXPECT_EQ(Count(obj::o_setter_alarm), 0);
}

class BordersTest : public CutscenesTest {
protected:
    void StepBars(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Local out;
            qvl_Object_o_cutscene_borders_Step_0(bars_, bars_, &out.v, 0, nullptr);
            room_->RemoveMarkedInstances(false);
            if (Count(obj::o_cutscene_borders) == 0) bars_ = nullptr;
            if (bars_ == nullptr) return;
        }
    }
    bool Locked() const { return Get(player_, "main_state") == 2; }
    QBObjectBase* bars_ = nullptr;
};

TEST_F(BordersTest, BarsComeInLockThePlayerAndGoOutFreeingIt) {
    MakePlayer(100, 100);
    Local out, undefined;
    Call(qvl_Script_cutscene_set_borders, out, undefined, undefined);
    bars_ = Instance_Of(out.v);
    ASSERT_NE(bars_, nullptr);
    EXPECT_EQ(Get(bars_, "depth"), -1001);
    EXPECT_EQ(Get(bars_, "size_max"), 14);
    StepBars(27);
    EXPECT_EQ(Get(bars_, "size_act"), 13.5);
    StepBars(1);
    EXPECT_EQ(Get(bars_, "size_act"), 14);
    StepBars(2);
    EXPECT_FALSE(Locked()) << "no check step yet";
    StepBars(1);
    EXPECT_TRUE(Locked()) << "step 31 is the first check step";
    EXPECT_EQ(Get(bars_, "size_act"), 14);

    // Out: the existing bars answer with their object index.
    Call(qvl_Script_cutscene_set_borders, out, 0.0, undefined);
    EXPECT_EQ(out.Real(), obj::o_cutscene_borders);
    EXPECT_TRUE(Truthy(bars_, "is_out"));
    StepBars(30);  // step 61: the next check step is 62
    ASSERT_NE(bars_, nullptr);
    StepBars(1);
    ASSERT_NE(bars_, nullptr) << "not gone on a check step while still high";
    EXPECT_NEAR(Get(bars_, "size_act"), 14 - 31 * 0.35, 1e-9);
    StepBars(30);  // step 92: at or below 0 since out-step 40, but not a check step
    ASSERT_NE(bars_, nullptr);
    StepBars(1);
    EXPECT_EQ(bars_, nullptr) << "gone on the check step of step 93";
    EXPECT_FALSE(Locked());
}

TEST_F(BordersTest, BarsGoingOutKeepThePlayerHeldForAnOpenTextBoxAndCanBeCalledBack) {
    MakePlayer(100, 100);
    Local out, undefined, no;
    Value_SetBool(&no.v, false);
    Call(qvl_Script_cutscene_set_borders, out, 6.0, undefined);
    bars_ = Instance_Of(out.v);
    StepBars(12);
    EXPECT_EQ(Get(bars_, "size_act"), 6);
    Call(qvl_Script_cutscene_set_borders, out, 0.0, no);
    StepBars(2);
    EXPECT_NEAR(Get(bars_, "size_act"), 6 - 0.7, 1e-9);
    // Called back in from where it is.
    Call(qvl_Script_cutscene_set_borders, out, 14.0, undefined);
    StepBars(1);
    EXPECT_NEAR(Get(bars_, "size_act"), 5.8, 1e-9);

    // Sent out with a text box open: at the end the player stays held.
    Make(game_asset::object_o_textbox_intro, 0, 0);
    Call(qvl_Script_cutscene_set_borders, out, 0.0, no);
    StepBars(62);
    EXPECT_EQ(bars_, nullptr);
    EXPECT_TRUE(Locked());
}

}  // namespace

}  // namespace cutscenes_test
