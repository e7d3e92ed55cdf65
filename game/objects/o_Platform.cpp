// o_Platform: a one-way platform. The player stands on it, drops through it with down held and
// jump pressed (its mask switched to the off-mask until the player has left its area) and is
// helped up through it while rising. The autotiler paints a row of platform tiles for it.
#include <cmath>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "objects/o_Platform.h"
#include "player_character.h"

using player_character::Greater;
using player_character::Less;
using player_character::Real;
using player_character::Same;

namespace {

constexpr double kOffMask = game_asset::sprite_spr_mask_off;  // collides with nothing
constexpr double kRecheck = 6;                                // steps between restore checks
constexpr double kOnHit = 12;                                 // the player's on-hit state
constexpr double kDown = 4, kJump = 6;                        // input actions

const int32_t kPlayer = static_cast<int32_t>(obj::parent_Player);

// A number of the first player.
double PlayerReal(const SlotRef& member) {
    Local v;
    Target_Get(kPlayer, member, v);
    return v.Real();
}

bool PlayerMeets(CompiledFrame& f, double x, double y) {
    Local hit;
    Builtin(f, bi::place_meeting, &hit.v, x, y, obj::parent_Player);
    return hit.Truthy();
}

bool Action(CompiledFrame& f, CompiledFunction query, double action) {
    Local out;
    Script(f, query, &out.v, action);
    return out.Truthy();
}

}  // namespace

RValue* Platform_RestoreMask(CompiledFrame& f, RValue* result, double x1, double y1, double x2, double y2,
                             bool precise) {
    Local found, sprite;
    f.line(1);
    Builtin(f, bi::collision_rectangle, &found.v, x1, y1, x2, y2, obj::parent_Player, precise, true);
    if (player_character::IsNoone(found.v)) {
        f.line(2);
        Member_Set(f.self, mv::mask_index, *Member_Get(f.self, mv::sprite_index, sprite));
    } else {
        f.line(3);
        player_character::SetAlarm(f.self, 1, kRecheck);
    }
    return result;
}

// Pre-Create: the presets after the parent's; a room's creation code may override them.
RValue* qvl_Object_o_Platform_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::create_tile, SetBool(b, true));
    return result;
}

// Create: drawn behind the player, a still sprite, its own sprite as mask.
RValue* qvl_Object_o_Platform_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Create_0", self, other, result, argc, args, 0);
    Local sprite;
    f.line(1);
    Member_Set(f.self, mv::depth, Local(-50.0));
    // stuck_check is left to the presets (true from parent_Floor): the moving and water
    // platforms, which inherit this Create, turn it off in theirs.
    Member_Set(f.self, mv::image_speed, Local(0.0));
    Member_Set(f.self, mv::mask_index, *Member_Get(f.self, mv::sprite_index, sprite));
    return result;
}

// Step, while a player exists: the drop-through (standing on it, not while hit, jump pressed
// with down held; the tests stop at the first that fails), then the lift for a player rising
// inside it, pushed up by its own speed again.
RValue* qvl_Object_o_Platform_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local exists, mask;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, obj::parent_Player);
    if (!exists.Truthy()) return result;
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    f.line(2);
    if (PlayerMeets(f, x, y - 1) && !Same(PlayerReal(mv::state), kOnHit) &&
        Action(f, qvl_Script_key_get_pressed, kJump) && Action(f, qvl_Script_key_get_hold, kDown)) {
        f.line(3);
        Target_Set(kPlayer, mv::yspd, Local(0.25));
        Member_Set(me, mv::mask_index, Local(kOffMask));
        player_character::SetAlarm(me, 1, kRecheck);
    }
    f.line(4);
    if (PlayerMeets(f, x, y) && !Same(Real(me, mv::mask_index), kOffMask) &&
        Less(PlayerReal(mv::bbox_bottom), Real(me, mv::bbox_bottom) - 4) &&
        !Greater(PlayerReal(mv::yspd), 0.05)) {
        f.line(5);
        Target_Set(kPlayer, mv::y, Local(PlayerReal(mv::y) - std::abs(PlayerReal(mv::yspd))));
    }
    return result;
}

// Alarm 1: the mask comes back once the platform's area, 16 pixels wide and 8 tall per unit of
// its horizontal scale, holds no player.
RValue* qvl_Object_o_Platform_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Platform_Alarm_1", self, other, result, argc, args, 0);
    const double x = Real(f.self, mv::x), y = Real(f.self, mv::y), scale = Real(f.self, mv::image_xscale);
    return Platform_RestoreMask(f, result, x, y, x + 16 * scale, y + 8 * scale, false);
}

RValue* Platform_ReArmMarker(CompiledFrame& f, RValue* result, double vehicle) {
    QBObjectBase* me = f.self;
    f.line(1);
    if (player_character::Truthy(me, mv::active)) return result;
    const double waited = MemberReal(me, mv::active_check_t) + 1;
    MemberReal_Set(me, mv::active_check_t, waited);
    if (Less(waited, player_character::RoomSpeed() / 2)) return result;
    f.line(2);
    Local meets, yes;
    Builtin(f, bi::place_meeting, &meets.v, MemberReal(me, mv::x), MemberReal(me, mv::y), vehicle);
    if (!meets.Truthy()) Member_Set(me, mv::active, SetBool(yes, true));
    MemberReal_Set(me, mv::active_check_t, 0);
    return result;
}
