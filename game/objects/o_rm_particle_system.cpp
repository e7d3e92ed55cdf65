// o_rm_particle_system: a room's ambient particle source, filling the view for as long as it
// exists. Preset 0 bursts glowing embers (particle id 30) over the whole view at random
// intervals; preset 1 spawns soul particles (o_vfx_soul_particle_A) in the lower two thirds
// of the view. Room creation code picks the preset through particle_system_name.
#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kEmbers = 30;
constexpr double kSoulParticle = game_asset::object_o_vfx_soul_particle_A;

double Real(QBObjectBase* me, const SlotRef& member) {
    Local v;
    Member_Get(me, member, v);
    return v.Real();
}

// RNG := rand(0, 3): the random factor of the next interval.
void NewInterval(CompiledFrame& f) {
    Local rng;
    Script(f, qvl_Script_rand, &rng.v, 0.0, 3.0);
    Member_Set(f.self, mv::RNG, rng);
}

// TIME >= steps x (RNG / TIMESPD) by the runtime's comparison (false when the two sides
// cannot be compared, as with a time-speed factor that is no number).
bool IntervalOver(CompiledFrame& f, double steps) {
    Local time, rng, speed, ratio, threshold;
    Member_Get(f.self, mv::TIME, time);
    Member_Get(f.self, mv::RNG, rng);
    Global_Get(gv::TIMESPD, speed);
    Div(ratio, rng, speed);
    Mul(threshold, Local(steps), ratio);
    if (Value_Kind(&threshold.v) != VALUE_NUMBER) return false;
    return !Value_Less(&time.v, &threshold.v);
}

}  // namespace

// Pre-Create: preset 0 unless the room's code says otherwise.
RValue* qvl_Object_o_rm_particle_system_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_particle_system_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    Member_Set(f.self, mv::particle_system_name, Local(0.0));
    return result;
}

// Create: the preset, the middle particle system, not running yet; alarm 0 starts it next step.
RValue* qvl_Object_o_rm_particle_system_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_particle_system_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, no;
    f.line(1);
    Member_Set(me, mv::p_index, *Member_Get(me, mv::particle_system_name, v));
    f.line(2);
    Script(f, qvl_Script_particles_get_system, &v.v, 0.0);
    Member_Set(me, mv::p_system, v);
    f.line(3);
    Member_Set(me, mv::ON, SetBool(no, false));
    Member_Set(me, mv::TIME, Local(0.0));
    NewInterval(f);
    f.line(4);
    Member_Set(me, mv::xspd_offset, Local(0.0));
    Member_Set(me, mv::yspd_offset, Local(0.0));
    f.line(5);
    MemberElement_Set(me, mv::alarm, 0, Local(1.0));
    return result;
}

// Alarm 0: running; the preset's particle (and for the embers an emitter of its own), logged;
// an unknown preset is logged as an error and the source removes itself.
RValue* qvl_Object_o_rm_particle_system_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_particle_system_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes, index, v, line, undefined;
    f.line(1);
    Member_Set(me, mv::ON, SetBool(yes, true));
    Member_Get(me, mv::p_index, index);
    const bool embers = Value_EqualsInt(&index.v, 0), souls = Value_EqualsInt(&index.v, 1);
    if (embers) {
        f.line(2);
        Script(f, qvl_Script_particles_get_particle, &v.v, kEmbers);
        Member_Set(me, mv::p_particle, v);
        Builtin(f, bi::part_emitter_create, &v.v, *Member_Get(me, mv::p_system, line));
        Member_Set(me, mv::p_emitter, v);
    } else if (souls) {
        f.line(3);
        Member_Set(me, mv::p_particle, Local(kSoulParticle));
    }
    if (embers || souls) {
        f.line(4);
        Builtin(f, bi::string, &line.v, "Initializing particle system index {0}", index);
        Script(f, qvl_Script_log_write, nullptr, line);
        return result;
    }
    f.line(5);
    Builtin(f, bi::string, &line.v, "Error initializing the particle system {0}", index);
    Script(f, qvl_Script_log_error, nullptr, line);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

namespace {

// Preset 1's spawn: particles_set_value(irand(0, 2)) soul particles at whole pixels of the
// view's lower two thirds, each handed the source's speed offsets.
void SpawnSouls(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local cx, cy, amount, count, x, y, made, particle, xo, yo;
    f.line(41);
    Script(f, qvl_Script_camera_get_x, &cx.v);
    Script(f, qvl_Script_camera_get_y, &cy.v);
    f.line(42);
    Script(f, qvl_Script_irand, &amount.v, 0.0, 2.0);
    Script(f, qvl_Script_particles_set_value, &count.v, amount);
    Member_Get(me, mv::p_particle, particle);
    for (int32_t i = 0; i < static_cast<int32_t>(count.Real()); ++i) {
        Script(f, qvl_Script_irand, &x.v, cx, Local(cx.Real() + 384));
        Script(f, qvl_Script_irand, &y.v, Local(cy.Real() + 72), Local(cy.Real() + 216));
        Script(f, qvl_Script_instance_create, &made.v, x, y, particle);
        QBObjectBase* soul = Instance_Of(f, made.v);
        if (soul == nullptr) continue;
        Member_Set(soul, mv::xspd_offset, *Member_Get(me, mv::xspd_offset, xo));
        Member_Set(soul, mv::yspd_offset, *Member_Get(me, mv::yspd_offset, yo));
    }
}

}  // namespace

// Step: waiting, a new interval is drawn each step; running, the steps are counted and the
// preset emits when its interval is over, drawing the next one.
RValue* qvl_Object_o_rm_particle_system_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_particle_system_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local on, index, system, emitter, particle, amount, count, undefined;
    f.line(1);
    Member_Get(me, mv::ON, on);
    if (!on.Truthy()) {
        NewInterval(f);
        return result;
    }
    f.line(2);
    Member_Set(me, mv::TIME, Local(Real(me, mv::TIME) + 1));
    Member_Get(me, mv::p_index, index);
    if (Value_EqualsInt(&index.v, 0)) {
        f.line(3);
        if (!IntervalOver(f, 35)) return result;
        Script(f, qvl_Script_irand, &amount.v, 4.0, 6.0);
        Script(f, qvl_Script_particles_set_value, &count.v, amount);
        Script(f, qvl_Script_particles_emitter_on_screen, nullptr, *Member_Get(me, mv::p_system, system),
               *Member_Get(me, mv::p_emitter, emitter), *Member_Get(me, mv::p_particle, particle), count, undefined);
    } else if (Value_EqualsInt(&index.v, 1)) {
        f.line(4);
        if (!IntervalOver(f, 6)) return result;
        SpawnSouls(f);
    } else {
        return result;
    }
    Member_Set(me, mv::TIME, Local(0.0));
    NewInterval(f);
    return result;
}

// Clean Up: the embers' emitter is destroyed with the source (it would otherwise stay in the
// shared system for the rest of the run, one per source ever made), then the source goes.
RValue* qvl_Object_o_rm_particle_system_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_particle_system_CleanUp_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local system, emitter, undefined;
    f.line(1);
    Builtin(f, bi::variable_struct_get, &emitter.v, -1.0, "p_emitter");  // only the embers have one
    if (!IsUndefined(emitter.v)) {
        Builtin(f, bi::part_emitter_destroy, nullptr, *Member_Get(me, mv::p_system, system), emitter);
        Value_SetUndefined(&emitter.v);
        Member_Set(me, mv::p_emitter, emitter);
    }
    f.line(2);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
