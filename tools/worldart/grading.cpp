#include "worldart/grading.h"

#include <algorithm>

namespace worldart {

namespace {

// Row 0: the tiles' own colours (tiles.cpp names them by column).
constexpr uint32_t kBasePalette[kPaletteColours] = {
    Rgba(20, 18, 26),    Rgba(52, 46, 60),    Rgba(84, 76, 92),    Rgba(118, 108, 122),  // outline, stone
    Rgba(152, 142, 150), Rgba(70, 50, 40),    Rgba(104, 76, 56),   Rgba(140, 104, 74),   // stone, earth
    Rgba(36, 84, 48),    Rgba(58, 126, 60),   Rgba(104, 170, 78),  Rgba(160, 210, 110),  // grass
    Rgba(40, 70, 54),    Rgba(66, 102, 70),   Rgba(66, 42, 30),    Rgba(108, 72, 44),    // moss, wood
    Rgba(150, 106, 64),  Rgba(60, 64, 72),    Rgba(110, 116, 126), Rgba(180, 186, 196),  // wood, metal
    Rgba(26, 24, 38),    Rgba(38, 36, 54),    Rgba(52, 50, 72),    Rgba(70, 68, 94),     // background
    Rgba(200, 70, 80),   Rgba(230, 200, 90),  Rgba(110, 140, 230), Rgba(190, 60, 120),   // flowers, cap
    Rgba(240, 220, 230), Rgba(220, 200, 170), Rgba(120, 255, 212), Rgba(70, 130, 190)};  // spot, stem, glow

// The tints the recoloured rows lean toward, one per row modulo 8.
constexpr uint32_t kTints[8] = {Rgba(255, 180, 90), Rgba(90, 150, 255), Rgba(150, 90, 200),
                                Rgba(90, 200, 140), Rgba(230, 90, 70),  Rgba(200, 200, 210),
                                Rgba(40, 60, 110),  Rgba(240, 220, 120)};

int32_t Luma(uint32_t c) {
    return (int32_t(c & 0xFF) * 3 + int32_t(c >> 8 & 0xFF) * 6 + int32_t(c >> 16 & 0xFF)) / 10;
}

uint32_t Graded(int32_t frame, int32_t r, int32_t g, int32_t b) {
    // r, g, b in 0..255; every grade keeps black black-ish and stays monotone in brightness.
    const int32_t l = (r * 3 + g * 6 + b) / 10;
    switch (frame) {
        case 1:
            return Rgba(std::min(255, r * 11 / 10 + 8), g, b * 85 / 100);  // warm
        case 2:
            return Rgba(r * 85 / 100, g * 95 / 100, std::min(255, b * 11 / 10 + 10));  // cool
        case 3:
            return Rgba((r + l) / 2 * 95 / 100, (g + l) / 2 * 80 / 100,
                        std::min(255, (b + l) / 2 + 20));  // dusk
        case 4:
            return Rgba((r + 2 * l) / 3, (g + 2 * l) / 3, (b + 2 * l) / 3);  // faded
        case 5:
            return Rgba(r * r / 255, g * g / 255, b * b / 255);  // deep
        case 6:
            return Rgba(std::min(255, (r * 3 + l) / 4 + 12), g,
                        std::min(255, (b * 3 + (255 - l)) / 4));  // teal-orange
        case 7:
            return Rgba(l * 70 / 100, l * 80 / 100, std::min(255, l + 30));  // moonlit
        default:
            return Rgba(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
    }
}

}  // namespace

uint32_t Grading_PaletteColour(int32_t row, int32_t c) {
    const uint32_t base = kBasePalette[std::clamp(c, 0, kPaletteColours - 1)];
    if (row <= 0) return base;
    if (row >= kColourMapRows - 1) return Mix(base, Rgba(60, 40, 96), 3, 8);  // the dusk base row
    // Rows lean toward their tint, further every eight rows, and keep the colour's brightness order.
    const uint32_t tint = Shade(kTints[row % 8], 64 + Luma(base), 255 + 64);
    return Mix(base, tint, 1 + row / 8, 10);
}

Canvas Grading_ColourMap() {
    Canvas map(kPaletteColours, kColourMapRows);
    for (int32_t row = 0; row < kColourMapRows; ++row)
        for (int32_t c = 0; c < kPaletteColours; ++c) map.Set(c, row, Grading_PaletteColour(row, c));
    return map;
}

Canvas Grading_LookupTables() {
    const int32_t frameWidth = kLutSide * kLutSide;
    Canvas luts(frameWidth * kLutFrames, kLutSide);
    for (int32_t f = 0; f < kLutFrames; ++f)
        for (int32_t b = 0; b < kLutSide; ++b)
            for (int32_t g = 0; g < kLutSide; ++g)
                for (int32_t r = 0; r < kLutSide; ++r)
                    luts.Set(f * frameWidth + b * kLutSide + r, g, Graded(f, r * 17, g * 17, b * 17));
    return luts;
}

Canvas Grading_WorldMap() {
    constexpr int32_t kCell = 4;
    Canvas map(kWorldMapCellsWide * kCell, kWorldMapCellsHigh * kCell);
    const uint32_t sea = Rgba(28, 44, 78), shore = Rgba(196, 180, 120), land = Rgba(70, 120, 64),
                   hill = Rgba(110, 100, 80), path = Rgba(220, 200, 150), grid = Rgba(22, 34, 62);
    for (int32_t cy = 0; cy < kWorldMapCellsHigh; ++cy) {
        for (int32_t cx = 0; cx < kWorldMapCellsWide; ++cx) {
            // An island: an ellipse around the map's middle, its coast roughened by a hash.
            const int32_t dx = (cx - kWorldMapCellsWide / 2) * 100 / 32, dy = (cy - 20) * 100 / 15;
            const int32_t d = dx * dx + dy * dy + static_cast<int32_t>(Hash(cx / 2, cy / 2) % 2500) - 1250;
            uint32_t c = d < 6000 ? hill : d < 9000 ? land : d < 10500 ? shore : sea;
            if (c != sea && (cx == 25 || cy == 17 || cy == 26) && cx >= 12 && cx <= 60) c = path;  // roads
            for (int32_t y = 0; y < kCell; ++y)
                for (int32_t x = 0; x < kCell; ++x) {
                    const bool edge = c == sea && (x == 0 || y == 0) && ((cx + cy) % 4 == 0);
                    map.Set(cx * kCell + x, cy * kCell + y,
                            edge ? grid : Shade(c, 8 + int32_t(Hash(cx, cy, 7) % 2), 9));
                }
        }
    }
    return map;
}

}  // namespace worldart
