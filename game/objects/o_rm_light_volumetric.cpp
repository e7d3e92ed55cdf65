// o_rm_light_volumetric: a shaft of light falling from where it is placed, a trapezoid bright
// in its colour at the top and fading to nothing at the bottom and the sides, breathing slowly
// in width and opacity, with dust motes rising from its foot. Its corners are fixed at
// creation; the darkness layer reads them (with its breath and colour) to light its band in a
// dark room, whatever the shaft's own opacity. The mote type is the shaft's own and goes with
// it, so room visits do not pile up particle types.
#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kBlendNormal = 0, kBlendAdd = 1;
constexpr double kDustMote = 242;  // the dust-mote sprite
constexpr double kMiddleBand = 2;
constexpr double kOrange = 33023, kPaleYellow = 8454143, kRed = 255;
constexpr double kRectangle = 0, kLinear = 0;

// The numbers of an array member of the shaft.
double At(QBObjectBase* me, const SlotRef& var, int32_t i) {
    Local array, element;
    Member_Get(me, var, array);
    Element_Get(array, i, element);
    return element.Real();
}

}  // namespace

RValue* qvl_Object_o_rm_light_volumetric_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_light_volumetric_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colour, yes;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(me, mv::top_width, 16);
    MemberReal_Set(me, mv::bottom_width, 48);
    Value_SetInt64(&colour.v, 4278234367LL);  // red 255, green 172, blue 0
    Member_Set(me, mv::light_color, colour);
    MemberReal_Set(me, mv::light_length, 216);
    MemberReal_Set(me, mv::alpha, 0.25);
    MemberReal_Set(me, mv::bottom_xoff, 0);
    Member_Set(me, mv::is_foreground, SetBool(yes, true));
    return result;
}

RValue* qvl_Object_o_rm_light_volumetric_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_light_volumetric_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local xs, ys, colours, colour, system, type, emitter;
    f.line(1);
    MemberReal_Set(me, mv::depth, player_character::Truthy(me, mv::is_foreground) ? -500 : -1);
    f.line(2);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    const double top = MemberReal(me, mv::top_width) / 2, bottom = MemberReal(me, mv::bottom_width) / 2;
    const double slant = MemberReal(me, mv::bottom_xoff), length = MemberReal(me, mv::light_length);
    NewArray(f, &xs.v, x - top, x + top, x - bottom + slant, x + bottom + slant);
    Member_Set(me, mv::xx, xs);
    f.line(3);
    NewArray(f, &ys.v, y, y, y + length, y + length);
    Member_Set(me, mv::qb, ys);
    f.line(4);
    NewArray(f, &colours.v, *Member_Get(me, mv::light_color, colour), 0.0);
    Member_Set(me, mv::color, colours);
    f.line(5);
    MemberReal_Set(me, mv::alpha_offset, 0);
    f.line(6);
    Local phase;
    Script(f, qvl_Script_rand, &phase.v, 360.0);
    Member_Set(me, mv::alpha_t, phase);
    f.line(7);
    Script(f, qvl_Script_particles_get_system, &system.v, kMiddleBand);
    Member_Set(me, mv::light_ps, system);
    f.line(8);
    Builtin(f, bi::part_type_create, &type.v);
    Member_Set(me, mv::light_p, type);
    Builtin(f, bi::part_type_sprite, nullptr, type, kDustMote, false, false, true);
    Builtin(f, bi::part_type_size, nullptr, type, 0.16, 0.5, 0.0, 0.0);
    Builtin(f, bi::part_type_color3, nullptr, type, kOrange, kPaleYellow, kRed);
    Builtin(f, bi::part_type_alpha3, nullptr, type, 0.0, 0.75, 0.0);
    Builtin(f, bi::part_type_speed, nullptr, type, 0.05, 0.25, 0.0025, 0.0);
    Builtin(f, bi::part_type_direction, nullptr, type, 70.0, 110.0, 0.0, 0.1);
    Builtin(f, bi::part_type_orientation, nullptr, type, 0.0, 359.0, 0.33, 0.0, true);
    Builtin(f, bi::part_type_blend, nullptr, type, true);
    Builtin(f, bi::part_type_life, nullptr, type, 75.0, 120.0);
    f.line(9);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(me, mv::light_e, emitter);
    f.line(10);
    player_character::SetAlarm(me, 0, 1);
    return result;
}

// Alarm 0: two motes (scaled by the particle setting) from a strip 4 pixels high along the
// shaft's foot, then again in a quarter to three quarters of a second.
RValue* qvl_Object_o_rm_light_volumetric_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_light_volumetric_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local system, emitter, type;
    Member_Get(me, mv::light_ps, system);
    Member_Get(me, mv::light_e, emitter);
    f.line(1);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, At(me, mv::xx, 2), At(me, mv::xx, 3),
            At(me, mv::qb, 2), At(me, mv::qb, 3) + 4, kRectangle, kLinear);
    f.line(2);
    Local count;
    Script(f, qvl_Script_particles_set_value, &count.v, 2.0);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, *Member_Get(me, mv::light_p, type), count);
    f.line(3);
    player_character::SetAlarm(me, 0, player_character::RoomSpeed() * scenery::Rand(f, 0.25, 0.75));
    return result;
}

// Step: one breath every 360 steps.
RValue* qvl_Object_o_rm_light_volumetric_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_light_volumetric_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double t = MemberReal(me, mv::alpha_t) + 1;
    MemberReal_Set(me, mv::alpha_t, t);
    f.line(2);
    MemberReal_Set(me, mv::alpha_offset, 0.3 * scenery::Trig(f, bi::dsin, t));
    return result;
}

// Draw (only while alpha > 0): the trapezoid added onto the scene, its edges widened by the
// breath on each side and its foot moved down by it, its opacity swinging by a third of it.
RValue* qvl_Object_o_rm_light_volumetric_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_light_volumetric_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double alpha = MemberReal(me, mv::alpha);
    if (!player_character::Greater(alpha, 0)) return result;
    f.line(1);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    f.line(2);
    const double breath = MemberReal(me, mv::alpha_offset);
    const double o = 8 * breath;
    f.line(3);
    Local corners[4], colours, top, bottom;
    NewArray(f, &corners[0].v, At(me, mv::xx, 0) - o, At(me, mv::qb, 0));
    NewArray(f, &corners[1].v, At(me, mv::xx, 1) + o, At(me, mv::qb, 1));
    NewArray(f, &corners[2].v, At(me, mv::xx, 2) - o, At(me, mv::qb, 2) + o);
    NewArray(f, &corners[3].v, At(me, mv::xx, 3) + o, At(me, mv::qb, 3) + o);
    Member_Get(me, mv::color, colours);
    Element_Get(colours, 0, top);
    Element_Get(colours, 1, bottom);
    Script(f, qvl_Script_draw_vol_light, nullptr, corners[0], corners[1], corners[2], corners[3], top, bottom,
           alpha + breath / 3);
    f.line(4);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    return result;
}

// Clean Up: the emitter, then the mote type. Motes still out vanish with their type; a shaft
// normally ends with its room, whose end clears every mote anyway.
RValue* qvl_Object_o_rm_light_volumetric_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_light_volumetric_CleanUp_0", self, other, result, argc, args, 0);
    Local system, emitter, type;
    f.line(1);
    Builtin(f, bi::part_emitter_destroy, nullptr, *Member_Get(f.self, mv::light_ps, system),
            *Member_Get(f.self, mv::light_e, emitter));
    f.line(2);
    Builtin(f, bi::part_type_destroy, nullptr, *Member_Get(f.self, mv::light_p, type));
    return result;
}
