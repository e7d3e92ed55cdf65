/*
 * Turns page bytes into pixels and does the CPU arithmetic around textures: mip levels, edge
 * padding and clipped read-backs. Decoding picks a path by container and leaves one pixel pointer
 * that refers either to the page itself or to a block the result owns. The read-back helpers work
 * as a pair, the clip producing the box that the gather uses to place its rows.
 */
#include "image/page_pixels.h"

#include <algorithm>
#include <cstring>

#include "image/image_limits.h"
#include "image/image_png.h"
#include "image/image_qoif.h"
#include "image/texture_page_format.h"

namespace {

bool DecodePng(const uint8_t* page, size_t size, bool scaled, PagePixels* out) {
    // A decoder of its own rather than the shared one: the texture keeps no hold on it.
    PngDecoder decoder(page, size);
    if (!ReadPNG(&decoder)) return false;
    out->width = decoder.width;
    out->height = decoder.height;
    if (scaled) Bitmap_HalveByFactor(decoder.pixels.get(), &out->width, &out->height, Texture_GetGlobalScale());
    out->owned = std::move(decoder.pixels);
    return true;
}

// Each channel is summed apart, so nothing carries into its neighbour, and the division truncates:
// 255, 0, 0 and 0 give 63.
uint32_t Average(const uint32_t* p, int count) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (int i = 0; i < count; ++i) sum += (p[i] >> shift) & 0xFFu;
        out |= (sum / uint32_t(count)) << shift;
    }
    return out;
}

}  // namespace

bool TexturePage_DecodePixels(const uint8_t* page, size_t size, bool scaled, PagePixels* out) {
    *out = PagePixels{};
    PageInfo info;
    if (!TexturePage_ReadInfo(page, size, &info)) return false;
    bool ok = false;
    switch (info.kind) {
        case PageKind::Raw:
            // These pixels point into the page bytes, so the page must outlive their use; the
            // other containers fill the owned block instead.
            out->pixels = RawPage_Pixels(page, size, info);
            out->width = info.width;
            out->height = info.height;
            out->format = info.format;
            return out->pixels != nullptr;
        case PageKind::Png:
            ok = DecodePng(page, size, scaled, out);
            break;
        case PageKind::Qoif:
        case PageKind::PackedQoif:
            out->owned = Image_DecodeQoif(page, size, &out->width, &out->height);
            ok = out->owned != nullptr;
            break;
        case PageKind::Unknown:
            break;
    }
    out->pixels = ok ? reinterpret_cast<const uint8_t*>(out->owned.get()) : nullptr;
    return ok;
}

int32_t Mip_LevelCount(int32_t width, int32_t height, int32_t mipLimit) {
    int32_t levels = 1;
    // For 5 x 3 the side goes 5, 2, 1, which gives 3 levels; a mipLimit of 1 cuts that to 2.
    for (int32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
    if (mipLimit >= 1) levels = std::min(levels, mipLimit + 1);
    return levels;
}

std::vector<uint32_t> Mip_NextLevel(const uint32_t* pixels, int32_t width, int32_t height, int32_t* nextWidth,
                                    int32_t* nextHeight) {
    const int32_t nw = std::max(width / 2, 1), nh = std::max(height / 2, 1);
    // These are the steps to the neighbouring pixel, 0 along a side that is already 1 so that no
    // read leaves the image. For 5 x 1, dx is 1 and dy is 0: output pixel 1 averages source pixels
    // 2 and 3, and pixel 4 is dropped.
    const int32_t dx = width > 1 ? 1 : 0, dy = height > 1 ? 1 : 0;
    std::vector<uint32_t> out(size_t(nw) * size_t(nh));
    for (int32_t y = 0; y < nh; ++y) {
        for (int32_t x = 0; x < nw; ++x) {
            const size_t top = size_t(y * (dy + 1)) * size_t(width) + size_t(x * (dx + 1));
            const size_t below = top + size_t(dy) * size_t(width);
            const uint32_t square[4] = {pixels[top], pixels[top + size_t(dx)], pixels[below], pixels[below + size_t(dx)]};
            // A side already 1: the 2 x 1 or 1 x 2 block is the first pixel and its one neighbour.
            const uint32_t pair[2] = {pixels[top], pixels[dx ? top + 1 : below]};
            out[size_t(y) * size_t(nw) + size_t(x)] = dx && dy ? Average(square, 4) : Average(pair, dx || dy ? 2 : 1);
        }
    }
    *nextWidth = nw;
    *nextHeight = nh;
    return out;
}

void Pixels_CopyWithEdge(uint8_t* dest, int32_t texW, int32_t texH, const uint8_t* src, int32_t w, int32_t h,
                         int32_t bpp) {
    if (texW <= 0 || texH <= 0 || w <= 0 || h <= 0) return;
    const int32_t rows = std::min(texH, h), cols = std::min(texW, w);
    const size_t destPitch = size_t(texW) * size_t(bpp), srcPitch = size_t(w) * size_t(bpp);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = dest + size_t(y) * destPitch;
        std::memcpy(row, src + size_t(y) * srcPitch, size_t(cols) * size_t(bpp));
        // The last source pixel is taken from the row just written; w < texW means all w columns
        // were copied, so it is there.
        if (w < texW) std::memcpy(row + size_t(w) * size_t(bpp), row + size_t(w - 1) * size_t(bpp), size_t(bpp));
    }
    if (h < texH) {
        uint8_t* edge = dest + size_t(h) * destPitch;
        // This must follow the loop: row h - 1 then already holds its extended pixel, and copying
        // one pixel more than the source width also fills the corner at (w, h).
        std::memcpy(edge, dest + size_t(h - 1) * destPitch, size_t(cols) * size_t(bpp) + (w < texW ? size_t(bpp) : 0));
    }
}

bool ReadRect_Clip(int32_t texW, int32_t texH, int32_t x, int32_t y, int32_t w, int32_t h, ReadBox* box) {
    // The sums are 64-bit so that x + w cannot overflow. With texW 64, x = -3 and w = 10, left is
    // 0 and right is 7, so the box is 7 wide and lands at destX 3.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + w, texW), bottom = std::min<int64_t>(int64_t(y) + h, texH);
    if (!Image_SizeAllowed(w, h) || right <= left || bottom <= top) return false;
    *box = ReadBox{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), int32_t(left - x),
                   int32_t(top - y)};
    return true;
}

std::vector<uint8_t> ReadRect_Gather(const uint8_t* src, size_t srcPitch, const ReadBox& box, int32_t w, int32_t h,
                                     int32_t bpp) {
    // The vector starts zeroed, which is what leaves the parts off the texture at 0.
    std::vector<uint8_t> out(size_t(w) * size_t(h) * size_t(bpp));
    const size_t outPitch = size_t(w) * size_t(bpp);
    for (int32_t row = 0; row < box.height; ++row) {
        // Rows of src count from the top left of the box, not of the texture, so srcX and srcY
        // play no part here.
        std::memcpy(out.data() + size_t(box.destY + row) * outPitch + size_t(box.destX) * size_t(bpp),
                    src + size_t(row) * srcPitch, size_t(box.width) * size_t(bpp));
    }
    return out;
}
