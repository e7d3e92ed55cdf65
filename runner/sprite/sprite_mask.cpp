// A sprite's collision masks: where they live (allocated by the sprite or inside the data
// image), reading one bit, and building them from frame pixels or as a shape in the box.
#include <algorithm>
#include <cstring>

#include "sprite/sprite.h"

// Frame index wrapped into 0 .. count - 1 (negative frames count back from the end).
static int32_t WrapFrame(int32_t frame, int32_t count) {
    const int32_t m = frame % count;
    return m < 0 ? m + count : m;
}

// The alpha byte of a bitmap pixel, 0 outside the bitmap.
static uint8_t AlphaAt(const SpriteBitmap& bitmap, int32_t px, int32_t py) {
    if (bitmap.rgba == nullptr || px < 0 || py < 0 || px >= bitmap.width || py >= bitmap.height) return 0;
    return bitmap
        .rgba[(static_cast<size_t>(py) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(px)) * 4 +
              3];
}

size_t CSprite::MaskSize() const {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height);
}

const uint8_t* CSprite::GetMask(int32_t frame) const {
    if (masksAllocated && !masks.empty()) {
        const auto count = static_cast<int32_t>(masks.size());
        const std::vector<uint8_t>& m = masks[perFrameMasks ? WrapFrame(frame, count) : 0];
        return m.empty() ? nullptr : m.data();
    }
    if (fileMasks != nullptr && fileMaskCount > 0) {
        if (!perFrameMasks) return fileMasks;
        return fileMasks + static_cast<size_t>(WrapFrame(frame, fileMaskCount)) * MaskSize();
    }
    return nullptr;
}

bool CSprite::MaskPixel(int32_t px, int32_t py, const uint8_t* mask) const {
    if (mask == nullptr) return true;
    // A pixel outside the frame has no bit: reading it would leave the mask.
    if (px < 0 || py < 0 || px >= width || py >= height) return false;
    const size_t row = static_cast<size_t>((width + 7) / 8);
    return (mask[static_cast<size_t>(py) * row + static_cast<size_t>(px / 8)] & (0x80u >> (px % 8))) != 0;
}

void CSprite::FreeMasks() {
    masks.clear();
    masks.shrink_to_fit();
    masksAllocated = false;
}

void CSprite::SetFileMasks(const uint8_t* data, int32_t count) {
    fileMasks = count > 0 ? data : nullptr;
    fileMaskCount = data != nullptr && count > 0 ? count : 0;
}

// v truncated to an integer, kept within -1 .. limit (NaN gives -1).
static int32_t ClampToInt(float v, int32_t limit) {
    if (!(v > -1.0f)) return -1;
    if (v > static_cast<float>(limit)) return limit;
    return static_cast<int32_t>(v);
}

// Sets the bit (px, py) when its byte lies inside the mask.
static void SetBit(uint8_t* target, size_t size, int32_t width, int32_t px, int32_t py) {
    if (px < 0 || py < 0 || px >= width) return;
    const size_t index =
        static_cast<size_t>(py) * static_cast<size_t>((width + 7) / 8) + static_cast<size_t>(px / 8);
    if (index < size) target[index] |= static_cast<uint8_t>(0x80u >> (px % 8));
}

void CSprite::CreateMask(const uint8_t* other, uint8_t* target, const SpriteBitmap& bitmap,
                         int32_t maskKind) const {
    const size_t size = MaskSize();
    std::memset(target, 0, size);
    if (maskKind == MASK_KIND_PRECISE) {
        for (int32_t py = 0; py < height; ++py) {
            for (int32_t px = 0; px < width; ++px) {
                if (AlphaAt(bitmap, px, py) != 0) SetBit(target, size, width, px, py);
            }
        }
    } else if (maskKind == MASK_KIND_ELLIPSE || maskKind == MASK_KIND_DIAMOND) {
        const float cx = (bbox.left + bbox.right) / 2.0f;
        const float rx = cx - bbox.left + 0.5f;
        const float cy = (bbox.top + bbox.bottom) / 2.0f;
        const float ry = cy - bbox.top + 0.5f;
        if (rx > 0.0f && ry > 0.0f) {
            // Bits outside the frame are never written, so the walk stays inside it (a
            // manual box may hold any values).
            const int32_t t = ClampToInt(bbox.top, height);
            const int32_t b = ClampToInt(bbox.bottom, height);
            const int32_t l = ClampToInt(bbox.left, width);
            const int32_t r = ClampToInt(bbox.right, width);
            for (int32_t py = t; py <= b; ++py) {
                for (int32_t px = l; px <= r; ++px) {
                    const float dx = (static_cast<float>(px) - cx) / rx;
                    const float dy = (static_cast<float>(py) - cy) / ry;
                    const bool inside = maskKind == MASK_KIND_ELLIPSE ? dx * dx + dy * dy < 1.0f
                                                                      : std::abs(dx) + std::abs(dy) < 1.0f;
                    if (inside) SetBit(target, size, width, px, py);
                }
            }
        }
    }
    if (other != nullptr) {
        for (size_t i = 0; i < size; ++i) target[i] |= other[i];
    }
}

// The automatic box: every pixel whose alpha is above the threshold, over every frame;
// (0, 0, 0, 0) when none is.
static SpriteRect AutomaticBox(const CSprite& sprite, const SpriteBitmap* frames, uint32_t threshold) {
    SpriteRect box{3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (int32_t f = 0; frames != nullptr && f < sprite.frameCount; ++f) {
        for (int32_t py = 0; py < sprite.height; ++py) {
            for (int32_t px = 0; px < sprite.width; ++px) {
                if (AlphaAt(frames[f], px, py) <= threshold) continue;
                box.left = std::min(box.left, static_cast<float>(px));
                box.top = std::min(box.top, static_cast<float>(py));
                box.right = std::max(box.right, static_cast<float>(px));
                box.bottom = std::max(box.bottom, static_cast<float>(py));
            }
        }
    }
    if (box.left == 3.4028235e38f || sprite.frameCount <= 0) return SpriteRect{};
    return box;
}

// True when masks can be made per frame: a bitmap sprite with frames (a skeleton sprite's
// frame count is the animation's, not a number of masks).
static bool CanHoldMasks(const CSprite& sprite) {
    return sprite.kind == SPRITE_KIND_BITMAP && sprite.frameCount > 0 && sprite.MaskSize() > 0;
}

void CSprite::SetCollisionMask(bool separate, int32_t mode, const SpriteRect& box, int32_t maskKind,
                               uint32_t tolerance, const SpriteBitmap* frames) {
    // Frames that are page entries of the data file are shared with the file: left alone.
    // A sprite made at run time owns its entries and takes new masks.
    if (kind == SPRITE_KIND_VECTOR || (!pageEntries.empty() && !ownsPageEntries)) return;
    FreeMasks();
    bboxMode = mode;
    const float w1 = static_cast<float>(width - 1);
    const float h1 = static_cast<float>(height - 1);
    if (mode == BBOX_MODE_FULL) {
        bbox = SpriteRect{0.0f, 0.0f, w1, h1};
    } else if (mode == BBOX_MODE_MANUAL) {
        bbox.left = std::clamp(box.left, 0.0f, std::max(w1, 0.0f));
        bbox.right = std::clamp(box.right, 0.0f, std::max(w1, 0.0f));
        bbox.top = std::clamp(box.top, 0.0f, std::max(h1, 0.0f));
        bbox.bottom = std::clamp(box.bottom, 0.0f, std::max(h1, 0.0f));
    } else {
        bbox = AutomaticBox(*this, frames, tolerance >> 24);
    }
    if (maskKind == MASK_KIND_RECTANGLE || !CanHoldMasks(*this)) return;
    const size_t size = MaskSize();
    masks.assign(static_cast<size_t>(frameCount), std::vector<uint8_t>(size));
    const SpriteBitmap none;
    for (int32_t i = 0; i < frameCount; ++i) {
        const SpriteBitmap& bitmap = frames != nullptr ? frames[i] : none;
        const uint8_t* other = (separate || i == 0) ? nullptr : masks[0].data();
        CreateMask(other, masks[static_cast<size_t>(i)].data(), bitmap, maskKind);
    }
    masksAllocated = true;
}

void CSprite::BuildMasksFromBitmaps(const SpriteBitmap* frames) {
    FreeMasks();
    if (!precise || !transparent || !CanHoldMasks(*this) || frames == nullptr ||
        (!pageEntries.empty() && !ownsPageEntries))
        return;
    const size_t size = MaskSize();
    masks.assign(static_cast<size_t>(frameCount), std::vector<uint8_t>(size));
    for (int32_t i = 0; i < frameCount; ++i)
        CreateMask(nullptr, masks[static_cast<size_t>(i)].data(), frames[i], MASK_KIND_PRECISE);
    masksAllocated = true;
}
