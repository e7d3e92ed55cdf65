// o_enm_Rodezere_01: a small walking ground enemy. It idles, now and then walks a few pixels
// around where it was placed, turns to the player once it sees it, and after 1.66 seconds with
// the player within 64 pixels rushes at the x where the player stood. A hit knocks it away
// from the player. The solid block (object 3 and its children) is both its wall and its floor.
#include "game_assets.h"
#include "objects/enemy_support.h"

using namespace enemy;

namespace {

constexpr int64_t kIdle = 3, kWalk = 5, kHit = 19, kAlert = 25, kRush = 26;

bool Meets(CompiledFrame& f, double x, double y) {
    Local hit;
    Builtin(f, bi::place_meeting, &hit.v, x, y, obj::o_Block);
    return hit.Truthy();
}

double PlayerDistance(CompiledFrame& f) {
    Local d;
    Script(f, qvl_Script_enemy_get_player_distance, &d.v, false);
    return d.Real();
}

// The alert: watch the player and count the time it stays within attack range.
void Alert(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    QBObjectBase* player = FindPlayer(f);
    f.line(1);
    if (player != nullptr) SetReal(me, mv::image_xscale, Greater(Real(player, mv::x) - Real(me, mv::x), 0) ? 1 : -1);
    f.line(2);
    SetReal(me, mv::image_index, 1);
    f.line(3);
    const double d = PlayerDistance(f);
    if (Greater(d, Real(me, mv::atk_ratio))) {
        if (Greater(d, Real(me, mv::view_ratio))) {
            SetState(me, kIdle);
            SetReal(me, mv::t_see_player, 0);
        }
        return;
    }
    f.line(4);
    const double seen = Real(me, mv::t_see_player) + 1;
    SetReal(me, mv::t_see_player, seen);
    if (Greater(seen, RoomSpeed() * 1.66) && player != nullptr) {
        SetState(me, kRush);
        SetReal(me, mv::t_see_player, 0);
        const double to = Real(player, mv::x);
        SetReal(me, mv::x_to, to);
        SetReal(me, mv::image_xscale, SideOf(to - Real(me, mv::x)));
        SetReal(me, mv::t_back_idle, RoomSpeed() * 2);
    }
}

void Idle(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::image_index, 0);
    SetReal(me, mv::yspd, 0);
    f.line(2);
    if (Greater(PlayerDistance(f), Real(me, mv::view_ratio))) {
        const double t = Real(me, mv::t_idle_move) + 1;
        SetReal(me, mv::t_idle_move, t);
        if (Greater(t, RoomSpeed() * 5)) {
            Local side;
            Builtin(f, bi::choose, &side.v, -1.0, 1.0);
            const double to = Real(me, mv::xstart) + side.Real() * RandInt(f, 8, 24);
            SetReal(me, mv::x_to, to);
            SetReal(me, mv::image_xscale, SideOf(to - Real(me, mv::x)));
            SetState(me, kWalk);
            SetReal(me, mv::t_idle_move, RandReal(f, 0, 3) * RoomSpeed());
        }
        return;
    }
    f.line(3);
    SetState(me, kAlert);
    SetReal(me, mv::t_see_player, 0);
}

void Walk(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::image_index, 2);
    f.line(2);
    if (!Greater(PlayerDistance(f), Real(me, mv::view_ratio))) {
        f.line(3);
        SetState(me, kAlert);
        SetReal(me, mv::t_see_player, 0);
        return;
    }
    const double x = Real(me, mv::x);
    if (!Same(x, Real(me, mv::x_to))) {
        const double next = x + 0.25 * Real(me, mv::image_xscale);
        if (!Meets(f, next, Real(me, mv::y) - 1)) {
            SetReal(me, mv::x, next);
        } else {
            SetState(me, kIdle);
        }
    } else {
        SetState(me, kIdle);
    }
    UpdateBox(f, mv::hitbox, -2);
    UpdateBox(f, mv::hurtbox);
}

// The rush towards x_to: ends by its timer, on arrival, at a wall or at a ledge.
void Rush(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::image_index, 2);
    f.line(2);
    const double left = Real(me, mv::t_back_idle) - 1;
    SetReal(me, mv::t_back_idle, left);
    if (!Greater(left, 0)) {
        SetState(me, kIdle);
        SetReal(me, mv::t_back_idle, 0);
    }
    f.line(3);
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    if (!Same(x, Real(me, mv::x_to))) {
        const double facing = Real(me, mv::image_xscale);
        const double next = x + 0.75 * facing;
        const double front = Greater(facing, 0) ? Real(me, mv::bbox_right) + 1 : Real(me, mv::bbox_left) - 1;
        if (!Meets(f, next, y - 1) && SolidAt(f, front, y + 2)) {
            SetReal(me, mv::x, next);
        } else {
            SetState(me, kIdle);
            SetReal(me, mv::t_back_idle, 0);
        }
    } else {
        f.line(4);
        SetState(me, kIdle);
    }
    f.line(5);
    UpdateBox(f, mv::hitbox, -2);
    UpdateBox(f, mv::hurtbox);
}

// Knocked back along direction by the built-in motion, slowing to a stop in half a second.
void Knocked(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::image_index, 3);
    SetReal(me, mv::image_blend, kHitTint);
    f.line(2);
    const double t = Real(me, mv::t_hit) - 1;
    SetReal(me, mv::t_hit, t);
    f.line(3);
    SetReal(me, mv::speed, 2.5 * (Greater(t, 0) ? t : 0) / RoomSpeed());
    f.line(4);
    if (Meets(f, Real(me, mv::x), Real(me, mv::y))) {
        SetReal(me, mv::x, Real(me, mv::xprevious));
        SetReal(me, mv::y, Real(me, mv::yprevious));
        SetReal(me, mv::speed, 0);
    }
    f.line(5);
    if (!Greater(t, 0) && Meets(f, Real(me, mv::x), Real(me, mv::y) + 1) && !Greater(Real(me, mv::speed), 0.01)) {
        SetState(me, kIdle);
        SetReal(me, mv::image_blend, kWhite);
        SetReal(me, mv::speed, 0);
        Local y;
        Builtin(f, bi::round, &y.v, Real(me, mv::y));
        Member_Set(me, mv::y, y);
        UpdateBox(f, mv::hitbox, -2);
        return;
    }
    f.line(6);
    UpdateBox(f, mv::hitbox, -8);
    UpdateBox(f, mv::hurtbox);
}

// Gravity: the fall speed grows until it has reached 2; on the ground it keeps its value.
void Fall(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    if (Meets(f, Real(me, mv::x), Real(me, mv::y) + 1)) return;
    double yspd = Real(me, mv::yspd);
    if (Less(yspd, 2)) yspd += 0.033;
    SetReal(me, mv::yspd, yspd);
    SetReal(me, mv::y, Real(me, mv::y) + yspd);
}

}  // namespace

// Create: enemy 0's record with the Rodezere's own numbers; idle, facing a random side.
RValue* qvl_Object_o_enm_Rodezere_01_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Rodezere_01_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local box, facing;
    f.line(1);
    Script(f, qvl_Script_enemy_init, nullptr, 0.0);
    f.line(2);
    SetFlag(me, mv::is_floor_enemy, true);
    SetState(me, kIdle);
    SetData(me, mv::HP, Local(50.0));
    SetData(me, mv::HP_MAX, Local(50.0));
    SetData(me, mv::TYPE, Local("DARK"));
    SetData(me, mv::ATK, Local(20.0));
    SetData(me, mv::SCR, Local(10.0));
    SetData(me, mv::XP, Local(5.0));
    SetFlag(me, mv::IGNORE_DEF, false);
    SetReal(me, mv::DIE_SOUND, game_asset::sound_snd_explosion_13);
    SetReal(me, mv::view_ratio, 96);
    SetReal(me, mv::atk_ratio, 64);
    SetFlag(me, mv::can_die_by_water, false);
    f.line(3);
    Script(f, qvl_Script_hitbox_set_default, &box.v);
    Member_Set(me, mv::hurtbox, box);
    SetBoxInside(f, mv::hitbox, 2, kHitColour);
    f.line(4);
    SetReal(me, mv::t_idle_move, RandReal(f, 0, 3) * RoomSpeed());
    SetReal(me, mv::t_see_player, 0);
    SetReal(me, mv::t_back_idle, 0);
    SetReal(me, mv::t_hit, 0);
    SetReal(me, mv::x_to, Real(me, mv::xstart));
    SetReal(me, mv::yspd, 0);
    Builtin(f, bi::choose, &facing.v, -1.0, 1.0);
    Member_Set(me, mv::image_xscale, facing);
    return result;
}

// Step: the state's work, gravity, then the base Step.
RValue* qvl_Object_o_enm_Rodezere_01_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Rodezere_01_Step_0", self, other, result, argc, args, 0);
    const double state = State(f.self);
    if (Same(state, kIdle)) {
        Idle(f);
    } else if (Same(state, kWalk)) {
        Walk(f);
    } else if (Same(state, kAlert)) {
        Alert(f);
    } else if (Same(state, kHit)) {
        Knocked(f);
    } else {
        Rush(f);
    }
    f.line(7);
    Fall(f);
    f.line(8);
    Inherited(f);
    return result;
}

// User event 1, a hit: the base reaction, then thrown away from the player and upward.
RValue* qvl_Object_o_enm_Rodezere_01_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_Rodezere_01_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Inherited(f);
    f.line(2);
    SetState(me, kHit);
    SetReal(me, mv::t_hit, RoomSpeed() * 0.5);
    SetReal(me, mv::yspd, 0);
    f.line(3);
    QBObjectBase* player = FindPlayer(f);
    if (player == nullptr) return result;
    Local dir;
    Builtin(f, bi::point_direction, &dir.v, Local(Real(player, mv::x)), Local(Real(player, mv::bbox_bottom)),
            Local(Real(me, mv::x)), Local(Real(me, mv::bbox_top)));
    SetReal(me, mv::direction, dir.Real() + RandInt(f, -12, 12));
    return result;
}
