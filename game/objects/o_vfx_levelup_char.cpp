// o_vfx_levelup_char: one letter of the level-up text (its frame is the letter). Each letter
// makes the next 5 steps after itself (6 pixels right, 12 after the fifth), unfolds from a
// thin tall stroke, cycles its hue, eases 16 pixels down and leaves a trail; about two
// seconds after the first letter all fold up together and go. The last letter times the
// burst's end; any letter that ends clears the player's is_level_up.
#include <algorithm>
#include <cmath>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "qvl.h"

namespace {

// Grows a row of letters as a chain: Create sets alarm 0, and that alarm makes the next letter and
// hands it the following frame. From then on Step runs each letter by its own count, and only the
// frame number keeps the letters in time with one another. HUE feeds COL through SetColours, and
// Step passes the first colour of COL on to image_blend. The 5-step delay is written both in
// Create and in Step's fold test, and the two have to agree.
constexpr double kLetter = game_asset::object_o_vfx_levelup_char;
constexpr double kBurst = game_asset::object_o_vfx_levelup;
constexpr int kWideGapAfter = 4, kLastLetter = 7;

// COL := [hue, hue + 10] at saturation 200, value 255.
void SetColours(CompiledFrame& f, QBObjectBase* me) {
    Local a, b, pair;
    const double hue = MemberReal(me, mv::HUE);
    Builtin(f, bi::make_colour_hsv, &a.v, hue, 200.0, 255.0);
    Builtin(f, bi::make_colour_hsv, &b.v, hue + 10, 200.0, 255.0);
    NewArray(f, &pair.v, a, b);
    // A new array replaces the old one, so a later change of HUE reaches COL only through another
    // call.
    Member_Set(me, mv::COL, pair);
}

// Writes to the player object rather than to the calling letter, so Step and Clean Up can both
// call it; a repeat just stores false again.
void ClearLevelUp() {
    Local no;
    Target_Set(static_cast<int32_t>(obj::parent_Player), mv::is_level_up, SetBool(no, false));
}

double RoomSpeed() {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real();
}

}  // namespace

RValue* qvl_Object_o_vfx_levelup_char_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_char_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, col, c0, c1, colours, alphas, interval, undefined;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_alpha, 0.5);
    MemberReal_Set(me, mv::image_xscale, 0);
    MemberReal_Set(me, mv::image_yscale, 2);
    MemberReal_Set(me, mv::count, 0);
    MemberReal_Set(me, mv::HUE, 170);
    SetColours(f, me);
    MemberReal_Set(me, mv::varcheck_t, 0);
    // The maker sets image_index only after Create has run, so a letter made by Alarm 0 still sees
    // its starting frame 0 here and waits (0 + 1) * 5 = 5 steps.
    MemberElement_Set(me, mv::alarm, 0, Local((MemberReal(me, mv::image_index) + 1) * 5));
    f.line(2);
    Member_Get(me, mv::COL, col);
    Element_Get(col, 0, c0);
    Element_Get(col, 1, c1);
    NewArray(f, &colours.v, c0, c1);
    NewArray(f, &alphas.v, 0.65, 0.0);
    Script(f, qvl_Script_particles_set_value, &interval.v, 4.0);
    Script(f, qvl_Script_trail_add, nullptr, *Member_Get(me, mv::id, id), colours, alphas, 0.66, interval,
           undefined);
    return result;
}

RValue* qvl_Object_o_vfx_levelup_char_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_char_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local made, frame, last(static_cast<double>(kLastLetter));
    Member_Get(me, mv::image_index, frame);
    // The next letter starts from ystart because y has already begun to sink; using y would make
    // the row slope downwards.
    const double x = MemberReal(me, mv::x), ystart = MemberReal(me, mv::ystart);
    const double depth = MemberReal(me, mv::depth);
    f.line(1);
    // Measured from the first letter, frames 0 to 4 stand at 0, 6, 12, 18 and 24 pixels, and
    // frames 5 to 7 at 36, 42 and 48. Frame 7 makes no successor, which ends the chain.
    if (!Value_EqualsInt(&frame.v, kWideGapAfter) && Value_Less(&frame.v, &last.v)) {
        Builtin(f, bi::instance_create_depth, &made.v, x + 6, ystart, depth, kLetter);
        MemberReal_Set(Instance_Of(f, made), mv::image_index, frame.Real() + 1);
    } else if (Value_EqualsInt(&frame.v, kWideGapAfter)) {
        f.line(2);
        Builtin(f, bi::instance_create_depth, &made.v, x + 12, ystart, depth, kLetter);
        MemberReal_Set(Instance_Of(f, made), mv::image_index, kWideGapAfter + 1);
    } else if (Value_EqualsInt(&frame.v, kLastLetter)) {
        f.line(3);
        Local burst;
        Builtin(f, bi::instance_exists, &burst.v, kBurst);
        // The burst may already be gone by now, so its alarm is set, to one second of steps, only
        // when an instance exists.
        if (burst.Truthy()) {
            QBObjectBase* b = Instance_Of(f, Local(kBurst));
            MemberElement_Set(b, mv::alarm, 0, Local(RoomSpeed()));
        }
    }
    return result;
}

RValue* qvl_Object_o_vfx_levelup_char_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_char_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined;
    const double speed = RoomSpeed();
    f.line(1);
    MemberReal_Set(me, mv::varcheck_t, MemberReal(me, mv::varcheck_t) + 1);
    f.line(2);
    const double hue = MemberReal(me, mv::HUE);
    MemberReal_Set(me, mv::HUE, hue < 255 ? hue + 1 : 0);
    f.line(3);
    MemberReal_Set(me, mv::image_alpha, std::clamp(MemberReal(me, mv::image_alpha) + 0.05, 0.0, 1.0));
    f.line(4);
    double xs = MemberReal(me, mv::image_xscale), ys = MemberReal(me, mv::image_yscale);
    if (xs <= 1) MemberReal_Set(me, mv::count, MemberReal(me, mv::count) + 1);
    f.line(5);
    const double frame = MemberReal(me, mv::image_index);
    // Later letters get a shorter wait to make up for their later birth. At 60 steps a second
    // frame 0 folds once count passes 120 and frame 7 once it passes 85, but frame 7 was made 7 *
    // 5 = 35 steps later, so both start together.
    if (MemberReal(me, mv::count) > speed * 2 - frame * 5) {
        xs = xs > 0 ? xs - 0.05 : 0;
        ys = std::clamp(ys < 2 ? ys + 0.075 : 2.0, 0.0, 2.0);
        MemberReal_Set(me, mv::image_xscale, xs);
        MemberReal_Set(me, mv::image_yscale, ys);
        // The height decides the end: from 1 it needs 14 steps of 0.075 to be clamped at 2, when
        // the width is still about 0.3.
        if (ys >= 2) {
            Script(f, qvl_Script_del, nullptr, undefined, undefined);
            if (frame == kLastLetter) ClearLevelUp();
        }
    } else {
        MemberReal_Set(me, mv::image_xscale, xs < 1 ? xs + 0.025 : 1);
        MemberReal_Set(me, mv::image_yscale, ys > 1 ? ys - 0.05 : 1);
    }
    f.line(6);
    const double y = MemberReal(me, mv::y), rest = MemberReal(me, mv::ystart) + 16;
    // Each step covers 5% of the distance left, which alone would never arrive; rounding stops it
    // within half a pixel. From ystart 100 the first step gives 100.8.
    if (std::round(y) < rest) MemberReal_Set(me, mv::y, y + (rest - y) * 0.05);
    f.line(7);
    if (MemberReal(me, mv::varcheck_t) >= speed / 4) {
        SetColours(f, me);
        Local col, c0;
        Member_Get(me, mv::COL, col);
        Member_Set(me, mv::image_blend, *Element_Get(col, 0, c0));
        MemberReal_Set(me, mv::varcheck_t, 0);
    }
    return result;
}

RValue* qvl_Object_o_vfx_levelup_char_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_levelup_char_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    // Clean Up also runs when the room ends, so the flag is reset even if the fold never finished.
    ClearLevelUp();
    return result;
}
