// o_GUI_info_artifact: the card that announces an artifact just gained: its name on a plate and
// its long description on a panel below, over a darkened backdrop. Idle until its Alarm 0 (by
// then the opener has set ART_ID) reads the texts; it fades in, waits for confirm, fades out and
// goes; for artifact 0 it then schedules scripted event 36. The texts are drawn once into a
// surface of the scaled GUI's size.
#include "objects/info_card.h"

using namespace info_card;

RValue* qvl_Object_o_GUI_info_artifact_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_artifact_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    MemberReal_Set(f.self, mv::ART_ID, 0);
    return result;
}

// Create: idle and transparent, no surface yet, the GUI scale taken once; the texts a step on.
RValue* qvl_Object_o_GUI_info_artifact_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_artifact_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local scale;
    f.line(1);
    Start(me);
    Script(f, qvl_Script_GUI_get_size_fullscreen, &scale.v);
    Member_Set(me, mv::GUI_SIZE, scale);
    post_process::SetAlarm(me, 0, 1);
    return result;
}

// Alarm 0: the artifact's name and long description in the current language; the card opens.
RValue* qvl_Object_o_GUI_info_artifact_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_artifact_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, text;
    f.line(1);
    Member_Get(me, mv::ART_ID, id);
    Script(f, qvl_Script_artifact_get_name, &text.v, id);
    Member_Set(me, mv::text_name, text);
    Script(f, qvl_Script_artifact_get_desc_long, &text.v, id);
    Member_Set(me, mv::text_desc, text);
    SetState(me, kOpening);
    return result;
}

// Step: the shared fade and confirm; closing artifact 0 schedules event 36 a third of a
// second on.
RValue* qvl_Object_o_GUI_info_artifact_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_artifact_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (!StepCard(f)) return result;
    f.line(3);
    Local id, zero(0.0), undefined;
    Member_Get(me, mv::ART_ID, id);
    if (Value_Equals(&id.v, &zero.v))
        Script(f, qvl_Script_event_set_alarm, nullptr, kFollowUpEvent, post_process::RoomSpeed() * 0.33, undefined);
    Script(f, qvl_Script_del, nullptr);
    return result;
}

// User event 0: backdrop, name plate and description panel, laid out in pixels of the scaled
// GUI so the card keeps its size and stays centred whatever the scale.
RValue* qvl_Object_o_GUI_info_artifact_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_artifact_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local name, desc, width, height, font;
    const double s = MemberReal(me, mv::GUI_SIZE);
    const double W = 384 * s, H = 216 * s;
    f.line(1);
    if (!BeginSurface(f, W, H, 0.33)) return result;
    f.line(3);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    f.line(4);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kBackdrop, 0.0, 0.0, 0.0, W, H, kDark, 0.5);
    f.line(5);
    Member_Get(me, mv::text_name, name);
    Builtin(f, bi::string_width, &width.v, name);
    Local rounded;
    Builtin(f, bi::round, &rounded.v, width.Real() + 32);
    const double nw = rounded.Real();
    double x = (W - nw) / 2, y = H / 4 + 8;
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kPlate, 0.0, x, y, nw, 24.0, kDark, 0.85);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kPlateFrame, 0.0, x, y, nw, 24.0, -1.0, 1.0);
    f.line(6);
    Builtin(f, bi::draw_set_colour, nullptr, kNameColour);
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 1.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, W / 2, y + 12, name);
    f.line(7);
    Member_Get(me, mv::text_desc, desc);
    Builtin(f, bi::string_width_ext, &width.v, desc, -1.0, W * 0.5);
    Builtin(f, bi::string_height_ext, &height.v, desc, -1.0, W * 0.5);
    const double dw = width.Real(), dh = height.Real() + 24;
    x = (W - dw) / 2;
    y = H / 4 + 32;
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kPanel, 0.0, x - 16, y, dw + 32, dh, kDark, 0.85);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kFrame, 0.0, x - 16, y, dw + 32, dh, -1.0, 1.0);
    f.line(8);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    Builtin(f, bi::draw_set_colour, nullptr, kDark);
    Builtin(f, bi::draw_text_ext, nullptr, W / 2, y + 13, desc, -1.0, W * 0.5);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    Builtin(f, bi::draw_text_ext, nullptr, W / 2, y + 12, desc, -1.0, W * 0.5);
    f.line(9);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Draw GUI: nothing while idle; else the text surface (drawn again when lost) over the GUI at
// the card's scale, at the card's alpha.
RValue* qvl_Object_o_GUI_info_artifact_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_artifact_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local size, surface;
    f.line(1);
    if (State(me) == kIdle) return result;
    f.line(2);
    if (!SurfaceExists(f, mv::surf)) Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(3);
    Script(f, qvl_Script_GUI_init, nullptr, *Member_Get(me, mv::GUI_SIZE, size));
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, MemberReal(me, mv::image_alpha));
    if (SurfaceExists(f, mv::surf)) Builtin(f, bi::draw_surface, nullptr, *Member_Get(me, mv::surf, surface), 0.0, 0.0);
    f.line(5);
    Script(f, qvl_Script_GUI_init, nullptr);
    return result;
}

RValue* qvl_Object_o_GUI_info_artifact_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_artifact_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    if (SurfaceExists(f, mv::surf)) Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf, surface));
    return result;
}
