// o_GUI_menu_pause: the pause menu, at its least: the page it shows, its map cursor and the
// cursor's target (the current room's map cell), and its closing on "start" or "cancel",
// which gives the player back its control. Its pages, their drawing, the map page's
// preparation (user events 5 and 7) and the pausing of the room are not built.
#include "player_actions.h"

namespace {

constexpr double kDefaultPage = 0;

}  // namespace

RValue* qvl_Object_o_GUI_menu_pause_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Create_0", self, other, result, argc, args, 0);
    Local cell, column, row, target, cursor;
    f.line(1);
    Member_Set(f.self, mv::MENU_LABEL, Local(kDefaultPage));
    Global_Get(gv::Map_position, cell);
    Element_Get(cell, 0, column);
    Element_Get(cell, 1, row);
    NewArray(f, &target.v, column, row);
    Member_Set(f.self, mv::MENU_MAP_TO_POSITION, target);
    NewArray(f, &cursor.v, column, row, 0.0);
    Member_Set(f.self, mv::MENU_SELECTOR_POSITION, cursor);
    return result;
}

// The key that opened the menu was pressed in the step that made it; the Step runs from the
// next one, so that press never closes it at once.
RValue* qvl_Object_o_GUI_menu_pause_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    if (!player::ActionPressed(f, player::kActionStart) && !player::ActionPressed(f, player::kActionCancel))
        return result;
    f.line(2);
    Script(f, qvl_Script_player_set_can_move, nullptr, true);
    Builtin(f, bi::instance_destroy, nullptr);
    return result;
}
