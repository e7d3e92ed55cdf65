// o_GUI_info_skill: the card that announces a skill just gained: its icon on an emblem, its name,
// its description with the special and right keys' glyphs, and a small preview of the skill
// played from the sequence "sq_Skills_<n>" on a layer drawn into a surface of its own. It lives
// as the artifact card does (idle, opening, waiting for confirm, closing); closing the card of
// skill 0 makes that skill active, frees the player, shows the HUD and schedules event 36.
// A card without a skill (SKILL_ID below 0) shows empty texts and no preview.
#include "objects/info_card.h"

using namespace info_card;

namespace {

constexpr double kEmblem = 254, kIcons = 51;
constexpr double kEmblemTint = 14052448, kTitle = 5275647, kTitleShadow = 2097280;
constexpr double kPreviewDepthOffset = -10;
constexpr char kPreviewLayer[] = "Sequences";

bool HasSkill(QBObjectBase* me) {
    return post_process::Greater(MemberReal(me, mv::SKILL_ID), -1);
}

// The preview layer, destroyed when it exists (only one may).
void DestroyPreviewLayer(CompiledFrame& f) {
    Local layer, exists;
    Builtin(f, bi::layer_get_id, &layer.v, Local(kPreviewLayer));
    Builtin(f, bi::layer_exists, &exists.v, layer);
    if (exists.Truthy()) Builtin(f, bi::layer_destroy, nullptr, layer);
}

}  // namespace

RValue* qvl_Object_o_GUI_info_skill_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    MemberReal_Set(f.self, mv::SKILL_ID, 0);
    return result;
}

// Create: idle and transparent, no surfaces yet; the texts a step on, once the opener has set
// SKILL_ID.
RValue* qvl_Object_o_GUI_info_skill_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Start(me);
    MemberReal_Set(me, mv::SKILL_ID, 0);
    MemberReal_Set(me, mv::surf_seq, -1);
    post_process::SetAlarm(me, 0, 1);
    return result;
}

// Alarm 0: the skill's name and description in the current language (empty without a skill);
// the card opens.
RValue* qvl_Object_o_GUI_info_skill_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local id, name(""), desc("");
    f.line(1);
    Member_Get(me, mv::SKILL_ID, id);
    if (HasSkill(me)) {
        Script(f, qvl_Script_skills_get_name, &name.v, id);
        Script(f, qvl_Script_skills_get_desc, &desc.v, id);
    }
    Member_Set(me, mv::text_name, name);
    Member_Set(me, mv::text_desc, desc);
    SetState(me, kOpening);
    return result;
}

// Step: the shared fade and confirm; closing skill 0 hands the skill to the player.
RValue* qvl_Object_o_GUI_info_skill_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (!StepCard(f)) return result;
    f.line(4);
    Local id, zero(0.0), yes, undefined;
    Member_Get(me, mv::SKILL_ID, id);
    if (Value_Equals(&id.v, &zero.v)) {
        SetBool(yes, true);
        Script(f, qvl_Script_skills_set_active, nullptr, 0.0, yes);
        Script(f, qvl_Script_player_set_can_move, nullptr, yes);
        Script(f, qvl_Script_HUD_set_visible, nullptr, yes);
        Script(f, qvl_Script_event_set_alarm, nullptr, kFollowUpEvent, post_process::RoomSpeed() * 0.66, undefined);
    }
    Script(f, qvl_Script_del, nullptr);
    return result;
}

// User event 0: backdrop, emblem with the skill's icon, name, description with its key glyphs,
// the preview box and the frame, in a fixed 384 x 216 surface.
RValue* qvl_Object_o_GUI_info_skill_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local tint, font, text, keys;
    f.line(1);
    if (!BeginSurface(f, 384, 216, 0.66)) return result;
    f.line(2);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kBackdrop, 0.0, 0.0, 0.0, 384.0, 216.0, kDark, 0.5);
    f.line(3);
    Builtin(f, bi::merge_colour, &tint.v, kEmblemTint, kWhite, 0.45);
    Builtin(f, bi::draw_sprite_ext, nullptr, kEmblem, 1.0, 192.0, 56.0, 1.0, 1.0, 0.0, tint, 0.85);
    f.line(4);
    if (HasSkill(me)) Builtin(f, bi::draw_sprite, nullptr, kIcons, MemberReal(me, mv::SKILL_ID), 192.0, 56.0);
    f.line(5);
    Script(f, qvl_Script_font_get, &font.v, 1.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 0.0);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 88.0, *Member_Get(me, mv::text_name, text), kTitle, 1.0,
           kTitleShadow);
    f.line(6);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    NewArray(f, &keys.v, 7.0, 7.0, 2.0);
    Script(f, qvl_Script_draw_text_info, nullptr, 192.0, 112.0, *Member_Get(me, mv::text_desc, text), keys);
    f.line(7);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kPlate, 0.0, 142.0, 140.0, 96.0, 48.0, kDark, 0.85);
    Builtin(f, bi::draw_sprite_stretched_ext, nullptr, kPlateFrame, 0.0, 142.0, 140.0, 96.0, 48.0, -1.0, 1.0);
    f.line(8);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kFrame, 0.0, 6.0, 6.0, 372.0, 204.0);
    f.line(9);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// User event 1: the preview. Any old layer goes (the sequence restarts); for a skill, a new
// surface and a layer just above the card whose drawing the layer scripts send into it, with
// the skill's sequence at 0.66 of its speed when the data file has one.
RValue* qvl_Object_o_GUI_info_skill_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, layer, begin, end, id, number, name, seq, element;
    f.line(1);
    DestroyPreviewLayer(f);
    f.line(2);
    if (!HasSkill(me)) return result;
    Builtin(f, bi::surface_create, &surface.v, 384.0, 216.0);
    Member_Set(me, mv::surf_seq, surface);
    Builtin(f, bi::layer_create, &layer.v, MemberReal(me, mv::depth) + kPreviewDepthOffset, Local(kPreviewLayer));
    Global_Get(gv::layer_to_surface_start, begin);
    Global_Get(gv::layer_to_surface_end, end);
    Builtin(f, bi::layer_script_begin, nullptr, layer, begin);
    Builtin(f, bi::layer_script_end, nullptr, layer, end);
    Builtin(f, bi::string, &number.v, *Member_Get(me, mv::SKILL_ID, id));
    Add(name, Local("sq_Skills_"), number);
    Builtin(f, bi::asset_get_index, &seq.v, name);
    f.line(5);
    if (!post_process::Differ(seq.Real(), -1)) return result;
    Builtin(f, bi::layer_sequence_create, &element.v, layer, 0.0, 0.0, seq);
    Builtin(f, bi::layer_sequence_speedscale, nullptr, element, 0.66);
    return result;
}

// Draw GUI: nothing while idle; the text surface, then the 89 x 48 window of the preview over
// the preview box, both at the card's alpha (the GUI is assumed 384 x 216).
RValue* qvl_Object_o_GUI_info_skill_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface;
    f.line(1);
    if (State(me) == kIdle) return result;
    f.line(2);
    if (!SurfaceExists(f, mv::surf)) Builtin(f, bi::event_user, nullptr, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, MemberReal(me, mv::image_alpha));
    if (SurfaceExists(f, mv::surf)) Builtin(f, bi::draw_surface, nullptr, *Member_Get(me, mv::surf, surface), 0.0, 0.0);
    f.line(3);
    if (!HasSkill(me)) return result;
    if (!SurfaceExists(f, mv::surf_seq)) Builtin(f, bi::event_user, nullptr, 1.0);
    if (SurfaceExists(f, mv::surf_seq))
        Builtin(f, bi::draw_surface_part, nullptr, *Member_Get(me, mv::surf_seq, surface), 0.0, 6.0, 89.0, 48.0, 145.0,
                134.0);
    return result;
}

// Clean Up: both surfaces and the preview layer go with the card.
RValue* qvl_Object_o_GUI_info_skill_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_info_skill_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    if (SurfaceExists(f, mv::surf)) Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf, surface));
    if (SurfaceExists(f, mv::surf_seq))
        Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_seq, surface));
    DestroyPreviewLayer(f);
    return result;
}
