// parent_Player's contacts with the triggers that act on the world rather than on the
// player: the camera-zone switches, which apply the zone of the side the player stands on
// every step of overlap, and the event trigger, which starts its scripted event once per
// arming. The player is self, the trigger other.
#include "objects.h"
#include "player_character.h"

using player_character::Less;
using player_character::Real;

namespace {

// A vertical switch's border lies this far above its origin.
constexpr double kVerticalBorder = 8;
constexpr double kRearmSeconds = 0.75;

// Runs the switch's User Event (0: the first side, 1: the second) when that side names a
// zone, then hands the switch's speed to the camera; a side of -1 does neither.
void FireSide(CompiledFrame& f, bool first, const SlotRef& firstId, const SlotRef& secondId) {
    QBObjectBase* trigger = f.other;
    Local id, speed;
    const double zone = Real(trigger, first ? firstId : secondId);
    if (!player_character::Greater(zone, -1)) return;
    Script(f, qvl_Script_event_user_exec, nullptr, *Member_Get(trigger, mv::id, id), first ? 0.0 : 1.0);
    f.line(2);
    Target_Set(static_cast<int32_t>(obj::o_Controller_camera), mv::transition_spd,
               *Member_Get(trigger, mv::transition_speed, speed));
}

}  // namespace

// Collision with o_tgr_rmchange_hor: the left zone while the player's x is left of the
// switch's (strictly: a player on the switch's x is on its right), else the right zone.
RValue* qvl_Object_parent_Player_Collision_o_tgr_rmchange_hor(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_tgr_rmchange_hor", self, other, result, argc, args,
                    0);
    f.line(1);
    const bool left = Less(Real(f.self, mv::x), Real(f.other, mv::x));
    FireSide(f, left, mv::camera_id_left, mv::camera_id_right);
    return result;
}

// Collision with o_tgr_rmchange_ver: the upper zone while the player's y is above the
// border 8 pixels above the switch's y, else the lower zone.
RValue* qvl_Object_parent_Player_Collision_o_tgr_rmchange_ver(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_tgr_rmchange_ver", self, other, result, argc, args,
                    0);
    f.line(1);
    const bool top = Less(Real(f.self, mv::y), Real(f.other, mv::y) - kVerticalBorder);
    FireSide(f, top, mv::camera_id_top, mv::camera_id_bottom);
    return result;
}

// Collision with o_tgr_event: an armed trigger starts its event, marks its flag when it has
// one, and then either cools down (a re-arming trigger) or goes.
RValue* qvl_Object_parent_Player_Collision_o_tgr_event(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_tgr_event", self, other, result, argc, args, 0);
    QBObjectBase* trigger = f.other;
    Local event, data, act, flag, id, undefined;
    f.line(1);
    if (player_character::Greater(Real(trigger, mv::deactivate_t), 0)) return result;
    f.line(2);
    Member_Get(trigger, mv::event_id, event);
    Member_Get(trigger, mv::tgr_data, data);
    Script(f, qvl_Script_event_start, nullptr, event, data);
    f.line(3);
    Member_Get(trigger, mv::flag_id, flag);
    if (Value_NotEqualsInt(&flag.v, -1))
        Script(f, qvl_Script_flag_set, nullptr, *Member_Get(trigger, mv::act_id, act), flag, true);
    f.line(4);
    if (player_character::Truthy(trigger, mv::respawn_trigger))
        player_character::SetReal(trigger, mv::deactivate_t, player_character::RoomSpeed() * kRearmSeconds);
    else
        Script(f, qvl_Script_del, nullptr, *Member_Get(trigger, mv::id, id), undefined);
    return result;
}
