// Script asset _ROOM: the game's room-level functions: the one way rooms change (through a
// named transition), whether play time counts and whether a cutscene-like state holds, the
// current zone and area with the new-area banner, the room's cell on the world map, and the
// grass particles' two colours.
#include <cstring>

#include "game_assets.h"
#include "qvl.h"

RValue* qvl_GlobalScript__ROOM(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ROOM", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::room_get_can_add_time, qvl_Script_room_get_can_add_time);
    BindMethod(gv::room_get_in_cutscene, qvl_Script_room_get_in_cutscene);
    BindMethod(gv::room_goto_ext, qvl_Script_room_goto_ext);
    BindMethod(gv::room_set_map_position, qvl_Script_room_set_map_position);
    BindMethod(gv::room_set_map_position_locked, qvl_Script_room_set_map_position_locked);
    BindMethod(gv::room_get_zone_name, qvl_Script_room_get_zone_name);
    BindMethod(gv::room_set_zone, qvl_Script_room_set_zone);
    BindMethod(gv::room_set_grass_particle_color, qvl_Script_room_set_grass_particle_color);
    return result;
}

namespace {

constexpr double kNoone = -4;

// The first room of the room order: the start-up room, where play time never counts.
constexpr double kFirstRoom = game_asset::room_rm_init;

// True when any instance of the object (its children included) exists.
bool AnyExists(CompiledFrame& f, int32_t object) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, static_cast<double>(object));
    return exists.Truthy();
}

// A named transition: the object it makes and the values its row sets.
struct Transition {
    const char* kind;
    int32_t object;  // -4: none, the room changes at once
    double ratio, colour, dir;
};
constexpr double kDark = 1967879;  // red 7, green 7, blue 30 (red in the low byte)
constexpr double kWhite = 16777215;
constexpr Transition kTransitions[] = {
    {"NONE", -4, 0.05, kDark, -1},
    {"DOOR", game_asset::object_o_transition_fade, 0.1, kDark, -1},
    {"SLOWFADE", game_asset::object_o_transition_fade, 0.025, kDark, -1},
    {"FADE", game_asset::object_o_transition_fade, 0.05, kDark, -1},
    {"FLASH", game_asset::object_o_transition_fade, 0.15, kWhite, -1},
    {"DRIGHT", game_asset::object_o_transition_zone, 0.05, kDark, 0},
    {"DTOP", game_asset::object_o_transition_zone, 0.05, kDark, 1},
    {"DLEFT", game_asset::object_o_transition_zone, 0.05, kDark, 2},
    {"DBOTTOM", game_asset::object_o_transition_zone, 0.05, kDark, 3},
    {"INSTANT", game_asset::object_o_transition_fade, 0.25, kDark, -1},
    {"VCLOSE", game_asset::object_o_transition_vclose, 0.05, kDark, -1},
};

// The row whose kind equals the text exactly (kinds are upper case), or null: a value that is
// no text names no transition.
const Transition* FindTransition(const RValue& kind) {
    if (Value_Kind(&kind) != VALUE_STRING) return nullptr;
    for (const Transition& t : kTransitions)
        if (std::strcmp(kind.str->text, t.kind) == 0) return &t;
    return nullptr;
}

// The zones' names: element 0 the zone's own, element 1 + a the name of area a.
constexpr const char* kZoneNames[][3] = {
    {"Rodezere", "Rodezere HQ", "Blue Cavern"},
};

}  // namespace

// room_get_can_add_time(): true when a player exists and the room is not the first one.
RValue* qvl_Script_room_get_can_add_time(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_get_can_add_time", self, other, result, argc, args, 0);
    Local room;
    f.line(1);
    BuiltinGlobal_Get(mv::room, room.v);
    return ReturnBool(f, AnyExists(f, game_asset::object_parent_Player) && room.Real() != kFirstRoom);
}

// room_get_in_cutscene(): true without a player, or while a text box, the cutscene borders or
// a menu exists.
RValue* qvl_Script_room_get_in_cutscene(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_get_in_cutscene", self, other, result, argc, args, 0);
    f.line(1);
    if (!AnyExists(f, game_asset::object_parent_Player)) return ReturnBool(f, true);
    f.line(2);
    Script(f, qvl_Script_instance_any_exists, result, static_cast<double>(game_asset::object_o_textbox),
           static_cast<double>(game_asset::object_o_textbox_intro),
           static_cast<double>(game_asset::object_o_cutscene_borders),
           static_cast<double>(game_asset::object_o_GUI_menu_pause),
           static_cast<double>(game_asset::object_o_sp_menu));
    return result;
}

// room_goto_ext(kind, room, x = -1, y = -1, player_left = true, player_jump = false,
// camera = 0): the transition object of the kind, given the target room and, with a position,
// where to put the player; without one the players are destroyed now. "NONE" changes the room
// at the end of the frame; an unknown kind is logged and ignored. Returns the transition
// instance or -4.
RValue* qvl_Script_room_goto_ext(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_goto_ext", self, other, result, argc, args, 7);
    Local minusOne(-1.0), zero(0.0), made;
    f.line(1);
    Default(f, 2, minusOne);
    Default(f, 3, minusOne);
    Default(f, 4, true);
    Default(f, 5, false);
    Default(f, 6, zero);
    // A caller that wants no answer passes no result: only an answer slot is written.
    if (result != nullptr) Value_SetReal(result, kNoone);
    f.line(3);
    const Transition* t = FindTransition(f.arg(0));
    if (t == nullptr) {
        f.line(6);
        Script(f, qvl_Script_log_warning, nullptr, "Transition not found!");
        return result;
    }
    if (t->object == kNoone) {
        f.line(4);
        Builtin(f, bi::room_goto, nullptr, f.arg(1));
        return result;
    }
    f.line(7);
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, -500.0, static_cast<double>(t->object));
    QBObjectBase* inst = Instance_Of(f, made.v);
    Member_Set(inst, mv::GOTO, f.arg(1));
    Member_Set(inst, mv::DIR, Local(t->dir));
    Member_Set(inst, mv::RATIO, Local(t->ratio));
    Member_Set(inst, mv::COLOR, Local(t->colour));
    Member_Set(inst, mv::CAMERA, f.arg(6));
    f.line(8);
    if (!Value_EqualsInt(&f.arg(2), -1) && !Value_EqualsInt(&f.arg(3), -1)) {
        Member_Set(inst, mv::XX, f.arg(2));
        Member_Set(inst, mv::YY, f.arg(3));
        Member_Set(inst, mv::PLAYER_LEFT, f.arg(4));
        Member_Set(inst, mv::PLAYER_JUMP, f.arg(5));
    } else if (AnyExists(f, game_asset::object_parent_Player)) {
        Script(f, qvl_Script_del, nullptr, static_cast<double>(game_asset::object_parent_Player));
    }
    f.line(9);
    return Return(f, made.v);
}

// room_set_map_position(column, row): Map_position := a new [column, row].
RValue* qvl_Script_room_set_map_position(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_set_map_position", self, other, result, argc, args, 2);
    Local position;
    f.line(1);
    NewArray(f, &position.v, f.arg(0), f.arg(1));
    Global_Set(gv::Map_position, position);
    return result;
}

// room_set_map_position_locked(value): every main controller's map_lock_position := value.
RValue* qvl_Script_room_set_map_position_locked(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_set_map_position_locked", self, other, result, argc, args, 1);
    f.line(1);
    Target_Set(game_asset::object_o_Controller_main, mv::map_lock_position, f.arg(0));
    return result;
}

// room_get_zone_name(zone = ROOM_ZONE, area = ROOM_AREA): a new [zone name, area name]; a
// zone or area outside the table is the runtime's index error.
RValue* qvl_Script_room_get_zone_name(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_get_zone_name", self, other, result, argc, args, 2);
    Local zone, area, rows, row, name[2], index, text[3];
    Default(f, 0, *Global_Get(gv::ROOM_ZONE, zone.v));
    Default(f, 1, *Global_Get(gv::ROOM_AREA, area.v));
    f.line(1);
    NewArray(f, &rows.v);
    for (size_t z = 0; z < std::size(kZoneNames); ++z) {
        for (int i = 0; i < 3; ++i) Value_SetString(&text[i].v, kZoneNames[z][i]);
        NewArray(f, &row.v, text[0], text[1], text[2]);
        Element_Set(rows.v, static_cast<int32_t>(z), row);
    }
    f.line(2);
    Element_Get(rows.v, Value_AsInt32(&f.arg(0)), row.v);
    Element_Get(row.v, 0, name[0].v);
    Add(index, f.arg(1), Local(1.0));
    Element_Get(row.v, Value_AsInt32(&index.v), name[1].v);
    NewArray(f, result, name[0], name[1]);
    return result;
}

// room_set_zone(zone, area): the current zone and area; the first entry of a zone shows the
// new-area banner and marks the zone entered in the game's flags.
RValue* qvl_Script_room_set_zone(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_set_zone", self, other, result, argc, args, 2);
    Local flags, entered, made, yes;
    f.line(1);
    Global_Set(gv::ROOM_ZONE, f.arg(0));
    Global_Set(gv::ROOM_AREA, f.arg(1));
    f.line(2);
    Global_Get(gv::flags_room_zone, flags.v);
    const int32_t zone = Value_AsInt32(&f.arg(0));
    Element_Get(flags.v, zone, entered.v);
    if (entered.Truthy()) return result;
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, -1000.0,
            static_cast<double>(game_asset::object_o_vfx_new_area));
    Global_Get(gv::flags_room_zone, flags.v);
    Element_Set(flags.v, zone, SetBool(yes, true));
    Global_Set(gv::flags_room_zone, flags);
    return result;
}

namespace {

// A colour set's grass colours (red in the low byte).
struct GrassColours {
    double first, second;
};

constexpr GrassColours kGrassSets[] = {
    {16776960, 10184453},  // 1
    {1205099, 1002578},    // 2
    {1788819, 2568282},    // 3
};
constexpr GrassColours kDefaultGrass = {3309375, 2575408};  // 0 and every other value

}  // namespace

// room_set_grass_particle_color(set = 0): grass_color := a new [first, second] of the set;
// 1 to 3 by number equality (a text is no number, whatever it reads), anything else the
// default green. A new array each time, so an
// array another object kept from an earlier call keeps its colours.
RValue* qvl_Script_room_set_grass_particle_color(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_set_grass_particle_color", self, other, result, argc, args, 1);
    Local zero(0.0), colours;
    Default(f, 0, zero);
    f.line(1);
    GrassColours chosen = kDefaultGrass;
    for (int32_t set = 1; set <= 3 && Value_Kind(&f.arg(0)) != VALUE_STRING; ++set) {
        if (Value_EqualsInt(&f.arg(0), set)) {
            chosen = kGrassSets[set - 1];
            break;
        }
    }
    NewArray(f, &colours.v, chosen.first, chosen.second);
    Global_Set(gv::grass_color, colours);
    return result;
}
