// o_GUI_menu_pause: the pause menu's life cycle. Create fills the tables, freezes a copy of
// the last frame and of the darkness layer, deactivates the world, lowers the music and hides
// the HUD; Alarm 0 (re)builds the map and foreground surfaces; Destroy gives back music,
// movement and HUD; Clean Up frees the surfaces and the quest list and writes the settings
// file. Also the small accessors the menu's other files share.
#include "objects/o_GUI_menu_pause.h"

#include <cstdio>

namespace {

// Opens and closes the pause menu, with Create's order carrying most of the rules. Tables and
// lists come first, then the surfaces drawn from them, then the copies of darkness and screen
// while their sources still exist; after that the sources are freed and the world is deactivated.
// The map waits for alarm 0, which can be set again to rebuild it. Destroy undoes the effects on
// music, movement and HUD, while Clean Up releases what the menu owns. The pausemenu helpers read
// and write the member tables these events share.
constexpr double kDepth = -1000;
// The music drops to a third within 250 ms on opening and comes back more slowly, over 750 ms, on
// closing.
constexpr double kMenuVolume = 0.33, kOpenFadeMs = 250, kCloseFadeMs = 750;

bool SurfaceExists(CompiledFrame& f, const RValue& surface) {
    Local exists;
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

// member := surface_create(384, 216).
void NewScreenSurface(CompiledFrame& f, const SlotRef& var) {
    Local surface;
    Builtin(f, bi::surface_create, &surface.v, pausemenu::kScreenW, pausemenu::kScreenH);
    Member_Set(f.self, var, surface);
}

// The first instance of an object, or null (a controller may be missing in a test room).
QBObjectBase* First(CompiledFrame& f, double object) {
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(object));
}

// The darkness copy: the illumination controller's surface, or, when there is none, a copy
// that darkens nothing (white), so a room without its darkness still shows.
void CopyDarkness(CompiledFrame& f) {
    Local target, source;
    Member_Get(f.self, mv::darkness_surface, target);
    if (!SurfaceExists(f, target)) return;  // none could be made: the backdrop is left out
    QBObjectBase* light = First(f, game_asset::object_o_Controller_illumination);
    // The controller has to exist, have a surf member and hold a live surface; if one of these
    // fails, the white copy below is used.
    if (light != nullptr && pausemenu::Optional(light, mv::surf, source) && SurfaceExists(f, source)) {
        // surface_copy takes the destination first and needs no draw target, so there is nothing
        // to reset on this path.
        Builtin(f, bi::surface_copy, nullptr, target, 0.0, 0.0, source);
        return;
    }
    Local set;
    if (!Builtin(f, bi::surface_set_target, &set.v, target) || !set.Truthy()) return;
    Builtin(f, bi::draw_clear_alpha, nullptr, pausemenu::kWhite, 1.0);
    Builtin(f, bi::surface_reset_target, nullptr);
}

// The backdrop: the finished frame after post-processing when shaders are on and the overlay
// holds it, else the application surface.
void CopyScreen(CompiledFrame& f) {
    Local settings, visual, shaders, enable, target, source;
    Member_Get(f.self, mv::screen_surface, target);
    if (!SurfaceExists(f, target)) return;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::SHADERS, shaders);
    Member_Get(Struct_Of(shaders), mv::enable, enable);
    // The overlay is not even looked up with shaders off, so a surface it may still hold from
    // earlier is not used.
    QBObjectBase* overlay = enable.Truthy() ? First(f, game_asset::object_o_PostProcess_Overlay) : nullptr;
    const bool finished = overlay != nullptr && pausemenu::Optional(overlay, mv::surfA, source) && SurfaceExists(f, source);
    // Also covers an overlay that is missing or has lost its surface.
    if (!finished) BuiltinGlobal_Get(mv::application_surface, source);
    if (!SurfaceExists(f, source)) return;
    Builtin(f, bi::surface_copy, nullptr, target, 0.0, 0.0, source);
}

// Tells Create whether the frozen frame gets blurred.
bool Bloom() {
    Local settings, visual, shaders, bloom;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::SHADERS, shaders);
    Member_Get(Struct_Of(shaders), mv::bloom, bloom);
    return bloom.Truthy();
}

// The item description fields of the first equipment slot, from the lists user event 0 made
// (empty texts when there are none).
void FirstItemDescription(CompiledFrame& f) {
    Local ids, id, text, undefined;
    // Relies on MENU_ITEM_ID, so it has to run after user event 0. A missing member, a value that
    // is no array and an empty list are treated alike.
    if (!pausemenu::Optional(f.self, mv::MENU_ITEM_ID, ids) || Value_Kind(&ids.v) != VALUE_ARRAY || pausemenu::Length(ids) < 1) {
        Value_SetString(&text.v, "");
        // One empty text goes into all three members, so code that draws them finds strings and
        // not undefined values.
        Member_Set(f.self, mv::MENU_EQUIP_DESC_NAME, text);
        Member_Set(f.self, mv::MENU_EQUIP_KIND_NAME, text);
        Member_Set(f.self, mv::MENU_EQUIP_DESC_TEXT, text);
        return;
    }
    Element_Get(ids, 0, id);
    Script(f, qvl_Script_item_get_stat, &text.v, id, "NAME");
    Member_Set(f.self, mv::MENU_EQUIP_DESC_NAME, text);
    Script(f, qvl_Script_item_get_kind_name, &text.v, id, undefined);
    Member_Set(f.self, mv::MENU_EQUIP_KIND_NAME, text);
    Script(f, qvl_Script_item_get_stat, &text.v, id, "DESC");
    Member_Set(f.self, mv::MENU_EQUIP_DESC_TEXT, text);
}

// The player's map cell: the room's fixed cell when the room locks it, else the cell where
// the first player stands (the room's cell when there is no player).
void PlayerCell(CompiledFrame& f, Local& out) {
    Local locked, found;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::map_lock_position, locked);
    Builtin(f, bi::instance_find, &found.v, static_cast<double>(obj::parent_Player), 0.0);
    // Both a locked room and a missing player lead to Map_position. The player is looked up in
    // either case, but its position is not used when the room is locked.
    if (locked.Truthy() || Instance_Of(f, found) == nullptr) {
        Local cell, column, row;
        Global_Get(gv::Map_position, cell);
        Element_Get(cell, 0, column);
        Element_Get(cell, 1, row);
        // A new array, so changing the menu's cell later cannot alter the global position.
        NewArray(f, &out.v, column, row);
        return;
    }
    Script(f, qvl_Script_player_get_postion_in_map, &out.v, found);
}

// Marks the player's cell discovered and grows Map_discover by one cell of the map sprite. A
// cell outside Map (a room's fixed cell is not clamped) is logged and left alone.
void MarkCell(CompiledFrame& f, const RValue& cell) {
    Local map, column, row, columnCells, value, w, h, share;
    Global_Get(gv::Map, map);
    Local c, r;
    // Element_Get takes a non-const array; the cell is only read here.
    Element_Get(const_cast<RValue&>(cell), 0, c);
    Element_Get(const_cast<RValue&>(cell), 1, r);
    const double cx = c.Real(), ry = r.Real();
    // The column is checked before it is used as an index, and its contents before the row is, so
    // a cell such as [-1, 0] or one past the end reaches the message below without touching the
    // arrays.
    const bool inColumns = Value_Kind(&map.v) == VALUE_ARRAY && cx >= 0 && cx < pausemenu::Length(map);
    if (inColumns) Element_Get(map, static_cast<int32_t>(cx), columnCells);
    if (!inColumns || Value_Kind(&columnCells.v) != VALUE_ARRAY || ry < 0 || ry >= pausemenu::Length(columnCells)) {
        std::fprintf(stderr, "o_GUI_menu_pause: map cell [%g, %g] lies outside the world map; not marked\n", cx, ry);
        return;
    }
    Element_Get(columnCells, static_cast<int32_t>(ry), value);
    // A cell already marked was already counted. Returning here keeps Map_discover from growing
    // again each time the menu opens on the same cell.
    if (value.Real() >= 1) return;
    // Stored back from the inside out: the row into its column, the column into the map, the map
    // into the global.
    Element_Set(columnCells, static_cast<int32_t>(ry), Local(1.0));
    Element_Set(map, static_cast<int32_t>(cx), columnCells);
    Global_Set(gv::Map, map);
    Builtin(f, bi::sprite_get_width, &w.v, pausemenu::kSprWorldMap);
    Builtin(f, bi::sprite_get_height, &h.v, pausemenu::kSprWorldMap);
    Global_Get(gv::Map_discover, share);
    // A cell covers 4 x 4 pixels of the sprite. A sprite of 128 x 64, for example, would have 32 *
    // 16 = 512 cells, and each new one would add 1/512, so the value is a share between 0 and 1
    // and not a count.
    Global_Set(gv::Map_discover, Local(share.Real() + 1 / ((w.Real() / 4) * (h.Real() / 4))));
}

// Asked for on each use and not remembered, so Destroy works on the channel that is current when
// the menu closes.
double MusicChannel(CompiledFrame& f) {
    Local channel;
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    return channel.Real();
}

}  // namespace

// ---- Shared accessors ----------------------------------------------------------------------

void pausemenu::Sfx(CompiledFrame& f, double sound, double gain, double pitch) {
    Script(f, qvl_Script_sfx_play, nullptr, sound, gain, pitch);
}

void pausemenu::UserEvent(CompiledFrame& f, double n) { Builtin(f, bi::event_user, nullptr, n); }

void pausemenu::Font(CompiledFrame& f, double role) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, role);
    Builtin(f, bi::draw_set_font, nullptr, font);
}

int pausemenu::State(QBObjectBase* menu) { return static_cast<int>(MemberReal(menu, mv::MENU_STATE)); }
int pausemenu::Label(QBObjectBase* menu) { return static_cast<int>(MemberReal(menu, mv::MENU_LABEL)); }

// The cursor has three elements, so i runs from 0 to 2; it is not checked here.
int32_t pausemenu::Selector(QBObjectBase* menu, int32_t i) {
    Local cursor, v;
    Member_Get(menu, mv::MENU_SELECTOR_POSITION, cursor);
    Element_Get(cursor, i, v);
    return static_cast<int32_t>(v.Real());
}

// Stores the array back after the change, so the member is right whether or not the array was
// shared.
void pausemenu::SetSelector(QBObjectBase* menu, int32_t i, double value) {
    Local cursor;
    Member_Get(menu, mv::MENU_SELECTOR_POSITION, cursor);
    Element_Set(cursor, i, Local(value));
    Member_Set(menu, mv::MENU_SELECTOR_POSITION, cursor);
}

// Makes a new array of three zeros, so a cursor array fetched earlier is not changed by the reset.
void pausemenu::ResetSelector(CompiledFrame& f) {
    Local cursor;
    NewArray(f, &cursor.v, 0.0, 0.0, 0.0);
    Member_Set(f.self, mv::MENU_SELECTOR_POSITION, cursor);
}

// Anything that is not an array has length 0, which lets callers compare or loop without testing
// the kind first.
int32_t pausemenu::Length(const RValue& array) {
    return Value_Kind(&array) == VALUE_ARRAY ? static_cast<int32_t>(array.arr->length) : 0;
}

// For tables with one level. The index is not checked, so the caller has to keep it within the
// table.
void pausemenu::Entry(QBObjectBase* menu, const SlotRef& table, int32_t i, Local& out) {
    Local cells;
    Member_Get(menu, table, cells);
    Element_Get(cells, i, out);
}

// For tables of pages, each an array of rows: the page is the first index, the row the second.
// Neither is checked here.
void pausemenu::Cell(QBObjectBase* menu, const SlotRef& table, int32_t page, int32_t row, Local& out) {
    Local pages, cells;
    Member_Get(menu, table, pages);
    Element_Get(pages, page, cells);
    Element_Get(cells, row, out);
}

// The row goes into its page, the page into the table and the table into the member. Keep all
// three writes, so that the change arrives even if an inner array was copied on the way.
void pausemenu::SetCell(QBObjectBase* menu, const SlotRef& table, int32_t page, int32_t row, const RValue& value) {
    Local pages, cells;
    Member_Get(menu, table, pages);
    Element_Get(pages, page, cells);
    Element_Set(cells, row, value);
    Element_Set(pages, page, cells);
    Member_Set(menu, table, pages);
}

// Gives 0 when the page's entry is not an array, but the page index itself has to be valid.
int32_t pausemenu::Rows(QBObjectBase* menu, const SlotRef& table, int32_t page) {
    Local pages, cells;
    Member_Get(menu, table, pages);
    Element_Get(pages, page, cells);
    return Length(cells);
}

// Both ends are included: the prefix "X_" with 1 and 3 gives X_1, X_2 and X_3. A first number
// above the last gives an empty list.
std::vector<std::string> pausemenu::KeyRange(const char* prefix, int first, int last) {
    std::vector<std::string> keys;
    for (int i = first; i <= last; ++i) keys.push_back(prefix + std::to_string(i));
    return keys;
}

// The array is made at its full size and filled by index, so the keys are looked up in the order
// given. An empty list sends an empty array.
void pausemenu::Texts(CompiledFrame& f, const std::vector<std::string>& keys, Local& out) {
    Local array, key, undefined;
    Builtin(f, bi::array_create, &array.v, static_cast<double>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        Value_SetString(&key.v, keys[i].c_str());
        Element_Set(array, static_cast<int32_t>(i), key);
    }
    Script(f, qvl_Script_common_get_array, &out.v, array, undefined);
}

// Element 0 is the plain colour, element 1 the one asked for with 0.5.
void pausemenu::BgColours(CompiledFrame& f) {
    Local full, half, undefined, colours;
    Script(f, qvl_Script_GUI_get_bg_colour, &full.v, undefined);
    Script(f, qvl_Script_GUI_get_bg_colour, &half.v, 0.5);
    NewArray(f, &colours.v, full, half);
    Member_Set(f.self, mv::bg_colour, colours);
}

// The colour copy the player scripts give as player_get_color_array(); read here from
// PLAYER_COLOR itself, since that script is the player's to provide.
void pausemenu::PlayerColour(CompiledFrame& f, Local& out) {
    Local colour, red, green, blue;
    Global_Get(gv::PLAYER_COLOR, colour);
    Element_Get(colour, 0, red);
    Element_Get(colour, 1, green);
    Element_Get(colour, 2, blue);
    // A new array, so a caller may change the result without recolouring the player.
    NewArray(f, &out.v, red, green, blue);
}

// ---- Events ----------------------------------------------------------------------------------

RValue* qvl_Object_o_GUI_menu_pause_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Create_0", self, other, result, argc, args, 0);
    Local value, undefined, cell, surface;
    f.line(1);
    MemberReal_Set(f.self, mv::depth, kDepth);
    // The label, state, lock and cursor get their starting values before the first user event
    // runs, so the events never meet them unset.
    MemberReal_Set(f.self, mv::MENU_LABEL, pausemenu::kSummary);
    MemberReal_Set(f.self, mv::MENU_STATE, pausemenu::kOpening);
    Member_Set(f.self, mv::MENU_LOCK, SetBool(value, false));
    pausemenu::ResetSelector(f);
    f.line(2);
    pausemenu::UserEvent(f, 6);
    f.line(3);
    pausemenu::FillPlayerTables(f);
    f.line(4);
    // Makes the item lists that FirstItemDescription reads next, so these two steps cannot change
    // places.
    pausemenu::UserEvent(f, 0);
    f.line(5);
    FirstItemDescription(f);
    pausemenu::UserEvent(f, 2);
    f.line(6);
    NewArray(f, &value.v, 16.0, 16.0, 16.0, 16.0, 18.0, 17.0, 17.0);
    Member_Set(f.self, mv::MENU_EQUIP_ITEM_KIND_NEED, value);
    NewArray(f, &value.v, 16.0, true);
    Member_Set(f.self, mv::MENU_EQUIP_ITEM_KIND, value);
    MemberReal_Set(f.self, mv::MENU_MAP_SCALE, 2);
    Member_Set(f.self, mv::MENU_MAP_CENTER, SetBool(value, false));
    NewArray(f, &value.v, 0.0, 0.0, 2.0);
    Member_Set(f.self, mv::MENU_MAP_TO_POSITION, value);
    // Has to run before the world is deactivated below, as instance_find does not find deactivated
    // instances and the room's cell would be taken instead. Alarm 0 later draws the map from the
    // stored cell.
    PlayerCell(f, cell);
    Member_Set(f.self, mv::MENU_MAP_PLAYER_POS, cell);
    // Done before alarm 0 draws the map, so the current cell is already entered in Map by then.
    MarkCell(f, cell);
    f.line(7);
    pausemenu::FillOptionTables(f);
    f.line(8);
    MemberReal_Set(f.self, mv::bg_alpha, 0);
    pausemenu::BgColours(f);
    Member_Set(f.self, mv::bg_dark_alpha, *Global_Get(gv::ROOM_DARK, value));
    MemberReal_Set(f.self, mv::bg_pattern_yoff, 0);
    Member_Set(f.self, mv::vw_w, *Script(f, qvl_Script_camera_get_width, &value.v));
    Member_Set(f.self, mv::vw_h, *Script(f, qvl_Script_camera_get_height, &value.v));
    f.line(9);
    Script(f, qvl_Script_HUD_set_visible, nullptr, false);
    f.line(10);
    // The surface is made before user event 7 runs; alarm 0 repeats the same pair if the surface
    // gets lost.
    NewScreenSurface(f, mv::foreground_surface);
    pausemenu::UserEvent(f, 7);
    f.line(11);
    // -1 names no surface. This one and the two quest surfaces may still be -1 when the menu
    // closes, which is why Clean Up tests them before freeing.
    MemberReal_Set(f.self, mv::help_surface, -1);
    MemberReal_Set(f.self, mv::help_alpha, 0);
    MemberReal_Set(f.self, mv::help_step, 0);
    NewArray(f, &value.v, 0.0, 0.0, 0.0, 0.0);
    Member_Set(f.self, mv::help_xy, value);
    MemberReal_Set(f.self, mv::quests_surface, -1);
    MemberReal_Set(f.self, mv::quest_underlay_surface, -1);
    NewArray(f, &value.v, 0.0, 0.0);
    Member_Set(f.self, mv::quests_yoff, value);
    pausemenu::CountQuests(f);
    f.line(12);
    // Both targets have to exist first, because CopyDarkness and CopyScreen return without copying
    // when theirs is missing.
    NewScreenSurface(f, mv::screen_surface);
    NewScreenSurface(f, mv::darkness_surface);
    f.line(13);
    CopyDarkness(f);
    f.line(14);
    CopyScreen(f);
    f.line(15);
    Member_Get(f.self, mv::screen_surface, surface);
    // Works on the frozen copy, so it has to follow CopyScreen, which would otherwise overwrite
    // the blurred picture.
    if (Bloom() && SurfaceExists(f, surface))
        Script(f, qvl_Script_draw_surface_blur, nullptr, surface, undefined, undefined, undefined);
    f.line(16);
    MemberReal_Set(f.self, mv::map_surface, -1);
    // Puts off drawing the map surface until the alarm goes off, a step later.
    MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    f.line(17);
    QBObjectBase* light = First(f, game_asset::object_o_Controller_illumination);
    // Must stay after CopyDarkness. Freed any earlier, the surface would no longer exist there and
    // the menu would get the plain white copy.
    if (light != nullptr && pausemenu::Optional(light, mv::surf, surface)) Builtin(f, bi::surface_free, nullptr, surface);
    f.line(18);
    Local water(obj::o_Block_Water);
    // Inside the loop f.self is the water instance, so water_surf is read from the block and not
    // from the menu. It has to come before the deactivation, since a with loop skips deactivated
    // instances.
    for (WithScope w(f, water); w.Next();) {
        if (pausemenu::Optional(f.self, mv::water_surf, surface)) Builtin(f, bi::surface_free, nullptr, surface);
    }
    f.line(19);
    // The argument true leaves out the calling instance, so the menu itself keeps running. The
    // main controller is switched back on right after.
    Builtin(f, bi::instance_deactivate_all, nullptr, true);
    Builtin(f, bi::instance_activate_object, nullptr, static_cast<double>(obj::o_Controller_main));
    f.line(20);
    Script(f, qvl_Script_audio_set_volume, nullptr, MusicChannel(f), kMenuVolume, kOpenFadeMs, undefined);
    return result;
}

RValue* qvl_Object_o_GUI_menu_pause_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Alarm_0", self, other, result, argc, args, 0);
    Local surface, w, h, cell;
    f.line(1);
    // On the first alarm the surface from Create normally still exists, so user event 7 is not run
    // a second time; this branch is for a lost surface.
    if (!SurfaceExists(f, *Member_Get(f.self, mv::foreground_surface, surface))) {
        NewScreenSurface(f, mv::foreground_surface);
        pausemenu::UserEvent(f, 7);
    }
    f.line(2);
    // As large as the world map sprite and not the screen. After this block the local holds the
    // live surface, found or new, which is then used as the target.
    if (!SurfaceExists(f, *Member_Get(f.self, mv::map_surface, surface))) {
        Builtin(f, bi::sprite_get_width, &w.v, pausemenu::kSprWorldMap);
        Builtin(f, bi::sprite_get_height, &h.v, pausemenu::kSprWorldMap);
        Builtin(f, bi::surface_create, &surface.v, w, h);
        Member_Set(f.self, mv::map_surface, surface);
        if (!SurfaceExists(f, surface)) return result;  // none could be made; asked again later
    }
    f.line(3);
    // The local w is reused for the result of setting the target. On failure no target was set, so
    // there is nothing to reset.
    Builtin(f, bi::surface_set_target, &w.v, surface);
    if (!w.Truthy()) return result;
    // Cleared and drawn again even if the surface survived, so setting the alarm is enough to
    // refresh the map.
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Script(f, qvl_Script_draw_map_surface, nullptr, *Member_Get(f.self, mv::MENU_MAP_PLAYER_POS, cell));
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

RValue* qvl_Object_o_GUI_menu_pause_Destroy_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Destroy_0", self, other, result, argc, args, 0);
    Local undefined, huds(obj::o_GUI_HUD), one(1.0);
    f.line(1);
    // Goes back to full volume, not to a value remembered from before the menu opened.
    Script(f, qvl_Script_audio_set_volume, nullptr, MusicChannel(f), 1.0, kCloseFadeMs, undefined);
    f.line(2);
    Script(f, qvl_Script_audio_reset_effect, nullptr, MusicChannel(f));
    f.line(3);
    Script(f, qvl_Script_player_set_can_move, nullptr, true);
    f.line(4);
    // A with loop skips deactivated instances, so the HUD has to be active again when the menu is
    // destroyed, or its alarm is not set. Inside the loop f.self is the HUD, whose alarm 1 then
    // goes off a step later.
    for (WithScope w(f, huds); w.Next();) MemberElement_Set(f.self, mv::alarm, 1, one);
    return result;
}

RValue* qvl_Object_o_GUI_menu_pause_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_CleanUp_0", self, other, result, argc, args, 0);
    Local surface, undefined;
    f.line(1);
    // GameMaker keeps a surface when the instance holding its number goes, so the menu has to free
    // its own.
    for (const SlotRef* var : {&mv::screen_surface, &mv::darkness_surface, &mv::map_surface, &mv::foreground_surface})
        Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, *var, surface));
    f.line(2);
    for (const SlotRef* var : {&mv::help_surface, &mv::quests_surface, &mv::quest_underlay_surface}) {
        if (SurfaceExists(f, *Member_Get(f.self, *var, surface))) Builtin(f, bi::surface_free, nullptr, surface);
    }
    // The quest list is the menu's own copy, made for it by quests_get_id_all.
    if (pausemenu::Optional(f.self, mv::MENU_QUESTS_ID, surface) && Value_Kind(&surface.v) != VALUE_UNDEFINED)
        Builtin(f, bi::ds_list_destroy, nullptr, surface);
    f.line(3);
    // Clean Up also runs when the instance goes because the room or the game ends, where Destroy
    // does not, so the settings are written in those cases too.
    Script(f, qvl_Script_game_save_file, nullptr, 4.0, undefined, undefined);
    return result;
}
