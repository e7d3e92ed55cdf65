// The runner's built-in images, drawn by code: white particle shapes whose alpha is the
// shape, the debug font's glyph sheet, and a soft particle texture.
#pragma once

#include <cstdint>
#include <vector>

// A w x h image of 32-bit pixels, red in the low byte, rows from the top.
struct ShapeImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Shape n (0..14) as a 64 x 64 image: 0 opaque white, then pixel, disk, square, line,
// star, circle, ring, sphere, flare, spark, explosion, cloud, smoke and snow.
ShapeImage BuiltinShape(int32_t n);
// The debug font: characters 32..136 in 16 x 16 cells of a 256 x 128 sheet, 16 a row, each
// glyph white on transparent at (1, 1) of its cell.
ShapeImage BuiltinDebugFont();
// The soft round particle texture (64 x 64).
ShapeImage BuiltinParticleTexture();
