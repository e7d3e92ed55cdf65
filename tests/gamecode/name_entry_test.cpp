// The name entry at 60 steps a second on the default keyboard layout: the grid's moves and
// edges, the length limit, the refusals with their own titles, and an accepted name written into
// the active player record with scripted event 29 scheduled and the overlay faded out.
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_room_support.h"
#include "io/input_state.h"

namespace name_entry_test {

namespace {

using gametest::GameRoomTest;

constexpr double kOverlay = game_asset::object_o_GUI_menu_name;
constexpr double kDelayedEvent = 0;  // o_setter_alarm
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kConfirm = 90, kCancel = 88, kSpecial = 83;

class NameEntryTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        IO_Clear();
        std::string texts = "{\"ENG\": {";
        for (int i = 0; i <= 12; ++i)
            texts += (i ? ", " : "") + std::string("\"UI_LABEL_NAME_ENTRY_TITLE_") + std::to_string(i) + "\": \"T" +
                     std::to_string(i) + "\"";
        texts += "}, \"ESP\": {}, \"FRA\": {}, \"JAP\": {}}";
        WriteGameFile("DATA/data_common_text", texts);
    }
    void TearDown() override {
        IO_Clear();
        GameRoomTest::TearDown();
    }
    // The main controller with two player records ("first" and "second", the second active),
    // the default controls, and the overlay faded in.
    void Open() {
        ASSERT_NE(MakeMainController(), nullptr);
        Local out, made, list;
        Call(qvl_Script_default_set_controls, out);
        Object_GetVar(Instance_Of(Local(obj::o_Controller_main).v), Variable_FindSlotId("players_list"),
                      ARRAY_NO_INDEX, &list.v);
        for (const char* name : {"first", "second"}) {
            Local record, text;
            Value_SetString(&text.v, (std::string("{\"OTHER\":{\"NAME\":\"") + name + "\"}}").c_str());
            CallBuiltin("json_parse", record, text);
            CallBuiltin("ds_list_add", out, list, record);
        }
        Local size;
        CallBuiltin("ds_list_size", size, list);
        active_ = static_cast<int>(size.Real()) - 1;
        SetGlobal("Player_id", Local(static_cast<double>(active_)).v);
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kOverlay);
        menu_ = Instance_Of(made.v);
        ASSERT_NE(menu_, nullptr);
        for (int i = 0; i < 15; ++i) Press({});
        ASSERT_EQ(Get(menu_, "MENU_STATE"), 3) << "faded in after 15 steps";
    }
    // One step with the keys pressed in it.
    void Press(std::vector<int> keys) {
        for (int k : keys) IO_State().keys.pressed[k] = 1;
        Step();
        for (int k : keys) IO_State().keys.pressed[k] = 0;
    }
    // Moves the selector from A to the letter and adds it.
    void Type(const std::string& name) {
        for (char c : name) {
            const int cell = c == ' ' ? 26 : c - 'A';
            const int col = cell % 9, row = cell / 9;
            for (int i = 0; i < 9; ++i) Press({kLeft});
            for (int i = 0; i < 3; ++i) Press({kUp});
            for (int i = 0; i < col; ++i) Press({kRight});
            for (int i = 0; i < row; ++i) Press({kDown});
            Press({kConfirm});
        }
    }
    std::string Str(const char* member) const {
        Local v;
        Object_GetVar(menu_, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        return Text(v.v);
    }
    std::string RecordName(int index) const {
        Local list, record, part, name;
        Object_GetVar(Instance_Of(Local(obj::o_Controller_main).v), Variable_FindSlotId("players_list"),
                      ARRAY_NO_INDEX, &list.v);
        CallBuiltin("ds_list_find_value", record, list, static_cast<double>(index));
        return Text(gametest::RecordMember(record, {"OTHER", "NAME"}, name).v);
    }
    double Selector(int axis) const {
        Local array;
        Object_GetVar(menu_, Variable_FindSlotId("MENU_SELECTOR_POSITION"), ARRAY_NO_INDEX, &array.v);
        return Value_AsReal(&array.v.arr->elements[axis]);
    }

    QBObjectBase* menu_ = nullptr;
    int active_ = 0;  // the index of the active record ("second")
};

TEST_F(NameEntryTest, InputIsIgnoredWhileFadingInAndTheGridStopsAtItsEdges) {
    ASSERT_NE(MakeMainController(), nullptr);
    Local out, made;
    Call(qvl_Script_default_set_controls, out);
    CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kOverlay);
    menu_ = Instance_Of(made.v);
    EXPECT_EQ(Str("MENU_TITLE"), "T0");
    Press({kConfirm, kRight});
    EXPECT_EQ(Str("MENU_NAME"), "");
    EXPECT_EQ(Selector(0), 0);
    for (int i = 0; i < 13; ++i) Press({});
    EXPECT_EQ(Get(menu_, "MENU_STATE"), 27);
    Press({});
    EXPECT_EQ(Get(menu_, "MENU_STATE"), 3);
    Press({kLeft, kUp});
    EXPECT_EQ(Selector(0), 0) << "no wrapping";
    EXPECT_EQ(Selector(1), 0);
    for (int i = 0; i < 12; ++i) Press({kRight});
    for (int i = 0; i < 5; ++i) Press({kDown});
    EXPECT_EQ(Selector(0), 8);
    EXPECT_EQ(Selector(1), 2);
    Press({kConfirm});
    EXPECT_EQ(Str("MENU_NAME"), " ") << "the last cell is the space";
    Press({kLeft, kRight});
    EXPECT_EQ(Selector(0), 7) << "left wins over right in one frame";
}

// The titles of the refusals: reserved names compared exactly, short names by their length.
TEST_F(NameEntryTest, ShortAndReservedNamesAreRefusedWithTheirOwnTitle) {
    Open();
    const struct {
        const char* name;
        const char* title;  // nullptr: accepted
    } kCases[] = {{"", "T12"},      {"A", "T11"},     {"AB", "T12"},         {"VAVIV", "T1"},
                  {"NUTZLOS", "T10"}, {"WHITE BODY", "T3"}, {"VAVIV ", nullptr}};
    for (const auto& c : kCases) {
        while (!Str("MENU_NAME").empty()) Press({kCancel});
        Type(c.name);
        ASSERT_EQ(Str("MENU_NAME"), c.name);
        Press({kSpecial});
        if (c.title != nullptr) {
            EXPECT_EQ(Str("MENU_TITLE"), c.title) << c.name;
            EXPECT_EQ(Get(menu_, "MENU_STATE"), 3) << c.name;
        } else {
            EXPECT_EQ(Get(menu_, "MENU_STATE"), 28) << "accepted: " << c.name;
        }
    }
}

// Twelve characters at most: a further confirm changes nothing, cancel frees one place; cancel
// on an empty name leaves it empty.
TEST_F(NameEntryTest, TwelveCharactersAtMost) {
    Open();
    for (int i = 0; i < 14; ++i) Press({kConfirm});
    EXPECT_EQ(Str("MENU_NAME"), "AAAAAAAAAAAA");
    Press({kCancel});
    Press({kRight});
    Press({kConfirm});
    EXPECT_EQ(Str("MENU_NAME"), "AAAAAAAAAAAB");
    for (int i = 0; i < 14; ++i) Press({kCancel});
    EXPECT_EQ(Str("MENU_NAME"), "");
    Press({kConfirm, kSpecial});
    EXPECT_EQ(Str("MENU_NAME"), "B") << "the character is added before the name is checked";
    EXPECT_EQ(Str("MENU_TITLE"), "T11");
}

// The accepted name goes into the active record (the one the dialogues read), event 29 is
// scheduled (1.33 steps, that is 1), a second special does nothing and the overlay is gone 8 steps later.
TEST_F(NameEntryTest, AnAcceptedNameGoesToTheActiveRecordAndTheStoryGoesOn) {
    Open();
    Type("RORA");
    Press({kSpecial});
    EXPECT_EQ(Get(menu_, "MENU_STATE"), 28);
    EXPECT_EQ(RecordName(active_), "RORA") << "the active record";
    EXPECT_EQ(RecordName(active_ - 1), "first");
    EXPECT_EQ(Count(kDelayedEvent), 1);
    Local alarm;
    CallBuiltin("instance_find", alarm, kDelayedEvent, 0.0);
    Local steps;
    Object_GetVar(Instance_Of(alarm.v), Variable_FindSlotId("alarm"), 0, &steps.v);
    EXPECT_EQ(steps.Real(), 1) << "1.33 steps, in whole steps";
    Local out;
    CallBuiltin("instance_destroy", out, alarm);  // the dialogue it opens is not this check's
    Press({kSpecial});
    for (int i = 0; i < 6; ++i) Press({});
    EXPECT_EQ(Count(kOverlay), 1);
    EXPECT_EQ(Count(kDelayedEvent), 0) << "the second special scheduled nothing";
    Press({});
    EXPECT_EQ(Count(kOverlay), 0) << "gone 8 steps after the acceptance";
}

}  // namespace

}  // namespace name_entry_test
