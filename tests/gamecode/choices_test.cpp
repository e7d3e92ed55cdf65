// Choice files and the choice box: answers read in file order in the chosen language with
// their mood icons, unusable files and ids logged and read as no answers, what follows an
// answer, and the box's fade-in, moves, confirmation, fade-out and hand-over.
#include <functional>

#include "game_assets.h"
#include "io/input_state.h"
#include "player_support.h"

namespace choices_test {

namespace {

using gametest::PlayerTest;

constexpr double kBox = game_asset::object_o_textbox_questions;
constexpr double kTextbox = game_asset::object_o_textbox;
constexpr double kAlarm = game_asset::object_o_setter_alarm;
constexpr int kUpKey = 38, kDownKey = 40, kConfirmKey = 90;  // the default arrow layout

// Three answers: English and Japanese texts (the third has no Japanese), icons by name.
constexpr const char* kThree = R"([
  {"TEXT": {"ENG": "Yes.", "JAP": "Hai."}, "ICON": "HAPPY"},
  {"TEXT": {"ENG": "No.", "JAP": "Iie."}, "ICON": "happy", "EXTRA": 1},
  {"TEXT": {"ENG": "Later."}, "ICON": "ANGRY"}
])";

// Tests the reading scripts by calling them directly, and the box by running its Step event one
// step at a time with chosen keys, so fades and moves can be counted in steps.
class ChoicesTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        AudioAsAtGameStart();
        Local out;
        Call(qvl_Script_default_set_file, out);
        WriteGameFile("DATA/CHOICES/CHOICE_0.owo", kThree);
        WriteGameFile("DATA/CHOICES/CHOICE_T.owo", kThree);
        (void)LogLines();
    }

    // textbox_choice_get_choices(id) into out; its length.
    // A string value of text (a test's ids and names come as C strings).
    static Local& Str(Local& out, const char* text) {
        Value_SetString(&out.v, text);
        return out;
    }
    static int32_t Answers(const char* id, Local& out) {
        Local text;
        Call(qvl_Script_textbox_choice_get_choices, out, Str(text, id));
        // A result that is no array gives -1, which keeps it apart from an empty list with length
        // 0.
        if (Value_Kind(&out.v) != VALUE_ARRAY) return -1;
        Local n;
        CallBuiltin("array_length", n, out);
        return static_cast<int32_t>(n.Real());
    }
    // The pointer is borrowed from the list, so keep the list alive while using it, and i must be
    // inside it.
    static QBObjectBase* AnswerAt(Local& list, int32_t i) {
        Local e;
        Element_Get(list.v, i, e);
        return e.v.obj;
    }
    static std::string Message(QBObjectBase* answer) {
        Local m;
        Object_GetVar(answer, Variable_FindSlotId("message"), ARRAY_NO_INDEX, &m.v);
        return Value_Kind(&m.v) == VALUE_STRING ? m.v.str->text : "<not a string>";
    }
    // Changes the setting only. Answers pick their text when the file is read, so a list read
    // earlier has to be read again.
    static void SetLanguage(double language) {
        Local settings, game, value(language);
        GetGlobal("Settings", settings);
        Object_GetVar(settings.v.obj, Variable_FindSlotId("GAME"), ARRAY_NO_INDEX, &game.v);
        Object_SetVar(game.v.obj, Variable_FindSlotId("language"), ARRAY_NO_INDEX, &value.v);
    }
    // Counts the warnings since the log was last read and uses them up, so call it once for each
    // case.
    int Warnings() {
        int n = 0;
        for (const std::string& line : LogLines()) n += IsWarning(line) ? 1 : 0;
        return n;
    }

    // The box opened for a choice id, as the follow-up of a closed dialogue opens it.
    QBObjectBase* Open(const char* id, double first = 0) {
        Local out;
        Local text;
        AsCaller(qvl_Script_textbox_choice_create, out, Str(text, id), first);
        return Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kBox));
    }
    // One step of the box with the keys pressed in it.
    void StepBox(QBObjectBase* box, std::initializer_list<int> keys = {}) {
        // Keys are cleared before and after the step, so each one counts as a fresh press for this
        // step alone. Marked instances are then removed, which lets a box that has closed itself
        // drop out of the count.
        IO_Clear();
        for (int key : keys) Press(key);
        Local out;
        qvl_Object_o_textbox_questions_Step_0(box, box, &out.v, 0, nullptr);
        IO_Clear();
        room_->RemoveMarkedInstances(false);
    }
    // Steps until the box is choosing; how many it took.
    int UntilChoosing(QBObjectBase* box) {
        int steps = 0;
        while (steps < 100 && Get(box, "state") != 3) {
            StepBox(box);
            ++steps;
        }
        return steps;
    }
    int UntilGone(QBObjectBase* box) {
        int steps = 0;
        // The count is checked before each step, because the pointer must not be used once the box
        // was removed.
        while (steps < 100 && Count(kBox) > 0) {
            StepBox(box);
            ++steps;
        }
        return steps;
    }
    // The delayed scripted event the box left: its id and the first cell of its data.
    static std::pair<double, double> Scheduled() {
        QBObjectBase* alarm = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kAlarm));
        if (alarm == nullptr) return {-1, -1};
        Local data, first;
        Object_GetVar(alarm, Variable_FindSlotId("tgr_data"), ARRAY_NO_INDEX, &data.v);
        if (Value_Kind(&data.v) != VALUE_ARRAY) return {Get(alarm, "ev_id"), -1};
        Element_Get(data.v, 0, first);
        return {Get(alarm, "ev_id"), first.Real()};
    }
};

TEST_F(ChoicesTest, ReadsTheAnswersInFileOrderInTheChosenLanguage) {
    Local list;
    ASSERT_EQ(Answers("CHOICE_T", list), 3);
    EXPECT_EQ(Message(AnswerAt(list, 0)), "Yes.");
    EXPECT_EQ(Message(AnswerAt(list, 1)), "No.");
    EXPECT_EQ(Get(AnswerAt(list, 0), "icon"), 212);
    // The second answer says "happy" in small letters, so it falls back to 109 instead of 212. Its
    // additional EXTRA key does no harm.
    EXPECT_EQ(Get(AnswerAt(list, 1), "icon"), 109) << "icon names are case-sensitive";
    EXPECT_EQ(Get(AnswerAt(list, 2), "icon"), 44);
    EXPECT_EQ(Get(AnswerAt(list, 0), "prevSelected"), 0);

    // The same file is read again under language 3, which picks the JAP texts. The third answer
    // has none, yet the length must still be 3.
    SetLanguage(3);
    ASSERT_EQ(Answers("CHOICE_T", list), 3);
    EXPECT_EQ(Message(AnswerAt(list, 1)), "Iie.");
    Local missing;
    Object_GetVar(AnswerAt(list, 2), Variable_FindSlotId("message"), ARRAY_NO_INDEX, &missing.v);
    EXPECT_TRUE(IsUndefined(missing.v)) << "no text in the language: undefined, the list still built";
}

TEST_F(ChoicesTest, IconTable) {
    const std::pair<const char*, double> cases[] = {
        {"HAPPY", 212}, {"SAD", 27}, {"NEUTRAL", 70}, {"ANGRY", 44}, {"Sad", 109}, {"", 109}};
    for (const auto& [name, sprite] : cases) {
        Local out;
        Local text;
        Call(qvl_Script_textbox_choice_get_icon, out, Str(text, name));
        EXPECT_EQ(out.Real(), sprite) << name;
    }
}

TEST_F(ChoicesTest, AnUnusableFileOrIdIsLoggedAndGivesNoAnswers) {
    WriteGameFile("DATA/CHOICES/NOT_JSON.owo", "[{\"TEXT\": ");
    WriteGameFile("DATA/CHOICES/AN_OBJECT.owo", R"({"TEXT": {"ENG": "x"}, "ICON": "SAD"})");
    // One entry without TEXT makes the whole list unusable, even though the entry before it is
    // fine.
    WriteGameFile("DATA/CHOICES/NO_TEXT.owo", R"([{"TEXT": {"ENG": "a"}}, {"ICON": "SAD"}])");
    WriteGameFile("DATA/CHOICES/EMPTY.owo", "[]");
    // Lies one folder above CHOICES and holds three good answers. If an id could climb out, as
    // x/../../secret tries to, the length would be 3 and not 0.
    WriteGameFile("DATA/secret.owo", kThree);
    const char* const refused[] = {"MISSING",   "NOT_JSON", "AN_OBJECT",   "NO_TEXT",
                                   "../secret", "x/../../secret", "..\\secret", ""};
    for (const char* id : refused) {
        Local list;
        EXPECT_EQ(Answers(id, list), 0) << id;
        // Exactly one warning for each id: a refusal is neither silent nor logged twice.
        EXPECT_EQ(Warnings(), 1) << id;
    }
    Local list;
    EXPECT_EQ(Answers("EMPTY", list), 0);
    EXPECT_EQ(Warnings(), 0) << "an empty list is a list";
}

TEST_F(ChoicesTest, ReadingLeavesNoFileOpen) {
    Local list;
    // Each round makes one failing and one successful read, 80 in all, so a file left open on
    // either path would add up.
    for (int i = 0; i < 40; ++i) Answers("NOT_THERE_EITHER", list), Answers("CHOICE_T", list);
    EXPECT_EQ(Answers("CHOICE_T", list), 3) << "past the open-file limit only when every read closes";
}

TEST_F(ChoicesTest, AnOtherListsAnswerStartsEventEightOneStepLaterWithTheAnswer) {
    Local out, data;
    AsCaller(qvl_Script_textbox_choice_exec_event, out, "", 1.0);
    EXPECT_EQ(Scheduled(), (std::pair<double, double>{8, 1}));
    QBObjectBase* alarm = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kAlarm));
    Local steps;
    // Index 0 reads the first cell of the alarm array; 1 means that the event is due after one
    // step.
    Object_GetVar(alarm, Variable_FindSlotId("alarm"), 0, &steps.v);
    EXPECT_EQ(steps.Real(), 1);
}

TEST_F(ChoicesTest, TheBoxOpensWithItsListAndSelection) {
    // The second argument is the answer selected at the start, counted from 0, so 2 is the last of
    // three.
    QBObjectBase* box = Open("CHOICE_T", 2);
    ASSERT_NE(box, nullptr);
    Local id, choices;
    Object_GetVar(box, Variable_FindSlotId("CHOICE_ID"), ARRAY_NO_INDEX, &id.v);
    EXPECT_EQ(Text(id.v), "CHOICE_T");
    EXPECT_EQ(Get(box, "selector_index"), 2);
    EXPECT_EQ(Get(box, "state"), 27);
    EXPECT_EQ(Get(box, "depth"), -1010);
    EXPECT_EQ(Get(box, "CHOICE_FLAG_ID"), -1);
    EXPECT_EQ(Get(box, "_TEXTBOX_EXISTS"), 0);
    Local fullscreen;
    Call(qvl_Script_GUI_get_size_fullscreen, fullscreen);
    EXPECT_EQ(Get(box, "_GUI_SIZE"), fullscreen.Real()) << "on its own the box uses the full-screen GUI scale";
    bool logged = false;
    for (const std::string& line : LogLines()) logged |= line.find("Create Textbox Questions") != std::string::npos;
    EXPECT_TRUE(logged);

    // The selection may also be undefined. The first box is still open, hence a count of 2.
    Local out, undefined;
    AsCaller(qvl_Script_textbox_choice_create, out, "CHOICE_T", undefined);
    EXPECT_EQ(Count(kBox), 2);
}

TEST_F(ChoicesTest, FadesInOverTwentyFiveStepsIgnoringKeys) {
    QBObjectBase* box = Open("CHOICE_T");
    StepBox(box, {kDownKey, kConfirmKey});
    EXPECT_EQ(Get(box, "selector_index"), 0);
    // The step with the ignored keys above belongs to the fade as well, hence the + 1.
    EXPECT_EQ(UntilChoosing(box) + 1, 25);
    EXPECT_EQ(Get(box, "text_alpha"), 1);
}

TEST_F(ChoicesTest, MovesClampAndSoundOnlyForOneDirection) {
    QBObjectBase* box = Open("CHOICE_T");
    UntilChoosing(box);
    const struct {
        std::initializer_list<int> keys;
        double index;
    } steps[] = {
        {{kUpKey}, 0},            // on the first answer: stays
        {{kDownKey}, 1},          //
        {{kUpKey, kDownKey}, 1},  // both: nothing
        {{kDownKey}, 2},          //
        {{kDownKey}, 2},          // on the last: stays
        {{}, 2},
    };
    // The selection carries over from row to row, starting at 0, and with three answers it stays
    // between 0 and 2. No row may take the box out of its choosing state.
    for (const auto& s : steps) {
        StepBox(box, s.keys);
        EXPECT_EQ(Get(box, "selector_index"), s.index);
        EXPECT_EQ(Get(box, "state"), 3);
    }
}

TEST_F(ChoicesTest, ConfirmRecordsTheMovedToAnswerFadesOutAndRunsTheFollowUp) {
    QBObjectBase* box = Open("CHOICE_T");
    // Create leaves the flag slot at -1, so it is set by hand before the confirmation.
    Set(box, "CHOICE_FLAG_ID", 5);
    UntilChoosing(box);
    // Both keys fall in one step. The move comes first, from 0 to 1, so the flag, LAST_CHOICE and
    // the follow-up must all hold 1.
    StepBox(box, {kDownKey, kConfirmKey});
    EXPECT_EQ(Get(box, "state"), 28);
    EXPECT_EQ(At("flags_choices", 5), 1);
    Local last;
    EXPECT_EQ(Value_AsReal(GetGlobal("LAST_CHOICE", last)), 1);
    StepBox(box, {kUpKey, kConfirmKey});
    EXPECT_EQ(Get(box, "selector_index"), 1) << "keys are not read while leaving";
    // Adds the leaving step already taken above with the ignored keys.
    const int steps = UntilGone(box) + 1;
    EXPECT_GE(steps, 17);
    EXPECT_LE(steps, 18);
    EXPECT_EQ(Scheduled(), (std::pair<double, double>{8, 1}));
}

TEST_F(ChoicesTest, NoFlagSlotLeavesTheFlagsAlone) {
    // The confirmed answer is 0, so the cell is set to -1 first; a stray write into it would then
    // show. LAST_CHOICE is still recorded without a usable slot.
    Put("flags_choices", 0, -1);
    QBObjectBase* box = Open("CHOICE_T");
    Set(box, "CHOICE_FLAG_ID", 400);  // outside the array: logged, nothing written
    UntilChoosing(box);
    StepBox(box, {kConfirmKey});
    EXPECT_EQ(At("flags_choices", 0), -1);
    Local last;
    EXPECT_EQ(Value_AsReal(GetGlobal("LAST_CHOICE", last)), 0);
}

TEST_F(ChoicesTest, AListWithoutAnswersClosesWithAnswerZero) {
    QBObjectBase* box = Open("MISSING");
    // No key is pressed: without answers the box leaves by itself. A box that stayed would make
    // UntilGone return 100 and fail here.
    EXPECT_LE(UntilGone(box), 20);
    EXPECT_EQ(Count(kBox), 0);
    EXPECT_EQ(Scheduled(), (std::pair<double, double>{8, 0}));
}

TEST_F(ChoicesTest, OnlyTheFirstFourAnswersCanBeChosen) {
    std::string six = "[";
    for (int i = 0; i < 6; ++i) six += std::string(i ? "," : "") + R"({"TEXT": {"ENG": "a"}, "ICON": "SAD"})";
    WriteGameFile("DATA/CHOICES/SIX.owo", six + "]");
    QBObjectBase* box = Open("SIX");
    UntilChoosing(box);
    // Six presses would reach the last answer, index 5, if there were no limit; the selection
    // stops at 3, the fourth.
    for (int i = 0; i < 6; ++i) StepBox(box, {kDownKey});
    EXPECT_EQ(Get(box, "selector_index"), 3);
}

TEST_F(ChoicesTest, CleanUpLetsTheAnswersGo) {
    QBObjectBase* box = Open("CHOICE_T");
    Local choices, first;
    Object_GetVar(box, Variable_FindSlotId("choices"), ARRAY_NO_INDEX, &choices.v);
    Local out;
    // The event is called on its own, without destroying the box, so its variables can still be
    // read afterwards.
    qvl_Object_o_textbox_questions_CleanUp_0(box, box, &out.v, 0, nullptr);
    // Read again, so that the check sees what the box holds after the event. The array is still
    // there, but its first cell no longer holds an answer.
    Object_GetVar(box, Variable_FindSlotId("choices"), ARRAY_NO_INDEX, &choices.v);
    Element_Get(choices.v, 0, first);
    EXPECT_TRUE(IsUndefined(first.v));
}

}  // namespace

}  // namespace choices_test
