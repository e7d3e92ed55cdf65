/*
 * Keeps a sprite's bounding box in step with its mode and artwork, and reports where a single
 * frame's pixels lie. A mode change runs the full recomputation, which reads the vector timeline
 * or the union of the frame bitmaps, while GetFrameRect only reads and leaves the stored box
 * alone.
 */
#include "sprite/sprite.h"

#include <algorithm>
#include <cstring>

#include "sprite/texture_table.h"
#include "sprite/vector_data.h"

void CSprite::SetBoundingBox(float left, float top, float right, float bottom) {
    if (bboxMode != BBOX_MODE_MANUAL) return;
    bbox = SpriteRect{left, top, right, bottom};
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
    // Switching to manual keeps the present box as the starting point, since the update then
    // returns early.
    if (mode < BBOX_MODE_AUTOMATIC || mode > BBOX_MODE_MANUAL || mode == bboxMode) return;
    bboxMode = mode;
    UpdateBoundsFromBitmaps();
}

void CSprite::UpdateBoundsFromBitmaps() {
    UpdateCullRadius();
    if (bboxMode == BBOX_MODE_MANUAL) return;
    // No return here: the steps below may still replace this box, with zeros when there are no
    // frames, or with the artwork's bounds for a vector sprite even in full mode.
    if (!transparent || bboxMode == BBOX_MODE_FULL)
        bbox = SpriteRect{0.0f, 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1)};
    if (frameCount <= 0) bbox = SpriteRect{};
    if (kind == SPRITE_KIND_VECTOR) {
        if (vector != nullptr) {
            const float* b = vector->timeline.bounds;  // min x, max x, min y, max y
            bbox = SpriteRect{b[0], b[2], b[1], b[3]};
        }
        return;
    }
    if (bboxMode != BBOX_MODE_AUTOMATIC || frameCount <= 0 || frameBitmaps.empty() || !transparent) return;
    // Starts inside out so that the first frame sets every side: at width 32, left 31 and right 0
    // joined with frames spanning 4..10 and 8..20 give 4..20.
    BitmapBounds box{static_cast<float>(width - 1), static_cast<float>(height - 1), 0.0f, 0.0f};
    for (const CBitmap32& frame : frameBitmaps) {
        const BitmapBounds b = frame.GetBounds();
        box = BitmapBounds{std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                           std::max(box.bottom, b.bottom)};
    }
    bbox = SpriteRect{box.left, box.top, box.right, box.bottom};
}

SpriteRect CSprite::GetFrameRect(int32_t frame) const {
    if (frame < 0 || frame >= frameCount) return SpriteRect{};
    if (kind == SPRITE_KIND_VECTOR) {
        if (vector == nullptr || static_cast<size_t>(frame) >= vector->timeline.frames.size())
            return SpriteRect{};
        const float* b =
            vector->timeline.frames[static_cast<size_t>(frame)].bounds;  // min x, max x, min y, max y
        return SpriteRect{b[0], b[2], b[1], b[3]};
    }
    // A skeleton's entries are its atlas pages, not frames.
    if (kind == SPRITE_KIND_SKELETON) return SpriteRect{};
    // A page entry wins over a frame bitmap when both exist. Its right side is exclusive: targetX
    // 3 and targetWidth 10 give 13, where a bitmap covering the same columns gives 12.
    if (static_cast<size_t>(frame) < pageEntries.size() &&
        pageEntries[static_cast<size_t>(frame)] != nullptr) {
        TexturePageEntry e;
        std::memcpy(&e, pageEntries[static_cast<size_t>(frame)], sizeof e);
        return SpriteRect{static_cast<float>(e.targetX), static_cast<float>(e.targetY),
                          static_cast<float>(e.targetX + e.targetWidth),
                          static_cast<float>(e.targetY + e.targetHeight)};
    }
    if (static_cast<size_t>(frame) < frameBitmaps.size()) {
        const BitmapBounds b = frameBitmaps[static_cast<size_t>(frame)].GetBounds();
        return SpriteRect{b.left, b.top, b.right, b.bottom};
    }
    return SpriteRect{};
}
