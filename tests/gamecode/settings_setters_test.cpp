// The settings rows' functions of the data file: each changes Settings and returns what its
// row shows next; the pause menu's tables are written on the menus that exist and on none
// without error; the display toggles size the window to multiples of the picture that the
// display holds.
#include "function/function_display.h"
#include "game_assets.h"
#include "game_room_support.h"
#include "graphics/window_backend.h"
#include "run/frame_loop.h"
#include "objects.h"

namespace settings_setters_test {

namespace {

using gametest::GameRoomTest;

// Each test gets the room of the base fixture plus a main controller whose common_strings holds
// English labels, and a display fixed at 1280 by 720. Tests write members of the global Settings
// with Set, call one function, then read back the record, the display's requests and, where a menu
// was made, its tables.
class SettingsSettersTest : public GameRoomTest {
protected:
    // The early return matters: a fatal assertion in the base SetUp leaves only that function, so
    // without the check this one would go on with a room that was not built.
    void SetUp() override {
        GameRoomTest::SetUp();
        if (HasFatalFailure()) return;
        Local out;
        QBObjectBase* controller = MakeMainController();
        ASSERT_NE(controller, nullptr);
        // The common texts the rows show, in English.
        Local texts, english, key, text, language("ENG");
        CallBuiltin("ds_map_create", texts);
        CallBuiltin("ds_map_create", english);
        for (const char* label : {"UI_LABEL_GAMEPAD", "UI_LABEL_KEYBOARD", "UI_LABEL_HUD_DYNAMIC", "UI_LABEL_HUD_ORIGINAL"}) {
            Value_SetString(&key.v, label);
            Value_SetString(&text.v, (std::string("text of ") + label).c_str());
            CallBuiltin("ds_map_add", out, english, key, text);
        }
        // The map is two levels deep: the language prefix leads to a map of label keys, so a label
        // is found by "ENG" first and then by its key.
        CallBuiltin("ds_map_add", out, texts, language, english);
        Object_SetVar(controller, Variable_FindSlotId("common_strings"), ARRAY_NO_INDEX, &texts.v);
        // The picture is 384 by 216, so this display holds it three times (1152 by 648); a fourth
        // multiple would need 864 rows.
        Display_SetSizeOverride(1280, 720);
        (void)LogLines();
    }
    // The size override and the display requests are set outside the room, so they are put back
    // here before the base tears down; otherwise the next test would start with them.
    void TearDown() override {
        Display_SetSizeOverride(0, 0);
        Display_ResetRequests();
        GameRoomTest::TearDown();
    }
    static Local& Setting(std::initializer_list<const char*> path, Local& out) {
        Local settings;
        GetGlobal("Settings", settings);
        return gametest::RecordMember(settings, path, out);
    }
    // Writes one member at the end of a path, which must hold at least one name. A failed check
    // leaves only this helper, so the test itself goes on with the member unwritten.
    static void Set(std::initializer_list<const char*> path, const RValue& value) {
        Local record, settings;
        GetGlobal("Settings", record);
        const char* last = nullptr;
        for (const char* name : path) {
            // The variable last trails one name behind, so the final name is never read, only
            // written. For VISUAL, SHADERS, bloom the loop steps into VISUAL, then into SHADERS,
            // and bloom is left for the write after it.
            if (last != nullptr) {
                Local next;
                Object_GetVar(record.v.obj, Variable_FindSlotId(last), ARRAY_NO_INDEX, &next.v);
                record = next;
            }
            ASSERT_EQ(Value_Kind(&record.v), VALUE_OBJECT) << name;
            last = name;
        }
        Object_SetVar(record.v.obj, Variable_FindSlotId(last), ARRAY_NO_INDEX, &value);
    }
    // The temporary Local lives until the inner call has returned, so passing its value by
    // reference holds.
    static void Set(std::initializer_list<const char*> path, double value) { Set(path, Local(value).v); }
    static double Real(std::initializer_list<const char*> path) {
        Local v;
        return Value_AsReal(&Setting(path, v).v);
    }
    static std::string LabelOf(const char* key) { return std::string("text of ") + key; }
    // A pause menu with settings tables of four pages and accessibility page 0.
    QBObjectBase* Menu() {
        Local made, no;
        Set({"VISUAL", "SHADERS", "bloom"}, SetBool(no, false));  // a blurred backdrop needs a device
        AudioAsAtGameStart();  // the menu lowers the music channel that plays
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0,
                    static_cast<double>(game_asset::object_o_GUI_menu_pause));
        QBObjectBase* menu = Instance_Of(made.v);
        // The tables are set after the instance is created, so they replace whatever its creation
        // stored under these names. Every cell starts at -1, which lets a test tell a cell the
        // function wrote from one it left alone.
        for (const char* table : {"MENU_SETTINGS_SCRIPTS", "MENU_SETTINGS_VALUES_TYPE", "MENU_SETTINGS_VALUES",
                                  "MENU_ACCESSIBILITY_VALUES"}) {
            Local pages, row;
            MakeArray(row, {-1, -1, -1, -1, -1});
            MakeArray(pages, {0, 0, 0, 0});
            for (int32_t page = 0; page < 4; ++page) {
                Local copy;
                // Each page gets an array of its own, so a write to one page's cell cannot show up
                // in another page.
                MakeArray(copy, {-1, -1, -1, -1, -1});
                Element_Set(pages.v, page, copy);
            }
            Object_SetVar(menu, Variable_FindSlotId(table), ARRAY_NO_INDEX, &pages.v);
        }
        return menu;
    }
    // Reads table[page][row]. The value is also left in out, so a caller may use either the
    // returned pointer or its own Local, which must outlive that pointer.
    static RValue* Cell(QBObjectBase* menu, const char* table, int32_t page, int32_t row, Local& out) {
        Local pages, cells;
        Object_GetVar(menu, Variable_FindSlotId(table), ARRAY_NO_INDEX, &pages.v);
        Element_Get(pages.v, page, cells.v);
        return Element_Get(cells.v, row, out.v);
    }
    static double Alarm0(QBObjectBase* menu) {
        Local v;
        Object_GetVar(menu, Variable_FindSlotId("alarm"), 0, &v.v);
        return v.Real();
    }
};

TEST_F(SettingsSettersTest, VolumesAndParticlesAreStored) {
    const struct {
        // Volumes are kept to two decimals, and the cases fit rounding a half to the even
        // hundredth: 12.5 hundredths gives 12, while 13.5 gives 14.
        double given, stored;
    } kCases[] = {{0.6000000000000001, 0.6}, {0.125, 0.12}, {0.135, 0.14}, {1, 1}, {0, 0}};
    Local out;
    for (const auto& c : kCases) {
        Call(qvl_Script_settings_set_sfx_vol, out, c.given);
        EXPECT_DOUBLE_EQ(Real({"GAME", "sfx_vol"}), c.stored) << c.given;
    }
    Call(qvl_Script_settings_set_particles, out, 0.35);
    EXPECT_EQ(Real({"VISUAL", "particles"}), 0.35);
    // Without its argument the effects volume raises the operator error and keeps its value.
    EXPECT_THROW(Call(qvl_Script_settings_set_sfx_vol, out), QBQVLException);
    // The 0 is what the last entry of kCases stored, so reordering the cases changes what must be
    // expected here.
    EXPECT_EQ(Real({"GAME", "sfx_vol"}), 0);
}

TEST_F(SettingsSettersTest, StepsAndLanguagesCycle) {
    Local out;
    Set({"GAME", "text_speed"}, 1);
    // The speed goes up by 0.5 and wraps after 2 to 0.5, not to 1, so four calls from 1 come back
    // to 1.
    for (double expected : {1.5, 2.0, 0.5, 1.0}) {
        Call(qvl_Script_settings_toggle_textspeed, out);
        EXPECT_EQ(out.Real(), expected);
        EXPECT_EQ(Real({"GAME", "text_speed"}), expected);
    }
    Set({"GAME", "language"}, 0);
    for (const char* prefix : {"ESP", "FRA", "JAP", "ENG"}) {
        Call(qvl_Script_settings_toggle_lang, out);
        EXPECT_EQ(Text(out.v), prefix);
    }
    // An index past the four languages must restart at 0 instead of counting on to 8.
    Set({"GAME", "language"}, 7);
    Call(qvl_Script_settings_toggle_lang, out);
    EXPECT_EQ(Real({"GAME", "language"}), 0);
    EXPECT_EQ(Text(out.v), "ENG");
}

TEST_F(SettingsSettersTest, SwitchesFollowTheirFirstFlag) {
    Local out, yes, no;
    SetBool(yes, true);
    SetBool(no, false);
    // The flags start out mixed on purpose: water_reflex is on, so all three must end off,
    // including fancy_grass, which was off already. Flipping each flag by itself would turn
    // fancy_grass on.
    Set({"VISUAL", "ENVIRONMENT", "water_reflex"}, yes.v);
    Set({"VISUAL", "ENVIRONMENT", "fancy_grass"}, no.v);
    Call(qvl_Script_settings_toggle_fancy_env, out);
    EXPECT_FALSE(out.Truthy());
    for (const char* flag : {"water_reflex", "fancy_water", "fancy_grass"}) {
        Local v;
        EXPECT_FALSE(Setting({"VISUAL", "ENVIRONMENT", flag}, v).Truthy()) << flag;
    }

    // The device: 0 becomes 1 (the gamepad's label), 1 and a stored true become 0.
    Set({"DEVICE", "gamepad"}, 0);
    Call(qvl_Script_settings_toggle_controller, out);
    EXPECT_EQ(Real({"DEVICE", "gamepad"}), 1);
    EXPECT_EQ(Text(out.v), LabelOf("UI_LABEL_GAMEPAD"));
    Set({"DEVICE", "gamepad"}, yes.v);
    Call(qvl_Script_settings_toggle_controller, out);
    EXPECT_EQ(Real({"DEVICE", "gamepad"}), 0);
    EXPECT_EQ(Text(out.v), LabelOf("UI_LABEL_KEYBOARD"));

    // Vibration switched on asks for a quarter-second test rumble (a timed stop); off, none.
    Set({"DEVICE", "vibration"}, no.v);
    AsCaller(qvl_Script_settings_toggle_vibration, out);
    EXPECT_TRUE(out.Truthy());
    EXPECT_EQ(Count(obj::o_setter_alarm), 1);
    AsCaller(qvl_Script_settings_toggle_vibration, out);
    EXPECT_FALSE(out.Truthy());
    // Still one, not none: the timer from switching on has not run out, as no step was run. An
    // unchanged count shows that switching off asked for no second rumble.
    EXPECT_EQ(Count(obj::o_setter_alarm), 1);
}

TEST_F(SettingsSettersTest, AllShadersMakeOrRemoveTheOverlayAndShowOnTheMenu) {
    const double overlay = game_asset::object_o_PostProcess_Overlay;
    Local out, no;
    SetBool(no, false);
    Set({"VISUAL", "SHADERS", "enable"}, no.v);
    Set({"VISUAL", "SHADERS", "chroma"}, no.v);
    // Without a menu: the settings change and no error follows.
    Call(qvl_Script_settings_toggle_shaders_all, out);
    EXPECT_TRUE(out.Truthy());
    EXPECT_EQ(Count(overlay), 1);
    for (const char* flag : {"bloom", "recolor", "chroma", "fov"}) {
        Local v;
        EXPECT_TRUE(Setting({"VISUAL", "SHADERS", flag}, v).Truthy()) << flag;
    }
    // The single toggles never touch the overlay.
    Call(qvl_Script_settings_toggle_shaders_bloom, out);
    EXPECT_FALSE(out.Truthy());
    EXPECT_EQ(Count(overlay), 1);

    // The menu is made only now, so that the calls before it cover the case with no menu.
    QBObjectBase* menu = Menu();
    Call(qvl_Script_settings_toggle_shaders_all, out);
    EXPECT_FALSE(out.Truthy());
    // A destroyed instance is only marked and would still be counted, so the marked ones are
    // removed before counting.
    room_->RemoveMarkedInstances(false);
    EXPECT_EQ(Count(overlay), 0);
    Local pages, shown;
    Object_GetVar(menu, Variable_FindSlotId("MENU_SETTINGS_VALUES"), ARRAY_NO_INDEX, &pages.v);
    Element_Get(pages.v, 3, shown.v);
    ASSERT_EQ(Value_Kind(&shown.v), VALUE_ARRAY);
    // The length must be certain first, because the loop reads the elements directly.
    ASSERT_EQ(shown.v.arr->length, 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_FALSE(Value_AsBool(&shown.v.arr->elements[i])) << i;

    // On again with an overlay already there: still one.
    Call(qvl_Script_settings_toggle_shaders_all, out);
    Call(qvl_Script_instance_create_unique, out, 0.0, 0.0, overlay, -900.0);
    EXPECT_EQ(Count(overlay), 1);

    // The colour row locks every menu.
    Call(qvl_Script_settings_set_bg_color, out);
    Local lock;
    Object_GetVar(menu, Variable_FindSlotId("MENU_LOCK"), ARRAY_NO_INDEX, &lock.v);
    EXPECT_TRUE(lock.Truthy());
}

TEST_F(SettingsSettersTest, FullscreenTakesTheDisplaysMultipleAndAWindowOneLess) {
    QBObjectBase* menu = Menu();
    Set({"VISUAL", "hud_size"}, 3);
    Local out, v, off;
    Set({"VISUAL", "fullscreen"}, SetBool(off, false).v);
    Call(qvl_Script_settings_toggle_fullscreen, out);
    EXPECT_TRUE(out.Truthy());
    // 720 / 216 is 3.33, which gives size 3.
    EXPECT_EQ(Real({"VISUAL", "screen_size"}), 3);
    EXPECT_TRUE(Display_GetRequests().fullscreen);
    // Page 1, row 2 is the resolution row. In fullscreen it loses its function and its type
    // becomes -1, but it still shows the size.
    EXPECT_TRUE(IsUndefined(*Cell(menu, "MENU_SETTINGS_SCRIPTS", 1, 2, v)));
    EXPECT_EQ(Value_AsReal(Cell(menu, "MENU_SETTINGS_VALUES_TYPE", 1, 2, v)), -1);
    EXPECT_EQ(Value_AsReal(Cell(menu, "MENU_SETTINGS_VALUES", 1, 2, v)), 3);
    EXPECT_EQ(Real({"VISUAL", "hud_size"}), 1.5);  // a dynamic HUD above 2 takes half the size
    EXPECT_EQ(Text(*Cell(menu, "MENU_ACCESSIBILITY_VALUES", 0, 3, v)), LabelOf("UI_LABEL_HUD_DYNAMIC"));
    // Alarm 0 set to 1 runs out on the menu's next step.
    EXPECT_EQ(Alarm0(menu), 1);

    Call(qvl_Script_settings_toggle_fullscreen, out);
    EXPECT_FALSE(out.Truthy());
    EXPECT_FALSE(Display_GetRequests().fullscreen);
    // One less than the fullscreen size: 3 - 1 = 2, hence a window of 768 by 432.
    EXPECT_EQ(Real({"VISUAL", "screen_size"}), 2);
    int32_t width = 0, height = 0;
    Window_GetPendingSize(&width, &height);
    EXPECT_EQ(width, 768);
    EXPECT_EQ(height, 432);
    Local action, bound;
    Cell(menu, "MENU_SETTINGS_SCRIPTS", 1, 2, action);
    // The row must get back the very function the game binds to this global name.
    GetGlobal("settings_toggle_resolution", bound);
    EXPECT_TRUE(Value_Equals(&action.v, &bound.v));
    EXPECT_EQ(Value_AsReal(Cell(menu, "MENU_SETTINGS_VALUES_TYPE", 1, 2, v)), 2);
    // The HUD was 1.5, which is not above 2, so it takes the whole new size instead of half of it.
    EXPECT_EQ(Real({"VISUAL", "hud_size"}), 2);
}

TEST_F(SettingsSettersTest, ASmallDisplayKeepsAWindowOfAtLeastOneThatFits) {
    // 400 pixels high: fullscreen is size 2, the window below it stays 1 (never 0). Three
    // heights give a window of two, but not on a display narrower than it.
    const struct {
        // At 200 rows the fullscreen size is 1, and one less would be 0, so it is held at 1. At
        // 648 rows size 2 is 768 wide, which fits in 800 but not in 700.
        int32_t width, height;
        double windowed;
    } kCases[] = {{800, 400, 1}, {320, 200, 1}, {800, 648, 2}, {700, 648, 1}};
    for (const auto& c : kCases) {
        Display_SetSizeOverride(c.width, c.height);
        Local out, on;
        // Every case starts in fullscreen, so the one toggle always leads to a window.
        Set({"VISUAL", "fullscreen"}, SetBool(on, true).v);
        Call(qvl_Script_settings_toggle_fullscreen, out);
        EXPECT_FALSE(out.Truthy());
        EXPECT_EQ(Real({"VISUAL", "screen_size"}), c.windowed) << c.height;
    }
    // Without a menu the window changes and no error follows.
    EXPECT_EQ(Count(game_asset::object_o_GUI_menu_pause), 0);
}

TEST_F(SettingsSettersTest, ResolutionStepsThroughTheSizesThatFit) {
    // 648 is exactly 3 * 216, so this also checks that a size filling the full height still counts
    // as fitting.
    Display_SetSizeOverride(1280, 648);
    QBObjectBase* menu = Menu();
    Set({"VISUAL", "screen_size"}, 1);
    Set({"VISUAL", "hud_size"}, 1);
    Local out, v;
    for (double expected : {2.0, 3.0, 1.0}) {
        Call(qvl_Script_settings_toggle_resolution, out);
        EXPECT_EQ(out.Real(), expected);
        int32_t width = 0, height = 0;
        Window_GetPendingSize(&width, &height);
        EXPECT_EQ(width, 384 * expected);
        EXPECT_EQ(height, 216 * expected);
    }
    // A HUD size of 1 is the original HUD, which keeps its size through all three changes of
    // resolution.
    EXPECT_EQ(Real({"VISUAL", "hud_size"}), 1);
    EXPECT_EQ(Text(*Cell(menu, "MENU_ACCESSIBILITY_VALUES", 0, 3, v)), LabelOf("UI_LABEL_HUD_ORIGINAL"));
    // A dynamic HUD of 1.5 becomes 2; of 3 at a new size 2, 1.
    Set({"VISUAL", "hud_size"}, 1.5);
    // The loop ended at size 1, so this call moves to size 2, and the HUD follows it.
    Call(qvl_Script_settings_toggle_resolution, out);
    EXPECT_EQ(Real({"VISUAL", "hud_size"}), 2);
    // The width counts too: on a display 700 wide the size 2 does not fit.
    Display_SetSizeOverride(700, 1080);
    // Size 2 needs 768 columns, so the step from 1 wraps straight back to 1, although 1080 rows
    // would hold more.
    Set({"VISUAL", "screen_size"}, 1);
    Call(qvl_Script_settings_toggle_resolution, out);
    EXPECT_EQ(out.Real(), 1);
}

TEST_F(SettingsSettersTest, VsyncResetsTheDisplay) {
    QBObjectBase* menu = Menu();
    Local out, no;
    Set({"VISUAL", "vsync"}, SetBool(no, false).v);
    Call(qvl_Script_settings_toggle_vsync, out);
    EXPECT_TRUE(out.Truthy());
    // The runtime's own flag is checked beside the returned value, since the change has to reach
    // the display and not just the record.
    EXPECT_TRUE(g_VSyncEnabled);
    EXPECT_EQ(Alarm0(menu), 1);
    Call(qvl_Script_settings_toggle_vsync, out);
    EXPECT_FALSE(out.Truthy());
    EXPECT_FALSE(g_VSyncEnabled);
}

}  // namespace

}  // namespace settings_setters_test
