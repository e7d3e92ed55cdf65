// Bounds queries and collision tests of a skeleton state: its bounding-box polygons against
// points, segments, rectangles, ellipses, other skeletons and sprite masks.
#include <algorithm>
#include <cmath>

#include "object/instance.h"
#include "skeleton/skeleton_instance.h"
#include "sprite/sprite.h"

namespace {

// Integer range of the overlap of [a0, a1] and [b0, b1], truncated toward zero.
void Overlap(float a0, float a1, float b0, float b1, int64_t* lo, int64_t* hi) {
    // Ranges that do not meet give lo above hi, so loops over them do not run: [0, 10] and [20,
    // 30] give 20 and 10. Otherwise [2.7, 9.9] and [4.2, 20] give 4 to 9. The clamp keeps each
    // span near 2e9 at most, so the callers' product of two spans fits in int64_t.
    const float from = std::max(a0, b0), to = std::min(a1, b1);
    *lo = std::isfinite(from) ? static_cast<int64_t>(std::clamp(from, -1.0e9f, 1.0e9f)) : 0;
    *hi = std::isfinite(to) ? static_cast<int64_t>(std::clamp(to, -1.0e9f, 1.0e9f)) : -1;
}

// Most points a per-pixel test visits (a guard against huge boxes).
constexpr int64_t kMaxPixels = int64_t{1} << 22;

}  // namespace

// Fills rect as min x, min y, max x, max y after posing at the given place. The owner's sprite is
// looked up because its playback speed decides how many frames the animation has.
bool CSkeletonInstance::ComputeBounds(float frame, float x, float y, float xscale, float yscale, float angle,
                                      float* rect) {
    if (bounds == nullptr || bounds->boxes.empty()) return false;
    CInstance* owner = Skeleton_GetOwner();
    const CSprite* sprite = owner != nullptr ? Sprite_Get(owner->spriteIndex) : nullptr;
    // The null instance keeps the Animation Update event from firing. When no argument changed
    // since the last pose, Pose returns early and the bounds stay as they were.
    Pose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
    rect[0] = bounds->minX, rect[1] = bounds->minY, rect[2] = bounds->maxX, rect[3] = bounds->maxY;
    return true;
}

// Remakes the world transforms and bounds from the bones as they stand, without stepping the
// animation, so local values a script has set since the last pose are included.
bool CSkeletonInstance::GetBoundsMinMax(float* rect) {
    if (bounds == nullptr || skeleton == nullptr) return false;
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
    if (bounds->boxes.empty()) return false;
    rect[0] = bounds->minX, rect[1] = bounds->minY, rect[2] = bounds->maxX, rect[3] = bounds->maxY;
    return true;
}

// Refreshes the bounds for the current attachments but leaves the world transforms alone, since
// only the number of boxes is returned.
int32_t CSkeletonInstance::GetBoundingBoxCount() {
    if (bounds == nullptr || skeleton == nullptr) return 0;
    bounds->Update(*skeleton, true);
    return static_cast<int32_t>(bounds->boxes.size());
}

// The index is checked after the update, as showing or hiding attachments changes the number of
// boxes. On false, name and points are not written; on true, points gets a copy of the polygon as
// x, y pairs.
bool CSkeletonInstance::GetBoundingBox(int32_t index, std::string* name, std::vector<float>* points) {
    if (bounds == nullptr || skeleton == nullptr) return false;
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
    if (index < 0 || static_cast<size_t>(index) >= bounds->boxes.size()) return false;
    *name = bounds->boxes[static_cast<size_t>(index)]->name;
    *points = bounds->polygons[static_cast<size_t>(index)];
    return true;
}

// Like the other collision tests here, this poses the state itself at p rather than a copy, so the
// frame, position, scale and angle stay set afterwards. No Animation Update event is sent, because
// no instance is passed.
bool CSkeletonInstance::CollidesPoint(const SkeletonPose& p, float px, float py) {
    if (bounds == nullptr) return false;
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    return bounds->ContainsPoint(px, py) != nullptr;
}

bool CSkeletonInstance::CollidesLine(const SkeletonPose& p, float x1, float y1, float x2, float y2) {
    if (bounds == nullptr) return false;
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    return bounds->IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

// The rectangle is tested as five segments, first the diagonal from (x1, y1) to (x2, y2) and then
// the four sides, stopping at the first one that meets a polygon.
bool CSkeletonInstance::CollidesRectangle(const SkeletonPose& p, float x1, float y1, float x2, float y2) {
    if (bounds == nullptr) return false;
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    return bounds->IntersectsSegment(x1, y1, x2, y2) != nullptr ||
           bounds->IntersectsSegment(x1, y1, x2, y1) || bounds->IntersectsSegment(x2, y1, x2, y2) ||
           bounds->IntersectsSegment(x2, y2, x1, y2) || bounds->IntersectsSegment(x1, y2, x1, y1);
}

// Poses both states, then tests each edge of the other skeleton's polygons against this one's
// bounds. Both are left in the poses given.
bool CSkeletonInstance::CollidesSkeleton(const SkeletonPose& p, CSkeletonInstance& other,
                                         const SkeletonPose& op) {
    if (bounds == nullptr || other.bounds == nullptr) return false;
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    other.Pose(op.frame, op.x, op.y, op.xscale, op.yscale, op.angle, nullptr, nullptr);
    for (const auto& poly : other.bounds->polygons) {
        // Points are x, y pairs, so 8 floats make 4 corners, and the wrap in j closes the outline
        // with the edge from corner 3 to corner 0. An empty polygon has n = 0 and skips the loop,
        // so the modulo does not divide by zero.
        const size_t n = poly.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            if (bounds->IntersectsSegment(poly[2 * i], poly[2 * i + 1], poly[2 * j], poly[2 * j + 1]))
                return true;
        }
    }
    return false;
}

// Visits the whole-number world positions where the skeleton's bounds and otherBox overlap. A hit
// needs one position that is both set in the sprite's mask and inside a bounding-box polygon.
bool CSkeletonInstance::CollidesMask(const SkeletonPose& p, const CSprite& sprite, int32_t frame,
                                     const float* otherBox, const SkeletonPose& op) {
    if (sprite.frameCount <= 0 || bounds == nullptr) return false;
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    int64_t i0, i1, j0, j1;
    Overlap(bounds->minX, bounds->maxX, otherBox[0], otherBox[2], &i0, &i1);
    Overlap(bounds->minY, bounds->maxY, otherBox[1], otherBox[3], &j0, &j1);
    // Too large an area counts as no hit, without a test. The scale check must stay ahead of the
    // loop, which divides by both scales.
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMaxPixels || op.xscale == 0 || op.yscale == 0) return false;
    // The negated angle undoes the sprite's rotation, taking a world position back to a mask
    // pixel. For angle 90 at scale 1, s = -1 and c is about 0, so a position 10 above op on the
    // screen (dy = -10) lands 10 pixels right of the sprite's origin.
    const float theta = -op.angle * 0.017453292f, s = std::sin(theta), c = std::cos(theta);
    const uint8_t* mask = sprite.GetMask(frame);
    for (int64_t i = i0; i <= i1; ++i) {
        for (int64_t j = j0; j <= j1; ++j) {
            const float dx = static_cast<float>(i) - op.x, dy = static_cast<float>(j) - op.y;
            const float uf = (dy * s + dx * c) * (1 / op.xscale) + static_cast<float>(sprite.xOrigin);
            const float vf = (dy * c - dx * s) * (1 / op.yscale) + static_cast<float>(sprite.yOrigin);
            // Converting a float beyond the int32_t range is undefined. The negated form also
            // rejects NaN, which fails every comparison.
            if (!(std::fabs(uf) < 1e9f && std::fabs(vf) < 1e9f)) continue;
            const auto u = static_cast<int32_t>(uf), v = static_cast<int32_t>(vf);
            if (u < 0 || v < 0 || u >= sprite.width || v >= sprite.height) continue;
            if (!sprite.MaskPixel(u, v, mask)) continue;
            if (bounds->ContainsPoint(static_cast<float>(i), static_cast<float>(j)) != nullptr) return true;
        }
    }
    return false;
}

// Tests the ellipse inscribed in the rectangle between two opposite corners, given in either
// order, by visiting whole-number positions where it overlaps the bounds.
bool CSkeletonInstance::CollidesEllipse(const SkeletonPose& p, float x1, float y1, float x2, float y2) {
    if (bounds == nullptr) return false;
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, nullptr);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x2 - x1) / 2,
                ry = std::fabs(y2 - y1) / 2;
    int64_t i0, i1, j0, j1;
    Overlap(bounds->minX, bounds->maxX, std::min(x1, x2), std::max(x1, x2), &i0, &i1);
    Overlap(bounds->minY, bounds->maxY, std::min(y1, y2), std::max(y1, y2), &j0, &j1);
    // A flat ellipse has a zero radius, which the loop would divide by.
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMaxPixels || rx == 0 || ry == 0) return false;
    const float width = bounds->maxX - bounds->minX, height = bounds->maxY - bounds->minY;
    const bool plain = p.xscale == 1 && p.yscale == 1 && std::fabs(p.angle) < 0.0001f;
    const float theta = -p.angle * 3.1415927f / 180, s = std::sin(theta), c = std::cos(theta);
    for (int64_t i = i0; i <= i1; ++i) {
        for (int64_t j = j0; j <= j1; ++j) {
            const float fi = static_cast<float>(i), fj = static_cast<float>(j);
            // Offsets are scaled so that the ellipse becomes a unit circle. For corners (0, 0) and
            // (20, 10), position (13, 9) gives 0.3 and 0.8, sum of squares 0.73, inside; (18, 9)
            // gives 0.8 and 0.8, sum 1.28, and is skipped.
            const float ex = (fi - cx) / rx, ey = (fj - cy) / ry;
            if (ex * ex + ey * ey > 1) continue;
            if (plain) {
                // With no scale or rotation to undo, the offset from the box's corner is enough. A
                // minX of 10.2 truncates to 9, so position 12 has u = 3.
                const float u = fi - std::trunc(bounds->minX - 0.5f),
                            v = fj - std::trunc(bounds->minY - 0.5f);
                if (u < 0 || u >= width || v < 0 || v >= height) continue;
            } else {
                // Turns the position back about p, divides by the scale and measures from the
                // box's corner. With no angle, p.x = 100, minX = 80 and xscale 2, position 110
                // gives 10 / 2 + 20 = 25.
                const float u =
                    std::floor(((fj - p.y) * s + (fi - p.x) * c) / p.xscale + (p.x - bounds->minX));
                const float v =
                    std::floor(((fj - p.y) * c - (fi - p.x) * s) / p.yscale + (p.y - bounds->minY));
                // A zero scale makes u or v infinite or NaN; written as a negated range test, this
                // skips both.
                if (!(u >= 0 && u < width && v >= 0 && v < height)) continue;
            }
            if (bounds->ContainsPoint(fi, fj) != nullptr) return true;
        }
    }
    return false;
}
