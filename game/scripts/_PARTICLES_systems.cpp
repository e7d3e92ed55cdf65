// Script asset _PARTICLES (the shared part): the main controller's three particle systems by
// band, a particle type of its list by particle id, and the two emitter scripts that point
// a caller's emitter at the screen or at the caller and burst there. Everything that bursts
// particles takes its system and types from here instead of making its own.
#include "objects.h"
#include "qvl.h"

namespace {

constexpr int32_t kLastParticleId = 30;  // the list holds positions 0 to 30
constexpr double kScreenWidth = 384, kScreenHeight = 216;
constexpr double kScreenMargin = 16;  // particles start just off screen too

// The emitter's rectangle over [left, right] x [top, bottom], then a burst of count.
void RegionAndBurst(CompiledFrame& f, double left, double right, double top, double bottom,
                    const RValue& count) {
    Local distribution;
    f.line(1);
    Value_Assign(&distribution.v, &f.arg(4));
    if (IsUndefined(distribution.v)) Value_SetReal(&distribution.v, 0);
    f.line(2);
    Builtin(f, bi::part_emitter_region, nullptr, f.arg(0), f.arg(1), left, right, top, bottom, 0.0,
            distribution);
    f.line(3);
    Builtin(f, bi::part_emitter_burst, nullptr, f.arg(0), f.arg(1), f.arg(2), count);
}

}  // namespace

// particles_get_system(band = 0): -1 the front system P_SYSTEM_FG, 1 the back system
// P_SYSTEM_BG, any other band the middle system P_SYSTEM.
RValue* qvl_Script_particles_get_system(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_get_system", self, other, result, argc, args, 1);
    const RValue& band = f.arg(0);
    const SlotRef* system = &mv::P_SYSTEM;
    f.line(2);
    if (IsUndefined(band))
        system = &mv::P_SYSTEM;
    else if (Value_EqualsInt(&band, -1))
        system = &mv::P_SYSTEM_FG;
    else if (Value_EqualsInt(&band, 1))
        system = &mv::P_SYSTEM_BG;
    Local out;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), *system, out);
    return Return(f, out);
}

// particles_get_particle(id): the type at position id of the main controller's
// particles_list. An id that is no number of 0 to 30 names no type and gives -4, so a
// caller never holds undefined where it expects a type.
RValue* qvl_Script_particles_get_particle(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_get_particle", self, other, result, argc, args, 1);
    const RValue& id = f.arg(0);
    f.line(1);
    const uint32_t kind = Value_Kind(&id);
    const bool number =
        kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    if (!number || Value_AsReal(&id) < 0 || Value_AsReal(&id) > kLastParticleId)
        return Return(f, Local(-4.0));
    Local list;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::particles_list, list);
    return Builtin(f, bi::ds_list_find_value, result, list, id);
}

// particles_emitter_on_screen(system, emitter, type, count, distribution = 0): a burst of
// count (as given: the caller scales it) over the view widened by 16 pixels on each side.
RValue* qvl_Script_particles_emitter_on_screen(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_emitter_on_screen", self, other, result, argc, args, 5);
    Local x, y;
    Script(f, qvl_Script_camera_get_x, &x.v);
    Script(f, qvl_Script_camera_get_y, &y.v);
    const double left = x.Real() - kScreenMargin, top = y.Real() - kScreenMargin;
    RegionAndBurst(f, left, x.Real() + kScreenWidth + kScreenMargin, top,
                   y.Real() + kScreenHeight + kScreenMargin, f.arg(3));
    return result;
}

// particles_emitter_on_self(system, emitter, type, count, distribution = 0): a burst over the
// running instance's bounding box, its count scaled by the particle setting.
RValue* qvl_Script_particles_emitter_on_self(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_emitter_on_self", self, other, result, argc, args, 5);
    Local left, right, top, bottom, count;
    Member_Get(f.self, mv::bbox_left, left);
    Member_Get(f.self, mv::bbox_right, right);
    Member_Get(f.self, mv::bbox_top, top);
    Member_Get(f.self, mv::bbox_bottom, bottom);
    Script(f, qvl_Script_particles_set_value, &count.v, f.arg(3));
    RegionAndBurst(f, left.Real(), right.Real(), top.Real(), bottom.Real(), count);
    return result;
}
