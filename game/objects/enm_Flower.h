// What the two rooted flower enemies share: their set-up, the states they go through (asleep,
// opening, idle, winding up, recovering) and the charge glow under the sprite. They differ in
// where their vines come up, which each object's own strike decides.
#pragma once

#include "game_assets.h"
#include "objects/enemy_support.h"

namespace flower {

using namespace enemy;

constexpr int64_t kAsleep = 24, kOpening = 23, kIdle = 3, kAttack = 25, kRecover = 26;

struct Kind {
    double enemy_id;
    double hp, atk, atk_ratio;
    bool has_light;      // Flower_00 pulses a light the illumination controller draws
    double glow_colour;  // of the charge glow
};

inline double FullCharge() { return RoomSpeed() * 0.66; }

inline double PlayerDistance(CompiledFrame& f) {
    Local d, undefined;
    Script(f, qvl_Script_enemy_get_player_distance, &d.v, undefined);
    return d.Real();
}

// The Create's common part, after enemy_init: closed, asleep, facing the player's side (a
// player level with it counts as on the right, so the flower keeps its width).
inline void SetUp(CompiledFrame& f, const Kind& k) {
    QBObjectBase* me = f.self;
    SetReal(me, mv::image_index, 0);
    SetReal(me, mv::image_speed, 0);
    QBObjectBase* player = FindPlayer(f);
    SetReal(me, mv::image_xscale, player != nullptr ? SideOf(Real(player, mv::x) - Real(me, mv::x)) : 1);
    SetState(me, kAsleep);
    if (k.has_light) {
        SetReal(me, mv::light_t, 0);
        SetReal(me, mv::light_mult, 0);
    }
    SetData(me, mv::HP, Local(k.hp));
    SetData(me, mv::HP_MAX, Local(k.hp));
    SetData(me, mv::TYPE, Local("EARTH"));
    SetData(me, mv::ATK, Local(k.atk));
    SetReal(me, mv::view_ratio, 128);
    SetReal(me, mv::atk_ratio, k.atk_ratio);
    SetReal(me, mv::atk_charge_time, 0);
}

// The states before and after the strike. Returns true in the step the strike is due.
inline bool StepStates(CompiledFrame& f, const Kind& k) {
    QBObjectBase* me = f.self;
    const double state = State(me);
    const double full = FullCharge();
    if (Same(state, kAsleep)) {
        f.line(3);
        SetReal(me, mv::image_index, 0);
        if (Same(Real(me, mv::var_check_time), 0) && !Greater(PlayerDistance(f), Real(me, mv::view_ratio)))
            SetState(me, kOpening);
        return false;
    }
    if (Same(state, kOpening)) {
        f.line(4);
        const double n = Real(me, mv::image_index) + 0.1;
        SetReal(me, mv::image_index, Less(n, 5) ? n : 5);
        if (k.has_light) SetReal(me, mv::light_mult, Real(me, mv::image_index) / 5);
        const double c = Real(me, mv::atk_charge_time) + 1;
        SetReal(me, mv::atk_charge_time, Less(c, full) ? c : full);
        if (Same(Real(me, mv::image_index), 5) && Same(Real(me, mv::atk_charge_time), full)) SetState(me, kIdle);
        return false;
    }
    if (Same(state, kAttack)) {
        f.line(6);
        const double n = Real(me, mv::image_index) + 0.1;
        SetReal(me, mv::image_index, Less(n, 14) ? n : 14);
        if (!Same(Real(me, mv::image_index), 14)) return false;
        const double c = Real(me, mv::atk_charge_time) - 1;
        SetReal(me, mv::atk_charge_time, c);
        return !Greater(c, 0);
    }
    if (Same(state, kRecover)) {
        f.line(7);
        const double n = Real(me, mv::image_index) + 0.15;
        SetReal(me, mv::image_index, Less(n, 20) ? n : 20);
        const double c = Real(me, mv::atk_charge_time) + 0.25;
        SetReal(me, mv::atk_charge_time, c);
        if (Same(Real(me, mv::image_index), 20) && !Less(c, full)) {
            SetState(me, kIdle);
            SetReal(me, mv::atk_charge_time, full);
        }
        return false;
    }
    f.line(5);  // open and idle (any other state)
    player_character::LoopFrames(f, 5, 10, 0.05);
    if (k.has_light) {
        Local c, m;
        const double t = Real(me, mv::light_t) + 0.25;
        SetReal(me, mv::light_t, t);
        Builtin(f, bi::dcos, &c.v, t);
        Builtin(f, bi::clamp, &m.v, c, 0.125, 1.0);
        Member_Set(me, mv::light_mult, m);
    }
    if (Same(Real(me, mv::atk_check_time), 0) && !Greater(PlayerDistance(f), Real(me, mv::atk_ratio)))
        SetState(me, kAttack);
    return false;
}

// The charge glow: a disc 33 pixels above the origin that grows with the charge, drawn
// additively under the sprite.
inline void DrawGlow(CompiledFrame& f, double alpha, double colour) {
    QBObjectBase* me = f.self;
    if (Same(State(me), kAsleep)) return;
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    Builtin(f, bi::draw_circle_colour, nullptr, Local(Real(me, mv::x)), Local(Real(me, mv::y) - 33),
            Local(12 * Real(me, mv::atk_charge_time) / FullCharge()), colour, 0.0, false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
}

// A vine at (x, y), behind the flower.
inline void MakeVine(CompiledFrame& f, double x, double y) {
    Builtin(f, bi::instance_create_depth, nullptr, x, y, Real(f.self, mv::depth) + 5,
            static_cast<double>(game_asset::object_o_enm_hit_vine));
}

}  // namespace flower
