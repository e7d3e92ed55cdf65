// The tutorial boss's three moves, each taking it from one side of the arena to the other:
// the leap and slam (0), the dash into the wall (1) and the pogo jumps (2), with the charge
// that comes before each. The boss moves itself through its own speeds and gravity; the built-in
// motion is not used.
#include <cmath>

#include "game_assets.h"
#include "objects/enm_boss_Tutorial.h"

using namespace enemy;

namespace boss_tutorial {

namespace {

constexpr double kLeapHeight = 216;
constexpr double kDebrisObject = game_asset::object_o_vfx_debris;

double Setting(const SlotRef& group, const SlotRef& name) {
    Local settings, section, v;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), group, section);
    Member_Get(Struct_Of(section), name, v);
    return v.Real();
}

// The falling whistle's sound instance, or -1 when none plays: sfx_play gives undefined for a
// muted one, and an undefined handed to the sound built-ins would name sound asset 0.
double Whistle(QBObjectBase* me) {
    Local v;
    Member_Get(me, mv::sfx_fall, v);
    if (Value_Kind(&v.v) != VALUE_NUMBER) return -1;
    return v.Real();
}
void StopWhistle(CompiledFrame& f) {
    const double sound = Whistle(f.self);
    if (sound >= 0) Builtin(f, bi::audio_stop_sound, nullptr, sound);
}

// Drawn narrow and stretched tall, the more so the higher it is (u from 0 on the ground to 1
// at the top).
void Stretch(QBObjectBase* me, double u) {
    SetReal(me, mv::image_xscale, Real(me, mv::xscale) * (0.66 - u));
    SetReal(me, mv::image_yscale, 1.33 + u);
}

bool SolidMeets(CompiledFrame& f, double x, double y) {
    Local met;
    Builtin(f, bi::place_meeting, &met.v, x, y, static_cast<double>(obj::o_Block));
    return met.Truthy();
}

// At or past the target in the direction it faces.
bool Reached(QBObjectBase* me) {
    const double x = Real(me, mv::x), to = Real(me, mv::xTo);
    return Same(Real(me, mv::xscale), -1) ? !Greater(x, to) : !Less(x, to);
}

}  // namespace

void Charge(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double t = Real(me, mv::t_charge_to_attack) + 1;
    SetReal(me, mv::t_charge_to_attack, t);
    f.line(2);
    FaceCentre(me);
    f.line(3);
    const double move = Real(me, mv::next_move), speed = RoomSpeed();
    const bool left = Same(Real(me, mv::xscale), -1);
    if (Same(move, 0)) {
        if (Greater(t, speed * 0.66)) {
            SetReal(me, mv::t_charge_to_attack, 0);
            SetState(me, kLeap);
            const double y = Real(me, mv::y);
            SetReal(me, mv::yFrom, y);
            SetReal(me, mv::yTo, y - kLeapHeight);
            SetReal(me, mv::yspd, -8);
            Script(f, qvl_Script_camera_set_shake, nullptr, 20.0);
        }
        SetReal(me, mv::image_index, 1);
    } else if (Same(move, 1)) {
        if (Greater(t, speed)) {
            SetReal(me, mv::t_charge_to_attack, 0);
            SetState(me, kDash);
            SetReal(me, mv::xTo, left ? 48 : 336);
        }
        SetReal(me, mv::image_index, 2);
    } else if (Same(move, 2)) {
        if (Greater(t, speed * 0.33)) {
            SetReal(me, mv::t_charge_to_attack, 0);
            SetReal(me, mv::xTo, left ? 80 : 304);
            SetState(me, kPogo);
            SetReal(me, mv::pogo_jump_count, 0);
        }
    }
}

void Leap(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double yspd = Real(me, mv::yspd) - Real(me, mv::grav);
    SetReal(me, mv::yspd, yspd);
    f.line(2);
    const double y = Real(me, mv::y) + yspd;
    SetReal(me, mv::y, y);
    f.line(3);
    const double from = Real(me, mv::yFrom);
    f.line(4);
    Stretch(me, std::abs(from - y) / kLeapHeight);
    f.line(5);
    if (!Less(y, Real(me, mv::yTo))) return;
    const double x = Less(Real(me, mv::x), kCentre) ? 312 : 72;
    SetReal(me, mv::x, x);
    FaceCentre(me);
    SetReal(me, mv::yspd, 0);
    SetState(me, kSlam);
    SetReal(me, mv::yTo, from);
    Local sound;
    Script(f, qvl_Script_sfx_play, &sound.v, kWhistleSound, 0.1);
    Member_Set(me, mv::sfx_fall, sound);
    SetReal(me, mv::image_xscale, Real(me, mv::xscale));
    Dust(f);
}

void Slam(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double yspd = Real(me, mv::yspd) + Real(me, mv::grav);
    SetReal(me, mv::yspd, yspd);
    double y = Real(me, mv::y) + yspd;
    SetReal(me, mv::y, y);
    f.line(2);
    const double to = Real(me, mv::yTo);
    const double u = std::abs(y - to) / kLeapHeight;
    f.line(3);
    Stretch(me, u);
    f.line(4);
    const double sound = Whistle(me);
    if (sound >= 0) Builtin(f, bi::audio_sound_gain, nullptr, sound, u * Setting(mv::GAME, mv::sfx_vol), 1.0);
    f.line(5);
    if (Less(y, to)) return;
    y = to;
    SetReal(me, mv::y, y);
    SetState(me, kIdle);
    Script(f, qvl_Script_camera_set_shake, nullptr, 75.0);
    Impact(f);
    const double x = Real(me, mv::x);
    for (double i = 0, n = RandInt(f, 4, 6); i < n; ++i) {
        const double cx = RandReal(f, x - 24, x + 24), dx = RandReal(f, -0.5, 0.5), dy = RandReal(f, -2, -1);
        DebrisPair(f, cx, y, dx, dy, -dx, dy);
        StopWhistle(f);
    }
    Dust(f);
    // A player standing on the ground is knocked off its feet; one in the air is not.
    QBObjectBase* player = FindPlayer(f);
    if (player != nullptr && Same(Real(player, mv::yspd), 0)) SetReal(player, mv::state, 12);
    SetReal(me, mv::image_xscale, Real(me, mv::xscale));
    SetReal(me, mv::image_yscale, 1);
}

// It runs until it passes xTo: the dash makes no wall test of its own.
void Dash(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double xscale = Real(me, mv::xscale);
    f.line(1);
    double t = Real(me, mv::t_attack_to_idle);
    if (Same(t, 0)) {
        const double xspd = Real(me, mv::xspd) + 0.125;
        SetReal(me, mv::xspd, xspd);
        SetReal(me, mv::x, Real(me, mv::x) + xspd * xscale);
        if (!Reached(me)) return;
        SetReal(me, mv::x, Real(me, mv::xTo));
        SetReal(me, mv::xspd, 0);
        Script(f, qvl_Script_camera_set_shake, nullptr, 75.0);
        Impact(f);
        const double front = Same(xscale, -1) ? Real(me, mv::bbox_left) : Real(me, mv::bbox_right);
        const double height = Real(me, mv::sprite_height), y = Real(me, mv::y);
        for (double i = 0, n = RandInt(f, 6, 8); i < n; ++i) {
            Local made;
            Script(f, qvl_Script_vfx_create, &made.v, front, y + RandReal(f, 16 - height, -16), kDebrisObject);
            if (QBObjectBase* piece = Instance_Of(f, made)) {
                SetReal(piece, mv::xspd, -xscale * RandReal(f, 2, 0));
                SetReal(piece, mv::yspd, RandReal(f, -2, 2));
                SetReal(piece, mv::image_index, RandInt(f, 6, 0));
            }
            StopWhistle(f);
        }
        SetReal(me, mv::t_attack_to_idle, 1);
        return;
    }
    f.line(2);
    SetReal(me, mv::t_attack_to_idle, ++t);
    Local empty;
    Script(f, qvl_Script_hitbox_set_empty, &empty.v, kHitColour);
    Member_Set(me, mv::hitbox, empty);
    if (Greater(t, RoomSpeed() * 1.66)) {
        SetReal(me, mv::t_attack_to_idle, 0);
        FaceCentre(me);
        SetState(me, kIdle);
    }
}

// A series of jumps of 1.1 pixels a step towards xTo, 0.66 s apart, ending on the first landing
// at or past it. A landing after a jump that a solid stopped (xspd 0) ends the series too: the
// boss would otherwise jump in place against it for ever, and the battle's end is tested only
// between moves.
void Pogo(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double t = Real(me, mv::t_pogo_jumps) + 1;
    SetReal(me, mv::t_pogo_jumps, t);
    if (!Greater(t, RoomSpeed() * 0.66)) return;
    f.line(2);
    double yspd = Real(me, mv::yspd);
    const double grav = Real(me, mv::grav);
    yspd += Less(yspd, 0) ? grav / 2 : grav;
    SetReal(me, mv::yspd, yspd);
    const double nx = Real(me, mv::x) + Real(me, mv::xspd) * Real(me, mv::xscale);
    const double ny = Real(me, mv::y) + yspd;
    if (SolidMeets(f, nx, Real(me, mv::y))) {
        SetReal(me, mv::xspd, 0);
    } else {
        SetReal(me, mv::x, nx);
    }
    const double x = Real(me, mv::x);
    if (!SolidMeets(f, x, ny)) {
        SetReal(me, mv::y, ny);
        return;
    }
    double count = Real(me, mv::pogo_jump_count);
    const bool blocked = !Less(count, 1) && Same(Real(me, mv::xspd), 0);
    if (Reached(me) || blocked) {
        SetState(me, kIdle);
    } else {
        SetReal(me, mv::yspd, -2.125);
        SetReal(me, mv::xspd, 1.1);
        SetReal(me, mv::t_pogo_jumps, 0);
        SetReal(me, mv::pogo_jump_count, ++count);
    }
    const double y = Real(me, mv::ystart);
    SetReal(me, mv::y, y);
    if (!Greater(count, 1)) return;
    Script(f, qvl_Script_camera_set_shake, nullptr, 60.0);
    Impact(f);
    for (double i = 0, n = RandInt(f, 3, 4); i < n; ++i) {
        const double cx = RandReal(f, x - 24, x + 24), dx = RandReal(f, -0.5, 0.5), dy = RandReal(f, -2, -1);
        DebrisPair(f, cx, y, dx, dy, -dx, dy);
        StoneFromAbove(f, 3);
    }
    Dust(f);
}

}  // namespace boss_tutorial
