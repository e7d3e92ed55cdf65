#include "sprite/sprite.h"

void CSprite::SetBoundingBox(float left, float top, float right, float bottom) {
    if (bboxMode != BBOX_MODE_MANUAL) return;
    bbox = SpriteRect{left, top, right, bottom};
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
    if (mode < BBOX_MODE_AUTOMATIC || mode > BBOX_MODE_MANUAL || mode == bboxMode) return;
    bboxMode = mode;
    UpdateBoundsFromBitmaps();
}

void CSprite::UpdateBoundsFromBitmaps() {
    UpdateCullRadius();
    if (bboxMode == BBOX_MODE_MANUAL) return;
    if (!transparent || bboxMode == BBOX_MODE_FULL)
        bbox = SpriteRect{0.0f, 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1)};
    if (frameCount <= 0) bbox = SpriteRect{};
}
