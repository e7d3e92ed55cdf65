/*
 * Derives attachment geometry from atlas regions and answers lookups by name over the skeleton's
 * lists. The two update functions write their results into the attachment, so they have to run
 * again after its region, size or placement changes. Bones and slots are found through hash maps
 * kept in step by their add functions, while the other lists are searched from the front. A failed
 * lookup gives -1 where an index is returned and null where a pointer is.
 */
#include "skeleton/sk_data.h"

#include <cmath>

#include "skeleton/sk_atlas.h"

namespace {
constexpr float kDegRad = 3.14159265358979f / 180.0f;
}

// Places the region's rectangle inside the attachment's full, untrimmed area. With width 100,
// original width 200, region width 100, offsetX 50 and scale 1, the factor is 0.5, so x runs from
// -50 + 25 = -25 to 25.
void SkRegion_UpdateOffset(SkAttachment* a) {
    const SkAtlasRegion* r = a->region;
    const float ow = r != nullptr && r->originalWidth > 0 ? static_cast<float>(r->originalWidth) : a->width;
    const float oh =
        r != nullptr && r->originalHeight > 0 ? static_cast<float>(r->originalHeight) : a->height;
    const float rw = r != nullptr ? static_cast<float>(r->width) : a->width;
    const float rh = r != nullptr ? static_cast<float>(r->height) : a->height;
    // A zero original size gives factor 0 instead of a division by zero.
    const float sx = ow != 0 ? a->width / ow * a->scaleX : 0;
    const float sy = oh != 0 ? a->height / oh * a->scaleY : 0;
    const float ox = r != nullptr ? r->offsetX : 0, oy = r != nullptr ? r->offsetY : 0;
    const float x1 = -a->width / 2 * a->scaleX + ox * sx;
    const float y1 = -a->height / 2 * a->scaleY + oy * sy;
    const float x2 = x1 + rw * sx, y2 = y1 + rh * sy;
    const float c = std::cos(a->rotation * kDegRad), s = std::sin(a->rotation * kDegRad);
    // Corners bottom-left, top-left, top-right, bottom-right in bone space (y up).
    const float local[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
    for (int i = 0; i < 4; ++i) {
        const float lx = local[2 * i], ly = local[2 * i + 1];
        a->offset[2 * i] = lx * c - ly * s + a->x;
        a->offset[2 * i + 1] = lx * s + ly * c + a->y;
    }
    // Without a region the corners are still set, but the uvs keep their former values.
    if (r == nullptr) return;
    if (r->degrees == 90) {
        // A region stored turned on the page starts one corner further round, so bottom-left reads
        // (u, v) instead of (u, v2).
        const float uv[8] = {r->u, r->v, r->u2, r->v, r->u2, r->v2, r->u, r->v2};
        for (int i = 0; i < 8; ++i) a->uvs[i] = uv[i];
    } else {
        const float uv[8] = {r->u, r->v2, r->u, r->v, r->u2, r->v, r->u2, r->v2};
        for (int i = 0; i < 8; ++i) a->uvs[i] = uv[i];
    }
}

void SkMesh_UpdateUVs(SkAttachment* m) {
    m->meshUVs.resize(m->regionUVs.size());
    const SkAtlasRegion* r = m->region;
    if (r == nullptr) {
        m->meshUVs = m->regionUVs;
        return;
    }
    const float w = r->u2 - r->u, h = r->v2 - r->v;
    for (size_t i = 0; i + 1 < m->regionUVs.size(); i += 2) {
        const float s = m->regionUVs[i], t = m->regionUVs[i + 1];
        // On a turned region s runs down the page and t runs backwards across it, so the region's
        // (0, 0) lands on (u2, v), matching the region quad's top-left corner.
        if (r->degrees == 90) {
            m->meshUVs[i] = r->u + (1 - t) * w;
            m->meshUVs[i + 1] = r->v + s * h;
        } else {
            m->meshUVs[i] = r->u + s * w;
            m->meshUVs[i + 1] = r->v + t * h;
        }
    }
}

// The skin keeps ownership; the pointer holds only while the attachment stays in a skin or is
// otherwise shared.
SkAttachment* SkSkin::Get(int32_t slot, const std::string& name) const {
    auto it = attachments.find({slot, name});
    return it == attachments.end() ? nullptr : it->second.get();
}

void SkSkin::Set(int32_t slot, const std::string& name, std::shared_ptr<SkAttachment> attachment) {
    attachments[{slot, name}] = std::move(attachment);
}

// Shares the attachments instead of copying them, so a change made through one skin shows in the
// other.
void SkSkin::AddSkin(const SkSkin& other) {
    for (const auto& [key, attachment] : other.attachments) attachments[key] = attachment;
}

void SkSkeletonData::AddBone(SkBoneData bone) {
    bone.index = static_cast<int32_t>(bones.size());
    // Adds to the map only while it covers the whole list. A repeated name is not inserted, so the
    // sizes differ from then on and lookups fall back to the walk, which finds the first one.
    if (boneIndex_.size() == bones.size()) boneIndex_.emplace(bone.name, bone.index);
    bones.push_back(std::move(bone));
}

void SkSkeletonData::AddSlot(SkSlotData slot) {
    slot.index = static_cast<int32_t>(slots.size());
    if (slotIndex_.size() == slots.size()) slotIndex_.emplace(slot.name, slot.index);
    slots.push_back(std::move(slot));
}

int32_t SkSkeletonData::FindBone(const std::string& name) const {
    // Equal sizes mean that the map covers the list. Otherwise the walk returns the index stored
    // in the record, which code that pushes records directly must have set.
    if (boneIndex_.size() == bones.size()) {
        const auto it = boneIndex_.find(name);
        return it != boneIndex_.end() ? it->second : -1;
    }
    for (const SkBoneData& b : bones)
        if (b.name == name) return b.index;
    return -1;
}

int32_t SkSkeletonData::FindSlot(const std::string& name) const {
    if (slotIndex_.size() == slots.size()) {
        const auto it = slotIndex_.find(name);
        return it != slotIndex_.end() ? it->second : -1;
    }
    for (const SkSlotData& s : slots)
        if (s.name == name) return s.index;
    return -1;
}

SkSkin* SkSkeletonData::FindSkin(const std::string& name) const {
    for (const auto& s : skins)
        if (s->name == name) return s.get();
    return nullptr;
}

SkAnimation* SkSkeletonData::FindAnimation(const std::string& name) const {
    for (const auto& a : animations)
        if (a->name == name) return a.get();
    return nullptr;
}

const SkEventData* SkSkeletonData::FindEvent(const std::string& name) const {
    for (const auto& e : events)
        if (e->name == name) return e.get();
    return nullptr;
}

// Gives the position in the list, which is what constraint timelines keep as their target.
int32_t SkSkeletonData::FindIkConstraint(const std::string& name) const {
    for (size_t i = 0; i < ikConstraints.size(); ++i)
        if (ikConstraints[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t SkSkeletonData::FindTransformConstraint(const std::string& name) const {
    for (size_t i = 0; i < transformConstraints.size(); ++i)
        if (transformConstraints[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t SkSkeletonData::FindPathConstraint(const std::string& name) const {
    for (size_t i = 0; i < pathConstraints.size(); ++i)
        if (pathConstraints[i].name == name) return static_cast<int32_t>(i);
    return -1;
}
