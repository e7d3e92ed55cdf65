// o_rm_generator_grass: with fancy grass on, turns every grass tile (indices 1 to 7) of the
// room's two decoration layers into a swaying tuft two steps after the room starts (once the
// autotiler has painted them) and clears the tile; a tuft that does not stand right on top
// of a floor goes again. With fancy grass off the tiles stay plain tiles.
#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kGrass = 25;  // o_env_Grass
constexpr double kCell = 16;
constexpr int32_t kForegroundSlot = 1, kBackgroundSlot = 2;

bool FancyGrass() {
    Local node;
    Global_Get(gv::Settings, node.v);
    for (const SlotRef* member : {&mv::VISUAL, &mv::ENVIRONMENT, &mv::fancy_grass}) {
        QBObjectBase* record = Struct_Of(node.v);
        Local next;
        if (record == nullptr || !Object_GetVar(record, member->id, ARRAY_NO_INDEX, &next.v)) return false;
        node = next;
    }
    return node.Truthy();
}

// room_autotile.layers.tilemap_layer_id[slot] of the main controller; -1 when the table is
// not there.
void DecorationTilemap(CompiledFrame& f, int32_t slot, Local& out) {
    out = -1.0;
    Local main, table, layers, ids;
    for (WithScope w(f, Local(static_cast<double>(obj::o_Controller_main))); w.Next();) {
        if (!scenery::HasMember(f.self, mv::room_autotile, table)) break;
        QBObjectBase* t = Struct_Of(table.v);
        if (t == nullptr || !scenery::HasMember(t, mv::layers, layers)) break;
        QBObjectBase* l = Struct_Of(layers.v);
        if (l == nullptr || !scenery::HasMember(l, mv::tilemap_layer_id, ids)) break;
        Element_Get(ids, slot, out);
        break;
    }
}

// The new tuft, run as itself: it stays only right on top of a floor and not under one.
void KeepOnFloor(CompiledFrame& f, const Local& tuft) {
    for (WithScope w(f, tuft); w.Next();) {
        QBObjectBase* t = f.self;
        const double x = MemberReal(t, mv::x);
        Local below, above, yes;
        SetBool(yes, true);
        Builtin(f, bi::collision_point, &below.v, x, MemberReal(t, mv::bbox_bottom) + 1, scenery::kFloor, yes, yes);
        Builtin(f, bi::collision_point, &above.v, x, MemberReal(t, mv::bbox_top) - 1, scenery::kFloor, yes, yes);
        if (player_character::IsNoone(below.v) || !player_character::IsNoone(above.v)) scenery::Del(f);
    }
}

// Every cell of one decoration tilemap, the partial last column and row included (a read
// past the tilemap answers -1, no grass, and a write there changes nothing).
void ConvertLayer(CompiledFrame& f, const Local& tilemap, double depth) {
    Local roomW, roomH;
    BuiltinGlobal_Get(mv::room_width, roomW.v);
    BuiltinGlobal_Get(mv::room_height, roomH.v);
    for (double c = 0; c < roomW.Real() / kCell; ++c) {
        for (double r = 0; r < roomH.Real() / kCell; ++r) {
            Local cell, index, cleared, tuft;
            Builtin(f, bi::tilemap_get, &cell.v, tilemap, c, r);
            Builtin(f, bi::tile_get_index, &index.v, cell);
            const double tile = index.Real();
            if (!(tile > 0 && tile < 8)) continue;
            Builtin(f, bi::tile_set_index, &cleared.v, cell, 0.0);
            Builtin(f, bi::tilemap_set, nullptr, tilemap, cleared, c, r);
            Builtin(f, bi::instance_create_depth, &tuft.v, c * kCell + scenery::Rand(f, 7, 9), r * kCell + 8, depth,
                    kGrass);
            MemberReal_Set(Instance_Of(f, tuft), mv::image_index, tile);
            KeepOnFloor(f, tuft);
        }
    }
}

}  // namespace

RValue* qvl_Object_o_rm_generator_grass_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_grass_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    if (!FancyGrass()) {
        scenery::Del(f);
        return result;
    }
    f.line(2);
    player_character::SetAlarm(f.self, 0, 2);
    return result;
}

// Alarm 0: the scan, foreground decoration first. A missing layer (-1) is skipped rather than
// read cell by cell; with both missing the generator stays, idle.
RValue* qvl_Object_o_rm_generator_grass_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_generator_grass_Alarm_0", self, other, result, argc, args, 0);
    Local foreground, background;
    f.line(1);
    DecorationTilemap(f, kForegroundSlot, foreground);
    DecorationTilemap(f, kBackgroundSlot, background);
    f.line(2);
    const bool noForeground = Value_EqualsInt(&foreground.v, -1), noBackground = Value_EqualsInt(&background.v, -1);
    if (noForeground && noBackground) return result;
    f.line(3);
    if (!noForeground) ConvertLayer(f, foreground, -100);
    if (!noBackground) ConvertLayer(f, background, 0);
    f.line(4);
    scenery::Del(f);
    return result;
}
