// o_sparks: the particle part of the demo. Its Create event starts the data file's fountain
// system (ps_fountain: a stream of water drops falling back under gravity and a splash
// burst) and makes a star type of its own; its Step event throws a burst of stars and a
// firework effect every DEMO_BURST_FRAMES frames, at places that move along the sky.
#include "code/compiled_support.h"
#include "code/operators.h"
#include "demo_game.h"

// Create: global.spark_system = part_system_create(ps_fountain);
// global.spark_type = part_type_create(); part_type_shape(t, pt_shape_star);
// part_type_size(t, 0.2, 0.45, -0.004, 0); part_type_speed(t, 1.5, 4.5, -0.04, 0);
// part_type_direction(t, 0, 360, 0, 0); part_type_orientation(t, 0, 360, 4, 0, false);
// part_type_colour3(t, c_yellow, c_orange, c_red); part_type_alpha2(t, 1, 0);
// part_type_life(t, 30, 55); part_type_blend(t, true)
RValue* qvl_Object_o_sparks_Create_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_sparks_Create_0", self, other);
    Local system, type, none;
    f.line(1);
    Builtin(f, g_demoBuiltin_part_system_create, &system, static_cast<double>(DEMO_PARTICLE_FOUNTAIN));
    Global_Set(g_demoGlobal_spark_system, system);
    f.line(2);
    Builtin(f, g_demoBuiltin_part_type_create, &type);
    Global_Set(g_demoGlobal_spark_type, type);
    f.line(3);
    Builtin(f, g_demoBuiltin_part_type_shape, &none, type, 4.0);
    Builtin(f, g_demoBuiltin_part_type_size, &none, type, 0.2, 0.45, -0.004, 0.0);
    Builtin(f, g_demoBuiltin_part_type_speed, &none, type, 1.5, 4.5, -0.04, 0.0);
    Builtin(f, g_demoBuiltin_part_type_direction, &none, type, 0.0, 360.0, 0.0, 0.0);
    Builtin(f, g_demoBuiltin_part_type_orientation, &none, type, 0.0, 360.0, 4.0, 0.0, 0.0);
    Builtin(f, g_demoBuiltin_part_type_colour3, &none, type, double(0x00FFFF), double(0x0080FF),
            double(0x0000FF));
    Builtin(f, g_demoBuiltin_part_type_alpha2, &none, type, 1.0, 0.0);
    Builtin(f, g_demoBuiltin_part_type_life, &none, type, 30.0, 55.0);
    Builtin(f, g_demoBuiltin_part_type_blend, &none, type, 1.0);
    return nullptr;
}

// Step: if (global.frame_count % DEMO_BURST_FRAMES == 1) { var k = frame_count div
// DEMO_BURST_FRAMES; part_particles_create(global.spark_system, 120 + 90 k, 120, global.spark_type, 60);
// effect_create_above(ef_firework, 200 + 90 k, 90, 1, c_aqua) }
RValue* qvl_Object_o_sparks_Step_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_sparks_Step_0", self, other);
    Local count, system, type, none;
    f.line(1);
    Global_Get(g_demoGlobal_frame_count, count);
    const auto frame = static_cast<int64_t>(count.Real());
    if (frame % DEMO_BURST_FRAMES != 1) return nullptr;
    f.line(2);
    const double k = static_cast<double>(frame / DEMO_BURST_FRAMES);
    Global_Get(g_demoGlobal_spark_system, system);
    Global_Get(g_demoGlobal_spark_type, type);
    Builtin(f, g_demoBuiltin_part_particles_create, &none, system, 120.0 + 90.0 * k, 120.0, type, 60.0);
    f.line(3);
    Builtin(f, g_demoBuiltin_effect_create_above, &none, 3.0, 200.0 + 90.0 * k, 90.0, 1.0, double(0xFFFF00));
    return nullptr;
}
