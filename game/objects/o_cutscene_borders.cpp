// o_cutscene_borders: the letterbox bars of a cutscene. While they exist the HUD is hidden and
// the player held; they grow to size_max, and once sent out (is_out) they shrink away, free
// the player unless a text box still needs it held, bring the HUD back if asked and go.
// cutscene_set_borders makes and steers them.
#include "game_assets.h"
#include "objects.h"
#include "player_character.h"
#include "qvl.h"

using player_character::Real;
using player_character::RoomSpeed;

namespace {

constexpr double kGrow = 0.5, kShrink = 0.35;
constexpr double kBarColour = 1967879;  // 0x1E0707: near black with a blue tint
constexpr double kGuiWidth = 384, kGuiHeight = 216;

}  // namespace

// Create: no height yet, growing to 14, the HUD hidden, in front of the other GUI boxes.
RValue* qvl_Object_o_cutscene_borders_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_borders_Create_0", self, other, result, argc, args, 0);
    Local no, yes, hidden;
    f.line(1);
    Member_Set(f.self, mv::size_act, Local(0.0));
    Member_Set(f.self, mv::size_max, Local(14.0));
    Member_Set(f.self, mv::is_out, SetBool(no, false));
    Member_Set(f.self, mv::show_hud_at_end, SetBool(yes, true));
    Member_Set(f.self, mv::varcheck_t, Local(RoomSpeed() / 2));
    f.line(2);
    Member_Set(f.self, mv::depth, Local(-1001.0));
    f.line(3);
    Script(f, qvl_Script_HUD_set_visible, nullptr, SetBool(hidden, false));
    return result;
}

// Step: the bars move; every half second and a step (a check step) the player is held while
// they come in, and once they have gone out the player and the HUD are handed back.
RValue* qvl_Object_o_cutscene_borders_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_borders_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local flag, boxes, undefined;
    const bool out = player_character::Truthy(me, mv::is_out);
    f.line(1);
    double size = Real(me, mv::size_act) + (out ? -kShrink : kGrow);
    f.line(2);
    const double half = RoomSpeed() / 2;
    const double countdown = Real(me, mv::varcheck_t);
    const double next = player_character::Greater(countdown, 0) ? countdown - 1 : half;
    Member_Set(me, mv::varcheck_t, Local(next));
    const bool check = player_character::Same(next, half);
    if (!out) {
        f.line(3);
        const double top = Real(me, mv::size_max);
        size = size < 0 ? 0 : (size > top ? top : size);
        Member_Set(me, mv::size_act, Local(size));
        if (check) Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(flag, false));
        return result;
    }
    f.line(4);
    Member_Set(me, mv::size_act, Local(size));
    if (!check || player_character::Greater(size, 0)) return result;
    // A dialogue or intro box still running keeps the player held: the box frees it on closing.
    Script(f, qvl_Script_instance_any_exists, &boxes.v, static_cast<double>(game_asset::object_o_textbox),
           static_cast<double>(game_asset::object_o_textbox_intro));
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(flag, !boxes.Truthy()));
    Script(f, qvl_Script_HUD_set_visible, nullptr, *Member_Get(me, mv::show_hud_at_end, flag));
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

// Draw GUI: the top and bottom bars at their current height across the whole GUI.
RValue* qvl_Object_o_cutscene_borders_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_cutscene_borders_Draw_64", self, other, result, argc, args, 0);
    Local undefined;
    const double size = Real(f.self, mv::size_act);
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr, undefined);
    Builtin(f, bi::draw_set_colour, nullptr, kBarColour);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, kGuiWidth, size, false);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, kGuiHeight, kGuiWidth, kGuiHeight - size, false);
    return result;
}
