// o_PostProcess_Tilemaps: draws one hidden tile layer of the room through the palette shader,
// so one tile set shows in the colouring of the room's colour-map row. The overlay's Alarm 0
// makes one per autotile layer (and one for "TILES_MAIN_FAKE") and hides the layer; one step
// later the instance works out its shader inputs, takes the layer's depth and hands the same
// colouring to the room's water surfaces.
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "objects/post_process.h"
#include "qvl.h"

namespace {

constexpr double kPaletteShader = 19;
constexpr double kColourMap = 107;
constexpr double kColourMapRows = 64;
constexpr double kBackLayerTint = 0.25;  // the back-most background layer is tinted this much
constexpr int32_t kBackLayer = 4;        // "TILES_BG_BACK" in the autotile layer list
constexpr double kTilemaps = game_asset::object_o_PostProcess_Tilemaps;

void SetReal(QBObjectBase* me, const SlotRef& member, double value) {
    Member_Set(me, member, Local(value));
}

}  // namespace

// Create: no layer yet, the colour map and the palette shader's uniform handles, no tint; the
// inputs are worked out a step later, when the overlay has set the layer and rows.
RValue* qvl_Object_o_PostProcess_Tilemaps_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Tilemaps_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local handle, colour, no;
    f.line(1);
    SetReal(me, mv::LAYER_ID, -1);
    SetReal(me, mv::TMAP_ID, -1);
    SetReal(me, mv::cmap_sprite, kColourMap);
    SetReal(me, mv::cmap_original, 0);
    SetReal(me, mv::cmap_row_index, 0);
    SetReal(me, mv::cmap_colours, kColourMapRows);
    f.line(2);
    const struct {
        const SlotRef* member;
        const char* uniform;
    } uniforms[] = {{&mv::u_original, "u_Original"}, {&mv::u_offset, "u_Offset"}, {&mv::u_color, "u_Color"},
                    {&mv::u_blend, "u_Blend"}};
    for (const auto& u : uniforms) {
        Local name;
        Value_SetString(&name.v, u.uniform);
        Builtin(f, bi::shader_get_uniform, &handle.v, kPaletteShader, name);
        Member_Set(me, *u.member, handle);
    }
    f.line(3);
    SetReal(me, mv::u_normal, 0);
    SetReal(me, mv::u_normal_base, 0);
    NewArray(f, &colour.v, 0.11, 0.03, 0.11);
    Member_Set(me, mv::color, colour);
    SetReal(me, mv::blend, 0);
    Member_Set(me, mv::DRAW, SetBool(no, false));
    post_process::SetAlarm(me, 0, 1);
    return result;
}

// Alarm 0: the row wrapped into the map (keeping its sign), both rows as the shader's
// fractions, the sampler and texture, the layer's depth; then every water surface takes this
// colouring (the last instance to run wins).
RValue* qvl_Object_o_PostProcess_Tilemaps_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Tilemaps_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local v, yes;
    f.line(1);
    const double colours = post_process::Real(me, mv::cmap_colours);
    const double row = std::fmod(post_process::Real(me, mv::cmap_row_index), colours);
    SetReal(me, mv::cmap_row_index, row);
    f.line(2);
    SetReal(me, mv::u_normal, row / colours);
    f.line(3);
    SetReal(me, mv::u_normal_base, post_process::Real(me, mv::cmap_original) / colours);
    f.line(4);
    Builtin(f, bi::shader_get_sampler_index, &v.v, kPaletteShader, "sm_Palette");
    Member_Set(me, mv::SAMPLER, v);
    f.line(5);
    Local sprite, layer;
    Builtin(f, bi::sprite_get_texture, &v.v, *Member_Get(me, mv::cmap_sprite, sprite), 0.0);
    Member_Set(me, mv::TEX, v);
    f.line(6);
    Builtin(f, bi::layer_get_depth, &v.v, *Member_Get(me, mv::LAYER_ID, layer));
    Member_Set(me, mv::depth, v);
    f.line(7);
    Member_Set(me, mv::DRAW, SetBool(yes, true));
    f.line(8);
    const SlotRef* copied[] = {&mv::cmap_sprite, &mv::cmap_row_index, &mv::cmap_colours, &mv::u_offset,
                               &mv::u_color,     &mv::u_blend,        &mv::u_normal,     &mv::color,
                               &mv::blend,       &mv::SAMPLER,        &mv::TEX};
    Local water(static_cast<double>(game_asset::object_o_Platform_Water));
    for (WithScope w(f, water); w.Next();) {
        for (const SlotRef* member : copied) Member_Set(f.self, *member, *Member_Get(me, *member, v));
        post_process::SetAlarm(f.self, 1, 1);
    }
    return result;
}

// Draw: the layer's tilemap through the palette shader, in room coordinates under the room's
// camera (the application surface is already the target: setting it again keeps the view).
RValue* qvl_Object_o_PostProcess_Tilemaps_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_PostProcess_Tilemaps_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local draw, app, sampler, texture, handle, value, tilemap;
    f.line(1);
    Member_Get(me, mv::DRAW, draw);
    if (!draw.Truthy() || !post_process::Greater(post_process::Real(me, mv::TMAP_ID), -1)) return result;
    f.line(2);
    BuiltinGlobal_Get(mv::application_surface, app.v);
    Builtin(f, bi::surface_set_target, nullptr, app);
    f.line(3);
    Builtin(f, bi::shader_set, nullptr, kPaletteShader);
    Builtin(f, bi::texture_set_stage, nullptr, *Member_Get(me, mv::SAMPLER, sampler),
            *Member_Get(me, mv::TEX, texture));
    f.line(4);
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_original, handle),
            *Member_Get(me, mv::u_normal_base, value));
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_offset, handle),
            *Member_Get(me, mv::u_normal, value));
    Builtin(f, bi::shader_set_uniform_f_array, nullptr, *Member_Get(me, mv::u_color, handle),
            *Member_Get(me, mv::color, value));
    Builtin(f, bi::shader_set_uniform_f, nullptr, *Member_Get(me, mv::u_blend, handle),
            *Member_Get(me, mv::blend, value));
    f.line(5);
    Builtin(f, bi::draw_tilemap, nullptr, *Member_Get(me, mv::TMAP_ID, tilemap), 0.0, 0.0);
    f.line(6);
    Builtin(f, bi::shader_reset, nullptr);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

void post_process::AutotileLayers(CompiledFrame& f, const SlotRef& member, Local& out) {
    Local state, layers;
    Value_SetUndefined(&out.v);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    if (QBObjectBase* s = Struct_Of(state.v)) Member_Get(s, mv::layers, layers);
    if (QBObjectBase* s = Struct_Of(layers.v)) Member_Get(s, member, out);
    if (Value_Kind(&out.v) != VALUE_ARRAY) NewArray(f, &out.v);
}

namespace {

// True when a recolouring instance already draws the layer: a second set-up in the same room
// (post-processing switched off and on again) must not draw the layer twice.
bool AlreadyRecoloured(CompiledFrame& f, double layer) {
    bool found = false;
    for (WithScope w(f, Local(kTilemaps)); w.Next();)
        if (!post_process::Differ(post_process::Real(f.self, mv::LAYER_ID), layer)) found = true;
    return found;
}

// A recolouring instance for the layer with the row and base row, then the layer hidden.
QBObjectBase* Recolour(CompiledFrame& f, double layer, const RValue& row, const RValue& base) {
    Local made, tilemap;
    f.line(2);
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, 0.0, kTilemaps);
    QBObjectBase* instance = Instance_Of(f, made.v);
    if (instance == nullptr) return nullptr;
    f.line(3);
    SetReal(instance, mv::LAYER_ID, layer);
    Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, Local(layer));
    Member_Set(instance, mv::TMAP_ID, tilemap);
    Member_Set(instance, mv::cmap_row_index, row);
    Member_Set(instance, mv::cmap_original, base);
    f.line(5);
    Local no;
    Builtin(f, bi::layer_set_visible, nullptr, layer, SetBool(no, false));
    return instance;
}

// Element i of the array, or 0 when the array has no such element.
void RowAt(const RValue& rows, int32_t i, Local& out) {
    out = 0.0;
    if (Value_Kind(&rows) == VALUE_ARRAY && rows.arr->length > i) Element_Get(const_cast<RValue&>(rows), i, out.v);
}

}  // namespace

void post_process::TileRecolouring_SetUp(CompiledFrame& f) {
    QBObjectBase* overlay = f.self;
    Local state, active, names, ids, rows, base, name, id, row, back;
    Member_Get(overlay, mv::tile_cmap_index, rows);
    // An overlay made in the middle of a room has no base row from the room's set-up yet: it
    // counts as row 0.
    Builtin(f, bi::variable_struct_get, &base.v, -1.0, "tile_cmap_base");
    if (IsUndefined(base.v)) base = 0.0;
    f.line(1);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    if (QBObjectBase* s = Struct_Of(state.v)) Member_Get(s, mv::active, active);
    AutotileLayers(f, mv::name, names);
    AutotileLayers(f, mv::layer_id, ids);
    RowAt(ids, kBackLayer, back);
    const int32_t count = names.v.arr != nullptr ? names.v.arr->length : 0;
    if (!IsUndefined(active.v) && active.Truthy()) {
        for (int32_t i = 0; i < count; ++i) {
            Element_Get(names.v, i, name.v);
            Builtin(f, bi::layer_get_id, &id.v, name);
            const double layer = id.Real();
            if (Value_EqualsInt(&id.v, -1) || AlreadyRecoloured(f, layer)) continue;
            RowAt(rows.v, i, row);
            QBObjectBase* instance = Recolour(f, layer, row.v, base.v);
            f.line(4);
            if (instance != nullptr && !Differ(layer, back.Real())) SetReal(instance, mv::blend, kBackLayerTint);
        }
    }
    f.line(6);
    Builtin(f, bi::layer_get_id, &id.v, "TILES_MAIN_FAKE");
    if (!Value_EqualsInt(&id.v, -1) && !AlreadyRecoloured(f, id.Real())) {
        RowAt(rows.v, 0, row);
        Recolour(f, id.Real(), row.v, Local(0.0).v);
    }
    f.line(7);
    RowAt(rows.v, 0, row);
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_env_fg_grass))); w.Next();) {
        Member_Set(f.self, mv::cmap_row_index, row);
        SetAlarm(f.self, 0, 1);
    }
}
