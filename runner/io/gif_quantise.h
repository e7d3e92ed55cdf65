// Colour reduction of one GIF frame to 256 colours: a self-organising network of 256
// neurons learns the frame's colours from a sample of its pixels (three neurons are
// reserved for black, white and the colour of the first sample), the learned colours
// become a palette sorted by green, and every pixel is mapped to its nearest entry.
// Deterministic: the same pixels and sampling factor always give the same palette.
#pragma once

#include <cstdint>

// Palette entries of a quantised frame.
constexpr int32_t GIF_PALETTE_SIZE = 256;
// Fewest pixels a frame needs: the sample walk steps through the pixels by primes up to
// this size, and a smaller frame could not be visited properly.
constexpr int64_t GIF_QUANTISE_MIN_PIXELS = 503;

// One palette colour.
struct GifRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// Learns a palette from count pixels (32-bit, red in the low byte, then green, then blue;
// the top byte is ignored), learning from every samplingFactor-th pixel in a scattered
// order (factors below 1 count as 1), and writes count palette positions to indexes.
// count must be at least GIF_QUANTISE_MIN_PIXELS; false (nothing written) otherwise.
bool Gif_Quantise(const uint32_t* pixels, int64_t count, int32_t samplingFactor,
                  GifRgb palette[GIF_PALETTE_SIZE], uint8_t* indexes);
