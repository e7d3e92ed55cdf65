/*
 * Builds, cleans up, cuts, measures, masks and resizes blocks of pixels held row by row in one
 * vector, with alpha in the top byte of each value. Pixel (x, y) sits at y * width_ + x, so the
 * sides and the vector have to change together. A default-made bitmap is the failure result:
 * factories return it untouched when their input is refused, and the other methods test valid_
 * before reading pixels.
 */
#include "image/bitmap32.h"

#include <algorithm>

namespace {
constexpr uint32_t kRgb = 0xFFFFFFu;

// Anything above alpha 0 counts, so half-transparent pixels are opaque here too.
bool Opaque(uint32_t p) {
    return (p >> 24) != 0;
}
}  // namespace

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour)
    : valid_(true), width_(std::max(width, 1)), height_(std::max(height, 1)) {
    // Swaps the outer bytes and keeps green: 0x112233 becomes 0x332211, stored as 0xFF332211.
    const uint32_t swapped = (colour >> 16 & 0xFF) | (colour & 0xFF00) | (colour & 0xFF) << 16;
    pixels_.assign(size_t(width_) * size_t(height_), 0xFF000000u | swapped);
}

CBitmap32 CBitmap32::FromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool removeBackground,
                                bool smooth, bool keepAlpha) {
    CBitmap32 out;
    if (pixels == nullptr || width < 1 || height < 1) return out;
    out.valid_ = true;
    out.width_ = width;
    out.height_ = height;
    out.pixels_.assign(pixels, pixels + size_t(width) * size_t(height));
    if (!keepAlpha)
        for (uint32_t& p : out.pixels_) p |= 0xFF000000u;
    // The sides are at least 1 by now, which the key lookup in the bottom-left corner relies on.
    if (removeBackground) out.RemoveBackground(smooth);
    return out;
}

void CBitmap32::RemoveBackground(bool smooth) {
    const auto at = [this](int32_t x, int32_t y) -> uint32_t& {
        return pixels_[size_t(y) * size_t(width_) + size_t(x)];
    };
    const uint32_t key = at(0, height_ - 1) & kRgb;
    // Alpha is ignored in the match, and matching pixels are cleared wherever they lie, not just
    // those joined to the corner.
    for (uint32_t& p : pixels_)
        if ((p & kRgb) == key) p &= kRgb;
    // Clear pixels take the colour of an opaque neighbour, so filtering at the edge does not
    // bleed the key colour in.
    const int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            if (Opaque(at(x, y))) continue;
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_ || !Opaque(at(nx, ny))) continue;
                // Alpha stays 0, so a pixel coloured here is not taken as an opaque neighbour
                // later in the scan, and the colour spreads one pixel only.
                at(x, y) = at(nx, ny) & kRgb;
                break;
            }
        }
    }
    if (!smooth) return;
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            if (Opaque(at(x, y))) continue;
            // Each clear pixel takes 32 off the alpha of its neighbours, diagonals included. A
            // pixel at 255 beside three clear ones ends at 159; the test stops it at 31, so it
            // never turns clear and wears down others in turn.
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height_ - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx)
                    if ((at(nx, ny) >> 24) > 0x1F) at(nx, ny) -= 0x20000000u;
        }
}

CBitmap32 CBitmap32::CopyRect(int32_t x, int32_t y, int32_t width, int32_t height) const {
    CBitmap32 out;
    // Summed in 64 bits, so a huge x or width cannot wrap round and pass the test.
    if (!valid_ || x < 0 || y < 0 || width < 1 || height < 1 || int64_t{x} + width > width_ ||
        int64_t{y} + height > height_)
        return out;
    out.valid_ = true;
    out.width_ = width;
    out.height_ = height;
    out.pixels_.resize(size_t(width) * size_t(height));
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(&pixels_[size_t(y + row) * size_t(width_) + size_t(x)], width,
                    &out.pixels_[size_t(row) * size_t(width)]);
    return out;
}

BitmapBounds CBitmap32::GetBounds() const {
    if (!valid_ || pixels_.empty()) return {};
    // Starts inside out, so the first opaque pixel sets all four sides.
    BitmapBounds b{float(width_ - 1), float(height_ - 1), 0, 0};
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            if (!Opaque(pixels_[size_t(y) * size_t(width_) + size_t(x)])) continue;
            b.left = std::min(b.left, float(x));
            b.top = std::min(b.top, float(y));
            b.right = std::max(b.right, float(x));
            b.bottom = std::max(b.bottom, float(y));
        }
    return b;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32& other) {
    if (!valid_ || !other.valid_) return;
    const int32_t w = std::min(width_, other.width_), h = std::min(height_, other.height_);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t o = other.pixels_[size_t(y) * size_t(other.width_) + size_t(x)];
            // White in the other bitmap leaves alpha as it is, black clears it, and pure red (255,
            // 0, 0) caps it at 85.
            const uint32_t mean = ((o & 0xFF) + (o >> 8 & 0xFF) + (o >> 16 & 0xFF)) / 3;
            uint32_t& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
            p = (p & kRgb) | std::min(p >> 24, mean) << 24;
        }
}

void CBitmap32::Resize(int32_t width, int32_t height) {
    if (!valid_ || width < 1 || height < 1 || (width == width_ && height == height_)) return;
    std::vector<uint32_t> out(size_t(width) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Rounds down, so the source index stays below the old side: 4 to 2 reads columns 0
            // and 2, 2 to 4 reads 0, 0, 1, 1. The product is 64-bit to avoid overflow.
            const int64_t sx = int64_t{x} * width_ / width, sy = int64_t{y} * height_ / height;
            out[size_t(y) * size_t(width) + size_t(x)] = pixels_[size_t(sy) * size_t(width_) + size_t(sx)];
        }
    pixels_ = std::move(out);
    width_ = width;
    height_ = height;
}
