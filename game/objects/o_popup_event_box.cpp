// o_popup_event_box: the short notice shown across the GUI. A band of the panel colour with
// cut-out ends carries a centred text (with markup); two glowing lines grow out from the middle
// along its top and bottom; an item icon may sit in a small box under it. It fades in (27),
// stays for t steps (3), fades out (28) and removes itself. Its creator sets text, t and item
// right after creating it, so the text is measured one step later.
#include "game_assets.h"
#include "player_character.h"
#include "qvl.h"

using player_character::Greater;
using player_character::Less;
using player_character::Real;
using player_character::SetInt;
using player_character::SetReal;

namespace {

constexpr int32_t kEntering = 27, kShown = 3, kLeaving = 28;
constexpr double kWhite = 16777215, kBlack = 0;
constexpr double kBandWidth = 384, kBandHeight = 16, kBandTop = 54, kTextY = 62, kCentreX = 192;
constexpr double kLinesGrown = 192;
constexpr double kBandEnd = game_asset::sprite_spr_popup_band_end;

// The one line of the band's edge at y from the growing end to the centre (brightest there)
// and its mirror.
void GlowLines(CompiledFrame& f, double y, double grown) {
    Builtin(f, bi::draw_line_width_colour, nullptr, 224 - grown, y, kCentreX, y, 1.0, kBlack, kWhite);
    Builtin(f, bi::draw_line_width_colour, nullptr, kCentreX, y, 160 + grown, y, 1.0, kWhite, kBlack);
}

// The surface as the render target; false when it cannot be (then nothing is to be reset).
bool DrawInto(CompiledFrame& f, const Local& surface) {
    Local set;
    Builtin(f, bi::surface_set_target, &set.v, surface);
    return set.Truthy();
}

}  // namespace

RValue* qvl_Object_o_popup_event_box_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_popup_event_box_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local widths;
    f.line(1);
    SetReal(me, mv::depth, -995);
    SetReal(me, mv::t, player_character::RoomSpeed() * 2.5);
    SetReal(me, mv::item, -1);
    SetReal(me, mv::box_yoff, 0);
    Member_Set(me, mv::text, Local("..."));
    Member_Set(me, mv::text_width, *NewArray(f, &widths.v, 0.0));
    SetReal(me, mv::alpha, 0);
    SetReal(me, mv::line_size, 0);
    SetInt(me, mv::state, kEntering);
    SetReal(me, mv::surf_text, -1);
    f.line(2);
    Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(3);
    player_character::SetAlarm(me, 0, 1);
    return result;
}

// One step after creation, when the creator has set the real text: its lines' widths, in the
// draw font current now.
RValue* qvl_Object_o_popup_event_box_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_popup_event_box_Alarm_0", self, other, result, argc, args, 0);
    Local text, widths;
    f.line(1);
    Script(f, qvl_Script_textbox_get_lines_width, &widths.v, *Member_Get(f.self, mv::text, text));
    Member_Set(f.self, mv::text_width, widths);
    return result;
}

RValue* qvl_Object_o_popup_event_box_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_popup_event_box_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local state, undefined;
    f.line(1);
    Member_Get(me, mv::state, state);
    const bool withItem = !player_character::Same(Real(me, mv::item), -1);
    if (Value_EqualsInt(&state.v, kEntering)) {
        f.line(2);
        SetReal(me, mv::alpha, Real(me, mv::alpha) + 0.025);
        SetReal(me, mv::line_size, Real(me, mv::line_size) + 4.8);
        if (withItem) SetReal(me, mv::box_yoff, Real(me, mv::box_yoff) + 0.1);
        if (!Less(Real(me, mv::alpha), 1) && !Less(Real(me, mv::line_size), kLinesGrown)) {
            SetReal(me, mv::alpha, 1);
            SetInt(me, mv::state, kShown);
        }
    } else if (Value_EqualsInt(&state.v, kLeaving)) {
        f.line(3);
        SetReal(me, mv::alpha, Real(me, mv::alpha) - 0.01);
        SetReal(me, mv::line_size, Real(me, mv::line_size) - 1.6);
        if (withItem) SetReal(me, mv::box_yoff, Real(me, mv::box_yoff) - 0.05);
        if (!Greater(Real(me, mv::alpha), 0)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    } else {
        f.line(4);
        SetReal(me, mv::t, Real(me, mv::t) - 1);
        if (!Greater(Real(me, mv::t), 0)) SetInt(me, mv::state, kLeaving);
    }
    f.line(5);
    SetReal(me, mv::image_alpha, Real(me, mv::alpha));
    return result;
}

// The band: a 384 x 16 surface of the panel colour whose two ends are cut to the end mask's
// shape (the mask subtracted takes the alpha away and leaves the colour). A surface that cannot
// be drawn on (no graphics device yet) is left as it is: Draw GUI builds the band again while
// it does not exist.
RValue* qvl_Object_o_popup_event_box_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_popup_event_box_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colour, band, mask;
    f.line(1);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    Builtin(f, bi::surface_create, &band.v, kBandWidth, kBandHeight);
    Member_Set(me, mv::surf_text, band);
    if (DrawInto(f, band)) {
        Script(f, qvl_Script_GUI_get_bg_colour, &colour.v);
        Builtin(f, bi::draw_set_colour, nullptr, colour);
        Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, kBandWidth, kBandHeight, false);
        Builtin(f, bi::surface_reset_target, nullptr);
    }
    f.line(3);
    Builtin(f, bi::surface_create, &mask.v, kBandWidth, kBandHeight);
    if (DrawInto(f, mask)) {
        Builtin(f, bi::draw_clear_alpha, nullptr, kBlack, 0.0);
        Builtin(f, bi::draw_sprite_ext, nullptr, kBandEnd, 0.0, 0.0, 0.0, 2.0, 1.0, 0.0, kBlack, 1.0);
        Builtin(f, bi::draw_sprite_ext, nullptr, kBandEnd, 0.0, kBandWidth, 0.0, -2.0, 1.0, 0.0, kBlack, 1.0);
        Builtin(f, bi::surface_reset_target, nullptr);
    }
    f.line(4);
    if (DrawInto(f, band)) {
        Builtin(f, bi::gpu_set_blendmode, nullptr, 3.0);
        Builtin(f, bi::draw_surface, nullptr, mask, 0.0, 0.0);
        Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
        Builtin(f, bi::surface_reset_target, nullptr);
    }
    f.line(5);
    Builtin(f, bi::surface_free, nullptr, mask);
    return result;
}

RValue* qvl_Object_o_popup_event_box_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_popup_event_box_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local band, exists, font, text, widths, no;
    f.line(1);
    Builtin(f, bi::surface_exists, &exists.v, *Member_Get(me, mv::surf_text, band));
    if (!exists.Truthy()) {
        Builtin(f, bi::event_user, nullptr, 0.0);
        Member_Get(me, mv::surf_text, band);
    }
    f.line(2);
    Builtin(f, bi::draw_set_alpha, nullptr, Real(me, mv::alpha));
    f.line(3);
    Builtin(f, bi::draw_surface, nullptr, band, 0.0, kBandTop);
    f.line(4);
    const double item = Real(me, mv::item);
    if (Greater(item, -1))
        Script(f, qvl_Script_draw_item_boxed, nullptr, item, kCentreX, 86 + 8 * Real(me, mv::box_yoff) / 6,
               16.0);
    f.line(5);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    Builtin(f, bi::draw_set_halign, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 1.0);
    f.line(6);
    Script(f, qvl_Script_textbox_draw_colored_text, nullptr, kCentreX, kTextY,
           *Member_Get(me, mv::text, text), *Member_Get(me, mv::text_width, widths), SetBool(no, false));
    f.line(7);
    const double grown = Real(me, mv::line_size);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    GlowLines(f, kBandTop, grown);
    GlowLines(f, 68, grown);
    f.line(8);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

RValue* qvl_Object_o_popup_event_box_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_popup_event_box_CleanUp_0", self, other, result, argc, args, 0);
    Local band;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_text, band));
    return result;
}
