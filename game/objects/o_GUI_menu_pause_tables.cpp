// The pause menu's tables: the player summary and other values taken when it opens, the
// settings and accessibility pages' values, value types and setters (rows in the order the
// pages show them), and user event 6, every label in the current language with the quest
// list in its default order.
#include <algorithm>
#include <initializer_list>

#include "objects/o_GUI_menu_pause.h"
#include "settings_record.h"

namespace {

// Value types of a settings or accessibility row.
constexpr double kDisabled = -1, kEditor = 0, kSwitch = 1, kStepped = 2, kChoice = 3, kSlider = 4;

// out := a new array of the values.
void Array(CompiledFrame& f, Local& out, std::initializer_list<const RValue*> values) {
    // The array is filled completely before out is assigned, so out may also be one of the
    // variables the values point to.
    Local array;
    Builtin(f, bi::array_create, &array.v, static_cast<double>(values.size()));
    int32_t i = 0;
    for (const RValue* v : values) Element_Set(array, i++, *v);
    out = array;
}

// out := Settings.section[.group].key.
void Setting(const SlotRef& section, const SlotRef* group, const SlotRef& key, Local& out) {
    // A null group reads the key straight from the section; otherwise the key is looked up in the
    // named group inside it, such as SHADERS within VISUAL.
    Local record;
    SettingsSection(section, group, record);
    Member_Get(Struct_Of(record), key, out);
}

// One row of a page: its value, type and setter (a global bound to the setter script).
struct Row {
    // Setting or a script fills the value and SetRow the other two. The rows are locals of the
    // function that fills them, so StoreTables has to copy them out before it returns.
    Local value, type, setter;
};

// A null setter leaves row.setter untouched, which is how the disabled rows end up without a
// script to call.
void SetRow(Row& row, double type, const SlotRef* setter) {
    row.type = type;
    if (setter != nullptr) Global_Get(*setter, row.setter);
}

// table := the rows' values, types and setters, one array of rows per sub-page.
void StoreTables(CompiledFrame& f, std::initializer_list<std::initializer_list<Row*>> pages, const SlotRef& values,
                 const SlotRef& types, const SlotRef& setters) {
    Local valueTable, typeTable, setterTable, cells;
    // The same pages are walked once per table, so the three tables get the same shape and one
    // pair of sub-page and row indexes fits them all. The table being built is recognised by its
    // address, so the three references must name different objects.
    for (const SlotRef* table : {&values, &types, &setters}) {
        Local all;
        Builtin(f, bi::array_create, &all.v, static_cast<double>(pages.size()));
        int32_t p = 0;
        for (const auto& rows : pages) {
            // A fresh array for each sub-page matters because cells is reused; writing on into the
            // previous one would change rows already stored in the outer table.
            Builtin(f, bi::array_create, &cells.v, static_cast<double>(rows.size()));
            int32_t r = 0;
            for (const Row* row : rows) {
                const Local& v = table == &values ? row->value : table == &types ? row->type : row->setter;
                Element_Set(cells, r++, v);
            }
            Element_Set(all, p++, cells);
        }
        Member_Set(f.self, *table, all);
    }
}

void FillSettings(CompiledFrame& f) {
    Local fullscreen, gamepad, undefined;
    Row music, sfx, lang, speed, colour, full, vsync, size, particles, water, device, vibration, empty, enable, bloom,
        recolor, chroma, fov;
    Setting(mv::GAME, nullptr, mv::music_vol, music.value);
    SetRow(music, kSlider, &gv::settings_set_music_vol);
    Setting(mv::GAME, nullptr, mv::sfx_vol, sfx.value);
    SetRow(sfx, kSlider, &gv::settings_set_sfx_vol);
    // The language row shows what the language script returns instead of a value read from the
    // settings record.
    Script(f, qvl_Script_language_get_prefix, &lang.value.v, undefined);
    SetRow(lang, kChoice, &gv::settings_toggle_lang);
    Setting(mv::GAME, nullptr, mv::text_speed, speed.value);
    SetRow(speed, kStepped, &gv::settings_toggle_textspeed);
    Value_SetString(&colour.value.v, "");
    SetRow(colour, kEditor, &gv::settings_set_bg_color);

    Setting(mv::VISUAL, nullptr, mv::fullscreen, full.value);
    SetRow(full, kSwitch, &gv::settings_toggle_fullscreen);
    Setting(mv::VISUAL, nullptr, mv::vsync, vsync.value);
    SetRow(vsync, kSwitch, &gv::settings_toggle_vsync);
    Setting(mv::VISUAL, nullptr, mv::screen_size, size.value);
    // In fullscreen the size row keeps its value but is disabled and gets no setter, so the
    // resolution cannot be stepped. This relies on full.value having been read above.
    if (full.value.Truthy())
        SetRow(size, kDisabled, nullptr);
    else
        SetRow(size, kStepped, &gv::settings_toggle_resolution);
    Setting(mv::VISUAL, nullptr, mv::particles, particles.value);
    SetRow(particles, kSlider, &gv::settings_set_particles);
    Setting(mv::VISUAL, &mv::ENVIRONMENT, mv::water_reflex, water.value);
    SetRow(water, kSwitch, &gv::settings_toggle_fancy_env);

    Setting(mv::DEVICE, nullptr, mv::gamepad, gamepad);
    // The row stores the finished label text and not the flag, so a change of device or language
    // shows up only after the tables are filled again.
    if (gamepad.Truthy())
        Script(f, qvl_Script_common_get, &device.value.v, "UI_LABEL_GAMEPAD", undefined);
    else
        Script(f, qvl_Script_common_get, &device.value.v, "UI_LABEL_KEYBOARD", undefined);
    SetRow(device, kChoice, &gv::settings_toggle_controller);
    Setting(mv::DEVICE, nullptr, mv::vibration, vibration.value);
    SetRow(vibration, kSwitch, &gv::settings_toggle_vibration);
    Value_SetString(&empty.value.v, "");
    // This row does nothing, but it keeps the sub-page at three rows, matching its three labels,
    // keys 10 to 12, in user event 6.
    SetRow(empty, kDisabled, nullptr);

    Setting(mv::VISUAL, &mv::SHADERS, mv::enable, enable.value);
    SetRow(enable, kSwitch, &gv::settings_toggle_shaders_all);
    Setting(mv::VISUAL, &mv::SHADERS, mv::bloom, bloom.value);
    SetRow(bloom, kSwitch, &gv::settings_toggle_shaders_bloom);
    Setting(mv::VISUAL, &mv::SHADERS, mv::recolor, recolor.value);
    SetRow(recolor, kSwitch, &gv::settings_toggle_shaders_recolor);
    Setting(mv::VISUAL, &mv::SHADERS, mv::chroma, chroma.value);
    SetRow(chroma, kSwitch, &gv::settings_toggle_shaders_chroma);
    Setting(mv::VISUAL, &mv::SHADERS, mv::fov, fov.value);
    SetRow(fov, kSwitch, &gv::settings_toggle_shaders_fov);

    // The order here is the order on screen. The sub-pages hold 5, 5, 3 and 5 rows, and the labels
    // and descriptions loaded by user event 6 are split the same way, so a row added or moved here
    // has to be added or moved there too.
    StoreTables(f,
                {{&music, &sfx, &lang, &speed, &colour},
                 {&full, &vsync, &size, &particles, &water},
                 {&device, &vibration, &empty},
                 {&enable, &bloom, &recolor, &chroma, &fov}},
                mv::MENU_SETTINGS_VALUES, mv::MENU_SETTINGS_VALUES_TYPE, mv::MENU_SETTINGS_SCRIPTS);
}

void FillAccessibility(CompiledFrame& f) {
    Local hud, undefined;
    Row bright, sat, col, hudRow, gui, buffer, coyote, attack, best, walls, iframes, hp, sta, items, souls, untouch,
        console, hitbox, triggers, fovRow, fps;
    Setting(mv::VISUAL, nullptr, mv::brightness, bright.value);
    SetRow(bright, kSlider, &gv::access_set_brightness);
    Setting(mv::VISUAL, nullptr, mv::saturation, sat.value);
    SetRow(sat, kSlider, &gv::access_set_saturation);
    Setting(mv::DEBUG, &mv::SHOW, mv::col_enemies, col.value);
    SetRow(col, kSwitch, &gv::access_toggle_col_enemies);
    Setting(mv::VISUAL, nullptr, mv::hud_size, hud);
    // A size of exactly 1 shows the original label; every other value shows the dynamic one.
    if (hud.Real() == 1)
        Script(f, qvl_Script_common_get, &hudRow.value.v, "UI_LABEL_HUD_ORIGINAL", undefined);
    else
        Script(f, qvl_Script_common_get, &hudRow.value.v, "UI_LABEL_HUD_DYNAMIC", undefined);
    SetRow(hudRow, kChoice, &gv::access_set_hud_size);
    Setting(mv::DEBUG, &mv::SHOW, mv::gui, gui.value);
    SetRow(gui, kSwitch, &gv::access_toggle_gui);

    Setting(mv::DEBUG, &mv::GAMEPLAY, mv::buffer_jump, buffer.value);
    SetRow(buffer, kStepped, &gv::access_set_buffer_jump);
    Setting(mv::DEBUG, &mv::GAMEPLAY, mv::coyote_time, coyote.value);
    SetRow(coyote, kStepped, &gv::access_set_coyote_time);
    Setting(mv::DEBUG, &mv::GAMEPLAY, mv::attack_buffer, attack.value);
    SetRow(attack, kStepped, &gv::access_set_attack_buffer);
    Setting(mv::DEBUG, &mv::GAMEPLAY, mv::best_choices, best.value);
    SetRow(best, kSwitch, &gv::access_toggle_best_choices);
    // The sub-pages do not follow the groups of the settings record: this row sits among the
    // GAMEPLAY values but is read from SHOW.
    Setting(mv::DEBUG, &mv::SHOW, mv::fake_walls, walls.value);
    SetRow(walls, kSwitch, &gv::access_toggle_fake_walls);
    Setting(mv::DEBUG, &mv::GAMEPLAY, mv::iframes, iframes.value);
    SetRow(iframes, kStepped, &gv::access_set_iframes);

    Setting(mv::DEBUG, &mv::CHEATS, mv::inf_hp, hp.value);
    SetRow(hp, kSwitch, &gv::access_toggle_inf_hp);
    Setting(mv::DEBUG, &mv::CHEATS, mv::inf_sta, sta.value);
    SetRow(sta, kSwitch, &gv::access_toggle_inf_sta);
    Setting(mv::DEBUG, &mv::CHEATS, mv::inf_items, items.value);
    SetRow(items, kSwitch, &gv::access_toggle_inf_items);
    Setting(mv::DEBUG, &mv::CHEATS, mv::inf_souls, souls.value);
    SetRow(souls, kSwitch, &gv::access_toggle_inf_souls);
    Setting(mv::DEBUG, &mv::CHEATS, mv::untouchable, untouch.value);
    SetRow(untouch, kSwitch, &gv::access_toggle_untouchable);

    Setting(mv::DEBUG, &mv::SHOW, mv::dev_console, console.value);
    SetRow(console, kSwitch, &gv::access_toggle_dev_console);
    Setting(mv::DEBUG, &mv::SHOW, mv::hitbox, hitbox.value);
    SetRow(hitbox, kSwitch, &gv::access_toggle_hitbox);
    Setting(mv::DEBUG, &mv::SHOW, mv::triggers, triggers.value);
    SetRow(triggers, kSwitch, &gv::access_toggle_triggers);
    Setting(mv::DEBUG, &mv::SHOW, mv::enemy_fov, fovRow.value);
    SetRow(fovRow, kSwitch, &gv::access_toggle_enemy_fov);
    Setting(mv::DEBUG, &mv::SHOW, mv::fps, fps.value);
    SetRow(fps, kSwitch, &gv::access_toggle_fps);

    // The sub-pages hold 5, 6, 5 and 5 rows, the same counts that user event 6 passes to Pair for
    // their labels.
    StoreTables(f,
                {{&bright, &sat, &col, &hudRow, &gui},
                 {&buffer, &coyote, &attack, &best, &walls, &iframes},
                 {&hp, &sta, &items, &souls, &untouch},
                 {&console, &hitbox, &triggers, &fovRow, &fps}},
                mv::MENU_ACCESSIBILITY_VALUES, mv::MENU_ACCESSIBILITY_VALUES_TYPE, mv::MENU_ACCESSIBILITY_SCRIPTS);
}

// out := a table of several text lists, one list of keys each.
void TextPages(CompiledFrame& f, std::initializer_list<std::vector<std::string>> pages, Local& out) {
    Local all, texts;
    Builtin(f, bi::array_create, &all.v, static_cast<double>(pages.size()));
    int32_t p = 0;
    for (const auto& keys : pages) {
        pausemenu::Texts(f, keys, texts);
        Element_Set(all, p++, texts);
    }
    out = all;
}

// The position of a key becomes its index in the member, and readers pick texts by number, so new
// keys belong at the end unless those readers change as well.
void SetTexts(CompiledFrame& f, const SlotRef& var, const std::vector<std::string>& keys) {
    Local texts;
    pausemenu::Texts(f, keys, texts);
    Member_Set(f.self, var, texts);
}

// The quest list in its default order; the list it replaces is freed (nothing reads it again).
void RebuildQuests(CompiledFrame& f) {
    Local old, list, sorted, filter, any(-4.0);
    // The old list has to be fetched before the member is overwritten, or its id would be lost and
    // the list could not be freed. hadList covers the first run, when the member may not exist
    // yet.
    const bool hadList = pausemenu::Optional(f.self, mv::MENU_QUESTS_ID, old);
    Member_Get(f.self, mv::quests_sorted, sorted);
    Member_Get(f.self, mv::quests_main, filter);
    // The sort mode and filter are taken from the members as they stand, so a caller that wants
    // the default order must set both beforehand, as user event 6 does.
    Script(f, qvl_Script_quests_get_id_all, &list.v, any, sorted, filter);
    Member_Set(f.self, mv::MENU_QUESTS_ID, list);
    // GameMaker does not collect ds_lists, so each rebuild has to destroy the one it replaces.
    // Doing it after the new id is stored means the member never refers to a destroyed list.
    if (hadList && Value_Kind(&old.v) != VALUE_UNDEFINED) Builtin(f, bi::ds_list_destroy, nullptr, old);
}

// The accessibility row keys: the prefix, the sub-page digit and the row digit ("00" to "34").
std::vector<std::string> Pair(const char* prefix, int page, int rows) {
    std::vector<std::string> keys;
    // Page 1 with 6 rows gives the endings "10" to "15". The row must stay a single digit, so a
    // sub-page can have at most ten rows in this scheme.
    for (int r = 0; r < rows; ++r) keys.push_back(prefix + std::to_string(page) + std::to_string(r));
    return keys;
}

}  // namespace

void pausemenu::FillPlayerTables(CompiledFrame& f) {
    Local list, id, record, otherPart, base, total, grid, v, level, previous, gained, text, share, time;
    // The current player's record is the entry of the main controller's list at index Player_id,
    // which must therefore be a valid position.
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &record.v, list, id);
    Member_Get(Struct_Of(record), mv::OTHER, otherPart);
    Member_Get(Struct_Of(record), mv::BASE, base);
    Member_Get(Struct_Of(record), mv::TOTAL, total);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::player_xp_grid, grid);
    Member_Get(Struct_Of(otherPart), mv::LVL, level);

    Local name, lvl, hp, sta, xp, hpMax, staMax, span;
    Member_Get(Struct_Of(otherPart), mv::NAME, name);
    // The level is padded to two places, so 7 becomes a space and a 7 and the text keeps its width
    // up to 99.
    Builtin(f, bi::string_format, &lvl.v, level, 2.0, 0.0);
    // Current health and stamina are rounded down for display, so 41.7 shows as 41; the two
    // maximums further down are turned into text as they are.
    Builtin(f, bi::floor, &v.v, *Member_Get(Struct_Of(base), mv::HP, v));
    Builtin(f, bi::string, &hp.v, v);
    Builtin(f, bi::floor, &v.v, *Member_Get(Struct_Of(base), mv::STA, v));
    Builtin(f, bi::string, &sta.v, v);
    // Column 1 of the row before the current level is subtracted from the total experience,
    // leaving the progress within this level: 350 points against a cell of 300 give 50. The level
    // must be at least 1, or the row would be -1.
    Sub(previous, level, Local(1.0));
    Builtin(f, bi::ds_grid_get, &gained.v, grid, 1.0, previous);
    Sub(xp, *Member_Get(Struct_Of(otherPart), mv::XP, v), gained);
    Builtin(f, bi::string, &hpMax.v, *Member_Get(Struct_Of(total), mv::HP, v));
    Builtin(f, bi::string, &staMax.v, *Member_Get(Struct_Of(total), mv::STA, v));
    // Column 0 is read at the level itself, not at the row before it as for the subtraction above.
    Builtin(f, bi::ds_grid_get, &span.v, grid, 0.0, level);
    // Readers of MENU_PLAYER_INFO depend on these eight positions: name, level, health, stamina,
    // experience, the two maximums and the grid's column 0 value.
    Array(f, v, {&name.v, &lvl.v, &hp.v, &sta.v, &xp.v, &hpMax.v, &staMax.v, &span.v});
    Member_Set(f.self, mv::MENU_PLAYER_INFO, v);

    Local kills, souls, percent;
    Member_Get(Struct_Of(otherPart), mv::KILLS, kills);
    Member_Get(Struct_Of(otherPart), mv::SCORE_NEXT, souls);
    Global_Get(gv::Map_discover, share);
    // The share is a fraction, so 0.1234 becomes 12.34 and then gets its percent sign. The format
    // pads the whole part to three places, which leaves room for 100.
    Builtin(f, bi::string_format, &text.v, Local(share.Real() * 100), 3.0, 2.0);
    Add(percent, text, Local("%"));
    Script(f, qvl_Script_playtime_get_string, &time.v);
    // The order matches the labels in MENU_OTHER_NAME: kills, souls, discovered share and time
    // played.
    Array(f, v, {&kills.v, &souls.v, &percent.v, &time.v});
    Member_Set(f.self, mv::MENU_OTHER_VAL, v);
}

// Takes a snapshot of the settings record; a value changed there later does not reach the tables
// until this runs again.
void pausemenu::FillOptionTables(CompiledFrame& f) {
    Local colour;
    FillSettings(f);
    FillAccessibility(f);
    PlayerColour(f, colour);
    Member_Set(f.self, mv::MENU_SETTINGS_RGB, colour);
}

// Has to follow each replacement of MENU_QUESTS_ID, because the quest page takes its scroll limits
// and its test for an empty list from these two members.
void pausemenu::CountQuests(CompiledFrame& f) {
    Local list, size;
    Member_Get(f.self, mv::MENU_QUESTS_ID, list);
    Builtin(f, bi::ds_list_size, &size.v, list);
    MemberReal_Set(f.self, mv::quests_active, size.Real());
    // One row is 14 pixels high, so 9 quests give 126, exactly the visible window, and 10 give
    // 140. The minimum of 14 keeps the height above 0 when the list is empty.
    MemberReal_Set(f.self, mv::quests_surf_h, std::max(14.0, 14 * size.Real()));
}

// User event 6: every label table in the current language, and the quest list rebuilt with
// no filter and sort mode false. Its count and surface height follow the new list, so the
// quest page never counts a filtered list against the full one.
RValue* qvl_Object_o_GUI_menu_pause_Other_16(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_16", self, other, result, argc, args, 0);
    Local table, no;
    f.line(1);
    // The number of titles also sets how far the pages turn: TurnPage takes the length minus one
    // as the last page, 6 for these seven.
    SetTexts(f, mv::MENU_TITLES,
             {"UI_TITLE_SUMMARY", "UI_TITLE_EQUIP", "UI_TITLE_ARTIFACTS", "UI_TITLE_MAP", "UI_TITLE_QUESTS",
              "UI_TITLE_SETTINGS", "UI_TITLE_ACCESSIBILITY"});
    f.line(2);
    SetTexts(f, mv::MENU_STATS_NAME,
             {"UI_STATS_STR", "UI_STATS_DEF", "UI_STATS_CON", "UI_STATS_LCK", "UI_STATS_SPD", "UI_STATS_STA_COST"});
    f.line(3);
    SetTexts(f, mv::MENU_EQUIP_HELP_TEXT, pausemenu::KeyRange("UI_LABEL_EQUIP_HELP_", 0, 9));
    f.line(4);
    SetTexts(f, mv::MENU_OTHER_NAME,
             {"UI_LABEL_KILLS", "UI_LABEL_SOULS", "UI_LABEL_DISCOVERED_0", "UI_LABEL_TIME_PLAYED"});
    f.line(5);
    // The filter and the sort mode must both be reset before RebuildQuests, which reads them to
    // build the list; CountQuests then has to measure the new list.
    MemberReal_Set(f.self, mv::quests_main, -4);
    f.line(6);
    Member_Set(f.self, mv::quests_sorted, SetBool(no, false));
    f.line(7);
    RebuildQuests(f);
    pausemenu::CountQuests(f);
    f.line(8);
    // There are six titles but only four sub-pages with value rows; the quicksave title takes
    // index 4 and pushes UI_TITLE_SETTINGS_4 to index 5.
    SetTexts(f, mv::MENU_SETTINGS_TITLES,
             {"UI_TITLE_SETTINGS_0", "UI_TITLE_SETTINGS_1", "UI_TITLE_SETTINGS_2", "UI_TITLE_SETTINGS_3",
              "UI_LABEL_QUICKSAVE", "UI_TITLE_SETTINGS_4"});
    f.line(9);
    TextPages(f,
              {pausemenu::KeyRange("UI_LABEL_SETTINGS_", 0, 4), pausemenu::KeyRange("UI_LABEL_SETTINGS_", 5, 9),
               pausemenu::KeyRange("UI_LABEL_SETTINGS_", 10, 12), pausemenu::KeyRange("UI_LABEL_SETTINGS_", 13, 17)},
              table);
    Member_Set(f.self, mv::MENU_SETTINGS_SUBTITLES, table);
    f.line(10);
    // The first list has six texts, as many as there are titles, and the others follow the rows
    // with 5, 5, 3 and 5. The descriptions for the rows of sub-page 0 are therefore at index 1,
    // one further than in the label table.
    TextPages(f,
              {pausemenu::KeyRange("UI_MSG_SETTINGS_", 0, 5), pausemenu::KeyRange("UI_MSG_SETTINGS_", 6, 10),
               pausemenu::KeyRange("UI_MSG_SETTINGS_", 11, 15), pausemenu::KeyRange("UI_MSG_SETTINGS_", 16, 18),
               pausemenu::KeyRange("UI_MSG_SETTINGS_", 19, 23)},
              table);
    Member_Set(f.self, mv::MENU_SETTINGS_DESC, table);
    f.line(11);
    SetTexts(f, mv::MENU_ACCESSIBILITY_TITLES, pausemenu::KeyRange("UI_TITLE_ACCESSIBILITY_", 0, 3));
    f.line(12);
    TextPages(f, {Pair("UI_LABEL_ACCESSIBILITY_", 0, 5), Pair("UI_LABEL_ACCESSIBILITY_", 1, 6),
                  Pair("UI_LABEL_ACCESSIBILITY_", 2, 5), Pair("UI_LABEL_ACCESSIBILITY_", 3, 5)},
              table);
    Member_Set(f.self, mv::MENU_ACCESSIBILITY_SUBTITLES, table);
    f.line(13);
    // As with the settings, a list as long as the titles, four here, comes first, so the rows of
    // sub-page 2 have their descriptions at index 3.
    TextPages(f,
              {pausemenu::KeyRange("UI_MSG_ACCESSIBILITY_", 0, 3), Pair("UI_MSG_ACCESSIBILITY_", 0, 5),
               Pair("UI_MSG_ACCESSIBILITY_", 1, 6), Pair("UI_MSG_ACCESSIBILITY_", 2, 5),
               Pair("UI_MSG_ACCESSIBILITY_", 3, 5)},
              table);
    Member_Set(f.self, mv::MENU_ACCESSIBILITY_DESC, table);
    f.line(14);
    SetTexts(f, mv::MENU_STATS_SHORT, {"UI_STATS_HP", "UI_STATS_STA_SHRT", "UI_STATS_EXP_SHRT"});
    f.line(15);
    SetTexts(f, mv::MENU_SETTINGS_OTHER, {"UI_LABEL_ON", "UI_LABEL_OFF", "UI_LABEL_ENABLED", "UI_LABEL_DISABLED"});
    f.line(16);
    // DrawMapPage reads entry 4, the zoom label, by number, so the order of these keys has to stay
    // as it is.
    SetTexts(f, mv::MENU_KEYS_VALUES,
             {"UI_LABEL_CHOOSE", "UI_LABEL_CANCEL", "UI_LABEL_HELP", "UI_LABEL_TOGGLE", "UI_LABEL_ZOOM",
              "UI_LABEL_MOVE", "UI_LABEL_CENTER", "UI_LABEL_BACK", "UI_LABEL_NAVIGATE", "UI_LABEL_SORT"});
    return result;
}
