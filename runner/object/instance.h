// Instances: the live copies of objects in a room. An instance is a managed object
// (kind 1) whose built-in variables live in fixed fields and whose script variables
// live in its member map or slot array. This header holds the record, its flag word,
// the optional path-and-time-line state and the instance services: linking to its object,
// image index and count as the sprite changes, alarms, the built-in variable setters
// (instance_setters.cpp), activation, object change and copying (instance_life.cpp), the
// release and relinking of its engine parts, its boxes, its saved form
// (instance_deserialise.cpp reads it back) and its physics body (instance_physics.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "code/object.h"
#include "object/oriented_box.h"

class CInstance;
class CSprite;
struct CSequence;
class CCode;
class IBuffer;
struct CObjectKW;
struct CRoom;
struct CSkeletonInstance;
struct CPhysicsObject;
class CPhysicsWorld;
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
    INSTANCE_FLAG_OWNED_A = 0x10000,        // these three are set together when a sequence
    INSTANCE_FLAG_OWNED_B = 0x20000,        // instance made the instance for a track
    INSTANCE_FLAG_OBJECT_CHANGE = 0x40000,  // waiting in the object-change list
    INSTANCE_FLAG_IN_DEACTIVATED_LIST = 0x80000,
    INSTANCE_FLAG_DESTROY_PENDING = 0x100000,
    INSTANCE_FLAG_MANAGED = 0x200000,             // managed in a rollback game
    INSTANCE_FLAG_DESTROY_RUNS_EVENT = 0x400000,  // the pending destroy performs Destroy
    INSTANCE_FLAG_OWNED_C = 0x800000,
    INSTANCE_FLAG_CONSTRUCTED = 0x1000000,  // set at construction
};

// Flags that keep an instance out of event passes and queries, and out of collision tests.
constexpr uint32_t INSTANCE_SKIP_EVENTS = 0x100003;
constexpr uint32_t INSTANCE_SKIP_COLLISIONS = 0x100001;
// The three flags of an instance made by a sequence instance for one of its tracks.
constexpr uint32_t INSTANCE_FLAGS_OWNED = 0x830000;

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
    // object's instance lists. Leaves the previous object's lists first. With a record the
    // instance takes its mask, depth, solid, visible, persistent, managed and sprite.
    void LinkToObject(int32_t index, bool addToLists);
    // image_index: rescaled when the sprite's frame count changed since the last read,
    // so an animation keeps its relative position.
    float GetImageIndex();
    // The same for a caller that has the instance's sprite already (Sprite_Get(spriteIndex),
    // null when there is none).
    float GetImageIndexOf(const CSprite* sprite);
    // image_number: the frame count of the instance's sprite (0 without sprite).
    float GetImageNumber();
    // Alarm i, or -1 for i outside 0 to 11.
    int32_t GetAlarm(int32_t i) const;
    // Stores alarm i for i from 0 to 11; other i change nothing.
    void SetAlarm(int32_t i, int32_t value);
    // The path-and-time-line state, made with its defaults when absent.
    PathTimeLineState* GetPathTimeLine();
    // Takes the instance out of the step's pending lists, the collision tree, its physics
    // world and its object's instance lists, and forgets its object (the room removes it).
    void ReleaseParts();
    // Destroys the physics body (in whichever world holds it) and makes one in the room's
    // world when the object asks for physics.
    void RecreatePhysicsBody(CRoom* room);
    // After an object change: leaves the previous object's lists (when one is recorded),
    // joins the current object's lists and forgets the previous object.
    void RelinkObject();
    // The instance's mask rectangle rotated by its angle about its position.
    void ComputeOrientedBox(OrientedBox* out) const;
    // Recomputes the bounding box from the mask (or sprite), scales, angle and position,
    // clears the stale flag and sets the precise flag from the sprite; with updateTree the
    // collision tree entry follows the new box (inserted when the instance participates).
    void ComputeBoundingBox(bool updateTree = true);
    // Collision-tree bookkeeping (defined with the collision tree): moves the instance to
    // the front of the dirty list when it can be in the tree; marks it a candidate; takes
    // it out of the tree; moves its tree entry from oldBox to its current box.
    void MarkCollisionDirty();
    void MarkCollisionCandidate();
    void RemoveFromCollisionTree();
    void UpdateTreeEntry(const InstanceBBox& oldBox);
    // Appends the instance's saved form (part of a saved room) to the buffer; false when
    // the buffer refused a write (a full fixed buffer), so a saved game is never cut short
    // unnoticed.
    bool Serialise(IBuffer* buffer);
    // Reads one saved instance (the form Serialise writes) into this instance; with link
    // it joins its object's lists unless the saved flags say deactivated. False (with the
    // instance left as read so far, never past the buffer) when the buffer ends early or a
    // value is damaged.
    bool Deserialise(IBuffer* buffer, bool link);

    // ---- Setters of the built-in variables (instance_setters.cpp) --------------------
    // Each keeps what depends on the field consistent: speed against its components, the
    // plain-draw flag, and the bounding box and collision tree against position, scale,
    // angle, sprite and mask.
    // Moves the instance; storing the same position changes nothing (but for skeletons).
    // Inline: compiled code writes x and y more than any other variable.
    inline void SetPosition(float newX, float newY);
    // direction wrapped into [0, 360); the components follow.
    void SetDirection(float d);
    // speed; the components follow when it changed.
    void SetSpeed(float s);
    // hspeed or vspeed; speed and direction follow when it changed.
    void SetHSpeed(float h);
    void SetVSpeed(float v);
    // image_xscale, image_yscale, image_angle: the box and the plain-draw flag follow.
    void SetImageXScale(float s);
    void SetImageYScale(float s);
    void SetImageAngle(float a);
    // image_alpha, image_blend: the plain-draw flag follows.
    void SetImageAlpha(float a);
    void SetImageBlend(uint32_t colour);
    // sprite_index: image_index reset when the new sprite has too few frames.
    void SetSprite(int32_t index);
    // mask_index (already rounded by the variable).
    void SetMask(int32_t index);
    // depth: queued once on the depth-change list when it changed.
    void SetDepth(float d);
    // solid: joins the collision tree's dirty list, or leaves the tree when nothing
    // queries its object.
    void SetSolid(bool solid);
    void SetVisible(bool visible);
    void SetPersistent(bool persistent);
    // speed and direction from hspeed and vspeed (snapped to whole values within 1e-4).
    void UpdateSpeedFromComponents();
    // hspeed and vspeed from speed and direction (snapped to whole values within 1e-4).
    void UpdateComponentsFromSpeed();
    // Flag 0x4000 when scale 1, angle 0, blend white and alpha 1.
    void UpdateDefaultDrawFlag();

    // ---- Life cycle (instance_life.cpp) ----------------------------------------------
    // Queues the instance to leave the active list after the phase (flag 0x2).
    void Deactivate();
    // Queues the instance to return to the active list after the phase.
    void Activate();
    // Sets or clears flag 0x2 only; the caller queues the instance.
    void SetDeactivated(bool deactivated);
    // instance_change: becomes an instance of object index; the object lists follow after
    // the phase (the object-change list).
    void SetObject(int32_t index);
    // instance_copy: takes the source's state (see the source for what is copied); with
    // link it joins the source object's lists.
    void CopyFrom(CInstance* source, bool link);

    // ---- Physics and skeleton (instance_physics.cpp) ----------------------------------
    // Makes the body and fixture of the object's physics shape in the room's world;
    // nothing without physics, sprite or world. Script errors for bad shapes.
    void CreatePhysicsBody(CRoom* room);
    // The same in a given world (null: nothing).
    void CreatePhysicsBodyInWorld(CPhysicsWorld* world);
    // The skeleton animation state of a skeleton sprite (made on first use), else null.
    CSkeletonInstance* GetSkeletonInstance();

    // Puts the instance's physics body into the room's world when the instance returns to
    // a room (a revisited persistent room, a carried persistent instance).
    void AttachPhysics(CRoom* room);

    // ---- Image animation (instance_animation.cpp) -------------------------------------
    // One step of image animation: image_index advances by image_speed under the timing
    // model, wraps once and sends Animation End; sequence-driven sprites move their head.
    void UpdateImageIndex();
    // Moves the head of a sequence-driven sprite to position, applies the loop mode, takes
    // image_index from the head and queues crossed message keys unless fromImageIndex.
    void SetSequenceHead(float position, bool fromImageIndex);

    // ---- Fields (read and written directly by the runtime and the built-in variables) ----
    // The fields every tick reads of every instance come first, in the two cache lines
    // right after the object record (instances sit in 64-byte aligned slots, and the record
    // is 128 bytes). The first line holds exactly what the two walks over the whole room
    // read (previous positions and image animation; motion): the list link, the path
    // record, position, previous position, speed components, friction, gravity, image
    // index and speed, sprite and flags, so each walk loads one line per instance. The
    // second holds what the event passes read besides the flags (stamp, object) and the
    // rest of motion and drawing: scales, angle, alpha, blend, and the skeleton pointer and
    // frame count seen that every draw of the instance's sprite reads, so a Draw event that
    // draws the instance reads these two lines and its record's second line (member map,
    // kind). (A test checks that they still fit.)
    CInstance* next = nullptr;                        // links in the room's active or deactivated list
    std::unique_ptr<PathTimeLineState> pathTimeLine;  // null until first used
    float x = 0.0f;
    float y = 0.0f;
    float xprevious = 0.0f;
    float yprevious = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float friction = 0.0f;
    float gravity = 0.0f;
    float imageIndex = 0.0f;
    float imageSpeed = 1.0f;
    int32_t spriteIndex = -1;
    uint32_t instanceFlags = INSTANCE_FLAG_CONSTRUCTED;  // InstanceFlags
    // (second line)
    int64_t creationStamp = 0;  // the pass counter when it was constructed
    int32_t objectIndex = -1;
    float speed = 0.0f;
    float direction = 0.0f;  // degrees, counter-clockwise on screen
    float gravityDirection = 270.0f;
    float imageXScale = 1.0f;
    float imageYScale = 1.0f;
    float imageAngle = 0.0f;  // degrees
    float imageAlpha = 1.0f;
    uint32_t imageBlend = 0xFFFFFF;
    // The sprite's frame count at the last image_index read: every draw of a sprite reads
    // and writes it beside the skeleton pointer it reads too.
    float frameCountSeen = -1.0f;
    CObjectKW* object = nullptr;            // the object definition, null when none
    CSkeletonInstance* skeleton = nullptr;  // skeleton animation state (the skeleton module owns it)
    // (end of the hot fields)
    CInstance* previous = nullptr;          // the list link back (read when it leaves the list)
    CPhysicsObject* physicsBody = nullptr;  // not owned here: the physics world's
    QBObjectBase* owner = nullptr;          // the sequence instance that made it for a track, or null
    int32_t id = 0;
    float depth = 0.0f;                     // read when it changes, not by the walks
    float sequencePosition = 0.0f;          // head of a sequence-driven sprite
    float sequencePreviousPosition = 0.0f;  // the head before the last move
    float xstart = 0.0f;
    float ystart = 0.0f;
    InstanceBBox bbox;
    int32_t alarms[INSTANCE_ALARM_COUNT];
    int64_t destroyPendingFrame = -1;  // rollback frame of a deferred destroy
    CCode* creationCode = nullptr;     // the room placement's codes (not owned)
    CCode* preCreateCode = nullptr;
    CObjectKW* previousObject = nullptr;  // the object before a pending change
    int32_t layerId = -1;
    int32_t maskIndex = -1;                   // -1: the sprite's
    CInstance* collisionEventNext = nullptr;  // the collision phase's candidate list
    CInstance* collisionEventPrevious = nullptr;
    bool inCollisionEventList = false;
    CInstance* dirtyNext = nullptr;  // the collision tree's dirty list
    CInstance* dirtyPrevious = nullptr;
    bool inDirtyList = false;
    float sequenceDirection = 1.0f;          // +1 or -1 (ping-pong reverses it)
    InstanceIdMapNode* idMapNode = nullptr;  // its node in the instance-id map, null when not in it
    int32_t collisionPassStamp = -1;         // the collision phase's last visit
    int32_t treeProxy = -1;                  // its collision-tree entry, -1 when none
    // The depth-change list's filling it was last queued in (run/pending_lists.h); 0: never.
    int64_t depthChangeFilling = 0;

    // Instances live in the instance slab (object/instance_slab.h), packed in creation
    // order, not in the general pools.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

private:
    // The part of SetPosition for an unchanged position: a skeleton sprite still has its
    // geometry refreshed.
    void KeepPosition();
    // Takes the instance out of every engine structure that names it (once).
    void DetachFromEngine();
    bool detached_ = false;
};

inline void CInstance::SetPosition(float newX, float newY) {
    if (newX == x && newY == y) {
        KeepPosition();
        return;
    }
    x = newX;
    y = newY;
    instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
    MarkCollisionDirty();
}

// Deletes an instance outside the collector (shutdown): it leaves the engine structures,
// the object table and the collector's sets, then is deleted.
void Instance_Destroy(CInstance* instance);

// Engine services an instance calls in the systems above it: skeleton animation, sequences
// and the timing model. The start-up installs every entry (skeleton, sequence and timing);
// a null entry means the system has nothing for the instance (no skeleton state, no
// sequence, the older timing model, no room), which lets unit tests of instances run
// without those systems. The pending lists, the collision tree and the physics world are
// called directly.
struct InstanceEngineHooks {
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
    // A new skeleton state from a skeleton sprite's data; a copy of a state; freeing one.
    CSkeletonInstance* (*skeletonCreate)(const CSprite* sprite) = nullptr;
    CSkeletonInstance* (*skeletonCopy)(const CSkeletonInstance* source) = nullptr;
    void (*skeletonFree)(CSkeletonInstance* skeleton) = nullptr;
    // The position of the first key of a sequence's first track when that track is a
    // sprite-frames track with keys; false otherwise.
    bool (*sequenceFirstFramePosition)(const CSequence* sequence, float* position) = nullptr;
};
// Installs the engine hooks (a copy is kept).
void Instance_SetEngineHooks(const InstanceEngineHooks& hooks);
const InstanceEngineHooks& Instance_GetEngineHooks();

// The depth tiles are drawn at on an object's behalf: an instance's depth, else the
// current drawing depth (the layer being drawn, or the forced depth).
float Object_GetDepth(QBObjectBase* object);
