// A posed skeleton over shared skeleton data: bone local state and world transforms,
// slots with their colour and attachment, the draw order and the current skin.
//
// Coordinates: the data is authored with y up; with y-down on (the runner's screen), the
// world transform flips y so that world positions are screen positions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "skeleton/sk_data.h"

struct SkBone {
    const SkBoneData* data = nullptr;
    int32_t parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;  // local
    // The local values the world transform was last made from: the animated ones, changed
    // by constraints.
    float ax = 0, ay = 0, appliedRotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;  // world matrix and position

    void SetToSetupPose();
    // World rotation of the bone's x and y axes, in degrees; world scales.
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    // Converts a world point into this bone's local space.
    void WorldToLocal(float worldX, float worldY, float* localX, float* localY) const;
};

struct SkSlot {
    const SkSlotData* data = nullptr;
    SkColor color;
    bool hasDark = false;
    SkColor dark{0, 0, 0, 1};
    SkAttachment* attachment = nullptr;
    // Deform keys' result for the shown mesh: positions (unweighted) or offsets per weight
    // (weighted); empty for none.
    std::vector<float> deform;
    void SetToSetupPose();
    // Shows an attachment; the deform goes unless the new one shares the old one's keys.
    void SetAttachment(SkAttachment* next);
};

struct SkIkConstraint {
    const SkIkConstraintData* data = nullptr;
    float mix = 1;
    int32_t bendDirection = 1;
    bool compress = false, stretch = false;
    void SetToSetupPose();
};

struct SkTransformConstraint {
    const SkTransformConstraintData* data = nullptr;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    void SetToSetupPose();
};

struct SkPathConstraint {
    const SkPathConstraintData* data = nullptr;
    float position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
    void SetToSetupPose();
};

// A bone's parent frame: the parent's world matrix and position, or the skeleton's own
// (scale, y flip and position) for a root.
struct SkBoneFrame {
    float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
};

class SkSkeleton {
public:
    explicit SkSkeleton(const SkSkeletonData* data);

    // World transforms of every bone, parents first, then each constraint in its order with
    // the bones below the ones it moved made again.
    void UpdateWorldTransform();
    // One bone's world transform from its applied values and its parent's world transform.
    void UpdateBoneWorld(SkBone& bone);
    // A bone's applied values from its world transform (after a constraint changed it).
    void UpdateAppliedTransform(SkBone& bone);
    SkBoneFrame ParentFrame(const SkBone& bone) const;
    void SetBonesToSetupPose();
    // Slot colours and setup attachments (from the current skin, then the default skin),
    // and the setup draw order.
    void SetSlotsToSetupPose();
    void SetToSetupPose();

    // Changes the skin. With no previous skin, slots show the new skin's attachments for
    // their setup names; otherwise attachments the old skin showed are swapped for the new
    // skin's of the same name.
    void SetSkin(SkSkin* skin);
    // False when the data has no skin of that name (the skin is unchanged).
    bool SetSkinByName(const std::string& name);
    // The named attachment for a slot: current skin, then the default skin.
    SkAttachment* GetAttachment(int32_t slot, const std::string& name) const;

    int32_t FindBone(const std::string& name) const { return data->FindBone(name); }
    int32_t FindSlot(const std::string& name) const { return data->FindSlot(name); }

    const SkSkeletonData* data;
    std::vector<SkBone> bones;
    std::vector<SkSlot> slots;
    std::vector<SkSlot*> drawOrder;
    std::vector<SkIkConstraint> ikConstraints;
    std::vector<SkTransformConstraint> transformConstraints;
    std::vector<SkPathConstraint> pathConstraints;
    SkSkin* skin = nullptr;
    SkColor color;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;

private:
    // A constraint's order number and bones.
    std::pair<int32_t, const std::vector<int32_t>*> ConstrainedBones(int32_t kind, int32_t index) const;
    // Constraints in the order they apply: (kind, index), kind 0 IK, 1 transform, 2 path.
    std::vector<std::pair<int32_t, int32_t>> constraintOrder_;
    std::vector<uint8_t> moved_;  // per bone, scratch of UpdateWorldTransform
};

// The y-down switch (process-wide): on, world y grows downwards.
void Sk_SetYDown(bool yDown);
bool Sk_GetYDown();

// World positions of a region attachment's four corners (bottom-left, top-left,
// top-right, bottom-right as authored), x, y pairs into out[0..7].
void SkRegion_ComputeWorldVertices(const SkAttachment& region, const SkBone& bone, float* out);
// World positions of a vertex attachment's vertices (worldVerticesLength floats).
void SkVertices_ComputeWorldVertices(const SkAttachment& attachment, const SkSkeleton& skeleton,
                                     const SkSlot& slot, float* out);
