// Cutscene subtitles run step by step over dialogue files the test writes: the pauses after
// punctuation, the hold of a complete line, the typing speed, the end mark's fade and the
// close follow-up, the skip, a dialogue without a file, and a box reused for another one.
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_room_support.h"
#include "io/input_state.h"

namespace subtitles_test {

namespace {

constexpr double kSubtitles = game_asset::object_o_cutscene_ingame_dialogs;
constexpr int kStartKey = 13;  // "start" in the default layout

class SubtitlesTest : public gametest::GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        MakeMainController();
        Local out;
        Call(qvl_Script_default_set_controls, out);
        AudioAsAtGameStart();
        IO_Clear();
    }
    void TearDown() override {
        IO_Clear();
        GameRoomTest::TearDown();
    }
    void Lines(const std::string& id, const std::vector<std::string>& texts) {
        std::string json = "[";
        for (const std::string& t : texts)
            json += (json.size() > 1 ? "," : "") + std::string("{\"CHAR\":\"VAVIV\",\"POS\":\"LEFT\",\"TEXT\":{\"ENG\":\"") +
                    t + "\"}}";
        WriteGameFile("DATA/DIALOGS/" + id + ".owo", json + "]");
    }
    QBObjectBase* Open(const char* id) {
        Local out, name;
        Value_SetString(&name.v, id);
        AsCaller(qvl_Script_textbox_subt_create, out, name);
        return Instance_Of(out.v);
    }
    static double Alarm(QBObjectBase* o, int i) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId("alarm"), i, &v.v);
        return v.Real();
    }
    // A text member with the wrapping's line breaks read as blanks.
    static std::string Text(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        std::string s = Value_Kind(&v.v) == VALUE_STRING ? v.v.str->text : "?";
        for (char& c : s)
            if (c == '\n') c = ' ';
        return s;
    }
    // Steps until the typewriter stops or the limit passes; the steps taken.
    int StepUntilStopped(QBObjectBase* box, int limit = 200) {
        int n = 0;
        while (Get(box, "STOP") == 0 && n < limit) {
            Step();
            ++n;
        }
        return n;
    }
};

TEST_F(SubtitlesTest, PunctuationPausesAndACompleteLineHolds) {
    Lines("SUB_PAUSES", {"Hi. Yo, ok.End"});
    QBObjectBase* box = Open("SUB_PAUSES");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Get(box, "i"), 0);
    EXPECT_EQ(Get(box, "text_lenght"), 14);

    StepUntilStopped(box);
    EXPECT_EQ(Text(box, "_FINAL_STRING"), "Hi.");
    EXPECT_EQ(Alarm(box, 0), 79);  // 60 x 1.33, cut to whole steps
    for (int k = 0; k < 79; ++k) Step();
    EXPECT_EQ(Get(box, "STOP"), 0);

    StepUntilStopped(box);
    EXPECT_EQ(Text(box, "_FINAL_STRING"), "Hi. Yo,");
    EXPECT_EQ(Alarm(box, 0), 39);  // 60 x 0.66
    for (int k = 0; k < 39; ++k) Step();

    // "ok.End": a full stop before a letter does not pause; the line ends without a pause
    // and then holds 1.66 seconds (99.6 steps) before the end mark is loaded.
    int typing = 0;
    while (Text(box, "_FINAL_STRING") != "Hi. Yo, ok.End" && typing < 60) {
        Step();
        ++typing;
        EXPECT_EQ(Get(box, "STOP"), 0);
    }
    EXPECT_EQ(Text(box, "_FINAL_STRING"), "Hi. Yo, ok.End");
    int hold = 0;
    while (Get(box, "i") == 0 && hold < 400) {
        Step();
        ++hold;
    }
    EXPECT_EQ(Get(box, "i"), 1);
    EXPECT_TRUE(Get(box, "disappear") != 0);
    EXPECT_GE(hold, 100);
    EXPECT_LE(hold, 104);  // the hold, after the last character's quarter steps
}

TEST_F(SubtitlesTest, TypingSpeedTwoIsHalfACharacterAStepAndZeroCountsAsOne) {
    Lines("SUB_SPEED", {"Abcdefgh"});
    QBObjectBase* box = Open("SUB_SPEED");
    Set(box, "text_speed", 2);
    for (int k = 0; k < 4; ++k) Step();
    EXPECT_DOUBLE_EQ(Get(box, "_CHAR_COUNT"), 2);
    Local out;
    CallBuiltin("instance_destroy", out, kSubtitles);
    room_->RemoveMarkedInstances(false);

    for (double speed : {0.0, -1.0}) {
        Local settings, value(speed);
        Path(settings, "Settings", {"GAME"});
        ASSERT_EQ(Value_Kind(&settings.v), VALUE_OBJECT);
        Object_SetVar(settings.v.obj, Variable_FindSlotId("text_speed"), ARRAY_NO_INDEX, &value.v);
        box = Open("SUB_SPEED");
        EXPECT_EQ(Get(box, "text_speed"), 1) << speed;
        CallBuiltin("instance_destroy", out, kSubtitles);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(SubtitlesTest, TheEndMarkFadesOutAndTheCloseRunsTheFollowUp) {
    Lines("SUB_END", {"A|", "B"});
    QBObjectBase* box = Open("SUB_END");
    // "|" loads the next line as soon as the typewriter reaches it.
    for (int k = 0; k < 12 && Get(box, "i") == 0; ++k) Step();
    EXPECT_EQ(Get(box, "i"), 1);
    EXPECT_EQ(Text(box, "text_msg"), "B");
    int n = 0;
    while (Count(kSubtitles) > 0 && n < 600) {
        Step();
        ++n;
    }
    EXPECT_EQ(Count(kSubtitles), 0);
    // The default follow-up sends the bars out one step later (event 8).
    EXPECT_EQ(Count(obj::o_setter_alarm), 1);
}

TEST_F(SubtitlesTest, StartSkipsOnlyWhenAllowed) {
    Lines("SUB_SKIP", {"A long line that takes a while to type out"});
    QBObjectBase* box = Open("SUB_SKIP");
    auto pressStart = [&] {
        IO_State().keys.pressed[kStartKey] = 1;
        IO_State().keys.held[kStartKey] = 1;
        Step();
        IO_Clear();
    };
    pressStart();
    EXPECT_EQ(Get(box, "disappear"), 0);
    SetFlag(box, "can_skip", true);
    pressStart();
    EXPECT_TRUE(Get(box, "disappear") != 0);
}

TEST_F(SubtitlesTest, ADialogueWithoutAFileEndsAfterItsPlaceholderLine) {
    QBObjectBase* box = Open("SUB_NO_SUCH_FILE");
    ASSERT_NE(box, nullptr);
    const std::string placeholder = Text(box, "text_msg");
    EXPECT_NE(placeholder, "|||");
    int n = 0;
    while (Count(kSubtitles) > 0 && n < 3000) {
        Step();
        ++n;
    }
    EXPECT_EQ(Count(kSubtitles), 0) << "the placeholder \"" << placeholder << "\" repeats";
}

TEST_F(SubtitlesTest, AReusedBoxStartsTheNewDialogueAtItsFirstLineAndStopsFading) {
    Lines("SUB_FIRST", {"One|", "Two"});
    Lines("SUB_SECOND", {"Three", "Four"});
    QBObjectBase* box = Open("SUB_FIRST");
    for (int k = 0; k < 30 && Get(box, "i") == 0; ++k) Step();
    ASSERT_EQ(Get(box, "i"), 1);
    SetFlag(box, "disappear", true);

    QBObjectBase* again = Open("SUB_SECOND");
    EXPECT_EQ(again, box);
    EXPECT_EQ(Count(kSubtitles), 1);
    EXPECT_EQ(Get(box, "i"), 0);
    EXPECT_EQ(Text(box, "text_msg"), "Three");
    EXPECT_EQ(Get(box, "disappear"), 0);
}

}  // namespace

}  // namespace subtitles_test
