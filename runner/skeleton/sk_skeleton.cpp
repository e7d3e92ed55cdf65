#include "skeleton/sk_skeleton.h"

#include <cmath>

namespace {

constexpr float kDegRad = 3.14159265358979f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979f;
bool g_yDown = false;

}  // namespace

void Sk_SetYDown(bool yDown) {
    g_yDown = yDown;
}

bool Sk_GetYDown() {
    return g_yDown;
}

void SkBone::SetToSetupPose() {
    x = data->x, y = data->y, rotation = data->rotation;
    scaleX = data->scaleX, scaleY = data->scaleY, shearX = data->shearX, shearY = data->shearY;
}

float SkBone::WorldRotationX() const {
    return std::atan2(c, a) * kRadDeg;
}
float SkBone::WorldRotationY() const {
    return std::atan2(d, b) * kRadDeg;
}
float SkBone::WorldScaleX() const {
    return std::sqrt(a * a + c * c);
}
float SkBone::WorldScaleY() const {
    return std::sqrt(b * b + d * d);
}

void SkBone::WorldToLocal(float wx, float wy, float* lx, float* ly) const {
    const float det = a * d - b * c;
    const float inv = det != 0 ? 1.0f / det : 0.0f;
    const float px = wx - worldX, py = wy - worldY;
    *lx = (px * d - py * b) * inv;
    *ly = (py * a - px * c) * inv;
}

void SkSlot::SetToSetupPose() {
    color = data->color;
    hasDark = data->hasDark;
    dark = data->dark;
}

SkSkeleton::SkSkeleton(const SkSkeletonData* d) : data(d) {
    bones.resize(d->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &d->bones[i];
        bones[i].parent = d->bones[i].parent;
    }
    slots.resize(d->slots.size());
    for (size_t i = 0; i < slots.size(); ++i) slots[i].data = &d->slots[i];
    SetToSetupPose();
}

void SkSkeleton::UpdateWorldTransform() {
    const float ySign = g_yDown ? -1.0f : 1.0f;
    for (SkBone& bone : bones) {
        bone.appliedRotation = bone.rotation;
        const float rx = (bone.rotation + bone.shearX) * kDegRad;
        const float ry = (bone.rotation + 90 + bone.shearY) * kDegRad;
        const float la = std::cos(rx) * bone.scaleX, lb = std::cos(ry) * bone.scaleY;
        const float lc = std::sin(rx) * bone.scaleX, ld = std::sin(ry) * bone.scaleY;
        if (bone.parent < 0) {
            // The skeleton's scale (and the y flip) act in world space, after rotation.
            const float sx = scaleX, sy = scaleY * ySign;
            bone.a = la * sx, bone.b = lb * sx, bone.c = lc * sy, bone.d = ld * sy;
            bone.worldX = bone.x * sx + x;
            bone.worldY = bone.y * sy + y;
            continue;
        }
        const SkBone& p = bones[static_cast<size_t>(bone.parent)];
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
    }
}

void SkSkeleton::SetBonesToSetupPose() {
    for (SkBone& b : bones) b.SetToSetupPose();
}

void SkSkeleton::SetSlotsToSetupPose() {
    drawOrder.clear();
    for (size_t i = 0; i < slots.size(); ++i) {
        SkSlot& s = slots[i];
        drawOrder.push_back(&s);
        s.SetToSetupPose();
        s.attachment = s.data->attachmentName.empty()
                           ? nullptr
                           : GetAttachment(static_cast<int32_t>(i), s.data->attachmentName);
    }
}

void SkSkeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void SkSkeleton::SetSkin(SkSkin* newSkin) {
    if (newSkin == skin) return;
    if (newSkin != nullptr) {
        if (skin != nullptr) {
            // Swap attachments that came from the old skin for the new skin's.
            for (const auto& [key, attachment] : skin->attachments) {
                SkSlot& slot = slots[static_cast<size_t>(key.first)];
                if (slot.attachment != attachment.get()) continue;
                if (SkAttachment* a = newSkin->Get(key.first, key.second)) slot.attachment = a;
            }
        } else {
            for (size_t i = 0; i < slots.size(); ++i) {
                const std::string& name = slots[i].data->attachmentName;
                if (name.empty()) continue;
                if (SkAttachment* a = newSkin->Get(static_cast<int32_t>(i), name)) slots[i].attachment = a;
            }
        }
    }
    skin = newSkin;
}

bool SkSkeleton::SetSkinByName(const std::string& name) {
    SkSkin* s = data->FindSkin(name);
    if (s == nullptr) return false;
    SetSkin(s);
    return true;
}

SkAttachment* SkSkeleton::GetAttachment(int32_t slot, const std::string& name) const {
    if (skin != nullptr)
        if (SkAttachment* a = skin->Get(slot, name)) return a;
    if (data->defaultSkin != nullptr) return data->defaultSkin->Get(slot, name);
    return nullptr;
}

void SkRegion_ComputeWorldVertices(const SkAttachment& r, const SkBone& bone, float* out) {
    for (int i = 0; i < 4; ++i) {
        const float ox = r.offset[2 * i], oy = r.offset[2 * i + 1];
        out[2 * i] = ox * bone.a + oy * bone.b + bone.worldX;
        out[2 * i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

void SkVertices_ComputeWorldVertices(const SkAttachment& att, const SkSkeleton& skeleton, const SkSlot& slot,
                                     float* out) {
    const std::vector<float>& v = att.vertices;
    if (att.bones.empty()) {
        const SkBone& bone = skeleton.bones[static_cast<size_t>(slot.data->bone)];
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            out[i] = v[i] * bone.a + v[i + 1] * bone.b + bone.worldX;
            out[i + 1] = v[i] * bone.c + v[i + 1] * bone.d + bone.worldY;
        }
        return;
    }
    size_t b = 0, f = 0;
    for (int32_t w = 0; w < att.worldVerticesLength; w += 2) {
        float wx = 0, wy = 0;
        const int32_t n = att.bones[b++];
        for (int32_t k = 0; k < n; ++k, f += 3) {
            const SkBone& bone = skeleton.bones[static_cast<size_t>(att.bones[b++])];
            const float vx = v[f], vy = v[f + 1], weight = v[f + 2];
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}
