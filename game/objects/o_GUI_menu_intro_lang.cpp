// o_GUI_menu_intro_lang: the language chooser shown once a run before the game proper. Up and
// down pick a row (a language) and switch the game's language at once; confirm records the
// choice in persistent flag 0 and, a third of a second later, fades to NEXT_ROOM. With the
// flag already set it leaves for NEXT_ROOM at once and draws nothing but the dark fill.
#include <algorithm>
#include <cstdio>

#include "objects/member_numbers.h"
#include "player_actions.h"

namespace {

constexpr double kNextRoom = 15, kDepth = -1000;
// Step moves through these in order, 27 to 3 to 28 to 24, and keeps the current one in the state
// member as a real, so it is cast back to int before the switch.
constexpr int kFadingIn = 27, kChoosing = 3, kConfirmed = 28, kLeaving = 24;
constexpr double kUp = 3, kDown = 4, kConfirm = 16;
constexpr double kSndMove = 65, kSndAccept = 64;
// Colours are packed blue, green, red from the high byte down: kTitle 0x507FFF is red 255, green
// 127, blue 80.
constexpr double kFill = 0x1E0707, kTitle = 0x507FFF, kTitleShadow = 0x200080, kMuted = 0x674B4F,
                 kWhite = 0xFFFFFF, kHint = 0xFFC2C2, kBlack = 0;
constexpr double kAlignLeft = 0, kAlignCentre = 1, kAlignTop = 0;
// Slack for sums and products that rounding can leave a hair off their limit, which would
// otherwise cost an extra step.
constexpr double kEpsilon = 1e-5;

// Looks both keys up in one call and leaves the resulting array in out. Callers index it in key
// order, so swapping a and b swaps the texts on screen.
void Texts(CompiledFrame& f, const char* a, const char* b, Local& out) {
    Local keys, first, second, undefined;
    Value_SetString(&first.v, a);
    Value_SetString(&second.v, b);
    NewArray(f, &keys.v, first, second);
    Script(f, qvl_Script_common_get_array, &out.v, keys, undefined);
}

// The members hold texts already looked up, so this has to run again after every language change.
// The hints are also painted into surf_fg, which needs user event 0 afterwards.
void Labels(CompiledFrame& f) {
    Local titles, hints;
    Texts(f, "UI_LANG_TITLE", "UI_LANG_SUBTITLE", titles);
    Member_Set(f.self, mv::titles, titles);
    Texts(f, "UI_LABEL_CHOOSE", "UI_LABEL_MOVE", hints);
    Member_Set(f.self, mv::text_ui, hints);
}

// Asked before each use, because the device can drop a surface at any time; the -1 set in Create
// also counts as no surface.
bool SurfaceExists(CompiledFrame& f) {
    Local surface, exists;
    Member_Get(f.self, mv::surf_fg, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

void SetFont(CompiledFrame& f, double role, bool jap) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, role, jap);
    Builtin(f, bi::draw_set_font, nullptr, font);
}

void Choose(CompiledFrame& f) {
    const bool up = player::ActionPressed(f, kUp);
    const bool down = player::ActionPressed(f, kDown);
    const bool confirm = player::ActionPressed(f, kConfirm);
    // Up and down pressed in the same step cancel out.
    if (up != down) {
        Local text, settings, game;
        Member_Get(f.self, mv::text, text);
        const double old = MemberReal(f.self, mv::pos);
        const double last = (Value_Kind(&text.v) == VALUE_ARRAY ? text.v.arr->length : 1) - 1.0;
        // The list does not wrap. With two rows last is 1, so up on row 0 gives -1, is clamped
        // back to 0 and counts as no move: no sound, no repaint.
        const double now = std::clamp(old + (up ? -1 : 1), 0.0, last);
        MemberReal_Set(f.self, mv::pos, now);
        if (now != old) {
            Script(f, qvl_Script_sfx_play, nullptr, kSndMove, 0.95, up ? 1.1 : 0.9);
            Global_Get(gv::Settings, settings);
            // The new index goes into the live settings struct before Labels runs, so the lookup
            // uses the new language; the footer is repainted last, from the new hints.
            Member_Get(Struct_Of(settings), mv::GAME, game);
            Member_Set(Struct_Of(game), mv::language, Local(now));
            Labels(f);
            Builtin(f, bi::event_user, nullptr, 0.0);
        }
    }
    // Tested after the move, so a direction and confirm in the same step accept the newly selected
    // row.
    if (!confirm) return;
    MemberReal_Set(f.self, mv::state, kConfirmed);
    Script(f, qvl_Script_sfx_play, nullptr, kSndAccept, 0.95);
}

// Runs once a step while confirmed and counts t up. At a room speed of 60 the limit is 19.8, so
// the 20th step sets the flag and starts the fade.
void Leave(CompiledFrame& f) {
    Local speed;
    const double t = MemberReal(f.self, mv::t) + 1;
    MemberReal_Set(f.self, mv::t, t);
    BuiltinGlobal_Get(mv::room_speed, speed);
    if (t < speed.Real() * 0.33 - kEpsilon) return;
    Script(f, qvl_Script_flag_persistent_set, nullptr, 0.0, 1.0);
    Script(f, qvl_Script_room_goto_ext, nullptr, "FADE", MemberReal(f.self, mv::NEXT_ROOM));
    // Without this change of state the next step would ask for the transition again.
    MemberReal_Set(f.self, mv::state, kLeaving);
}

// The highlight of the selected row: a solid middle fading out to both sides (black adds
// nothing in additive blending).
void Highlight(CompiledFrame& f, double y, double alpha) {
    // Mode 1 is additive and mode 0, set again at the end, is normal. Draw alpha and colour are
    // left changed, so the caller must set both before drawing the row's text.
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha * 0.5);
    Builtin(f, bi::draw_set_colour, nullptr, kTitle);
    Builtin(f, bi::draw_rectangle, nullptr, 168.0, y - 5, 216.0, y + 5, false);
    // Corner colours run clockwise from the top left. The side pieces end at 167 and start at 217,
    // a pixel clear of the middle, since overlapping additive shapes would show a brighter seam.
    Builtin(f, bi::draw_rectangle_colour, nullptr, 144.0, y - 5, 167.0, y + 5, kBlack, kTitle, kTitle, kBlack, false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, 217.0, y - 5, 240.0, y + 5, kTitle, kBlack, kBlack, kTitle, false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
}

}  // namespace

RValue* qvl_Object_o_GUI_menu_intro_lang_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_lang_PreCreate_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    // Set after the inherited event so that this value wins over one set there.
    MemberReal_Set(f.self, mv::NEXT_ROOM, kNextRoom);
    return result;
}

RValue* qvl_Object_o_GUI_menu_intro_lang_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_lang_Create_0", self, other, result, argc, args, 0);
    Local value, eng, esp, rows, flag, draw;
    f.line(1);
    MemberReal_Set(f.self, mv::depth, kDepth);
    f.line(2);
    Script(f, qvl_Script_game_get_settings, &value.v, "GAME", "language");
    // pos is both the selected row and the language index stored in the settings.
    Member_Set(f.self, mv::pos, value);
    MemberReal_Set(f.self, mv::alpha, 0);
    MemberReal_Set(f.self, mv::t, 0);
    f.line(3);
    Labels(f);
    Script(f, qvl_Script_common_get, &eng.v, "UI_LANG_ENG", "ENG");
    Script(f, qvl_Script_common_get, &esp.v, "UI_LANG_ESP", "ESP");
    // The order must match the language indices, since the row number is what gets written as the
    // language: row 0 is ENG, row 1 ESP. Labels does not rebuild these names.
    NewArray(f, &rows.v, eng, esp);
    Member_Set(f.self, mv::text, rows);
    MemberReal_Set(f.self, mv::state, kFadingIn);
    MemberReal_Set(f.self, mv::surf_fg, -1);
    f.line(4);
    // An ordered comparison: a flag that is not a number is never below 1.
    Script(f, qvl_Script_flag_persistent_get, &flag.v, 0.0);
    const bool numeric = Value_Kind(&flag.v) == VALUE_NUMBER || Value_Kind(&flag.v) == VALUE_INT32 ||
                         Value_Kind(&flag.v) == VALUE_INT64 || Value_Kind(&flag.v) == VALUE_BOOL;
    const bool show = numeric && flag.Real() < 1;
    Member_Set(f.self, mv::DRAW, SetBool(draw, show));
    f.line(5);
    // The room changes only after the running event, so the rest of Create still executes.
    if (!show) Builtin(f, bi::room_goto, nullptr, MemberReal(f.self, mv::NEXT_ROOM));
    f.line(6);
    Builtin(f, bi::event_user, nullptr, 0.0);
    return result;
}

RValue* qvl_Object_o_GUI_menu_intro_lang_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_lang_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    switch (static_cast<int>(MemberReal(f.self, mv::state))) {
        case kFadingIn: {
            // Forty steps of 0.025 reach full alpha; input is not read until then, because Choose
            // runs only in the next state.
            const double alpha = MemberReal(f.self, mv::alpha) + 0.025;
            MemberReal_Set(f.self, mv::alpha, alpha);
            if (alpha >= 1 - kEpsilon) MemberReal_Set(f.self, mv::state, kChoosing);
            break;
        }
        case kChoosing: Choose(f); break;
        case kConfirmed: Leave(f); break;
        default: break;  // leaving: the transition changes the room
    }
    return result;
}

// User event 0: the key hints and the screen frame, painted into surf_fg. A surface that
// cannot be made is retried once, then left out (the hints are simply not drawn).
RValue* qvl_Object_o_GUI_menu_intro_lang_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_lang_Other_10", self, other, result, argc, args, 0);
    Local w, h, surface, hints, label;
    f.line(1);
    Script(f, qvl_Script_camera_get_width, &w.v);
    Script(f, qvl_Script_camera_get_height, &h.v);
    f.line(2);
    // A surface that still exists is reused, so a repaint after a language change creates nothing.
    for (int attempt = 0; attempt < 2 && !SurfaceExists(f); ++attempt) {
        Builtin(f, bi::surface_create, &surface.v, 384.0, 216.0);
        Member_Set(f.self, mv::surf_fg, surface);
    }
    if (!SurfaceExists(f)) {
        std::fprintf(stderr, "o_GUI_menu_intro_lang: the key-hint surface could not be made; hints left out\n");
        return result;
    }
    f.line(3);
    Member_Get(f.self, mv::surf_fg, surface);
    Local set;
    Builtin(f, bi::surface_set_target, &set.v, surface);
    if (!set.Truthy()) return result;  // a target the device refuses: the hints are left out
    // Wipes the previous language's hints, or the undefined contents of a new surface, to
    // transparent so the screen shows through.
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    // Painted at full alpha because the fade is applied when Draw End draws the surface.
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_valign, nullptr, kAlignTop);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignLeft);
    Builtin(f, bi::draw_set_colour, nullptr, kHint);
    Local font;
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    Member_Get(f.self, mv::text_ui, hints);
    f.line(4);
    Script(f, qvl_Script_draw_key_mini, nullptr, 0.0, 0.0, 28.0, 200.0);
    // Index 1 is the move hint and 0 the choose hint, as ordered in Labels.
    Script(f, qvl_Script_draw_text_fixed, nullptr, 33.0, 195.0, *Element_Get(hints, 1, label.v));
    f.line(5);
    Script(f, qvl_Script_draw_key_mini, nullptr, 16.0, 0.0, 92.0, 200.0);
    Script(f, qvl_Script_draw_text_fixed, nullptr, 97.0, 195.0, *Element_Get(hints, 0, label.v));
    f.line(6);
    Builtin(f, bi::draw_sprite_stretched, nullptr, 145.0, 0.0, 6.0, 6.0, w.Real() - 12, h.Real() - 12);
    f.line(7);
    // Must follow every successful surface_set_target, or later drawing would land in this surface
    // instead of on the screen.
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

RValue* qvl_Object_o_GUI_menu_intro_lang_Draw_73(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_lang_Draw_73", self, other, result, argc, args, 0);
    Local titles, title, rows, row, surface, undefined;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr, undefined);
    f.line(2);
    const double alpha = MemberReal(f.self, mv::alpha);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignCentre);
    Builtin(f, bi::draw_set_valign, nullptr, kAlignTop);
    f.line(3);
    Script(f, qvl_Script_draw_screen_fill, nullptr, kFill);
    f.line(4);
    if (MemberReal(f.self, mv::DRAW) <= 0.5) return result;
    f.line(5);
    const double pos = MemberReal(f.self, mv::pos);
    // Language 3 selects the other font variant for the title lines; below, each row decides by
    // its own index, whatever is selected.
    const bool jap = pos == 3;
    f.line(6);
    Member_Get(f.self, mv::titles, titles);
    SetFont(f, 1, jap);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 8.0, *Element_Get(titles, 0, title.v), kTitle, 1.0,
           kTitleShadow);
    f.line(7);
    SetFont(f, 0, jap);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 24.0, *Element_Get(titles, 1, title.v), kMuted, 1.0, kFill);
    f.line(8);
    Member_Get(f.self, mv::text, rows);
    const int32_t n = Value_Kind(&rows.v) == VALUE_ARRAY ? static_cast<int32_t>(rows.v.arr->length) : 0;
    for (int32_t i = 0; i < n; ++i) {
        // Centres the rows, 16 apart: with two, off is -8 and 8, putting the texts at y 100 and
        // 116 and the highlight centres at 104 and 120.
        const double off = 8 + (i - n / 2.0) * 16;
        const bool selected = i == pos;
        if (selected) Highlight(f, 112 + off, alpha);
        Builtin(f, bi::draw_set_colour, nullptr, selected ? kWhite : kMuted);
        Builtin(f, bi::draw_set_alpha, nullptr, alpha);
        SetFont(f, 0, i == 3);
        Script(f, qvl_Script_draw_text_fixed, nullptr, 192.0, 108 + off, *Element_Get(rows, i, row.v));
    }
    f.line(9);
    // A lost surface is repainted now and drawn from the next frame. The repaint changes font,
    // alignment, colour and alpha, so it comes after all the text.
    if (SurfaceExists(f))
        Builtin(f, bi::draw_surface, nullptr, *Member_Get(f.self, mv::surf_fg, surface), 0.0, 0.0);
    else
        Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(10);
    // Draw alpha is global state and would otherwise carry the fade into whatever is drawn next.
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

RValue* qvl_Object_o_GUI_menu_intro_lang_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_intro_lang_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    // Surfaces are not released with the instance that created them.
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_fg, surface));
    return result;
}
