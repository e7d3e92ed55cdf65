/*
 * Turns one fixed list of names into registry entries for the asset built-ins. Resource_Register
 * walks the list in order, leaves out the newer rows for an older game, asks HandlerOf for the
 * native function and appends the result to the registry. An entry's id is the registry's count at
 * that moment, so the order of the rows decides which id a name gets. HandlerOf passes a name from
 * family to family until one answers. Resource_ListedCount goes over the same rows without
 * registering, so the two can be compared.
 */
#include "function/function_resource.h"

#include <cstring>

#include "code/value.h"
#include "function/function_asset.h"
#include "function/function_effect.h"
#include "function/function_math_args.h"
#include "function/function_object_room.h"
#include "function/function_path.h"
#include "function/function_registry.h"
#include "function/function_script_call.h"
#include "function/function_sequence.h"
#include "function/function_sprite.h"
#include "function/function_tags.h"
#include "function/function_texture_group.h"
#include "option/header.h"

namespace {

// The cache-size switches and sprite_get_tpe do nothing on this runner.
FUNCTION_HANDLER(F_ResourceNothing) {
    // The arguments are ignored, but the script still gets the number 0 and not whatever the
    // result held before the call.
    Value_SetReal(result, 0);
}

// A row's position matters as much as its fields: adding, moving or removing one shifts the id of
// each built-in registered after it, including those that other groups add later. The names are
// string literals, which meets the registry's rule that a name stays valid while the table exists.
struct ResourceRow {
    const char* name;
    // Handed on to the registry as it stands; -1, as for script_execute, means any number of
    // arguments.
    int32_t argumentCount;
    bool newer;  // only under the newer-runtime flag
};

// The whole list in registration order.
constexpr ResourceRow kRows[] = {
    {"sprite_exists", 1, false}, {"sprite_get_name", 1, false}, {"sprite_get_number", 1, false},
    {"sprite_get_width", 1, false}, {"sprite_get_height", 1, false}, {"sprite_get_xoffset", 1, false},
    {"sprite_get_yoffset", 1, false}, {"sprite_get_bbox_mode", 1, false}, {"sprite_get_bbox_left", 1, false},
    {"sprite_get_bbox_right", 1, false}, {"sprite_get_bbox_top", 1, false}, {"sprite_get_bbox_bottom", 1, false},
    {"sprite_collision_mask", 9, false}, {"sprite_set_cache_size", 2, false},
    {"sprite_set_cache_size_ext", 3, false}, {"font_set_cache_size", 2, false}, {"sprite_get_tpe", 2, false},
    {"sprite_set_offset", 3, false}, {"sprite_set_bbox_mode", 2, false}, {"sprite_set_bbox", 5, false},
    {"sprite_set_alpha_from_sprite", 2, false}, {"sprite_add", 6, false}, {"sprite_create_from_surface", 9, false},
    {"sprite_add_from_surface", 8, false}, {"sprite_replace", 7, false}, {"sprite_save_strip", 2, false},
    {"sprite_delete", 1, false}, {"sprite_duplicate", 1, false}, {"sprite_assign", 2, false},
    {"sprite_merge", 2, false}, {"sprite_save", 3, false}, {"sprite_prefetch", 1, false},
    {"sprite_prefetch_multi", 1, false}, {"sprite_flush", 1, false}, {"sprite_flush_multi", 1, false},
    // 2
    {"sprite_set_speed", 3, true}, {"sprite_get_speed_type", 1, true}, {"sprite_get_speed", 1, true},
    // 3
    {"sprite_get_nineslice", 1, false}, {"sprite_set_nineslice", 2, false}, {"sprite_nineslice_create", 0, false},
    // 4
    {"texture_is_ready", 1, true}, {"texture_prefetch", 1, true}, {"texture_flush", 1, true},
    {"texturegroup_get_textures", 1, true}, {"texturegroup_get_sprites", 1, true},
    {"texturegroup_get_fonts", 1, true}, {"texturegroup_get_tilesets", 1, true}, {"texturegroup_load", -1, true},
    {"texturegroup_unload", 1, true}, {"texturegroup_get_status", 1, true}, {"texturegroup_set_mode", -1, true},
    {"texture_debug_messages", 1, true},
    // 5
    {"font_exists", 1, false}, {"font_get_name", 1, false}, {"font_get_fontname", 1, false},
    {"font_get_size", 1, false}, {"font_get_bold", 1, false}, {"font_get_italic", 1, false},
    {"font_get_first", 1, false}, {"font_get_last", 1, false}, {"font_add_enable_aa", 1, false},
    {"font_add_get_enable_aa", 0, false}, {"font_add", 6, false}, {"font_add_sprite", 4, false},
    {"font_add_sprite_ext", 4, false}, {"font_replace_sprite", 5, false}, {"font_replace_sprite_ext", 5, false},
    {"font_delete", 1, false}, {"script_exists", 1, false}, {"script_get_name", 1, false},
    {"script_execute", -1, false}, {"script_execute_ext", -1, false}, {"path_exists", 1, false},
    {"path_get_name", 1, false}, {"path_get_length", 1, false}, {"path_get_kind", 1, false},
    {"path_get_closed", 1, false}, {"path_get_precision", 1, false}, {"path_get_number", 1, false},
    {"path_get_point_x", 2, false}, {"path_get_point_y", 2, false}, {"path_get_point_speed", 2, false},
    {"path_get_x", 2, false}, {"path_get_y", 2, false}, {"path_get_speed", 2, false}, {"path_set_kind", 2, false},
    {"path_set_closed", 2, false}, {"path_set_precision", 2, false}, {"path_add", 0, false},
    {"path_duplicate", 1, false}, {"path_assign", 2, false}, {"path_append", 2, false}, {"path_delete", 1, false},
    {"path_add_point", 4, false}, {"path_insert_point", 5, false}, {"path_change_point", 5, false},
    {"path_delete_point", 2, false}, {"path_clear_points", 1, false}, {"path_reverse", 1, false},
    {"path_mirror", 1, false}, {"path_flip", 1, false}, {"path_rotate", 2, false}, {"path_rescale", 3, false},
    {"path_shift", 3, false}, {"timeline_exists", 1, false}, {"timeline_get_name", 1, false},
    {"timeline_add", 0, false}, {"timeline_delete", 1, false}, {"timeline_moment_clear", 2, false},
    {"timeline_clear", 1, false}, {"timeline_moment_add", 3, false}, {"timeline_moment_add_script", 3, false},
    {"timeline_size", 1, false}, {"timeline_max_moment", 1, false}, {"object_exists", 1, false},
    {"object_get_name", 1, false}, {"object_get_sprite", 1, false}, {"object_get_solid", 1, false},
    {"object_get_visible", 1, false}, {"object_get_persistent", 1, false}, {"object_get_mask", 1, false},
    {"object_get_parent", 1, false}, {"object_get_physics", 1, false}, {"object_is_ancestor", 2, false},
    {"object_set_sprite", 2, false}, {"object_set_solid", 2, false}, {"object_set_visible", 2, false},
    {"object_set_persistent", 2, false}, {"object_set_mask", 2, false}, {"object_set_parent", 2, false},
    {"object_add", 0, false}, {"object_delete", 1, false}, {"object_event_clear", 3, false},
    {"object_event_add", 4, false}, {"room_exists", 1, false}, {"room_get_name", 1, false},
    {"room_set_width", 2, false}, {"room_set_height", 2, false}, {"room_set_caption", 2, false},
    {"room_set_persistent", 2, false}, {"room_set_background_color", 3, false},
    {"room_set_background_colour", 3, false},
    // 6
    {"room_set_viewport", 7, true}, {"room_get_viewport", 2, true},
    // 7
    {"room_set_view_enabled", 2, false}, {"room_add", 0, false}, {"room_duplicate", 1, false},
    {"room_assign", 2, false}, {"room_instance_add", 4, false}, {"room_instance_clear", 1, false},
    // 8
    {"room_get_camera", 2, true}, {"room_set_camera", 3, true},
    // 9
    {"asset_get_index", 1, false}, {"asset_get_type", 1, false},
    // 10
    {"sequence_length", 2, true}, {"sequence_fps", 2, true}, {"sequence_loopmode", 2, true},
    {"sequence_name", 2, true}, {"sequence_get_length", 1, true}, {"sequence_get_fps", 1, true},
    {"sequence_get_loopmode", 1, true}, {"sequence_get_name", 1, true}, {"sequence_get_tracks", 1, true},
    {"sequence_track_get_name", 1, true}, {"sequence_track_get_type", 1, true},
    {"sequence_track_get_animcurves", 1, true}, {"sequence_track_get_numkeyframes", 1, true},
    {"sequence_track_get_keyframe", 2, true}, {"sequence_track_get_tracks", 1, true}, {"animcurve_get", 1, true},
    {"animcurve_get_channel", 2, true}, {"animcurve_get_channel_index", 2, true},
    {"animcurve_channel_evaluate", 2, true}, {"sequence_create", 0, true}, {"sequence_destroy", 1, true},
    {"sequence_get", 1, true}, {"sequence_exists", 1, true}, {"animcurve_create", 0, true},
    {"animcurve_destroy", 1, true}, {"animcurve_exists", 1, true}, {"animcurve_channel_new", 0, true},
    {"animcurve_point_new", 0, true}, {"sequence_keyframe_new", 1, true}, {"sequence_keyframedata_new", 1, true},
    {"sequence_track_new", 1, true}, {"sequence_get_objects", 1, true},
    {"sequence_instance_override_object", 3, true}, {"fx_create", 1, true}, {"fx_get_name", 1, true},
    {"fx_get_parameter_names", 1, true}, {"fx_get_parameter", 2, true}, {"fx_get_parameters", 1, true},
    {"fx_get_single_layer", 1, true}, {"fx_set_parameter", -1, true}, {"fx_set_parameters", 2, true},
    {"fx_set_single_layer", 2, true}, {"layer_set_fx", 2, true}, {"layer_get_fx", 1, true},
    {"layer_clear_fx", 1, true}, {"layer_enable_fx", 2, true}, {"layer_fx_is_enabled", 1, true},
    // 11
    {"tag_get_asset_ids", 2, false}, {"tag_get_assets", 1, false}, {"asset_get_tags", 1, false},
    {"asset_add_tags", 2, false}, {"asset_remove_tags", 2, false}, {"asset_has_tags", 2, false},
    {"asset_has_any_tag", 2, false}, {"asset_clear_tags", 1, false},
};

// The list must end with a null pointer, since that is the only thing that stops the loop when
// nothing matches. Whole names are compared, case included, so sprite_set_cache_size does not also
// match sprite_set_cache_size_ext; each needs its own place in the list.
bool Named(const char* name, const char* const* names) {
    for (; *names != nullptr; ++names)
        if (std::strcmp(name, *names) == 0) return true;
    return false;
}

// The handler of a listed name (null only for a name no family claims).
BuiltinHandler HandlerOf(const char* name) {
    static const char* const kNothing[] = {"sprite_set_cache_size", "sprite_set_cache_size_ext",
                                           "font_set_cache_size", "sprite_get_tpe", nullptr};
    // These names still need a handler: a null one would make Resource_Register leave the row out,
    // and the ids of the built-ins after it would all drop by one.
    if (Named(name, kNothing)) return F_ResourceNothing;
    // The two asset lookups are matched here by name, before any family is asked.
    if (std::strcmp(name, "asset_get_index") == 0) return F_AssetGetIndex;
    if (std::strcmp(name, "asset_get_type") == 0) return F_AssetGetType;
    // The first family that returns a handler wins and the later ones are not asked. Each must
    // therefore return null for a name it does not own, or it would hide the handler of a family
    // further down. For example, timeline_add is passed on by the sprite family and found by the
    // script and time-line family.
    if (BuiltinHandler h = SpriteFunctions_Handler(name)) return h;
    if (BuiltinHandler h = ScriptTimelineFunctions_Handler(name)) return h;
    if (BuiltinHandler h = TagFunctions_Handler(name)) return h;
    if (BuiltinHandler h = ObjectRoomFunctions_Handler(name)) return h;
    if (BuiltinHandler h = SequenceFunctions_Handler(name)) return h;
    if (BuiltinHandler h = EffectFunctions_Handler(name)) return h;
    // The last family's answer is returned as it is, so a null from here means that nobody knows
    // the name.
    return TextureFunctions_Handler(name);
}

}  // namespace

void Resource_Register() {
    // Read once before the loop, so the whole list is registered under one answer. The data file's
    // header must have been read before this call.
    const bool newer = Header_IsNewerRuntime();
    for (const ResourceRow& row : kRows) {
        // A skipped row takes no id, so later names move down. The first 35 rows are in both
        // lists; if the first gets id B, sprite_get_nineslice gets B + 35 in an older game, but B
        // + 38 in a newer one, after the three sprite speed functions.
        if (row.newer && !newer) continue;
        // The path family registers its own block, which the list holds in the same order.
        if (std::strcmp(row.name, "path_exists") == 0) PathFunctions_Register();
        // The path rows stay in the list to mark their place and to be counted, but are not added
        // here: PathFunctions_Register has already added them when the loop met path_exists, and a
        // second Function_Add would make a second entry and shift the later ids. The 5 is the
        // length of the prefix path_.
        if (std::strncmp(row.name, "path_", 5) == 0) continue;
        // A name without a handler is dropped silently and the following ids close up over the
        // gap. No fast form is passed, so calls to these built-ins go to the handler even when
        // their arguments are all numbers.
        if (BuiltinHandler handler = HandlerOf(row.name)) Function_Add(row.name, handler, row.argumentCount);
    }
}

// Counts rows, not registry entries, so it includes the path rows and would include a row without
// a handler. The 144 rows that are not marked newer count for both kinds of game; the 66 marked
// ones bring a newer game to 210.
int32_t Resource_ListedCount(bool newer) {
    int32_t count = 0;
    for (const ResourceRow& row : kRows) count += (!row.newer || newer) ? 1 : 0;
    return count;
}
