// The instance services of the runtime core: image index and count as the sprite's
// frame count changes, alarms, depth, the release and relinking of engine parts, the
// bounding and oriented boxes, and the instance's saved form.
#include <algorithm>
#include <cmath>

#include "buffer/buffer.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "graphics/draw_state.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "physics/physics_world.h"
#include "room/layer_saved_io.h"
#include "run/pending_lists.h"
#include "sprite/sprite.h"

float Object_GetDepth(QBObjectBase* object) {
    if (object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE)
        return static_cast<CInstance*>(object)->depth;
    // The draw pass keeps the depth of the layer it draws (or the forced depth) here.
    return Draw_State().depth;
}

// ---- Image index and count -------------------------------------------------------------

float CInstance::GetImageIndex() {
    // The kind first: a struct passed as an instance has no sprite field to read.
    if (objectKind != OBJECT_KIND_INSTANCE) return 0.0f;
    return GetImageIndexOf(Sprite_Get(spriteIndex));
}

float CInstance::GetImageIndexOf(const CSprite* sprite) {
    if (objectKind != OBJECT_KIND_INSTANCE) return 0.0f;
    // Only a skeleton's instance uses the hooks (every drawn instance comes here).
    static const InstanceEngineHooks kNoHooks{};
    const InstanceEngineHooks& hooks = skeleton != nullptr ? Instance_GetEngineHooks() : kNoHooks;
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
    Run_ForgetInstance(this);
    RemoveFromCollisionTree();
    PhysicsBody_Release(this);
    if (object != nullptr) object->RemoveInstance(this);
    object = nullptr;
    // The skeleton state goes with the instance.
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    if (skeleton != nullptr && hooks.skeletonFree != nullptr) hooks.skeletonFree(skeleton);
    skeleton = nullptr;
}

void CInstance::RelinkObject() {
    if (previousObject != nullptr) previousObject->RemoveInstance(this);
    previousObject = nullptr;
    // An instance held in the room's deactivated list stays out of every object's lists;
    // the room relinks it when it is activated.
    if ((instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0) return;
    // An instance must never sit in a list twice (a later removal would leave a node that
    // names it after it is freed), so one that is already listed is not added again.
    if (object != nullptr && !object->instances.Contains(this)) object->AddInstance(this);
}

// ---- Saved form ------------------------------------------------------------------------------

namespace {

void WritePathTimeLine(SavedWriter& w, const PathTimeLineState* p) {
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
    SavedWriter w(buffer);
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
