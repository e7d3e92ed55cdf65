// Dialogues and the dialogue text box: the line loader over dialogue files written by the
// test (tags, sides, emotions, end and placeholder records, refused ids and broken files),
// the speaker tables, the box scripts (portraits, skip, follow-ups) and o_textbox itself run
// step by step in a room with the keyboard pressed as a test says.
#include <array>
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_room_support.h"
#include "io/input_state.h"

namespace textbox_test {

namespace {

// Key codes serve as indices into the keys.pressed and keys.held tables that StepWith fills.
constexpr int kConfirmKey = 90, kStartKey = 13;  // the default arrow layout
constexpr double kTextbox = game_asset::object_o_textbox;
constexpr double kAlarmObject = 0;  // o_setter_alarm

// The lines the per-line hook saw, as "id:line".
std::vector<std::string> g_hooked;

// A plain function has no fixture to write to, so it records in the file-level g_hooked, which
// SetUp empties for each test. A missing or non-string id is noted as "?" and a missing line
// number as -1, so a call with the wrong arguments shows up in the comparison instead of crashing.
// Setting the result to true gives the calling script a defined answer.
RValue* RecordHook(QBObjectBase*, QBObjectBase*, RValue* result, int argc, RValue** args) {
    std::string id = argc > 0 && Value_Kind(args[0]) == VALUE_STRING ? args[0]->str->text : "?";
    g_hooked.push_back(id + ":" + std::to_string(argc > 1 ? Value_AsInt32(args[1]) : -1));
    if (result != nullptr) Value_SetBool(result, true);
    return result;
}

// Fixture for the tests below: it writes dialogue files, opens a box on them, drives it one step
// at a time and reads its variables back by name. Two kinds of state outlive a single call and are
// reset around each test: the global input state and g_hooked.
class TextboxTest : public gametest::GameRoomTest {
protected:
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before a controller is made in a room that may not exist. PlayerNamed relies on the
    // main controller made here, because it reads that object's players_list.
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        MakeMainController();
        Local out;
        Call(qvl_Script_default_set_controls, out);
        AudioAsAtGameStart();  // a closing box gives the music channel its volume back
        g_hooked.clear();
        IO_Clear();
    }
    void TearDown() override {
        IO_Clear();
        GameRoomTest::TearDown();
    }

    // The id becomes the file name, so writing the same id again replaces the dialogue, as the
    // punctuation test does on each round.
    void Dialogue(const std::string& id, const std::string& json) { WriteGameFile("DATA/DIALOGS/" + id + ".owo", json); }
    // A dialogue of English lines, each {"CHAR": speaker, "POS": side, "TEXT": {"ENG": text}}.
    void Lines(const std::string& id, const std::vector<std::string>& texts, const std::string& speaker = "VAVIV",
               const std::string& side = "LEFT") {
        // Builds the JSON by hand. The opening bracket alone has size 1, so the first entry gets
        // no comma and each later one does; an empty texts gives "[]". Texts are inserted
        // unescaped: a quote or a backslash in one would change or break the JSON, so such lines
        // need Dialogue with a raw string.
        std::string json = "[";
        for (const std::string& t : texts) {
            json += (json.size() > 1 ? "," : "") + std::string("{\"CHAR\":\"") + speaker + "\",\"POS\":\"" + side +
                    "\",\"TEXT\":{\"ENG\":\"" + t + "\"}}";
        }
        Dialogue(id, json + "]");
    }
    // One loaded line, with its fields in the order of entries 0 to 3 of the list that the loader
    // returns. The expected values in the tag test rely on this order for their brace
    // initialisation.
    struct Line {
        std::string speaker;
        double side = 0, emotion = 0;
        std::string text;
    };
    // Runs the loader script, copies the four entries out of the ds_list it returns and then
    // destroys that list. A ds_list is not freed when the variable holding its id goes away, so
    // leaving out the last call would leak one list per load.
    static Line Load(const char* id, double index) {
        Local list, cell, name;
        Value_SetString(&name.v, id);
        Call(qvl_Script_textbox_get_ds_list, list, name, index);
        Line line;
        CallBuiltin("ds_list_find_value", cell, list, 0.0);
        line.speaker = Text(cell.v);
        CallBuiltin("ds_list_find_value", cell, list, 1.0);
        line.side = cell.Real();
        CallBuiltin("ds_list_find_value", cell, list, 2.0);
        line.emotion = cell.Real();
        CallBuiltin("ds_list_find_value", cell, list, 3.0);
        line.text = Text(cell.v);
        CallBuiltin("ds_list_destroy", cell, list);
        return line;
    }
    // The active player record named name.
    void PlayerNamed(const char* name) {
        // Appends a parsed record to the controller's players_list and points the global Player_id
        // at it. The index is the new size minus one, so the first record in an empty list is
        // player 0. The name goes into the JSON unescaped.
        Local record, part, text, list, out;
        CallBuiltin("json_parse", record, Str(text, std::string("{\"OTHER\":{\"NAME\":\"") + name + "\"}}"));
        Object_GetVar(Instance_Of(Local(obj::o_Controller_main).v), Variable_FindSlotId("players_list"),
                      ARRAY_NO_INDEX, &list.v);
        CallBuiltin("ds_list_add", out, list, record);
        Local size;
        CallBuiltin("ds_list_size", size, list);
        SetGlobal("Player_id", Local(size.Real() - 1).v);
    }
    // Fills a Local owned by the caller and returns it, so that a string argument can be written
    // inside the call that uses it. Using one Local for two arguments of the same call would make
    // both the same string.
    static Local& Str(Local& v, const std::string& s) {
        Value_SetString(&v.v, s.c_str());
        return v;
    }
    // The dialogue box opened on id (created, not yet stepped).
    QBObjectBase* Open(const char* id) {
        // Passes the id alone, leaving the object and position arguments of textbox_create to
        // their defaults. If a box of that object is already open, the script returns that one
        // with its id changed, so a test that wants a new box must destroy the old one first.
        Local out, name;
        AsCaller(qvl_Script_textbox_create, out, Str(name, id));
        return Instance_Of(out.v);
    }
    // One step with key pressed (0 for none) in it.
    void StepWith(int key = 0) {
        // Sets both tables because a key that goes down is pressed and held in the same step. The
        // begin-step events are dispatched before Step, and the input is cleared afterwards, so a
        // key lasts exactly one step and cannot confirm two lines in a row.
        if (key != 0) {
            IO_State().keys.pressed[key] = 1;
            IO_State().keys.held[key] = 1;
        }
        HandleBeginStep();
        Step();
        IO_Clear();
    }
    static void HandleBeginStep() { HandleStep(STEP_EVENT_BEGIN); }
    // Reads one element of the instance's alarm array: the steps left until that alarm fires.
    static double Alarm(QBObjectBase* o, int i) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId("alarm"), i, &v.v);
        return v.Real();
    }
    static bool Flag(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Truthy();
    }
    static std::string Member(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return Text(v.v);
    }
    // The delayed events waiting, as (event, steps) of every o_setter_alarm.
    std::vector<std::pair<double, double>> Scheduled() {
        // Pairs follow instance_find order. The tests compare the whole vector, so an extra
        // delayed event fails them just as a missing one does.
        std::vector<std::pair<double, double>> out;
        for (int32_t k = 0; k < Count(kAlarmObject); ++k) {
            Local found;
            CallBuiltin("instance_find", found, kAlarmObject, static_cast<double>(k));
            QBObjectBase* o = Instance_Of(found.v);
            out.emplace_back(Get(o, "ev_id"), Alarm(o, 0));
        }
        return out;
    }
    // Puts RecordHook in the global that the box scripts call for each line, in place of the
    // game's own handler. It has to run before the load or skip whose calls are to be recorded.
    void Hook() {
        Local m;
        MakeMethod(&m.v, RecordHook, nullptr);
        SetGlobal("textbox_exec_event_inline", m.v);
    }
};

// Each JSON line covers one group of tags, and kCases lists the expected results by index. The
// marks the box later acts on come from here: <SKIP> becomes "|", <END> becomes "|||" and <CHOICE
// TIME> becomes "/c".
TEST_F(TextboxTest, ALineGivesItsSpeakerSideEmotionAndTextWithTagsExpanded) {
    PlayerNamed("Rora");
    Dialogue("T", R"([
        {"CHAR": "VAVIV", "POS": "LEFT", "EMO": "HAPPY", "TEXT": {"ENG": "Hi <PLAYER NAME>!<SKIP>", "ESP": "Hola"}},
        {"CHAR": "MEKA", "POS": "left", "EMO": "happy", "TEXT": {"ENG": "a<LINE>b<CHOICE TIME> <CHOICE>"}},
        {"CHAR": "MEKA", "POS": "RIGHT", "TEXT": {"ENG": "<END>"}},
        {"CHAR": "MEKA", "TEXT": {"ENG": "<EVENT 3>,<EVENT 4>,<EVENT 300>"}},
        {"CHAR": "MEKA", "TEXT": {"ENG": "x <EVENT 3 y"}},
        {"CHAR": "MEKA", "TEXT": {"ENG": "<ITEM 1> and <ITEM 1>; <ITEM x>"}},
        {"CHAR": "MEKA", "TEXT": {"ESP": "solo"}}
    ])");
    // The event flags as a new game leaves them (12 rows of 256 unset flags), flag 4 of
    // the event row set.
    Local flags, row, rows(12.0), unset(-1.0), zero(0.0);
    // The outer array starts as zeros, and each of its 12 entries is then replaced by a row of its
    // own. Creating a new row in every round keeps the value 9 in row 11 alone. <EVENT 4> then
    // reads 9, <EVENT 3> reads the unset -1, and 300 lies beyond the 256 entries and also gives
    // -1.
    CallBuiltin("array_create", flags, rows, zero);
    for (int32_t r = 0; r < 12; ++r) {
        CallBuiltin("array_create", row, 256.0, unset);
        if (r == 11) Element_Set(row.v, 4, Local(9.0).v);
        Element_Set(flags.v, r, row.v);
    }
    SetGlobal("flags_events", flags.v);
    Local item;
    // The item's name is read through the game's own script, so the expected text for <ITEM 1>
    // follows the item table instead of repeating a name here.
    Call(qvl_Script_item_get_stat, item, 1.0, Local("NAME"));
    const std::string itemName = Text(item.v);

    const struct {
        double index;
        Line want;
    } kCases[] = {
        {0, {"VAVIV", -1, 1, "Hi Rora!|"}},
        {1, {"MEKA", 0, 0, "a\nb/c "}},  // lower-case side and emotion read as none; no "<CHOICE>"
        {2, {"MEKA", 1, 0, "|||"}},
        {3, {"MEKA", 0, 0, "-1,9,-1"}},    // never set; set; outside the flag row
        {4, {"MEKA", 0, 0, "x <EVENT 3 y"}},  // no ">": expansion stops, the loader returns
        {5, {"MEKA", 0, 0, "<" + itemName + "> and <" + itemName + ">; <ITEM x>"}},
        {6, {"MEKA", 0, 0, "undefined"}},  // no text in the language
        {7, {"NONE", 109, 0, "|||"}},      // past the last line
    };
    for (const auto& c : kCases) {
        const Line got = Load("T", c.index);
        EXPECT_EQ(got.speaker, c.want.speaker) << c.index;
        EXPECT_EQ(got.side, c.want.side) << c.index;
        EXPECT_EQ(got.emotion, c.want.emotion) << c.index;
        EXPECT_EQ(got.text, c.want.text) << c.index;
    }
    Local message, name;
    // textbox_get_message must give the same expanded text as entry 3 of the list.
    Call(qvl_Script_textbox_get_message, message, Str(name, "T"), 0.0);
    EXPECT_EQ(Text(message.v), "Hi Rora!|");
}

// Two outcomes are kept apart. A file that exists but yields no usable line gives the end record
// (NONE, 109, "|||"), which closes a dialogue; an id without a readable file gives a visible
// placeholder text with side 61.
TEST_F(TextboxTest, MissingBrokenAndRefusedDialoguesGiveThePlaceholderOrTheEndRecord) {
    Dialogue("EMPTY", "[]");
    Dialogue("OBJECT", R"({"CHAR": "VAVIV"})");
    Dialogue("BROKEN", "[{");
    Dialogue("NOTEXT", R"([{"CHAR": "VAVIV"}])");
    // Lies one folder above DATA/DIALOGS, exactly where "../SECRET" would lead. If an id could
    // climb out, the last check would see the text "outside" instead of the placeholder.
    WriteGameFile("DATA/SECRET.owo", R"([{"CHAR": "VAVIV", "TEXT": {"ENG": "outside"}}])");
    for (const char* id : {"EMPTY", "OBJECT", "BROKEN", "NOTEXT"}) {
        const Line end = Load(id, 0);
        EXPECT_EQ(end.speaker, "NONE") << id;
        EXPECT_EQ(end.side, 109) << id;
        EXPECT_EQ(end.text, "|||") << id;
    }
    // Four broken files but three warnings: an empty array is a valid dialogue without lines and
    // is not logged.
    int warnings = 0;
    for (const std::string& line : LogLines()) warnings += IsWarning(line) ? 1 : 0;
    EXPECT_EQ(warnings, 3) << "a non-array file, a file that is no JSON and a line without text are logged";

    // The line index does not matter when there is no file: 0 and 1000 give the same text. This is
    // why a skip cannot rely on finding an end mark in such a dialogue.
    const Line first = Load("NO_SUCH_DIALOGUE", 0), far = Load("NO_SUCH_DIALOGUE", 1000);
    for (const Line& p : {first, far}) {
        EXPECT_EQ(p.side, 61);
        EXPECT_EQ(p.emotion, 0);
        EXPECT_EQ(p.text.front(), '~');
        EXPECT_NE(p.text.find('\n'), std::string::npos);
        EXPECT_EQ(p.text.substr(p.text.size() - 3), " /c");
        Local colour, name;
        Call(qvl_Script_textbox_get_name_colour, colour, Str(name, p.speaker));
        EXPECT_EQ(colour.Real(), 222 + 256 * 185 + 65536 * 67) << "the placeholder speaker is nobody's";
    }
    EXPECT_EQ(first.text, far.text);
    // Ids become file names: one that could leave the dialogue folder reads nothing.
    for (const char* id : {"../SECRET", "..", "A/B", "A\\B"}) EXPECT_EQ(Load(id, 0).text, first.text) << id;
}

// The lookups are case-sensitive: "vaviv" gets the same defaults as an unknown speaker, voice 67
// and sprite 109. Colours are packed as red + 256 * green + 65536 * blue, so the default 222, 185,
// 67 is 4438494.
TEST_F(TextboxTest, SpeakerTablesMatchNamesExactly) {
    const struct {
        const char* name;
        double colour, voice, sprite;
    } kCases[] = {
        {"VAVIV", 0 + 256 * 149 + 65536 * 233, 68, 243},
        {"WHITE BODY", 246 + 256 * 57 + 65536 * 113, 74, 213},
        {"MR.E", 250 + 256 * 212 + 65536 * 62, 72, 207},
        {"SILHOUETTE", 32 + 256 * 241, 67, 209},
        {"vaviv", 222 + 256 * 185 + 65536 * 67, 67, 109},
        {"NONE", 222 + 256 * 185 + 65536 * 67, 67, 109},
    };
    for (const auto& c : kCases) {
        Local out, name;
        Str(name, c.name);
        Call(qvl_Script_textbox_get_name_colour, out, name);
        EXPECT_EQ(out.Real(), c.colour) << c.name;
        Call(qvl_Script_textbox_get_voice, out, name);
        EXPECT_EQ(out.Real(), c.voice) << c.name;
        Call(qvl_Script_textbox_get_character_sprite, out, name);
        EXPECT_EQ(out.Real(), c.sprite) << c.name;
    }
    // An undefined name must fall back to the default voice rather than raise an error.
    Local out, undefined;
    Call(qvl_Script_textbox_get_voice, out, undefined);
    EXPECT_EQ(out.Real(), 67);
    Call(qvl_Script_textbox_get_emotion_index, out, Local("CONFUSED"));
    EXPECT_EQ(out.Real(), 5);
    Call(qvl_Script_textbox_get_skip, out, Local(""));
    EXPECT_TRUE(out.Truthy());
}

// A portrait's starting offset is 192 times its position: -1 gives -192, 1 gives 192 and the
// out-of-range 61 gives 11712, so the position is not clamped. A missing position counts as left.
// State 27 is entering and 28 is leaving.
TEST_F(TextboxTest, PortraitsEnterFromTheirSideAndOnlyTheSpeakersSideChanges) {
    QBObjectBase* box = Open("T");
    ASSERT_NE(box, nullptr);
    const struct {
        const char* name;
        bool givePosition;
        double position, xoff;
    } kAdds[] = {{"VAVIV", false, -1, -192}, {"MEKA", true, -1, -192}, {"SAMMY", true, 1, 192},
                 {"MR.E", true, 0, 0},       {"SOMEONE", true, 61, 11712}};
    for (const auto& a : kAdds) {
        Local out, name, undefined;
        Str(name, a.name);
        if (a.givePosition)
            AsCaller(qvl_Script_textbox_add_character, out, name, a.position);
        else
            AsCaller(qvl_Script_textbox_add_character, out, name, undefined);
    }
    // The array is fetched once and kept in chars for the whole test. Its elements are objects
    // shared with the box, so state changes made by later script calls are visible through record
    // without reading text_chars again.
    Local chars;
    Object_GetVar(box, Variable_FindSlotId("text_chars"), ARRAY_NO_INDEX, &chars.v);
    ASSERT_EQ(Value_Kind(&chars.v), VALUE_ARRAY);
    ASSERT_EQ(chars.v.arr->length, 5);
    const auto record = [&](int k) { return chars.v.arr->elements[k].obj; };
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Get(record(k), "position"), kAdds[k].position) << k;
        EXPECT_EQ(Get(record(k), "xoff"), kAdds[k].xoff) << k;
        EXPECT_EQ(Get(record(k), "state"), 27) << k;
        EXPECT_EQ(Get(record(k), "index"), 0) << k;
    }
    EXPECT_EQ(Get(record(0), "sprite"), 243);
    EXPECT_EQ(Get(record(0), "voice"), 68);

    Local out, name;
    // State 3 is neither entering nor leaving, so every 27 or 28 seen after this must have been
    // written by the calls under test.
    for (int k = 0; k < 5; ++k) Set(record(k), "state", 3);
    AsCaller(qvl_Script_textbox_set_character_active, out, Str(name, "MEKA"));
    EXPECT_EQ(Get(record(0), "state"), 28) << "the other left speaker leaves";
    EXPECT_EQ(Get(record(1), "state"), 27);
    EXPECT_EQ(Get(box, "text_chars_active"), 1);
    AsCaller(qvl_Script_textbox_set_character_active, out, Str(name, "SAMMY"));
    EXPECT_EQ(Get(record(0), "state"), 28);
    EXPECT_EQ(Get(record(1), "state"), 27) << "a right speaker leaves the left side as it is";
    EXPECT_EQ(Get(box, "text_chars_active"), 2);
    AsCaller(qvl_Script_textbox_set_character_deactivate_all, out);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Get(record(k), "state"), 28) << k;
}

// The second create passes false and position -1, finds the open box and changes its id and
// position instead of making another. Passing true selects o_textbox_intro, which gets an instance
// of its own although an o_textbox is open.
TEST_F(TextboxTest, CreateMakesOneBoxPerObjectAndRetargetsTheOpenOne) {
    QBObjectBase* box = Open("A");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Get(box, "depth"), -1005);
    EXPECT_EQ(Get(box, "box_screen_position"), 1);
    Local out, name, no, pos(-1.0), yes;
    AsCaller(qvl_Script_textbox_create, out, Str(name, "B"), SetBool(no, false), pos);
    EXPECT_EQ(Instance_Of(out.v), box);
    EXPECT_EQ(Member(box, "text_id"), "B");
    EXPECT_EQ(Get(box, "box_screen_position"), -1);
    EXPECT_EQ(Count(kTextbox), 1);
    AsCaller(qvl_Script_textbox_create, out, Str(name, "C"), SetBool(yes, true));
    EXPECT_EQ(Count(game_asset::object_o_textbox_intro), 1) << "uniqueness is per object";
}

TEST_F(TextboxTest, SkippingRunsTheHookUpToTheEndMarkAndStopsForADialogueWithoutFile) {
    Hook();
    Lines("FIVE", {"a", "b", "c", "d", "e", "<END>"});
    Local out, name;
    AsCaller(qvl_Script_textbox_exec_skip, out, Str(name, "FIVE"), 2.0);
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"FIVE:2", "FIVE:3", "FIVE:4"}));
    g_hooked.clear();
    Lines("NOEND", {"a", "b"});
    AsCaller(qvl_Script_textbox_exec_skip, out, Str(name, "NOEND"), 0.0);
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"NOEND:0", "NOEND:1"})) << "past the last line is the end";
    g_hooked.clear();
    // The placeholder text is the same at every index and is not the end mark, so walking on until
    // "|||" would not finish. The skip has to stop after the one line it started on.
    AsCaller(qvl_Script_textbox_exec_skip, out, Str(name, "NO_SUCH_DIALOGUE"), 4.0);
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"NO_SUCH_DIALOGUE:4"}));
    // A line the loader cannot use reads as the end, as does a file that holds no lines.
    const struct {
        const char* id;
        const char* json;
        std::vector<std::string> hooked;
    } kBroken[] = {
        {"HOLE", R"([{"TEXT":{"ENG":"a"}},{"TEXT":{"ENG":"b"}},{"CHAR":"MEKA"},{"TEXT":{"ENG":"c"}}])",
         {"HOLE:0", "HOLE:1"}},
        {"NOT_LINES", R"({"TEXT":{"ENG":"a"}})", {"NOT_LINES:0"}},
        {"NOT_JSON", "[{", {"NOT_JSON:0"}},
    };
    for (const auto& c : kBroken) {
        g_hooked.clear();
        Dialogue(c.id, c.json);
        AsCaller(qvl_Script_textbox_exec_skip, out, Str(name, c.id), 0.0);
        EXPECT_EQ(g_hooked, c.hooked) << c.id;
    }
}

// Each known id schedules its own event and delay, and any id without an entry falls back to event
// 8 after one step.
TEST_F(TextboxTest, ClosingDialoguesScheduleTheirFollowUps) {
    const struct {
        const char* id;
        double event, steps;
    } kCases[] = {{"DIALOG_A0_01", 23, 39}, {"DIALOG_A0_02", 23, 39}, {"DIALOG_A1_00_B", 45, 19},
                  {"SOMETHING_ELSE", 8, 1}};
    for (const auto& c : kCases) {
        Local out, name;
        AsCaller(qvl_Script_textbox_exec_event_end, out, Str(name, c.id));
        EXPECT_EQ(Scheduled(), (std::vector<std::pair<double, double>>{{c.event, c.steps}})) << c.id;
        // instance_destroy marks the instances and RemoveMarkedInstances takes them out of the
        // room. Without both, the next case would still count this one's delayed event.
        CallBuiltin("instance_destroy", out, kAlarmObject);
        room_->RemoveMarkedInstances(false);
    }
    // The opening's end without the intro figure: the stand-in gets up, nothing is made.
    Local made, out, name;
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, 164.0);
    const int32_t before = Count(164);
    AsCaller(qvl_Script_textbox_exec_event_end, out, Str(name, "DIALOG_A0_00"));
    EXPECT_EQ(Count(164), before);
    EXPECT_TRUE(Flag(Instance_Of(made.v), "duck_to_idle"));
    EXPECT_EQ(Scheduled(), (std::vector<std::pair<double, double>>{{21, 39}}));
    // Neither the intro figure nor a stand-in: nobody gets up, and the rest still follows.
    CallBuiltin("instance_destroy", out, kAlarmObject);
    CallBuiltin("instance_destroy", out, 164.0);
    room_->RemoveMarkedInstances(false);
    EXPECT_NO_THROW(AsCaller(qvl_Script_textbox_exec_event_end, out, Str(name, "DIALOG_A0_00")));
    EXPECT_EQ(Count(164), 0);
    EXPECT_EQ(Scheduled(), (std::vector<std::pair<double, double>>{{21, 39}}));
}

// Follows one dialogue through its whole life: opening, typing, waiting, two confirmed moves, the
// end and the fade-out.
TEST_F(TextboxTest, TheBoxOpensTypesWaitsForConfirmAndClosesWithItsFollowUp) {
    Lines("THREE", {"ab", "cd", "ef"});
    QBObjectBase* box = Open("THREE");
    StepWith();  // Alarm 1: line 0, open
    EXPECT_TRUE(Flag(box, "ON"));
    EXPECT_EQ(Member(box, "text_msg"), "ab");
    EXPECT_EQ(Member(box, "text_name"), "VAVIV");
    EXPECT_EQ(Get(box, "text_voice"), 68);
    // Starts at 1 because the opening step counts too. A _CHAR_COUNT of 3 is one past the two
    // letters of "ab", and three characters at four steps each make 12. The cap of 100 turns a box
    // that hangs into a failed check instead of an endless loop.
    int steps = 1;
    while (Get(box, "_CHAR_COUNT") < 3 && steps < 100) StepWith(), ++steps;
    EXPECT_EQ(steps, 12) << "a character every four steps at speed 1";
    EXPECT_EQ(Member(box, "_FINAL_STRING"), "ab");
    StepWith(kStartKey);
    EXPECT_TRUE(Flag(box, "ON")) << "start is ignored while the box waits";
    StepWith(kConfirmKey);
    EXPECT_EQ(Get(box, "i"), 1);
    EXPECT_EQ(Member(box, "text_msg"), "cd");
    // Fourteen steps are more than the 12 that a two-letter line took above, so the next confirm
    // finds the box waiting rather than still typing.
    for (int n = 0; n < 14; ++n) StepWith();
    StepWith(kConfirmKey);
    for (int n = 0; n < 14; ++n) StepWith();
    StepWith(kConfirmKey);  // line 3: the end mark
    StepWith();
    EXPECT_FALSE(Flag(box, "ON"));
    Set(box, "box_alpha", 0.85);  // as the drawing leaves it when fully open
    // Going from 0.85 to nothing in 17 steps comes to 0.05 a step. The loop watches the instance
    // count and not box, because the instance is gone once the fade is over and the pointer must
    // not be used after that.
    int closing = 0;
    while (Count(kTextbox) > 0 && closing < 100) StepWith(), ++closing;
    EXPECT_EQ(closing, 17);
    EXPECT_EQ(Scheduled(), (std::vector<std::pair<double, double>>{{8, 1}}));
    int shown = 0, created = 0, deleted = 0;
    for (const std::string& line : LogLines()) {
        shown += line.find("Textbox displayed ID: THREE") != std::string::npos ? 1 : 0;
        created += line.find("Create Textbox") != std::string::npos ? 1 : 0;
        deleted += line.find("Delete Textbox") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(deleted, 1);
}

// The halt depends on the character after the mark. A full stop or question mark before a blank
// waits 60 steps, while a full stop at the end or before a letter waits 24; a comma waits 45
// before a blank and 15 before a letter.
TEST_F(TextboxTest, PunctuationHaltsTheTypewriterForItsTime) {
    const struct {
        const char* text;
        double halt;
    } kCases[] = {{"a. b", 60}, {"a? b", 60}, {"a.", 24}, {"a.b", 24}, {"a, b", 45}, {"a,b", 15}};
    for (const auto& c : kCases) {
        Lines("P", {c.text});
        QBObjectBase* box = Open("P");
        StepWith();
        int steps = 0;
        while (!Flag(box, "STOP") && steps < 100) StepWith(), ++steps;
        // Read in the very step that set STOP, before the alarm has started to count down, so it
        // still holds the full wait. The count of 2 is the position of the mark itself.
        EXPECT_EQ(Alarm(box, 0), c.halt) << c.text;
        EXPECT_EQ(Get(box, "_CHAR_COUNT"), 2) << c.text;
        Local out;
        // Without removing the box, the next Open would retarget this halted one instead of
        // starting a new one.
        CallBuiltin("instance_destroy", out, kTextbox);
        room_->RemoveMarkedInstances(false);
    }
}

// "a long line" has 11 characters and needs over 40 steps, so the box is still typing when start
// is pressed on the third step; a waiting box would ignore the key. There is no end mark, so the
// skip stops past the last line.
TEST_F(TextboxTest, StartWhileWritingSkipsToClosingThroughEveryRemainingLine) {
    Hook();
    Lines("SKIP", {"a long line", "b", "c"});
    QBObjectBase* box = Open("SKIP");
    StepWith();
    StepWith();
    StepWith(kStartKey);
    EXPECT_FALSE(Flag(box, "ON"));
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"SKIP:0", "SKIP:0", "SKIP:1", "SKIP:2"}))
        << "the load of line 0, then the skip from line 0";
}

TEST_F(TextboxTest, ControlMarksMoveOnEndTheDialogueOrOpenTheChoiceList) {
    Lines("M", {"x", "y"});
    QBObjectBase* box = Open("M");
    StepWith();
    // Calls the script directly with box as both self and other, since it acts on the instance it
    // runs in. The arguments are the current character and the one after it, because the marks are
    // pairs: "|" followed by anything but "|" moves on, while "||" ends the dialogue.
    const auto check = [&](const char* ch, const char* next) {
        Local out, a, b;
        qvl_Script_textbox_check_special_chars(box, box, &out.v, 2,
                                               std::array<RValue*, 2>{&Str(a, ch).v, &Str(b, next).v}.data());
    };
    check("/", "C");
    EXPECT_FALSE(Flag(box, "STOP")) << "the choice mark is case-sensitive";
    check("|", "x");
    EXPECT_EQ(Get(box, "i"), 1);
    EXPECT_EQ(Member(box, "text_msg"), "y");
    check("/", "c");
    EXPECT_TRUE(Flag(box, "STOP"));
    EXPECT_TRUE(Flag(box, "CHOICE_SELECTION_MODE"));
    EXPECT_EQ(Count(game_asset::object_o_textbox_questions), 1);
    check("|", "|");
    EXPECT_FALSE(Flag(box, "ON"));
}

// The choice mark in the middle of a line: the list opens there, the box waits under it, and
// when the answer is confirmed and the list has faded out the box loads its line afresh and,
// one step later, types on from the mark to the line's end without opening the list again;
// "confirm" then moves to the next line.
TEST_F(TextboxTest, AfterAChoiceTheLiveBoxTypesOnPastTheMarkAndMovesOn) {
    // The text "ab/cd" carries the choice mark "/c" after two letters, leaving "d" to be typed
    // once the answer is given.
    constexpr double kChoiceBox = game_asset::object_o_textbox_questions;
    constexpr int kDownKey = 40;
    WriteGameFile("DATA/CHOICES/CHOICE_0.owo",
                  R"([{"TEXT": {"ENG": "Yes."}, "ICON": "HAPPY"}, {"TEXT": {"ENG": "No."}, "ICON": "SAD"}])");
    Lines("ASK", {"ab/cd", "ef"});
    QBObjectBase* box = Open("ASK");
    StepWith();
    int steps = 0;
    while (Count(kChoiceBox) == 0 && steps < 100) StepWith(), ++steps;
    ASSERT_EQ(Count(kChoiceBox), 1);
    EXPECT_TRUE(Flag(box, "STOP"));
    EXPECT_TRUE(Flag(box, "CHOICE_SELECTION_MODE"));
    const double typed = Get(box, "_CHAR_COUNT");
    QBObjectBase* list = Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kChoiceBox));
    // State 3 is where the list accepts keys, so pressing any earlier would be lost. The count is
    // tested first so that the state is not read from a list that has already gone.
    for (steps = 0; Count(kChoiceBox) == 1 && Get(list, "state") != 3 && steps < 100;) StepWith(), ++steps;
    ASSERT_EQ(Count(kChoiceBox), 1);
    EXPECT_EQ(Get(box, "_CHAR_COUNT"), typed) << "the box is halted under the list";
    (void)LogLines();
    StepWith(kDownKey);
    StepWith(kConfirmKey);
    EXPECT_EQ(Get(box, "i"), 0) << "the list's confirm does not advance the dialogue";
    for (steps = 0; Count(kChoiceBox) > 0 && steps < 100;) StepWith(), ++steps;
    ASSERT_EQ(Count(kChoiceBox), 0);
    EXPECT_FALSE(Flag(box, "CHOICE_SELECTION_MODE"));
    EXPECT_EQ(Alarm(box, 0), 1);
    EXPECT_EQ(Scheduled(), (std::vector<std::pair<double, double>>{{8, 1}}));
    int reloads = 0;
    for (const std::string& line : LogLines())
        reloads += line.find("Textbox displayed ID: ASK MESSAGE INDEX: 0") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reloads, 1) << "the line is loaded afresh";

    StepWith();  // the alarm: typing resumes past the mark
    EXPECT_FALSE(Flag(box, "STOP"));
    // Seven steps of a quarter character add 1.75, so a count that reaches 6 on the seventh stood
    // at about 4.25 after the alarm step. Typing the line again from its start would take far
    // longer.
    for (steps = 0; Get(box, "_CHAR_COUNT") < 6 && steps < 100;) StepWith(), ++steps;
    EXPECT_EQ(Count(kChoiceBox), 0) << "the answered mark opens no second list";
    EXPECT_EQ(steps, 7) << "on from the character after the mark, a quarter character a step";
    EXPECT_EQ(Member(box, "_FINAL_STRING"), "ab/cd");
    StepWith(kConfirmKey);
    EXPECT_EQ(Get(box, "i"), 1);
    EXPECT_EQ(Member(box, "text_msg"), "ef");
}

// The box reads the speed setting when it is created, so no step is needed. A speed of zero would
// stop the typing and a negative one would run it backwards.
TEST_F(TextboxTest, ATypingSpeedOfZeroOrLessCountsAsOne) {
    for (double speed : {0.0, -2.0}) {
        Local settings;
        Path(settings, "Settings", {"GAME"});
        ASSERT_EQ(Value_Kind(&settings.v), VALUE_OBJECT);
        // settings refers to the game's own settings object, so this write is what the next
        // created box reads.
        Local value(speed);
        Object_SetVar(settings.v.obj, Variable_FindSlotId("text_speed"), ARRAY_NO_INDEX, &value.v);
        QBObjectBase* box = Open("ANY");
        EXPECT_EQ(Get(box, "text_speed"), 1) << speed;
        Local out;
        // Removed so that the second speed is read by a newly created box and not hidden by the
        // open one.
        CallBuiltin("instance_destroy", out, kTextbox);
        room_->RemoveMarkedInstances(false);
    }
}

}  // namespace

}  // namespace textbox_test
