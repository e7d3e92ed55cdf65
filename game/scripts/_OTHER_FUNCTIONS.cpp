// Script asset _OTHER_FUNCTIONS: the game's drawing and general helpers. Built so far: the
// plain text draw every loading, menu and HUD text goes through, rand (the camera's shake
// draws with it), irand (the autotiler's patches), ds_list_fill (the main controller's HUD
// slots), layer_tilemap_get_id_fixed (the autotile layers) and the common texts (common_get,
// common_get_array). Not built: the rest of the asset (shadowed, outlined and information
// texts, shader passes, small pictures, key glyphs and the other small helpers) with their
// bindings.
#include "objects.h"
#include "qvl.h"

RValue* qvl_GlobalScript__OTHER_FUNCTIONS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__OTHER_FUNCTIONS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::draw_text_fixed, qvl_Script_draw_text_fixed);
    BindMethod(gv::rand, qvl_Script_rand);
    BindMethod(gv::layer_tilemap_get_id_fixed, qvl_Script_layer_tilemap_get_id_fixed);
    BindMethod(gv::ds_list_fill, qvl_Script_ds_list_fill);
    BindMethod(gv::common_get, qvl_Script_common_get);
    BindMethod(gv::common_get_array, qvl_Script_common_get_array);
    BindMethod(gv::irand, qvl_Script_irand);
    return result;
}

// draw_text_fixed(x, y, text, xscale = 1, yscale = 1, angle = 0): the text in the current
// font, alignment, colour and alpha. A script error of the draw is logged and the drawing
// instance deactivated instead of stopping the game: one bad text must not end a run.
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

// irand(a, b = 0): a whole number from the smaller to the larger of the two bounds, each
// rounded first, both included.
RValue* qvl_Script_irand(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_irand", self, other, result, argc, args, 2);
    Local low, high;
    f.line(1);
    Default(f, 1, Local(0.0));
    f.line(2);
    Builtin(f, bi::round, &low.v, f.arg(0));
    Builtin(f, bi::round, &high.v, f.arg(1));
    if (Value_Greater(&low.v, &high.v)) return Builtin(f, bi::irandom_range, result, high, low);
    return Builtin(f, bi::irandom_range, result, low, high);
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
