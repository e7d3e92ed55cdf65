// o_Controller_main: the game's persistent controller, created once by the start-up object.
// Its instance variables hold the state the whole game shares; other objects reach them
// through the object.
//
// Create builds, in order: the content tables and the HUD slots, the player list and enemy
// cache, the particle list and the experience table; the six sprite fonts and their record;
// the autotiling state; the room state; the camera controller (then user event 0, so the
// camera size exists from the first step) and the illumination controller; the new-game
// globals, game mode 100 and player record 1; the mouse position, music channels, the three
// particle systems, the check counters and the cursor. User event 0 copies the camera
// controller's camera, view size and view position into the controller.
//
// The content tables come from their assets' scripts, which read the item, artifact, quest
// and skill record files (-4 for a record whose file is missing). Step, End Step, Room
// Start, Room End and user event 1 (the room's tile work) are below; Game End, Draw and
// Draw GUI End are in o_Controller_main_end_draw.cpp.
#include <cmath>
#include <vector>

#include "autotile_cache.h"
#include "game_assets.h"
#include "light_shaft.h"
#include "objects.h"
#include "qvl.h"

namespace {

// The stat preset of player record 1, in member order.
constexpr double kStartingStats[7] = {550, 200, 20, 10, 33, 10, 115};

// out := a new StartingStats record holding the preset.
void NewStartingStats(CompiledFrame& f, Local& out) {
    const SlotRef* const members[7] = {&mv::HP, &mv::STA, &mv::STR, &mv::DEF, &mv::CON, &mv::LCK, &mv::SPD};
    NewStruct(f, &out.v, sr::qvl_Script_StartingStats);
    for (int i = 0; i < 7; ++i) Member_Set(Struct_Of(out), *members[i], Local(kStartingStats[i]));
}

// self.member := room_speed x factor, or room_speed / divisor: the operation as the counter
// is defined, so the reals come out as they do there (a speed of 50 over 6 included).
void SetCounter(const SlotRef& member, QBObjectBase* self, double factor, double divisor = 0) {
    Local speed, value;
    BuiltinGlobal_Get(mv::room_speed, speed);
    if (divisor != 0)
        Div(value, speed, Local(divisor));
    else
        Mul(value, speed, Local(factor));
    Member_Set(self, member, value);
}

// self.member := the result of a script called with no arguments.
void SetFromScript(CompiledFrame& f, const SlotRef& member, CompiledFunction script) {
    Local value;
    Script(f, script, &value.v);
    Member_Set(f.self, member, value);
}

// A sprite font of CustomFonts: its sprite asset, glyphs in frame order (UTF-8), and
// separation; all of them are proportional.
struct SpriteFont {
    double sprite;
    const char* glyphs;
    double separation;
};
// In member order of CustomFonts. UI_KEYS: four arrows, four diagonal arrows (U+2B69 before
// U+2B68, as the sheet's frames are), then + z x s i.
constexpr SpriteFont kFonts[6] = {
    {126, "0123456789mis!", 0},
    {127, "0123456789/x%", 1},
    {132, "0123456789x", 1},
    {128, "0123456789", 1},
    {130, "\u2190\u2192\u2191\u2193\u2B66\u2B67\u2B69\u2B68+zxsi", 1},
    {131, "12345", 1},
};

// The sprite the runner draws as the mouse cursor.
constexpr double kCursorSprite = 141;

// The game's base picture, which the camera's zoom factor scales.
constexpr double kBaseWidth = 384;
constexpr double kBaseHeight = 216;

// A built-in global variable := value (the runner's setter; cursor_sprite and the like).
void BuiltinGlobal_Set(const SlotRef& var, double value) {
    Local v(value);
    Variable_SetBuiltin(nullptr, var.id, ARRAY_NO_INDEX, &v.v);
}

}  // namespace

// CustomFonts(UI_HIT, UI_HUD, UI_SCORE, UI_CLASSIC, UI_KEYS, UI_LVL) constructor: the
// game's sprite fonts.
RValue* qvl_Script_CustomFonts(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_CustomFonts", self, other, result, argc, args, 6,
                    sr::qvl_Script_CustomFonts.id);
    const SlotRef* const members[6] = {&mv::UI_HIT,     &mv::UI_HUD,  &mv::UI_SCORE,
                                       &mv::UI_CLASSIC, &mv::UI_KEYS, &mv::UI_LVL};
    f.line(1);
    for (int i = 0; i < 6; ++i) Member_Set(f.self, *members[i], f.arg(i));
    return result;
}

namespace {

constexpr double kGrassParticle = 13;

// Each room start puts a new grass type (its colours) at position 13 of the particle list,
// while the room's placed instances took the one before it. The controller remembers the
// type current at the last room end: at the next room end, once that room's instances and
// particles are gone, a type replaced since then is destroyed, so at most two grass types
// live at once instead of one more per room visited.
void KeepGrassType(CompiledFrame& f) {
    Local list, type;
    Member_Get(f.self, mv::particles_list, list);
    Builtin(f, bi::ds_list_find_value, &type.v, list, kGrassParticle);
    Member_Set(f.self, mv::particles_grass_type, type);
}

void RetireGrassType(CompiledFrame& f) {
    Local list, current, kept, exists;
    Member_Get(f.self, mv::particles_list, list);
    Builtin(f, bi::ds_list_find_value, &current.v, list, kGrassParticle);
    Member_Get(f.self, mv::particles_grass_type, kept);
    if (Value_Kind(&kept.v) == VALUE_NUMBER && !Value_Equals(&kept.v, &current.v) &&
        Value_AsBool(Builtin(f, bi::part_type_exists, &exists.v, kept)))
        Builtin(f, bi::part_type_destroy, nullptr, kept);
    Member_Set(f.self, mv::particles_grass_type, current);
}

}  // namespace

// Create.
RValue* qvl_Object_o_Controller_main_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Create_0", self, other, result, argc, args, 0);
    Local yes, no, list, grid, undefined, stats, item, slots, fonts[6], glyphs, record, state, made, x, y,
        pos, systems[3];
    Value_SetBool(&yes.v, true);
    Value_SetBool(&no.v, false);
    f.line(1);
    Builtin(f, bi::surface_depth_disable, nullptr, yes);
    Member_Set(f.self, mv::depth, Local(-2000.0));
    f.line(2);
    Script(f, qvl_Script_log_write, nullptr, "CONTROLLER_MAIN object created!");
    f.line(3);
    SetFromScript(f, mv::items_list, qvl_Script_item_set_list);
    SetFromScript(f, mv::artifacts_list, qvl_Script_artifact_init);
    SetFromScript(f, mv::common_strings, qvl_Script_init_get_common_strings);
    Script(f, qvl_Script_item_get_data, &item.v, 0.0);
    Script(f, qvl_Script_ds_list_fill, &slots.v, 4.0, item);
    Member_Set(f.self, mv::items_in_hud, slots);
    Script(f, qvl_Script_item_get_data, &item.v, 0.0);
    Script(f, qvl_Script_ds_list_fill, &slots.v, 3.0, item);
    Member_Set(f.self, mv::equips_in_hud, slots);
    Builtin(f, bi::ds_list_create, &list.v);
    Member_Set(f.self, mv::players_list, list);
    SetFromScript(f, mv::quests_list, qvl_Script_quests_set_list);
    SetFromScript(f, mv::skills_list, qvl_Script_skills_set_list);
    Builtin(f, bi::ds_list_create, &list.v);
    Member_Set(f.self, mv::enemy_list, list);
    SetFromScript(f, mv::particles_list, qvl_Script_particles_set_list);
    KeepGrassType(f);
    Script(f, qvl_Script_init_set_player_xp, &grid.v, undefined);
    Member_Set(f.self, mv::player_xp_grid, grid);
    f.line(4);
    for (int i = 0; i < 6; ++i) {
        Value_SetString(&glyphs.v, kFonts[i].glyphs);
        Builtin(f, bi::font_add_sprite_ext, &fonts[i].v, kFonts[i].sprite, glyphs, true,
                kFonts[i].separation);
    }
    NewStruct(f, &record.v, sr::qvl_Script_CustomFonts, fonts[0], fonts[1], fonts[2], fonts[3], fonts[4],
              fonts[5]);
    Member_Set(f.self, mv::CUSTOM_FONTS, record);
    f.line(5);
    NewStruct(f, &state.v, sr::qvl_Script_AutotileRoom);
    Member_Set(f.self, mv::room_autotile, state);
    f.line(6);
    Member_Set(f.self, mv::ROOM_PREVIOUS, Local(-4.0));
    Member_Set(f.self, mv::ROOM_IS_MENU, yes);
    f.line(7);
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, 0.0,
            static_cast<double>(game_asset::object_o_Controller_camera));
    Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(8);
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, 0.0,
            static_cast<double>(game_asset::object_o_Controller_illumination));
    f.line(9);
    Script(f, qvl_Script_default_set_file, nullptr);
    f.line(10);
    Script(f, qvl_Script_game_set_newgame, nullptr, 100.0);
    f.line(11);
    NewStartingStats(f, stats);
    Script(f, qvl_Script_game_set_player, nullptr, 1.0, "Devariv", stats);
    f.line(12);
    Builtin(f, bi::window_mouse_get_x, &x.v);
    Builtin(f, bi::window_mouse_get_y, &y.v);
    NewArray(f, &pos.v, x, y);
    Member_Set(f.self, mv::MOUSE_POS, pos);
    f.line(13);
    Member_Set(f.self, mv::AUDIOCH_NEXT, Local(0.0));
    Member_Set(f.self, mv::NOISECH_NEXT, Local(2.0));
    f.line(14);
    const SlotRef* const systemMembers[3] = {&mv::P_SYSTEM_FG, &mv::P_SYSTEM, &mv::P_SYSTEM_BG};
    constexpr double kSystemDepths[3] = {-500, -5, -5};
    for (int i = 0; i < 3; ++i) {
        Builtin(f, bi::part_system_create, &systems[i].v);
        Member_Set(f.self, *systemMembers[i], systems[i]);
    }
    for (int i = 0; i < 3; ++i) Builtin(f, bi::part_system_depth, nullptr, systems[i], kSystemDepths[i]);
    f.line(15);
    Member_Set(f.self, mv::map_lock_position, no);
    f.line(16);
    SetCounter(mv::varcheck_music_t, f.self, 0.1);
    SetCounter(mv::varcheck_mouse_t, f.self, 1.5);
    SetCounter(mv::varcheck_global_music_t, f.self, 0, 2);
    Member_Set(f.self, mv::varcheck_deactivate, yes);
    SetCounter(mv::varcheck_map_discover_t, f.self, 0, 4);
    SetCounter(mv::varcheck_pp_overlay_t, f.self, 0, 6);
    f.line(17);
    Builtin(f, bi::window_set_cursor, nullptr, -1.0);
    BuiltinGlobal_Set(mv::cursor_sprite, kCursorSprite);
    return result;
}

// User event 0: the camera controller's camera, its view size (the base picture times its
// zoom factor) and view position; nothing while no camera controller exists.
RValue* qvl_Object_o_Controller_main_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Other_10", self, other, result, argc, args, 0);
    const int32_t camera = game_asset::object_o_Controller_camera;
    Local exists, id, ratio, size, view;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, static_cast<double>(camera));
    if (!exists.Truthy()) return result;
    Target_Get(camera, mv::camera_id, id);
    Member_Set(f.self, mv::CAMERA, id);
    f.line(2);
    Target_Get(camera, mv::screen_ratio, ratio);
    Member_Set(f.self, mv::CAMERA_W, Mul(size, ratio, Local(kBaseWidth)));
    Member_Set(f.self, mv::CAMERA_H, Mul(size, ratio, Local(kBaseHeight)));
    f.line(3);
    Builtin(f, bi::camera_get_view_x, &view.v, id);
    Member_Set(f.self, mv::VW_X, view);
    Builtin(f, bi::camera_get_view_y, &view.v, id);
    Member_Set(f.self, mv::VW_Y, view);
    return result;
}

// Room Start: back in the first room with a HUD (the game was left for the title), the HUD
// goes, its item and equipment slots are reset to the empty item in place (other objects
// hold the lists through the controller, so they keep their identities and lengths) and the
// player list is emptied; then the room's border layer, if any, is hidden.
RValue* qvl_Object_o_Controller_main_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Other_4", self, other, result, argc, args, 0);
    Local room, exists, undefined, list, size, empty, border, hidden;
    f.line(1);
    BuiltinGlobal_Get(mv::room, room.v);
    Builtin(f, bi::instance_exists, &exists.v, obj::o_GUI_HUD);
    if (Value_EqualsInt(&room.v, game_asset::room_rm_init) && exists.Truthy()) {
        Script(f, qvl_Script_del, nullptr, obj::o_GUI_HUD, undefined);
        for (const SlotRef* slots : {&mv::items_in_hud, &mv::equips_in_hud}) {
            Member_Get(f.self, *slots, list.v);
            Builtin(f, bi::ds_list_size, &size.v, list);
            for (int32_t i = 0; i < static_cast<int32_t>(size.Real()); ++i) {
                Script(f, qvl_Script_item_get_data, &empty.v, 0.0);
                Builtin(f, bi::ds_list_set, nullptr, list, static_cast<double>(i), empty);
            }
        }
        Member_Get(f.self, mv::players_list, list.v);
        Builtin(f, bi::ds_list_clear, nullptr, list);
    }
    f.line(2);
    Builtin(f, bi::layer_get_id, &border.v, "ROOM_BORDERS");
    if (!Value_EqualsInt(&border.v, -1)) Builtin(f, bi::layer_set_visible, nullptr, border, SetBool(hidden, false));
    return result;
}

// Room End: the room being left is remembered, and no particle survives into the next room
// (the systems themselves stay).
RValue* qvl_Object_o_Controller_main_Other_5(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Other_5", self, other, result, argc, args, 0);
    Local room, system;
    f.line(1);
    BuiltinGlobal_Get(mv::room, room.v);
    Member_Set(f.self, mv::ROOM_PREVIOUS, room);
    f.line(2);
    for (const SlotRef* member : {&mv::P_SYSTEM_FG, &mv::P_SYSTEM, &mv::P_SYSTEM_BG}) {
        Member_Get(f.self, *member, system.v);
        Builtin(f, bi::part_particles_clear, nullptr, system);
    }
    RetireGrassType(f);
    return result;
}

namespace {

constexpr double kMusicOff = 6;             // the sound asset that stands for no music
constexpr int32_t kBlankCursorSprite = 109;  // the cursor that shows nothing; also a floor's
                                             // mask that keeps it active everywhere
constexpr int32_t kBackLayerSlot = 4;        // "TILES_BG_BACK" in the autotile layer table
constexpr double kStickHorizontal = 32785;  // gamepad 0's left stick
constexpr double kStickVertical = 32786;

// True when the counter, raised by one, has reached room_speed x factor (or / divisor); it
// then starts again from 0. The reals are compared as the runtime compares them.
bool CountUp(CompiledFrame& f, const SlotRef& member, double factor, double divisor = 0) {
    Local count, speed, threshold, reached;
    Member_Get(f.self, member, count.v);
    Add(count, count, Local(1.0));
    Member_Set(f.self, member, count);
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    if (divisor != 0)
        Div(threshold, speed, Local(divisor));
    else
        Mul(threshold, speed, Local(factor));
    if (!Value_GreaterEqual(&count.v, &threshold.v)) return false;
    Member_Set(f.self, member, Local(0.0));
    return true;
}

// True when the counter has already reached room_speed / divisor; otherwise it is raised by
// one. Unlike CountUp the check runs on the step after the counter got there.
bool WaitedFor(CompiledFrame& f, const SlotRef& member, double divisor) {
    Local count, speed, threshold;
    Member_Get(f.self, member, count.v);
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    Div(threshold, speed, Local(divisor));
    if (Value_GreaterEqual(&count.v, &threshold.v)) return true;
    Member_Set(f.self, member, Add(count, count, Local(1.0)));
    return false;
}

// Room music faded to (almost) nothing is stopped and forgotten.
void StopFadedMusic(CompiledFrame& f) {
    Local music, gain, silent(0.05);
    Global_Get(gv::ROOM_MUSIC_LAST, music.v);
    Builtin(f, bi::audio_sound_get_gain, &gain.v, music);
    if (!Value_LessEqual(&gain.v, &silent.v)) return;
    Builtin(f, bi::audio_stop_sound, nullptr, music);
    Global_Set(gv::ROOM_MUSIC_LAST, Local(kMusicOff));
}

// A mouse left on the same pixel for a whole period hides the cursor; any movement shows it.
void HideIdleCursor(CompiledFrame& f) {
    Local x, y, pos, last, lastX, lastY;
    Builtin(f, bi::window_mouse_get_x, &x.v);
    Builtin(f, bi::window_mouse_get_y, &y.v);
    Member_Get(f.self, mv::MOUSE_POS, last.v);
    Element_Get(last.v, 0, lastX.v);
    Element_Get(last.v, 1, lastY.v);
    const bool still = Value_Equals(&x.v, &lastX.v) && Value_Equals(&y.v, &lastY.v);
    BuiltinGlobal_Set(mv::cursor_sprite, still ? kBlankCursorSprite : kCursorSprite);
    NewArray(f, &pos.v, x, y);
    Member_Set(f.self, mv::MOUSE_POS, pos);
}

// Without the window's focus the whole game plays at a quarter of the music volume.
void FollowFocus(CompiledFrame& f) {
    Local focus, gain(1.0);
    Builtin(f, bi::window_has_focus, &focus.v);
    if (!focus.Truthy()) {
        Script(f, qvl_Script_game_get_settings, &gain.v, "GAME", "music_vol");
        Mul(gain, gain, Local(0.25));
    }
    Builtin(f, bi::audio_master_gain, nullptr, gain);
}

// The region kept active: the camera zone's limits widened by a quarter of the view before
// and 1.25 views after, on both axes.
struct Region {
    double x1, y1, x2, y2;
};

// The instance's bounding box touches the region.
bool TouchesRegion(QBObjectBase* inst, const Region& r) {
    Local left, right, top, bottom;
    Member_Get(inst, mv::bbox_left, left.v);
    Member_Get(inst, mv::bbox_right, right.v);
    Member_Get(inst, mv::bbox_top, top.v);
    Member_Get(inst, mv::bbox_bottom, bottom.v);
    return right.Real() >= r.x1 && left.Real() <= r.x2 && bottom.Real() >= r.y1 && top.Real() <= r.y2;
}

// Whether an instance of the kind stays active in the region.
bool KeptActive(int32_t kind, QBObjectBase* inst, const Region& r) {
    if (kind == game_asset::object_parent_Enemy) {
        Local x, y;
        Member_Get(inst, mv::x, x.v);
        Member_Get(inst, mv::y, y.v);
        return r.x1 <= x.Real() && x.Real() <= r.x2 && r.y1 <= y.Real() && y.Real() <= r.y2;
    }
    if (kind == game_asset::object_o_rm_light_volumetric) {
        // A shaft is kept by its light shape; one that keeps no corners has no shape to leave
        // the region and stays.
        double xs[4], ys[4];
        if (!ShaftCorners(inst, xs, ys)) return true;
        return xs[3] >= r.x1 && xs[2] <= r.x2 && ys[0] >= r.y1 && ys[2] <= r.y2;
    }
    if (kind == game_asset::object_parent_Floor) {
        Local mask, object;
        Member_Get(inst, mv::mask_index, mask.v);
        Member_Get(inst, mv::object_index, object.v);
        if (Value_EqualsInt(&mask.v, kBlankCursorSprite) ||
            Value_EqualsInt(&object.v, game_asset::object_o_Platform_Moving))
            return true;
    }
    return TouchesRegion(inst, r);
}

// The kinds the activation pass keeps to the region, in order. The room props are the
// instances the room tile cache saves and restores.
constexpr int32_t kRegionKinds[] = {
    game_asset::object_parent_Enemy,      game_asset::object_parent_Floor,
    game_asset::object_o_Block_Water,     game_asset::object_parent_Interactive,
    game_asset::object_parent_Lightpoint, game_asset::object_parent_Prop,
    game_asset::object_o_env_Waterdrops,  game_asset::object_o_rm_light_volumetric,
};

// Everything inside the region is activated, then each listed kind's active instances
// outside it are deactivated.
void ActivateAroundZone(CompiledFrame& f) {
    const double camera = game_asset::object_o_Controller_camera;
    Local xb, yb, low, high, w, h, yes, count, found;
    Target_Get(static_cast<int32_t>(camera), mv::xborder_final, xb);
    Target_Get(static_cast<int32_t>(camera), mv::yborder_final, yb);
    Member_Get(f.self, mv::CAMERA_W, w.v);
    Member_Get(f.self, mv::CAMERA_H, h.v);
    Region r{};
    Element_Get(xb.v, 0, low.v);
    Element_Get(xb.v, 1, high.v);
    r.x1 = low.Real() - w.Real() / 4;
    r.x2 = high.Real() + w.Real() * 1.25;
    Element_Get(yb.v, 0, low.v);
    Element_Get(yb.v, 1, high.v);
    r.y1 = low.Real() - h.Real() / 4;
    r.y2 = high.Real() + h.Real() * 1.25;
    Builtin(f, bi::instance_activate_region, nullptr, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, SetBool(yes, true));
    for (int32_t kind : kRegionKinds) {
        // The instances to drop are gathered first: deactivating one changes the list.
        std::vector<double> outside;
        Builtin(f, bi::instance_number, &count.v, static_cast<double>(kind));
        for (int32_t i = 0; i < static_cast<int32_t>(count.Real()); ++i) {
            Builtin(f, bi::instance_find, &found.v, static_cast<double>(kind), static_cast<double>(i));
            QBObjectBase* inst = Instance_Of(f, found.v);
            Local id;
            if (inst != nullptr && !KeptActive(kind, inst, r)) outside.push_back(Value_AsReal(Member_Get(inst, mv::id, id.v)));
        }
        for (double id : outside) Builtin(f, bi::instance_deactivate_object, nullptr, id);
    }
}

// The world map's cells: 4 x 4 pixels of its sprite each.
constexpr double kWorldMapSprite = 146;
constexpr double kMapCellPixels = 4;
// Player states in which the player's place on the map is not its own (it is being carried
// between rooms or held by a scene).
constexpr int32_t kMapSkippedStates[] = {7, 8};

// cell := Map[column][row]; false when the position lies outside the map (the player's
// position is kept on the map's last whole cell, which a map of another shape can pass).
bool MapCell(Local& map, const Local& column, const Local& row, Local& cell) {
    if (Value_Kind(&map.v) != VALUE_ARRAY) return false;
    const double c = column.Real(), r = row.Real();
    if (!(c >= 0 && c < map.v.arr->length)) return false;
    Local line;
    Element_Get(map.v, static_cast<int32_t>(c), line.v);
    if (Value_Kind(&line.v) != VALUE_ARRAY || !(r >= 0 && r < line.v.arr->length)) return false;
    Element_Get(line.v, static_cast<int32_t>(r), cell.v);
    return true;
}

// The player's cell of the world map marked visited; a newly visited cell adds its share of
// the whole map to Map_discover, so that it reaches 1 when every cell has been seen.
void DiscoverMap(CompiledFrame& f) {
    Local player, lock, state, pos, column, row, map, cell, w, h, share, discovered, one(1.0);
    Builtin(f, bi::instance_find, &player.v, obj::parent_Player, 0.0);
    if (Value_EqualsInt(&player.v, -4)) return;
    Member_Get(f.self, mv::map_lock_position, lock.v);
    if (lock.Truthy()) return;
    QBObjectBase* p = Instance_Of(f, player.v);
    Member_Get(p, mv::state, state.v);
    for (int32_t skipped : kMapSkippedStates)
        if (Value_EqualsInt(&state.v, skipped)) return;
    Script(f, qvl_Script_player_get_postion_in_map, &pos.v, player);
    Element_Get(pos.v, 0, column.v);
    Element_Get(pos.v, 1, row.v);
    Global_Get(gv::Map, map.v);
    if (!MapCell(map, column, row, cell) || !Value_Less(&cell.v, &one.v)) return;
    RValue* line = Value_ArrayWritableRef(&map.v, Value_AsInt32(&column.v));
    struct Pop {
        ~Pop() { GCRoot_Pop(1); }
    } pop;
    Element_Set(*line, Value_AsInt32(&row.v), one);
    Global_Set(gv::Map, map);
    Builtin(f, bi::sprite_get_width, &w.v, kWorldMapSprite);
    Builtin(f, bi::sprite_get_height, &h.v, kWorldMapSprite);
    Div(w, w, Local(kMapCellPixels));
    Div(h, h, Local(kMapCellPixels));
    Div(share, one, Mul(w, w, h));
    Global_Get(gv::Map_discover, discovered.v);
    Global_Set(gv::Map_discover, Add(discovered, discovered, share));
}

// The back background layer moves slower than the view.
void ParallaxBackLayer(CompiledFrame& f) {
    Local state, layers, ids, layer, view, pos;
    Member_Get(f.self, mv::room_autotile, state.v);
    Member_Get(Struct_Of(state.v), mv::layers, layers.v);
    Member_Get(Struct_Of(layers.v), mv::layer_id, ids.v);
    Element_Get(ids.v, kBackLayerSlot, layer.v);
    if (layer.Real() <= -1) return;
    Member_Get(f.self, mv::VW_X, view.v);
    Builtin(f, bi::layer_x, nullptr, layer, Mul(pos, view, Local(-0.016)));
    Member_Get(f.self, mv::VW_Y, view.v);
    Mul(pos, view, Local(-0.025));
    Builtin(f, bi::layer_y, nullptr, layer, Sub(pos, pos, Local(8.0)));
}

// With shaders on, the post-process overlay is made when it is missing (never over the pause
// menu; the next check tries again).
void CheckOverlay(CompiledFrame& f) {
    Local settings, visual, shaders, enable, exists, made;
    Global_Get(gv::Settings, settings.v);
    Member_Get(Struct_Of(settings.v), mv::VISUAL, visual.v);
    Member_Get(Struct_Of(visual.v), mv::SHADERS, shaders.v);
    Member_Get(Struct_Of(shaders.v), mv::enable, enable.v);
    if (enable.Truthy()) {
        Builtin(f, bi::instance_exists, &exists.v, static_cast<double>(game_asset::object_o_PostProcess_Overlay));
        const bool overlay = exists.Truthy();
        Builtin(f, bi::instance_exists, &exists.v, static_cast<double>(game_asset::object_o_GUI_menu_pause));
        if (!overlay && !exists.Truthy())
            Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, -900.0,
                    static_cast<double>(game_asset::object_o_PostProcess_Overlay));
    }
    SetCounter(mv::varcheck_pp_overlay_t, f.self, 0, 6);
}

}  // namespace

// Step: the camera size, then the throttled checks, each on its own counter so that most
// steps do little.
RValue* qvl_Object_o_Controller_main_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Step_0", self, other, result, argc, args, 0);
    Local request, cutscene, count, no;
    f.line(1);
    Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(2);
    if (WaitedFor(f, mv::varcheck_map_discover_t, 3)) {
        DiscoverMap(f);
        Member_Set(f.self, mv::varcheck_map_discover_t, Local(0.0));
    }
    f.line(3);
    if (CountUp(f, mv::varcheck_music_t, 0.1)) StopFadedMusic(f);
    f.line(4);
    if (CountUp(f, mv::varcheck_mouse_t, 1.5)) HideIdleCursor(f);
    f.line(5);
    if (CountUp(f, mv::varcheck_global_music_t, 0, 2)) FollowFocus(f);
    f.line(6);
    Member_Get(f.self, mv::varcheck_deactivate, request.v);
    if (request.Truthy()) {
        Script(f, qvl_Script_room_get_in_cutscene, &cutscene.v);
        if (!cutscene.Truthy()) ActivateAroundZone(f);
        Member_Set(f.self, mv::varcheck_deactivate, SetBool(no, false));
    }
    f.line(7);
    ParallaxBackLayer(f);
    f.line(8);
    Member_Get(f.self, mv::varcheck_pp_overlay_t, count.v);
    Sub(count, count, Local(1.0));
    Member_Set(f.self, mv::varcheck_pp_overlay_t, count);
    if (Value_EqualsInt(&count.v, 0)) CheckOverlay(f);
    return result;
}

// End Step: whether the left stick is out beyond half-way on either axis, so that the next
// step's press of a stick direction counts only a new push.
RValue* qvl_Object_o_Controller_main_Step_2(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Step_2", self, other, result, argc, args, 0);
    Local h, v, moved;
    f.line(1);
    Builtin(f, bi::gamepad_axis_value, &h.v, 0.0, kStickHorizontal);
    Builtin(f, bi::gamepad_axis_value, &v.v, 0.0, kStickVertical);
    Global_Set(gv::__gp_axisl_moved, SetBool(moved, std::abs(h.Real()) > 0.5 || std::abs(v.Real()) > 0.5));
    return result;
}

namespace {

// Autotile slots from this one on get a tint over the view drawn in front of their layer.
constexpr int32_t kFirstTintedSlot = 4;
// The tint sits this far in front of its layer, at this opacity.
constexpr double kTintDepthOffset = 5;
constexpr double kTintAlpha = 0.05;

// The room's autotile layers found or made, slot by slot, each slot from the fifth on with
// its tint over the view.
void SetUpAutotileLayers(CompiledFrame& f, QBObjectBase* layers) {
    Local names, depths, tilesets, count, name, depth, tileset, tintDepth, fill;
    Member_Get(layers, mv::name, names);
    Member_Get(layers, mv::depth, depths);
    Member_Get(layers, mv::tilemap, tilesets);
    Builtin(f, bi::array_length, &count.v, names);
    const int32_t n = Value_AsInt32(&count.v);
    for (int32_t i = 0; i < n; ++i) {
        f.line(3);
        Element_Get(names, i, name);
        Element_Get(depths, i, depth);
        Element_Get(tilesets, i, tileset);
        Script(f, qvl_Script_autotile_set_layer, nullptr, static_cast<double>(i), name, depth, tileset);
        if (i < kFirstTintedSlot) continue;
        f.line(4);
        Add(tintDepth, depth, Local(kTintDepthOffset));
        Builtin(f, bi::instance_create_depth, &fill.v, 0.0, 0.0, tintDepth,
                static_cast<double>(game_asset::object_o_vfx_screen_fill));
        Member_Set(Instance_Of(f, fill), mv::alpha, Local(kTintAlpha));
    }
}

// A background layer's edges and its base cells given their variants.
void VaryBackground(CompiledFrame& f, const Local& layer) {
    Script(f, qvl_Script_autotile_layer_background_randomize_borders, nullptr, layer);
    Script(f, qvl_Script_autotile_layer_background_randomize, nullptr, layer);
}

// The fresh road: every instance active (the painter needs the ones deactivated outside the
// view), the room painted, its background layers blurred and varied.
void PaintRoom(CompiledFrame& f) {
    f.line(13);
    Builtin(f, bi::instance_activate_all, nullptr);
    f.line(14);
    Script(f, qvl_Script_autotile_room_paint, nullptr);
    f.line(15);
    Script(f, qvl_Script_autotile_layer_background_create_blur, nullptr);
    f.line(16);
    VaryBackground(f, Local("TILES_BG"));
    f.line(17);
    VaryBackground(f, Local("TILES_BG_BACK"));
}

}  // namespace

// User event 1, the room's tile work (started by the room set-up a step after the room
// starts): the autotile layers made, then the room loaded from its tile cache, or painted
// when it has none (or the cache was refused), and a scripted event that saves the cache
// after a painting and logs how long the work took.
RValue* qvl_Object_o_Controller_main_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Other_11", self, other, result, argc, args, 0);
    Local state, layers, now, names, room, loaded, yes;
    f.line(1);
    Member_Get(f.self, mv::room_autotile, state);
    Builtin(f, bi::get_timer, &now.v);
    Member_Set(Struct_Of(state), mv::timer, now);
    bool fromCache = false;
    f.line(2);
    Member_Get(Struct_Of(state), mv::layers, layers);
    SetUpAutotileLayers(f, Struct_Of(layers));
    f.line(5);
    Member_Get(Struct_Of(layers), mv::name, names);
    BuiltinGlobal_Get(mv::room, room);
    if (AutotileCache_Exists(f, room)) {
        f.line(6);
        Script(f, qvl_Script_log_write, nullptr, "Loading previously saved tiles...");
        f.line(7);
        Script(f, qvl_Script_autotile_load_room, &loaded.v, names, room);
        // A refused cache wrote no tile: the room is painted as if it had none.
        fromCache = loaded.Truthy();
        if (fromCache) {
            f.line(8);
            Script(f, qvl_Script_autotile_load_props, nullptr, room, obj::parent_Prop);
        }
    }
    f.line(10);
    Script(f, qvl_Script_event_user_exec, nullptr,
           static_cast<double>(game_asset::object_o_rm_generator_vegetation), 0.0);
    if (fromCache) {
        f.line(11);
        Script(f, qvl_Script_autotile_room_paint, nullptr, SetBool(yes, true));
        f.line(12);
        Script(f, qvl_Script_event_start, nullptr, 14.0);
        return result;
    }
    PaintRoom(f);
    f.line(18);
    Script(f, qvl_Script_event_start, nullptr, 13.0);
    return result;
}
