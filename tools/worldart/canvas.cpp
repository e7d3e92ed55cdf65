/*
 * Draws with integer arithmetic into a row-major pixel buffer. Shapes reach the pixels through
 * Set, directly or by way of Rect, so its bounds test lets them hang over the edge. Nothing is
 * blended: a write replaces the whole pixel, alpha included, and later shapes cover earlier ones.
 */
#include "worldart/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "datafile/page_png.h"

namespace worldart {

uint32_t Shade(uint32_t c, int32_t num, int32_t den) {
    uint32_t out = c & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // The clamp keeps a brightened part from spilling into its neighbour: 200 at 12 / 8 gives
        // 300, stored as 255. den must not be 0.
        const int32_t v = std::clamp(static_cast<int32_t>(c >> shift & 0xFF) * num / den, 0, 255);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

uint32_t Mix(uint32_t a, uint32_t b, int32_t step, int32_t steps) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t ca = static_cast<int32_t>(a >> shift & 0xFF),
                      cb = static_cast<int32_t>(b >> shift & 0xFF);
        // Nothing clamps here, so step must stay within 0 .. steps; 100 towards 200 at 3 / 8 gives
        // 137.
        out |= static_cast<uint32_t>(ca + (cb - ca) * step / std::max(1, steps)) << shift;
    }
    return out;
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    // The shifts fold high bits into the low ones, which callers pick out with small remainders.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

Canvas::Canvas(int32_t w, int32_t h, uint32_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

uint32_t Canvas::At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

void Canvas::Set(int32_t x, int32_t y, uint32_t c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = c;
}

void Canvas::Rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    for (int32_t j = std::max(0, y); j < std::min(height, y + h); ++j)
        for (int32_t i = std::max(0, x); i < std::min(width, x + w); ++i) Set(i, j, c);
}

void Canvas::Frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    Rect(x, y, w, 1, c);
    Rect(x, y + h - 1, w, 1, c);
    Rect(x, y, 1, h, c);
    Rect(x + w - 1, y, 1, h, c);
}

void Canvas::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
        Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) return;
        const int32_t e2 = 2 * err;
        // Both tests use the e2 taken before either update, so one pass can step diagonally. (0,
        // 0) to (3, 1) sets (0, 0), (1, 0), (2, 1), (3, 1).
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// The added r in the limit rounds the disc out: radius 1 fills its whole 3 x 3 block, radius 2
// loses just the four corners.
void Canvas::Disc(int32_t cx, int32_t cy, int32_t r, uint32_t c) {
    for (int32_t j = -r; j <= r; ++j)
        for (int32_t i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r + r) Set(cx + i, cy + j, c);
}

void Canvas::Blit(const Canvas& src, int32_t x, int32_t y) {
    for (int32_t j = 0; j < src.height; ++j)
        for (int32_t i = 0; i < src.width; ++i)
            if ((src.At(i, j) >> 24) != 0) Set(x + i, y + j, src.At(i, j));
}

void Canvas::Outline(uint32_t c) {
    // Neighbours are read from a copy, or each new outline pixel would count as opaque and the
    // outline would spread.
    const Canvas before = *this;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if ((before.At(x, y) >> 24) == 0 &&
                ((before.At(x - 1, y) >> 24) != 0 || (before.At(x + 1, y) >> 24) != 0 ||
                 (before.At(x, y - 1) >> 24) != 0 || (before.At(x, y + 1) >> 24) != 0))
                Set(x, y, c);
}

bool Canvas::WritePng(const std::string& path) const {
    const std::vector<uint8_t> png =
        PageEncoder_Png(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (png.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A failed open leaves the stream in a failed state, so this test reports it too.
    return static_cast<bool>(out);
}

}  // namespace worldart
