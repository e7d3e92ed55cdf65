/*
 * Paints the tile sheets pixel by pixel from rules instead of stored pictures. Each sheet function
 * sizes a Canvas, takes a Tile for a cell through At and draws in coordinates local to that cell,
 * where later strokes cover earlier ones, so the order of drawing matters. Variation comes from
 * Hash, fed with tile numbers and positions rather than a running random state, so a tile's look
 * does not depend on when it is drawn. Colours are columns of one palette row, fetched by P.
 */
#include "worldart/tiles.h"

#include <algorithm>
#include <iterator>

#include "worldart/grading.h"

namespace worldart {

namespace {

// Colour-map columns of the base palette (grading.cpp).
enum Col {
    // The order matters, because the drawing code adds small offsets to these names: kStone1 or
    // kEarth1 plus 0 to 2, kBack2 plus 0 to 2, and kRed plus 0 to 2 for red, yellow and blue. Keep
    // those runs consecutive and in step with the colour map's columns.
    kOutline = 0,
    kStone1,
    kStone2,
    kStone3,
    kStone4,
    kEarth1,
    kEarth2,
    kEarth3,
    kGrass1,
    kGrass2,
    kGrass3,
    kGrass4,
    kMoss1,
    kMoss2,
    kWood1,
    kWood2,
    kWood3,
    kMetal1,
    kMetal2,
    kMetal3,
    kBack1,
    kBack2,
    kBack3,
    kBack4,
    kRed,
    kYellow,
    kBlue,
    kCap,
    kSpot,
    kStem,
    kGlow,
    kWater
};

// Row 0 is read for both palettes; the Alternate look comes from choosing other columns, not
// another row.
uint32_t P(int32_t col) {
    return Grading_PaletteColour(0, col);
}

// A tile being drawn: its cell on the sheet.
struct Tile {
    // Held by reference, so the sheet must outlive the Tile. Strokes made directly on it, such as
    // Line and Disc, need sheet coordinates and skip the clipping in Set, so their callers must
    // keep them inside the cell.
    Canvas& c;
    int32_t left, top;
    // Clips to the cell, so a shape that overhangs its edge cannot spill into the neighbouring
    // tile. The outer spikes rely on this.
    void Set(int32_t x, int32_t y, uint32_t colour) const {
        if (x >= 0 && y >= 0 && x < kTileSide && y < kTileSide) c.Set(left + x, top + y, colour);
    }
    void Rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) const {
        for (int32_t j = y; j < y + h; ++j)
            for (int32_t i = x; i < x + w; ++i) Set(i, j, colour);
    }
};

// Tile 24 lies at column 3, row 3, so its corner is (48, 48). The number is not checked against
// the sheet's height.
Tile At(Canvas& c, int32_t t) {
    return Tile{c, t % kTileColumns * kTileSide, t / kTileColumns * kTileSide};
}

// The rock a solid cell is made of: three tones in blocky speckles.
uint32_t Rock(TilePalette palette, int32_t seed, int32_t x, int32_t y, bool overgrown) {
    const bool earth = palette == TilePalette::Alternate;
    // Halving the coordinates gives each 2 x 2 block one hash, and so one colour.
    const uint32_t h =
        Hash(static_cast<uint32_t>(seed), static_cast<uint32_t>(x / 2), static_cast<uint32_t>(y / 2));
    // About one block in seven turns to moss, tested before the rock tones.
    if (overgrown && h % 7 == 0) return P(h % 2 ? kMoss1 : kMoss2);
    // The test for 11 comes first: a hash of 22 gives tone 0, 10 gives 2, 12 gives 1, and 55,
    // which fits both tests, gives 0.
    const int32_t tone = h % 11 == 0 ? 0 : h % 5 == 0 ? 2 : 1;
    return P((earth ? kEarth1 : kStone1) + tone);
}

// Which sides of a solid tile are open, and the inner corner it shows.
struct Sides {
    // With everything left at its default the tile is plain interior rock.
    bool top = false, bottom = false, left = false, right = false;
    int32_t notch = 0;  // 1 upper right, 2 upper left, 3 lower right, 4 lower left
};

// Paints in layers: rock over the whole cell, then the side and bottom edges, then the grass, and
// last the corners. The corners must come after the edges, which would otherwise fill the cleared
// pixels again.
void SolidTile(Tile tile, TilePalette palette, int32_t seed, Sides s, bool overgrown) {
    for (int32_t y = 0; y < kTileSide; ++y)
        for (int32_t x = 0; x < kTileSide; ++x) tile.Set(x, y, Rock(palette, seed, x, y, overgrown));
    const uint32_t dark = P(kOutline), rim = P(palette == TilePalette::Alternate ? kEarth3 : kStone4);
    // The left side has a light rim inside its outline, while the right and bottom have a dark
    // one, so the block looks lit from the left.
    if (s.left) tile.Rect(0, 0, 1, 16, dark), tile.Rect(1, 0, 1, 16, rim);
    if (s.right) tile.Rect(15, 0, 1, 16, dark), tile.Rect(14, 0, 1, 16, P(kStone1));
    if (s.bottom) {
        tile.Rect(0, 15, 16, 1, dark), tile.Rect(0, 14, 16, 1, P(kStone1));
        // The step is 3 or 4 pixels, chosen by the hash of the current column, so the vines are
        // unevenly spaced.
        if (overgrown)  // vines hanging from the underside
            for (int32_t x = 1; x < 15; x += 3 + int32_t(Hash(seed, x) % 2))
                tile.Rect(x, 12, 1, 4, P(kMoss2));
    }
    if (s.top) {
        const int32_t depth = overgrown ? 4 : 3;
        for (int32_t x = 0; x < kTileSide; ++x) {
            // A blade fills row 0 in some columns and leaves it empty in others, which gives the
            // grass a ragged top.
            const int32_t blade = int32_t(Hash(seed, x, 3) % 2);
            tile.Set(x, 0, blade ? P(kGrass4) : 0u);
            // Starts on row 1 under a blade and on row 2 otherwise. The next two strokes overwrite
            // its ends, so they must follow it: at depth 3 each column ends as kGrass3 on row 1,
            // kGrass2 on row 2 and kGrass1 on row 3.
            tile.Rect(x, 1 - blade + 1, 1, depth - 1, P(kGrass2));
            tile.Set(x, 1, P(kGrass3));
            tile.Set(x, depth, P(kGrass1));
        }
    }
    // Rounded outer corners.
    if (s.top && s.left) tile.Set(0, 0, 0), tile.Set(1, 0, 0), tile.Set(0, 1, 0);
    if (s.top && s.right) tile.Set(15, 0, 0), tile.Set(14, 0, 0), tile.Set(15, 1, 0);
    // The lower corners lose one pixel and the outline is carried round the cut; the upper ones
    // lose three and get no outline.
    if (s.bottom && s.left) tile.Set(0, 15, 0), tile.Set(0, 14, dark), tile.Set(1, 15, dark);
    if (s.bottom && s.right) tile.Set(15, 15, 0), tile.Set(15, 14, dark), tile.Set(14, 15, dark);
    // Inner corners: the neighbour diagonal to it is open.
    const int32_t nx = s.notch == 1 || s.notch == 3 ? 14 : 0, ny = s.notch == 1 || s.notch == 2 ? 0 : 14;
    // Without this test a tile with no notch would be marked at the lower left, since 0 falls
    // through to the same position as notch 4.
    if (s.notch != 0) {
        tile.Rect(nx, ny, 2, 2, dark);
        if (ny == 0) tile.Rect(nx, ny, 2, 1, P(kGrass3));
    }
}

// Slopes: the solid part lies below the line from (0, yl) to (15, yr) (x from x0 on).
void SlopeTile(Tile tile, TilePalette palette, int32_t seed, int32_t yl, int32_t yr, int32_t x0,
               bool overgrown) {
    for (int32_t x = x0; x < kTileSide; ++x) {
        // Interpolates so that both ends are met exactly and neighbouring cells join: from 15 to
        // 8, column 7 gives 15 - 49 / 15 = 12 and column 15 gives 8. The maximum prevents a
        // division by zero when x0 is 15.
        const int32_t surface = yl + (yr - yl) * (x - x0) / std::max(1, 15 - x0);
        // Pixels above the surface are left untouched. The top two rows of the solid part are
        // grass, or just one where the surface is on row 15.
        for (int32_t y = surface; y < kTileSide; ++y)
            tile.Set(
                x, y,
                y < surface + 2 ? P(y == surface ? kGrass3 : kGrass2) : Rock(palette, seed, x, y, overgrown));
    }
}

// Steep slopes of two cells: solid right of the line from (xt, 0) to (xb, 15).
void SteepTile(Tile tile, TilePalette palette, int32_t seed, int32_t xt, int32_t xb, bool solidRight,
               bool overgrown) {
    for (int32_t y = 0; y < kTileSide; ++y) {
        // The same interpolation as for slopes, but by row: for 15 to 8, row 7 has its edge at
        // column 12, so columns 12 to 15 are solid. The lower cell starts at the column where the
        // upper one ends.
        const int32_t edge = xt + (xb - xt) * y / 15;
        for (int32_t x = 0; x < kTileSide; ++x) {
            const bool solid = solidRight ? x >= edge : x <= edge;
            if (solid) tile.Set(x, y, x == edge ? P(kGrass2) : Rock(palette, seed, x, y, overgrown));
        }
    }
}

// A one-way platform: a plank five pixels deep, with its supports where it ends.
void PlatformTile(Tile tile, bool leftEnd, bool rightEnd, bool overgrown) {
    tile.Rect(0, 0, 16, 1, P(kWood3));
    tile.Rect(0, 1, 16, 3, P(kWood2));
    tile.Rect(0, 4, 16, 1, P(kWood1));
    // Nails fall on columns 3, 9 and 15; a right end then covers the last with its outline.
    for (int32_t x = 3; x < 16; x += 6) tile.Set(x, 2, P(kWood1));  // nails
    if (leftEnd) tile.Rect(0, 0, 1, 5, P(kOutline)), tile.Rect(2, 5, 2, 4, P(kWood1));
    if (rightEnd) tile.Rect(15, 0, 1, 5, P(kOutline)), tile.Rect(12, 5, 2, 4, P(kWood1));
    // Tufts take every second column of the top row, kGrass3 on multiples of four and kMoss2
    // between, and overwrite the plank and the left outline there.
    if (overgrown)
        for (int32_t x = 0; x < 16; x += 2) tile.Set(x, 0, P(x % 4 ? kMoss2 : kGrass3));
}

void AutotileCell(Tile tile, int32_t t, TilePalette palette, bool overgrown) {
    // The offsets exceed any tile number, so the four looks of a tile never share a seed: tile 5
    // uses 5, 1005, 5005 or 6005.
    const int32_t seed = t + (overgrown ? 1000 : 0) + (palette == TilePalette::Alternate ? 5000 : 0);
    Sides s;
    // Platforms and slopes draw the whole cell and return at once. The other cases just record
    // open sides or a notch, and SolidTile does the drawing after the switch.
    switch (t) {
        case 1:
            return PlatformTile(tile, true, true, overgrown);
        case 23:
            return PlatformTile(tile, true, false, overgrown);
        case 24:
            return PlatformTile(tile, false, false, overgrown);
        case 25:
            return PlatformTile(tile, false, true, overgrown);
        case 7:
            return SlopeTile(tile, palette, seed, 15, 0, 0, overgrown);  // 45 degrees, rising right
        case 8:
            return SlopeTile(tile, palette, seed, 0, 15, 0, overgrown);  // 45 degrees, rising left
        // Numbers that share a shape still differ in their speckles, because the seed contains the
        // tile number.
        case 14:
        case 28:
        case 35:
            return SlopeTile(tile, palette, seed, 15, 8, 0, overgrown);  // long, lower half
        case 29:
        case 36:
            return SlopeTile(tile, palette, seed, 8, 0, 0, overgrown);  // long, upper half
        case 15:
        case 31:
        case 38:
            return SlopeTile(tile, palette, seed, 8, 15, 0, overgrown);
        case 30:
        case 37:
            return SlopeTile(tile, palette, seed, 0, 8, 0, overgrown);
        case 32:
            return SteepTile(tile, palette, seed, 15, 8, true, overgrown);  // very long: upper cell
        case 39:
            return SteepTile(tile, palette, seed, 8, 0, true, overgrown);  // and the cell below
        case 33:
            return SteepTile(tile, palette, seed, 0, 7, false, overgrown);
        case 40:
            return SteepTile(tile, palette, seed, 7, 15, false, overgrown);
        case 2:
            s.top = s.left = true;
            break;
        case 3:
            s.top = true;
            break;
        case 4:
            s.top = s.right = true;
            break;
        case 9:
            s.left = true;
            break;
        case 11:
            s.right = true;
            break;
        case 16:
            s.bottom = s.left = true;
            break;
        case 17:
            s.bottom = true;
            break;
        case 18:
            s.bottom = s.right = true;
            break;
        case 19:
        case 21:
            s.notch = 1;
            break;
        case 20:
        case 22:
            s.notch = 2;
            break;
        case 12:
        case 26:
            s.notch = 3;
            break;
        case 13:
        case 27:
            s.notch = 4;
            break;
        default:
            break;  // 10 and its variants 5, 6, 34, 41
    }
    SolidTile(tile, palette, seed, s, overgrown);
    // Interior variants: a crack, a buried bone, a crystal, a bricked patch.
    if (t == 5) tile.c.Line(tile.left + 4, tile.top + 3, tile.left + 10, tile.top + 12, P(kOutline));
    if (t == 6)
        tile.Rect(5, 8, 6, 2, P(kStem)), tile.Rect(4, 7, 2, 4, P(kStem)), tile.Rect(10, 7, 2, 4, P(kStem));
    if (t == 34) tile.Rect(7, 5, 2, 6, P(kBlue)), tile.Rect(6, 7, 4, 2, P(kGlow));
    if (t == 41)
        for (int32_t y = 2; y < 14; y += 4) tile.Rect(2, y, 12, 1, P(kStone1));
}

}  // namespace

Canvas Tiles_Autotile(TilePalette palette) {
    // 84 tiles at seven to a row make 12 rows, so the sheet is 112 x 192.
    Canvas sheet(kTileColumns * kTileSide, 2 * kAlternativeOffset / kTileColumns * kTileSide);
    // Starting at 1 keeps cell 0 empty, and with it cell 42, its overgrown counterpart.
    for (int32_t t = 1; t < kAlternativeOffset; ++t) {
        AutotileCell(At(sheet, t), t, palette, false);
        AutotileCell(At(sheet, t + kAlternativeOffset), t, palette, true);
    }
    return sheet;
}

Canvas Tiles_Background(TilePalette palette) {
    Canvas sheet(kTileColumns * kTileSide, 6 * kTileSide);
    // Open sides per tile, as the background scripts place their edges: up, down, left, right.
    struct Edge {
        int32_t tile;
        bool up, down, left, right;
    };
    // Tile numbers missing from this table stay blank on the sheet. Rows with equal sides, such as
    // 10 and 12, still differ in their brick tones because the tile number feeds the hash.
    static const Edge kEdges[] = {
        {1, false, false, false, false}, {2, false, false, false, false}, {3, false, false, false, false},
        {4, false, false, false, false}, {9, false, false, false, false}, {5, true, false, false, false},
        {6, false, true, false, false},  {7, false, false, true, false},  {8, false, false, false, true},
        {10, true, false, true, false},  {12, true, false, true, false},  {11, true, false, false, true},
        {13, true, false, false, true},  {15, false, true, true, false},  {17, false, true, true, false},
        {16, false, true, false, true},  {18, false, true, false, true},  {25, true, false, true, true},
        {26, false, true, true, true},   {27, true, true, true, false},   {28, true, true, false, true},
        {14, true, true, true, true},    {19, false, false, true, true}};
    // Moves the bricks one column along: kBack2 and kBack3 for Main, kBack3 and kBack4 for
    // Alternate. Mortar is kBack1 in both.
    const int32_t shift = palette == TilePalette::Alternate ? 1 : 0;
    for (const Edge& e : kEdges) {
        Tile tile = At(sheet, e.tile);
        for (int32_t y = 0; y < kTileSide; ++y)
            for (int32_t x = 0; x < kTileSide; ++x) {
                // Numbers the 4 x 4 blocks of the cell from 0 to 15, so the tone changes per
                // block: pixel (9, 6) belongs to block 2 + 1 * 4 = 6.
                const uint32_t h = Hash(e.tile * 7 + shift, x / 4 + (y / 4) * 4, 11);
                // Large dim bricks: mortar every eight pixels, offset on alternate rows.
                const bool mortar = y % 8 == 7 || (x + (y / 8) * 4) % 8 == 7;
                // Mortar fills rows 7 and 15, with upright joints at columns 7 and 15 in the upper
                // course and 3 and 11 in the lower.
                tile.Set(x, y, P(mortar ? kBack1 : kBack2 + int32_t(h % 3 == 0) + shift));
            }
        // The variants: a hole, moss, a crack, a window slit.
        if (e.tile == 2) tile.Rect(6, 5, 4, 4, P(kBack1));
        if (e.tile == 3)
            for (int32_t x = 2; x < 14; x += 3) tile.Rect(x, 10, 2, 3, P(kMoss1));
        if (e.tile == 4) tile.c.Line(tile.left + 3, tile.top + 2, tile.left + 9, tile.top + 13, P(kBack1));
        if (e.tile == 9) tile.Rect(7, 2, 2, 10, P(kOutline));
        const uint32_t edge = P(kBack4);
        // Up and left are light, down and right dark. Where two edges meet the later stroke wins,
        // so on tile 14 the upper right corner is dark and the lower left one light.
        if (e.up) tile.Rect(0, 0, 16, 2, edge);
        if (e.down) tile.Rect(0, 14, 16, 2, P(kBack1));
        if (e.left) tile.Rect(0, 0, 2, 16, edge);
        if (e.right) tile.Rect(14, 0, 2, 16, P(kBack1));
    }
    return sheet;
}

Canvas Tiles_Decoration() {
    Canvas sheet(kTileColumns * kTileSide, 5 * kTileSide);
    for (int32_t t = 1; t <= 31; ++t) {
        Tile tile = At(sheet, t);
        const uint32_t h = Hash(t, 77);
        if (t <= 7) {  // grass tufts and flowers
            for (int32_t b = 0; b < 5 + t % 3; ++b) {
                // The extra hash argument separates the height from the column. Blades stand in
                // columns 2 to 13, are 3 to 7 pixels tall and may overlap.
                const int32_t x = 2 + int32_t(Hash(t, b) % 12), height = 3 + int32_t(Hash(t, b, 1) % 5);
                tile.Rect(x, 16 - height, 1, height, P(b % 2 ? kGrass2 : kGrass3));
            }
            // Even tiles get a flower whose place and colour follow from the number: tile 2 has a
            // blue one starting at column 8.
            if (t % 2 == 0)
                tile.Rect(6 + t % 4, 8, 3, 3, P(kRed + t % 3)), tile.Set(7 + t % 4, 9, P(kYellow));
        } else if (t <= 15) {  // stones
            // Width is 4 to 10 and height 2 to 5. Dividing by 7 first takes the height from a part
            // of the hash that the width did not use.
            const int32_t w = 4 + int32_t(h % 7), hgt = 2 + int32_t(h / 7 % 4);
            tile.Rect(8 - w / 2, 16 - hgt, w, hgt, P(kStone2));
            tile.Rect(8 - w / 2, 16 - hgt, w, 1, P(kStone4));
            tile.Rect(8 - w / 2, 15, w, 1, P(kStone1));
        } else if (t <= 23) {  // bushes
            // The disc's centre lies r above row 15, so the bush rests on the ground. A radius of
            // at most 5 keeps it inside the cell, which matters because Disc is not clipped to it.
            const int32_t r = 3 + int32_t(h % 3);
            tile.c.Disc(tile.left + 8, tile.top + 15 - r, r, P(kGrass1));
            tile.c.Disc(tile.left + 7, tile.top + 14 - r, r - 1, P(kGrass2));
            tile.Set(6, 12 - r, P(kGrass4));
        } else {  // small mushrooms, bones and roots
            // Keeps x within 4 to 11, so the cap, from x - 2 to x + 3, stays in the cell.
            const int32_t x = 4 + int32_t(h % 8);
            tile.Rect(x, 12, 2, 4, P(kStem));
            tile.Rect(x - 2, 10, 6, 2, P(t % 2 ? kCap : kEarth3));
            tile.Set(x, 10, P(kSpot));
        }
    }
    return sheet;
}

Canvas Tiles_Spikes() {
    Canvas sheet(kTileColumns * kTileSide, kTileSide);
    for (int32_t t : {1, 2}) {  // the points: four teeth standing on the cell's bottom
        Tile tile = At(sheet, t);
        for (int32_t k = 0; k < 4; ++k)
            for (int32_t y = 0; y < 10; ++y) {
                // Widens the tooth every three rows: half is 0, 1, 2 and then 3, for widths of 1,
                // 3, 4 and 6. Teeth are 4 pixels apart, so they merge into a solid foot from the
                // seventh row down.
                const int32_t half = y / 3;
                tile.Rect(k * 4 + 2 - half, 6 + y, 2 * half + 1 - (half > 1 ? 1 : 0), 1,
                          P(y < 2             ? kMetal3
                            : t == 2 && y > 6 ? kMoss2
                                              : kMetal2));
            }
    }
    for (int32_t t : {3, 4}) {  // the base: a riveted iron bar
        Tile tile = At(sheet, t);
        // The bar hangs from the top of its cell, so it meets the teeth that stand on the bottom
        // of the cell above.
        tile.Rect(0, 0, 16, 6, P(kMetal1));
        tile.Rect(0, 0, 16, 1, P(kMetal2));
        for (int32_t x = 2; x < 16; x += 5) tile.Set(x, 3, P(kMetal3));
        if (t == 4) tile.Rect(0, 5, 16, 1, P(kMoss2));
    }
    return sheet;
}

Canvas Tiles_Mushrooms() {
    // Must stay a multiple of seven, since the sheet's height divides by the column count and
    // would drop a partial row. 105 gives 15 rows.
    constexpr int32_t kCount = 105;  // the highest cap tile is 102
    Canvas sheet(kTileColumns * kTileSide, kCount / kTileColumns * kTileSide);
    static const int32_t kCaps[] = {14, 27, 17, 43, 20, 46, 24, 50, 63, 59, 102};
    // None of these numbers is in kCaps, so no cell gets both a cap and growth.
    auto kept = [](int32_t t) {
        return (t >= 39 && t <= 41) || t == 48 || (t >= 52 && t <= 57) || (t >= 65 && t <= 69) || t == 73 ||
               (t >= 77 && t <= 82) || (t >= 91 && t <= 96);
    };
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kCaps)); ++i) {
        Tile tile = At(sheet, kCaps[i]);
        const int32_t r = 3 + i % 4;  // caps of several sizes
        tile.Rect(7, 16 - 2 * r + 2, 2, 2 * r - 2, P(kStem));
        // The cap widens downwards and covers the top of the stem, so it is drawn second. With r =
        // 3 it runs from 6 pixels wide on row 9 to 8 wide on row 12, where the stem begins; with r
        // = 6 its base spans columns 1 to 14.
        for (int32_t y = 0; y <= r; ++y)
            tile.Rect(8 - r + (r - y) / 2 - 1, 16 - 2 * r - 1 + y, 2 * (r - (r - y) / 2) + 2, 1, P(kCap));
        tile.Set(8 - r / 2, 16 - 2 * r, P(kSpot));
        tile.Set(8 + r / 2, 16 - 2 * r + 1, P(kSpot));
    }
    for (int32_t t = 1; t < kCount; ++t) {
        if (!kept(t)) continue;
        Tile tile = At(sheet, t);
        // Growth that stays: glowing moss and stalks.
        for (int32_t k = 0; k < 4; ++k) {
            // Stalks stand in columns 1 to 14 and are 2 to 9 pixels tall; when two share a column,
            // the later one covers the earlier from the bottom up.
            const int32_t x = 1 + int32_t(Hash(t, k) % 14), h = 2 + int32_t(Hash(t, k, 9) % 8);
            tile.Rect(x, 16 - h, 1, h, P(k % 2 ? kGlow : kMoss2));
        }
    }
    return sheet;
}

}  // namespace worldart
