// An instance's life-cycle changes: activation and deactivation (applied to the room's
// lists after the phase), changing its object (applied to the object lists after the
// phase) and copying another instance.
#include <algorithm>

#include "code/value.h"
#include "code/value_cell_pool.h"
#include "code/var_hash_map.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "option/header.h"
#include "physics/physics_world.h"
#include "room/room_state.h"
#include "run/pending_lists.h"

// The flag changes at once, but the move between the room's lists waits in ActivationChangeList.
// Queueing depends on actual list membership rather than on the flag, because the two can differ
// within a phase: Deactivate then Activate leaves the first call's entry queued with the flag
// clear again.
void CInstance::Deactivate() {
    const bool changed = (instanceFlags & INSTANCE_FLAG_DEACTIVATED) == 0;
    if ((instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) == 0)
        PtrList_AddUnique(&ActivationChangeList, this);
    instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    if (changed) Instance_MarkCachedListsStale();
}

// Mirror of Deactivate: an instance still outside the deactivated list has no list move to ask
// for, so only its flag is cleared. An instance that was already active causes no collision or
// cached-list work.
void CInstance::Activate() {
    const bool changed = (instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    if ((instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0)
        PtrList_AddUnique(&ActivationChangeList, this);
    if (changed) MarkCollisionDirty();
    instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_DEACTIVATED);
    if (changed) Instance_MarkCachedListsStale();
}

// Sets the state without queueing a list move, unlike Activate and Deactivate, so the room's lists
// are left to the caller.
void CInstance::SetDeactivated(bool deactivated) {
    const bool was = (instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    if (was == deactivated) return;
    if (deactivated) {
        instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    } else {
        instanceFlags &= ~static_cast<uint32_t>(INSTANCE_FLAG_DEACTIVATED);
        MarkCollisionDirty();
    }
    Instance_MarkCachedListsStale();
}

void CInstance::SetObject(int32_t index) {
    PtrList_AddUnique(&PendingObjectChangeList, this);
    instanceFlags |= INSTANCE_FLAG_OBJECT_CHANGE;
    // Several changes in one phase remember the object the instance's lists still name.
    if (previousObject == nullptr) previousObject = object;
    // Index and record are stored even when no record is found. The early return then leaves
    // object null, with mask, sprite, solidity and physics body as they were, though the instance
    // is already queued for the list change.
    objectIndex = index;
    object = Object_FindRecord(index);
    if (object == nullptr) return;
    const bool olderTiming = !Header_IsNewerRuntime();
    maskIndex = object->maskIndex;
    if (olderTiming) depth = static_cast<float>(object->depth);
    SetSolid((object->flags & OBJECT_DEF_SOLID) != 0);
    SetVisible((object->flags & OBJECT_DEF_VISIBLE) != 0);
    SetPersistent((object->flags & OBJECT_DEF_PERSISTENT) != 0);
    SetSprite(object->spriteIndex);
    if (olderTiming) PtrList_AddUnique(&DepthChangeList, this);
    // Has to follow SetSprite: building the body reads spriteIndex and makes none when that sprite
    // doesn't exist. The old body is released even if the new object has no physics.
    RecreatePhysicsBody(g_CurrentRoom);
    instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    MarkCollisionDirty();
}

// Flags that say which engine structures hold this record (the tree, the pending
// object-change list, the room's deactivated list, a layer): they describe where the
// target lives, not state a copy or a saved instance can carry over.
static constexpr uint32_t kMembershipFlags = INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_OBJECT_CHANGE |
                                             INSTANCE_FLAG_IN_DEACTIVATED_LIST | INSTANCE_FLAG_ON_LAYER;

// Copies the source's member map into a new map of the target (values copied, references
// taken).
static void CopyMembers(CInstance* target, CInstance* source) {
    // The target's old cells go back to the pool first, even when the source has no map, so no
    // member of the target's former life survives the copy.
    if (target->members != nullptr)
        target->members->Drain([map = target->members](int32_t, RValue* cell) {
            VarPool_FreeMemberCell(map, cell, nullptr);
        });
    if (source->members == nullptr) return;
    target->CreateVarMap();
    source->members->ForEach([target](int32_t id, RValue* cell) {
        RValue* into = target->GetOwnVarRef(id);
        Value_Copy(into, cell);
    });
}

// A source without a record removes the target's too, so Instance_ReadPathTimeLine reports its
// defaults for both.
static void CopyPathTimeLine(CInstance* target, const PathTimeLineState* source) {
    if (source == nullptr) {
        target->pathTimeLine.reset();
        return;
    }
    PathTimeLineState* p = target->GetPathTimeLine();
    *p = *source;
    // Assigning the whole record bypasses the clamping setters, so the 0..1 range is restored
    // here: 1.25 becomes 1.
    p->pathPosition = std::clamp(p->pathPosition, 0.0f, 1.0f);
    p->pathPositionPrevious = std::clamp(p->pathPositionPrevious, 0.0f, 1.0f);
}

void CInstance::CopyFrom(CInstance* source, bool link) {
    // Copying onto itself would drain the very members, and free the very skeleton, that are about
    // to be read.
    if (source == nullptr || source == this) return;
    // Leaves the old object's instance list while the pointer to it is still held; the assignments
    // below overwrite it.
    if (object != nullptr) object->RemoveInstance(this);
    object = nullptr;
    frameCountSeen = -1.0f;
    // Only the field changes. An instance already in the id map stays under the key it was
    // registered with until it is unregistered and registered again.
    id = source->id;
    spriteIndex = source->spriteIndex;
    sequencePosition = source->sequencePosition;
    imageIndex = source->imageIndex;
    imageSpeed = source->imageSpeed;
    imageXScale = source->imageXScale;
    imageYScale = source->imageYScale;
    imageAngle = source->imageAngle;
    imageAlpha = source->imageAlpha;
    imageBlend = source->imageBlend;
    maskIndex = source->maskIndex;
    depth = source->depth;
    x = source->x;
    y = source->y;
    xstart = source->xstart;
    ystart = source->ystart;
    xprevious = source->xprevious;
    yprevious = source->yprevious;
    direction = source->direction;
    speed = source->speed;
    friction = source->friction;
    gravityDirection = source->gravityDirection;
    gravity = source->gravity;
    hspeed = source->hspeed;
    vspeed = source->vspeed;
    bbox = source->bbox;
    objectIndex = source->objectIndex;
    object = source->object;
    // With link false the target names the object but isn't entered in its instance list.
    if (object != nullptr && link) object->AddInstance(this);
    std::copy(std::begin(source->alarms), std::end(source->alarms), std::begin(alarms));
    if ((source->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) MarkCollisionDirty();
    CopyMembers(this, source);
    // State comes from the source, membership from the target: a deactivated source on a layer,
    // copied to a target that is only in the collision tree, gives a deactivated target in the
    // tree and not flagged as on a layer.
    instanceFlags = (source->instanceFlags & ~kMembershipFlags) | (instanceFlags & kMembershipFlags);
    CopyPathTimeLine(this, source->pathTimeLine.get());
    creationCode = source->creationCode;
    preCreateCode = source->preCreateCode;
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    // The target's own skeleton is released before the pointer is replaced; without a copy hook,
    // or a source skeleton, it ends up with none.
    if (skeleton != nullptr && hooks.skeletonFree != nullptr) hooks.skeletonFree(skeleton);
    skeleton = nullptr;
    if (source->skeleton != nullptr && hooks.skeletonCopy != nullptr)
        skeleton = hooks.skeletonCopy(source->skeleton);
    // Copies the id only; INSTANCE_FLAG_ON_LAYER keeps the target's own value from the merge
    // above.
    layerId = source->layerId;
}
