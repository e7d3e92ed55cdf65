// o_rm_generator_mushroom_glow: turns the mushroom tiles of a room into mushroom caps. At its
// creation it walks the two mushroom tile layers, makes an o_Mushroom for every cap tile
// (with a coloured light point on it while `glow` is on), clears every tile but a fixed set of
// kept ones, and then draws a faint pulsing outline around each glowing cap every frame.
#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kMushroom = 41;
constexpr double kFlatColourShader = 11;
constexpr double kCell = 16;

// A cap tile: its tile index, the cap's frame and whether the tile is drawn facing left.
struct Cap {
    int32_t tile, frame;
    bool flipped;
};
constexpr Cap kCaps[] = {{14, 0, false}, {27, 0, true},  {17, 1, false}, {43, 1, true},
                         {20, 2, false}, {46, 2, true},  {24, 3, false}, {50, 4, true},
                         {63, 5, false}, {59, 6, false}, {102, 7, false}};

// Tiles that stay in the layer: ground, stems and the like drawn around the caps.
bool Kept(int32_t tile) {
    constexpr int32_t kRanges[][2] = {{39, 41}, {48, 48}, {52, 57}, {65, 69}, {73, 73}, {77, 82}, {91, 96}};
    for (const auto& r : kRanges)
        if (tile >= r[0] && tile <= r[1]) return true;
    return false;
}

const Cap* CapOf(int32_t tile) {
    for (const Cap& c : kCaps)
        if (c.tile == tile) return &c;
    return nullptr;
}

// The cap and, when glowing, its light for one cell.
void MakeCap(CompiledFrame& f, QBObjectBase* me, const Cap& cap, bool mirrored, double cx, double cy, double depth) {
    Local made, light, colour;
    Builtin(f, bi::instance_create_depth, &made.v, cx * kCell + 8, cy * kCell + 16, depth, kMushroom);
    QBObjectBase* m = Instance_Of(f, made);
    const double s = mirrored ? -1 : 1;
    MemberReal_Set(m, mv::image_index, cap.frame);
    MemberReal_Set(m, mv::xscale, cap.flipped ? -s : s);
    if (!player_character::Truthy(me, mv::glow)) return;
    Local yes;
    Member_Set(m, mv::is_glowing, SetBool(yes, true));
    Member_Set(m, mv::glow_col, *Member_Get(me, mv::blend_colour, colour));
    Builtin(f, bi::instance_create_depth, &light.v, cx * kCell + 8, cy * kCell + 8, -100.0, scenery::kLightpoint);
    QBObjectBase* l = Instance_Of(f, light);
    MemberReal_Set(l, mv::light_rad, scenery::Rand(f, 48, 80));
    Member_Set(l, mv::light_col, *Member_Get(me, mv::glow_colour, colour));
    MemberReal_Set(l, mv::image_alpha, 0.75);
}

// Every cell of one layer's tilemap, the partial last column and row included (a read past
// the tilemap answers -1, whose index is no cap, and a write there changes nothing).
void ConvertLayer(CompiledFrame& f, QBObjectBase* me, const char* name, double depth) {
    Local text, layer, tilemap, roomW, roomH;
    Value_SetString(&text.v, name);
    Builtin(f, bi::layer_get_id, &layer.v, text);
    if (Value_EqualsInt(&layer.v, -1)) return;
    Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, layer);
    BuiltinGlobal_Get(mv::room_width, roomW.v);
    BuiltinGlobal_Get(mv::room_height, roomH.v);
    for (double cx = 0; cx < roomW.Real() / kCell; ++cx) {
        for (double cy = 0; cy < roomH.Real() / kCell; ++cy) {
            Local cell, index, mirror;
            Builtin(f, bi::tilemap_get, &cell.v, tilemap, cx, cy);
            Builtin(f, bi::tile_get_index, &index.v, cell);
            Builtin(f, bi::tile_get_mirror, &mirror.v, cell);
            const int32_t tile = static_cast<int32_t>(index.Real());
            if (tile <= 0 || Value_EqualsInt(&cell.v, -1)) continue;  // empty, or past the tilemap
            if (const Cap* cap = CapOf(tile)) MakeCap(f, me, *cap, mirror.Truthy(), cx, cy, depth);
            if (Kept(tile)) continue;
            Local again, cleared, unmirrored, no;
            Builtin(f, bi::tilemap_get, &again.v, tilemap, cx, cy);
            Builtin(f, bi::tile_set_index, &cleared.v, again, 0.0);
            Builtin(f, bi::tile_set_mirror, &unmirrored.v, cleared, SetBool(no, false));
            Builtin(f, bi::tilemap_set, nullptr, tilemap, unmirrored, cx, cy);
        }
    }
}

}  // namespace

RValue* qvl_Object_o_rm_generator_mushroom_glow_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_mushroom_glow_PreCreate_0", self, other, result, argc, args, 0);
    Local yes, colour;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::glow, SetBool(yes, true));
    Value_SetInt64(&colour.v, 4292148992);
    Member_Set(f.self, mv::glow_colour, colour);
    return result;
}

RValue* qvl_Object_o_rm_generator_mushroom_glow_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_mushroom_glow_Create_0", self, other, result, argc, args, 0);
    Local colour, blend;
    f.line(1);
    MemberReal_Set(f.self, mv::depth, -550);
    f.line(2);
    scenery::ShaderColour(f, *Member_Get(f.self, mv::glow_colour, colour), blend);
    Member_Set(f.self, mv::blend_colour, blend);
    f.line(3);
    Builtin(f, bi::event_user, nullptr, 1.0);
    return result;
}

RValue* qvl_Object_o_rm_generator_mushroom_glow_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_mushroom_glow_Other_11", self, other, result, argc, args, 0);
    f.line(1);
    ConvertLayer(f, f.self, "TILES_FG_MUSHROOMS", -25);
    f.line(2);
    ConvertLayer(f, f.self, "TILES_BG_MUSHROOMS", 25);
    return result;
}

// Draw: a one-pixel outline in the glow colour around every glowing cap, its alpha pulsing
// with the cap's own phase.
RValue* qvl_Object_o_rm_generator_mushroom_glow_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_mushroom_glow_Draw_0", self, other, result, argc, args, 0);
    if (!player_character::Truthy(f.self, mv::glow)) return result;
    f.line(1);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    f.line(2);
    for (WithScope w(f, Local(kMushroom)); w.Next();) {
        QBObjectBase* m = f.self;
        if (!player_character::Truthy(m, mv::is_glowing)) continue;
        Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
        const double t = MemberReal(m, mv::glow_t) + 1.5;
        MemberReal_Set(m, mv::glow_t, t);
        Local colourUniform, alphaUniform, colour, r, g, b, sprite, frame, alpha;
        Builtin(f, bi::shader_get_uniform, &colourUniform.v, kFlatColourShader, "u_newColour");
        Builtin(f, bi::shader_get_uniform, &alphaUniform.v, kFlatColourShader, "f_newColour_alpha");
        Builtin(f, bi::shader_set, nullptr, kFlatColourShader);
        Member_Get(m, mv::glow_col, colour);
        Element_Get(colour, 0, r);
        Element_Get(colour, 1, g);
        Element_Get(colour, 2, b);
        Builtin(f, bi::shader_set_uniform_f, nullptr, colourUniform, r, g, b);
        Builtin(f, bi::clamp, &alpha.v, 0.16 * scenery::Trig(f, bi::dcos, t), 0.0, 1.0);
        Builtin(f, bi::shader_set_uniform_f, nullptr, alphaUniform, alpha);
        Script(f, qvl_Script_draw_sprite_cross, nullptr, *Member_Get(m, mv::sprite_index, sprite),
               *Member_Get(m, mv::image_index, frame), MemberReal(m, mv::x), MemberReal(m, mv::y));
        Builtin(f, bi::shader_reset, nullptr);
        Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    }
    f.line(3);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    return result;
}
