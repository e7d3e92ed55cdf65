#include "graphics_api/white_texel.h"

#include <algorithm>

#include "graphics_api/device_texture.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

bool NeighboursWhite(const uint32_t* pixels, int32_t width, int32_t x, int32_t y) {
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (pixels[static_cast<size_t>(y + dy) * static_cast<size_t>(width) +
                       static_cast<size_t>(x + dx)] != kOpaqueWhite)
                return false;
    return true;
}

// The first opaque white texel of row from x on, width when there is none. Most texels of a
// texture are not white: sixteen at a time are ruled out at once by the least of their
// complements (0 only for white), which takes no branch per texel.
int32_t NextWhite(const uint32_t* row, int32_t x, int32_t width) {
    constexpr int32_t kBlock = 16;
    for (; x + kBlock <= width; x += kBlock) {
        uint32_t least = ~0u;
        for (int32_t i = 0; i < kBlock; ++i) least = std::min(least, ~row[x + i]);
        if (least == 0) break;
    }
    for (; x < width; ++x)
        if (row[x] == kOpaqueWhite) return x;
    return width;
}

WhiteTexel CentreOf(int32_t x, int32_t y, int32_t width, int32_t height, bool filtered) {
    return {(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
            (static_cast<float>(y) + 0.5f) / static_cast<float>(height), filtered};
}

}  // namespace

bool WhiteTexel_Find(const uint32_t* pixels, int32_t width, int32_t height, WhiteTexel* out,
                     const std::vector<bool>* zeroRows) {
    *out = WhiteTexel{};
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    bool found = false;
    for (int32_t y = 0; y < height; ++y) {
        if (zeroRows != nullptr && size_t(y) < zeroRows->size() && (*zeroRows)[size_t(y)]) continue;
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = NextWhite(row, 0, width); x < width; x = NextWhite(row, x + 1, width)) {
            // Only an inner texel has all eight neighbours on the texture.
            if (x > 0 && y > 0 && x + 1 < width && y + 1 < height && NeighboursWhite(pixels, width, x, y)) {
                *out = CentreOf(x, y, width, height, true);
                return true;
            }
            if (!found) *out = CentreOf(x, y, width, height, false);
            found = true;
        }
    }
    return found;
}

void WhiteTexel_Learn(const DeviceTexture* texture, const void* pixels, bool rgba8) {
    WhiteTexel_Forget(texture);
    if (!rgba8 || (texture->flags & DEVICE_TEXTURE_TARGET) != 0) return;
    // A blank row of the CPU copy holds its fill in value only; its memory is zero.
    const bool copy = pixels == texture->pixels.get() && !texture->blankRows.empty();
    WhiteTexel found;
    if (!WhiteTexel_Find(static_cast<const uint32_t*>(pixels), texture->width, texture->height, &found,
                         copy ? &texture->blankRows : nullptr))
        return;
    texture->whiteU = found.u;
    texture->whiteV = found.v;
    texture->whiteFiltered = found.filtered;
}

void WhiteTexel_LearnAfterChange(const DeviceTexture* texture, const void* pixels, bool rgba8, int32_t x,
                                 int32_t y, int32_t w, int32_t h) {
    if (texture->whiteU >= 0.0f) {
        // The known texel and its eight neighbours (the ones that decide whether filtering
        // stays white) against the changed rectangle.
        const int32_t tx = static_cast<int32_t>(texture->whiteU * static_cast<float>(texture->width));
        const int32_t ty = static_cast<int32_t>(texture->whiteV * static_cast<float>(texture->height));
        const bool missed = tx + 1 < x || tx - 1 >= x + w || ty + 1 < y || ty - 1 >= y + h;
        if (missed) return;
    }
    WhiteTexel_Learn(texture, pixels, rgba8);
}

void WhiteTexel_Forget(const DeviceTexture* texture) {
    texture->whiteU = texture->whiteV = -1.0f;
    texture->whiteFiltered = false;
}
