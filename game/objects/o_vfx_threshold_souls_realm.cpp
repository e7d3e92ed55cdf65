// o_vfx_threshold_souls_realm: the passage into the souls realm. After 1.33 seconds it takes
// the player's control away (the player becomes its NPC figure, which falls), while a band of
// white light rises from the bottom of the screen until the screen is white; then it starts
// scripted event 31, which leads on to the souls realm. Without a player or figure to fall
// it says so and goes on: the light still rises and the event still starts.
#include "member_numbers.h"
#include "player.h"
#include "qvl.h"

namespace {

constexpr int kDone = 3, kWaiting = 24, kRising = 27;
constexpr double kWhite = 16777215, kBlack = 0;
constexpr double kNpcState = 10, kNoone = -4;
constexpr double kFigureGravity = 0.2;
constexpr double kNextEvent = 31;
constexpr double kGuiWidth = 384, kGuiBottom = 216;
constexpr double kBlendNormal = 0, kBlendAdd = 1;

double RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real();
}

// The player gives way to its falling figure.
void TakeControl(CompiledFrame& f) {
    Local figure, yes;
    Script(f, qvl_Script_player_set_npc, &figure.v, kNpcState, kNoone, kNoone, SetBool(yes, true));
    QBObjectBase* falling = IsUndefined(figure.v) ? nullptr : Instance_Of(f, figure.v);
    if (falling == nullptr) {
        Script(f, qvl_Script_log_warning, nullptr,
               "o_vfx_threshold_souls_realm: no player nor figure to fall; the light rises all the same.");
        return;
    }
    MemberReal_Set(falling, mv::grav, kFigureGravity);
}

}  // namespace

RValue* qvl_Object_o_vfx_threshold_souls_realm_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_threshold_souls_realm_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::depth, -980);
    player::SetInt(me, mv::state, kWaiting);
    MemberReal_Set(me, mv::gradient_col, kWhite);
    MemberReal_Set(me, mv::gradient_yoff, 0);
    MemberReal_Set(me, mv::base_yoff, 0);
    MemberReal_Set(me, mv::t_gradient, 0);
    return result;
}

RValue* qvl_Object_o_vfx_threshold_souls_realm_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_threshold_souls_realm_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local state;
    f.line(1);
    const double t = MemberReal(me, mv::t_gradient) + 1;
    MemberReal_Set(me, mv::t_gradient, t);
    f.line(2);
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt(&state.v, kWaiting)) {
        if (t <= RoomSpeed() * 1.33) return result;
        f.line(3);
        TakeControl(f);
        player::SetInt(me, mv::state, kRising);
        MemberReal_Set(me, mv::t_gradient, 0);
    } else if (Value_EqualsInt(&state.v, kRising)) {
        f.line(4);
        const double band = MemberReal(me, mv::gradient_yoff) - 8;
        MemberReal_Set(me, mv::gradient_yoff, band);
        if (band < -576) MemberReal_Set(me, mv::base_yoff, MemberReal(me, mv::base_yoff) - 4);
        if (MemberReal(me, mv::base_yoff) < -384) {
            f.line(5);
            Script(f, qvl_Script_event_start, nullptr, kNextEvent);
            player::SetInt(me, mv::state, kDone);
            MemberReal_Set(me, mv::t_gradient, 0);
        }
    }
    return result;
}

// Draw GUI End: the band, dark at its top edge and full light at its bottom, and solid light
// from there to the bottom of the screen, both added onto the picture.
RValue* qvl_Object_o_vfx_threshold_souls_realm_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_threshold_souls_realm_Draw_75", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colour, no;
    f.line(1);
    Member_Get(me, mv::gradient_col, colour);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, colour);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    const double base = kGuiBottom + MemberReal(me, mv::base_yoff);
    f.line(2);
    Builtin(f, bi::draw_rectangle_colour, nullptr, 0.0, base + MemberReal(me, mv::gradient_yoff), kGuiWidth, base,
            kBlack, kBlack, colour, colour, SetBool(no, false));
    f.line(3);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, base, kGuiWidth, kGuiBottom + 1, SetBool(no, false));
    f.line(4);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    return result;
}
