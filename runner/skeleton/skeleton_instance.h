// The animation state of one instance's skeleton sprite (or of a short-lived temporary
// made by a drawing call): a posed skeleton, its animation state and bounds, the frame
// model that maps an image index onto animation time, and animation events delivered to
// the owning instance.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/sk_animation.h"
#include "skeleton/sk_atlas.h"
#include "skeleton/sk_bounds.h"
#include "skeleton/sk_skeleton.h"

class CInstance;
class CSprite;
class CSkeletonSprite;
class CSkeletonSkin;

// Where an instance shows a skeleton: image index, position, scales and angle.
struct SkeletonPose {
    float frame = 0, x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
};

// A region attachment made from a sprite, with the one-page atlas behind it.
struct SkeletonCustomAttachment {
    std::unique_ptr<SkAtlas> atlas;
    std::shared_ptr<SkAttachment> attachment;
};

class CSkeletonInstance {
public:
    // An empty state; Setup when the sprite data is valid.
    explicit CSkeletonInstance(const CSkeletonSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    // Skeleton, animation state with the event listener, first animation, default skin,
    // bounds.
    void Setup(const CSkeletonSprite* sprite);
    bool HasSkeleton() const { return skeleton != nullptr; }

    // ---- Animation --------------------------------------------------------------------
    // Track 0 plays the named animation (null or empty: the first). False when it was not
    // found, or when it starts without mixing (the frame then restarts from 0).
    bool SelectAnimation(const char* name, bool loop, CInstance* instance);
    bool SelectAnimationOnTrack(const char* name, int32_t track, bool loop, CInstance* instance);
    void SetMix(const char* from, const char* to, float duration);
    void ClearTrack(int32_t track);
    // The name of the animation on the track ("" for none).
    std::string GetAnimationName(int32_t track) const;
    bool IsAnimationFinished(int32_t track) const;
    bool IsAnimationLooping(int32_t track) const;

    // ---- Frames -----------------------------------------------------------------------
    float GetAnimationFrames(const CSprite* sprite, int32_t track) const;
    float GetAnimationFrame(int32_t track) const;
    void SetAnimationFrame(int32_t track, float frame);
    float GetAnimationDuration(const char* name) const;
    uint32_t GetAnimationDurationFrames(const char* name) const;
    // The frames of the named event's keys in the animation (empty, with a warning, when
    // there are none).
    std::vector<float> GetEventFrames(const char* animation, const char* event) const;

    // ---- Skins and attachments (skeleton_skins.cpp) ------------------------------------
    // The named skin (null: the data's default); a custom skin is let go first.
    void SetSkinByName(const char* name);
    // Shows a script-made skin (the state holds a reference to it).
    void SetSkin(CSkeletonSkin* skin);
    // A new skin object holding the attachments of each named skin of the data in order.
    CSkeletonSkin* CreateSkin(const char* name, const std::vector<std::string>& skinNames);
    std::string GetSkinName() const;
    // Whether an attachment of that name exists for the slot in any skin of the data
    // (unless customOnly) or among the custom attachments.
    bool FindAttachment(const char* slot, const char* name, bool customOnly) const;
    // Shows the named attachment in the slot (null name: clears it).
    void SetAttachment(const char* slot, const char* name);
    std::string GetSlotAttachmentName(const char* slot) const;
    // A custom region attachment from a sprite's frame; false when the sprite cannot be
    // used (logged).
    bool CreateAttachmentFromSprite(const char* name, const CSprite& sprite, int32_t frame, float x, float y,
                                    float xscale, float yscale, float rotation, uint32_t colour, float alpha,
                                    bool replace);
    // A custom region attachment over part of a texture; raises the duplicate-name error
    // unless replace.
    bool CreateRegionAttachment(const char* name, int32_t textureId, const char* pageName, int32_t width,
                                int32_t height, float u, float v, float u2, float v2, float x, float y,
                                float xscale, float yscale, float rotation, SkColor colour, bool replace);
    bool DestroyAttachment(const char* name);
    // The custom attachment of that name, or null.
    SkeletonCustomAttachment* FindCustomAttachment(const char* name);

    // ---- Bones and slots (skeleton_bones.cpp) -----------------------------------------
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);
    float GetSlotAlpha(const char* slot) const;
    uint32_t GetSlotColour(const char* slot) const;
    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    // Appends one ds_map per live slot (name, bone, current attachment or "(none)").
    void ListSlots(int32_t list) const;

    // A copy of another state: animation, skin, custom attachments, slots, mixes, pose.
    void CopyFrom(const CSkeletonInstance& source);

    // ---- Pose -------------------------------------------------------------------------
    // Carries an image index and transform into the skeleton (see the frame model), fires
    // the instance's Animation Update event, and updates world transforms and bounds.
    void Pose(float frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance,
              const CSprite* sprite);

    // ---- Bounds and collisions (skeleton_collision.cpp) --------------------------------
    // The bounds' box after posing; false without bounds or without a box.
    bool ComputeBounds(float frame, float x, float y, float xscale, float yscale, float angle, float* rect);
    // The box of the skeleton as it stands (world transform recomputed, no re-pose).
    bool GetBoundsMinMax(float* rect);
    int32_t GetBoundingBoxCount();
    // Box index's attachment name and world polygon; false for a bad index.
    bool GetBoundingBox(int32_t index, std::string* name, std::vector<float>* points);
    bool CollidesPoint(const SkeletonPose& pose, float px, float py);
    bool CollidesLine(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
    bool CollidesRectangle(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
    bool CollidesSkeleton(const SkeletonPose& pose, CSkeletonInstance& other, const SkeletonPose& otherPose);
    bool CollidesEllipse(const SkeletonPose& pose, float x1, float y1, float x2, float y2);
    // Against a sprite's mask at the other instance's box and transform.
    bool CollidesMask(const SkeletonPose& pose, const CSprite& sprite, int32_t frame, const float* otherBox,
                      const SkeletonPose& otherPose);

    float lastFrame = 0;
    int8_t lastDirection = 0;
    bool drawCollision = false;
    bool dirty = false;
    float lastAngle = 0;
    std::vector<SkeletonCustomAttachment> customAttachments;
    std::unique_ptr<SkSkeleton> skeleton;
    std::unique_ptr<SkBounds> bounds;
    std::unique_ptr<SkAnimationStateData> stateData;
    std::unique_ptr<SkAnimationState> state;
    SkAnimation* currentAnimation = nullptr;
    const CSkeletonSprite* spriteData = nullptr;
    const SkSkeletonData* data = nullptr;
    CSkeletonSkin* customSkin = nullptr;

private:
    // Steps the animation state from the last frame to frame (the loop-direction rules).
    void StepFrames(float frame, float frames);
    // The root-bone adjustments around a world-transform update.
    void UpdateWorld(float angle);
    // Lets go of the custom skin, detaching it from the skeleton.
    void ReleaseCustomSkin();
    // The attachment of that name for a slot: current skin, other skins, custom ones.
    SkAttachment* LookUpAttachment(int32_t slot, const std::string& name) const;
};

// The frame rate of the frame arithmetic: the room speed (30 without a room) under the
// older runtime; else the sprite's playback speed when asked for it and the sprite counts
// frames per second; else the game's frame rate.
float Skeleton_FrameRate(const CSprite* sprite, bool useSpriteSpeed);
// The instance whose skeleton is being drawn or collided (events reach it); null for none.
void Skeleton_SetOwner(CInstance* instance);
CInstance* Skeleton_GetOwner();
