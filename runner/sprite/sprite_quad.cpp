/*
 * Decodes a texture-page entry from raw bytes and repeats its frame over the view.
 * SpriteQuad_DrawTiled reads the entry, checks that its page has a device texture, has TileSpan
 * work out the first position and the count on each axis, then passes each copy to TPE_Draw. The
 * texture is tested up front because the results of the single draws are not looked at.
 */
#include "sprite/sprite_quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics_api/view.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

bool PageEntry_Read(const uint8_t* bytes, PageEntryFields* out) {
    if (bytes == nullptr) return false;
    int16_t f[11];
    // Copying the 22 bytes out avoids reading 16-bit values through a pointer that may not be
    // aligned.
    std::memcpy(f, bytes, sizeof f);
    *out = PageEntryFields{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
    return true;
}

const TextureEntry* PageEntry_Texture(const PageEntryFields& entry) {
    const TextureEntry* t = Texture_GetRecord(entry.texture);
    return t != nullptr && t->deviceTexture != nullptr ? t : nullptr;
}

// First copy and count along one axis: copies every step from start, covering [low, high).
static void TileSpan(float start, float step, float low, float high, bool tile, float* first,
                     int64_t* count) {
    if (!tile || !(step > 0.0f) || !std::isfinite(start)) {
        *first = start;
        *count = 1;
        return;
    }
    // With start 10, step 32 and a view from 0 to 100, k is -1, first is -22 and the count is
    // ceil(122 / 32) + 1 = 5, giving copies at -22, 10, 42, 74 and 106.
    const float k = std::floor((low - start) / step);
    *first = start + k * step;
    const double n = std::ceil(static_cast<double>(high - *first) / static_cast<double>(step)) + 1.0;
    *count = n < 1.0 ? 1
                     : (n > static_cast<double>(SPRITE_QUAD_MAX_TILES) ? SPRITE_QUAD_MAX_TILES
                                                                       : static_cast<int64_t>(n));
}

bool SpriteQuad_DrawTiled(const uint8_t* entry, float xOrigin, float yOrigin, float x, float y, float xscale,
                          float yscale, bool tileX, bool tileY, uint32_t colour, float alpha) {
    PageEntryFields e;
    if (!PageEntry_Read(entry, &e)) return false;
    if (PageEntry_Texture(e) == nullptr) return false;
    // TPE_Draw takes a writable entry because it changes a zero target size to 1 in place.
    auto* placed = reinterpret_cast<TexturePageEntry*>(const_cast<uint8_t*>(entry));
    const float w = static_cast<float>(e.frameWidth) * std::fabs(xscale);
    const float h = static_cast<float>(e.frameHeight) * std::fabs(yscale);
    const ViewRect& view = GR_Get_View_Rect();
    float x0 = 0, y0 = 0;
    int64_t nx = 0, ny = 0;
    TileSpan(x, w, view.left, view.right, tileX, &x0, &nx);
    TileSpan(y, h, view.top, view.bottom, tileY, &y0, &ny);
    // Whatever the view, the copies drawn stay bounded.
    if (nx * ny > SPRITE_QUAD_MAX_TILES) ny = std::max<int64_t>(1, SPRITE_QUAD_MAX_TILES / nx);
    for (int64_t i = 0; i < ny; ++i)
        for (int64_t j = 0; j < nx; ++j)
            TPE_Draw(placed, xOrigin, yOrigin, x0 + static_cast<float>(j) * w, y0 + static_cast<float>(i) * h,
                     xscale, yscale, 0.0f, colour, alpha);
    return true;
}
