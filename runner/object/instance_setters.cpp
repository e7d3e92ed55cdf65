// The setters behind the instance's built-in variables. Each keeps the state that depends
// on its field consistent: speed against its components, the plain-draw flag, and the
// bounding box (flag 0x8) and collision tree (the dirty list) against the geometry.
#include <cmath>

#include "object/collision_tree.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "run/pending_lists.h"
#include "sprite/sprite.h"

static constexpr float kPi = 3.14159265358979f;
static constexpr float kSnapDistance = 0.0001f;

// v rounded to the nearest whole value (halves to even) when within 0.0001 of it; a
// negative zero becomes zero so a snapped component reads as a plain 0.
static float SnapToWhole(float v) {
    const float whole = std::nearbyint(v);
    if (std::fabs(v - whole) < kSnapDistance) return whole + 0.0f;
    return v;
}

// The geometry changed: the box is stale and the tree entry must follow.
static void GeometryChanged(CInstance* instance) {
    instance->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    instance->MarkCollisionDirty();
}

void CInstance::KeepPosition() {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON) GeometryChanged(this);
}

void CInstance::SetDirection(float d) {
    float wrapped = std::fmod(d, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    direction = wrapped + 0.0f;
    UpdateComponentsFromSpeed();
}

void CInstance::SetSpeed(float s) {
    if (s == speed) return;
    speed = s;
    UpdateComponentsFromSpeed();
}

void CInstance::SetHSpeed(float h) {
    if (h == hspeed) return;
    hspeed = h;
    UpdateSpeedFromComponents();
}

void CInstance::SetVSpeed(float v) {
    if (v == vspeed) return;
    vspeed = v;
    UpdateSpeedFromComponents();
}

void CInstance::UpdateSpeedFromComponents() {
    const float h = hspeed;
    const float v = vspeed;
    float d;
    if (h != 0.0f) {
        const float a = std::atan2(v, h) * (180.0f / kPi);
        d = a <= 0.0f ? -a : 360.0f - a;
    } else {
        d = v > 0.0f ? 270.0f : (v < 0.0f ? 90.0f : 0.0f);
    }
    direction = std::fmod(SnapToWhole(d), 360.0f);
    speed = SnapToWhole(std::sqrt(h * h + v * v));
    GeometryChanged(this);
}

void CInstance::UpdateComponentsFromSpeed() {
    const float radians = direction * (kPi / 180.0f);
    hspeed = SnapToWhole(std::cos(radians) * speed);
    vspeed = SnapToWhole(-std::sin(radians) * speed);
    GeometryChanged(this);
}

void CInstance::UpdateDefaultDrawFlag() {
    const bool plain = imageXScale == 1.0f && imageYScale == 1.0f && imageAngle == 0.0f &&
                       imageBlend == 0xFFFFFF && imageAlpha == 1.0f;
    if (plain)
        instanceFlags |= INSTANCE_FLAG_PLAIN_DRAW;
    else
        instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_PLAIN_DRAW);
}

// Stores a value that shapes the box (scale, angle): plain-draw flag, box and tree follow.
static void SetShapeField(CInstance* instance, float* field, float value) {
    if (*field == value) return;
    *field = value;
    instance->UpdateDefaultDrawFlag();
    GeometryChanged(instance);
}

void CInstance::SetImageXScale(float s) {
    SetShapeField(this, &imageXScale, s);
}

void CInstance::SetImageYScale(float s) {
    SetShapeField(this, &imageYScale, s);
}

void CInstance::SetImageAngle(float a) {
    SetShapeField(this, &imageAngle, a);
}

void CInstance::SetImageAlpha(float a) {
    imageAlpha = a;
    UpdateDefaultDrawFlag();
}

void CInstance::SetImageBlend(uint32_t colour) {
    imageBlend = colour;
    UpdateDefaultDrawFlag();
}

// Drops the skeleton state (the skeleton module frees it).
static void DiscardSkeleton(CInstance* instance) {
    if (instance->skeleton == nullptr) return;
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    if (hooks.skeletonFree != nullptr) hooks.skeletonFree(instance->skeleton);
    instance->skeleton = nullptr;
}

void CInstance::SetSprite(int32_t index) {
    if (index == spriteIndex) return;
    frameCountSeen = -1.0f;
    spriteIndex = index;
    const CSprite* sprite = Sprite_Get(index);
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    int32_t frames = 0;
    if (sprite != nullptr) {
        frames = sprite->frameCount;
        DiscardSkeleton(this);
        if (sprite->kind == SPRITE_KIND_SKELETON && hooks.skeletonCreate != nullptr)
            skeleton = hooks.skeletonCreate(sprite);
    }
    // The integer part of image_index must name a frame of the new sprite.
    if (std::trunc(imageIndex) >= static_cast<float>(frames)) {
        float head = 0.0f;
        if (sprite != nullptr && sprite->sequence != nullptr && hooks.sequenceFirstFramePosition != nullptr &&
            hooks.sequenceFirstFramePosition(sprite->sequence, &head))
            sequencePosition = head;
        imageIndex = 0.0f;
    }
    GeometryChanged(this);
}

CSkeletonInstance* CInstance::GetSkeletonInstance() {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr || sprite->kind != SPRITE_KIND_SKELETON) return nullptr;
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    if (skeleton == nullptr && hooks.skeletonCreate != nullptr) skeleton = hooks.skeletonCreate(sprite);
    return skeleton;
}

void CInstance::SetMask(int32_t index) {
    if (index == maskIndex) return;
    maskIndex = index;
    GeometryChanged(this);
}

void CInstance::SetDepth(float d) {
    if (d == depth) return;
    depth = d;
    PtrList_AddUnique(&DepthChangeList, this);
}

void CInstance::SetSolid(bool solid) {
    if (solid) {
        instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_STALE;
        MarkCollisionDirty();
        return;
    }
    instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_SOLID);
    // An instance stays in the tree while a query may still look for its object.
    const bool queried = object != nullptr &&
                         (object->flags & (OBJECT_DEF_COLLISION_EVENTS | OBJECT_DEF_COLLISION_QUERIED)) != 0;
    if (!AllObjectsQueried && !queried) RemoveFromCollisionTree();
}

void CInstance::SetVisible(bool visible) {
    if (visible)
        instanceFlags |= INSTANCE_FLAG_VISIBLE;
    else
        instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_VISIBLE);
}

void CInstance::SetPersistent(bool persistent) {
    if (persistent)
        instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    else
        instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_PERSISTENT);
}
