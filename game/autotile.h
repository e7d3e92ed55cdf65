// What the files of script asset _AUTOTILE share: the way to the autotile state that the main
// controller keeps in `room_autotile`, the cell arithmetic of its 16-pixel layers, and the
// passes of the room painter that live in files of their own.
//
// The state is always read through the controller instance and its arrays are written in
// place (array_set), so every writer and reader sees the same arrays.
#pragma once

#include <cstdint>

#include "objects.h"
#include "qvl.h"

namespace autotile {

// Cells of every autotile layer are this many pixels square.
constexpr double kCell = 16;
// The alternative variant of tile t is t + 42: the same tile six rows of seven further on.
constexpr double kAlternative = 42;
// Slots of the layer table.
constexpr int32_t kSlotMain = 0, kSlotForeground = 1, kSlotBackground = 2, kSlotBack = 4;

// out := o_Controller_main.room_autotile.<member>.
inline void State_Get(const SlotRef& member, Local& out) {
    Local state;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    Member_Get(Struct_Of(state), member, out);
}

// out := o_Controller_main.room_autotile.layers.<member>.
inline void Layers_Get(const SlotRef& member, Local& out) {
    Local layers;
    State_Get(mv::layers, layers);
    Member_Get(Struct_Of(layers), member, out);
}

// out := room_autotile.layers.<member>[slot].
inline void Layers_GetElement(const SlotRef& member, int32_t slot, Local& out) {
    Local array;
    Layers_Get(member, array);
    Element_Get(array, slot, out);
}

// room_autotile.layers.<member>[index] := value, in the table's own array.
inline void Layers_SetElement(CompiledFrame& f, const SlotRef& member, const RValue& index, const RValue& value) {
    Local array;
    Layers_Get(member, array);
    Builtin(f, bi::array_set, nullptr, array, index, value);
}

// The cell of a pixel position: the position as a 64-bit integer (fraction dropped), divided
// by the cell size truncating toward zero, so -15 to -1 still fall in cell 0.
inline double Cell(double pixel) {
    return static_cast<double>(static_cast<int64_t>(pixel) / static_cast<int64_t>(kCell));
}

// The room's size in pixels.
inline double RoomWidth() {
    Local w;
    return Value_AsReal(BuiltinGlobal_Get(mv::room_width, w));
}
inline double RoomHeight() {
    Local h;
    return Value_AsReal(BuiltinGlobal_Get(mv::room_height, h));
}

// A member of an instance as a number (x, image_xscale, ...).
inline double Number(QBObjectBase* self, const SlotRef& member) {
    Local v;
    return Value_AsReal(Member_Get(self, member, v));
}

// A member of an instance as a truth value (DRAW_TILE, TOP, ...).
inline bool Truthy(QBObjectBase* self, const SlotRef& member) {
    Local v;
    return Value_AsBool(Member_Get(self, member, v));
}

// True when the point query (collision_point, instance_position) found an instance.
template <typename... A>
bool Found(CompiledFrame& f, const SlotRef& query, A&&... a) {
    Local found;
    Builtin(f, query, &found.v, std::forward<A>(a)...);
    return found.Truthy();
}

// rng(chance): true with that chance.
inline bool Roll(CompiledFrame& f, double chance) {
    Local taken;
    Script(f, qvl_Script_rng, &taken.v, chance);
    return taken.Truthy();
}

// out := autotile_get_tile_index([tile, tile + 42], rates): the base tile or its
// alternative variant, by the rate pair of a cell. The choice takes neither when its second
// draw falls within the comparison margin of the sum (or a rate is not a number); the cell
// then keeps its base tile, where 0 would leave a hole in a wall and turn the second cell of
// a slope into tile 1 or 7.
inline void ChooseVariant(CompiledFrame& f, double tile, const RValue& rates, Local& out) {
    Local tiles;
    NewArray(f, &tiles.v, tile, tile + kAlternative);
    Script(f, qvl_Script_autotile_get_tile_index, &out.v, tiles, rates);
    if (Value_EqualsInt(&out.v, 0)) out = tile;
}

// The room painter's state for one call, shared by its passes: what it read of the autotile
// state once at the start, and what runs on from cell to cell.
struct Paint {
    Local tileset;          // the main slot's tile set
    bool plainSet = false;  // the main tile set is the game's default: no alternatives, no mirroring
    Local mainTilemap, foregroundTilemap, backgroundTilemap, fakeTilemap;
    Local decoList, grid;
    Local interiorTiles, interiorRates;  // the weighted pick for interior cells
    bool alternative = false;            // the last cell's written tile was the alternative one
    Local previousBackground{-1.0}, previousForeground{-1.0};  // decorations never repeat
};

// One cell the painter wrote for an ordinary block, as the decoration step needs it.
struct SurfaceCell {
    double cx, cy, px, py, v;
    bool top, bottom;
};

// The decoration step of a top or bottom surface cell (decorations, grass and vines).
void Paint_Decorate(CompiledFrame& f, Paint& paint, const SurfaceCell& cell);
// The platform pass and the slope passes of a full paint, into the main tilemap.
void Paint_Platforms(CompiledFrame& f, const Paint& paint);
void Paint_Slopes(CompiledFrame& f, const Paint& paint);

}  // namespace autotile
