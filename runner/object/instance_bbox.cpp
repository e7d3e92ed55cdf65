// The instance's boxes: the oriented box of its collision shape and the axis-aligned
// bounding box that collision tests and the collision tree use.
#include <algorithm>
#include <cmath>

#include "debug/profiler.h"
#include "object/instance.h"
#include "sprite/sprite.h"

// The sprite whose box is the instance's collision shape: the mask's, else the sprite's.
static const CSprite* ShapeSprite(const CInstance& instance) {
    // The choice rests on the sign of maskIndex alone: a mask index of 0 or more that finds no
    // sprite gives null, with no second try at spriteIndex.
    return Sprite_Get(instance.maskIndex >= 0 ? instance.maskIndex : instance.spriteIndex);
}

// The shape's rectangle around the origin for the scales (not ordered when a scale is
// negative): the nine-slice box, else the sprite's box with its right and bottom pixel.
static SpriteRect LocalRect(const CSprite& sprite, float xscale, float yscale) {
    SpriteRect r;
    if (sprite.HasEnabledNineSlice()) {
        sprite.ComputeBoundingBox(&r, xscale, yscale);
        return r;
    }
    const auto ox = static_cast<float>(sprite.xOrigin);
    const auto oy = static_cast<float>(sprite.yOrigin);
    // The closing pixel is added before scaling, so it scales too. A box of 0 to 15 with origin 8
    // and scale 2 gives -16 to 16, which is 16 pixels doubled. With scale -1 it gives 8 to -8.
    r.left = (std::min(sprite.bbox.left, sprite.bbox.right) - ox) * xscale;
    r.right = (std::max(sprite.bbox.left, sprite.bbox.right) - ox + 1.0f) * xscale;
    r.top = (std::min(sprite.bbox.top, sprite.bbox.bottom) - oy) * yscale;
    r.bottom = (std::max(sprite.bbox.top, sprite.bbox.bottom) - oy + 1.0f) * yscale;
    return r;
}

void CInstance::ComputeOrientedBox(OrientedBox* out) const {
    const CSprite* sprite = ShapeSprite(*this);
    const SpriteRect r = sprite != nullptr ? LocalRect(*sprite, imageXScale, imageYScale) : SpriteRect{};
    // The minus sign makes positive angles turn toward smaller y: at 90 degrees the point (10, 0)
    // goes to (0, -10).
    const float a = -imageAngle * 3.1415927f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float ox = x - 0.5f;
    const float oy = y - 0.5f;
    const float px[4] = {r.left, r.right, r.right, r.left};
    const float py[4] = {r.top, r.top, r.bottom, r.bottom};
    // Corners keep the order left-top, right-top, right-bottom, left-bottom of the local
    // rectangle; a negative scale reverses the winding.
    for (int i = 0; i < 4; ++i) {
        out->x[i] = c * px[i] - s * py[i] + ox;
        out->y[i] = s * px[i] + c * py[i] + oy;
    }
}

// Nearest integer, halves to even.
static float RoundEven(float v) {
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4, where std::round would give 3
    // and 4.
    return std::nearbyint(v);
}

// The box of a rotated instance: the rotated local rectangle's bounds.
static InstanceBBox RotatedBox(const CInstance& in, const CSprite& sprite, bool integerMode) {
    SpriteRect r;
    if (sprite.HasEnabledNineSlice()) {
        sprite.ComputeBoundingBox(&r, in.imageXScale, in.imageYScale);
        // Balances the pixel taken off after rounding below; LocalRect has already added it for
        // plain sprites.
        if (integerMode) {
            r.right += 1.0f;
            r.bottom += 1.0f;
        }
    } else {
        r = LocalRect(sprite, in.imageXScale, in.imageYScale);
    }
    const double a = in.imageAngle * 3.141592653589793 / 180.0;
    const auto c = static_cast<float>(std::cos(a));
    const auto s = static_cast<float>(std::sin(a));
    InstanceBBox b;
    // Each rotated coordinate is a sum of one term in x and one in y, so the extremes can be
    // picked term by term without building four corners. A rectangle 0 to 10 by 0 to 4 turned 90
    // degrees spans 0 to 4 in x and -10 to 0 in y. The min and max also order mirrored rectangles.
    b.left = in.x + std::min(c * r.left, c * r.right) + std::min(s * r.bottom, s * r.top);
    b.right = in.x + std::max(c * r.left, c * r.right) + std::max(s * r.bottom, s * r.top);
    b.top = in.y + std::min(c * r.top, c * r.bottom) - std::max(s * r.right, s * r.left);
    b.bottom = in.y + std::max(c * r.top, c * r.bottom) - std::min(s * r.right, s * r.left);
    if (integerMode) {
        b.left = RoundEven(b.left);
        b.top = RoundEven(b.top);
        b.right = RoundEven(b.right) - 1.0f;
        b.bottom = RoundEven(b.bottom) - 1.0f;
    }
    return b;
}

// The box of an unrotated instance.
static InstanceBBox StraightBox(const CInstance& in, const CSprite& sprite, bool integerMode) {
    InstanceBBox b;
    if (sprite.HasEnabledNineSlice()) {
        SpriteRect r;
        sprite.ComputeBoundingBox(&r, in.imageXScale, in.imageYScale);
        b.left = r.left + in.x;
        b.right = r.right + in.x;
        b.top = r.top + in.y;
        b.bottom = r.bottom + in.y;
        return b;
    }
    const SpriteRect& s = sprite.bbox;
    b.left = (s.left - static_cast<float>(sprite.xOrigin)) * in.imageXScale + in.x;
    b.right = b.left + (s.right - s.left + 1.0f) * in.imageXScale;
    b.top = (s.top - static_cast<float>(sprite.yOrigin)) * in.imageYScale + in.y;
    b.bottom = b.top + (s.bottom - s.top + 1.0f) * in.imageYScale;
    if (integerMode) {
        b.left = RoundEven(b.left);
        b.right = RoundEven(b.right);
        b.top = RoundEven(b.top);
        b.bottom = RoundEven(b.bottom);
    }
    if (b.left > b.right) std::swap(b.left, b.right);
    if (b.top > b.bottom) std::swap(b.top, b.bottom);
    // Must follow the swap, or a mirrored box would lose the pixel at the wrong edge. With x 100,
    // origin 8, box 0 to 15 and scale -1, the edges 108 and 92 become 92 and 108, then 92 to 107.
    if (integerMode) {
        b.right -= 1.0f;
        b.bottom -= 1.0f;
    }
    return b;
}

void CInstance::ComputeBoundingBox(bool updateTree) {
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_Compute_BoundingBox);
    // Copied before bbox is overwritten, because the tree update at the end needs the previous
    // box.
    const InstanceBBox old = bbox;
    const CSprite* sprite = ShapeSprite(*this);
    if (sprite == nullptr) {
        bbox = InstanceBBox{x, y, x, y};
        instanceFlags &= ~(INSTANCE_FLAG_BBOX_STALE | INSTANCE_FLAG_PRECISE);
        return;
    }
    const bool integerMode = Collision_IsIntegerMode();
    bbox = imageAngle != 0.0f ? RotatedBox(*this, *sprite, integerMode)
                              : StraightBox(*this, *sprite, integerMode);
    // The flag follows the shape sprite, so a mask decides it even when the instance's own sprite
    // differs.
    if (sprite->precise) {
        instanceFlags |= INSTANCE_FLAG_PRECISE;
    } else {
        instanceFlags &= ~INSTANCE_FLAG_PRECISE;
    }
    instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
    if (updateTree) UpdateTreeEntry(old);
}
