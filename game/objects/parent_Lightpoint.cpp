// parent_Lightpoint: the base of the world's light sources. It draws no light itself: it keeps
// the radius, colours, brightness and centre that the darkness layer reads every step, fades
// its brightness when switched (27 lighting up, 28 going dark), animates its lit frames and,
// when it hangs, finds the ceiling above, draws its chain and swings when pushed.
#include <cmath>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "player_character.h"
#include "qvl.h"

using player_character::Greater;
using player_character::Same;
using player_character::Truthy;

namespace {

constexpr double kLit = 3, kDark = 24, kLighting = 27, kDarkening = 28;
constexpr double kWhite = 16777215;
constexpr double kChain = game_asset::sprite_spr_chain_link;
constexpr double kProbeStep = 6;   // the ceiling search climbs in 6-pixel probes
constexpr double kReach = 128;     // and gives up beyond this far above the light
constexpr double kFrameStep = 0.15;

bool Near(CompiledFrame& f, double a, double b, double tolerance) {
    Local out;
    Script(f, qvl_Script_near, &out.v, a, b, tolerance);
    return out.Truthy();
}

double Call(CompiledFrame& f, const SlotRef& fn, double a, double b) {
    Local out;
    Builtin(f, fn, &out.v, a, b);
    return out.Real();
}

// The chain length as a negative offset to the first o_Block found straight above, in 6-pixel
// probes; -132 when none lies within reach.
double CeilingOffset(CompiledFrame& f) {
    const double x = MemberReal(f.self, mv::x), y = MemberReal(f.self, mv::y);
    double hang = -kProbeStep;
    while (-hang <= kReach) {
        Local hit;
        Builtin(f, bi::collision_point, &hit.v, x, y + hang, obj::o_Block, true, true);
        if (!player_character::IsNoone(hit.v)) return hang;
        hang -= kProbeStep;
    }
    return hang;
}

// The swing of a hanging light: the phase advances by half the amplitude, the light turns by
// the swing angle about the ceiling point, and the amplitude decays by 1 % a step until it is
// no more than 0.1 degree, where the light stops as it stands.
void Swing(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double amp = MemberReal(me, mv::moving_amp);
    if (!Greater(std::fabs(amp), 0.1)) {
        MemberReal_Set(me, mv::moving_amp, 0);
        MemberReal_Set(me, mv::moving_deg, 0);
        return;
    }
    const double deg = std::fmod(MemberReal(me, mv::moving_deg) + amp / 2, 360.0);
    MemberReal_Set(me, mv::moving_deg, deg);
    Local s;
    Builtin(f, bi::dsin, &s.v, deg);
    const double a = amp * s.Real();
    MemberReal_Set(me, mv::image_angle, a);
    const double hang = MemberReal(me, mv::hang_distance);
    MemberReal_Set(me, mv::x, MemberReal(me, mv::xstart) + Call(f, bi::lengthdir_x, a, a));
    MemberReal_Set(me, mv::y,
                   MemberReal(me, mv::ystart) + hang + Call(f, bi::lengthdir_y, std::fabs(hang), a - 90));
    MemberReal_Set(me, mv::moving_amp, amp * 0.99);
}

}  // namespace

// Pre-Create: the presets a room's creation code may override.
RValue* qvl_Object_parent_Lightpoint_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Lightpoint_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::light_on, SetBool(b, true));
    MemberReal_Set(f.self, mv::light_rad, 80);
    MemberReal_Set(f.self, mv::light_col, 4278234367.0);
    Member_Set(f.self, mv::is_hanging, SetBool(b, false));
    return result;
}

RValue* qvl_Object_parent_Lightpoint_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Lightpoint_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const bool on = Truthy(me, mv::light_on);
    MemberReal_Set(me, mv::state, on ? kLit : kDark);
    MemberReal_Set(me, mv::image_alpha, on ? 1 : 0);
    f.line(2);
    MemberReal_Set(me, mv::depth, 0);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 1);
    MemberReal_Set(me, mv::light_x, -1);
    MemberReal_Set(me, mv::light_y, -1);
    f.line(3);
    MemberReal_Set(me, mv::hang_distance, Truthy(me, mv::is_hanging) ? CeilingOffset(f) : 0);
    f.line(4);
    MemberReal_Set(me, mv::moving_amp, 0);
    MemberReal_Set(me, mv::moving_deg, 0);
    f.line(5);
    Local col, draw;
    Builtin(f, bi::merge_colour, &draw.v, *Member_Get(me, mv::light_col, col), kWhite, 0.75);
    Member_Set(me, mv::light_col_draw, draw);
    return result;
}

RValue* qvl_Object_parent_Lightpoint_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Lightpoint_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const double state = MemberReal(me, mv::state);
    if (state == kDark) {
        MemberReal_Set(me, mv::image_index, 0);
    } else {
        player_character::LoopFrames(f, 1, MemberReal(me, mv::image_number), kFrameStep);
        const double alpha = MemberReal(me, mv::image_alpha);
        if (state == kLighting) {
            f.line(2);
            if (Near(f, alpha, 1, 0.01)) {
                MemberReal_Set(me, mv::image_alpha, 1);
                MemberReal_Set(me, mv::state, kLit);
            } else {
                Local eased;
                Builtin(f, bi::lerp, &eased.v, alpha, 1.0, 0.025);
                Member_Set(me, mv::image_alpha, eased);
            }
        } else if (state == kDarkening) {
            f.line(3);
            if (Near(f, alpha, 0, 0.005)) {
                MemberReal_Set(me, mv::image_alpha, 0);
                MemberReal_Set(me, mv::state, kDark);
            } else {
                MemberReal_Set(me, mv::image_alpha, alpha * 0.95);
            }
        }
    }
    f.line(4);
    if (Truthy(me, mv::is_hanging)) Swing(f);
    return result;
}

RValue* qvl_Object_parent_Lightpoint_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Lightpoint_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double xs = MemberReal(me, mv::image_xscale), ys = MemberReal(me, mv::image_yscale);
    const double angle = MemberReal(me, mv::image_angle);
    f.line(1);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    if (Truthy(me, mv::is_hanging)) {
        Local s;
        Builtin(f, bi::dsin, &s.v, MemberReal(me, mv::moving_deg));
        const double a = MemberReal(me, mv::moving_amp) * s.Real();
        const double x0 = MemberReal(me, mv::xstart), y0 = MemberReal(me, mv::ystart);
        const double last = std::fabs(MemberReal(me, mv::hang_distance)) + 6;
        // Links near the light follow its swing; those near the ceiling hardly move or turn.
        for (double i = 6; i <= last; i += 4)
            Builtin(f, bi::draw_sprite_ext, nullptr, kChain, 0.0, x0 + 6 * a / i, y0 - i, xs, ys, 6 * angle / i,
                    kWhite, 1.0);
    }
    const double alpha = MemberReal(me, mv::image_alpha);
    // A light point placed without a picture only lights the darkness.
    Local sprite, exists;
    Builtin(f, bi::sprite_exists, &exists.v, *Member_Get(me, mv::sprite_index, sprite));
    if (!exists.Truthy()) return result;
    f.line(3);
    if (!Same(alpha, 1)) {
        Builtin(f, bi::draw_sprite_ext, nullptr, sprite, 0.0,
                MemberReal(me, mv::x), MemberReal(me, mv::y), xs, ys, angle, kWhite, 1.0);
    }
    f.line(4);
    if (Greater(alpha, 0)) {
        Builtin(f, bi::draw_set_alpha, nullptr, alpha);
        Builtin(f, bi::draw_self, nullptr);
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    }
    return result;
}
