// The shared, read-only description of a skeleton: bones, slots, skins with their
// attachments, events and animations. Built by the JSON reader (sk_json.h); skeletons
// (sk_skeleton.h) pose copies of the bone and slot state over it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SkAtlas;
struct SkAtlasRegion;
class SkAtlasAccess;

struct SkColor {
    float r = 1, g = 1, b = 1, a = 1;
};

// What a bone takes over from its parent's world transform.
enum SkTransformMode : int32_t {
    SK_TRANSFORM_NORMAL = 0,
    SK_TRANSFORM_ONLY_TRANSLATION = 1,
    SK_TRANSFORM_NO_ROTATION_OR_REFLECTION = 2,
    SK_TRANSFORM_NO_SCALE = 3,
    SK_TRANSFORM_NO_SCALE_OR_REFLECTION = 4,
};

struct SkBoneData {
    int32_t index = 0;
    std::string name;
    int32_t parent = -1;  // index of an earlier bone, -1 for a root
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    int32_t transformMode = SK_TRANSFORM_NORMAL;
};

enum SkBlendMode : int32_t {
    SK_BLEND_NORMAL = 0,
    SK_BLEND_ADDITIVE = 1,
    SK_BLEND_MULTIPLY = 2,
    SK_BLEND_SCREEN = 3
};

struct SkSlotData {
    int32_t index = 0;
    std::string name;
    int32_t bone = 0;
    SkColor color;
    bool hasDark = false;
    SkColor dark{0, 0, 0, 1};
    std::string attachmentName;  // shown in the setup pose; empty for none
    int32_t blendMode = SK_BLEND_NORMAL;
};

enum SkAttachmentType : int32_t {
    SK_ATTACHMENT_REGION = 0,
    SK_ATTACHMENT_BOUNDING_BOX = 1,
    SK_ATTACHMENT_MESH = 2,
    SK_ATTACHMENT_CLIPPING = 3,
    SK_ATTACHMENT_POINT = 4,
    SK_ATTACHMENT_PATH = 5,
};

// An attachment. Region fields are used by regions; vertex fields by meshes, bounding
// boxes and clipping polygons.
struct SkAttachment {
    SkAttachmentType type = SK_ATTACHMENT_REGION;
    std::string name;
    std::string path;
    SkColor color;
    const SkAtlasRegion* region = nullptr;  // regions and meshes: where the pixels are
    const SkAtlas* atlas = nullptr;         // the atlas that holds region
    // region
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 32, height = 32;
    float offset[8] = {};  // corner offsets in bone space, updated by SkRegion_UpdateOffset
    float uvs[8] = {};
    // vertex attachments: unweighted vertices are x, y pairs; weighted ones list, per
    // vertex, a bone count and then (bone index, x, y, weight) per bone
    std::vector<int32_t> bones;  // weighted only: counts and bone indices
    std::vector<float> vertices;
    int32_t worldVerticesLength = 0;  // 2 x vertex count
    // mesh
    std::vector<float> regionUVs;  // 0..1 within the region
    std::vector<float> meshUVs;    // on the page
    std::vector<uint16_t> triangles;
    int32_t hullLength = 0;
    // clipping
    int32_t endSlot = -1;
    // path: cubic curves through every third vertex (in handle, point, out handle)
    bool closed = false, constantSpeed = true;
    // linked meshes: the mesh whose deform keys also move this one (null: its own keys)
    const SkAttachment* timelineParent = nullptr;

    const SkAttachment* TimelineAttachment() const {
        return timelineParent != nullptr ? timelineParent : this;
    }
};

// Recomputes a region attachment's corner offsets and uvs from its fields and region.
void SkRegion_UpdateOffset(SkAttachment* region);
// Recomputes a mesh's page uvs from its region uvs and region.
void SkMesh_UpdateUVs(SkAttachment* mesh);

// Attachments by (slot index, name).
struct SkSkin {
    std::string name;
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<SkAttachment>> attachments;

    SkAttachment* Get(int32_t slot, const std::string& name) const;
    void Set(int32_t slot, const std::string& name, std::shared_ptr<SkAttachment> attachment);
    // Adds every attachment of other (same keys are replaced).
    void AddSkin(const SkSkin& other);
};

struct SkEventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;
};

struct SkEvent {
    const SkEventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool hasString = false;
};

enum SkTimelineType : int32_t {
    SK_TIMELINE_ROTATE,
    SK_TIMELINE_TRANSLATE,
    SK_TIMELINE_TRANSLATE_X,
    SK_TIMELINE_TRANSLATE_Y,
    SK_TIMELINE_SCALE,
    SK_TIMELINE_SCALE_X,
    SK_TIMELINE_SCALE_Y,
    SK_TIMELINE_SHEAR,
    SK_TIMELINE_ATTACHMENT,
    SK_TIMELINE_RGBA,
    SK_TIMELINE_RGBA2,
    SK_TIMELINE_EVENT,
    SK_TIMELINE_DRAW_ORDER,
    SK_TIMELINE_DEFORM,
    SK_TIMELINE_IK,         // values: mix, bend direction, compress, stretch
    SK_TIMELINE_TRANSFORM,  // values: rotate, x, y, scale x, scale y, shear y mixes
    SK_TIMELINE_PATH_POSITION,
    SK_TIMELINE_PATH_SPACING,
    SK_TIMELINE_PATH_MIX,  // values: rotate, x, y mixes
};

// How a key eases towards the next: straight, held, or a cubic curve per value.
enum SkCurveType : int32_t { SK_CURVE_LINEAR = 0, SK_CURVE_STEPPED = 1, SK_CURVE_BEZIER = 2 };

struct SkKey {
    float time = 0;
    float values[7] = {};  // by timeline: rotate 1, translate/scale/shear 2, rgba 4, rgba2 7
    int32_t curve = SK_CURVE_LINEAR;
    std::vector<float> bezier;       // 4 per value: cx1, cy1, cx2, cy2
    std::string name;                // attachment keys: the attachment, empty for none
    SkEvent event;                   // event keys
    std::vector<int32_t> drawOrder;  // draw-order keys: slot indices in order, empty for setup
    std::vector<float> deform;       // deform keys: vertex offsets (weighted) or positions
};

struct SkTimeline {
    SkTimelineType type = SK_TIMELINE_ROTATE;
    int32_t target = 0;  // bone, slot or constraint index
    int32_t valueCount = 1;
    const SkAttachment* attachment = nullptr;  // deform timelines: the mesh they move
    std::vector<SkKey> keys;                   // ordered by time
};

struct SkAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkTimeline> timelines;
};

// Turns one bone (or a parent and its child) so that the chain reaches a target bone.
struct SkIkConstraintData {
    std::string name;
    int32_t order = 0;
    std::vector<int32_t> bones;  // one bone, or a parent then its child
    int32_t target = 0;
    float mix = 1;
    int32_t bendDirection = 1;  // the sign of the child's bend
    bool compress = false, stretch = false, uniform = false;
};

// Moves bones towards a target bone's world rotation, position, scale and shear.
struct SkTransformConstraintData {
    std::string name;
    int32_t order = 0;
    std::vector<int32_t> bones;
    int32_t target = 0;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    // local: the bones' local values move towards the target's (else world transforms);
    // relative: the target's values are added to the bones' (else the bones go to them).
    bool local = false, relative = false;
};

enum SkPositionMode : int32_t { SK_POSITION_FIXED = 0, SK_POSITION_PERCENT = 1 };
enum SkSpacingMode : int32_t {
    SK_SPACING_LENGTH = 0,
    SK_SPACING_FIXED = 1,
    SK_SPACING_PERCENT = 2,
    SK_SPACING_PROPORTIONAL = 3,
};
enum SkRotateMode : int32_t { SK_ROTATE_TANGENT = 0, SK_ROTATE_CHAIN = 1, SK_ROTATE_CHAIN_SCALE = 2 };

// Lays bones along the path attachment a slot shows: each bone a spacing further along.
struct SkPathConstraintData {
    std::string name;
    int32_t order = 0;
    std::vector<int32_t> bones;
    int32_t target = 0;  // the slot whose path attachment the bones follow
    int32_t positionMode = SK_POSITION_PERCENT;
    int32_t spacingMode = SK_SPACING_LENGTH;
    int32_t rotateMode = SK_ROTATE_TANGENT;
    float offsetRotation = 0, position = 0, spacing = 0;
    float mixRotate = 1, mixX = 1, mixY = 1;
};

struct SkSkeletonData {
    std::vector<SkBoneData> bones;
    std::vector<SkSlotData> slots;
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<SkEventData>> events;
    std::vector<std::unique_ptr<SkAnimation>> animations;
    std::vector<SkIkConstraintData> ikConstraints;
    std::vector<SkTransformConstraintData> transformConstraints;
    std::vector<SkPathConstraintData> pathConstraints;

    // Appends a bone or slot (its index its position) and indexes it by name, so that
    // finding a bone or slot by name costs the same however many there are.
    void AddBone(SkBoneData bone);
    void AddSlot(SkSlotData slot);
    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    SkSkin* FindSkin(const std::string& name) const;
    SkAnimation* FindAnimation(const std::string& name) const;
    const SkEventData* FindEvent(const std::string& name) const;
    int32_t FindIkConstraint(const std::string& name) const;
    int32_t FindTransformConstraint(const std::string& name) const;
    int32_t FindPathConstraint(const std::string& name) const;

private:
    // Name to index of the bones and slots added through AddBone and AddSlot (records
    // pushed straight into the lists are found by a walk instead).
    std::unordered_map<std::string, int32_t> boneIndex_, slotIndex_;
};
