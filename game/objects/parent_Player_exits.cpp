// parent_Player's contact with a room exit (o_tgr_transition): the player starts walking out of
// the room on its own, towards the exit's side, locked, and the exit starts its count-down.
#include <algorithm>

#include "player_character.h"

using player_character::Real;
using player_character::SetReal;

namespace {

constexpr double kExitWalk = 8;
constexpr double kBackdashA = 13, kBackdashB = 14;

}  // namespace

// Collision with o_tgr_transition (other is the exit): once only, from any state but the walk.
RValue* qvl_Object_parent_Player_Collision_o_tgr_transition(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_tgr_transition", self, other, result, argc, args,
                    0);
    QBObjectBase* me = f.self;
    QBObjectBase* exit = f.other;
    Local toLeft, walk, exitId;
    f.line(1);
    const double state = Real(me, mv::state);
    if (player_character::Same(state, kExitWalk)) return result;
    f.line(2);
    // A backdash moves against the facing: the walk keeps its speed, turned round.
    if (player_character::Same(state, kBackdashA) || player_character::Same(state, kBackdashB))
        SetReal(me, mv::xspd, -Real(me, mv::xspd));
    f.line(3);
    Member_Set(me, mv::in_transititon_to_left,
               SetBool(toLeft, player_character::Less(Real(exit, mv::x), Real(me, mv::x))));
    f.line(4);
    Value_SetInt64(&walk.v, static_cast<int64_t>(kExitWalk));
    Member_Set(me, mv::state, walk);
    f.line(5);
    Script(f, qvl_Script_player_set_can_move, nullptr, false);
    f.line(6);
    const double xspd = Real(me, mv::xspd), faster = xspd * 1.25;
    SetReal(me, mv::xspd, std::min(std::max(faster, xspd), Real(me, mv::xspd_max)));
    f.line(7);
    if (!player_character::Truthy(exit, mv::start_transition))
        Script(f, qvl_Script_event_user_exec, nullptr, *Member_Get(exit, mv::id, exitId), 0.0);
    return result;
}
