// Script asset _ENEMIES: the enemy records and the set-up that turns a fresh instance into an
// enemy. An enemy's numbers come from its record file "DATA/ENEMIES/<id>.owo", read once per
// id per run into the main controller's enemy_list; each enemy copies them into a record of
// its own (DATA), so damage to one never shows on another.
#include <cmath>
#include <limits>

#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

// Record ids run from 0 to 999; any other id would grow enemy_list without end.
constexpr double kLastId = 999;
constexpr double kNone = -4;
constexpr double kNoFlash = 16777215;  // white: the enemy's Draw adds no tint
constexpr double kHurtColour = 65280;  // green: a normal hurt area
constexpr double kHitColour = 255;     // red: a box that deals damage

// Soul colours by element name; anything else gets the default.
struct SoulColour {
    const char* type;
    double colour;
};
constexpr SoulColour kSoulColours[] = {
    {"HOLY", 231 + 223 * 256 + 48 * 65536.0},  {"DARK", 111 + 3 * 256 + 168 * 65536.0},
    {"FIRE", 235 + 102 * 256 + 12 * 65536.0},  {"ICE", 16776960},
    {"AQUA", 95 + 205 * 256 + 228 * 65536.0},  {"EARTH", 4235519},
    {"MECHA", 155 + 173 * 256 + 183 * 65536.0},
};
constexpr double kDefaultSoul = 202 + 202 * 256 + 209 * 65536.0;

// The record members in order, each with the file key it comes from (NAME is read by language).
struct RecordMember {
    const SlotRef* member;
    const char* key;
};
const RecordMember kMembers[] = {
    {&mv::HP_MAX, "HP"}, {&mv::HP, "HP"},   {&mv::ATK, "STR"},   {&mv::DEF, "DEF"},
    {&mv::SCR, "SCR"},   {&mv::XP, "XP"},   {&mv::TYPE, "TYPE"}, {&mv::LVL, "LVL"},
    {&mv::SPECIAL, "SPECIAL"}, {&mv::DROPS, "DROPS"},
};

bool IsNumber(const RValue& v) {
    const uint32_t kind = Value_Kind(&v);
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64;
}

// A record id: a whole number from 0 to 999.
bool ValidId(const RValue& id) {
    if (!IsNumber(id)) return false;
    const double d = Value_AsReal(&id);
    return d >= 0 && d <= kLastId && std::floor(d) == d;
}

// out := file[key], undefined when file is no struct.
void Field(CompiledFrame& f, const RValue& file, const char* key, Local& out) {
    Value_SetUndefined(&out.v);
    if (Struct_Of(file) == nullptr) return;
    Local name;
    Value_SetString(&name.v, key);
    Builtin(f, bi::variable_struct_get, &out.v, file, name);
}

double Real(QBObjectBase* o, const SlotRef& var) {
    Local v;
    Member_Get(o, var, v);
    return v.Real();
}

// The first player instance, or null.
QBObjectBase* Player(CompiledFrame& f) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, obj::parent_Player);
    if (!exists.Truthy()) return nullptr;
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(obj::parent_Player));
}

}  // namespace

RValue* qvl_GlobalScript__ENEMIES(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ENEMIES", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::enemy_init, qvl_Script_enemy_init);
    BindMethod(gv::enemy_get_data, qvl_Script_enemy_get_data);
    BindMethod(gv::enemy_find_data, qvl_Script_enemy_find_data);
    BindMethod(gv::enemy_get_player_distance, qvl_Script_enemy_get_player_distance);
    BindMethod(gv::enemy_drop_item, qvl_Script_enemy_drop_item);
    BindMethod(gv::enemy_show_hp, qvl_Script_enemy_show_hp);
    return result;
}

// enemy_find_data(id): the parsed record file of the id, from the cache or read now and cached;
// -4 for an id that is no whole number from 0 to 999, a missing file or one that holds no
// JSON object (nothing cached, so the next enemy of the id tries again).
RValue* qvl_Script_enemy_find_data(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_enemy_find_data", self, other, result, argc, args, 1);
    Local list, cached, path, text, exists, file, is_struct, size, undefined;
    if (!ValidId(f.arg(0))) return Return(f, Local(kNone));
    const int32_t id = Value_AsInt32(&f.arg(0));
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::enemy_list, list);
    Builtin(f, bi::ds_list_find_value, &cached.v, list, id);
    if (!IsUndefined(cached.v)) return Return(f, cached);
    f.line(2);
    BuiltinGlobal_Get(mv::working_directory, path);
    Builtin(f, bi::string, &text.v, id);
    Add(path, path, Local("DATA/ENEMIES/"));
    Add(path, path, text);
    Add(path, path, Local(".owo"));
    Builtin(f, bi::file_exists, &exists.v, path);
    if (!exists.Truthy()) return Return(f, Local(kNone));
    f.line(3);
    Local handle;
    Builtin(f, bi::file_text_open_read, &handle.v, path);
    Script(f, qvl_Script_file_text_read_whole, &text.v, handle);
    Builtin(f, bi::file_text_close, nullptr, handle);  // closed before a parse error can leave
    Builtin(f, bi::json_parse, &file.v, text);
    f.line(4);
    Builtin(f, bi::is_struct, &is_struct.v, file);
    if (!is_struct.Truthy()) return Return(f, Local(kNone));
    f.line(5);
    Builtin(f, bi::ds_list_size, &size.v, list);
    for (int32_t i = 0; i < id; ++i) {
        Builtin(f, bi::ds_list_find_value, &cached.v, list, i);
        if (IsUndefined(cached.v)) Builtin(f, bi::ds_list_set, nullptr, list, i, undefined);
    }
    f.line(6);
    Builtin(f, bi::ds_list_set, nullptr, list, id, file);
    return Return(f, file);
}

// enemy_get_data(id): a new EnemyRecord from the id's file; every member undefined without one.
RValue* qvl_Script_enemy_get_data(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_enemy_get_data", self, other, result, argc, args, 1);
    Local file, record, names, prefix, name, value;
    f.line(1);
    Script(f, qvl_Script_enemy_find_data, &file.v, f.arg(0));
    f.line(2);
    Builtin(f, bi::json_parse, &record.v, "{}");  // a new struct
    Field(f, file, "NAME", names);
    Value_SetUndefined(&name.v);
    if (Struct_Of(names) != nullptr) {
        Local undefined;
        Script(f, qvl_Script_language_get_prefix, &prefix.v, undefined);
        Builtin(f, bi::variable_struct_get, &name.v, names, prefix);
    }
    Member_Set(Struct_Of(record), mv::NAME, name);
    for (const RecordMember& m : kMembers) {
        Field(f, file, m.key, value);
        Member_Set(Struct_Of(record), *m.member, value);
    }
    return Return(f, record);
}

// enemy_init(id): sets up the calling instance as an enemy of the record id.
RValue* qvl_Script_enemy_init(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_enemy_init", self, other, result, argc, args, 1);
    QBObjectBase* me = f.self;
    Local b, v, data, type;
    f.line(1);
    Member_Set(me, mv::image_speed, Local(0.0));
    Member_Set(me, mv::depth, Local(-5.0));
    Member_Set(me, mv::ENEMY_ID, f.arg(0));
    Value_SetInt64(&v.v, 3);
    Member_Set(me, mv::state, v);
    Member_Set(me, mv::hit_colour, Local(kNoFlash));
    Member_Set(me, mv::is_floor_enemy, SetBool(b, true));
    Member_Set(me, mv::is_boss, SetBool(b, false));
    Member_Set(me, mv::can_die, SetBool(b, true));
    Member_Set(me, mv::can_splash, SetBool(b, true));
    Member_Set(me, mv::can_die_by_water, SetBool(b, false));
    Member_Set(me, mv::can_die_by_spikes, SetBool(b, false));
    Member_Set(me, mv::can_hit_player, SetBool(b, true));
    Member_Set(me, mv::stop_at_no_floor, SetBool(b, true));
    Member_Set(me, mv::insta_die, SetBool(b, true));
    Member_Set(me, mv::IGNORE_DEF, SetBool(b, false));
    Member_Set(me, mv::DIE_SOUND, Local(static_cast<double>(game_asset::sound_snd_attack_default)));
    Member_Set(me, mv::LIGHT_XOFF, Local(0.0));
    Member_Set(me, mv::LIGHT_YOFF, Local(0.0));
    f.line(2);
    Script(f, qvl_Script_audio_emit_create, &v.v, Local(Real(me, mv::x)), Local(Real(me, mv::y)), 192.0, 384.0);
    Member_Set(me, mv::aud_emit, v);
    f.line(3);
    Script(f, qvl_Script_enemy_get_data, &data.v, f.arg(0));
    Member_Set(me, mv::DATA, data);
    Value_SetInt64(&v.v, 0);
    Member_Set(Struct_Of(data), mv::WEIGHT, v);
    f.line(4);
    const double l = Real(me, mv::bbox_left), t = Real(me, mv::bbox_top);
    const double r = Real(me, mv::bbox_right), btm = Real(me, mv::bbox_bottom);
    Script(f, qvl_Script_hitbox_set, &v.v, l, t, r, btm, kHurtColour);
    Member_Set(me, mv::hurtbox, v);
    Script(f, qvl_Script_hitbox_set, &v.v, l + 2, t + 2, r - 2, btm - 2, kHitColour);
    Member_Set(me, mv::hitbox, v);
    f.line(5);
    Script(f, qvl_Script_game_get_settings, &v.v, "DEBUG", "SHOW", "enemy_hp");
    Member_Set(me, mv::debug_show_hp, v);
    f.line(6);
    Member_Get(Struct_Of(data), mv::TYPE, type);
    double soul = kDefaultSoul;
    if (Value_Kind(&type.v) == VALUE_STRING) {
        for (const SoulColour& c : kSoulColours) {
            if (std::string_view(type.v.str->text) == c.type) {
                soul = c.colour;
                break;
            }
        }
    }
    Member_Set(me, mv::soul_col, Local(soul));
    f.line(7);
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    Member_Set(me, mv::atk_check_time, Local(5.0));
    Member_Set(me, mv::col_check_time, Local(speed.Real() / 30));
    Member_Set(me, mv::var_check_time, Local(speed.Real() / 4));
    Member_Set(me, mv::view_ratio, Local(32.0));
    Member_Set(me, mv::atk_ratio, Local(16.0));
    f.line(8);
    Local system, particle, emitter;
    Script(f, qvl_Script_particles_get_system, &system.v, 2.0);
    Member_Set(me, mv::enm_p_system, system);
    Script(f, qvl_Script_particles_get_particle, &particle.v, 20.0);
    Member_Set(me, mv::enm_particle, particle);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(me, mv::enm_emitter, emitter);
    f.line(9);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, l, r, t, btm, 1.0, 1.0);
    return result;
}

// enemy_get_player_distance(ignore_walls = false): the distance from the caller's box to the
// player, infinity without a player or, unless walls are ignored, with a floor in the line of
// sight from the caller's top to the player.
RValue* qvl_Script_enemy_get_player_distance(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_enemy_get_player_distance", self, other, result, argc, args, 1);
    Default(f, 0, false);
    const double infinity = std::numeric_limits<double>::infinity();
    f.line(2);
    QBObjectBase* player = Player(f);
    if (player == nullptr) return Return(f, Local(infinity));
    const double px = Real(player, mv::x), py = Real(player, mv::y);
    f.line(3);
    if (!Value_AsBool(&f.arg(0))) {
        Local wall;
        Builtin(f, bi::collision_line, &wall.v, Local(Real(f.self, mv::x)), Local(Real(f.self, mv::bbox_top)), px, py,
                static_cast<double>(game_asset::object_parent_Floor), true, true);
        if (wall.Real() != kNone) return Return(f, Local(infinity));
    }
    return Builtin(f, bi::distance_to_point, result, px, py);
}

// enemy_drop_item(drops): the item of the first entry whose chance (RATE plus a quarter of the
// player's total luck, in percent) beats a fresh roll, logged; -4 and "NO ITEM DROPPED." when
// none does. It only chooses: nothing is created. An entry that is no struct, or whose RATE is
// no number, never drops.
RValue* qvl_Script_enemy_drop_item(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_enemy_drop_item", self, other, result, argc, args, 1);
    Local roll, n, entry, item, rate, player, luck, text;
    f.line(1);
    Builtin(f, bi::random, &roll.v, 100.0);
    double dropped = kNone;
    f.line(2);
    Script(f, qvl_Script_size, &n.v, f.arg(0));
    Global_Get(gv::Player_id, player);
    Script(f, qvl_Script_game_get_player_total_stat, &luck.v, player, "LCK");
    const double bonus = IsNumber(luck.v) ? luck.Real() * 0.25 : 0;
    for (int32_t i = 0; i < n.Real(); ++i) {
        Element_Get(f.argRef(0), i, entry);
        Field(f, entry, "ITEM", item);
        Field(f, entry, "RATE", rate);
        const double chance = IsNumber(rate.v) ? rate.Real() + bonus : -1;
        // At or above the roll within the runtime's comparison tolerance.
        if (chance >= 0 && (chance >= 100 || chance >= roll.Real() - 0.00001)) {
            dropped = item.Real();
            break;
        }
        Builtin(f, bi::random, &roll.v, 100.0);
    }
    if (dropped != kNone) {
        f.line(3);
        Builtin(f, bi::string, &text.v, dropped);
        Add(text, Local("ITEM DROPPED ID: "), text);
        Add(text, text, Local("."));
        Script(f, qvl_Script_log_write, nullptr, text);
        return Return(f, Local(dropped));
    }
    f.line(4);
    Script(f, qvl_Script_log_write, nullptr, "NO ITEM DROPPED.");
    return Return(f, Local(kNone));
}

// enemy_show_hp(enemy): the game has no enemy health-bar object for this to show, and no event
// calls it; it says so once per call and answers -4 (no bar).
RValue* qvl_Script_enemy_show_hp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_enemy_show_hp", self, other, result, argc, args, 1);
    f.line(1);
    Script(f, qvl_Script_log_warning, nullptr, "enemy_show_hp: there is no enemy health bar; nothing shown.");
    return Return(f, Local(kNone));
}
