// o_enm_Lightneer: a hovering enemy. It bobs at its post; with the player near it charges up,
// then dashes in a straight line at the point where the player stood, glides to a halt and
// hovers where it stopped; after a while without the player near it flies back to its post.
// A hit throws it back. It needs no line of sight and tests no walls.
#include "game_assets.h"
#include "objects/enemy_support.h"

using namespace enemy;

namespace {

constexpr int64_t kHover = 3, kHit = 19, kCharge = 25, kDash = 26;

double DistanceTo(CompiledFrame& f, double x, double y) {
    Local d;
    Builtin(f, bi::distance_to_point, &d.v, x, y);
    return d.Real();
}

// A dash at (atk_xTo, atk_yTo) at atk_spd: the built-in motion carries it from now on.
void StartDash(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Builtin(f, bi::move_towards_point, nullptr, Local(Real(me, mv::atk_xTo)), Local(Real(me, mv::atk_yTo)),
            Local(Real(me, mv::atk_spd)));
}

void Charge(CompiledFrame& f, QBObjectBase* player) {
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::image_index, 1);
    SetReal(me, mv::image_speed, 0);
    f.line(2);
    if (player == nullptr) return;
    const double px = Real(player, mv::x), py = Real(player, mv::y);
    SetReal(me, mv::image_xscale, SideOf(Real(me, mv::x) - px));
    double t = Real(me, mv::t_charge);
    if (Greater(DistanceTo(f, px, py), Real(me, mv::atk_ratio))) {
        SetReal(me, mv::t_charge, --t);
        if (Less(t, RoomSpeed() * -2.66)) {
            SetState(me, kHover);
            SetReal(me, mv::t_dsin, 0);
        }
        return;
    }
    SetReal(me, mv::t_charge, ++t);
    if (Greater(t, RoomSpeed() * 1.33)) {
        SetState(me, kDash);
        SetReal(me, mv::atk_xTo, px);
        SetReal(me, mv::atk_yTo, py);
        SetReal(me, mv::atk_spd, 1.66);
        StartDash(f);
    }
}

void Dash(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::image_index, 2);
    SetReal(me, mv::image_speed, 0);
    f.line(2);
    if (Less(DistanceTo(f, Real(me, mv::atk_xTo), Real(me, mv::atk_yTo)), 8)) SetFlag(me, mv::atk_end, true);
    f.line(3);
    if (!Truthy(me, mv::atk_end)) return;
    const double t = Real(me, mv::t_atk) + 1;
    SetReal(me, mv::t_atk, t);
    double spd = Real(me, mv::atk_spd);
    if (!Less(t, RoomSpeed() * 0.33)) {
        spd *= 0.95;
        SetReal(me, mv::atk_spd, spd);
        SetReal(me, mv::speed, spd);
    }
    if (!Greater(spd, 0.01)) {
        SetState(me, kHover);
        SetReal(me, mv::speed, 0);
        SetReal(me, mv::t_dsin, 0);
        SetReal(me, mv::t_back_to_pos, 0);
        SetFlag(me, mv::atk_end, false);
    }
}

void Knocked(QBObjectBase* me) {
    SetReal(me, mv::image_blend, kHitTint);
    const double t = Real(me, mv::t_hit) - 1;
    SetReal(me, mv::t_hit, t);
    if (Greater(t, 0)) return;
    const double speed = Real(me, mv::speed) * 0.9;
    SetReal(me, mv::speed, speed);
    if (!Greater(speed, 0.01)) {
        SetState(me, kHover);
        SetReal(me, mv::image_blend, kWhite);
        SetReal(me, mv::speed, 0);
    }
}

// Hovering: the bob; the player near starts a charge; long enough without it, back to the post.
void Hover(CompiledFrame& f, QBObjectBase* player) {
    QBObjectBase* me = f.self;
    Local wave;
    f.line(1);
    SetReal(me, mv::image_index, 0);
    SetReal(me, mv::image_speed, 0);
    f.line(2);
    const double t = Real(me, mv::t_dsin) + 1;
    SetReal(me, mv::t_dsin, t);
    Builtin(f, bi::dsin, &wave.v, t);
    SetReal(me, mv::y, Real(me, mv::y) + wave.Real() * 2 / 15);
    f.line(3);
    if (player == nullptr) return;
    if (Less(DistanceTo(f, Real(player, mv::x), Real(player, mv::y)), Real(me, mv::view_ratio))) {
        SetState(me, kCharge);
        SetReal(me, mv::t_charge, 0);
        return;
    }
    const double away = Real(me, mv::t_back_to_pos) + 1;
    SetReal(me, mv::t_back_to_pos, away);
    const double sx = Real(me, mv::xstart), sy = Real(me, mv::ystart);
    if (!Less(away, RoomSpeed() * 2.5) && Greater(DistanceTo(f, sx, sy), 16)) {
        SetState(me, kDash);
        SetReal(me, mv::atk_xTo, sx);
        SetReal(me, mv::atk_yTo, sy);
        SetReal(me, mv::atk_spd, 0.66);
        StartDash(f);
    }
}

}  // namespace

// Create: enemy 0's record with the Lightneer's own numbers; hovering at its post.
RValue* qvl_Object_o_enm_Lightneer_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Lightneer_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Script(f, qvl_Script_enemy_init, nullptr, 0.0);
    f.line(2);
    SetReal(me, mv::depth, -55);
    SetFlag(me, mv::is_floor_enemy, false);
    SetState(me, 24);
    SetData(me, mv::HP, Local(9999.0));
    SetData(me, mv::HP_MAX, Local(9999.0));
    SetData(me, mv::TYPE, Local("NORMAL"));
    SetData(me, mv::ATK, Local(10.0));
    SetData(me, mv::SCR, Local(20.0));
    SetData(me, mv::XP, Local(10.0));
    SetFlag(me, mv::IGNORE_DEF, true);
    SetReal(me, mv::DIE_SOUND, game_asset::sound_snd_bat_die);
    SetReal(me, mv::view_ratio, 112);
    SetReal(me, mv::atk_ratio, 96);
    SetFlag(me, mv::can_die_by_water, false);
    f.line(3);
    SetBoxInside(f, mv::hurtbox, 0, kHurtColour);
    SetBoxInside(f, mv::hitbox, 3, kHitColour);
    f.line(4);
    SetReal(me, mv::atk_spd, 0);
    SetReal(me, mv::atk_xTo, Real(me, mv::x));
    SetReal(me, mv::atk_yTo, Real(me, mv::y));
    SetFlag(me, mv::atk_end, false);
    SetReal(me, mv::t_charge, 0);
    SetReal(me, mv::t_atk, 0);
    SetReal(me, mv::t_dsin, RandInt(f, 0, 360));
    SetReal(me, mv::t_hit, 0);
    SetReal(me, mv::t_back_to_pos, 0);
    return result;
}

// Step: the state's work, the boxes, then the base Step.
RValue* qvl_Object_o_enm_Lightneer_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Lightneer_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    QBObjectBase* player = FindPlayer(f);
    const double state = State(f.self);
    if (Same(state, kCharge)) {
        Charge(f, player);
    } else if (Same(state, kDash)) {
        Dash(f);
    } else if (Same(state, kHit)) {
        Knocked(f.self);
    } else {
        Hover(f, player);
    }
    f.line(5);
    UpdateBox(f, mv::hitbox, -3);
    UpdateBox(f, mv::hurtbox);
    f.line(6);
    Inherited(f);
    return result;
}

// User event 1, a hit: the base reaction; any charge or dash ends and it is thrown away.
RValue* qvl_Object_o_enm_Lightneer_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Lightneer_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Inherited(f);
    f.line(2);
    SetReal(me, mv::t_charge, 0);
    SetFlag(me, mv::atk_end, false);
    SetState(me, kHit);
    SetReal(me, mv::t_hit, RoomSpeed() * 0.1);
    f.line(3);
    QBObjectBase* player = FindPlayer(f);
    if (player == nullptr) return result;
    Local dir;
    Builtin(f, bi::point_direction, &dir.v, Local(Real(player, mv::x)), Local(Real(player, mv::y)),
            Local(Real(me, mv::x)), Local(Real(me, mv::y)));
    SetReal(me, mv::direction, dir.Real() + RandInt(f, -15, 15));
    SetReal(me, mv::speed, 3);
    return result;
}
