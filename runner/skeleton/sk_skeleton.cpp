/*
 * Turns a skeleton's local bone values into world matrices, lets constraints bend the result, and
 * carries attachment vertices through it. The constructor links each instance to the shared
 * skeleton data and ends in the setup pose; from there UpdateWorldTransform computes every bone
 * from its parent, then applies the constraints in sorted order, carrying each one's change down
 * to the children. The vertex functions read the world matrices as they stand, so they belong
 * after that update. Skins decide which attachment a slot's name resolves to, with the default
 * skin as fallback.
 */
#include "skeleton/sk_skeleton.h"

#include <algorithm>
#include <cmath>

#include "skeleton/sk_constraints.h"

namespace {

constexpr float kDegRad = 3.14159265358979f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979f;
// Shared by all skeletons and read whenever a root frame or a scale is computed, so a change shows
// at the next UpdateWorldTransform without rebuilding anything.
bool g_yDown = false;

}  // namespace

void Sk_SetYDown(bool yDown) {
    g_yDown = yDown;
}

bool Sk_GetYDown() {
    return g_yDown;
}

// Resets local values only; the world matrix and the applied values stay stale until
// UpdateWorldTransform runs.
void SkBone::SetToSetupPose() {
    x = data->x, y = data->y, rotation = data->rotation;
    scaleX = data->scaleX, scaleY = data->scaleY, shearX = data->shearX, shearY = data->shearY;
}

float SkBone::WorldRotationX() const {
    return std::atan2(c, a) * kRadDeg;
}
// Angle of the y axis, the matrix's second column: an unrotated, unsheared bone with a = d = 1
// gives 90 here and 0 from WorldRotationX.
float SkBone::WorldRotationY() const {
    return std::atan2(d, b) * kRadDeg;
}
// The length of the x axis column, so a mirrored bone still reports a positive scale.
float SkBone::WorldScaleX() const {
    return std::sqrt(a * a + c * c);
}
float SkBone::WorldScaleY() const {
    return std::sqrt(b * b + d * d);
}

// Multiplies by the inverse of the bone's 2x2 matrix after removing its position. With a = d = 2,
// b = c = 0 and worldX = 10, wx = 14 gives px = 4, det = 4 and lx = 4 * 2 / 4 = 2. A collapsed
// bone (det 0) yields 0, 0 instead of dividing by zero.
void SkBone::WorldToLocal(float wx, float wy, float* lx, float* ly) const {
    const float det = a * d - b * c;
    const float inv = det != 0 ? 1.0f / det : 0.0f;
    const float px = wx - worldX, py = wy - worldY;
    *lx = (px * d - py * b) * inv;
    *ly = (py * a - px * c) * inv;
}

// Leaves the attachment alone; SetSlotsToSetupPose picks that afterwards, as it needs the
// skeleton's skins.
void SkSlot::SetToSetupPose() {
    color = data->color;
    hasDark = data->hasDark;
    dark = data->dark;
    deform.clear();
}

// The deform survives a swap only when both attachments have the same TimelineAttachment();
// otherwise its numbers would be applied to vertices they were not made for.
void SkSlot::SetAttachment(SkAttachment* next) {
    if (next == attachment) return;
    if (next == nullptr || attachment == nullptr ||
        next->TimelineAttachment() != attachment->TimelineAttachment())
        deform.clear();
    attachment = next;
}

void SkIkConstraint::SetToSetupPose() {
    mix = data->mix;
    bendDirection = data->bendDirection;
    compress = data->compress;
    stretch = data->stretch;
}

void SkPathConstraint::SetToSetupPose() {
    position = data->position, spacing = data->spacing;
    mixRotate = data->mixRotate, mixX = data->mixX, mixY = data->mixY;
}

void SkTransformConstraint::SetToSetupPose() {
    mixRotate = data->mixRotate, mixX = data->mixX, mixY = data->mixY;
    mixScaleX = data->mixScaleX, mixScaleY = data->mixScaleY, mixShearY = data->mixShearY;
}

// Bones, slots and constraints keep pointers into d's vectors, so d must outlive the skeleton and
// those vectors must not be resized meanwhile.
SkSkeleton::SkSkeleton(const SkSkeletonData* d) : data(d) {
    bones.resize(d->bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &d->bones[i];
        bones[i].parent = d->bones[i].parent;
    }
    slots.resize(d->slots.size());
    for (size_t i = 0; i < slots.size(); ++i) slots[i].data = &d->slots[i];
    // Scratch flags for UpdateWorldTransform, one per bone, sized once here so that the update
    // need not allocate them.
    moved_.resize(bones.size());
    ikConstraints.resize(d->ikConstraints.size());
    for (size_t i = 0; i < ikConstraints.size(); ++i) {
        ikConstraints[i].data = &d->ikConstraints[i];
        // The first number is the constraint kind: 0 IK, 1 transform, 2 path. ConstrainedBones and
        // UpdateWorldTransform decode the same numbers, so they must change together.
        constraintOrder_.emplace_back(0, static_cast<int32_t>(i));
    }
    transformConstraints.resize(d->transformConstraints.size());
    for (size_t i = 0; i < transformConstraints.size(); ++i) {
        transformConstraints[i].data = &d->transformConstraints[i];
        constraintOrder_.emplace_back(1, static_cast<int32_t>(i));
    }
    pathConstraints.resize(d->pathConstraints.size());
    for (size_t i = 0; i < pathConstraints.size(); ++i) {
        pathConstraints[i].data = &d->pathConstraints[i];
        constraintOrder_.emplace_back(2, static_cast<int32_t>(i));
    }
    // By their order numbers; IK, then transform, then path on a tie.
    std::stable_sort(constraintOrder_.begin(), constraintOrder_.end(), [this](const auto& l, const auto& r) {
        // With orders IK 2, transform 0 and path 0, the run order is transform, path, IK. Only the
        // order number is compared, so the tie rule rests on the sort being stable and on the
        // kinds being added in sequence above.
        return ConstrainedBones(l.first, l.second).first < ConstrainedBones(r.first, r.second).first;
    });
    // Has to come after the data pointers are set, since the reset reads through them.
    SetToSetupPose();
}

SkBoneFrame SkSkeleton::ParentFrame(const SkBone& bone) const {
    if (bone.parent >= 0) {
        const SkBone& p = bones[static_cast<size_t>(bone.parent)];
        return SkBoneFrame{p.a, p.b, p.c, p.d, p.worldX, p.worldY};
    }
    // A root bone's parent is the skeleton itself. With scaleY 1 and y down, the last matrix entry
    // is -1, so a root bone at y = 50 lands 50 below the skeleton's y in value.
    return SkBoneFrame{scaleX, 0, 0, scaleY * (g_yDown ? -1.0f : 1.0f), x, y};
}

// Works from the applied values, not the local ones, and expects the parent's world matrix to be
// current. The position goes through the parent's whole matrix in every mode; the mode changes
// only how the 2x2 part is built.
void SkSkeleton::UpdateBoneWorld(SkBone& bone) {
    const SkBoneFrame p = ParentFrame(bone);
    bone.worldX = p.a * bone.ax + p.b * bone.ay + p.x;
    bone.worldY = p.c * bone.ax + p.d * bone.ay + p.y;
    const int32_t mode = bone.parent < 0 ? SK_TRANSFORM_NORMAL : bone.data->transformMode;
    // The skeleton's own scale (with the y flip) for the modes that do not take the
    // parent's whole matrix.
    const float sx = scaleX, sy = scaleY * (g_yDown ? -1.0f : 1.0f);
    float la, lb, lc, ld;
    switch (mode) {
        case SK_TRANSFORM_ONLY_TRANSLATION: {
            const float rx = (bone.appliedRotation + bone.ashearX) * kDegRad;
            const float ry = (bone.appliedRotation + 90 + bone.ashearY) * kDegRad;
            bone.a = std::cos(rx) * bone.ascaleX * sx, bone.b = std::cos(ry) * bone.ascaleY * sx;
            bone.c = std::sin(rx) * bone.ascaleX * sy, bone.d = std::sin(ry) * bone.ascaleY * sy;
            return;
        }
        case SK_TRANSFORM_NO_ROTATION_OR_REFLECTION: {
            // The parent's scale without its rotation: its x axis laid flat, its y axis at
            // the matching length.
            float pa = p.a / sx, pc = p.c / sy, pb = 0, pd = 0, prx = 0;
            float q = pa * pa + pc * pc;
            if (q > 0.0001f) {
                // Here q becomes the parent's area divided by its squared x axis length, which
                // makes the y axis perpendicular to x. The absolute value drops any mirroring: x
                // axis (2, 0) and y axis (0, -3) give q = 6 / 4 = 1.5 and pd = 3.
                q = std::fabs(pa * (p.d / sy) - (p.b / sx) * pc) / q;
                pb = pc * q, pd = pa * q;
                prx = std::atan2(pc, pa) * kRadDeg;
            } else {
                pa = 0, pc = 0;
                prx = 90 - std::atan2(p.d / sy, p.b / sx) * kRadDeg;
            }
            // Taking off prx cancels the turn that the parent's axes put back below. For an
            // unscaled parent at 30 degrees and a bone at 10, rx is -20 and the final angle is 10.
            const float rx = (bone.appliedRotation + bone.ashearX - prx) * kDegRad;
            const float ry = (bone.appliedRotation + bone.ashearY - prx + 90) * kDegRad;
            la = std::cos(rx) * bone.ascaleX, lb = std::cos(ry) * bone.ascaleY;
            lc = std::sin(rx) * bone.ascaleX, ld = std::sin(ry) * bone.ascaleY;
            bone.a = (pa * la - pb * lc) * sx, bone.b = (pa * lb - pb * ld) * sx;
            bone.c = (pc * la + pd * lc) * sy, bone.d = (pc * lb + pd * ld) * sy;
            return;
        }
        case SK_TRANSFORM_NO_SCALE:
        case SK_TRANSFORM_NO_SCALE_OR_REFLECTION: {
            // The parent's rotation (applied to this bone's) at unit scale.
            const float r = bone.appliedRotation * kDegRad, cs = std::cos(r), sn = std::sin(r);
            // Direction of this bone's x axis under the parent. The skeleton's scale is divided
            // out because it is multiplied back in at the end.
            float za = (p.a * cs + p.b * sn) / sx, zc = (p.c * cs + p.d * sn) / sy;
            float len = std::sqrt(za * za + zc * zc);
            if (len > 0.00001f) len = 1 / len;
            za *= len, zc *= len;
            len = std::sqrt(za * za + zc * zc);
            const bool parentFlipped = p.a * p.d - p.b * p.c < 0;
            const bool skeletonFlipped = (sx < 0) != (sy < 0);
            // Restores the parent's mirroring on the y axis, but not when it comes from the
            // skeleton's own scale. With y down and an unmirrored parent both flags are true, so
            // nothing is flipped.
            if (mode == SK_TRANSFORM_NO_SCALE && parentFlipped != skeletonFlipped) len = -len;
            const float zr = 3.14159265358979f / 2 + std::atan2(zc, za);
            const float zb = std::cos(zr) * len, zd = std::sin(zr) * len;
            la = std::cos(bone.ashearX * kDegRad) * bone.ascaleX;
            lb = std::cos((90 + bone.ashearY) * kDegRad) * bone.ascaleY;
            lc = std::sin(bone.ashearX * kDegRad) * bone.ascaleX;
            ld = std::sin((90 + bone.ashearY) * kDegRad) * bone.ascaleY;
            bone.a = (za * la + zb * lc) * sx, bone.b = (za * lb + zb * ld) * sx;
            bone.c = (zc * la + zd * lc) * sy, bone.d = (zc * lb + zd * ld) * sy;
            return;
        }
        default: {
            const float rx = (bone.appliedRotation + bone.ashearX) * kDegRad;
            const float ry = (bone.appliedRotation + 90 + bone.ashearY) * kDegRad;
            la = std::cos(rx) * bone.ascaleX, lb = std::cos(ry) * bone.ascaleY;
            lc = std::sin(rx) * bone.ascaleX, ld = std::sin(ry) * bone.ascaleY;
            bone.a = p.a * la + p.b * lc, bone.b = p.a * lb + p.b * ld;
            bone.c = p.c * la + p.d * lc, bone.d = p.c * lb + p.d * ld;
            return;
        }
    }
}

// Recovers applied values from a world matrix that a constraint has written, relative to the
// parent's whole matrix. Without it, the next UpdateBoneWorld on this bone would start from the
// values before the constraint.
void SkSkeleton::UpdateAppliedTransform(SkBone& bone) {
    const SkBoneFrame p = ParentFrame(bone);
    const float det = p.a * p.d - p.b * p.c;
    const float pid = det != 0 ? 1 / det : 0;
    const float dx = bone.worldX - p.x, dy = bone.worldY - p.y;
    bone.ax = (dx * p.d - dy * p.b) * pid;
    bone.ay = (dy * p.a - dx * p.c) * pid;
    const float ia = pid * p.d, id = pid * p.a, ib = pid * p.b, ic = pid * p.c;
    const float ra = ia * bone.a - ib * bone.c, rb = ia * bone.b - ib * bone.d;
    const float rc = id * bone.c - ic * bone.a, rd = id * bone.d - ic * bone.b;
    // Four matrix numbers cannot fix five values (a rotation, two scales, two shears), so the x
    // shear is pinned to 0 and rotation follows the x axis: (ra, rc) = (0, 2) reads as 90 degrees
    // at scale 2.
    bone.ashearX = 0;
    bone.ascaleX = std::sqrt(ra * ra + rc * rc);
    // Below this length the x axis is too short to divide by or to take a direction from, so the y
    // axis is used.
    if (bone.ascaleX > 0.0001f) {
        const float q = ra * rd - rb * rc;
        bone.ascaleY = q / bone.ascaleX;
        bone.ashearY = std::atan2(ra * rb + rc * rd, q) * kRadDeg;
        bone.appliedRotation = std::atan2(rc, ra) * kRadDeg;
    } else {
        bone.ascaleX = 0;
        bone.ascaleY = std::sqrt(rb * rb + rd * rd);
        bone.ashearY = 0;
        bone.appliedRotation = 90 - std::atan2(rd, rb) * kRadDeg;
    }
}

// The list is a pointer into the shared data, not a copy. A kind other than 0 or 1 is taken as
// path.
std::pair<int32_t, const std::vector<int32_t>*> SkSkeleton::ConstrainedBones(int32_t kind, int32_t index) const {
    const auto i = static_cast<size_t>(index);
    if (kind == 0) return {data->ikConstraints[i].order, &data->ikConstraints[i].bones};
    if (kind == 1) return {data->transformConstraints[i].order, &data->transformConstraints[i].bones};
    return {data->pathConstraints[i].order, &data->pathConstraints[i].bones};
}

void SkSkeleton::UpdateWorldTransform() {
    for (SkBone& bone : bones) {
        // Starting again from the local values discards what constraints did in the previous
        // update, so their effect does not build up from one update to the next.
        bone.ax = bone.x, bone.ay = bone.y, bone.appliedRotation = bone.rotation;
        bone.ascaleX = bone.scaleX, bone.ascaleY = bone.scaleY;
        bone.ashearX = bone.shearX, bone.ashearY = bone.shearY;
        UpdateBoneWorld(bone);
    }
    for (const auto& [kind, index] : constraintOrder_) {
        // Flags left from the previous constraint would make the pass below skip bones that have
        // to follow this one.
        std::fill(moved_.begin(), moved_.end(), uint8_t{0});
        const std::vector<int32_t>& constrained = *ConstrainedBones(kind, index).second;
        const auto i = static_cast<size_t>(index);
        if (kind == 0)
            SkIk_Apply(this, ikConstraints[i]);
        else if (kind == 1)
            SkTransform_Apply(this, transformConstraints[i]);
        else
            SkPath_Apply(this, pathConstraints[i]);
        // Constrained bones count as already placed, so the pass does not overwrite them. In a
        // chain 0-1-2-3 with a constraint on 1, bone 0 is untouched, 2 is recomputed because 1 is
        // flagged, and 3 because 2 then is.
        for (int32_t b : constrained) moved_[static_cast<size_t>(b)] = 1;
        // Parents come before their children, so one pass carries the change down.
        for (size_t i = 0; i < bones.size(); ++i) {
            SkBone& bone = bones[i];
            if (moved_[i] != 0 || bone.parent < 0 || moved_[static_cast<size_t>(bone.parent)] == 0) continue;
            UpdateBoneWorld(bone);
            moved_[i] = 1;
        }
    }
}

void SkSkeleton::SetBonesToSetupPose() {
    for (SkBone& b : bones) b.SetToSetupPose();
    for (SkIkConstraint& c : ikConstraints) c.SetToSetupPose();
    for (SkTransformConstraint& c : transformConstraints) c.SetToSetupPose();
    for (SkPathConstraint& c : pathConstraints) c.SetToSetupPose();
}

void SkSkeleton::SetSlotsToSetupPose() {
    drawOrder.clear();
    for (size_t i = 0; i < slots.size(); ++i) {
        SkSlot& s = slots[i];
        // Points into slots, so that vector must not be resized while the draw order is in use.
        drawOrder.push_back(&s);
        s.SetToSetupPose();
        // Assigned directly, since the slot's reset has just cleared the deform that SetAttachment
        // would look after. The lookup goes through the current skin, so a reset keeps the skin.
        s.attachment = s.data->attachmentName.empty()
                           ? nullptr
                           : GetAttachment(static_cast<int32_t>(i), s.data->attachmentName);
    }
}

void SkSkeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

// Passing null drops the skin but leaves the slots showing what they had. An old skin must still
// be alive here, because its attachments are compared with the slots'.
void SkSkeleton::SetSkin(SkSkin* newSkin) {
    if (newSkin == skin) return;
    if (newSkin != nullptr) {
        if (skin != nullptr) {
            // Swap attachments that came from the old skin for the new skin's.
            for (const auto& [key, attachment] : skin->attachments) {
                SkSlot& slot = slots[static_cast<size_t>(key.first)];
                if (slot.attachment != attachment.get()) continue;
                // Without a counterpart in the new skin, the slot keeps the old skin's attachment.
                if (SkAttachment* a = newSkin->Get(key.first, key.second)) slot.SetAttachment(a);
            }
        } else {
            // With no earlier skin there is nothing to swap, so each slot tries its setup
            // attachment name; names the new skin lacks change nothing.
            for (size_t i = 0; i < slots.size(); ++i) {
                const std::string& name = slots[i].data->attachmentName;
                if (name.empty()) continue;
                if (SkAttachment* a = newSkin->Get(static_cast<int32_t>(i), name)) slots[i].SetAttachment(a);
            }
        }
    }
    skin = newSkin;
}

// An unknown name returns false and keeps the current skin.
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

// Writes eight floats, the four corners as x, y pairs. A bone turned by 90 degrees (a = d = 0, b =
// -1, c = 1) takes corner (1, 0) to (worldX, worldY + 1).
void SkRegion_ComputeWorldVertices(const SkAttachment& r, const SkBone& bone, float* out) {
    for (int i = 0; i < 4; ++i) {
        const float ox = r.offset[2 * i], oy = r.offset[2 * i + 1];
        out[2 * i] = ox * bone.a + oy * bone.b + bone.worldX;
        out[2 * i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

void SkVertices_ComputeWorldVertices(const SkAttachment& att, const SkSkeleton& skeleton, const SkSlot& slot,
                                     float* out) {
    const std::vector<float>& setup = att.vertices;
    // A deform that fits replaces the positions (unweighted) or moves each weight's point.
    const size_t deformSize = att.bones.empty() ? setup.size() : setup.size() / 3 * 2;
    // Three weights make 9 setup floats and need 6 deform floats, as weights are not deformed. A
    // deform of another size is ignored and the setup shape is used.
    const bool deformed = !slot.deform.empty() && slot.deform.size() == deformSize;
    if (att.bones.empty()) {
        const std::vector<float>& v = deformed ? slot.deform : setup;
        const SkBone& bone = skeleton.bones[static_cast<size_t>(slot.data->bone)];
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            out[i] = v[i] * bone.a + v[i + 1] * bone.b + bone.worldX;
            out[i + 1] = v[i] * bone.c + v[i + 1] * bone.d + bone.worldY;
        }
        return;
    }
    // b walks runs of a count followed by that many bone indices, f walks x, y, weight triples,
    // and df walks deform pairs. For bones {2, 0, 1, 1, 0} the first vertex blends bones 0 and 1
    // from f = 0 and 3; the second uses bone 0 with f = 6 and df = 4.
    size_t b = 0, f = 0, df = 0;
    for (int32_t w = 0; w < att.worldVerticesLength; w += 2) {
        float wx = 0, wy = 0;
        const int32_t n = att.bones[b++];
        for (int32_t k = 0; k < n; ++k, f += 3, df += 2) {
            const SkBone& bone = skeleton.bones[static_cast<size_t>(att.bones[b++])];
            float vx = setup[f], vy = setup[f + 1];
            const float weight = setup[f + 2];
            if (deformed) vx += slot.deform[df], vy += slot.deform[df + 1];
            // Weights are used as given, without normalising: x places of 10 at weight 0.25 and 20
            // at 0.75 blend to 17.5, while a sum below 1 pulls the vertex towards the world
            // origin.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}
