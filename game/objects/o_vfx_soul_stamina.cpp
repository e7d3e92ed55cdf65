// o_vfx_soul_stamina: a soul the player gathers. It bursts out of its source, fades in over
// 75 steps while slowing, floats, and homes on the player once within 64 pixels (or fades
// after 6 seconds uncollected). Within 8 pixels it is collected: the player's record gains
// its soul_val souls and 5 to 10 stamina, capped at the record's TOTAL.STA so that the HUD's
// full-stamina state is reached and its text settles. A held soul (can_be_collected false)
// bobs in place, never expires and waits for its owner to set state 5. The runner draws it.
#include <algorithm>

#include "member_numbers.h"
#include "objects.h"
#include "player.h"
#include "qvl.h"

namespace {

// The usual path is appearing, floating, homing, vanishing. An uncollected soul goes from floating
// straight to vanishing, and so does a homing one that finds no player.
constexpr double kAppearing = 27, kFloating = 3, kHoming = 5, kVanishing = 28;
constexpr double kTint = 15719879;
constexpr double kTrailEnd = 14052448;
constexpr double kHomeWithin = 64, kCollectWithin = 8;

// The first player instance, or null.
QBObjectBase* Player(CompiledFrame& f) {
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(obj::parent_Player));
}

void SetState(QBObjectBase* me, double state) {
    player::SetInt(me, mv::state, static_cast<int64_t>(state));
}

// The built-in measures from the calling instance, f's self, and from the edge of its bounding box
// rather than its origin, so the 64 and 8 pixel limits are counted from that edge.
double DistanceTo(CompiledFrame& f, QBObjectBase* to) {
    Local d;
    Builtin(f, bi::distance_to_point, &d.v, MemberReal(to, mv::x), MemberReal(to, mv::y));
    return d.Real();
}

// The sideways speed dies sooner than the vertical: after 75 steps about 2% of xspd is left, but
// 15% of yspd. The burst therefore ends as a mostly vertical drift.
void Slow(QBObjectBase* me) {
    MemberReal_Set(me, mv::xspd, MemberReal(me, mv::xspd) * 0.95);
    MemberReal_Set(me, mv::yspd, MemberReal(me, mv::yspd) * 0.975);
}

// The trail, once: the soul's tint turning blue, additive, 2 / particle setting steps apart
// (an infinite interval at setting 0, which the controller never spawns).
void AddTrail(CompiledFrame& f, QBObjectBase* me) {
    Local settings, visual, particles, interval, colours, alphas, yes, blend;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings.v), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual.v), mv::particles, particles);
    // A setting of 2 gives an interval of one step, a setting of 1 gives two.
    Div(interval, Local(2.0), particles);
    Member_Get(me, mv::image_blend, blend);
    NewArray(f, &colours.v, blend, kTrailEnd);
    NewArray(f, &alphas.v, 0.75, 0.0);
    Local id;
    Script(f, qvl_Script_trail_add, nullptr, *Member_Get(me, mv::id, id), colours, alphas, 0.8, interval, SetBool(yes, true));
    Member_Set(me, mv::trail_created, yes);
}

void Appear(CompiledFrame& f, QBObjectBase* me) {
    Local made;
    f.line(3);
    // Done here and not in Create because the trail copies image_blend, which Step has filled from
    // col by now.
    if (!Value_AsBool(Member_Get(me, mv::trail_created, made))) AddTrail(f, me);
    f.line(4);
    Local alpha, limit(0.75);
    Member_Get(me, mv::image_alpha, alpha);
    // The soul cannot be gathered during this climb, since the player's distance is not looked at
    // until Float.
    if (Value_Less(&alpha.v, &limit.v)) {
        Slow(me);
        MemberReal_Set(me, mv::image_alpha, alpha.Real() + 0.01);
        return;
    }
    f.line(5);
    MemberReal_Set(me, mv::image_alpha, std::clamp(alpha.Real(), 0.0, 1.0));
    SetState(me, kFloating);
}

void Float(CompiledFrame& f, QBObjectBase* me) {
    Local free, t, expiry, speed;
    f.line(6);
    Slow(me);
    f.line(7);
    // The age t grows only while the soul is free, so time spent held does not count towards its
    // expiry.
    if (Value_AsBool(Member_Get(me, mv::can_be_collected, free))) {
        MemberReal_Set(me, mv::t, MemberReal(me, mv::t) + 1);
        QBObjectBase* p = Player(f);
        if (p != nullptr) {
            Local d(DistanceTo(f, p)), reach(kHomeWithin);
            if (Value_LessEqual(&d.v, &reach.v)) {
                // Home moves the soul through the built-in speed, while Step goes on adding xspd
                // and yspd in every state. Left as they were, they would pull it off its course to
                // the player.
                MemberReal_Set(me, mv::xspd, 0);
                MemberReal_Set(me, mv::yspd, 0);
                SetState(me, kHoming);
            }
        }
        BuiltinGlobal_Get(mv::room_speed, speed);
        expiry = speed.Real() * 6;
        // Tested after the reach, so vanishing wins on a step where both hold. At a room speed of
        // 60 the limit is 360 steps.
        if (Value_GreaterEqual(Member_Get(me, mv::t, t), &expiry.v)) SetState(me, kVanishing);
        return;
    }
    f.line(8);
    Local bob;
    // Step has already turned it by 4, so a held soul turns by 2 degrees a step.
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) - 2);
    MemberReal_Set(me, mv::t_yoff_move, MemberReal(me, mv::t_yoff_move) + 1);
    // The sine is added to y as a speed, not as an offset. A full cycle takes 180 steps; over its
    // rising half the sines add up to about 57, so the multiplier of 0.125 to 0.25 gives a swing
    // of roughly 7 to 14 pixels.
    Builtin(f, bi::dsin, &bob.v, MemberReal(me, mv::t_yoff_move) * 2);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + bob.Real() * MemberReal(me, mv::y_off_move_mult));
}

// The reward, once: the souls uncapped, the stamina up to the record's total.
void Collect(CompiledFrame& f, QBObjectBase* me) {
    Local record, gain, yes;
    // Stops the motion that move_towards_point started in Home; otherwise the built-in speed would
    // carry the soul on while it fades.
    MemberReal_Set(me, mv::speed, 0);
    Member_Set(me, mv::in_player, SetBool(yes, true));
    // Leaving kHoming at once is what keeps the reward from being paid again on the next step.
    SetState(me, kVanishing);
    player::ActiveRecord(f, record);
    QBObjectBase* base = player::Part(record.v, mv::BASE);
    QBObjectBase* total = player::Part(record.v, mv::TOTAL);
    QBObjectBase* others = player::Part(record.v, mv::OTHER);
    Script(f, qvl_Script_irand, &gain.v, 5.0, 10.0);
    const double stamina = MemberReal(base, mv::STA) + gain.Real();
    // With 95 stamina, a gain of 8 and a total of 100, the sum of 103 is stored as 100.
    MemberReal_Set(base, mv::STA, std::min(stamina, MemberReal(total, mv::STA)));
    Local souls, value;
    // soul_val is 0 from Create, so a soul adds nothing here unless its value has been set since.
    Add(souls, *Member_Get(others, mv::SCORE_NEXT, souls), *Member_Get(me, mv::soul_val, value));
    Member_Set(others, mv::SCORE_NEXT, souls);
}

void Home(CompiledFrame& f, QBObjectBase* me) {
    f.line(9);
    QBObjectBase* p = Player(f);
    if (p == nullptr) {
        // in_player is still false on this path, so the soul fades without a reward and without
        // being drawn to a player.
        SetState(me, kVanishing);
        return;
    }
    f.line(10);
    Local d(DistanceTo(f, p)), reach(kCollectWithin);
    if (Value_Greater(&d.v, &reach.v)) {
        // Aimed afresh each step at the player's present position, and half a pixel a step faster
        // than the player's xspd_max, so that a player moving away at that speed is still caught.
        Builtin(f, bi::move_towards_point, nullptr, MemberReal(p, mv::x), MemberReal(p, mv::y),
                MemberReal(p, mv::xspd_max) + 0.5);
        return;
    }
    f.line(11);
    Collect(f, me);
}

void Vanish(CompiledFrame& f, QBObjectBase* me) {
    Local in, undefined;
    f.line(12);
    const double alpha = MemberReal(me, mv::image_alpha);
    // On top of Step's 4 degrees this adds 6 at opacity 0.75, falling towards 0 as the soul fades.
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 8 * alpha);
    MemberReal_Set(me, mv::image_alpha, alpha - 0.05);
    const double scale = MemberReal(me, mv::image_xscale) - 0.01;
    MemberReal_Set(me, mv::image_xscale, scale);
    MemberReal_Set(me, mv::image_yscale, scale);
    f.line(13);
    QBObjectBase* p = Player(f);
    if (p != nullptr && Value_AsBool(Member_Get(me, mv::in_player, in))) {
        const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
        // Closes a fifth of the remaining gap each step: 10 pixels become 8, then 6.4. A collected
        // soul thus sinks into the player even while the player moves.
        MemberReal_Set(me, mv::x, x + (MemberReal(p, mv::x) - x) * 0.2);
        MemberReal_Set(me, mv::y, y + (MemberReal(p, mv::y) - y) * 0.2);
    }
    f.line(14);
    Local now, none(0.0);
    Member_Get(me, mv::image_alpha, now);
    // Opacity alone decides the removal. From 0.75 that is 15 steps, which take just 0.15 off a
    // scale that started at 0.5 or more.
    if (Value_LessEqual(&now.v, &none.v)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

// A random real (or whole number) between the bounds into a member.
void SetRandom(CompiledFrame& f, QBObjectBase* me, const SlotRef& var, double lo, double hi, bool whole = false) {
    Local v;
    Script(f, whole ? qvl_Script_irand : qvl_Script_rand, &v.v, lo, hi);
    Member_Set(me, var, v);
}

}  // namespace

RValue* qvl_Object_o_vfx_soul_stamina_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_soul_stamina_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, no, yes;
    f.line(1);
    MemberReal_Set(me, mv::depth, -60);
    SetRandom(f, me, mv::image_xscale, 0.5, 1);
    const double scale = MemberReal(me, mv::image_xscale);
    MemberReal_Set(me, mv::image_yscale, scale);
    MemberReal_Set(me, mv::image_alpha, 0);
    MemberReal_Set(me, mv::image_speed, 0);
    SetRandom(f, me, mv::image_index, 0, 2, true);
    SetRandom(f, me, mv::image_angle, 0, 360);
    MemberReal_Set(me, mv::t, 0);
    Script(f, qvl_Script_rand, &v.v, -1.5, 1.5);
    // Dividing by the scale throws small souls further: at scale 0.5 the range of 1.5 either way
    // becomes 3. The vertical range below leans upwards, as negative y is up.
    MemberReal_Set(me, mv::xspd, v.Real() / scale);
    Script(f, qvl_Script_rand, &v.v, -1.5, 0.5);
    MemberReal_Set(me, mv::yspd, v.Real() / scale);
    SetState(me, kAppearing);
    // Step copies col over image_blend every step, so a different tint has to be set in col.
    MemberReal_Set(me, mv::col, kTint);
    MemberReal_Set(me, mv::soul_val, 0);
    Member_Set(me, mv::trail_created, SetBool(no, false));
    Member_Set(me, mv::in_player, no);
    Member_Set(me, mv::can_be_collected, SetBool(yes, true));
    SetRandom(f, me, mv::y_off_move_mult, 0.125, 0.25);
    // A random starting phase keeps souls held side by side from bobbing in unison.
    SetRandom(f, me, mv::t_yoff_move, 0, 359, true);
    return result;
}

RValue* qvl_Object_o_vfx_soul_stamina_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_soul_stamina_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local col, state;
    f.line(1);
    Member_Set(me, mv::image_blend, *Member_Get(me, mv::col, col));
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 4);
    // The soul moves before its state is handled, so the distance tests in Float and Home see this
    // step's position.
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + MemberReal(me, mv::yspd));
    MemberReal_Set(me, mv::x, MemberReal(me, mv::x) + MemberReal(me, mv::xspd));
    f.line(2);
    // The state is read once, so a change made by a handler takes effect on the next step.
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt(&state.v, static_cast<int>(kAppearing))) Appear(f, me);
    else if (Value_EqualsInt(&state.v, static_cast<int>(kFloating))) Float(f, me);
    else if (Value_EqualsInt(&state.v, static_cast<int>(kHoming))) Home(f, me);
    else if (Value_EqualsInt(&state.v, static_cast<int>(kVanishing))) Vanish(f, me);
    return result;
}
