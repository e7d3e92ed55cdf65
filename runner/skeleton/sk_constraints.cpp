/*
 * Bends and blends already posed bones towards a target bone. The IK entry picks a one-bone or
 * two-bone solver by the length of the bone list; both solvers change applied rotation and scale,
 * then have the skeleton rebuild the world transform from them. Local transform constraints work
 * the same way. World transform constraints go in the other direction: they edit a bone's matrix
 * and position directly, then call UpdateAppliedTransform so that the applied values follow. The
 * target has to be up to date before either entry runs, since its transform is read as it stands.
 */
#include "skeleton/sk_constraints.h"

#include <cmath>

#include "skeleton/sk_skeleton.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegRad = kPi / 180.0f;
constexpr float kRadDeg = 180.0f / kPi;

// a in degrees wrapped into [-180, 180].
float WrapDegrees(float a) {
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
    // enough: 270 becomes -90, and -200 becomes 160.
    a = std::fmod(a, 360.0f);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

// Differences of two atan2 results can reach a full turn either way. Wrapping them before a mix is
// applied makes a half-mixed bone take the shorter way round: 3/2 pi becomes -1/2 pi.
float WrapRadians(float a) {
    a = std::fmod(a, 2 * kPi);
    if (a > kPi) a -= 2 * kPi;
    if (a < -kPi) a += 2 * kPi;
    return a;
}

// The frame a bone's local rotation is measured in: its parent's matrix, or the
// skeleton's scale alone for a bone that does not take its parent's rotation.
SkBoneFrame RotationFrame(const SkSkeleton& skeleton, const SkBone& bone) {
    // A root bone counts as normal whatever mode its data holds, because it has no parent to
    // refuse anything from.
    SkBoneFrame f = skeleton.ParentFrame(bone);
    const int32_t mode = bone.parent < 0 ? SK_TRANSFORM_NORMAL : bone.data->transformMode;
    if (mode == SK_TRANSFORM_ONLY_TRANSLATION || mode == SK_TRANSFORM_NO_ROTATION_OR_REFLECTION) {
        // Only the axes are replaced; x and y still come from the bone's own parent frame. IkOne
        // passes just directions through the result, so the origin plays no part there.
        const SkBoneFrame root = skeleton.ParentFrame(skeleton.bones[0]);
        f.a = root.a, f.b = 0, f.c = 0, f.d = root.d;
    }
    return f;
}

// A world vector in a frame's local axes; false when the frame has no inverse.
bool ToLocal(const SkBoneFrame& f, float wx, float wy, float* lx, float* ly) {
    // Multiplies by the inverse of the 2x2 matrix. With a = d = 2 and b = c = 0 the determinant is
    // 4, and the world vector (4, 2) becomes (2, 1).
    const float det = f.a * f.d - f.b * f.c;
    // Written as a negated comparison so that a NaN determinant is refused as well as one near
    // zero. The outputs are then left untouched.
    if (!(std::fabs(det) > 1e-12f)) return false;
    *lx = (wx * f.d - wy * f.b) / det;
    *ly = (wy * f.a - wx * f.c) / det;
    return true;
}

// Brings the vector from the bone's origin to the target into the rotation frame and turns the
// bone by the difference of angles, scaled by the mix. A bone at 10 degrees with the target at 100
// and a mix of 0.5 ends at 55. If the frame has no inverse the bone stays as it was.
void IkOne(SkSkeleton* skeleton, SkBone& bone, float tx, float ty, const SkIkConstraint& c) {
    float lx = 0, ly = 0;
    if (!ToLocal(RotationFrame(*skeleton, bone), tx - bone.worldX, ty - bone.worldY, &lx, &ly)) return;
    const float alpha = c.mix;
    float turn = std::atan2(ly, lx) * kRadDeg - bone.ashearX - bone.appliedRotation;
    // A negative x scale makes the bone point backwards along its x axis, so it needs another half
    // turn to face the target.
    if (bone.ascaleX < 0) turn += 180;
    bone.appliedRotation += WrapDegrees(turn) * alpha;
    const float length = bone.data->length * bone.ascaleX;
    const float distance = std::sqrt(lx * lx + ly * ly);
    // The distance was measured in the frame's axes, where the bone is its data length times its x
    // scale, so the two compare directly. The length test keeps the division below away from zero.
    if ((c.compress || c.stretch) && std::fabs(length) > 0.0001f) {
        if ((c.compress && distance < std::fabs(length)) || (c.stretch && distance > std::fabs(length))) {
            // At mix 0 the factor is 1, at mix 1 the tip lands on the target. A length of 100, a
            // distance of 150 and a mix of 0.5 give 1.25.
            const float s = (distance / std::fabs(length) - 1) * alpha + 1;
            bone.ascaleX *= s;
            if (c.data->uniform) bone.ascaleY *= s;
        }
    }
    skeleton->UpdateBoneWorld(bone);
}

// Law of cosines in the parent bone's own parent frame: the parent turns so that the
// child's origin and then the child's tip (at its length) lie on the way to the target.
void IkTwo(SkSkeleton* skeleton, SkBone& parent, SkBone& child, float tx, float ty, const SkIkConstraint& c) {
    // The target is handled as a point here, so the frame's origin is subtracted too, unlike the
    // pure direction IkOne uses.
    const SkBoneFrame f = skeleton->ParentFrame(parent);
    float lx = 0, ly = 0;
    if (!ToLocal(f, tx - f.x, ty - f.y, &lx, &ly)) return;
    const float alpha = c.mix;
    // The child's origin and length in that frame (the parent's scale applied).
    const float cx = child.ax * parent.ascaleX, cy = child.ay * parent.ascaleY;
    // The first segment runs from the parent's origin to the child's origin, not along the
    // parent's own length.
    const float l1 = std::sqrt(cx * cx + cy * cy);
    // Opposite signs of the two scales make this negative, which is why the reach tests below take
    // its absolute value.
    float l2 = child.data->length * child.ascaleX * parent.ascaleX;
    // With the child sitting on the parent's origin, turning the parent cannot move it and the
    // cosine below would divide by zero, so the child alone is aimed.
    if (l1 < 0.0001f) {
        IkOne(skeleton, child, tx, ty, c);
        return;
    }
    const float dx = lx - parent.ax, dy = ly - parent.ay;
    const float distance = std::sqrt(dx * dx + dy * dy);
    float stretch = 1;
    // Applies only when the target is farther than both segments laid straight. Segments of 60 and
    // 40 with a distance of 150 at full mix stretch by 1.5, and the bend stays 0.
    if (c.stretch && distance > l1 + std::fabs(l2) && l1 + std::fabs(l2) > 0.0001f)
        stretch = (distance / (l1 + std::fabs(l2)) - 1) * alpha + 1;
    float bend = 0;
    if (std::fabs(l2) > 0.0001f && stretch == 1) {
        // The child's turn relative to the first segment. Two segments of 50 and a distance of
        // about 70.7 give (5000 - 2500 - 2500) / 5000 = 0, a bend of 90 degrees.
        float cosine = (distance * distance - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        // An unreachable target pushes the value outside -1 to 1, where acos returns NaN. For
        // positive lengths, clamping straightens the chain when the target is too far and folds it
        // when too near.
        cosine = std::fmax(-1.0f, std::fmin(1.0f, cosine));
        bend = std::acos(cosine) * static_cast<float>(c.bendDirection >= 0 ? 1 : -1);
    }
    // The child's origin need not lie on the parent's x axis. This angle is taken off the parent's
    // turn and given back to the child's, so that the segments and not the axes are aimed.
    const float offset = std::atan2(cy, cx);
    // The direction to the target less the angle at which the bent chain's tip lies off the first
    // segment. In the 50 and 50 case the tip lies 45 degrees off, so a target straight along x
    // gives -45 degrees.
    const float reach = std::atan2(dy, dx) - std::atan2(l2 * std::sin(bend), l1 + l2 * std::cos(bend));
    const float parentTurn = (reach - offset) * kRadDeg - parent.ashearX - parent.appliedRotation;
    const float childTurn = (bend + offset) * kRadDeg - child.ashearX - child.appliedRotation;
    parent.appliedRotation += WrapDegrees(parentTurn) * alpha;
    parent.ascaleX *= stretch;
    if (stretch != 1 && c.data->uniform) parent.ascaleY *= stretch;
    // The parent has to be rebuilt before the child, whose world transform is derived from it.
    skeleton->UpdateBoneWorld(parent);
    child.appliedRotation += WrapDegrees(childTurn) * alpha;
    skeleton->UpdateBoneWorld(child);
}

}  // namespace

// Does nothing at mix 0 or with no bones. With two bones the first must be the second's parent, as
// the solver works in the first one's parent frame; entries after the second are not looked at.
void SkIk_Apply(SkSkeleton* skeleton, const SkIkConstraint& constraint) {
    const SkIkConstraintData& data = *constraint.data;
    if (constraint.mix == 0 || data.bones.empty()) return;
    const SkBone& target = skeleton->bones[static_cast<size_t>(data.target)];
    SkBone& first = skeleton->bones[static_cast<size_t>(data.bones[0])];
    if (data.bones.size() == 1) {
        IkOne(skeleton, first, target.worldX, target.worldY, constraint);
        return;
    }
    IkTwo(skeleton, first, skeleton->bones[static_cast<size_t>(data.bones[1])], target.worldX, target.worldY,
          constraint);
}

namespace {

// Turns both axes, the columns (a, c) and (b, d), by r radians. Their lengths, the angle between
// them and the bone's position stay as they are.
void RotateWorld(SkBone& bone, float r) {
    const float cs = std::cos(r), sn = std::sin(r);
    const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
    bone.a = cs * a - sn * c, bone.b = cs * b - sn * d;
    bone.c = sn * a + cs * c, bone.d = sn * b + cs * d;
}

// Local constraints: the bones' applied values towards the target's (absolute) or plus
// them (relative); the world transform is made again from them.
void TransformLocal(SkSkeleton* skeleton, const SkTransformConstraint& k) {
    // In both branches the x shear is left alone, and each bone is rebuilt before the next is
    // handled, so a bone listed after its parent sees the parent's new transform.
    const SkTransformConstraintData& data = *k.data;
    const SkBone& t = skeleton->bones[static_cast<size_t>(data.target)];
    for (int32_t index : data.bones) {
        SkBone& bone = skeleton->bones[static_cast<size_t>(index)];
        if (data.relative) {
            bone.appliedRotation += (t.appliedRotation + data.offsetRotation) * k.mixRotate;
            bone.ax += (t.ax + data.offsetX) * k.mixX;
            bone.ay += (t.ay + data.offsetY) * k.mixY;
            // Scale is multiplied, with 1 as the neutral value: a target scale of 1.5, no offset
            // and a mix of 0.5 multiply the bone's scale by 1.25.
            bone.ascaleX *= (t.ascaleX - 1 + data.offsetScaleX) * k.mixScaleX + 1;
            bone.ascaleY *= (t.ascaleY - 1 + data.offsetScaleY) * k.mixScaleY + 1;
            bone.ashearY += (t.ashearY + data.offsetShearY) * k.mixShearY;
        } else {
            // Wrapping the difference takes the shorter turn: from 170 towards -170 is 20 degrees,
            // not -340, so half the mix gives 180.
            bone.appliedRotation +=
                WrapDegrees(t.appliedRotation + data.offsetRotation - bone.appliedRotation) * k.mixRotate;
            bone.ax += (t.ax + data.offsetX - bone.ax) * k.mixX;
            bone.ay += (t.ay + data.offsetY - bone.ay) * k.mixY;
            bone.ascaleX += (t.ascaleX + data.offsetScaleX - bone.ascaleX) * k.mixScaleX;
            bone.ascaleY += (t.ascaleY + data.offsetScaleY - bone.ascaleY) * k.mixScaleY;
            bone.ashearY += WrapDegrees(t.ashearY + data.offsetShearY - bone.ashearY) * k.mixShearY;
        }
        skeleton->UpdateBoneWorld(bone);
    }
}

// Relative world constraints: the target's world rotation, position, scale and shear
// added to each bone's.
void TransformWorldRelative(SkSkeleton* skeleton, const SkTransformConstraint& k, float offsetRotation,
                            float offsetShearY) {
    // Expects both angle offsets in radians with their sign already set for the target's
    // handedness, as SkTransform_Apply prepares them.
    const SkTransformConstraintData& data = *k.data;
    const SkBone& t = skeleton->bones[static_cast<size_t>(data.target)];
    for (int32_t index : data.bones) {
        SkBone& bone = skeleton->bones[static_cast<size_t>(index)];
        if (k.mixRotate != 0) RotateWorld(bone, WrapRadians(std::atan2(t.c, t.a) + offsetRotation) * k.mixRotate);
        if (k.mixX != 0 || k.mixY != 0) {
            bone.worldX += (t.a * data.offsetX + t.b * data.offsetY + t.worldX) * k.mixX;
            bone.worldY += (t.c * data.offsetX + t.d * data.offsetY + t.worldY) * k.mixY;
        }
        if (k.mixScaleX != 0) {
            const float s = (std::sqrt(t.a * t.a + t.c * t.c) - 1 + data.offsetScaleX) * k.mixScaleX + 1;
            bone.a *= s, bone.c *= s;
        }
        if (k.mixScaleY != 0) {
            const float s = (std::sqrt(t.b * t.b + t.d * t.d) - 1 + data.offsetScaleY) * k.mixScaleY + 1;
            bone.b *= s, bone.d *= s;
        }
        if (k.mixShearY > 0) {
            // Measures how far the target's y axis is from standing a quarter turn ahead of its x
            // axis; an upright, unsheared target gives 0.
            const float r = WrapRadians(std::atan2(t.d, t.b) - std::atan2(t.c, t.a)) - kPi / 2;
            const float by = std::atan2(bone.d, bone.b) + (r + offsetShearY) * k.mixShearY;
            // The y axis keeps its length and only changes direction, so the shear leaves the
            // scale from the step above intact.
            const float s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
            bone.b = std::cos(by) * s, bone.d = std::sin(by) * s;
        }
        // The matrix was edited directly, so the applied values are made from it now; otherwise a
        // later step that starts from them would bring back the old pose.
        skeleton->UpdateAppliedTransform(bone);
    }
}

}  // namespace

void SkTransform_Apply(SkSkeleton* skeleton, const SkTransformConstraint& constraint) {
    const SkTransformConstraintData& data = *constraint.data;
    if (data.local) {
        TransformLocal(skeleton, constraint);
        return;
    }
    const SkBone& t = skeleton->bones[static_cast<size_t>(data.target)];
    // Angle offsets turn the other way under a mirrored target.
    const float reflect = t.a * t.d - t.b * t.c > 0 ? kDegRad : -kDegRad;
    // From here on the offsets are radians, with the sign chosen by the target's determinant.
    const float offsetRotation = data.offsetRotation * reflect, offsetShearY = data.offsetShearY * reflect;
    if (data.relative) {
        TransformWorldRelative(skeleton, constraint, offsetRotation, offsetShearY);
        return;
    }
    // Rotation comes first because the shear step reads the angles of the axes as that rotation
    // leaves them.
    for (int32_t index : data.bones) {
        SkBone& bone = skeleton->bones[static_cast<size_t>(index)];
        if (constraint.mixRotate != 0)
            RotateWorld(bone, WrapRadians(std::atan2(t.c, t.a) - std::atan2(bone.c, bone.a) + offsetRotation) *
                                  constraint.mixRotate);
        if (constraint.mixX != 0 || constraint.mixY != 0) {
            // The offset is given along the target's axes. For a target turned 90 degrees the
            // offset (10, 0) moves the goal by (0, 10) in the world.
            const float wx = t.a * data.offsetX + t.b * data.offsetY + t.worldX;
            const float wy = t.c * data.offsetX + t.d * data.offsetY + t.worldY;
            bone.worldX += (wx - bone.worldX) * constraint.mixX;
            bone.worldY += (wy - bone.worldY) * constraint.mixY;
        }
        if (constraint.mixScaleX != 0) {
            const float s = std::sqrt(bone.a * bone.a + bone.c * bone.c);
            // An axis of zero length has no direction to scale and would divide by zero, so it is
            // left alone.
            if (s != 0) {
                const float target = std::sqrt(t.a * t.a + t.c * t.c) + data.offsetScaleX;
                // Turns the mixed length into a factor: from length 1 towards 2 at mix 0.5 it is
                // 1.5, applied to both parts of the axis so its direction holds.
                const float k = (s + (target - s) * constraint.mixScaleX) / s;
                bone.a *= k, bone.c *= k;
            }
        }
        if (constraint.mixScaleY != 0) {
            const float s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
            if (s != 0) {
                const float target = std::sqrt(t.b * t.b + t.d * t.d) + data.offsetScaleY;
                const float k = (s + (target - s) * constraint.mixScaleY) / s;
                bone.b *= k, bone.d *= k;
            }
        }
        if (constraint.mixShearY > 0) {
            // The angle between the y and x axes moves towards the target's.
            const float by = std::atan2(bone.d, bone.b);
            float r = std::atan2(t.d, t.b) - std::atan2(t.c, t.a) - (by - std::atan2(bone.c, bone.a));
            // Only the difference is wrapped; the offset is added afterwards, so it counts in full
            // whichever way the wrap went.
            r = by + (WrapRadians(r) + offsetShearY) * constraint.mixShearY;
            const float s = std::sqrt(bone.b * bone.b + bone.d * bone.d);
            bone.b = std::cos(r) * s, bone.d = std::sin(r) * s;
        }
        skeleton->UpdateAppliedTransform(bone);
    }
}
