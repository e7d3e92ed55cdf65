// o_Mushroom: a mushroom cap made from a mushroom tile that the player stands on. Its parent
// gives the standing behaviour; the cap picks a collision mask by its shape (armed only once
// no player is in the cap's area) and wobbles, damped, when the player jumps off it.
#include <cmath>

#include "player_character.h"
#include "scenery.h"

namespace {

// The collision mask of each cap shape (frames 0 to 7).
constexpr double kMaskOfFrame[] = {89, 92, 88, 89, 88, 90, 91, 92};
constexpr double kRetry = 6;

}  // namespace

RValue* qvl_Object_o_Mushroom_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Mushroom_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::is_glowing, SetBool(b, true));
    return result;
}

RValue* qvl_Object_o_Mushroom_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Mushroom_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local b, colour;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::yscale, 1);
    MemberReal_Set(me, mv::xscale, 1);
    MemberReal_Set(me, mv::scale_dif, 1);
    MemberReal_Set(me, mv::squish_f, 0);
    MemberReal_Set(me, mv::squish_t, -1);
    Member_Set(me, mv::is_glowing, SetBool(b, false));
    MemberReal_Set(me, mv::glow_t, scenery::IRand(f, 360));
    NewArray(f, &colour.v, 0.0, 255.0, 200.0);
    Member_Set(me, mv::glow_col, colour);
    Member_Set(me, mv::stuck_check, SetBool(b, true));
    f.line(2);
    player_character::SetAlarm(me, 1, 1);
    return result;
}

// Alarm 1: the shape's mask once no player is in the area above the cap's base, else a look
// again 6 steps later.
RValue* qvl_Object_o_Mushroom_Alarm_1(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Mushroom_Alarm_1", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local found, yes;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    f.line(1);
    Builtin(f, bi::collision_rectangle, &found.v, x - 24, y - 32, x + 24, y, scenery::kPlayer, SetBool(yes, true),
            true);
    if (player_character::IsNoone(found.v)) {
        f.line(2);
        const double frame = MemberReal(me, mv::image_index);
        for (int i = 0; i < 8; ++i)
            if (player_character::Same(frame, i)) MemberReal_Set(me, mv::mask_index, kMaskOfFrame[i]);
    } else {
        f.line(3);
        player_character::SetAlarm(me, 1, kRetry);
    }
    return result;
}

// Step: the wobble while it lasts (the width shrinks and the height grows by the offset,
// whatever the facing), the resting scales otherwise; then the parent's Step.
RValue* qvl_Object_o_Mushroom_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Mushroom_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double xscale = MemberReal(me, mv::xscale), yscale = MemberReal(me, mv::yscale);
    const double t = MemberReal(me, mv::squish_t), strength = MemberReal(me, mv::squish_f);
    f.line(1);
    if (!player_character::Less(t, 0) || player_character::Greater(std::abs(strength), 0.01)) {
        const double dif = strength * scenery::Trig(f, bi::dsin, t * 8);
        MemberReal_Set(me, mv::scale_dif, dif);
        MemberReal_Set(me, mv::image_xscale, player_character::Greater(xscale, 0) ? xscale - dif : xscale + dif);
        MemberReal_Set(me, mv::image_yscale, player_character::Greater(yscale, 0) ? yscale + dif : yscale - dif);
        MemberReal_Set(me, mv::squish_t, t - 1);
        Local eased;
        Builtin(f, bi::lerp, &eased.v, strength, 0.0, 0.025);
        Member_Set(me, mv::squish_f, eased);
    } else {
        f.line(2);
        MemberReal_Set(me, mv::image_xscale, xscale);
        MemberReal_Set(me, mv::image_yscale, yscale);
    }
    f.line(3);
    Builtin(f, bi::event_inherited, nullptr);
    return result;
}
