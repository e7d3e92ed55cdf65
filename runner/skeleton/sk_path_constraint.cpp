// Path constraints: the path attachment's cubic curves are measured by their length (each
// curve sampled in equal parameter steps), and each constrained bone is placed a spacing
// further along than the one before, turned along the path (its tangent, or towards the
// next bone's place) and, for chain scale, stretched to reach that place.
#include <algorithm>
#include <cmath>
#include <vector>

#include "skeleton/sk_constraints.h"
#include "skeleton/sk_skeleton.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegRad = kPi / 180.0f;
constexpr int kSteps = 16;  // samples per curve

struct Point {
    float x = 0, y = 0;
};

// One cubic curve's four control points.
struct Curve {
    Point p0, c1, c2, p1;
    Point At(float t) const {
        const float u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return Point{a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y};
    }
    Point Tangent(float t) const {
        const float u = 1 - t;
        const float a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
        Point d{a * (c1.x - p0.x) + b * (c2.x - c1.x) + c * (p1.x - c2.x),
                a * (c1.y - p0.y) + b * (c2.y - c1.y) + c * (p1.y - c2.y)};
        // A curve whose handles sit on its ends has no direction there: use the chord.
        if (d.x == 0 && d.y == 0) d = Point{p1.x - p0.x, p1.y - p0.y};
        return d;
    }
};

// The path in world space with its length table: sample k of curve c ends at
// lengths[c * kSteps + k].
class MeasuredPath {
public:
    MeasuredPath(const std::vector<float>& v, bool closed) {
        const size_t points = v.size() / 6;  // vertices come in threes, two floats each
        const auto at = [&](size_t vertex) { return Point{v[2 * vertex], v[2 * vertex + 1]}; };
        for (size_t i = 0; i + 1 < points; ++i)
            curves_.push_back(Curve{at(3 * i + 1), at(3 * i + 2), at(3 * i + 3), at(3 * i + 4)});
        if (closed && points >= 2)
            curves_.push_back(Curve{at(3 * points - 2), at(3 * points - 1), at(0), at(1)});
        float total = 0;
        for (const Curve& c : curves_) {
            Point last = c.p0;
            for (int k = 1; k <= kSteps; ++k) {
                const Point p = c.At(static_cast<float>(k) / kSteps);
                total += std::hypot(p.x - last.x, p.y - last.y);
                lengths_.push_back(total);
                last = p;
            }
        }
    }
    bool Empty() const { return curves_.empty(); }
    float Length() const { return lengths_.empty() ? 0 : lengths_.back(); }

    // The point and direction (radians) at distance d along the path; constantSpeed false
    // spreads d evenly over the curves' parameters instead of their lengths.
    void Locate(float d, bool constantSpeed, Point* p, float* angle) const {
        const float length = Length();
        if (constantSpeed && length > 0) {
            // Past an end of an open path the bone continues along the end's direction.
            if (d < 0 || d > length) {
                const bool start = d < 0;
                const Curve& c = start ? curves_.front() : curves_.back();
                const Point t = c.Tangent(start ? 0.0f : 1.0f);
                const float norm = std::hypot(t.x, t.y), over = start ? d : d - length;
                const Point e = start ? c.p0 : c.p1;
                *angle = std::atan2(t.y, t.x);
                *p = norm > 0 ? Point{e.x + t.x / norm * over, e.y + t.y / norm * over} : e;
                return;
            }
            const size_t i = static_cast<size_t>(std::lower_bound(lengths_.begin(), lengths_.end(), d) - lengths_.begin());
            const size_t k = std::min(i, lengths_.size() - 1);
            const float before = k == 0 ? 0 : lengths_[k - 1];
            const float span = lengths_[k] - before;
            const float step = (static_cast<float>(k % kSteps) + (span > 0 ? (d - before) / span : 0)) / kSteps;
            Place(curves_[k / kSteps], step, p, angle);
            return;
        }
        const float share = length > 0 ? std::clamp(d / length, 0.0f, 1.0f) : 0;
        const float along = share * static_cast<float>(curves_.size());
        const size_t c = std::min(static_cast<size_t>(along), curves_.size() - 1);
        Place(curves_[c], along - static_cast<float>(c), p, angle);
    }

private:
    static void Place(const Curve& c, float t, Point* p, float* angle) {
        *p = c.At(t);
        const Point d = c.Tangent(t);
        *angle = std::atan2(d.y, d.x);
    }

    std::vector<Curve> curves_;
    std::vector<float> lengths_;
};

float WrapRadians(float a) {
    a = std::fmod(a, 2 * kPi);
    if (a > kPi) a -= 2 * kPi;
    if (a < -kPi) a += 2 * kPi;
    return a;
}

}  // namespace

void SkPath_Apply(SkSkeleton* skeleton, const SkPathConstraint& constraint) {
    const SkPathConstraintData& data = *constraint.data;
    const SkSlot& slot = skeleton->slots[static_cast<size_t>(data.target)];
    const SkAttachment* path = slot.attachment;
    if (path == nullptr || path->type != SK_ATTACHMENT_PATH || data.bones.empty()) return;
    if (constraint.mixRotate == 0 && constraint.mixX == 0 && constraint.mixY == 0) return;
    std::vector<float> world(static_cast<size_t>(path->worldVerticesLength));
    SkVertices_ComputeWorldVertices(*path, *skeleton, slot, world.data());
    const MeasuredPath measured(world, path->closed);
    if (measured.Empty()) return;
    const float length = measured.Length();
    // Where each bone starts along the path, and where the chain goes after the last one.
    const size_t n = data.bones.size();
    std::vector<float> starts(n + 1);
    float bonesLength = 0;
    for (int32_t b : data.bones) bonesLength += skeleton->bones[static_cast<size_t>(b)].data->length;
    float d = data.positionMode == SK_POSITION_PERCENT ? constraint.position * length : constraint.position;
    for (size_t i = 0; i <= n; ++i) {
        starts[i] = d;
        if (i == n) break;
        const SkBone& bone = skeleton->bones[static_cast<size_t>(data.bones[i])];
        const float boneLength = bone.data->length * bone.WorldScaleX();
        switch (data.spacingMode) {
            case SK_SPACING_FIXED:
                d += constraint.spacing;
                break;
            case SK_SPACING_PERCENT:
                d += constraint.spacing * length;
                break;
            case SK_SPACING_PROPORTIONAL:
                d += bonesLength > 0 ? constraint.spacing * length * bone.data->length / bonesLength : 0;
                break;
            default:
                d += boneLength + constraint.spacing;
                break;
        }
    }
    const auto wrap = [&](float v) {
        if (!path->closed || length <= 0) return v;
        const float r = std::fmod(v, length);
        return r < 0 ? r + length : r;
    };
    const float offset = data.offsetRotation * kDegRad;
    for (size_t i = 0; i < n; ++i) {
        SkBone& bone = skeleton->bones[static_cast<size_t>(data.bones[i])];
        Point at, next;
        float tangent = 0, nextTangent = 0;
        measured.Locate(wrap(starts[i]), path->constantSpeed, &at, &tangent);
        measured.Locate(wrap(starts[i + 1]), path->constantSpeed, &next, &nextTangent);
        bone.worldX += (at.x - bone.worldX) * constraint.mixX;
        bone.worldY += (at.y - bone.worldY) * constraint.mixY;
        if (constraint.mixRotate != 0) {
            const float dx = next.x - at.x, dy = next.y - at.y;
            const bool chain = data.rotateMode != SK_ROTATE_TANGENT && (dx != 0 || dy != 0);
            const float target = (chain ? std::atan2(dy, dx) : tangent) + offset;
            if (data.rotateMode == SK_ROTATE_CHAIN_SCALE) {
                const float current = bone.data->length * bone.WorldScaleX();
                if (current > 0.0001f) {
                    const float k = 1 + (std::hypot(dx, dy) / current - 1) * constraint.mixRotate;
                    bone.a *= k, bone.c *= k;
                }
            }
            const float r = WrapRadians(target - std::atan2(bone.c, bone.a)) * constraint.mixRotate;
            const float cs = std::cos(r), sn = std::sin(r);
            const float a = bone.a, b = bone.b, c = bone.c, dd = bone.d;
            bone.a = cs * a - sn * c, bone.b = cs * b - sn * dd;
            bone.c = sn * a + cs * c, bone.d = sn * b + cs * dd;
        }
        skeleton->UpdateAppliedTransform(bone);
    }
}
