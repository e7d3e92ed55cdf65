// An instance's collision tests: box rejection, oriented boxes, per-pixel masks.
#include "object/collision_shape.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "debug/profiler.h"
#include "object/instance.h"
#include "object/skeleton_collision_hooks.h"
#include "platform/installed_services.h"
#include "sprite/sprite.h"

// Deleted or destroy pending: such an instance collides with nothing.
static constexpr uint32_t kGone = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING;
// Margin of the right and bottom edges in float mode for points, lines and ellipses: an
// edge exactly on the box's right side is outside.
static constexpr float kFloatEdge = -0.00001f;

// The shape sprite (mask, else sprite) when it exists and has frames.
static const CSprite* ShapeWithFrames(const CInstance* in) {
    const CSprite* s = Sprite_Get(in->maskIndex >= 0 ? in->maskIndex : in->spriteIndex);
    return s != nullptr && s->frameCount > 0 ? s : nullptr;
}

// Recomputes a stale box (with the tree following).
static void Refresh(CInstance* in) {
    if ((in->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) in->ComputeBoundingBox(true);
}

static SkeletonCollisionHooks g_skeletonHooks;

void Collision_SetSkeletonHooks(const SkeletonCollisionHooks& hooks) {
    InstalledServices_Note(__func__);
    g_skeletonHooks = hooks;
}

const SkeletonCollisionHooks& Collision_GetSkeletonHooks() {
    return g_skeletonHooks;
}

// The skeleton state of an instance whose sprite is a skeleton sprite (made on first use)
// when the skeleton system is there to test it; else null.
static CSkeletonInstance* SkeletonOf(CInstance* in) {
    if (g_skeletonHooks.bounds == nullptr) return nullptr;
    return in->GetSkeletonInstance();
}

// An instance with a skeleton takes its box from the skeleton's bounding boxes: found,
// the box is fresh and precise (the skeleton decides exact tests); none, the box keeps
// its state. Then a stale box is recomputed. True when the instance has a skeleton.
static bool RefreshWithSkeleton(CInstance* in) {
    const bool skeleton = SkeletonOf(in) != nullptr;
    float r[4];
    if (skeleton && g_skeletonHooks.bounds(in, r)) {
        in->bbox = InstanceBBox{r[0], r[1], r[2], r[3]};
        in->instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
        in->instanceFlags |= INSTANCE_FLAG_PRECISE;
    }
    Refresh(in);
    return skeleton;
}

static bool SkeletonShapeTest(CInstance* in, int32_t shape, std::initializer_list<float> args) {
    return g_skeletonHooks.collidesShape != nullptr && g_skeletonHooks.collidesShape(in, shape, args.begin());
}

// A with a skeleton against B: the boxes (the skeleton's for A, and for B when it has
// one), then, when either is precise, A's skeleton against B's skeleton or B's masks.
static bool SkeletonCollidesWith(CInstance* a, CInstance* b) {
    RefreshWithSkeleton(b);
    RefreshWithSkeleton(a);
    const float e = Collision_IsIntegerMode() ? 1.0f : kFloatEdge;
    const InstanceBBox& ab = a->bbox;
    const InstanceBBox& bb = b->bbox;
    if (bb.left >= ab.right + e || ab.left >= bb.right + e || bb.top >= ab.bottom + e || ab.top >= bb.bottom + e)
        return false;
    const CSprite* sb = ShapeWithFrames(b);
    if (sb == nullptr) return false;
    const bool aPrecise = (a->instanceFlags & INSTANCE_FLAG_PRECISE) != 0;
    const bool bPrecise = sb->precise || (SkeletonOf(b) != nullptr && (b->instanceFlags & INSTANCE_FLAG_PRECISE) != 0);
    if (!aPrecise && !bPrecise) return true;
    return g_skeletonHooks.collidesInstance != nullptr && g_skeletonHooks.collidesInstance(a, b);
}

// The frame an image index shows (the masks wrap it into the frame count).
static int32_t FrameOf(float imageIndex) {
    const float f = std::floor(imageIndex);
    if (!(f > -2147483648.0f) || !(f < 2147483647.0f)) return 0;
    return static_cast<int32_t>(f);
}

// The per-pixel view of an instance; with roundPosition its position is rounded to the
// nearest whole pixel (the shape tests against points, lines, rectangles and ellipses).
static MaskPose PoseOf(const CInstance* in, bool roundPosition) {
    MaskPose p;
    p.frame = FrameOf(in->imageIndex);
    p.box = MaskBox{in->bbox.left, in->bbox.top, in->bbox.right, in->bbox.bottom};
    p.x = roundPosition ? std::nearbyint(in->x) : in->x;
    p.y = roundPosition ? std::nearbyint(in->y) : in->y;
    p.xscale = in->imageXScale;
    p.yscale = in->imageYScale;
    p.angle = in->imageAngle;
    return p;
}

// v rounded as the one-pixel overlap test rounds: floor(v + 0.5).
static float RoundHalfUp(float v) {
    return std::floor(v + 0.5f);
}

// Float mode: an overlap counts only when it is at least one pixel wide and high after
// rounding.
static bool OverlapsByAPixel(float l1, float t1, float r1, float b1, const InstanceBBox& b) {
    if (RoundHalfUp(std::max(l1, b.left)) == RoundHalfUp(std::min(r1, b.right))) return false;
    return RoundHalfUp(std::max(t1, b.top)) != RoundHalfUp(std::min(b1, b.bottom));
}

bool Instance_CollidesWith(CInstance* self, CInstance* other, bool refresh) {
    if (self == nullptr || other == nullptr || self == other) return false;
    if (((self->instanceFlags | other->instanceFlags) & kGone) != 0) return false;
    ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_Collision_Instance);
    if (self->maskIndex < 0 && SkeletonOf(self) != nullptr) return SkeletonCollidesWith(self, other);
    if (other->maskIndex < 0 && SkeletonOf(other) != nullptr) return SkeletonCollidesWith(other, self);
    if (refresh) {
        Refresh(other);
        Refresh(self);
    }
    const bool integerMode = Collision_IsIntegerMode();
    const float e = integerMode ? 1.0f : 0.0f;
    const InstanceBBox& a = self->bbox;
    const InstanceBBox& b = other->bbox;
    if (b.left >= a.right + e || a.left >= b.right + e || b.top >= a.bottom + e || a.top >= b.bottom + e)
        return false;
    const CSprite* sa = ShapeWithFrames(self);
    const CSprite* sb = ShapeWithFrames(other);
    if (sa == nullptr || sb == nullptr) return false;
    const bool anyPrecise = sa->precise || sb->precise;
    const bool anyAngle = self->imageAngle != 0.0f || other->imageAngle != 0.0f;
    if (sa->rotatedBox || sb->rotatedBox || (anyPrecise && anyAngle)) {
        OrientedBox oa;
        OrientedBox ob;
        self->ComputeOrientedBox(&oa);
        other->ComputeOrientedBox(&ob);
        if (!OrientedBox_Overlaps(oa, ob)) return false;
    }
    if (anyPrecise) {
        const MaskPose pa = PoseOf(self, false);
        const MaskPose pb = PoseOf(other, false);
        return integerMode ? sa->PreciseCollisionLegacy(pa, *sb, pb) : sa->PreciseCollision(pa, *sb, pb);
    }
    if (integerMode) return true;
    return OverlapsByAPixel(a.left, a.top, a.right, a.bottom, b);
}

bool Instance_CollidesPoint(CInstance* self, float px, float py, bool precise) {
    if (self == nullptr || (self->instanceFlags & kGone) != 0) return false;
    const bool skeleton = RefreshWithSkeleton(self);
    const float e = Collision_IsIntegerMode() ? 1.0f : kFloatEdge;
    const InstanceBBox& b = self->bbox;
    if (px >= b.right + e || px < b.left || py >= b.bottom + e || py < b.top) return false;
    const CSprite* s = ShapeWithFrames(self);
    if (s == nullptr) return false;
    if (s->rotatedBox) {
        OrientedBox box;
        self->ComputeOrientedBox(&box);
        if (!OrientedBox_ContainsPoint(box, px, py)) return false;
    }
    if (skeleton) {
        if (!precise || (self->instanceFlags & INSTANCE_FLAG_PRECISE) == 0) return true;
        return SkeletonShapeTest(self, SKELETON_SHAPE_POINT, {px, py});
    }
    if (!precise || !s->precise) return true;
    return s->PrecisePoint(PoseOf(self, true), std::nearbyint(px), std::nearbyint(py));
}

bool Instance_CollidesLine(CInstance* self, float x1, float y1, float x2, float y2, bool precise) {
    if (self == nullptr || (self->instanceFlags & kGone) != 0) return false;
    const bool skeleton = RefreshWithSkeleton(self);
    const float e = Collision_IsIntegerMode() ? 1.0f : kFloatEdge;
    const InstanceBBox& b = self->bbox;
    const float R = b.right + e;
    const float Bt = b.bottom + e;
    if (std::min(x1, x2) >= R || b.left > std::max(x1, x2) || std::min(y1, y2) >= Bt ||
        b.top > std::max(y1, y2))
        return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Clip to the box's columns: the steps above guarantee x1 < left <= x2 and x1 < R < x2
    // whenever a division happens, so neither divides by zero.
    if (b.left > x1) {
        y1 += (b.left - x1) * (y2 - y1) / (x2 - x1);
        x1 = b.left;
    }
    const float y2c = R < x2 ? y1 + (R - x1) * (y2 - y1) / (x2 - x1) : y2;
    if ((b.top > y1 && b.top > y2c) || (Bt <= y1 && Bt <= y2c)) return false;
    const CSprite* s = ShapeWithFrames(self);
    if (s == nullptr) return false;
    const float xEnd = std::min(R, x2);
    if (s->rotatedBox) {
        OrientedBox box;
        self->ComputeOrientedBox(&box);
        if (!OrientedBox_OverlapsSegment(box, OrientedSegment{x1, y1, xEnd, y2c})) return false;
    }
    if (!precise || (self->instanceFlags & INSTANCE_FLAG_PRECISE) == 0) return true;
    if (skeleton) return SkeletonShapeTest(self, SKELETON_SHAPE_LINE, {x1, y1, xEnd, y2c});
    return s->PreciseLine(PoseOf(self, true), std::nearbyint(x1), std::nearbyint(y1), std::nearbyint(xEnd),
                          std::nearbyint(y2c));
}

// The box rejection shared by rectangles and ellipses: true when the rectangle cannot
// meet the box.
static bool RectangleMisses(const InstanceBBox& b, float x1, float y1, float x2, float y2, float e) {
    return std::min(x1, x2) >= b.right + e || b.left > std::max(x1, x2) || std::min(y1, y2) >= b.bottom + e ||
           b.top > std::max(y1, y2);
}

bool Instance_CollidesRectangle(CInstance* self, float x1, float y1, float x2, float y2, bool precise) {
    if (self == nullptr || (self->instanceFlags & kGone) != 0) return false;
    const bool skeleton = RefreshWithSkeleton(self);
    const bool integerMode = Collision_IsIntegerMode();
    const InstanceBBox& b = self->bbox;
    if (RectangleMisses(b, x1, y1, x2, y2, integerMode ? 1.0f : 0.0f)) return false;
    const CSprite* s = ShapeWithFrames(self);
    if (s == nullptr) return false;
    if (s->rotatedBox) {
        OrientedBox box;
        self->ComputeOrientedBox(&box);
        const OrientedBox rect{{x1, x2, x2, x1}, {y1, y1, y2, y2}};
        if (!OrientedBox_Overlaps(box, rect)) return false;
    }
    if (precise && (self->instanceFlags & INSTANCE_FLAG_PRECISE) != 0) {
        if (skeleton) return SkeletonShapeTest(self, SKELETON_SHAPE_RECTANGLE, {x1, y1, x2, y2});
        if (integerMode) {
            x1 = std::nearbyint(x1);
            y1 = std::nearbyint(y1);
            x2 = std::nearbyint(x2);
            y2 = std::nearbyint(y2);
        }
        return s->PreciseRectangle(PoseOf(self, true), x1, y1, x2, y2);
    }
    if (integerMode) return true;
    return OverlapsByAPixel(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), b);
}

// Whether one corner of the box lies in the ellipse of the rounded rectangle.
static bool CornerInEllipse(const InstanceBBox& b, float x1, float y1, float x2, float y2) {
    const double rx1 = std::nearbyint(x1);
    const double rx2 = std::nearbyint(x2);
    const double ry1 = std::nearbyint(y1);
    const double ry2 = std::nearbyint(y2);
    const double cx = (rx1 + rx2) / 2.0;
    const double cy = (ry1 + ry2) / 2.0;
    const double ax = std::fabs(rx2 - rx1) / 2.0;
    const double ay = std::fabs(ry2 - ry1) / 2.0;
    const double xs[2] = {b.left, b.right};
    const double ys[2] = {b.top, b.bottom};
    for (double px : xs) {
        for (double py : ys) {
            const double dx = (cx - px) / ax;
            const double dy = (cy - py) / ay;
            if (dx * dx + dy * dy <= 1.0) return true;
        }
    }
    return false;
}

bool Instance_CollidesEllipse(CInstance* self, float x1, float y1, float x2, float y2, bool precise) {
    if (self == nullptr || (self->instanceFlags & kGone) != 0) return false;
    const bool skeleton = RefreshWithSkeleton(self);
    const InstanceBBox& b = self->bbox;
    if (RectangleMisses(b, x1, y1, x2, y2, Collision_IsIntegerMode() ? 1.0f : kFloatEdge)) return false;
    if (std::nearbyint(x1) == std::nearbyint(x2) || std::nearbyint(y1) == std::nearbyint(y2))
        return Instance_CollidesRectangle(self, x1, y1, x2, y2, precise);
    const float cx = (x1 + x2) / 2.0f;
    const float cy = (y1 + y2) / 2.0f;
    const bool centreInside = (cx >= b.left && cx <= b.right) || (cy >= b.top && cy <= b.bottom);
    if (!centreInside && !CornerInEllipse(b, x1, y1, x2, y2)) return false;
    const CSprite* s = ShapeWithFrames(self);
    if (s == nullptr) return false;
    if (s->rotatedBox) {
        OrientedBox box;
        self->ComputeOrientedBox(&box);
        if (!OrientedBox_OverlapsEllipse(box, cx, cy, std::fabs(x1 - x2) / 2.0f, std::fabs(y2 - y1) / 2.0f))
            return false;
    }
    if (!precise || (self->instanceFlags & INSTANCE_FLAG_PRECISE) == 0) return true;
    if (skeleton) return SkeletonShapeTest(self, SKELETON_SHAPE_ELLIPSE, {x1, y1, x2, y2});
    return s->PreciseEllipse(PoseOf(self, true), std::nearbyint(x1), std::nearbyint(y1), std::nearbyint(x2),
                             std::nearbyint(y2));
}
