// The instance services of the runtime core: image index and count as the sprite's
// frame count changes, alarms, depth, the release and relinking of engine parts, the
// bounding and oriented boxes, and the instance's saved form.
#include <algorithm>
#include <cmath>

#include "buffer/buffer.h"
#include "code/value.h"
#include "code/value_serialise.h"
#include "code/var_hash_map.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "sprite/sprite.h"

static float g_defaultDepth = 0.0f;

float Object_DefaultDepth() {
    return g_defaultDepth;
}

void Object_SetDefaultDepth(float depth) {
    g_defaultDepth = depth;
}

float Object_GetDepth(QBObjectBase* object) {
    if (object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE)
        return static_cast<CInstance*>(object)->depth;
    return g_defaultDepth;
}

// ---- Image index and count -------------------------------------------------------------

float CInstance::GetImageIndex() {
    if (objectKind != OBJECT_KIND_INSTANCE) return 0.0f;
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    const CSprite* sprite = Sprite_Get(spriteIndex);
    int32_t frames = 0;
    if (sprite != nullptr) {
        const bool animated = skeleton != nullptr && sprite->kind == SPRITE_KIND_SKELETON;
        frames = animated && hooks.skeletonAnimationFrames != nullptr
                     ? hooks.skeletonAnimationFrames(skeleton, sprite)
                     : sprite->frameCount;
    }
    if (frames > 0) {
        const auto now = static_cast<float>(frames);
        // The animation keeps its relative position when the frame count changes.
        if (frameCountSeen > 0.0f && frameCountSeen != now) {
            const float factor = now / frameCountSeen;
            imageIndex *= factor;
            if (skeleton != nullptr && hooks.skeletonScalePosition != nullptr)
                hooks.skeletonScalePosition(skeleton, factor);
        }
        frameCountSeen = now;
    }
    return imageIndex;
}

// Frames per second of a skeleton sprite's animation: the room speed (30 without a room)
// under the older timing model; under the newer one the game's frame rate for speed type
// 1, else the sprite's playback speed.
static double SkeletonFrameRate(const CSprite* sprite) {
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    const bool newer = hooks.newerTimingModel != nullptr && hooks.newerTimingModel();
    if (!newer) {
        const double room = hooks.roomSpeed != nullptr ? hooks.roomSpeed() : 0.0;
        return room > 0.0 ? room : 30.0;
    }
    if (sprite->playbackSpeedType == 1) return hooks.gameFrameRate != nullptr ? hooks.gameFrameRate() : 30.0;
    return sprite->playbackSpeed;
}

float CInstance::GetImageNumber() {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return 0.0f;
    if (sprite->kind != SPRITE_KIND_SKELETON) return static_cast<float>(sprite->frameCount);
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    if (skeleton == nullptr || hooks.skeletonTrackDuration == nullptr) return 0.0f;
    const float duration = hooks.skeletonTrackDuration(skeleton);
    if (duration < 0.0f) return 0.0f;
    return static_cast<float>(duration * SkeletonFrameRate(sprite));
}

// ---- Alarms ------------------------------------------------------------------------------

int32_t CInstance::GetAlarm(int32_t i) const {
    return static_cast<uint32_t>(i) < INSTANCE_ALARM_COUNT ? alarms[i] : -1;
}

void CInstance::SetAlarm(int32_t i, int32_t value) {
    if (static_cast<uint32_t>(i) < INSTANCE_ALARM_COUNT) alarms[i] = value;
}

// ---- Engine parts -------------------------------------------------------------------------

void CInstance::ReleaseParts() {
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    if (hooks.forgetInstance != nullptr) hooks.forgetInstance(this);
    if (hooks.removeFromCollisionTree != nullptr) hooks.removeFromCollisionTree(this);
    if (object != nullptr) object->RemoveInstance(this);
    object = nullptr;
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    if (physicsBody != nullptr) {
        if (hooks.destroyPhysicsBody != nullptr) hooks.destroyPhysicsBody(this, room);
        physicsBody = nullptr;
    }
    if (object != nullptr && object->physicsEnabled && hooks.createPhysicsBody != nullptr)
        hooks.createPhysicsBody(this, room);
}

void CInstance::RelinkObject() {
    if (previousObject != nullptr) previousObject->RemoveInstance(this);
    previousObject = nullptr;
    // An instance must never sit in a list twice (a later removal would leave a node that
    // names it after it is freed), so one that is already listed is not added again.
    if (object != nullptr && !object->instances.Contains(this)) object->AddInstance(this);
}

// ---- Boxes ---------------------------------------------------------------------------------

// The sprite whose box is the instance's collision shape: the mask's, else the sprite's.
static const CSprite* ShapeSprite(const CInstance& instance) {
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
    r.left = (std::min(sprite.bbox.left, sprite.bbox.right) - ox) * xscale;
    r.right = (std::max(sprite.bbox.left, sprite.bbox.right) - ox + 1.0f) * xscale;
    r.top = (std::min(sprite.bbox.top, sprite.bbox.bottom) - oy) * yscale;
    r.bottom = (std::max(sprite.bbox.top, sprite.bbox.bottom) - oy + 1.0f) * yscale;
    return r;
}

void CInstance::ComputeOrientedBox(OrientedBox* out) const {
    const CSprite* sprite = ShapeSprite(*this);
    const SpriteRect r = sprite != nullptr ? LocalRect(*sprite, imageXScale, imageYScale) : SpriteRect{};
    const float a = -imageAngle * 3.1415927f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float ox = x - 0.5f;
    const float oy = y - 0.5f;
    const float px[4] = {r.left, r.right, r.right, r.left};
    const float py[4] = {r.top, r.top, r.bottom, r.bottom};
    for (int i = 0; i < 4; ++i) {
        out->x[i] = c * px[i] - s * py[i] + ox;
        out->y[i] = s * px[i] + c * py[i] + oy;
    }
}

// Nearest integer, halves to even.
static float RoundEven(float v) {
    return std::nearbyint(v);
}

// The box of a rotated instance: the rotated local rectangle's bounds.
static InstanceBBox RotatedBox(const CInstance& in, const CSprite& sprite, bool integerMode) {
    SpriteRect r;
    if (sprite.HasEnabledNineSlice()) {
        sprite.ComputeBoundingBox(&r, in.imageXScale, in.imageYScale);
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
    if (integerMode) {
        b.right -= 1.0f;
        b.bottom -= 1.0f;
    }
    return b;
}

void CInstance::ComputeBoundingBox() {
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
    if (sprite->precise) {
        instanceFlags |= INSTANCE_FLAG_PRECISE;
    } else {
        instanceFlags &= ~INSTANCE_FLAG_PRECISE;
    }
    instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    if (hooks.updateTreeEntry != nullptr) hooks.updateTreeEntry(this, old);
}

// ---- Saved form ------------------------------------------------------------------------------

namespace {

// Typed writes of the saved form; remembers whether the buffer refused any of them.
class SavedFormWriter {
public:
    explicit SavedFormWriter(IBuffer* buffer) : buffer_(buffer) {}
    void S32(int32_t v) { Put(BUFFER_S32, static_cast<double>(v)); }
    void U32(uint32_t v) { Put(BUFFER_U32, static_cast<double>(v)); }
    void F32(float v) { Put(BUFFER_F32, static_cast<double>(v)); }
    void Value(const RValue* v) { ok_ = Value_Serialise(v, buffer_) && ok_; }
    bool ok() const { return ok_; }

private:
    void Put(int32_t type, double d) {
        RValue v{};
        Value_InitReal(&v, d);
        ok_ = buffer_->Write(type, &v) == BUFFER_OK && ok_;
    }
    IBuffer* buffer_;
    bool ok_ = true;
};

void WritePathTimeLine(SavedFormWriter& w, const PathTimeLineState* p) {
    if (p == nullptr) {
        w.S32(0);
        return;
    }
    w.S32(1);
    w.S32(p->pathIndex);
    w.F32(p->pathPosition);
    w.F32(p->pathPositionPrevious);
    w.F32(p->pathSpeed);
    w.F32(p->pathScale);
    w.F32(p->pathOrientation);
    w.S32(p->pathEndAction);
    w.F32(p->pathXOrigin);
    w.F32(p->pathYOrigin);
    w.S32(p->timelineIndex);
    w.F32(p->timelinePositionPrevious);
    w.F32(p->timelinePosition);
    w.F32(p->timelineSpeed);
}

}  // namespace

bool CInstance::Serialise(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    if ((instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) ComputeBoundingBox();
    SavedFormWriter w(buffer);
    w.S32(id);
    w.U32(instanceFlags);
    w.S32(objectIndex);
    w.S32(spriteIndex);
    for (float v : {imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha}) w.F32(v);
    w.U32(imageBlend);
    w.S32(maskIndex);
    w.F32(depth);
    for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravityDirection,
                    gravity, hspeed, vspeed})
        w.F32(v);
    for (float v : {bbox.left, bbox.right, bbox.top, bbox.bottom}) w.F32(v);
    w.S32((instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0 ? 1 : 0);
    for (int32_t alarm : alarms) w.S32(alarm);
    WritePathTimeLine(w, pathTimeLine.get());
    w.S32(layerId);
    if (members == nullptr) {
        w.S32(0);
        return w.ok();
    }
    w.S32(static_cast<int32_t>(members->count));
    // Member values are read through the slot lookup, which only finds cells that exist
    // here, so the map does not change while it is walked.
    members->ForEach([&](int32_t slotId, RValue* /*cell*/) {
        w.S32(slotId);
        w.Value(FindOrAllocSlot(slotId));
    });
    return w.ok();
}
