// o_GUI_devbuild_disclaimer: the notice shown after the first-start brightness setup: a title,
// the dialogue text "MESSAGE_DEVBUILD" wrapped to 256 pixels and the confirm key's hint on a dark
// screen. It fades in, waits for confirm and, a third of a second later, fades to NEXT_ROOM
// (handed over by its creator). Drawn in Draw End over the 384 x 216 area at the room's origin.
#include "objects/member_numbers.h"
#include "objects/post_process.h"
#include "player_actions.h"

namespace {

using post_process::Less;

constexpr double kDepth = -1000;
constexpr int64_t kOpening = 27, kActive = 3, kClosing = 28, kIdle = 24;
constexpr double kConfirm = 16, kSndConfirm = 64, kFrame = 145;
constexpr double kFill = 1967879, kTitle = 5275647, kTitleShadow = 2097280, kHint = 16761538;

void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::state, v);
}

void SetFont(CompiledFrame& f, double role) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, role);
    Builtin(f, bi::draw_set_font, nullptr, font);
}

bool SurfaceExists(CompiledFrame& f) {
    Local surface, exists;
    Member_Get(f.self, mv::surf_fg, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

}  // namespace

// Create: opening and transparent; the texts in the current language, the message measured
// in the body font it is drawn with.
RValue* qvl_Object_o_GUI_devbuild_disclaimer_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_disclaimer_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local title, hint, list, line, text, lines, undefined;
    f.line(1);
    MemberReal_Set(me, mv::depth, kDepth);
    MemberReal_Set(me, mv::alpha, 0);
    MemberReal_Set(me, mv::t, 0);
    f.line(2);
    Script(f, qvl_Script_common_get, &title.v, "UI_LABEL_DISCLAIMER", undefined);
    Member_Set(me, mv::title, title);
    Script(f, qvl_Script_common_get, &hint.v, "UI_LABEL_CONTINUE", undefined);
    Member_Set(me, mv::text_ui, hint);
    f.line(3);
    SetFont(f, 0);
    f.line(4);
    Script(f, qvl_Script_textbox_get_ds_list, &list.v, "MESSAGE_DEVBUILD", 0.0);
    Builtin(f, bi::ds_list_find_value, &line.v, list, 3.0);
    Script(f, qvl_Script_textbox_fix_message, &text.v, line, 256.0);
    Member_Set(me, mv::text, text);
    Script(f, qvl_Script_textbox_get_lines_width, &lines.v, text);
    Member_Set(me, mv::text_lines, lines);
    Builtin(f, bi::ds_list_destroy, nullptr, list);
    f.line(5);
    SetState(me, kOpening);
    MemberReal_Set(me, mv::surf_fg, -1);
    return result;
}

// Step: fade in over 40 steps; confirm starts the closing; a third of a second later the one
// room change is asked for and the notice waits, fully shown, for the room to end.
RValue* qvl_Object_o_GUI_devbuild_disclaimer_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_disclaimer_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    switch (static_cast<int64_t>(MemberReal(me, mv::state))) {
    case kOpening: {
        f.line(1);
        const double alpha = MemberReal(me, mv::alpha) + 0.025;
        MemberReal_Set(me, mv::alpha, alpha);
        if (!Less(alpha, 1)) SetState(me, kActive);
        break;
    }
    case kActive:
        f.line(2);
        if (!player::ActionPressed(f, kConfirm)) break;
        SetState(me, kClosing);
        Script(f, qvl_Script_sfx_play, nullptr, kSndConfirm, 0.95);
        break;
    case kClosing: {
        f.line(3);
        const double t = MemberReal(me, mv::t) + 1;
        MemberReal_Set(me, mv::t, t);
        if (Less(t, post_process::RoomSpeed() * 0.33)) break;
        Local next;
        Script(f, qvl_Script_room_goto_ext, nullptr, "FADE", *Member_Get(me, mv::NEXT_ROOM, next));
        SetState(me, kIdle);
        break;
    }
    default:
        break;
    }
    return result;
}

// Draw: nothing in the room's own pass.
RValue* qvl_Object_o_GUI_devbuild_disclaimer_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_disclaimer_Draw_0", self, other, result, argc, args, 0);
    return result;
}

// Draw End: the dark fill and the text surface at the notice's alpha.
RValue* qvl_Object_o_GUI_devbuild_disclaimer_Draw_73(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_disclaimer_Draw_73", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(2);
    Builtin(f, bi::draw_set_alpha, nullptr, MemberReal(f.self, mv::alpha));
    f.line(3);
    Script(f, qvl_Script_draw_screen_fill, nullptr, kFill);
    f.line(4);
    if (!SurfaceExists(f)) Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(5);
    if (SurfaceExists(f)) Builtin(f, bi::draw_surface, nullptr, *Member_Get(f.self, mv::surf_fg, surface), 0.0, 0.0);
    f.line(6);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

// User event 0: the title, the message centred line by line, the confirm hint and the frame,
// drawn once into surf_fg. A surface the device cannot make leaves the texts out this frame.
RValue* qvl_Object_o_GUI_devbuild_disclaimer_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_disclaimer_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, set, text, lines, title, hint;
    f.line(1);
    if (!SurfaceExists(f)) {
        Builtin(f, bi::surface_create, &surface.v, 384.0, 216.0);
        Member_Set(me, mv::surf_fg, surface);
    }
    if (!SurfaceExists(f)) return result;
    f.line(2);
    Builtin(f, bi::surface_set_target, &set.v, *Member_Get(me, mv::surf_fg, surface));
    if (!set.Truthy()) return result;
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(3);
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 0.0);
    f.line(4);
    SetFont(f, 1);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 8.0, *Member_Get(me, mv::title, title), kTitle, 1.0,
           kTitleShadow);
    f.line(5);
    SetFont(f, 0);
    Member_Get(me, mv::text, text);
    Member_Get(me, mv::text_lines, lines);
    Script(f, qvl_Script_textbox_draw_colored_text, nullptr, 192.0, 48.0, text, lines);
    f.line(6);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    Builtin(f, bi::draw_set_colour, nullptr, kHint);
    SetFont(f, 0);
    Script(f, qvl_Script_draw_key_mini, nullptr, kConfirm, 0.0, 28.0, 200.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, 33.0, 195.0, *Member_Get(me, mv::text_ui, hint));
    f.line(7);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kFrame, 0.0, 6.0, 6.0, 372.0, 204.0);
    f.line(8);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Clean Up: the text surface goes with the notice.
RValue* qvl_Object_o_GUI_devbuild_disclaimer_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_disclaimer_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_fg, surface));
    return result;
}
