// o_textbox, drawing: every frame the speakers' portraits (at three times the GUI's
// resolution), the box, the skip hint, the speaker's name, the typed part of the line through
// a window of the text surface and, once the line is out, the continue arrow. The box keeps
// clear of the letterbox bars, which it brings in when there are none.
#include <algorithm>
#include <cmath>

#include "game_assets.h"
#include "objects/o_textbox.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;
using player_character::Truthy;

namespace {

constexpr double kBorders = 11;  // o_cutscene_borders
constexpr double kShadowBlue = 1967879, kWhite = 16777215, kDimmed = 4210752;
constexpr double kStart = 14;

// The bars' current height; 0 while they have not set one.
double BarsHeight(CompiledFrame& f) {
    Local bars, undefined, size;
    Script(f, qvl_Script_instance_create_unique, &bars.v, 0.0, 0.0, kBorders, undefined, undefined);
    QBObjectBase* instance = Instance_Of(f, bars);
    if (instance == nullptr || !Object_GetVar(instance, mv::size_act.id, ARRAY_NO_INDEX, &size.v)) return 0;
    return IsUndefined(size.v) ? 0 : size.Real();
}

// Each record's portrait, side ones mirrored, the speaker full size and white, the others at
// 90 % and dark grey; in the 1152 x 648 space.
void DrawPortraits(CompiledFrame& f, double y, double a) {
    Local chars, count, record, sprite, index, position, xoff, width;
    Member_Get(f.self, mv::text_chars, chars);
    if (Value_Kind(&chars.v) != VALUE_ARRAY) return;
    Builtin(f, bi::array_length, &count.v, chars);
    const double active = Real(f.self, mv::text_chars_active);
    const int32_t n = Value_AsInt32(&count.v);
    for (int32_t k = 0; k < n; ++k) {
        Element_Get(chars.v, k, record);
        QBObjectBase* r = Struct_Of(record);
        if (r == nullptr) continue;
        Member_Get(r, mv::sprite, sprite);
        Member_Get(r, mv::index, index);
        Member_Get(r, mv::position, position);
        Member_Get(r, mv::xoff, xoff);
        Builtin(f, bi::sprite_get_width, &width.v, sprite);
        const double w = width.Real() / 6, side = position.Real();
        const double rest = player_character::Same(side, 0) ? 192 : (side > 0 ? 384 - w - 8 : w + 8);
        const bool speaking = player_character::Same(k, active);
        const double colour = speaking ? kWhite : kDimmed, s = speaking ? 1 : 0.9;
        const double xscale = player_character::Same(side, 0) ? s : -s;
        Builtin(f, bi::draw_sprite_ext, nullptr, sprite, index, (rest + xoff.Real()) * 3, (y + 2) * 3, xscale, s, 0.0,
                colour, a);
    }
}

// The player's name, shown while a choice list is open.
void PlayerName(CompiledFrame& f, Local& out) {
    Local players, id, record, part;
    Target_Get(static_cast<int32_t>(game_asset::object_o_Controller_main), mv::players_list, players);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &record.v, players, id);
    Member_Get(Struct_Of(record), mv::OTHER, part);
    Member_Get(Struct_Of(part), mv::NAME, out);
}

// The typed part of the line, redrawn into the text surface, shown through a window that
// scrolling moves down.
void DrawText(CompiledFrame& f, double y, double a) {
    QBObjectBase* me = f.self;
    Local surface, exists, shown, undefined;
    Member_Get(me, mv::_TEXT_SURFACE, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        o_textbox::NewTextSurface(f);
        Member_Get(me, mv::_TEXT_SURFACE, surface);
    }
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    Member_Get(me, mv::_FINAL_STRING, shown);
    Script(f, qvl_Script_textbox_draw_colored_text, nullptr, 0.0, 0.0, shown, undefined, undefined, undefined,
           undefined);
    Builtin(f, bi::surface_reset_target, nullptr);
    const double w = Real(me, mv::_SURF_W), h = Real(me, mv::box_h) - 14;
    Builtin(f, bi::draw_surface_part_ext, nullptr, surface, 0.0, Real(me, mv::_SURF_YOFF), w, h,
            Real(me, mv::box_pad) + 16, y + 13, 1.0, 1.0, -1.0, a);
}

}  // namespace

namespace o_textbox {

void NewTextSurface(CompiledFrame& f) {
    Local surface;
    Builtin(f, bi::surface_create, &surface.v, Real(f.self, mv::_SURF_W), 216.0);
    Member_Set(f.self, mv::_TEXT_SURFACE, surface);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::surface_reset_target, nullptr);
}

}  // namespace o_textbox

// Draw GUI: portraits, box, skip hint, name, text and arrow, in that order.
RValue* qvl_Object_o_textbox_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local font, skip, exists, width, name, msg, length, arrow;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(2);
    const double b = BarsHeight(f);
    f.line(3);
    const double boxH = Real(me, mv::box_h);
    const bool bottom = player_character::Same(Real(me, mv::box_screen_position), 1);
    const double y = bottom ? 216 - boxH - 4 - b : 4 + b;
    f.line(4);
    if (Truthy(me, mv::ON)) {
        const double alpha = Real(me, mv::box_alpha);
        SetReal(me, mv::box_alpha, player_character::Less(alpha, 0.85) ? alpha + 0.05 : 0.85);
    }
    f.line(5);
    const double boxAlpha = Real(me, mv::box_alpha), a = boxAlpha / 0.85;
    f.line(6);
    Script(f, qvl_Script_GUI_init, nullptr, 3.0);
    DrawPortraits(f, y, a);
    f.line(7);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(8);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, static_cast<double>(game_asset::sprite_spr_panel_fill), 0.0,
            4.0, y + 1, 376.0, boxH, kShadowBlue, boxAlpha);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, static_cast<double>(game_asset::sprite_spr_textbox_frame),
            0.0, 4.0, y + 1, 376.0, boxH, -1.0, boxAlpha);
    f.line(9);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::font_textbox, font));
    f.line(10);
    if (Truthy(me, mv::text_can_skip)) {
        Member_Get(me, mv::_SKIP_SURFACE, skip);
        Builtin(f, bi::surface_exists, &exists.v, skip);
        if (!exists.Truthy()) {
            Builtin(f, bi::event_user, nullptr, 1.0);
            Member_Get(me, mv::_SKIP_SURFACE, skip);
        }
        Builtin(f, bi::draw_set_alpha, nullptr, a / 2);
        Builtin(f, bi::surface_get_width, &width.v, skip);
        Builtin(f, bi::draw_surface, nullptr, skip, 192 - width.Real() / 2, bottom ? 0.0 : 200.0);
    }
    f.line(11);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, a);
    f.line(12);
    Builtin(f, bi::draw_set_colour, nullptr, *Member_Get(me, mv::text_name_colour, name));
    const bool choosing = Truthy(me, mv::CHOICE_SELECTION_MODE);
    if (choosing) {
        PlayerName(f, name);
    } else {
        Member_Get(me, mv::text_name, name);
    }
    Script(f, qvl_Script_draw_text_fixed, nullptr, Real(me, mv::box_pad) + 12, y + 3, name);
    f.line(13);
    if (!choosing) DrawText(f, y, a);
    f.line(14);
    Member_Get(me, mv::text_msg, msg);
    Builtin(f, bi::string_length, &length.v, msg);
    if (std::floor(Real(me, mv::_CHAR_COUNT)) >= length.Real()) {
        Member_Get(me, mv::arrow_index, arrow);
        Builtin(f, bi::draw_sprite, nullptr, static_cast<double>(game_asset::sprite_spr_textbox_arrow), arrow,
                192.0, y + boxH - 2);
    }
    f.line(15);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

// User event 1: the skip hint ("start"'s glyph in place of "%key%") rendered once into a
// surface of its own, as wide as the text with a blank for the glyph.
RValue* qvl_Object_o_textbox_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local font, message, plain, width, surface, keys, no;
    f.line(1);
    Builtin(f, bi::draw_set_font, nullptr, *Member_Get(me, mv::font_textbox, font));
    f.line(2);
    Member_Get(me, mv::SKIP_MESSAGE, message);
    Builtin(f, bi::string_replace_all, &plain.v, message, "%key%", " ");
    Builtin(f, bi::string_width, &width.v, plain);
    constexpr double h = 16;
    f.line(3);
    Builtin(f, bi::surface_create, &surface.v, std::max(1.0, width.Real()), h);
    Member_Set(me, mv::_SKIP_SURFACE, surface);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    f.line(4);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 1.0);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    f.line(5);
    NewArray(f, &keys.v, kStart);
    Script(f, qvl_Script_draw_text_info, nullptr, 0.0, h / 2 - 1, message, keys, SetBool(no, false));
    f.line(6);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}
