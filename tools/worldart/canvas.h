// The world art's drawing surface: an RGBA image (red in the low byte of each pixel, rows from
// the top) with the few primitives pixel art needs, and its PNG file. Everything is integer
// arithmetic, so the same program draws the same bytes on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace worldart {

// A colour from its red, green, blue and alpha parts.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return (a << 24) | (b << 16) | (g << 8) | r;
}
// c with its red, green and blue parts scaled by num / den (alpha kept).
uint32_t Shade(uint32_t c, int32_t num, int32_t den);
// The colour step / steps of the way from a to b.
uint32_t Mix(uint32_t a, uint32_t b, int32_t step, int32_t steps);
// A well-mixed 32-bit hash of the numbers (the art's only source of variety).
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);

struct Canvas {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

    Canvas(int32_t w, int32_t h, uint32_t fill = 0);
    // The pixel at (x, y); 0 outside.
    uint32_t At(int32_t x, int32_t y) const;
    // Sets the pixel at (x, y); nothing outside.
    void Set(int32_t x, int32_t y, uint32_t c);
    // Fills the w x h rectangle at (x, y), clipped.
    void Rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c);
    // The one-pixel outline of the w x h rectangle at (x, y).
    void Frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c);
    // A one-pixel line from (x0, y0) to (x1, y1), both ends included.
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c);
    // A filled disc of radius r around (cx, cy).
    void Disc(int32_t cx, int32_t cy, int32_t r, uint32_t c);
    // Copies src with its top-left corner at (x, y), skipping its transparent pixels.
    void Blit(const Canvas& src, int32_t x, int32_t y);
    // Puts a one-pixel outline of colour c around every opaque pixel (on transparent ones).
    void Outline(uint32_t c);
    // Writes the image as a PNG file; false when it cannot.
    bool WritePng(const std::string& path) const;
};

}  // namespace worldart
