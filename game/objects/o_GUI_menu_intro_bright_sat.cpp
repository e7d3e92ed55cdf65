// o_GUI_menu_intro_bright_sat: the first start's picture setup. Left and right set the
// brightness (row 0), then, after confirm, the saturation (row 1); every change goes into the
// settings at once and the post-process overlay shows it live. Confirm on row 1 fades the
// screen out and writes the settings file; in room 2 it also marks the setup done (persistent
// flag 1), writes the flags and hands NEXT_ROOM to the development-build disclaimer. With flag
// 1 already set it only fades to NEXT_ROOM. Drawn in Draw End over the 384 x 216 area at the
// room's origin.
#include <algorithm>

#include "game_assets.h"
#include "objects/member_numbers.h"
#include "objects/post_process.h"
#include "player_actions.h"
#include "settings_record.h"

namespace {

using post_process::Greater;
using post_process::Less;

constexpr double kNextRoom = 15, kDepth = -1000, kSetupRoom = 2;
constexpr int64_t kFadingIn = 27, kActive = 3, kFadingOut = 28;
constexpr double kLeft = 1, kRight = 2, kConfirm = 16, kCancel = 17;
constexpr double kSndTick = 65, kSndConfirm = 64, kSndBack = 63;
constexpr double kSwatch = 105, kFrame = 145;
constexpr double kFill = 1967879, kTitle = 5275647, kTitleShadow = 2097280, kSubtitle = 6769487,
                 kHint = 16761538, kWhite = 16777215;
constexpr double kSaveSettings = 4, kSaveFlags = 5;

void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::state, v);
}

void Texts(CompiledFrame& f, std::initializer_list<const char*> keys, const SlotRef& member) {
    Local array, key, texts, undefined;
    NewArray(f, &array.v);
    for (const char* k : keys) {
        Value_SetString(&key.v, k);
        Builtin(f, bi::array_push, nullptr, array, key);
    }
    Script(f, qvl_Script_common_get_array, &texts.v, array, undefined);
    Member_Set(f.self, member, texts);
}

void RowTitles(CompiledFrame& f, double label) {
    if (label < 0.5)
        Texts(f, {"UI_BRIGHT_TITLE", "UI_BRIGHT_SUBTITLE"}, mv::titles);
    else
        Texts(f, {"UI_SAT_TITLE", "UI_SAT_SUBTITLE"}, mv::titles);
}

double Pos(QBObjectBase* me, int32_t row) {
    Local array, v;
    Member_Get(me, mv::pos, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || array.v.arr->length <= row) return 0;
    Element_Get(array.v, row, v.v);
    return v.Real();
}
void SetPos(QBObjectBase* me, int32_t row, double value) {
    Local array;
    Member_Get(me, mv::pos, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY) return;
    Element_Set(array.v, row, Local(value).v);
    Member_Set(me, mv::pos, array);
}

double Visual(const SlotRef& key) {
    Local visual, v;
    SettingsSection(mv::VISUAL, nullptr, visual);
    if (Struct_Of(visual.v) != nullptr) Member_Get(Struct_Of(visual.v), key, v);
    return v.Real();
}
void SetVisual(const SlotRef& key, double value) {
    Local visual;
    SettingsSection(mv::VISUAL, nullptr, visual);
    if (Struct_Of(visual.v) != nullptr) Member_Set(Struct_Of(visual.v), key, Local(value));
}

// Exactly one of left and right held moves the row's value a hundredth (the brightness, half
// the row's value, so by 0.005) and writes the setting; a tick on every fourth held frame.
void Slide(CompiledFrame& f, bool left) {
    QBObjectBase* me = f.self;
    const int32_t row = MemberReal(me, mv::label) > 0.5 ? 1 : 0;
    const double previous = Pos(me, row);
    const double sfx_t = MemberReal(me, mv::sfx_t) + 1;
    MemberReal_Set(me, mv::sfx_t, sfx_t);
    const double v = std::clamp(previous + (left ? -0.01 : 0.01), 0.0, row == 0 ? 2.0 : 1.0);
    SetPos(me, row, v);
    if (!post_process::Differ(v, previous)) return;
    if (static_cast<int64_t>(sfx_t) % 4 == 0 && Greater(v, 0) && Less(v, 2))
        Script(f, qvl_Script_sfx_play, nullptr, kSndTick, 0.95, left ? 0.9 : 1.1);
    if (row == 0)
        SetVisual(mv::brightness, v / 2);
    else
        SetVisual(mv::saturation, v);
}

void Active(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const bool left = player::ActionHeld(f, kLeft);
    const bool right = player::ActionHeld(f, kRight);
    const bool confirm = player::ActionPressed(f, kConfirm);
    const bool cancel = player::ActionPressed(f, kCancel);
    f.line(2);
    if (left != right) Slide(f, left);
    f.line(3);
    if (confirm) {
        if (MemberReal(me, mv::label) < 0.5) {
            MemberReal_Set(me, mv::label, 1);
            RowTitles(f, 1);
        } else {
            SetState(me, kFadingOut);
        }
        Builtin(f, bi::event_user, nullptr, 0.0);
        Script(f, qvl_Script_sfx_play, nullptr, kSndConfirm);
    }
    f.line(4);
    if (cancel) {
        const double label = std::max(0.0, MemberReal(me, mv::label) - 1);
        MemberReal_Set(me, mv::label, label);
        if (label < 0.5) RowTitles(f, 0);
        Builtin(f, bi::event_user, nullptr, 0.0);
        Script(f, qvl_Script_sfx_play, nullptr, kSndBack);
    }
}

// Fading out: 20 frames to dark, a third of a second dark, then the files, the hand-over in
// the first start's room, and the screen's end.
void FadingOut(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double alpha = MemberReal(me, mv::alpha) - 0.05;
    MemberReal_Set(me, mv::alpha, alpha);
    if (Greater(alpha, 0)) return;
    const double t = MemberReal(me, mv::t) + 1;
    MemberReal_Set(me, mv::t, t);
    if (Less(t, post_process::RoomSpeed() * 0.33)) return;
    f.line(2);
    Local room, made, next, undefined;
    Script(f, qvl_Script_game_save_file, nullptr, kSaveSettings);
    f.line(3);
    BuiltinGlobal_Get(mv::room, room);
    if (!post_process::Differ(room.Real(), kSetupRoom)) {
        Script(f, qvl_Script_flag_persistent_set, nullptr, 1.0, 1.0);
        Script(f, qvl_Script_game_save_file, nullptr, kSaveFlags);
        Script(f, qvl_Script_instance_create, &made.v, 0.0, 0.0,
               static_cast<double>(game_asset::object_o_GUI_devbuild_disclaimer));
        QBObjectBase* disclaimer = Instance_Of(f, made.v);
        if (disclaimer != nullptr) Member_Set(disclaimer, mv::NEXT_ROOM, *Member_Get(me, mv::NEXT_ROOM, next));
    }
    f.line(4);
    Script(f, qvl_Script_del, nullptr);
}

bool SurfaceExists(CompiledFrame& f) {
    Local surface, exists;
    Member_Get(f.self, mv::surf_fg, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

void SetFont(CompiledFrame& f, double role, bool jap) {
    Local font, japanese;
    Script(f, qvl_Script_font_get, &font.v, role, SetBool(japanese, jap));
    Builtin(f, bi::draw_set_font, nullptr, font);
}

}  // namespace

RValue* qvl_Object_o_GUI_menu_intro_bright_sat_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_bright_sat_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    MemberReal_Set(f.self, mv::NEXT_ROOM, kNextRoom);
    return result;
}

// Create: fading in on the brightness row, both rows from the settings; with the setup done
// before (flag 1 set) the fade to NEXT_ROOM is asked for at once and nothing but the dark fill
// is drawn.
RValue* qvl_Object_o_GUI_menu_intro_bright_sat_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_bright_sat_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local pos, flag, draw, next;
    f.line(1);
    MemberReal_Set(me, mv::depth, kDepth);
    MemberReal_Set(me, mv::label, 0);
    NewArray(f, &pos.v, Visual(mv::brightness) * 2, Visual(mv::saturation));
    Member_Set(me, mv::pos, pos);
    MemberReal_Set(me, mv::alpha, 0);
    MemberReal_Set(me, mv::t, 0);
    RowTitles(f, 0);
    Texts(f, {"UI_LABEL_CHOOSE", "UI_LABEL_MOVE", "UI_LABEL_BACK"}, mv::text_ui);
    SetState(me, kFadingIn);
    MemberReal_Set(me, mv::surf_fg, -1);
    MemberReal_Set(me, mv::sfx_t, 0);
    f.line(2);
    // An ordered comparison: a flag that is not a number is never below 1.
    Script(f, qvl_Script_flag_persistent_get, &flag.v, 1.0);
    const bool numeric = Value_Kind(&flag.v) == VALUE_NUMBER || Value_Kind(&flag.v) == VALUE_INT32 ||
                         Value_Kind(&flag.v) == VALUE_INT64 || Value_Kind(&flag.v) == VALUE_BOOL;
    const bool show = numeric && Less(flag.Real(), 1);
    Member_Set(me, mv::DRAW, SetBool(draw, show));
    f.line(3);
    if (!show) Script(f, qvl_Script_room_goto_ext, nullptr, "FADE", *Member_Get(me, mv::NEXT_ROOM, next));
    f.line(4);
    Builtin(f, bi::event_user, nullptr, 0.0);
    return result;
}

RValue* qvl_Object_o_GUI_menu_intro_bright_sat_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_bright_sat_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    switch (static_cast<int64_t>(MemberReal(me, mv::state))) {
    case kFadingIn: {
        const double alpha = MemberReal(me, mv::alpha) + 0.025;
        MemberReal_Set(me, mv::alpha, alpha);
        if (!Less(alpha, 1)) SetState(me, kActive);
        break;
    }
    case kFadingOut:
        FadingOut(f);
        break;
    default:
        Active(f);
        break;
    }
    return result;
}

// Draw: nothing in the room's own pass.
RValue* qvl_Object_o_GUI_menu_intro_bright_sat_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_bright_sat_Draw_0", self, other, result, argc, args, 0);
    return result;
}

namespace {

// Four swatches across the middle: navy to white for the brightness, red, green, blue and
// white for the saturation; drawn as they are, the overlay's pass shows the setting on them.
void Swatches(CompiledFrame& f, bool saturation, double alpha) {
    constexpr double kSteps[] = {0.16, 0.33, 0.66, 1};
    constexpr double kColours[] = {255, 32768, 16711680, 16777215};
    Local colour;
    for (int i = 0; i < 4; ++i) {
        const double x = 384.0 / 5 * (i + 1);
        if (saturation)
            Value_SetReal(&colour.v, kColours[i]);
        else
            Builtin(f, bi::merge_colour, &colour.v, kFill, kWhite, kSteps[i]);
        Builtin(f, bi::draw_sprite_ext, nullptr, kSwatch, 0.0, x, 108.0, 1.0, 1.0, 0.0, colour, alpha);
    }
}

}  // namespace

// Draw End: the dark fill; then, when shown, the row's title and subtitle, the swatches, the
// value as a percentage and the footer surface.
RValue* qvl_Object_o_GUI_menu_intro_bright_sat_Draw_73(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_bright_sat_Draw_73", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local titles, line, settings, game, language, value, text, surface;
    f.line(1);
    const double alpha = MemberReal(me, mv::alpha);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    Builtin(f, bi::draw_set_halign, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    f.line(2);
    Script(f, qvl_Script_draw_screen_fill, nullptr, kFill);
    f.line(3);
    if (MemberReal(me, mv::DRAW) < 0.5) return result;
    f.line(4);
    Global_Get(gv::Settings, settings);
    if (Struct_Of(settings.v) != nullptr) Member_Get(Struct_Of(settings.v), mv::GAME, game);
    if (Struct_Of(game.v) != nullptr) Member_Get(Struct_Of(game.v), mv::language, language);
    const bool jap = !post_process::Differ(language.Real(), 3);
    Member_Get(me, mv::titles, titles);
    SetFont(f, 1, jap);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 8.0, *Element_Get(titles, 0, line.v), kTitle, 1.0,
           kTitleShadow);
    f.line(5);
    SetFont(f, 0, jap);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 24.0, *Element_Get(titles, 1, line.v), kSubtitle, 1.0,
           kFill);
    f.line(6);
    const bool saturation = MemberReal(me, mv::label) > 0.5;
    Swatches(f, saturation, alpha);
    f.line(7);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    Builtin(f, bi::draw_set_halign, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, 0.0);
    const double v = saturation ? Visual(mv::saturation) : Visual(mv::brightness);
    Builtin(f, bi::string_format, &value.v, v * 100, 3.0, 0.0);
    Add(text, value, Local("%"));
    Script(f, qvl_Script_draw_text_fixed, nullptr, 192.0, 140.0, text);
    f.line(8);
    if (SurfaceExists(f))
        Builtin(f, bi::draw_surface, nullptr, *Member_Get(me, mv::surf_fg, surface), 0.0, 0.0);
    else
        Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(9);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

// User event 0: the footer (move and choose hints, back on the saturation row) and the frame,
// drawn into surf_fg. A surface the device cannot make leaves the footer out.
RValue* qvl_Object_o_GUI_menu_intro_bright_sat_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_bright_sat_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local w, h, surface, set, hints, label;
    f.line(1);
    Script(f, qvl_Script_camera_get_width, &w.v);
    Script(f, qvl_Script_camera_get_height, &h.v);
    f.line(2);
    if (!SurfaceExists(f)) {
        Builtin(f, bi::surface_create, &surface.v, 384.0, 216.0);
        Member_Set(me, mv::surf_fg, surface);
    }
    if (!SurfaceExists(f)) return result;
    f.line(3);
    Builtin(f, bi::surface_set_target, &set.v, *Member_Get(me, mv::surf_fg, surface));
    if (!set.Truthy()) return result;
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_halign, nullptr, 0.0);
    Builtin(f, bi::draw_set_colour, nullptr, kHint);
    SetFont(f, 0, false);
    Member_Get(me, mv::text_ui, hints);
    f.line(4);
    Script(f, qvl_Script_draw_key_mini, nullptr, 0.0, 0.0, 28.0, 200.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, 33.0, 195.0, *Element_Get(hints, 1, label.v));
    f.line(5);
    Script(f, qvl_Script_draw_key_mini, nullptr, kConfirm, 0.0, 92.0, 200.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, 97.0, 195.0, *Element_Get(hints, 0, label.v));
    f.line(6);
    if (MemberReal(me, mv::label) > 0.5) {
        Script(f, qvl_Script_draw_key_mini, nullptr, kCancel, 0.0, 156.0, 200.0);
        Script(f, qvl_Script_draw_text_fixed, nullptr, 161.0, 195.0, *Element_Get(hints, 2, label.v));
    }
    f.line(7);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kFrame, 0.0, 6.0, 6.0, w.Real() - 12, h.Real() - 12);
    f.line(8);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

RValue* qvl_Object_o_GUI_menu_intro_bright_sat_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_bright_sat_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_fg, surface));
    return result;
}
