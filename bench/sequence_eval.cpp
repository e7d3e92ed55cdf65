// Sequence evaluation against a plain C++ loop: one instance with 64 graphic tracks of 4
// parameter tracks of 100 keys each, evaluated with the head moving, paused, or with one
// curve point changed every step (its table rebuilt); 200 elements of 8 tracks; and the same
// interpolation done from plain arrays. Allocations per step are counted in the steady
// state (operator new is replaced here).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "code/gc.h"
#include "graphics_api/matrix.h"
#include "timeline/anim_curve.h"
#include "timeline/eval_node.h"
#include "timeline/parameter_track.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_stack.h"
#include "timeline/sequence_transform.h"
#include "timeline/track_eval.h"

namespace {
std::atomic<int64_t> g_allocations{0};
}  // namespace

// The replaced operators pair malloc with free; the compiler cannot see that across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int32_t kKeys = 100;
constexpr float kLength = 1000.0f;
const int32_t kKinds[4] = {PARAM_POSITION, PARAM_ROTATION, PARAM_SCALE, PARAM_IMAGE_INDEX};

// A parameter track of kind with kKeys keys (two channels for the pair kinds).
CSequenceRealTrack* ParamTrack(int32_t kind, int32_t seed) {
    auto* t = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
    t->subType = kind;
    t->interpolation = 1;
    const int32_t channels = kind == PARAM_POSITION || kind == PARAM_SCALE ? 2 : 1;
    for (int32_t k = 0; k < kKeys; ++k) {
        KeyChannelMap<CRealTrackKey> map;
        for (int32_t c = 0; c < channels; ++c) {
            auto* d = new CRealTrackKey();
            d->value = static_cast<float>((seed * 31 + k * 7 + c * 3) % 97);
            map.Insert(c, d);
        }
        t->keyframeStore->AddKeyframe(static_cast<float>(k) * kLength / kKeys, 1, false, false, std::move(map));
    }
    return t;
}

CSequence* MakeSequence(int32_t graphicTracks, int32_t paramsPerTrack) {
    auto* s = new CSequence();
    s->length = kLength;
    s->loopmode = 1;
    s->playbackSpeedType = 1;
    for (int32_t g = 0; g < graphicTracks; ++g) {
        CSequenceBaseTrack* graphic = SequenceTrack_Create(TRACK_GRAPHIC);
        for (int32_t p = 0; p < paramsPerTrack; ++p) graphic->AppendChild(ParamTrack(kKinds[p], g * 4 + p));
        s->AppendTrack(graphic);
    }
    Sequence_AddToTable(s);
    return s;
}

struct Player {
    CSequence* sequence;
    CSequenceInstance* instance;
    float head = 0.0f;

    explicit Player(CSequence* s) : sequence(s), instance(SequenceManager::CreateInstance()) {
        instance->sequence = s->id;
    }
    void Evaluate(float step) {
        const float previous = head;
        head = std::fmod(head + step, kLength);
        float m[16];
        Matrix_Identity(m);
        SequenceStack_Push(sequence);
        SequenceInstance_EvaluateTracks(TrackEvalContext{instance, nullptr, 60.0}, sequence, &instance->activeTracks,
                                        instance, m, nullptr, sequence->lastTrack, head, previous, 1.0f, false);
        SequenceStack_Pop();
    }
};

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    GC_SetAutomatic(false);
}

// Runs body per iteration and reports allocations per iteration after a warm-up.
template <class Body>
void Measure(benchmark::State& state, Body body) {
    for (int32_t i = 0; i < 50; ++i) body();  // nodes made and tables built
    const int64_t before = g_allocations.load();
    int64_t iterations = 0;
    for (auto _ : state) {
        body();
        ++iterations;
    }
    state.counters["allocs_per_step"] =
        iterations > 0 ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(iterations) : 0.0;
}

void BM_Sequence_64x4x100_MovingHead(benchmark::State& state) {
    Setup();
    Player player(MakeSequence(64, 4));
    Measure(state, [&] { player.Evaluate(0.37f); });
}
BENCHMARK(BM_Sequence_64x4x100_MovingHead);

void BM_Sequence_64x4x100_Paused(benchmark::State& state) {
    Setup();
    Player player(MakeSequence(64, 4));
    Measure(state, [&] { player.Evaluate(0.0f); });
}
BENCHMARK(BM_Sequence_64x4x100_Paused);

void BM_Sequence_64x4x100_CurvePointChangedEveryStep(benchmark::State& state) {
    Setup();
    CSequence* s = MakeSequence(64, 4);
    // Key 50 of the first track takes a two-point curve; one point moves every step.
    auto* first = static_cast<CSequenceRealTrack*>(s->lastTrack->lastChild);
    CRealTrackKey* data = first->keyframeStore->TypedKey(50)->channels.First();
    auto* curve = new CAnimCurve();
    auto* channel = new CAnimCurveChannel();
    auto* a = new CCurvePoint();
    auto* b = new CCurvePoint();
    b->posx = 1.0f;
    channel->AppendPoint(a);
    channel->AppendPoint(b);
    curve->AppendChannel(channel);
    data->SetEmbeddedCurve(curve);
    data->MarkChanged();
    Player player(s);
    Measure(state, [&] {
        b->value += 1.0f;
        b->MarkChanged();
        player.Evaluate(0.37f);
    });
}
BENCHMARK(BM_Sequence_64x4x100_CurvePointChangedEveryStep);

void BM_Sequence_200Elements_x8(benchmark::State& state) {
    Setup();
    CSequence* s = MakeSequence(8, 4);
    std::vector<Player> players;
    for (int32_t i = 0; i < 200; ++i) players.emplace_back(s);
    Measure(state, [&] {
        for (Player& p : players) p.Evaluate(0.37f);
    });
}
BENCHMARK(BM_Sequence_200Elements_x8);

// ---- The plain loop: the same 64 x 4 tracks as arrays of (time, value) ------------------

struct PlainChannel {
    std::vector<float> t, v;
    float At(float head) const {
        const int32_t n = static_cast<int32_t>(t.size());
        if (head <= t[0]) return v[0];
        if (head >= t[n - 1]) return v[n - 1];
        int32_t lo = 0, hi = n;
        while (hi - lo > 1) {
            const int32_t mid = (lo + hi) / 2;
            if (head >= t[mid])
                lo = mid;
            else
                hi = mid;
        }
        const float g = (head - t[lo]) / (t[lo + 1] - t[lo]);
        return (1 - g) * v[lo] + g * v[lo + 1];
    }
};

void BM_Plain_64x4x100(benchmark::State& state) {
    // Per graphic track: position x, y, rotation, scale x, y, image index; two points per
    // key, as the tables hold them.
    std::vector<PlainChannel> channels(64 * 6);
    for (size_t c = 0; c < channels.size(); ++c)
        for (int32_t k = 0; k < kKeys; ++k) {
            const float frame = static_cast<float>(k) * kLength / kKeys;
            const auto value = static_cast<float>((c * 31 + static_cast<size_t>(k) * 7) % 97);
            channels[c].t.push_back(frame);
            channels[c].v.push_back(value);
        }
    std::vector<float> matrices(64 * 16);
    float head = 0.0f;
    Measure(state, [&] {
        head = std::fmod(head + 0.37f, kLength);
        for (int32_t g = 0; g < 64; ++g) {
            const PlainChannel* c = &channels[static_cast<size_t>(g) * 6];
            float* m = &matrices[static_cast<size_t>(g) * 16];
            Sequence_BuildTransform(m, 0, 0, c[3].At(head), c[4].At(head), c[2].At(head), c[0].At(head),
                                    c[1].At(head));
            benchmark::DoNotOptimize(c[5].At(head));
        }
        benchmark::DoNotOptimize(matrices.data());
    });
}
BENCHMARK(BM_Plain_64x4x100);

}  // namespace

BENCHMARK_MAIN();
