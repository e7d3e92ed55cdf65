// Colour tables of the post-process passes and the world map.
//  - The colour map: 32 columns by 64 rows. Each row is a palette of 32 colours; row 0 holds
//    the colours the tiles are drawn in (tiles.h), and row r the same palette recoloured, so a
//    palette shader that finds a pixel's colour in the base row and takes the colour at that
//    column of another row recolours the tiles. Row 63 is a second base row (a dusk palette).
//  - The lookup tables: frames of 256 x 16 pixels, a 16 x 16 x 16 colour cube cut into 16
//    slices side by side: pixel (16 b + r, g) holds the graded colour of input (r, g, b) / 15.
//    Frame 0 is the identity; frames 1 to 7 grade warm, cool, dusk, faded, deep, teal-orange
//    and moonlit.
//  - The world map: 4 x 4 pixel cells, land and sea, wider than high.
#pragma once

#include <cstdint>

#include "worldart/canvas.h"

namespace worldart {

inline constexpr int32_t kPaletteColours = 32, kColourMapRows = 64;
inline constexpr int32_t kLutSide = 16, kLutFrames = 8;
inline constexpr int32_t kWorldMapCellsWide = 72, kWorldMapCellsHigh = 36;

// Colour c of palette row (0 .. 63) of the colour map.
uint32_t Grading_PaletteColour(int32_t row, int32_t c);
Canvas Grading_ColourMap();
// kLutFrames frames side by side.
Canvas Grading_LookupTables();
Canvas Grading_WorldMap();

}  // namespace worldart
