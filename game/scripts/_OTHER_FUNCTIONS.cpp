// Script asset _OTHER_FUNCTIONS: the game's drawing and general helpers. Here: the plain
// text draw every loading, menu and HUD text goes through, and the general utilities (rand,
// irand, choose_rate, is_between, in_room_view, ds_list_fill, sleep,
// layer_tilemap_get_id_fixed and the common texts common_get, common_get_array). Beside it:
// shadowed, outlined and information texts (_text), key glyphs (_keys), outlines, rectangles
// and the screen fill (_outlines), small pictures with the world map (_pictures) and the
// post-process passes (_passes).
#include <utility>

#include "objects.h"
#include "qvl.h"

RValue* qvl_GlobalScript__OTHER_FUNCTIONS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__OTHER_FUNCTIONS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::draw_text_fixed, qvl_Script_draw_text_fixed);
    BindMethod(gv::rand, qvl_Script_rand);
    BindMethod(gv::irand, qvl_Script_irand);
    BindMethod(gv::layer_tilemap_get_id_fixed, qvl_Script_layer_tilemap_get_id_fixed);
    BindMethod(gv::common_get, qvl_Script_common_get);
    BindMethod(gv::common_get_array, qvl_Script_common_get_array);
    BindMethod(gv::ds_list_fill, qvl_Script_ds_list_fill);
    BindMethod(gv::sleep, qvl_Script_sleep);
    BindMethod(gv::choose_rate, qvl_Script_choose_rate);
    BindMethod(gv::is_between, qvl_Script_is_between);
    BindMethod(gv::in_room_view, qvl_Script_in_room_view);
    BindMethod(gv::draw_key, qvl_Script_draw_key);
    BindMethod(gv::draw_key_mini, qvl_Script_draw_key_mini);
    BindMethod(gv::draw_text_shadow, qvl_Script_draw_text_shadow);
    BindMethod(gv::draw_text_outline, qvl_Script_draw_text_outline);
    BindMethod(gv::draw_text_info, qvl_Script_draw_text_info);
    BindMethod(gv::draw_sprite_cross, qvl_Script_draw_sprite_cross);
    BindMethod(gv::draw_sprite_outline, qvl_Script_draw_sprite_outline);
    BindMethod(gv::draw_rectangle_width, qvl_Script_draw_rectangle_width);
    BindMethod(gv::draw_rectangle_outside_grad, qvl_Script_draw_rectangle_outside_grad);
    BindMethod(gv::draw_rectangle_rotated, qvl_Script_draw_rectangle_rotated);
    BindMethod(gv::draw_screen_fill, qvl_Script_draw_screen_fill);
    BindMethod(gv::draw_line_dot, qvl_Script_draw_line_dot);
    BindMethod(gv::draw_vol_light, qvl_Script_draw_vol_light);
    BindMethod(gv::draw_bar_fill, qvl_Script_draw_bar_fill);
    BindMethod(gv::draw_item_sprite, qvl_Script_draw_item_sprite);
    BindMethod(gv::draw_item_shield, qvl_Script_draw_item_shield);
    BindMethod(gv::draw_item_bar, qvl_Script_draw_item_bar);
    BindMethod(gv::draw_item_boxed, qvl_Script_draw_item_boxed);
    BindMethod(gv::draw_map_surface, qvl_Script_draw_map_surface);
    BindMethod(gv::draw_surface_recolorize, qvl_Script_draw_surface_recolorize);
    BindMethod(gv::draw_surface_recolorize_LUT, qvl_Script_draw_surface_recolorize_LUT);
    BindMethod(gv::draw_surface_bloom, qvl_Script_draw_surface_bloom);
    BindMethod(gv::draw_surface_bright_sat, qvl_Script_draw_surface_bright_sat);
    BindMethod(gv::draw_surface_chroma_aberration, qvl_Script_draw_surface_chroma_aberration);
    BindMethod(gv::draw_surface_radial_blur, qvl_Script_draw_surface_radial_blur);
    BindMethod(gv::draw_surface_fov, qvl_Script_draw_surface_fov);
    return result;
}

// draw_text_fixed(x, y, text, xscale = 1, yscale = 1, angle = 0): the text in the current
// font, alignment, colour and alpha. A script error of the draw is logged and the drawing
// instance deactivated instead of stopping the game: one bad text must not end a run.
// Unscaled, unrotated text goes through the plain draw, which centres a line on a whole
// pixel: the transformed draw starts a centred line of odd width between two pixels, where
// the point-sampled glyphs of the small fonts tear.
RValue* qvl_Script_draw_text_fixed(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_text_fixed", self, other, result, argc, args, 6);
    Local one(1.0), zero(0.0), error, id;
    f.line(1);
    Default(f, 3, one);
    Default(f, 4, one);
    Default(f, 5, zero);
    f.line(2);
    try {
        ScriptTryScope scope;
        if (Value_EqualsInt(&f.arg(3), 1) && Value_EqualsInt(&f.arg(4), 1) && Value_EqualsInt(&f.arg(5), 0))
            Builtin(f, bi::draw_text, nullptr, f.arg(0), f.arg(1), f.arg(2));
        else
            Builtin(f, bi::draw_text_transformed, nullptr, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4),
                    f.arg(5));
    } catch (QBQVLException& e) {
        f.line(3);
        Builtin(f, bi::json_stringify, &error.v, e.value());
        Script(f, qvl_Script_log_error, nullptr, "TRYING TO DRAW A TEXT THAT DOESN'T EXIST: \n", error);
        Member_Get(f.self, mv::id, id);
        Builtin(f, bi::instance_deactivate_object, nullptr, id);
    }
    return result;
}

// rand(a, b = 0): a real in [min(a, b), max(a, b)), drawn with the runner's generator.
RValue* qvl_Script_rand(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_rand", self, other, result, argc, args, 2);
    f.line(1);
    Default(f, 1, Local(0.0));
    f.line(2);
    if (Value_Greater(&f.arg(1), &f.arg(0))) return Builtin(f, bi::random_range, result, f.arg(0), f.arg(1));
    return Builtin(f, bi::random_range, result, f.arg(1), f.arg(0));
}

// irand(a, b = 0): a whole number between the two bounds, each first rounded to its nearest
// whole number (halves to the even one), both included, in either order.
RValue* qvl_Script_irand(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_irand", self, other, result, argc, args, 2);
    f.line(1);
    Default(f, 1, Local(0.0));
    f.line(2);
    Builtin(f, bi::round, &f.argRef(0), f.arg(0));
    Builtin(f, bi::round, &f.argRef(1), f.arg(1));
    f.line(3);
    if (Value_Greater(&f.arg(1), &f.arg(0))) return Builtin(f, bi::irandom_range, result, f.arg(0), f.arg(1));
    return Builtin(f, bi::irandom_range, result, f.arg(1), f.arg(0));
}

// choose_rate([value, rate]...): the value of one pair, each pair taken with the chance of
// its rate: one draw in [0, 1) against the running total of the rates, in argument order;
// the last pair when the rates add up to less than the draw. Undefined without pairs.
RValue* qvl_Script_choose_rate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_choose_rate", self, other, result, argc, args, 0);
    Local draw, total(0.0), pair, rate, value;
    const int32_t pairs = f.argCount();
    if (pairs == 0) return result;
    f.line(1);
    Builtin(f, bi::random, &draw.v, 1.0);
    f.line(2);
    for (int32_t i = 0; i < pairs; ++i) {
        pair = f.arg(i);
        Element_Get(pair, 1, rate);
        Add(total, total, rate);
        if (Value_Less(&draw.v, &total.v) || i == pairs - 1) return Return(f, *Element_Get(pair, 0, value));
    }
    return result;
}

// is_between(value, low, high): low <= value <= high, by the runtime's comparison (within
// its epsilon; false for an undefined value): the library's between under this asset's name.
RValue* qvl_Script_is_between(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_is_between", self, other, result, argc, args, 3);
    f.line(1);
    return Script(f, qvl_Script_between, result, f.arg(0), f.arg(1), f.arg(2));
}

// in_room_view(instance): true when the instance's (or struct's) x and y lie inside the
// current room, edges included; false when either is missing.
RValue* qvl_Script_in_room_view(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_in_room_view", self, other, result, argc, args, 1);
    Local x, y, width, height;
    f.line(1);
    QBObjectBase* target = IsUndefined(f.arg(0)) ? nullptr : Instance_Of(f, f.arg(0));
    for (auto [var, out] : {std::pair{&mv::x, &x.v}, {&mv::y, &y.v}}) {
        if (target != nullptr) Object_GetVar(target, var->id, ARRAY_NO_INDEX, out);
        if (IsUndefined(*out)) Value_SetUndefined(out);  // missing: no comparison holds
    }
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    f.line(2);
    return ReturnBool(f, Value_GreaterEqualInt(&x.v, 0) && Value_LessEqual(&x.v, &width.v) &&
                             Value_GreaterEqualInt(&y.v, 0) && Value_LessEqual(&y.v, &height.v));
}

// sleep(milliseconds): waits, doing nothing else, until current_time has moved on by the
// time: a hit-stop of about a frame. Zero or less returns at once.
RValue* qvl_Script_sleep(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_sleep", self, other, result, argc, args, 1);
    Local now, target;
    f.line(1);
    BuiltinGlobal_Get(mv::current_time, now);
    Add(target, now, f.arg(0));
    f.line(2);
    do {
        BuiltinGlobal_Get(mv::current_time, now);
    } while (Value_Less(&now.v, &target.v));
    return result;
}

// ds_list_fill(size, value): a new list holding the value size times (none for a size that
// is not a number above 0).
RValue* qvl_Script_ds_list_fill(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ds_list_fill", self, other, result, argc, args, 2);
    Local list;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    f.line(2);
    for (int32_t i = 0; Value_GreaterInt(&f.arg(0), i); ++i)
        Builtin(f, bi::ds_list_set, nullptr, list, i, f.arg(1));
    f.line(3);
    return Return(f, list);
}

// layer_tilemap_get_id_fixed(layer): the first tilemap element of the layer (id or name) in
// the layer's own order, or -1 (also for a layer that does not exist).
RValue* qvl_Script_layer_tilemap_get_id_fixed(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_layer_tilemap_get_id_fixed", self, other, result, argc, args, 1);
    constexpr int32_t kTilemapElement = 5;
    Local elements, count, element, kind;
    f.line(1);
    Builtin(f, bi::layer_get_all_elements, &elements.v, f.arg(0));
    Builtin(f, bi::array_length, &count.v, elements);
    f.line(2);
    for (int32_t i = 0; Value_GreaterInt(&count.v, i); ++i) {
        Element_Get(elements, i, element);
        Builtin(f, bi::layer_get_element_type, &kind.v, element);
        if (Value_EqualsInt(&kind.v, kTilemapElement)) return Return(f, element);
    }
    f.line(3);
    return Return(f, Local(-1.0));
}

// common_get(key, language = the current language's prefix): the common text of that key in
// that language, or the missing-text marker, so that a gap shows on screen.
RValue* qvl_Script_common_get(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_common_get", self, other, result, argc, args, 2);
    Local strings, texts, exists;
    f.line(1);
    if (IsUndefined(f.arg(1))) Script(f, qvl_Script_language_get_prefix, &f.argRef(1));
    f.line(2);
    Value_SetString(result, "KEY_VALUE_UNEXISTENT_PLEASE_CONTACT_DEVS");
    f.line(3);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::common_strings, strings);
    Builtin(f, bi::ds_map_find_value, &texts.v, strings, f.arg(1));
    f.line(4);
    Builtin(f, bi::ds_map_exists, &exists.v, texts, f.arg(0));
    if (Value_AsBool(&exists.v)) Builtin(f, bi::ds_map_find_value, result, texts, f.arg(0));
    return result;
}

// common_get_array(keys, language = the current language's prefix): the common texts of the
// keys, in their order.
RValue* qvl_Script_common_get_array(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_common_get_array", self, other, result, argc, args, 2);
    Local count, texts, key, text;
    f.line(1);
    if (IsUndefined(f.arg(1))) Script(f, qvl_Script_language_get_prefix, &f.argRef(1));
    f.line(2);
    Builtin(f, bi::array_length, &count.v, f.arg(0));
    Builtin(f, bi::array_create, &texts.v, count);
    f.line(3);
    const int32_t n = static_cast<int32_t>(count.Real());
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(f.argRef(0), i, key);
        Script(f, qvl_Script_common_get, &text.v, key, f.arg(1));
        Element_Set(texts.v, i, text);
    }
    return Return(f, texts);
}
