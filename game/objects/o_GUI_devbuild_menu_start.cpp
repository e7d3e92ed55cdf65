// o_GUI_devbuild_menu_start: the start screen a run opens on. The logo builds up from its
// layers (frame 2 first, then the main frame 0), then the prompt and the footer with the
// build's version show; confirming plays the start sound, starts a cutscene with letterbox
// borders and fades everything out, after which the player start object makes the player's
// intro, scripted event 19 starts and the screen goes. Placed in a room; drawn on the GUI only.
#include "game_assets.h"
#include "objects.h"
#include "objects/post_process.h"
#include "qvl.h"

namespace {

using post_process::Greater;
using post_process::Less;
using post_process::Real;

constexpr double kDepth = -1000;
constexpr int64_t kOpening = 27, kActive = 3, kClosing = 28;
constexpr double kLogo = 13;
constexpr double kStartSound = 64;
constexpr double kConfirm = 16;
constexpr double kFooterColour = 6769487, kShadowColour = 1967879;
// The build's version: major, minor, then the build's year and week.
constexpr char kVersion[] = "v0.9.26w51";

int64_t State(QBObjectBase* me) {
    Local v;
    Member_Get(me, mv::state, v);
    return static_cast<int64_t>(v.Real());
}
void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::state, v);
}

double Alpha(QBObjectBase* me, int32_t layer) {
    Local array, v;
    Member_Get(me, mv::logo_alpha, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || array.v.arr == nullptr || array.v.arr->length <= layer) return 0;
    Element_Get(array.v, layer, v.v);
    return v.Real();
}
void SetAlpha(QBObjectBase* me, int32_t layer, double alpha) {
    Local array;
    Member_Get(me, mv::logo_alpha, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY) return;
    Element_Set(array.v, layer, Local(alpha).v);
    Member_Set(me, mv::logo_alpha, array);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// A game script that another part of the game provides through its global, called when it is
// there: the cutscene controller's scripts are not built yet, and the screen must still start
// the game without them.
void CallIfBuilt(CompiledFrame& f, const char* name) {
    Local fn, callable, key;
    Value_SetString(&key.v, name);
    Builtin(f, bi::variable_global_get, &fn.v, key);
    if (Builtin(f, bi::is_method, &callable.v, fn), callable.Truthy()) {
        CallValue(f, fn.v, nullptr);
        return;
    }
    Script(f, qvl_Script_log_warning, nullptr, key, "is not built: the start screen goes on without it");
}

}  // namespace

// Create: opening, the logo invisible and 32 pixels low, the texts in the current language
// with the version in the footer, no text surface; the camera put on (768, 108) at once.
RValue* qvl_Object_o_GUI_devbuild_menu_start_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_menu_start_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, keys, texts, footer, no, undefined;
    f.line(1);
    Member_Set(me, mv::depth, Local(kDepth));
    f.line(2);
    SetState(me, kOpening);
    f.line(3);
    NewArray(f, &v.v, 0.0, 0.0, 0.0);
    Member_Set(me, mv::logo_alpha, v);
    Member_Set(me, mv::logo_yoff, Local(32.0));
    f.line(4);
    NewArray(f, &keys.v, Local("UI_LABEL_PRESS_START"), Local("UI_LABEL_MENU_FOOTER"));
    Script(f, qvl_Script_common_get_array, &texts.v, keys);
    f.line(5);
    if (Value_Kind(&texts.v) == VALUE_ARRAY && texts.v.arr->length > 1) {
        Element_Get(texts.v, 1, footer.v);
        Builtin(f, bi::string, &v.v, footer, Local(kVersion));
        Element_Set(texts.v, 1, v.v);
    }
    Member_Set(me, mv::texts, texts);
    f.line(6);
    Member_Set(me, mv::t_logo, Local(0.0));
    Member_Set(me, mv::surf_text, Local(-1.0));
    f.line(7);
    Script(f, qvl_Script_camera_set, nullptr, SetBool(no, false), 768.0, 108.0, 768.0, 108.0, undefined);
    return result;
}

namespace {

// Opening: after two thirds of a second layer 2 rises, then the main layer eases in; the
// screen is active once the main layer is full.
void Opening(QBObjectBase* me) {
    const double t = Real(me, mv::t_logo) + 1;
    Member_Set(me, mv::t_logo, Local(t));
    if (!Greater(t, post_process::RoomSpeed() * 0.66)) return;
    double back = Alpha(me, 2) + 0.015;
    back = back < 0 ? 0 : (back > 1 ? 1 : back);
    SetAlpha(me, 2, back);
    if (!Less(back, 1)) SetAlpha(me, 0, Lerp(Alpha(me, 0), 1, 0.1));
    if (!Less(Alpha(me, 0), 1)) SetState(me, kActive);
}

// Active: the logo eases up into place and layer 2 fades; confirming starts the game.
void Active(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local pressed;
    f.line(11);
    Member_Set(me, mv::logo_yoff, Local(Lerp(Real(me, mv::logo_yoff), 0, 0.1)));
    SetAlpha(me, 2, Lerp(Alpha(me, 2), 0, 0.1));
    f.line(12);
    Script(f, qvl_Script_key_press, &pressed.v, kConfirm, 0.0);
    if (!pressed.Truthy()) return;
    Script(f, qvl_Script_sfx_play, nullptr, kStartSound, 0.9, 1.1);
    SetState(me, kClosing);
    Member_Set(me, mv::t_logo, Local(0.0));
    CallIfBuilt(f, "cutscene_start");
    CallIfBuilt(f, "cutscene_set_borders");
}

// Closing: after a second and a third the logo and texts fade out; once gone the player start
// object makes the intro, event 19 starts and the screen destroys itself.
void Closing(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(21);
    const double t = Real(me, mv::t_logo) + 1;
    Member_Set(me, mv::t_logo, Local(t));
    if (!Greater(t, post_process::RoomSpeed() * 1.33)) return;
    const double alpha = Lerp(Alpha(me, 0), 0, 0.075);
    SetAlpha(me, 0, alpha);
    if (Greater(alpha, 0)) return;
    f.line(24);
    Local vars, yes, undefined;
    Builtin(f, bi::json_parse, &vars.v, "{}");  // a new empty struct
    Member_Set(Struct_Of(vars.v), mv::use_intro, SetBool(yes, true));
    Member_Set(Struct_Of(vars.v), mv::to_npc, yes);
    Builtin(f, bi::instance_create_depth, nullptr, 240.0, 148.0, -10.0, obj::o_Player_Start, vars);
    Script(f, qvl_Script_event_start, nullptr, 19.0, undefined);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

}  // namespace

// Step: by state.
RValue* qvl_Object_o_GUI_devbuild_menu_start_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_menu_start_Step_0", self, other, result, argc, args, 0);
    switch (State(f.self)) {
    case kOpening:
        f.line(1);
        Opening(f.self);
        break;
    case kActive:
        Active(f);
        break;
    case kClosing:
        Closing(f);
        break;
    default:
        break;
    }
    return result;
}

// Draw GUI: layer 2, then the main layer over it, at their alphas; outside the opening the text
// surface at the main layer's alpha (made again when lost).
RValue* qvl_Object_o_GUI_devbuild_menu_start_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_menu_start_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, exists;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(2);
    const double y = 72 + Real(me, mv::logo_yoff);
    for (int32_t layer : {2, 0}) {
        Builtin(f, bi::draw_set_alpha, nullptr, Alpha(me, layer));
        Builtin(f, bi::draw_sprite, nullptr, kLogo, static_cast<double>(layer), 192.0, y);
    }
    f.line(3);
    if (State(me) != kOpening) {
        Member_Get(me, mv::surf_text, surface);
        Builtin(f, bi::surface_exists, &exists.v, surface);
        if (!exists.Truthy()) Builtin(f, bi::event_user, nullptr, 0.0);
        Builtin(f, bi::draw_surface, nullptr, *Member_Get(me, mv::surf_text, surface), 0.0, 0.0);
    }
    f.line(4);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

// User event 0: the prompt (with the confirm key's glyph) and the footer drawn once into a
// surface of the GUI's size.
RValue* qvl_Object_o_GUI_devbuild_menu_start_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_menu_start_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, font, texts, text, keys;
    f.line(1);
    Builtin(f, bi::surface_create, &surface.v, 384.0, 216.0);
    Member_Set(me, mv::surf_text, surface);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);  // a new surface's pixels are not defined
    f.line(2);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 1.0);
    Script(f, qvl_Script_font_get, &font.v, 0.0);
    Builtin(f, bi::draw_set_font, nullptr, font);
    f.line(3);
    Member_Get(me, mv::texts, texts);
    Element_Get(texts.v, 0, text.v);
    NewArray(f, &keys.v, kConfirm);
    Script(f, qvl_Script_draw_text_info, nullptr, 192.0, 144.0, text, keys);
    f.line(4);
    Builtin(f, bi::draw_set_valign, nullptr, 2.0);
    Element_Get(texts.v, 1, text.v);
    Script(f, qvl_Script_draw_text_shadow, nullptr, 192.0, 213.0, text, kFooterColour, 1.0, kShadowColour);
    f.line(5);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Clean Up: the text surface goes with the screen.
RValue* qvl_Object_o_GUI_devbuild_menu_start_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_menu_start_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf_text, surface));
    return result;
}

// Draw: nothing in the room's own pass.
RValue* qvl_Object_o_GUI_devbuild_menu_start_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_devbuild_menu_start_Draw_0", self, other, result, argc, args, 0);
    return result;
}
