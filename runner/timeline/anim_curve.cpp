/*
 * Turns a position into a value by way of a cached polyline. CAnimCurveChannel::Evaluate asks
 * NeedsResample whether the cache is stale, has Resample rebuild it with the sampler for the
 * channel's type, then bisects it and interpolates between two samples. Change stamps tie the
 * objects together: a point's newer stamp makes its channel rebuild, and a channel's newer stamp
 * raises that of its curve. Curves and channels hold their children by raw pointer, so each store
 * is followed by a write barrier and Mark passes the children to the collector.
 */
#include "timeline/anim_curve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "code/console.h"
#include "code/gc.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/anim_curve_properties.h"

// ---- Points -------------------------------------------------------------------------------

CCurvePoint::CCurvePoint() {
    objectKind = OBJECT_KIND_CURVE_POINT;
    CurvePointProperties_Setup(this);
}

// ---- Channels -----------------------------------------------------------------------------

CAnimCurveChannel::CAnimCurveChannel() {
    objectKind = OBJECT_KIND_ANIM_CURVE_CHANNEL;
    AnimCurveChannelProperties_Setup(this);
}

// While a channel is still being filled it has no samples, so its first Evaluate builds them from
// all points appended by then.
void CAnimCurveChannel::AppendPoint(CCurvePoint* point) {
    points.push_back(point);
    GC_WriteBarrier(this, point);
}

void CAnimCurveChannel::SetPoints(std::vector<CCurvePoint*> newPoints) {
    points = std::move(newPoints);
    for (CCurvePoint* point : points) GC_WriteBarrier(this, point);
    // The new points may carry stamps older than the channel's, which a stamp comparison would not
    // notice. Empty samples force the rebuild.
    samples.clear();
    MarkChanged();
}

bool CAnimCurveChannel::NeedsResample() {
    if (samples.empty()) return true;
    const int32_t counter = SequenceChange_Counter();
    // The counter has not moved since the last scan, so no point can have been marked since. With
    // refreshStamp 40 and counter 40 the points are skipped; at 41 they are scanned once.
    if (refreshStamp >= counter) return false;
    bool changed = false;
    for (CCurvePoint* point : points) {
        if (point->ChangedSince(changeStamp)) {
            changed = true;
            break;
        }
    }
    // Recorded even when a change was found, so a second call at the same counter value returns
    // false. A caller that gets true has to resample then.
    refreshStamp = counter;
    return changed;
}

CurveSample& CAnimCurveChannel::AddSample() {
    samples.push_back(CurveSample{});
    return samples.back();
}

void CAnimCurveChannel::Resample() {
    samples.clear();
    if (type == ANIMCURVE_CATMULL_ROM) {
        SampleCatmullRom();
    } else if (type == ANIMCURVE_BEZIER) {
        SampleBezier();
    } else {
        for (const CCurvePoint* p : points) AddSample() = CurveSample{p->posx, p->value};
    }
    // Taking the newest stamp of all points keeps those just sampled from counting as changed
    // again; max never lets the channel's own stamp fall.
    for (const CCurvePoint* p : points) changeStamp = std::max(changeStamp, p->changeStamp);
}

void CAnimCurveChannel::RefreshChangeStamp() {
    for (CCurvePoint* point : points) {
        // One newer point is enough, because Resample reads them all and raises the stamp to the
        // newest.
        if (point->ChangedSince(changeStamp)) {
            Resample();
            return;
        }
    }
}

// When the base call returns false, the points are not visited.
bool CAnimCurveChannel::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    for (CCurvePoint* point : points) GC_MarkObject(point, false);
    return true;
}

// One coordinate of the cubic through p, c1, c2, q at t, summed left to right in floats.
static float BezierAt(float p, float c1, float c2, float q, float t) {
    // The weights are u3, 3*u2*t, 3*u*t2 and t3, which add up to 1. At t = 0 the result is p; at t
    // = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8. Regrouping the sum can change the last bits of
    // the result.
    const float u = 1.0f - t;
    const float u2 = u * u, u3 = u2 * u;
    const float t2 = t * t, t3 = t2 * t;
    return (((3.0f * c1) * u2) * t + u3 * p) + ((3.0f * c2) * u) * t2 + t3 * q;
}

void CAnimCurveChannel::SampleBezier() {
    if (points.size() < 2) {
        DebugConsole_Printf("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
        return;
    }
    // Widened to 64 bits before doubling, so a large iteration count cannot overflow. The default
    // of 16 gives 32 steps per segment.
    const int64_t steps = iterations > 0 ? 2 * int64_t{iterations} : 0;
    const float h = 1.0f / static_cast<float>(steps);
    for (size_t s = 0; s + 1 < points.size(); ++s) {
        const CCurvePoint& p = *points[s];
        const CCurvePoint& q = *points[s + 1];
        // Handles are offsets from their own point, so adding them gives the absolute control
        // points.
        const float c1x = p.posx + p.handleOutX, c1y = p.value + p.handleOutY;
        const float c2x = q.posx + q.handleInX, c2y = q.value + q.handleInY;
        // t stops one step short of 1, because that place is the start of the next segment; the
        // last point is added after the loops. Three points at 16 iterations make 2 * 32 + 1 = 65
        // samples.
        for (int64_t j = 0; j < steps; ++j) {
            const float t = static_cast<float>(j) * h;
            AddSample() =
                CurveSample{BezierAt(p.posx, c1x, c2x, q.posx, t), BezierAt(p.value, c1y, c2y, q.value, t)};
        }
    }
    AddSample() = CurveSample{points.back()->posx, points.back()->value};
}

namespace {

// A point of the catmull-rom scratch list: the position and the value scaled into [0, 1].
struct ScaledPair {
    float x = 0.0f;
    float y = 0.0f;
};

// The process-wide scratch list, grown as needed and kept between calls.
std::vector<ScaledPair>& CatmullScratch() {
    static std::vector<ScaledPair> scratch;
    return scratch;
}

// The centripetal knot step between two pairs: the fourth root of the squared distance,
// with a zero distance replaced so that no segment degenerates.
double KnotStep(const ScaledPair& a, const ScaledPair& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    double d2 = static_cast<double>(dx * dx + dy * dy);
    // 0.0001 gives a step of 0.1, so the knot differences that SampleCatmullRom divides by are not
    // zero.
    if (d2 == 0.0) d2 = 0.0001;
    return std::pow(std::sqrt(d2), 0.5);
}

// wa x a + wb x b per coordinate in doubles, rounded to floats.
ScaledPair Blend(double wa, const ScaledPair& a, double wb, const ScaledPair& b) {
    return ScaledPair{static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y)};
}

}  // namespace

void CAnimCurveChannel::SampleCatmullRom() {
    const size_t n = points.size();
    if (n < 2) {
        DebugConsole_Printf(
            "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
        return;
    }
    float lo = FLT_MAX, hi = FLT_MIN;
    for (const CCurvePoint* p : points) {
        lo = std::min(lo, p->value);
        hi = std::max(hi, p->value);
    }
    float span = hi - lo;
    // A span below 1 is raised to 1, which also avoids dividing by zero for a flat curve. Values
    // 10 and 30 give span 20 and scale to 0 and 1, while 0.2 and 0.6 are only shifted, to 0 and
    // 0.4. Without scaling, large values would outweigh the positions in KnotStep's distance.
    if (!(span > 1.0f)) span = 1.0f;
    const float k = 1.0f / span;
    std::vector<ScaledPair>& q = CatmullScratch();
    // The list may be longer than needed after an earlier, larger channel; only the first n + 2
    // entries are written and read here.
    if (q.size() < n + 2) q.resize(n + 2);
    for (size_t i = 0; i < n; ++i) q[i + 1] = ScaledPair{points[i]->posx, (points[i]->value - lo) * k};
    // Doubling the end points gives the first and last segments the four pairs they need.
    q[0] = q[1];
    q[n + 1] = q[n];
    for (size_t s = 0; s + 1 < n; ++s) {
        const ScaledPair &q0 = q[s], &q1 = q[s + 1], &q2 = q[s + 2], &q3 = q[s + 3];
        const double t1 = KnotStep(q0, q1);
        const double t2 = t1 + KnotStep(q1, q2);
        const double t3 = t2 + KnotStep(q2, q3);
        float previous = q1.x;
        for (int32_t j = 0; j < iterations; ++j) {
            // t runs from knot t1 up to, but not including, t2, with q0 at knot 0. Three rounds of
            // blending neighbours follow; at t = t1 they all reduce to q1, so each segment starts
            // on its control point.
            const double t = j * ((t2 - t1) / iterations) + t1;
            const ScaledPair a1 = Blend((t1 - t) / t1, q0, t / t1, q1);
            const ScaledPair a2 = Blend((t2 - t) / (t2 - t1), q1, (t - t1) / (t2 - t1), q2);
            const ScaledPair a3 = Blend((t3 - t) / (t3 - t2), q2, (t - t2) / (t3 - t2), q3);
            const ScaledPair b1 = Blend((t2 - t) / t2, a1, t / t2, a2);
            const ScaledPair b2 = Blend((t3 - t) / (t3 - t1), a2, (t - t1) / (t3 - t1), a3);
            const ScaledPair c = Blend((t2 - t) / (t2 - t1), b1, (t - t1) / (t2 - t1), b2);
            // x may neither fall behind the previous sample nor pass the segment's end, since
            // Evaluate's bisection relies on ascending x.
            float x = std::max(c.x, previous);
            x = std::min(x, q2.x);
            previous = x;
            // Only the value was scaled, so only the value is scaled back.
            AddSample() = CurveSample{x, c.y * span + lo};
        }
    }
    AddSample() = CurveSample{points.back()->posx, points.back()->value};
}

float CAnimCurveChannel::Evaluate(float position) {
    if (NeedsResample()) {
        Resample();
        // The samples are newer than every point. The stamp is taken from the counter (which
        // advances), so a point marked changed later gets a greater stamp and is seen.
        MarkChanged();
    }
    if (samples.empty()) return 0.0f;
    if (samples.size() == 1) return samples[0].y;
    const float x = std::clamp(position, 0.0f, 1.0f);
    size_t lo = 0, hi = samples.size() - 1, mid = hi / 2;
    // Ends when lo and hi are neighbours, so mid + 1 is a valid index. With samples at 0, 0.25,
    // 0.5, 0.75 and 1 and x = 0.6, mid goes 2, 3, 2 and picks the segment from 0.5 to 0.75.
    while (mid != lo) {
        if (samples[mid].x <= x) {
            lo = mid;
        } else {
            hi = mid;
        }
        mid = (lo + hi) / 2;
    }
    const CurveSample& a = samples[mid];
    const CurveSample& b = samples[mid + 1];
    // Two samples at the same x would otherwise divide by zero.
    if (a.x == b.x) return a.y;
    return (x - a.x) / (b.x - a.x) * (b.y - a.y) + a.y;
}

// ---- Curves -------------------------------------------------------------------------------

CAnimCurve::CAnimCurve() {
    objectKind = OBJECT_KIND_ANIM_CURVE;
    AnimCurveProperties_Setup(this);
}

void CAnimCurve::AppendChannel(CAnimCurveChannel* channel) {
    channels.push_back(channel);
    GC_WriteBarrier(this, channel);
}

bool CAnimCurve::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    for (CAnimCurveChannel* channel : channels) GC_MarkObject(channel, false);
    return true;
}

void CAnimCurve::Free(bool keepMap) {
    // The curve table must not keep a pointer to a curve that is being released.
    AnimCurveManager::RemoveCurve(this);
    CSequenceBaseClass::Free(keepMap);
}

void CAnimCurve::ClearWeakRefs() {
    AnimCurveManager::RemoveCurve(this);
    QBObjectBase::ClearWeakRefs();
}

void CAnimCurve::RefreshChangeStamp() {
    // Every channel is compared with the stamp held on entry, while changeStamp rises: from 10,
    // channels at 12 and 11 both pass and the result is 12.
    const int32_t stamp = changeStamp;
    for (CAnimCurveChannel* channel : channels)
        if (channel->ChangedSince(stamp)) changeStamp = std::max(changeStamp, channel->changeStamp);
}
