// Small helpers shared by the scenery objects (backgrounds, plants, lights, water, mist):
// the game's random scripts, self-destruction, the colour-map variant of a plant's sprite,
// the sway shader and colours handed to shaders.
#pragma once

#include <string>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "qvl.h"

namespace scenery {

constexpr double kNone = -4;
constexpr double kWhite = 16777215;
constexpr double kSwayShader = 15;
constexpr double kTilemapsPass = 58;  // o_PostProcess_Tilemaps: keeps the room's colour-map row
constexpr double kFloor = 121;        // parent_Floor
constexpr double kLightpoint = 124;   // parent_Lightpoint
constexpr double kPlayer = 127;       // parent_Player
constexpr double kLeafParticle = 13;
constexpr double kForegroundSystem = 1;

// irand(n): a whole number from 0 to n; irand(a, b): from a to b.
inline double IRand(CompiledFrame& f, double n) {
    Local out;
    Script(f, qvl_Script_irand, &out.v, n);
    return out.Real();
}
inline double IRand(CompiledFrame& f, double a, double b) {
    Local out;
    Script(f, qvl_Script_irand, &out.v, a, b);
    return out.Real();
}
inline double Rand(CompiledFrame& f, double a, double b) {
    Local out;
    Script(f, qvl_Script_rand, &out.v, a, b);
    return out.Real();
}
inline double Choose(CompiledFrame& f, double a, double b) {
    Local out;
    Builtin(f, bi::choose, &out.v, a, b);
    return out.Real();
}
inline double Trig(CompiledFrame& f, const SlotRef& fn, double degrees) {
    Local out;
    Builtin(f, fn, &out.v, degrees);
    return out.Real();
}

// The running instance ends (its Destroy event runs).
inline void Del(CompiledFrame& f) {
    Local undefined;
    Value_SetUndefined(&undefined.v);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

// A cut plant hides and counts its die_t down, ending at 0; true while it is so cut.
inline bool CountDownCut(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local die, hidden;
    Member_Get(me, mv::die, die);
    if (!die.Truthy()) return false;
    Value_SetBool(&hidden.v, false);
    Member_Set(me, mv::visible, hidden);
    Local left(MemberReal(me, mv::die_t) - 1), none(0.0);
    Member_Set(me, mv::die_t, left);
    if (!Value_Greater(&left.v, &none.v)) Del(f);
    return true;
}

// The member as set, or false when the instance never set it.
inline bool HasMember(QBObjectBase* o, const SlotRef& var, Local& out) {
    return Object_GetVar(o, var.id, ARRAY_NO_INDEX, &out.v) && !IsUndefined(out.v);
}

// The plant's particle set-up: the foreground system, an emitter of its own and the leaf.
inline void LeafParticles(CompiledFrame& f) {
    Local system, emitter, type;
    Script(f, qvl_Script_particles_get_system, &system.v, kForegroundSystem);
    Member_Set(f.self, mv::part_system, system);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(f.self, mv::part_emitter, emitter);
    Script(f, qvl_Script_particles_get_particle, &type.v, kLeafParticle);
    Member_Set(f.self, mv::part_particle, type);
}
inline void FreeEmitter(CompiledFrame& f) {
    Local system, emitter;
    Member_Get(f.self, mv::part_system, system);
    Member_Get(f.self, mv::part_emitter, emitter);
    Builtin(f, bi::part_emitter_destroy, nullptr, system, emitter);
}

// The sprite named prefix + the colour-map row of the room's tile pass replaces the running
// instance's sprite when both exist; otherwise it keeps its own.
inline void TakeColourMapVariant(CompiledFrame& f, const char* prefix) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, kTilemapsPass);
    if (!exists.Truthy()) return;
    Local row;
    for (WithScope w(f, Local(kTilemapsPass)); w.Next();) {
        Member_Get(f.self, mv::cmap_row_index, row);
        break;
    }
    Local number, text, head, name, sprite;
    Builtin(f, bi::real, &number.v, row);
    Builtin(f, bi::string, &text.v, number);
    Value_SetString(&head.v, prefix);
    Add(name, head, text);
    Builtin(f, bi::asset_get_index, &sprite.v, name);
    if (sprite.Real() > -1) Member_Set(f.self, mv::sprite_index, sprite);
}

// The sway shader selected with its "Time" at the phase.
inline void SwayShader(CompiledFrame& f, double phase) {
    Local uniform;
    Builtin(f, bi::shader_get_uniform, &uniform.v, kSwayShader, "Time");
    Builtin(f, bi::shader_set, nullptr, kSwayShader);
    Builtin(f, bi::shader_set_uniform_f, nullptr, uniform, phase);
}

// A colour's red, green and blue as the three 0-1 reals a shader takes.
inline void ShaderColour(CompiledFrame& f, const RValue& colour, Local& out) {
    constexpr double kScale = 0.00392156862745098;
    Local r, g, b;
    Builtin(f, bi::colour_get_red, &r.v, colour);
    Builtin(f, bi::colour_get_green, &g.v, colour);
    Builtin(f, bi::colour_get_blue, &b.v, colour);
    NewArray(f, &out.v, r.Real() * kScale, g.Real() * kScale, b.Real() * kScale);
}

}  // namespace scenery
