// CBitmap32: a width x height block of 32-bit pixels (red first in memory, top row first)
// that sprites and backgrounds are made from, with the clean-up applied to images that come
// without transparency (the background colour keyed out, its edge coloured and smoothed).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BitmapBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class CBitmap32 {
public:
    // An invalid, empty bitmap.
    CBitmap32() = default;
    // width x height (each at least 1) of colour given as 0xRRGGBB: each pixel is the colour
    // with red and blue exchanged (red first in memory), alpha 255.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    // From width x height pixels: with keepAlpha their alpha is kept, otherwise every pixel
    // starts opaque. With removeBackground the colour of the bottom-left pixel is keyed out
    // (and smoothed with smooth). Invalid and empty for no pixels or a side below 1.
    static CBitmap32 FromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool removeBackground,
                                bool smooth, bool keepAlpha);

    // The rectangle as a new bitmap; invalid and empty unless it lies within this one.
    CBitmap32 CopyRect(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // The extent of the pixels whose alpha is not 0 (left, top, right, bottom, inclusive);
    // (width - 1, height - 1, 0, 0) when there are none, (0, 0, 0, 0) when invalid or empty.
    BitmapBounds GetBounds() const;
    // Over the overlapping rectangle each alpha becomes the smaller of itself and the mean
    // of the other pixel's three colour bytes.
    void SetAlphaFromBitmap(const CBitmap32& other);
    // Nearest-pixel resize; nothing for an invalid bitmap, an unchanged size or a side below 1.
    void Resize(int32_t width, int32_t height);

    bool IsValid() const { return valid_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    const uint32_t* GetPixels() const { return pixels_.data(); }
    uint32_t* GetPixels() { return pixels_.data(); }
    // Bytes of pixel data.
    size_t GetSize() const { return pixels_.size() * 4u; }

private:
    void RemoveBackground(bool smooth);

    bool valid_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};
