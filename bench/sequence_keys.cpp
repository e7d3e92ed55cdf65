// Keyframe search and curve evaluation, the two questions a playing sequence asks every step:
// - the key at a position and the keys crossed by a head move, over a store of 10,000 keys;
// - evaluating a bezier channel of 16 iterations (its samples cached) at positions across it,
//   and resampling it after a point changed.
#include <benchmark/benchmark.h>

#include "timeline/anim_curve.h"
#include "timeline/keyframe_store.h"

namespace {

constexpr int32_t kKeys = 10000;

// A store of kKeys keys, one every 2 frames, each 1 frame long. Kept for the process (the
// collector is never run here).
CKeyFrameStore<CGraphicTrackKey>* BigStore() {
    static CKeyFrameStore<CGraphicTrackKey>* store = [] {
        auto* s = new CKeyFrameStore<CGraphicTrackKey>();
        for (int32_t i = 0; i < kKeys; ++i)
            s->AddKeyframe(static_cast<float>(2 * i), 1.0f, false, false, KeyChannelMap<CGraphicTrackKey>{});
        return s;
    }();
    return store;
}

void BM_FindKeyAt(benchmark::State& state) {
    const CKeyFrameStore<CGraphicTrackKey>* store = BigStore();
    const float length = 2.0f * kKeys;
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->FindKeyAt(t, length));
        t += 7.3f;
        if (t >= length) t -= length;
    }
}
BENCHMARK(BM_FindKeyAt);

void BM_FindKeysInRangeLooping(benchmark::State& state) {
    const CKeyFrameStore<CGraphicTrackKey>* store = BigStore();
    const float length = 2.0f * kKeys;
    float head = 0.0f;
    KeyRuns runs;
    for (auto _ : state) {
        float next = head + 3.5f;
        const bool wrapped = next >= length;
        if (wrapped) next -= length;
        benchmark::DoNotOptimize(
            store->FindKeysInRange(1, 1.0f, length, head, next, 1.0f, &runs, false, wrapped));
        head = next;
    }
}
BENCHMARK(BM_FindKeysInRangeLooping);

// A bezier channel of 16 iterations through points 0, 0.25 ... 1.
CAnimCurveChannel* BezierChannel(int points) {
    auto* channel = new CAnimCurveChannel();
    channel->type = ANIMCURVE_BEZIER;
    channel->iterations = 16;
    for (int i = 0; i < points; ++i) {
        auto* p = new CCurvePoint();
        p->posx = static_cast<float>(i) / static_cast<float>(points - 1);
        p->value = static_cast<float>(i % 2);
        p->handleOutX = 0.05f;
        p->handleInX = -0.05f;
        channel->AppendPoint(p);
    }
    return channel;
}

void BM_EvaluateBezier16(benchmark::State& state) {
    CAnimCurveChannel* channel = BezierChannel(static_cast<int>(state.range(0)));
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(channel->Evaluate(x));
        x += 0.0137f;
        if (x > 1.0f) x -= 1.0f;
    }
}
BENCHMARK(BM_EvaluateBezier16)->Arg(5)->Arg(64);

void BM_ResampleBezier16(benchmark::State& state) {
    CAnimCurveChannel* channel = BezierChannel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        channel->points[0]->MarkChanged();
        benchmark::DoNotOptimize(channel->Evaluate(0.5f));
    }
}
BENCHMARK(BM_ResampleBezier16)->Arg(5)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
