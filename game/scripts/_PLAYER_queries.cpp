// Script asset _PLAYER, its read-only questions about the player: the group of its movement
// state, the stamina it regains per step, and the world-map cell it stands in.
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

// One world-map cell is one screen of the room.
constexpr double kCellWidth = 384;
constexpr double kCellHeight = 216;
// The world-map sprite has 4 pixels per cell.
constexpr double kPixelsPerCell = 4;

struct SubState {
    int32_t state;
    const char* group;
};
// Compared in this order; a state outside the table is answered as itself.
constexpr SubState kSubStates[] = {
    {12, "on-hit"}, {19, "on-hit"}, {20, "on-hit"}, {9, "in-air"}, {10, "in-air"},
    {13, "backdash"}, {14, "backdash"}, {15, "backdash"},
};

// The last whole cell of a map side of `pixels`: a position past the map stays in the map's
// last row or column (never below 0, even for a map narrower than one cell).
double LastCell(double pixels) {
    const double cells = std::floor(pixels / kPixelsPerCell);
    return cells >= 1 ? cells - 1 : 0;
}

}  // namespace

// player_get_sub_state(player): "on-hit", "in-air" or "backdash" for the player's state, else
// the state number itself. With exactly one argument that instance's state; with any other
// number of arguments the state of the first parent_Player.
RValue* qvl_Script_player_get_sub_state(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_sub_state", self, other, result, argc, args, 1);
    Local s;
    f.line(1);
    if (argc == 1)
        Member_Get(Instance_Of(f, f.arg(0)), mv::state, s.v);
    else
        Target_Get(static_cast<int32_t>(obj::parent_Player), mv::state, s.v);
    f.line(2);
    for (const SubState& entry : kSubStates)
        if (Value_EqualsInt(&s.v, entry.state)) {
            if (f.result != nullptr) Value_SetString(f.result, entry.group);
            return f.result;
        }
    f.line(3);
    return Return(f, s);
}

// player_get_sta_regen(): the active record's total constitution / 200, the stamina regained
// per step.
RValue* qvl_Script_player_get_sta_regen(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_sta_regen", self, other, result, argc, args, 0);
    Local list, id, record, total, con;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &record.v, list, id);
    Member_Get(Struct_Of(record), mv::TOTAL, total);
    Member_Get(Struct_Of(total), mv::CON, con);
    return Return(f, Div(con, con, Local(200.0)));
}

// player_get_postion_in_map(player = noone): without a player the room's own cell (the
// global Map_position itself); with one a new [column, row]: the room's cell plus the
// screens the player is into the room, floored, and kept inside the world map.
RValue* qvl_Script_player_get_postion_in_map(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_get_postion_in_map", self, other, result, argc, args, 1);
    Local noone(-4.0), pos, cell, px, py, column, row, w, h;
    f.line(1);
    Default(f, 0, noone);
    const RValue& player = f.arg(0);
    f.line(2);
    Global_Get(gv::Map_position, pos);
    f.line(3);
    if (Value_EqualsInt(&player, -4)) return Return(f, pos);
    f.line(4);
    QBObjectBase* who = Instance_Of(f, player);
    Member_Get(who, mv::x, px.v);
    Member_Get(who, mv::y, py.v);
    Element_Get(pos, 0, cell.v);
    Add(column, cell, Div(px, px, Local(kCellWidth)));
    Element_Get(pos, 1, cell.v);
    Add(row, cell, Div(py, py, Local(kCellHeight)));
    // The map's last cell bounds the answer: callers index the map's grid with it.
    const double map = static_cast<double>(game_asset::sprite_spr_world_map);
    Builtin(f, bi::sprite_get_width, &w.v, map);
    Builtin(f, bi::sprite_get_height, &h.v, map);
    Builtin(f, bi::floor, &column.v, column);
    Builtin(f, bi::clamp, &column.v, column, 0.0, LastCell(w.Real()));
    Builtin(f, bi::floor, &row.v, row);
    Builtin(f, bi::clamp, &row.v, row, 0.0, LastCell(h.Real()));
    return NewArray(f, f.result, column, row);
}
