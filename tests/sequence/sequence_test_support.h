// Shared pieces of the sequence tests: a fixture that leaves the collector, the curve table
// and the sequence table as it found them, and small makers of curves and keyframes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "../fuzz_replay.h"
#include "code/gc_roots.h"
#include "code/gc_test_support.h"
#include "code/weak_ref.h"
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

// A weak reference kept as a root while the watch lives, so a test sees whether its target
// was freed.
class Watch {
public:
    explicit Watch(QBObjectBase* target) : ref_(WeakRef_Create(target)) { GCRoots_Register(ref_); }
    ~Watch() { GCRoots_Unregister(ref_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    bool Alive() const { return ref_->GetTarget() != nullptr; }

private:
    CWeakRef* ref_;
};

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
