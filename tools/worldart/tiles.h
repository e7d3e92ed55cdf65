// Tile-set art: 16-pixel tiles seven to a row, tile 0 empty.
//  - Autotile sets (the main sets): tiles 0 to 41 as the room painter numbers them (corners,
//    edges, interior and its variants, platform pieces, slopes), and at t + 42 the same tile
//    overgrown: the alternative block six rows below. 84 tiles.
//  - Background sets: base tile 1, variants 2, 3, 4 and 9, edge and corner tiles 5 to 8, 10 to
//    19 and 25 to 28 as the background scripts number them; drawn dim, behind the playfield.
//  - Decoration: tiles 1 to 31, small scenery standing on the bottom of the cell.
//  - Spikes: tile 1 the points (upper cell), tile 3 the base (lower cell).
//  - Mushrooms: caps at the tiles the mushroom generator turns into mushrooms, stems and
//    glowing growth at the tiles it keeps.
// Every tile is drawn in the colours of one row of the colour map (grading.h), the row the
// palette shader takes as the tiles' own colours.
#pragma once

#include <cstdint>

#include "worldart/canvas.h"

namespace worldart {

inline constexpr int32_t kTileSide = 16, kTileColumns = 7, kAlternativeOffset = 42;

// The palettes tile sets are drawn in (columns of colour-map row 0 and row 1).
enum class TilePalette { Main = 0, Alternate = 1 };

Canvas Tiles_Autotile(TilePalette palette);
Canvas Tiles_Background(TilePalette palette);
Canvas Tiles_Decoration();
Canvas Tiles_Spikes();
Canvas Tiles_Mushrooms();

}  // namespace worldart
