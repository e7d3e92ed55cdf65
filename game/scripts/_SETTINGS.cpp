// Script asset _SETTINGS: one function per action row of the pause menu's settings pages.
// Each changes one setting (or one group) in Settings, applies it at once where it takes
// effect at once, and returns what the row shows next. Nothing is saved here: the pause
// menu writes the settings file when it closes.
//
// The menu's tables are written only on menu instances that exist: a setting changed with
// no menu open (from the console, a test or a later caller) changes without a script error.
#include "game_assets.h"
#include "objects.h"
#include "qvl.h"
#include "settings_record.h"

namespace {

constexpr double kPictureWidth = 384;  // the game's picture; a window is a whole multiple
constexpr double kPictureHeight = 216;
constexpr double kMenuVolume = 0.33;   // the music's share while the pause menu is open
constexpr int32_t kShaderPage = 3;

// The switch: the member := not its truth, as a bool; the new value is the result.
bool Toggle(const SlotRef& section, const SlotRef* group, const SlotRef& member) {
    Local record, value;
    SettingsSection(section, group, record);
    Member_Get(Struct_Of(record), member, value);
    const bool next = !Value_AsBool(&value.v);
    Member_Set(Struct_Of(record), member, SetBool(value, next));
    return next;
}

// The first instance of the pause menu, or null when none exists.
QBObjectBase* FirstMenu(CompiledFrame& f) {
    return Instance_GetFirst(f.self, f.other, game_asset::object_o_GUI_menu_pause);
}

// menu.table[page] := value; a table the menu does not hold yet is made.
void MenuPage(QBObjectBase* menu, const SlotRef& table, int32_t page, const RValue& value) {
    Local pages;
    Object_GetVar(menu, table.id, ARRAY_NO_INDEX, &pages.v);
    Element_Set(pages.v, page, value);
    Member_Set(menu, table, pages);
}

// menu.table[page][row] := value; a table or page the menu does not hold yet is made.
void MenuCell(QBObjectBase* menu, const SlotRef& table, int32_t page, int32_t row, const RValue& value) {
    Local pages, cells;
    Object_GetVar(menu, table.id, ARRAY_NO_INDEX, &pages.v);
    if (Value_Kind(&pages.v) == VALUE_ARRAY && page < pages.v.arr->length) Element_Get(pages.v, page, cells.v);
    Element_Set(cells.v, row, value);
    MenuPage(menu, table, page, cells);
}

// Alarm 0 := 1 on every pause menu: it re-creates its drawing surfaces on the next step.
void RedrawMenus(CompiledFrame& f) {
    Local one(1.0), menus(static_cast<double>(game_asset::object_o_GUI_menu_pause));
    for (WithScope w(f, menus); w.Next();)
        MemberElement_Set(f.self, mv::alarm, 0, one);
}

// The window-size row of the first menu: the resolution toggle in a window, no action and
// an inactive row in fullscreen.
void WindowRow(CompiledFrame& f, bool windowed) {
    QBObjectBase* menu = FirstMenu(f);
    if (menu == nullptr) return;
    Local action, kind(windowed ? 2.0 : -1.0);
    if (windowed) Global_Get(gv::settings_toggle_resolution, action);
    MenuCell(menu, mv::MENU_SETTINGS_SCRIPTS, 1, 2, action);
    MenuCell(menu, mv::MENU_SETTINGS_VALUES_TYPE, 1, 2, kind);
}

// The window-size row of the first menu shows the screen size.
void ShowScreenSize(CompiledFrame& f, const RValue& size) {
    QBObjectBase* menu = FirstMenu(f);
    if (menu != nullptr) MenuCell(menu, mv::MENU_SETTINGS_VALUES, 1, 2, size);
}

// After a new screen size: a dynamic HUD takes half of it when it was above 2, else 2; the
// fixed HUD (1) stays. The menu's HUD row shows which of the two it is.
void RefreshHudSize(CompiledFrame& f) {
    Local visual, hud, screen, size, label;
    SettingsSection(mv::VISUAL, nullptr, visual);
    Member_Get(Struct_Of(visual), mv::hud_size, hud);
    Member_Get(Struct_Of(visual), mv::screen_size, screen);
    if (Value_GreaterInt(&hud.v, 2))
        Div(size, screen, Local(2.0));
    else
        size = 2.0;
    if (!Value_EqualsInt(&hud.v, 1)) Member_Set(Struct_Of(visual), mv::hud_size, size);
    QBObjectBase* menu = FirstMenu(f);
    if (menu == nullptr) return;
    if (Value_EqualsInt(&hud.v, 1))
        Script(f, qvl_Script_common_get, &label.v, "UI_LABEL_HUD_ORIGINAL");
    else
        Script(f, qvl_Script_common_get, &label.v, "UI_LABEL_HUD_DYNAMIC");
    MenuCell(menu, mv::MENU_ACCESSIBILITY_VALUES, 0, 3, label);
}

// out := the display's width and height.
void Display(CompiledFrame& f, Local& width, Local& height) {
    Builtin(f, bi::display_get_width, &width.v);
    Builtin(f, bi::display_get_height, &height.v);
}

// The window at 384 x size by 216 x size, centred on the display (whole pixels).
void PlaceWindow(CompiledFrame& f, double size, double displayWidth, double displayHeight) {
    const double w = kPictureWidth * size, h = kPictureHeight * size;
    Builtin(f, bi::window_set_position, nullptr, (displayWidth - w) / 2, (displayHeight - h) / 2);
    Builtin(f, bi::window_set_size, nullptr, w, h);
}

}  // namespace

RValue* qvl_GlobalScript__SETTINGS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__SETTINGS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::settings_set_music_vol, qvl_Script_settings_set_music_vol);
    BindMethod(gv::settings_set_sfx_vol, qvl_Script_settings_set_sfx_vol);
    BindMethod(gv::settings_set_bg_color, qvl_Script_settings_set_bg_color);
    BindMethod(gv::settings_set_particles, qvl_Script_settings_set_particles);
    BindMethod(gv::settings_toggle_fullscreen, qvl_Script_settings_toggle_fullscreen);
    BindMethod(gv::settings_toggle_vsync, qvl_Script_settings_toggle_vsync);
    BindMethod(gv::settings_toggle_resolution, qvl_Script_settings_toggle_resolution);
    BindMethod(gv::settings_toggle_textspeed, qvl_Script_settings_toggle_textspeed);
    BindMethod(gv::settings_toggle_lang, qvl_Script_settings_toggle_lang);
    BindMethod(gv::settings_toggle_fancy_env, qvl_Script_settings_toggle_fancy_env);
    BindMethod(gv::settings_toggle_controller, qvl_Script_settings_toggle_controller);
    BindMethod(gv::settings_toggle_vibration, qvl_Script_settings_toggle_vibration);
    BindMethod(gv::settings_toggle_shaders_all, qvl_Script_settings_toggle_shaders_all);
    BindMethod(gv::settings_toggle_shaders_bloom, qvl_Script_settings_toggle_shaders_bloom);
    BindMethod(gv::settings_toggle_shaders_recolor, qvl_Script_settings_toggle_shaders_recolor);
    BindMethod(gv::settings_toggle_shaders_chroma, qvl_Script_settings_toggle_shaders_chroma);
    BindMethod(gv::settings_toggle_shaders_fov, qvl_Script_settings_toggle_shaders_fov);
    return result;
}

// settings_set_music_vol(volume): stored first, then the music channel in use is set to the
// pause menu's share of it at once (fades and songs read the setting when they start).
RValue* qvl_Script_settings_set_music_vol(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_set_music_vol", self, other, result, argc, args, 1);
    Local game, current, channels, ch, volume;
    f.line(1);
    SettingsSection(mv::GAME, nullptr, game);
    Member_Set(Struct_Of(game), mv::music_vol, f.arg(0));
    f.line(2);
    Script(f, qvl_Script_song_get_current_channel, &current.v);
    Global_Get(gv::__AudioChannel, channels);
    Element_Get(channels.v, Value_AsInt32(&current.v), ch.v);
    Mul(volume, f.arg(0), Local(kMenuVolume));
    Extension(f, xf::FMODKWS_Chan_Set_Volume, nullptr, ch, volume);
    return result;
}

// settings_set_sfx_vol(volume): stored held to hundredths (halves to the even neighbour).
RValue* qvl_Script_settings_set_sfx_vol(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_set_sfx_vol", self, other, result, argc, args, 1);
    Local hundredths, game;
    f.line(1);
    Mul(hundredths, f.arg(0), Local(100.0));
    Builtin(f, bi::round, &hundredths.v, hundredths);
    Div(hundredths, hundredths, Local(100.0));
    SettingsSection(mv::GAME, nullptr, game);
    Member_Set(Struct_Of(game), mv::sfx_vol, hundredths);
    return result;
}

// settings_set_bg_color(): the pause menu edits the player's colour until confirmed or
// cancelled.
RValue* qvl_Script_settings_set_bg_color(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_set_bg_color", self, other, result, argc, args, 0);
    Local lock, menus(static_cast<double>(game_asset::object_o_GUI_menu_pause));
    SetBool(lock, true);
    f.line(1);
    for (WithScope w(f, menus); w.Next();)
        Member_Set(f.self, mv::MENU_LOCK, lock);
    return result;
}

RValue* qvl_Script_settings_set_particles(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_set_particles", self, other, result, argc, args, 1);
    Local visual;
    f.line(1);
    SettingsSection(mv::VISUAL, nullptr, visual);
    Member_Set(Struct_Of(visual), mv::particles, f.arg(0));
    return result;
}

// settings_toggle_fullscreen(): fullscreen takes the display's own multiple of the picture
// height; a window takes one multiple less, but at least 1 and never larger than the display
// on either side, centred on it.
RValue* qvl_Script_settings_toggle_fullscreen(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_fullscreen", self, other, result, argc, args, 0);
    Local visual, width, height, size, flag;
    f.line(1);
    const bool fullscreen = Toggle(mv::VISUAL, nullptr, mv::fullscreen);
    f.line(2);
    Builtin(f, bi::window_set_fullscreen, nullptr, fullscreen);
    Display(f, width, height);
    Div(size, height, Local(kPictureHeight));
    Builtin(f, bi::round, &size.v, size);
    SettingsSection(mv::VISUAL, nullptr, visual);
    if (fullscreen) {
        f.line(3);
        Member_Set(Struct_Of(visual), mv::screen_size, size);
        WindowRow(f, false);
    } else {
        f.line(4);
        double s = size.Real() - 1;
        while (s > 1 && (kPictureWidth * s > width.Real() || kPictureHeight * s > height.Real())) s -= 1;
        if (s < 1) s = 1;
        size = s;
        Member_Set(Struct_Of(visual), mv::screen_size, size);
        Builtin(f, bi::window_set_size, nullptr, kPictureWidth * s, kPictureHeight * s);
        Builtin(f, bi::window_set_position, nullptr, width.Real() / 2 - kPictureWidth * s / 2,
                height.Real() / 2 - kPictureHeight * s / 2);
        WindowRow(f, true);
    }
    f.line(5);
    ShowScreenSize(f, size);
    f.line(6);
    RefreshHudSize(f);
    f.line(7);
    RedrawMenus(f);
    return ReturnBool(f, fullscreen);
}

// settings_toggle_vsync(): the display is reset without antialiasing and with the new sync.
RValue* qvl_Script_settings_toggle_vsync(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_vsync", self, other, result, argc, args, 0);
    f.line(1);
    const bool vsync = Toggle(mv::VISUAL, nullptr, mv::vsync);
    f.line(2);
    Builtin(f, bi::display_reset, nullptr, 0.0, vsync);
    f.line(3);
    RedrawMenus(f);
    return ReturnBool(f, vsync);
}

// settings_toggle_resolution(): the window one multiple larger, back to 1 when that would not
// fit on the display (a window as large as the display fits).
RValue* qvl_Script_settings_toggle_resolution(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_resolution", self, other, result, argc, args, 0);
    Local visual, size, width, height;
    f.line(1);
    SettingsSection(mv::VISUAL, nullptr, visual);
    Member_Get(Struct_Of(visual), mv::screen_size, size);
    Display(f, width, height);
    f.line(2);
    double next = size.Real() + 1;
    f.line(3);
    if (kPictureWidth * next > width.Real() || kPictureHeight * next > height.Real()) next = 1;
    size = next;
    Member_Set(Struct_Of(visual), mv::screen_size, size);
    f.line(4);
    PlaceWindow(f, next, width.Real(), height.Real());
    f.line(5);
    RefreshHudSize(f);
    f.line(6);
    RedrawMenus(f);
    return Return(f, size);
}

// settings_toggle_textspeed(): 0.5, 1, 1.5, 2, then 0.5 again.
RValue* qvl_Script_settings_toggle_textspeed(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_textspeed", self, other, result, argc, args, 0);
    Local game, speed;
    f.line(1);
    SettingsSection(mv::GAME, nullptr, game);
    Member_Get(Struct_Of(game), mv::text_speed, speed);
    Value_AddAssignReal(&speed.v, 0.5);
    Script(f, qvl_Script_wrap, &speed.v, speed, 2.0, 0.5);
    Member_Set(Struct_Of(game), mv::text_speed, speed);
    Member_Get(Struct_Of(game), mv::text_speed, speed);
    return Return(f, speed);
}

// settings_toggle_lang(): ENG, ESP, FRA, JAP, then ENG (any other stored number too); the
// open menus rebuild their texts. The result is the new language's prefix.
RValue* qvl_Script_settings_toggle_lang(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_lang", self, other, result, argc, args, 0);
    Local game, language;
    f.line(1);
    SettingsSection(mv::GAME, nullptr, game);
    Member_Get(Struct_Of(game), mv::language, language);
    Builtin(f, bi::real, &language.v, language);
    f.line(2);
    if (Value_LessInt(&language.v, 3))
        Value_AddAssignReal(&language.v, 1);
    else
        language = 0.0;
    Member_Set(Struct_Of(game), mv::language, language);
    f.line(3);
    Script(f, qvl_Script_event_user_exec, nullptr, static_cast<double>(game_asset::object_o_GUI_menu_pause), 6.0);
    f.line(4);
    return Script(f, qvl_Script_language_get_prefix, result);
}

// settings_toggle_fancy_env(): water reflections, fancy water and fancy grass switch together,
// following the reflections.
RValue* qvl_Script_settings_toggle_fancy_env(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_fancy_env", self, other, result, argc, args, 0);
    Local environment, value;
    f.line(1);
    SettingsSection(mv::VISUAL, &mv::ENVIRONMENT, environment);
    Member_Get(Struct_Of(environment), mv::water_reflex, value);
    const bool next = !Value_AsBool(&value.v);
    SetBool(value, next);
    for (const SlotRef* member : {&mv::water_reflex, &mv::fancy_water, &mv::fancy_grass})
        Member_Set(Struct_Of(environment), *member, value);
    return ReturnBool(f, next);
}

// settings_toggle_controller(): keyboard and gamepad swap; the result is the new device's
// localized name.
RValue* qvl_Script_settings_toggle_controller(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_controller", self, other, result, argc, args, 0);
    Local device, gamepad;
    f.line(1);
    SettingsSection(mv::DEVICE, nullptr, device);
    Member_Get(Struct_Of(device), mv::gamepad, gamepad);
    Builtin(f, bi::real, &gamepad.v, gamepad);
    f.line(2);
    Value_AddAssignReal(&gamepad.v, 1);
    Script(f, qvl_Script_wrap, &gamepad.v, gamepad, 1.0, 0.0);
    Member_Set(Struct_Of(device), mv::gamepad, gamepad);
    f.line(3);
    Script(f, qvl_Script_game_get_settings, &gamepad.v, "DEVICE", "gamepad");
    if (Value_EqualsInt(&gamepad.v, 1)) return Script(f, qvl_Script_common_get, result, "UI_LABEL_GAMEPAD");
    return Script(f, qvl_Script_common_get, result, "UI_LABEL_KEYBOARD");
}

// settings_toggle_vibration(): switched on, the first pad rumbles softly for a quarter second
// (while the game-wide vibration switch holds).
RValue* qvl_Script_settings_toggle_vibration(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_vibration", self, other, result, argc, args, 0);
    Local speed, duration;
    f.line(1);
    const bool vibration = Toggle(mv::DEVICE, nullptr, mv::vibration);
    f.line(2);
    if (vibration) {
        BuiltinGlobal_Get(mv::room_speed, speed);
        Mul(duration, speed, Local(0.25));
        Script(f, qvl_Script_device_gamepad_vibrate, nullptr, 0.0, duration, 0.2);
    }
    return ReturnBool(f, vibration);
}

// settings_toggle_shaders_all(): every shader flag takes the new value, the post-process
// overlay is made (once) or removed, and the open menus' shader page shows the flags.
RValue* qvl_Script_settings_toggle_shaders_all(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_shaders_all", self, other, result, argc, args, 0);
    Local shaders, value, overlay(static_cast<double>(game_asset::object_o_PostProcess_Overlay)), undefined;
    f.line(1);
    const bool enable = Toggle(mv::VISUAL, &mv::SHADERS, mv::enable);
    f.line(2);
    if (enable)
        Script(f, qvl_Script_instance_create_unique, nullptr, 0.0, 0.0, overlay, -900.0, undefined);
    else
        Script(f, qvl_Script_del, nullptr, overlay, undefined);
    f.line(3);
    SettingsSection(mv::VISUAL, &mv::SHADERS, shaders);
    SetBool(value, enable);
    for (const SlotRef* member : {&mv::bloom, &mv::recolor, &mv::chroma, &mv::fov})
        Member_Set(Struct_Of(shaders), *member, value);
    f.line(4);
    Local menus(static_cast<double>(game_asset::object_o_GUI_menu_pause));
    for (WithScope w(f, menus); w.Next();) {
        Local flags, shown[5];
        const SlotRef* members[] = {&mv::enable, &mv::bloom, &mv::recolor, &mv::chroma, &mv::fov};
        for (int i = 0; i < 5; ++i) Member_Get(Struct_Of(shaders), *members[i], shown[i]);
        NewArray(f, &flags.v, shown[0], shown[1], shown[2], shown[3], shown[4]);
        MenuPage(f.self, mv::MENU_SETTINGS_VALUES, kShaderPage, flags);
    }
    return ReturnBool(f, enable);
}

RValue* qvl_Script_settings_toggle_shaders_bloom(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_shaders_bloom", self, other, result, argc, args, 0);
    f.line(1);
    return ReturnBool(f, Toggle(mv::VISUAL, &mv::SHADERS, mv::bloom));
}

RValue* qvl_Script_settings_toggle_shaders_recolor(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_shaders_recolor", self, other, result, argc, args, 0);
    f.line(1);
    return ReturnBool(f, Toggle(mv::VISUAL, &mv::SHADERS, mv::recolor));
}

RValue* qvl_Script_settings_toggle_shaders_chroma(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_shaders_chroma", self, other, result, argc, args, 0);
    f.line(1);
    return ReturnBool(f, Toggle(mv::VISUAL, &mv::SHADERS, mv::chroma));
}

RValue* qvl_Script_settings_toggle_shaders_fov(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_settings_toggle_shaders_fov", self, other, result, argc, args, 0);
    f.line(1);
    return ReturnBool(f, Toggle(mv::VISUAL, &mv::SHADERS, mv::fov));
}
