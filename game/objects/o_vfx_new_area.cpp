// o_vfx_new_area: the banner of a zone's first visit in a save. The zone line fades in over
// 40 steps, the area line under it only once the zone line is opaque; both hold for 2.5
// seconds and fade out together over 100 steps. The names are taken once, at creation, from
// the zone table for the zone and area room_set_zone has just stored.
#include <algorithm>

#include "member_numbers.h"
#include "player.h"
#include "qvl.h"

namespace {

// Runs a two-line banner as a small state machine: Create enters kAppearing, and Step moves it on
// to kHolding and then kDisappearing, which ends in deletion. The two-element alpha array links
// the events, with element 0 for the zone line and element 1 for the area line. Step alone changes
// the opacities after Create, and the Draw GUI event derives both transparency and vertical
// position from them.
constexpr int kAppearing = 27, kHolding = 3, kDisappearing = 28;
// GameMaker colours hold blue in the high byte and red in the low one: 5275647 is 0x507FFF, so red
// 255, green 127, blue 80.
constexpr double kOrange = 5275647, kCrimson = 2097280, kWhite = 16777215, kNightBlue = 1967879;

double Alpha(QBObjectBase* me, int32_t i) {
    Local pair, v;
    Member_Get(me, mv::alpha, pair);
    return Value_AsReal(Element_Get(pair, i, v));
}

void SetAlpha(QBObjectBase* me, int32_t i, double value) {
    Local pair;
    Member_Get(me, mv::alpha, pair);
    Element_Set(pair.v, i, Local(value));
    // The array is stored back after the write, so the member holds whatever array the write left
    // in pair.
    Member_Set(me, mv::alpha, pair);
}

}  // namespace

RValue* qvl_Object_o_vfx_new_area_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_new_area_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local pair, names, font;
    f.line(1);
    MemberReal_Set(me, mv::depth, -1000);
    player::SetInt(me, mv::state, kAppearing);
    NewArray(f, &pair.v, 0.0, 0.0);
    Member_Set(me, mv::alpha, pair);
    Script(f, qvl_Script_room_get_zone_name, &names.v);
    Member_Set(me, mv::text_zone, names);
    MemberReal_Set(me, mv::line_w, 0);
    MemberReal_Set(me, mv::t, 0);
    f.line(2);
    Script(f, qvl_Script_font_get, &font.v, 2.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    return result;
}

RValue* qvl_Object_o_vfx_new_area_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_new_area_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local state, a, one(1.0), zero(0.0), t, speed, limit, w, undefined;
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt(&state.v, kAppearing)) {
        f.line(1);
        a = Alpha(me, 0) + 0.025;
        SetAlpha(me, 0, a.Real());
        // Forty steps of 0.025 bring the zone line to 1, and only then does the timer t begin to
        // count.
        if (Value_GreaterEqual(&a.v, &one.v)) player::SetInt(me, mv::state, kHolding);
    } else if (Value_EqualsInt(&state.v, kHolding)) {
        f.line(2);
        MemberReal_Set(me, mv::t, MemberReal(me, mv::t) + 1);
        SetAlpha(me, 1, std::clamp(Alpha(me, 1) + 0.025, 0.0, 1.0));
        MemberReal_Set(me, mv::line_w, MemberReal(me, mv::line_w) * 0.975);
        BuiltinGlobal_Get(mv::room_speed, speed);
        // At 60 steps a second this is 150 steps; the area line takes the first 40 to fade in,
        // leaving about 110 with both lines opaque.
        limit = speed.Real() * 2.5;
        if (Value_GreaterEqual(Member_Get(me, mv::t, t), &limit.v)) player::SetInt(me, mv::state, kDisappearing);
    } else if (Value_EqualsInt(&state.v, kDisappearing)) {
        f.line(3);
        a = Alpha(me, 0) - 0.01;
        SetAlpha(me, 0, a.Real());
        SetAlpha(me, 1, Alpha(me, 1) - 0.01);
        MemberReal_Set(me, mv::line_w, MemberReal(me, mv::line_w) * (1 - 0.033));
        Member_Get(me, mv::line_w, w);
        // Both values must reach 0. line_w starts at 0 and is only ever multiplied, so it stays 0
        // and the opacity decides; a nonzero starting width would also have to shrink to 0 before
        // the banner could go.
        if (Value_LessEqual(&a.v, &zero.v) && Value_Equals(&w.v, &zero.v))
            Script(f, qvl_Script_del, nullptr, undefined, undefined);
    }
    return result;
}

RValue* qvl_Object_o_vfx_new_area_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_new_area_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined, font, names, text;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr, undefined);
    f.line(2);
    constexpr double cx = 192;
    Member_Get(me, mv::text_zone, names);
    const double a0 = Alpha(me, 0), a1 = Alpha(me, 1);
    f.line(3);
    Builtin(f, bi::draw_set_halign, nullptr, 1.0);
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, a0);
    f.line(5);
    Builtin(f, bi::draw_set_valign, nullptr, 2.0);
    f.line(6);
    Script(f, qvl_Script_font_get, &font.v, 2.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    f.line(7);
    // Bottom-aligned text rises from 70 to 66 as a0 goes from 0 to 1, and slides back down during
    // the fade-out.
    Script(f, qvl_Script_draw_text_shadow, nullptr, cx, 70 - 4 * a0, *Element_Get(names, 0, text), kOrange, 2.0,
           kCrimson);
    f.line(8);
    Builtin(f, bi::draw_set_alpha, nullptr, a1);
    f.line(9);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    f.line(10);
    // Font, alpha and vertical alignment are global draw state, so each is set again for the
    // second line.
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    f.line(11);
    // Mirrors the zone line: top-aligned text sinks from 59 to 63 as a1 grows.
    Script(f, qvl_Script_draw_text_shadow, nullptr, cx, 59 + 4 * a1, *Element_Get(names, 1, text), kWhite, 1.0,
           kNightBlue);
    f.line(12);
    // Later drawing would inherit the banner's transparency if alpha were not put back to 1.
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}
