// Animation curves: a curve maps a position between 0 and 1 to a value through named
// channels. A channel holds control points and an interpolation type (0 linear, 1
// catmull-rom, 2 bezier; any other type samples as linear) and caches a polyline of
// samples, rebuilt only when a point's change stamp is newer than the channel's or the
// polyline is empty. Evaluation bisects the polyline. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timeline/sequence_base.h"

// Channel interpolation types.
constexpr int32_t ANIMCURVE_LINEAR = 0;
constexpr int32_t ANIMCURVE_CATMULL_ROM = 1;
constexpr int32_t ANIMCURVE_BEZIER = 2;

// A control point (object kind 13): six floats, all 0 when made.
struct CCurvePoint : CSequenceBaseClass {
    float posx = 0.0f;  // position, normally in [0, 1]
    float value = 0.0f;
    float handleInX = 0.0f, handleInY = 0.0f;    // bezier handle towards the previous point
    float handleOutX = 0.0f, handleOutY = 0.0f;  // bezier handle towards the next point

    CCurvePoint();
};

// One (x, y) of a channel's polyline.
struct CurveSample {
    float x = 0.0f;
    float y = 0.0f;
};

// A named channel (object kind 12) of control points and its cached samples.
struct CAnimCurveChannel : CSequenceBaseClass {
    std::optional<std::string> name;
    int32_t type = ANIMCURVE_LINEAR;
    int32_t iterations = 16;  // samples per segment (catmull-rom), half of them (bezier)
    std::vector<CCurvePoint*> points;
    std::vector<CurveSample> samples;

    CAnimCurveChannel();

    // Appends a point (write barrier, this as holder); the samples are not touched.
    void AppendPoint(CCurvePoint* point);
    // Replaces the points; empties the samples and marks the channel changed.
    void SetPoints(std::vector<CCurvePoint*> newPoints);
    // True when the samples are empty or a point changed since the channel's stamp (the
    // points are asked at most once per counter value).
    bool NeedsResample();
    // Rebuilds the samples by type; the stamp becomes the newest of its own and its points'.
    void Resample();
    // Appends a (0, 0) sample and returns it.
    CurveSample& AddSample();
    // The value at position (clamped to [0, 1]), resampling first when needed. A channel
    // with one sample gives its value everywhere, one with none gives 0.
    float Evaluate(float position);

    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    void RefreshChangeStamp() override;

private:
    void SampleBezier();
    void SampleCatmullRom();
};

// A curve (object kind 11): its id in the curve table (-1 outside it), name and channels.
struct CAnimCurve : CSequenceBaseClass {
    int32_t id = -1;
    std::optional<std::string> name;
    std::vector<CAnimCurveChannel*> channels;
    bool fromDataFile = false;

    CAnimCurve();

    // Appends a channel (write barrier, this as holder).
    void AppendChannel(CAnimCurveChannel* channel);

    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    // Both release paths first take the curve out of the curve table.
    void Free(bool keepMap) override;
    void ClearWeakRefs() override;
    void RefreshChangeStamp() override;
};
