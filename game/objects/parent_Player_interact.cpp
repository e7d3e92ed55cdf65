// parent_Player, its contact with an interactable: standing on the ground, free, outside a
// cutscene, a press of "action" uses the touched object (its user event 0, with the player as
// other). Touching two available objects uses both with one press unless the first one's
// interaction has already locked the player or opened a box.
#include "player_character.h"

using player_character::Real;
using player_character::Truthy;

namespace {

constexpr double kPlayerLocked = 2;
constexpr double kActionInput = 8;  // "action"
constexpr int64_t kStateStill = 11;

}  // namespace

RValue* qvl_Object_parent_Player_Collision_parent_Interactive(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_parent_Interactive", self, other, result, argc, args,
                    0);
    QBObjectBase* me = f.self;
    QBObjectBase* used = f.other;
    Local pressed, cutscene, still, usedId;
    f.line(1);
    if (player_character::Same(Real(me, mv::main_state), kPlayerLocked)) return result;
    f.line(2);
    if (!player_character::Same(Real(me, mv::yspd), 0)) return result;
    f.line(3);
    Script(f, qvl_Script_key_get_pressed, &pressed.v, kActionInput);
    if (!pressed.Truthy()) return result;
    f.line(4);
    Script(f, qvl_Script_room_get_in_cutscene, &cutscene.v);
    if (cutscene.Truthy()) return result;
    f.line(5);
    if (Truthy(used, mv::is_interact) || !Truthy(used, mv::can_interact)) return result;
    f.line(6);
    Value_SetInt64(&still.v, kStateStill);
    Member_Set(me, mv::state, still);
    Script(f, qvl_Script_event_user_exec, nullptr, *Member_Get(used, mv::id, usedId), 0.0);
    return result;
}
