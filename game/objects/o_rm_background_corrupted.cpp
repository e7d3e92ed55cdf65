// o_rm_background_corrupted: the room background of corrupted areas. A picture stretched
// over the whole room runs through a tearing shader driven by the game time, a dark blue
// cover lies over it (invisible until a scripted event raises its opacity), and the
// post-process overlay's glitch is kicked in random bursts every 1.5 to 5 seconds.
#include "scenery.h"

namespace {

constexpr double kShader = 20;          // sh_corrupted_background
constexpr double kPicture = 210;        // the background picture
constexpr double kCover = 30;           // the white fill, tinted
constexpr double kNightBlue = 1967879;  // red 7, green 7, blue 30
// The shader works in the GUI's base resolution whatever the room or window size.
constexpr double kBaseWidth = 384, kBaseHeight = 216;

}  // namespace

RValue* qvl_Object_o_rm_background_corrupted_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_background_corrupted_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local uniform;
    f.line(1);
    MemberReal_Set(me, mv::shader, kShader);
    Builtin(f, bi::shader_get_uniform, &uniform.v, kShader, "uResolution");
    Member_Set(me, mv::uRes, uniform);
    Builtin(f, bi::shader_get_uniform, &uniform.v, kShader, "uGlobalTime");
    Member_Set(me, mv::uTime, uniform);
    MemberReal_Set(me, mv::alpha_cover, 0);
    MemberReal_Set(me, mv::t_glitch, 0);
    f.line(2);
    MemberReal_Set(me, mv::depth, 99);
    return result;
}

// Begin Step: the next glitch burst when its countdown runs out (the first one at once).
RValue* qvl_Object_o_rm_background_corrupted_Step_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_background_corrupted_Step_1", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local left, zero(0.0), speed;
    f.line(1);
    left = MemberReal(me, mv::t_glitch) - 1;
    Member_Set(me, mv::t_glitch, left);
    f.line(2);
    if (!Value_LessEqual(&left.v, &zero.v)) return result;
    Script(f, qvl_Script_shaders_glitch_set_intensity, nullptr, scenery::Rand(f, 0.1, 1.25));
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    MemberReal_Set(me, mv::t_glitch, speed.Real() * scenery::Rand(f, 1.5, 5));
    return result;
}

RValue* qvl_Object_o_rm_background_corrupted_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_background_corrupted_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local shader, uniform, now, roomW, roomH;
    f.line(1);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    Member_Get(me, mv::shader, shader);
    Builtin(f, bi::shader_set, nullptr, shader);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::uRes, uniform), kBaseWidth,
            kBaseHeight);
    BuiltinGlobal_Get(mv::current_time, now.v);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::uTime, uniform), now.Real() / 750);
    f.line(3);
    BuiltinGlobal_Get(mv::room_width, roomW.v);
    BuiltinGlobal_Get(mv::room_height, roomH.v);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kPicture, 0.0, 0.0, 0.0, roomW, roomH);
    f.line(4);
    Builtin(f, bi::shader_reset, nullptr);
    f.line(5);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kCover, 0.0, 0.0, 0.0, roomW, roomH, kNightBlue,
            MemberReal(me, mv::alpha_cover));
    return result;
}
