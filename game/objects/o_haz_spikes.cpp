// o_haz_spikes: a strip of spikes. It hurts as every hazard does and never draws its own
// sprite: one frame after its creation it paints its spikes, two cells high, into the room's
// "SPIKES" tile layer, which the first spikes of a room make.
#include <cmath>

#include "game_assets.h"
#include "player_character.h"

using player_character::Real;

namespace {

constexpr double kLayerDepth = -45;
constexpr double kCell = 16;
constexpr int64_t kCellWhole = 16;  // positions are cut to whole pixels, then divided
constexpr double kTipTile = 1;   // the points, in the cell the spikes face
constexpr double kBaseTile = 3;  // the base, in the cell behind them

// The "SPIKES" layer's tilemap, made with the layer when the room has none. It is sized in
// cells like the autotile layers, one more than the room's cells each way.
void SpikesTilemap(CompiledFrame& f, Local& tilemap) {
    Local name("SPIKES"), layer;
    Builtin(f, bi::layer_get_id, &layer.v, name);
    if (!Value_EqualsInt(&layer.v, -1)) {
        Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, layer);
        return;
    }
    Local width, height;
    BuiltinGlobal_Get(mv::room_width, width.v);
    BuiltinGlobal_Get(mv::room_height, height.v);
    const double columns = std::ceil(width.Real() / kCell) + 1;
    const double rows = std::ceil(height.Real() / kCell) + 1;
    Builtin(f, bi::layer_create, &layer.v, kLayerDepth, name);
    Builtin(f, bi::layer_tilemap_create, &tilemap.v, layer, 0.0, 0.0,
            static_cast<double>(game_asset::tileset_ts_spikes), columns, rows);
}

}  // namespace

// Create: the hazard's box, then the painting one frame later.
RValue* qvl_Object_o_haz_spikes_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_spikes_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    player_character::SetAlarm(f.self, 0, 1);
    return result;
}

// Alarm 0: one column per unit of width (a part counts whole), the points in the upper cell
// and the base below; spikes turned upside down swap the two cells and flip both tiles.
RValue* qvl_Object_o_haz_spikes_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_spikes_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local tilemap, yes, no, flip;
    f.line(1);
    SpikesTilemap(f, tilemap);
    f.line(2);
    const double row = static_cast<double>(static_cast<int64_t>(Real(me, mv::y)) / kCellWhole - 1);
    const bool flipped = Real(me, mv::image_yscale) < 1;
    SetBool(yes, true);
    SetBool(no, false);
    SetBool(flip, flipped);
    const double width = Real(me, mv::image_xscale);
    const double first = static_cast<double>(static_cast<int64_t>(Real(me, mv::bbox_left)) / kCellWhole);
    for (int i = 0; i < width; ++i) {
        f.line(3);
        const double column = first + i;
        Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, column, row + (flipped ? 1 : 0), kTipTile,
               yes, no, flip);
        Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, column, flipped ? row : row + 1, kBaseTile,
               yes, no, flip);
    }
    return result;
}

// Draw: nothing; the tiles are the spikes that show.
RValue* qvl_Object_o_haz_spikes_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_haz_spikes_Draw_0", self, other, result, argc, args, 0);
    return result;
}
