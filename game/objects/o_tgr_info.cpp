// o_tgr_info: a hint area. While the player stands in it, its message (a key of the common
// strings, "%key%" marks shown as the glyphs of the actions in msg_keys) fades in as a framed
// panel near the bottom of the screen, and fades out when the player leaves. The panel is
// rendered once into a surface; an event flag may remove the trigger for good.
#include <algorithm>
#include <string>

#include "game_assets.h"
#include "member_numbers.h"
#include "objects.h"
#include "player_character.h"

using player_character::Greater;
using player_character::Less;

namespace {

// Sets the surface as the drawing target; false when it cannot be targeted (no graphics
// device), when there is nothing to draw into and no target to reset.
bool Target(CompiledFrame& f, const RValue& surface) {
    Local ok;
    Builtin(f, bi::surface_set_target, &ok.v, surface);
    return ok.Truthy();
}

constexpr double kPanel = game_asset::sprite_spr_info_panel;
constexpr double kFrame = game_asset::sprite_spr_textbox_frame;
constexpr double kWhite = 16777215, kBlack = 0;
constexpr double kMaxWidth = 368;  // 344 pixels of text and 12 of margin each side

double Number(CompiledFrame& f, CompiledFunction fn) {
    Local out;
    Script(f, fn, &out.v);
    return out.Real();
}

void SetFont(CompiledFrame& f) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
}

size_t Marks(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("%key%"); at != std::string::npos; at = text.find("%key%", at + 5)) ++count;
    return count;
}

// A message with more marks than keys is a content fault: the drawer shows nothing for the
// extra marks, and the trigger says so once, here, rather than on every render.
void CheckMarks(CompiledFrame& f, const RValue& text, const RValue& keys) {
    if (Value_Kind(&text) != VALUE_STRING || text.str == nullptr || text.str->text == nullptr) return;
    Local length;
    Builtin(f, bi::array_length, &length.v, keys);
    const size_t marks = Marks(text.str->text);
    if (marks <= static_cast<size_t>(length.Real())) return;
    const std::string message = "o_tgr_info: the message has " + std::to_string(marks) + " key marks but only " +
                                std::to_string(static_cast<int>(length.Real())) + " keys; the extra marks show no glyph";
    Local line;
    Value_InitString(&line.v, message.c_str());
    Script(f, qvl_Script_log_warning, nullptr, line);
}

}  // namespace

RValue* qvl_Object_o_tgr_info_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_info_PreCreate_0", self, other, result, argc, args, 0);
    Local empty(""), keys;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::msg_id, empty);
    NewArray(f, &keys.v, 0.0);
    Member_Set(f.self, mv::msg_keys, keys);
    MemberReal_Set(f.self, mv::del_act, 1);
    MemberReal_Set(f.self, mv::del_flag, -1);
    return result;
}

RValue* qvl_Object_o_tgr_info_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_info_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, text, keys, spaced, mark("%key%"), blanks("   "), size, box, yes;
    f.line(1);
    MemberReal_Set(me, mv::depth, -1000);
    f.line(2);
    SetFont(f);
    f.line(3);
    MemberReal_Set(me, mv::_GUI_SIZE, Number(f, qvl_Script_GUI_get_size_fullscreen) / 2);
    f.line(4);
    Script(f, qvl_Script_common_get, &text.v, *Member_Get(me, mv::msg_id, id));
    Member_Set(me, mv::msg_text, text);
    MemberReal_Set(me, mv::msg_alpha_t, 0);
    MemberReal_Set(me, mv::msg_alpha, 0);
    MemberReal_Set(me, mv::surf_msg, -1);
    CheckMarks(f, text, *Member_Get(me, mv::msg_keys, keys));
    f.line(5);
    Builtin(f, bi::string_replace_all, &spaced.v, text, mark, blanks);
    Builtin(f, bi::string_width, &size.v, spaced);
    MemberReal_Set(me, mv::surf_w, std::min(size.Real() + 24, kMaxWidth));
    f.line(6);
    Builtin(f, bi::string_height, &size.v, text);
    MemberReal_Set(me, mv::surf_h, size.Real() + 16);
    f.line(7);
    Script(f, qvl_Script_hitbox_set_default, &box.v);
    Member_Set(me, mv::hitbox, box);
    f.line(8);
    const double act = MemberReal(me, mv::del_act), flag = MemberReal(me, mv::del_flag);
    if (act != -1 && flag != -1) Script(f, qvl_Script_flag_destroy_instance, nullptr, act, flag, SetBool(yes, true));
    return result;
}

// Step: the fade angle climbs 2 degrees a step to 90 while the player is inside and falls 4 a
// step until it is no longer above 0 once it has left; the opacity is its sine.
RValue* qvl_Object_o_tgr_info_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_info_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local found, s;
    double t = MemberReal(me, mv::msg_alpha_t);
    f.line(1);
    Builtin(f, bi::instance_place, &found.v, MemberReal(me, mv::x), MemberReal(me, mv::y), obj::parent_Player);
    if (!player_character::IsNoone(found.v)) {
        if (Less(t, 90)) t += 2;
    } else {
        f.line(2);
        if (Greater(t, 0)) t -= 4;
    }
    MemberReal_Set(me, mv::msg_alpha_t, t);
    f.line(3);
    Builtin(f, bi::dsin, &s.v, std::max(0.0, t));
    Member_Set(me, mv::msg_alpha, s);
    return result;
}

// User Event 0: the panel rendered into its surface: background, message with key glyphs,
// frame.
RValue* qvl_Object_o_tgr_info_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_info_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surf, colour, undefined, text, keys, no;
    const double w = MemberReal(me, mv::surf_w), h = MemberReal(me, mv::surf_h);
    f.line(1);
    Builtin(f, bi::surface_create, &surf.v, w, h);
    Member_Set(me, mv::surf_msg, surf);
    // Without a graphics device no surface can be made: there is nothing to render into.
    Local exists;
    Builtin(f, bi::surface_exists, &exists.v, surf);
    if (!exists.Truthy()) return result;
    if (!Target(f, surf)) return result;
    f.line(2);
    Script(f, qvl_Script_GUI_get_bg_colour, &colour.v, undefined);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kPanel, 0.0, 0.0, 0.0, w, h, colour, 0.85);
    f.line(3);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 1.0);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    SetFont(f);
    f.line(4);
    Script(f, qvl_Script_draw_text_info, nullptr, 12.0, h / 2 - 1, *Member_Get(me, mv::msg_text, text),
           *Member_Get(me, mv::msg_keys, keys), SetBool(no, false));
    f.line(5);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kFrame, 0.0, 0.0, 0.0, w, h, kWhite, 1.0);
    f.line(6);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Draw GUI End: the panel centred 4 pixels above the bottom of the GUI space, darkened and
// transparent together while it fades.
RValue* qvl_Object_o_tgr_info_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_info_Draw_75", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surf, exists, tint;
    f.line(1);
    Builtin(f, bi::surface_exists, &exists.v, *Member_Get(me, mv::surf_msg, surf));
    if (!exists.Truthy()) Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(2);
    const double size = MemberReal(me, mv::_GUI_SIZE), gw = 384 * size, gh = 216 * size;
    f.line(3);
    Script(f, qvl_Script_GUI_init, nullptr, size);
    f.line(4);
    const double alpha = MemberReal(me, mv::msg_alpha);
    Builtin(f, bi::surface_exists, &exists.v, surf);
    if (Greater(alpha, 0) && exists.Truthy()) {
        Builtin(f, bi::merge_colour, &tint.v, kBlack, kWhite, alpha);
        Builtin(f, bi::draw_surface_ext, nullptr, *Member_Get(me, mv::surf_msg, surf),
                (gw - MemberReal(me, mv::surf_w)) / 2, gh - MemberReal(me, mv::surf_h) - 4, 1.0, 1.0, 0.0, tint, alpha);
    }
    f.line(5);
    Script(f, qvl_Script_GUI_init, nullptr, 1.0);
    return result;
}

RValue* qvl_Object_o_tgr_info_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_info_CleanUp_0", self, other, result, argc, args, 0);
    Local surf;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_msg, surf));
    return result;
}
