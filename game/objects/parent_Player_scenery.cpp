// parent_Player's contacts with scenery it moves: a hanging lamp that a moving player sets
// swinging (harder while it already swings, never past 12), and a grass tuft that a moving
// player bends, sheds leaves from and rustles once per visit. The player is self, the lamp or
// tuft other.
#include <algorithm>
#include <cmath>

#include "player_character.h"

using player_character::Real;
using player_character::SetReal;
using player_character::Truthy;

namespace {

constexpr double kEpsilon = 0.00001;
constexpr double kLampSwingMax = 12;
constexpr double kLampPush = 8;
// A lamp on a line of this length starts at the full push.
constexpr double kLampLine = 48;
constexpr double kRustleSound = 21;
constexpr double kLeafChance = 0.075;

}  // namespace

// Collision with o_env_break_lamp: only a player moving at 0.5 or more pushes the lamp.
RValue* qvl_Object_parent_Player_Collision_o_env_break_lamp(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_env_break_lamp", self, other, result, argc, args, 0);
    QBObjectBase* lamp = f.other;
    f.line(1);
    if (std::abs(Real(f.self, mv::xspd)) < 0.5 - kEpsilon) return result;
    double amp = Real(lamp, mv::moving_amp);
    if (std::abs(amp) > kEpsilon) {
        f.line(2);
        if (std::abs(amp) < kLampSwingMax - kEpsilon) amp *= 1.25;
    } else {
        f.line(3);
        const double direction = Real(f.self, mv::x) > Real(lamp, mv::x) + kEpsilon ? -1 : 1;
        amp = kLampPush * direction * (Real(lamp, mv::hang_distance) / kLampLine);
    }
    f.line(4);
    SetReal(lamp, mv::moving_amp, std::clamp(amp, -kLampSwingMax, kLampSwingMax));
    return result;
}

// Collision with o_env_Grass: a tuft still standing sways with a moving player, sheds a leaf
// (always while the player falls or jumps through it, now and then when it walks), and
// rustles once until it re-arms itself.
RValue* qvl_Object_parent_Player_Collision_o_env_Grass(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Player_Collision_o_env_Grass", self, other, result, argc, args, 0);
    QBObjectBase* grass = f.other;
    f.line(1);
    if (Truthy(grass, mv::die)) return result;
    f.line(2);
    const double xspd = Real(f.self, mv::xspd), yspd = Real(f.self, mv::yspd);
    const bool falling = std::abs(yspd) > kEpsilon;
    if (std::abs(xspd) <= kEpsilon && !falling) return result;
    f.line(3);
    const double sign = xspd > 0 ? 1 : (xspd < 0 ? -1 : 0);
    SetReal(grass, mv::wave_t, Real(grass, mv::wave_t) + sign * 5);
    f.line(4);
    bool leaf = falling;
    if (!leaf) {
        Local chance;
        Script(f, qvl_Script_rng, &chance.v, kLeafChance);
        leaf = chance.Truthy();
    }
    if (leaf) {
        Local system, emitter, particle, undefined;
        Member_Get(grass, mv::part_system, system);
        Member_Get(grass, mv::part_emitter, emitter);
        Member_Get(grass, mv::part_particle, particle);
        for (WithScope w(f, *Member_Get(grass, mv::id, undefined)); w.Next();) {
            Local none;
            Script(f, qvl_Script_particles_emitter_on_self, nullptr, system, emitter, particle, 1.0, none);
        }
    }
    f.line(5);
    if (!Truthy(grass, mv::can_sound)) return result;
    Local pitch;
    Script(f, qvl_Script_rand, &pitch.v, -0.1, 0.1);
    Script(f, qvl_Script_sfx_play, nullptr, kRustleSound, 0.5, 1 + pitch.Real());
    Local no;
    Member_Set(grass, mv::can_sound, SetBool(no, false));
    return result;
}
