// The shared, read-only description of a skeleton: bones, slots, skins with their
// attachments, events and animations. Built by the JSON reader (sk_json.h); skeletons
// (sk_skeleton.h) pose copies of the bone and slot state over it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SkAtlas;
struct SkAtlasRegion;
class SkAtlasAccess;

struct SkColor {
    float r = 1, g = 1, b = 1, a = 1;
};

struct SkBoneData {
    int32_t index = 0;
    std::string name;
    int32_t parent = -1;  // index of an earlier bone, -1 for a root
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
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
};

struct SkTimeline {
    SkTimelineType type = SK_TIMELINE_ROTATE;
    int32_t target = 0;  // bone or slot index
    int32_t valueCount = 1;
    std::vector<SkKey> keys;  // ordered by time
};

struct SkAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkTimeline> timelines;
};

struct SkSkeletonData {
    std::vector<SkBoneData> bones;
    std::vector<SkSlotData> slots;
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<SkEventData>> events;
    std::vector<std::unique_ptr<SkAnimation>> animations;

    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    SkSkin* FindSkin(const std::string& name) const;
    SkAnimation* FindAnimation(const std::string& name) const;
    const SkEventData* FindEvent(const std::string& name) const;
};
