// Shared pieces of the sequence tests: a fixture that leaves the collector, the curve table
// and the sequence table as it found them, and small makers of curves and keyframes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "../fuzz_replay.h"
#include "code/gc_test_support.h"
#include "object/instance_test_support.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/keyframe_store.h"
#include "timeline/sequence.h"

namespace seqtest {

class SequenceTest : public gctest::GcTest {
protected:
    void SetUp() override {
        gctest::GcTest::SetUp();
        Sequence_ResetTable();
        AnimCurve_ResetTable();
    }
    void TearDown() override {
        Sequence_ResetTable();
        AnimCurve_ResetTable();
        gctest::GcTest::TearDown();
    }
};

using insttest::Watch;

// The path bits one seed of fuzz/corpus/<corpus> reaches.
template <class Run>
unsigned SeedReaches(const char* corpus, const char* seed, Run run) {
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / corpus / seed;
    const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(path);
    const uint8_t empty = 0;
    return run(bytes.empty() ? &empty : bytes.data(), bytes.size());
}

// Two complete collections of every generation, with the thread's work finished.
inline void CollectTwice() {
    gctest::CollectNow(4);
    gctest::CollectNow(4);
}

// A point at (posx, value) with no handles.
inline CCurvePoint* Point(float posx, float value) {
    auto* p = new CCurvePoint();
    p->posx = posx;
    p->value = value;
    return p;
}

// A channel of the type and iterations through the points.
inline CAnimCurveChannel* Channel(int32_t type, int32_t iterations,
                                  std::initializer_list<std::pair<float, float>> points) {
    auto* channel = new CAnimCurveChannel();
    channel->type = type;
    channel->iterations = iterations;
    for (const auto& [x, y] : points) channel->AppendPoint(Point(x, y));
    return channel;
}

// Adds a keyframe with no channels to a store.
template <class T>
bool AddEmptyKey(CKeyFrameStore<T>& store, float frame, float length, bool stretch = false) {
    return store.AddKeyframe(frame, length, stretch, false, KeyChannelMap<T>{});
}

}  // namespace seqtest
