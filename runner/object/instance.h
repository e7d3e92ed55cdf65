// Instances: the live copies of objects in a room. An instance is a managed object
// (kind 1) whose built-in variables live in fixed fields and whose script variables
// live in its member map or slot array. This header holds the record, its flag word,
// the optional path-and-time-line state and the instance services of the runtime core:
// image index and count as the sprite changes, alarms, depth, the release and relinking
// of its engine parts, its oriented box and its saved form.
#pragma once

#include <cstdint>
#include <memory>

#include "code/object.h"
#include "object/oriented_box.h"

class CInstance;
class CSprite;
class IBuffer;
struct CObjectKW;
struct CRoom;
struct CSkeletonInstance;
struct CPhysicsBody;
struct InstanceIdMapNode;

// Bits of CInstance::flags.
enum InstanceFlags : uint32_t {
    INSTANCE_FLAG_DELETED = 0x1,  // destroyed, awaiting removal
    INSTANCE_FLAG_DEACTIVATED = 0x2,
    INSTANCE_FLAG_CREATED = 0x4,     // the Create event has run
    INSTANCE_FLAG_BBOX_STALE = 0x8,  // the bounding box must be recomputed
    INSTANCE_FLAG_VISIBLE = 0x10,
    INSTANCE_FLAG_SOLID = 0x20,
    INSTANCE_FLAG_PERSISTENT = 0x40,
    INSTANCE_FLAG_DESTROYED = 0x80,  // Destroy and Clean Up have run
    INSTANCE_FLAG_REPLACED = 0x100,  // placed instance replaced by a carried one
    INSTANCE_FLAG_PRECISE = 0x200,   // per-pixel collision
    INSTANCE_FLAG_ON_LAYER = 0x400,  // the layer id is valid
    INSTANCE_FLAG_TIMELINE_RUNNING = 0x800,
    INSTANCE_FLAG_TIMELINE_LOOPS = 0x1000,
    INSTANCE_FLAG_OUTSIDE_ROOM = 0x2000,  // outside the room at the last test
    INSTANCE_FLAG_PLAIN_DRAW = 0x4000,    // scale 1, angle 0, blend white, alpha 1
    INSTANCE_FLAG_IN_COLLISION_TREE = 0x8000,
    INSTANCE_FLAG_OBJECT_CHANGE = 0x40000,  // waiting in the object-change list
    INSTANCE_FLAG_IN_DEACTIVATED_LIST = 0x80000,
    INSTANCE_FLAG_DESTROY_PENDING = 0x100000,
    INSTANCE_FLAG_MANAGED = 0x200000,       // managed in a rollback game
    INSTANCE_FLAG_CONSTRUCTED = 0x1000000,  // set at construction
};

// Number of alarms of an instance.
constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// An instance's path-following and time-line state, made on first use.
struct PathTimeLineState : MemoryManaged {
    int32_t pathIndex = -1;  // -1: no path
    float pathPosition = 0.0f;
    float pathPositionPrevious = 0.0f;
    float pathSpeed = 0.0f;
    float pathScale = 0.0f;
    float pathOrientation = 0.0f;  // degrees
    int32_t pathEndAction = 0;     // 0 stop, 1 restart, 2 continue, 3 reverse
    float pathXOrigin = 0.0f;
    float pathYOrigin = 0.0f;
    int32_t timelineIndex = -1;  // -1: no time line
    float timelinePositionPrevious = 0.0f;
    float timelinePosition = 0.0f;
    float timelineSpeed = 1.0f;
};

// An instance's bounding box in the room (the rectangle of its collision mask).
struct InstanceBBox {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class CInstance : public QBObjectBase {
public:
    // A registered instance with the record's defaults at (x, y) with the given id,
    // linked to objectIndex (entered in the object's instance lists when addToLists).
    // It is not entered in the instance-id map (Instance_Register does that).
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
    // Leaves the instance-id map and its object's lists unless it already has.
    ~CInstance() override;

    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;
    // Before the instance is freed (main thread): leaves the instance-id map, the step's
    // pending lists, the collision tree and its object's lists, then clears references.
    void ClearWeakRefs() override;

    // ---- Services -------------------------------------------------------------------
    // Sets the object index and record (null when none); with addToLists enters the
    // object's instance lists. Leaves the previous object's lists first.
    void LinkToObject(int32_t index, bool addToLists);
    // image_index: rescaled when the sprite's frame count changed since the last read,
    // so an animation keeps its relative position.
    float GetImageIndex();
    // image_number: the frame count of the instance's sprite (0 without sprite).
    float GetImageNumber();
    // Alarm i, or -1 for i outside 0 to 11.
    int32_t GetAlarm(int32_t i) const;
    // Stores alarm i for i from 0 to 11; other i change nothing.
    void SetAlarm(int32_t i, int32_t value);
    // The path-and-time-line state, made with its defaults when absent.
    PathTimeLineState* GetPathTimeLine();
    // Takes the instance out of the step's pending lists, the collision tree and its
    // object's instance lists, and forgets its object (the room removes it).
    void ReleaseParts();
    // Destroys the physics body in the room's world and makes it again when the object
    // asks for physics.
    void RecreatePhysicsBody(CRoom* room);
    // After an object change: leaves the previous object's lists (when one is recorded),
    // joins the current object's lists and forgets the previous object.
    void RelinkObject();
    // The instance's mask rectangle rotated by its angle about its position.
    void ComputeOrientedBox(OrientedBox* out) const;
    // Recomputes the bounding box from the mask (or sprite), scales, angle and position,
    // clears the stale flag and sets the precise flag from the sprite; the collision tree
    // entry follows the new box.
    void ComputeBoundingBox();
    // Appends the instance's saved form (part of a saved room) to the buffer; false when
    // the buffer refused a write (a full fixed buffer), so a saved game is never cut short
    // unnoticed.
    bool Serialise(IBuffer* buffer);

    // ---- Fields (read and written directly by the runtime and the built-in variables) ----
    CObjectKW* object = nullptr;            // the object definition, null when none
    CPhysicsBody* physicsBody = nullptr;    // not owned here: the physics world's
    CSkeletonInstance* skeleton = nullptr;  // skeleton animation state (the skeleton module owns it)
    uint32_t instanceFlags = INSTANCE_FLAG_CONSTRUCTED;  // InstanceFlags
    int32_t id = 0;
    int32_t objectIndex = -1;
    int32_t spriteIndex = -1;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    float imageXScale = 1.0f;
    float imageYScale = 1.0f;
    float imageAngle = 0.0f;  // degrees
    float imageAlpha = 1.0f;
    uint32_t imageBlend = 0xFFFFFF;
    float x = 0.0f;
    float y = 0.0f;
    float xstart = 0.0f;
    float ystart = 0.0f;
    float xprevious = 0.0f;
    float yprevious = 0.0f;
    float direction = 0.0f;  // degrees, counter-clockwise on screen
    float speed = 0.0f;
    float friction = 0.0f;
    float gravityDirection = 270.0f;
    float gravity = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    InstanceBBox bbox;
    int32_t alarms[INSTANCE_ALARM_COUNT];
    std::unique_ptr<PathTimeLineState> pathTimeLine;  // null until first used
    CObjectKW* previousObject = nullptr;              // the object before a pending change
    int32_t layerId = -1;
    int32_t maskIndex = -1;  // -1: the sprite's
    float depth = 0.0f;
    float frameCountSeen = -1.0f;            // the sprite's frame count at the last image_index read
    InstanceIdMapNode* idMapNode = nullptr;  // its node in the instance-id map, null when not in it

private:
    // Takes the instance out of every engine structure that names it (once).
    void DetachFromEngine();
    bool detached_ = false;
};

// Deletes an instance outside the collector (shutdown): it leaves the engine structures,
// the object table and the collector's sets, then is deleted.
void Instance_Destroy(CInstance* instance);

// Engine services an instance calls in systems that do not exist yet: the step's pending
// lists, the collision tree, physics, skeleton animation, the room and the timing model.
// A null entry means the system has nothing for the instance (no pending list holds it,
// no tree, no body, no skeleton state, no room, the older timing model). Each system
// installs its entries when it is built.
struct InstanceEngineHooks {
    // Run_ForgetInstance: takes the instance out of the step's pending lists.
    void (*forgetInstance)(CInstance* instance) = nullptr;
    // CInstance::RemoveFromCollisionTree.
    void (*removeFromCollisionTree)(CInstance* instance) = nullptr;
    // Moves the instance's collision-tree entry from its old box to its current one.
    void (*updateTreeEntry)(CInstance* instance, const InstanceBBox& oldBox) = nullptr;
    // Destroys the instance's body in the room's physics world (the hook clears the field).
    void (*destroyPhysicsBody)(CInstance* instance, CRoom* room) = nullptr;
    // CInstance::CreatePhysicsBody.
    void (*createPhysicsBody)(CInstance* instance, CRoom* room) = nullptr;
    // CSkeletonInstance::GetAnimationFrames of the current animation on track 0.
    int32_t (*skeletonAnimationFrames)(CSkeletonInstance* skeleton, const CSprite* sprite) = nullptr;
    // Multiplies the skeleton animation's position by factor.
    void (*skeletonScalePosition)(CSkeletonInstance* skeleton, float factor) = nullptr;
    // The duration in seconds of the animation's current track; negative without a track.
    float (*skeletonTrackDuration)(CSkeletonInstance* skeleton) = nullptr;
    // The current room's speed; 0 or less (or null) without a room.
    double (*roomSpeed)() = nullptr;
    // True under the newer timing model.
    bool (*newerTimingModel)() = nullptr;
    // The game's frame rate (the frame-period time source's, 30 when null).
    double (*gameFrameRate)() = nullptr;
};
// Installs the engine hooks (a copy is kept).
void Instance_SetEngineHooks(const InstanceEngineHooks& hooks);
const InstanceEngineHooks& Instance_GetEngineHooks();

// The depth tiles are drawn at on an object's behalf: an instance's depth, else the
// runner's default depth.
float Object_GetDepth(QBObjectBase* object);
// The runner's default depth for objects that are not instances (owned by the layer
// system once it exists; 0 until something sets it).
float Object_DefaultDepth();
void Object_SetDefaultDepth(float depth);
