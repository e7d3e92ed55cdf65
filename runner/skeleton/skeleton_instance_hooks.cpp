// The instance collision code's view of skeleton sprites: an instance's skeleton posed at
// its image index and transform gives its box and decides its exact tests.
#include "skeleton/skeleton_instance_hooks.h"

#include <cmath>

#include "object/instance.h"
#include "object/skeleton_collision_hooks.h"
#include "platform/installed_services.h"
#include "skeleton/skeleton_instance.h"
#include "sprite/sprite.h"

namespace {

SkeletonPose PoseOf(const CInstance& in) {
    return SkeletonPose{in.imageIndex, in.x, in.y, in.imageXScale, in.imageYScale, in.imageAngle};
}

// Events fired while posing reach the instance being tested.
class OwnerScope {
public:
    explicit OwnerScope(CInstance* in) : previous_(Skeleton_GetOwner()) { Skeleton_SetOwner(in); }
    ~OwnerScope() { Skeleton_SetOwner(previous_); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    CInstance* previous_;
};

bool Bounds(CInstance* in, float* rect) {
    CSkeletonInstance* s = in->skeleton;
    if (s == nullptr) return false;
    OwnerScope owner(in);
    const SkeletonPose p = PoseOf(*in);
    // The bounds know their boxes only once posed: a state that has never been drawn (or
    // whose boxes come with an animation) is posed first, or it would never collide.
    if (s->bounds != nullptr && s->bounds->boxes.empty())
        s->Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr, Sprite_Get(in->spriteIndex));
    return s->ComputeBounds(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, rect);
}

bool CollidesShape(CInstance* in, int32_t shape, const float* a) {
    CSkeletonInstance* s = in->skeleton;
    if (s == nullptr) return false;
    OwnerScope owner(in);
    const SkeletonPose p = PoseOf(*in);
    switch (shape) {
        case SKELETON_SHAPE_POINT:
            return s->CollidesPoint(p, a[0], a[1]);
        case SKELETON_SHAPE_LINE:
            return s->CollidesLine(p, a[0], a[1], a[2], a[3]);
        case SKELETON_SHAPE_RECTANGLE:
            return s->CollidesRectangle(p, a[0], a[1], a[2], a[3]);
        case SKELETON_SHAPE_ELLIPSE:
            return s->CollidesEllipse(p, a[0], a[1], a[2], a[3]);
        default:
            return false;
    }
}

bool CollidesInstance(CInstance* in, CInstance* other) {
    CSkeletonInstance* s = in->skeleton;
    if (s == nullptr) return false;
    OwnerScope owner(in);
    if (CSkeletonInstance* os = other->GetSkeletonInstance()) return s->CollidesSkeleton(PoseOf(*in), *os, PoseOf(*other));
    const CSprite* sprite = Sprite_Get(other->maskIndex >= 0 ? other->maskIndex : other->spriteIndex);
    if (sprite == nullptr) return false;
    const float f = std::floor(other->imageIndex);
    const int32_t frame = f > -2147483648.0f && f < 2147483647.0f ? static_cast<int32_t>(f) : 0;
    const float box[4] = {other->bbox.left, other->bbox.top, other->bbox.right, other->bbox.bottom};
    return s->CollidesMask(PoseOf(*in), *sprite, frame, box, PoseOf(*other));
}

}  // namespace

void Skeleton_InstallCollisionHooks() {
    InstalledServices_Note(__func__);
    SkeletonCollisionHooks hooks;
    hooks.bounds = Bounds;
    hooks.collidesShape = CollidesShape;
    hooks.collidesInstance = CollidesInstance;
    Collision_SetSkeletonHooks(hooks);
}
