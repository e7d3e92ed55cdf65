// parent_Transitions: the base of the transition screens that room_goto_ext makes. It holds
// the target room, the player's position, facing and jump, and the camera zone; its Alarm 0
// changes the room while the screen is covered and places the player, its Alarm 1 applies the
// camera zone two steps later in the new room. The screens are persistent, so both run on.
#include "objects.h"
#include "objects/o_rm_camera_view.h"
#include "player_character.h"

using player_character::Truthy;

namespace {

constexpr double kStanding = 3;   // the player's state after a placement
constexpr double kJumpingIn = 9;  // the transition figure's jump
constexpr double kCovering = 27;  // the screen's first phase
constexpr double kUncovering = 28;
constexpr double kJumpSound = 45;

void SetInteger(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

// The player at (xx, yy) in state 3: the first existing one, else a new one.
QBObjectBase* PlacePlayer(CompiledFrame& f, const RValue& xx, const RValue& yy) {
    Local exists, player;
    Builtin(f, bi::instance_exists, &exists.v, obj::parent_Player);
    if (exists.Truthy()) {
        Builtin(f, bi::instance_find, &player.v, obj::parent_Player, 0.0);
        QBObjectBase* p = Instance_Of(f, player);
        Member_Set(p, mv::x, xx);
        Member_Set(p, mv::y, yy);
        SetInteger(p, mv::state, kStanding);
        return p;
    }
    Builtin(f, bi::instance_create_depth, &player.v, xx, yy, -10.0, obj::o_Player_Rora);
    QBObjectBase* p = Instance_Of(f, player);
    SetInteger(p, mv::state, kStanding);
    return p;
}

// The placed player gives way to the figure that jumps into the room, facing as handed over.
void JumpIn(CompiledFrame& f, QBObjectBase* player, const RValue& xx, const RValue& yy) {
    Local id, figure;
    Builtin(f, bi::instance_destroy, nullptr, *Member_Get(player, mv::id, id));
    Builtin(f, bi::instance_create_depth, &figure.v, xx, yy, -10.0, obj::o_Player_transitions);
    QBObjectBase* p = Instance_Of(f, figure);
    SetInteger(p, mv::state, kJumpingIn);
    Member_Set(p, mv::yspd, Local(-4.0));
    Member_Set(p, mv::xspd, Local(1.5));
    Member_Set(p, mv::image_xscale, Local(Truthy(f.self, mv::PLAYER_LEFT) ? -1.0 : 1.0));
    Script(f, qvl_Script_sfx_play, nullptr, kJumpSound);
}

}  // namespace

// Create: in front of everything, no target yet, the dark fill at the default speed, the
// player facing left without a jump, covering.
RValue* qvl_Object_parent_Transitions_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Transitions_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes, no;
    f.line(1);
    Member_Set(me, mv::depth, Local(-1100.0));
    Member_Set(me, mv::XX, Local(-1.0));
    Member_Set(me, mv::YY, Local(-1.0));
    Member_Set(me, mv::GOTO, Local(-4.0));
    Member_Set(me, mv::RATIO, Local(0.05));
    Member_Set(me, mv::COLOR, Local(1967879.0));
    Member_Set(me, mv::PLAYER_LEFT, SetBool(yes, true));
    Member_Set(me, mv::PLAYER_JUMP, SetBool(no, false));
    SetInteger(me, mv::state, kCovering);
    return result;
}

// Alarm 0, covered: the room change, the player's placement with a position (and its jump
// when asked), then the camera zone in two steps and the uncovering.
RValue* qvl_Object_parent_Transitions_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Transitions_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local target, xx, yy;
    f.line(1);
    Member_Get(me, mv::GOTO, target);
    if (!Value_EqualsInt(&target.v, -1)) Builtin(f, bi::room_goto, nullptr, target);
    f.line(2);
    Member_Get(me, mv::XX, xx);
    Member_Get(me, mv::YY, yy);
    if (!Value_EqualsInt(&xx.v, -1) && !Value_EqualsInt(&yy.v, -1)) {
        QBObjectBase* player = PlacePlayer(f, xx, yy);
        f.line(3);
        if (Truthy(me, mv::PLAYER_JUMP)) JumpIn(f, player, xx, yy);
    }
    f.line(4);
    player_character::SetAlarm(me, 1, 2);
    SetInteger(me, mv::state, kUncovering);
    return result;
}

// Alarm 1, in the new room: the camera zone numbered CAMERA, or with an arrival position
// the zone that holds it when CAMERA's does not.
RValue* qvl_Object_parent_Transitions_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Transitions_Alarm_1", self, other, result, argc, args, 0);
    Local camera, xx, yy;
    f.line(1);
    Member_Get(f.self, mv::CAMERA, camera);
    Member_Get(f.self, mv::XX, xx);
    Member_Get(f.self, mv::YY, yy);
    if (!Value_EqualsInt(&xx.v, -1) && !Value_EqualsInt(&yy.v, -1))
        camera = CameraZone_ForArrival(f, camera.Real(), xx.Real(), yy.Real());
    CameraZone_Apply(f, camera);
    return result;
}
