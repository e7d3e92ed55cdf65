// o_evn_Mist: a horizontal band of mist across the whole room width, drifting sideways without
// end and added onto the picture: in the foreground by default, or as a fainter background
// band drifting the other way when a room's creation code says so. It drifts only as it draws.
#include <cmath>

#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kBandSprite = 85;

// A band without a width has nothing to repeat: it draws nothing, said once per run.
bool warnedNoWidth = false;

}  // namespace

RValue* qvl_Object_o_evn_Mist_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_evn_Mist_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::is_foreground, SetBool(b, true));
    MemberReal_Set(f.self, mv::spd, 0.33);
    MemberReal_Set(f.self, mv::mist_alpha, 0.33);
    return result;
}

RValue* qvl_Object_o_evn_Mist_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_evn_Mist_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    MemberReal_Set(f.self, mv::depth, player_character::Truthy(f.self, mv::is_foreground) ? -450 : 50);
    return result;
}

// Draw: the band's position wraps within one width of 0 (the remainder keeps the sign of the
// drift), and copies from one width left of it to past the room's right edge fill the room.
RValue* qvl_Object_o_evn_Mist_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_evn_Mist_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double w = MemberReal(me, mv::sprite_width);
    if (player_character::Same(w, 0)) {
        if (!warnedNoWidth) {
            warnedNoWidth = true;
            Script(f, qvl_Script_log_error, nullptr, "o_evn_Mist: a mist band without a sprite width draws nothing");
        }
        return result;
    }
    f.line(2);
    const double x = std::fmod(MemberReal(me, mv::x) + MemberReal(me, mv::spd), w);
    MemberReal_Set(me, mv::x, x);
    f.line(3);
    Builtin(f, bi::draw_set_alpha, nullptr, MemberReal(me, mv::mist_alpha));
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    f.line(4);
    Local roomW;
    BuiltinGlobal_Get(mv::room_width, roomW.v);
    const double n = roomW.Real() / w + 1;
    const double y = MemberReal(me, mv::y);
    f.line(5);
    for (double i = -1; i < n; ++i) Builtin(f, bi::draw_sprite, nullptr, kBandSprite, 0.0, x + i * w, y);
    f.line(6);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    return result;
}
