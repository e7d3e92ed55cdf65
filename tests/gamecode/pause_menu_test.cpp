// The pause menu's tables and value editing: what Create reads into the settings tables and
// the summary values, the slider steps (user events 3 and 10) and the row apply (user events
// 4 and 11) through the rows' setters, and the page turning and closing of its Step.
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "player_support.h"

namespace pause_menu_test {

namespace {

using gametest::PlayerTest;

constexpr double kMenu = game_asset::object_o_GUI_menu_pause;
// Keys of the default arrow layout.
constexpr int kStartKey = 13, kSwitchLeftKey = 65, kSwitchRightKey = 68;

class PauseMenuTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        Call(qvl_GlobalScript__SETTINGS, out);
        Call(qvl_GlobalScript__ACCESSIBILITY, out);
        MakePlayer(100, 100);
        SetSetting("VISUAL", "SHADERS", "bloom", 0.0);  // a blurred backdrop needs a graphics device
        AudioAsAtGameStart();  // the menu lowers the music channel that plays
    }
    QBObjectBase* Open() {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kMenu);
        return Instance_Of(made.v);
    }
    static void Member(QBObjectBase* o, const char* name, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    // table[page][row] of the menu.
    static Local& CellOf(QBObjectBase* menu, const char* table, int32_t page, int32_t row, Local& out) {
        Local pages, rows;
        Member(menu, table, pages);
        Element_Get(pages, page, rows);
        Element_Get(rows, row, out);
        return out;
    }
    static void SetCellOf(QBObjectBase* menu, const char* table, int32_t page, int32_t row, double value) {
        Local pages, rows;
        Member(menu, table, pages);
        Element_Get(pages, page, rows);
        Element_Set(rows, row, Local(value));
        Element_Set(pages, page, rows);
        Object_SetVar(menu, Variable_FindSlotId(table), ARRAY_NO_INDEX, &pages.v);
    }
    static void Select(QBObjectBase* menu, double page, double row) {
        Local cursor;
        MakeArray(cursor, {page, row, 0});
        Object_SetVar(menu, Variable_FindSlotId("MENU_SELECTOR_POSITION"), ARRAY_NO_INDEX, &cursor.v);
    }
    static void Run(CompiledFunction event, QBObjectBase* menu) {
        Local out;
        event(menu, menu, &out.v, 0, nullptr);
    }
    static double SettingOf(std::initializer_list<const char*> path) {
        Local settings, v;
        GetGlobal("Settings", settings);
        return Value_AsReal(&gametest::RecordMember(settings, path, v).v);
    }
    // The menu's Step for n frames, the keys pressed in the first one only.
    void StepMenu(QBObjectBase* menu, int n = 1) {
        for (int i = 0; i < n; ++i) {
            Run(qvl_Object_o_GUI_menu_pause_Step_0, menu);
            IO_Clear();
        }
    }
};

TEST_F(PauseMenuTest, SlidersStepByAHundredthOfTwentyWithinTheirPageRange) {
    QBObjectBase* menu = Open();
    ASSERT_NE(menu, nullptr);
    Local v;
    // Music volume: twenty steps right from 0 end at exactly 1, however the sum rounds.
    Select(menu, 0, 0);
    SetCellOf(menu, "MENU_SETTINGS_VALUES", 0, 0, 0);
    for (int i = 0; i < 25; ++i) Run(qvl_Object_o_GUI_menu_pause_Other_13, menu);
    EXPECT_EQ(CellOf(menu, "MENU_SETTINGS_VALUES", 0, 0, v).Real(), 1.0);
    EXPECT_EQ(SettingOf({"GAME", "music_vol"}), 1.0) << "the setter gets the clamped value";
    // Left held steps down, also when right is pressed with it.
    Press(kLeftKey);
    Press(kRightKey);
    Run(qvl_Object_o_GUI_menu_pause_Other_13, menu);
    IO_Clear();
    EXPECT_NEAR(CellOf(menu, "MENU_SETTINGS_VALUES", 0, 0, v).Real(), 0.95, 1e-12);

    // Brightness on the accessibility page goes up to 2 and down to 0.
    Select(menu, 0, 0);
    for (int i = 0; i < 60; ++i) Run(qvl_Object_o_GUI_menu_pause_Other_20, menu);
    EXPECT_EQ(CellOf(menu, "MENU_ACCESSIBILITY_VALUES", 0, 0, v).Real(), 2.0);
    EXPECT_EQ(SettingOf({"VISUAL", "brightness"}), 2.0);
    for (int i = 0; i < 60; ++i) {
        Press(kLeftKey);
        Run(qvl_Object_o_GUI_menu_pause_Other_20, menu);
        IO_Clear();
    }
    EXPECT_EQ(CellOf(menu, "MENU_ACCESSIBILITY_VALUES", 0, 0, v).Real(), 0.0);

    // A row without a setter (sub-page 2 row 2) is left alone.
    Select(menu, 2, 2);
    Run(qvl_Object_o_GUI_menu_pause_Other_13, menu);
    CellOf(menu, "MENU_SETTINGS_VALUES", 2, 2, v);
    EXPECT_EQ(Value_Kind(&v.v), VALUE_STRING);
}

TEST_F(PauseMenuTest, ApplyingARowStoresTheSetterResultAndTheColourRowLocks) {
    QBObjectBase* menu = Open();
    ASSERT_NE(menu, nullptr);
    Local v, lock;
    // Text speed (a stepped row): the value becomes what the setter returned.
    Select(menu, 0, 3);
    Run(qvl_Object_o_GUI_menu_pause_Other_14, menu);
    EXPECT_EQ(CellOf(menu, "MENU_SETTINGS_VALUES", 0, 3, v).Real(), SettingOf({"GAME", "text_speed"}));
    // A switch on the accessibility page: the new truth value.
    const double before = SettingOf({"DEBUG", "CHEATS", "inf_hp"});
    Select(menu, 2, 0);
    Run(qvl_Object_o_GUI_menu_pause_Other_21, menu);
    EXPECT_NE(SettingOf({"DEBUG", "CHEATS", "inf_hp"}), before);
    EXPECT_EQ(Value_AsReal(&CellOf(menu, "MENU_ACCESSIBILITY_VALUES", 2, 0, v).v), SettingOf({"DEBUG", "CHEATS", "inf_hp"}));

    // The row without a setter changes nothing, the lock included.
    Select(menu, 2, 2);
    Run(qvl_Object_o_GUI_menu_pause_Other_14, menu);
    Member(menu, "MENU_LOCK", lock);
    EXPECT_FALSE(lock.Truthy());
    // The colour row opens the colour editor without running its setter.
    Select(menu, 0, 4);
    Run(qvl_Object_o_GUI_menu_pause_Other_14, menu);
    Member(menu, "MENU_LOCK", lock);
    EXPECT_TRUE(lock.Truthy());
    CellOf(menu, "MENU_SETTINGS_VALUES", 0, 4, v);
    ASSERT_EQ(Value_Kind(&v.v), VALUE_STRING);
}

TEST_F(PauseMenuTest, OpeningReadsTheTablesAsTheSettingsAndTheMapStand) {
    Local yes, share, v;
    SetSetting("VISUAL", "SHADERS", "enable", 0.0);  // the backdrop from the application surface
    Local settings, visual;
    GetGlobal("Settings", settings);
    Object_GetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
    Value_SetBool(&yes.v, true);
    Object_SetVar(visual.v.obj, Variable_FindSlotId("fullscreen"), ARRAY_NO_INDEX, &yes.v);
    SetGlobal("Map_discover", Local(0.25).v);
    QBObjectBase* menu = Open();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CellOf(menu, "MENU_SETTINGS_VALUES_TYPE", 1, 2, v).Real(), -1) << "no window size in fullscreen";
    CellOf(menu, "MENU_SETTINGS_SCRIPTS", 1, 2, v);
    EXPECT_TRUE(Value_Kind(&v.v) == VALUE_UNDEFINED || Value_Kind(&v.v) == VALUE_UNSET);
    Local others, text;
    Member(menu, "MENU_OTHER_VAL", others);
    Element_Get(others, 2, text);
    ASSERT_EQ(Value_Kind(&text.v), VALUE_STRING);
    EXPECT_EQ(Text(text.v), " 25.00%");
    // Row counts of the pages as the labels have them.
    Local labels, rows;
    Member(menu, "MENU_ACCESSIBILITY_DESC", labels);
    ASSERT_EQ(Value_Kind(&labels.v), VALUE_ARRAY);
    const int32_t expected[5] = {4, 5, 6, 5, 5};
    for (int32_t i = 0; i < 5; ++i) {
        Element_Get(labels, i, rows);
        EXPECT_EQ(rows.v.arr->length, expected[i]) << i;
    }
}

TEST_F(PauseMenuTest, PagesTurnPastLockedPagesAndTheMenuFadesOutInEightFrames) {
    QBObjectBase* menu = Open();
    ASSERT_NE(menu, nullptr);
    // Keys are ignored while it fades in.
    Press(kSwitchRightKey);
    StepMenu(menu);
    EXPECT_EQ(Get(menu, "MENU_LABEL"), 0);
    StepMenu(menu, 14);
    EXPECT_EQ(Get(menu, "MENU_STATE"), 3);
    // switch_l on the first page changes nothing; switch_r skips the locked artifacts page.
    Press(kSwitchLeftKey);
    StepMenu(menu);
    EXPECT_EQ(Get(menu, "MENU_LABEL"), 0);
    const double expected[] = {1, 3, 5, 6, 6};
    for (double page : expected) {
        Press(kSwitchRightKey);
        StepMenu(menu);
        EXPECT_EQ(Get(menu, "MENU_LABEL"), page);
    }
    Press(kStartKey);
    StepMenu(menu);
    EXPECT_EQ(Get(menu, "MENU_STATE"), 28);
    for (int frame = 1; frame <= 7; ++frame) {
        StepMenu(menu);
        room_->RemoveMarkedInstances(false);
        EXPECT_EQ(Count(kMenu), 1) << frame;
    }
    StepMenu(menu);
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(kMenu), 0);
}

}  // namespace

}  // namespace pause_menu_test
