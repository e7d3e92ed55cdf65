// Keyframe stores: ordered insertion, the key at a position, key lengths, the runs of keys a
// head move crosses in every loop mode, the frame of a sprite-frames store and the change
// stamps that flow up from key data and curves.
#include <gtest/gtest.h>

#include <vector>

#include "sequence/sequence_test_support.h"
#include "timeline/keyframe_store.h"

namespace keyframe_store_test {

namespace {

using seqtest::AddEmptyKey;

class KeyframeStoreTest : public seqtest::SequenceTest {
protected:
    void SetUp() override {
        seqtest::SequenceTest::SetUp();
        store = new CKeyFrameStore<CGraphicTrackKey>();
    }
    CKeyFrameStore<CGraphicTrackKey>* store = nullptr;

    // Keys at the frames, each of the length (stretched or not).
    void Keys(std::initializer_list<float> frames, float length, bool stretch = false) {
        for (float f : frames) ASSERT_TRUE(AddEmptyKey(*store, f, length, stretch));
    }
    // The frames of the keys of a run, walked from start to end inclusive.
    std::vector<float> Walk(int32_t start, int32_t end) const {
        std::vector<float> out;
        if (start < 0) return out;
        const int32_t step = end >= start ? 1 : -1;
        for (int32_t i = start;; i += step) {
            out.push_back(store->Key(i)->frame);
            if (i == end) break;
        }
        return out;
    }
};

TEST_F(KeyframeStoreTest, AddKeyframeKeepsFrameOrderRefusesEqualFramesAndDoublesCapacity) {
    std::vector<int32_t> capacities;
    std::vector<bool> results;
    for (float f : {10.0f, 5.0f, 20.0f, 5.0f}) {
        results.push_back(AddEmptyKey(*store, f, 1.0f));
        capacities.push_back(store->Capacity());
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4}));
    EXPECT_EQ(Walk(0, store->GetKeyCount() - 1), (std::vector<float>{5.0f, 10.0f, 20.0f}));
}

TEST_F(KeyframeStoreTest, AddKeyframeKeepsFlagsAndChannelData) {
    KeyChannelMap<CGraphicTrackKey> channels;
    auto* first = new CGraphicTrackKey();
    auto* replaced = new CGraphicTrackKey();
    auto* second = new CGraphicTrackKey();
    channels.Insert(0, replaced);
    channels.Insert(3, second);
    channels.Insert(0, first);
    ASSERT_TRUE(store->AddKeyframe(4.0f, 2.0f, true, true, std::move(channels)));
    const Keyframe<CGraphicTrackKey>* key = store->TypedKey(0);
    EXPECT_TRUE(key->stretch);
    EXPECT_TRUE(key->disabled);
    EXPECT_EQ(key->channels.Size(), 2u);
    EXPECT_EQ(key->channels.Find(0), first);
    EXPECT_EQ(key->channels.Find(3), second);
    EXPECT_EQ(key->objectKind, OBJECT_KIND_KEYFRAME);
    EXPECT_EQ(store->objectKind, OBJECT_KIND_KEYFRAME_STORE);
}

TEST_F(KeyframeStoreTest, FindKeyAtOverStretchedAndPlainKeys) {
    Keys({10.0f, 20.0f, 30.0f}, 0.0f, true);
    struct Case {
        float t;
        int32_t expected;
    } cases[] = {{35.0f, 2}, {25.0f, 1},  {5.0f, -1}, {10.0f, 0},
                 {18.5f, 0}, {19.0f, -1}, {98.5f, 2}, {99.0f, -1}};
    for (const Case& c : cases) EXPECT_EQ(store->FindKeyAt(c.t, 100.0f), c.expected) << c.t;
    EXPECT_EQ(CKeyFrameStore<CGraphicTrackKey>().FindKeyAt(1.0f, 100.0f), -1);
}

TEST_F(KeyframeStoreTest, FindKeyAtShowsTheLastKeyAtTheVeryEnd) {
    Keys({0.0f, 90.0f}, 10.0f);
    EXPECT_EQ(store->FindKeyAt(100.0f, 100.0f), 1);  // t = E = the end of its span
    EXPECT_EQ(store->FindKeyAt(100.0f, 120.0f), -1);
    EXPECT_EQ(store->FindKeyAt(95.0f, 100.0f), 1);
}

TEST_F(KeyframeStoreTest, GetKeyLength) {
    Keys({10.0f, 20.0f}, 3.0f, true);
    AddEmptyKey(*store, 40.0f, 3.0f, false);
    EXPECT_FLOAT_EQ(store->GetKeyLength(0, 100.0f), 9.0f);  // up to one before the next key
    EXPECT_FLOAT_EQ(store->GetKeyLength(1, 100.0f), 19.0f);
    EXPECT_FLOAT_EQ(store->GetKeyLength(2, 100.0f), 3.0f);
    EXPECT_FLOAT_EQ(store->GetKeyLength(3, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(store->GetKeyLength(-1, 100.0f), 0.0f);
}

// A head move and the frames of the keys each run visits, in playing order.
struct RangeCase {
    const char* what;
    int32_t loopMode;
    float invSpeed;
    float previous;
    float head;
    float direction;
    bool endInclusive;
    bool wrapped;
    std::vector<float> run0;
    std::vector<float> run1;
};

TEST_F(KeyframeStoreTest, FindKeysInRangeByLoopMode) {
    Keys({0.0f, 2.0f, 5.0f, 10.0f, 50.0f, 97.0f, 99.5f, 100.0f}, 0.0f);
    const RangeCase cases[] = {
        {"forward 5 -> 10 crosses the key at 5 only", 0, 1, 5, 10, 1, false, false, {5}, {}},
        {"forward 10 -> 15 crosses the key at 10", 0, 1, 10, 15, 1, false, false, {10}, {}},
        {"backward 10 -> 5 crosses the key at 10 only", 0, 1, 10, 5, -1, false, false, {10}, {}},
        {"a key at the length with endInclusive", 0, 1, 98, 100, 1, true, false, {99.5f, 100}, {}},
        {"a key at the length without endInclusive", 0, 1, 98, 100, 1, false, false, {99.5f}, {}},
        {"nothing crossed", 0, 1, 11, 40, 1, false, false, {}, {}},
        {"loop: 95 -> 3 wrapped (100 is 0)", 1, 1, 95, 3, 1, false, true, {97, 99.5f}, {0, 2}},
        {"loop: 95 -> 3 wrapped, end inclusive", 1, 1, 95, 3, 1, true, true, {97, 99.5f, 100}, {0, 2}},
        {"loop: forward without wrap", 1, 1, 3, 6, 1, false, false, {5}, {}},
        {"loop backward: 3 -> 98 wrapped", 1, 1, 3, 98, -1, false, true, {2}, {100, 99.5f}},
        {"ping-pong bounced at the end", 2, 0.5f, 99, 99, -1, false, false, {99.5f}, {100, 99.5f}},
        {"ping-pong forward by a step", 2, 0.5f, 40, 52, 1, false, false, {50}, {}},
        {"ping-pong bounced at 0 crosses 0 once", 2, 0.5f, 1, 1, 1, false, false, {}, {0}},
        {"unknown loop mode", 7, 1, 0, 100, 1, true, false, {}, {}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyRuns runs;
        const bool any = store->FindKeysInRange(c.loopMode, c.invSpeed, 100.0f, c.previous, c.head,
                                                c.direction, &runs, c.endInclusive, c.wrapped);
        EXPECT_EQ(Walk(runs.starts[0], runs.ends[0]), c.run0);
        EXPECT_EQ(Walk(runs.starts[1], runs.ends[1]), c.run1);
        EXPECT_EQ(any, !c.run0.empty() || !c.run1.empty());
    }
}

TEST_F(KeyframeStoreTest, EmptyStoreFindsNothing) {
    KeyRuns runs;
    EXPECT_FALSE(store->FindKeysInRange(0, 1.0f, 100.0f, 0.0f, 100.0f, 1.0f, &runs, true, false));
    EXPECT_EQ(runs.starts[0], -1);
    int32_t start = -7, end = -7;
    EXPECT_FALSE(store->ScanRange(0.0f, 10.0f, &start, &end, 1.0f, false, 100.0f));
}

TEST_F(KeyframeStoreTest, KeyStillPlayingAtTheRangeStartIsCrossed) {
    Keys({10.0f}, 35.0f);
    int32_t start = -1, end = -1;
    EXPECT_TRUE(store->ScanRange(40.0f, 45.0f, &start, &end, 1.0f, false, 100.0f));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    // One that ended before the range is not, stretched or not.
    EXPECT_FALSE(store->ScanRange(46.0f, 50.0f, &start, &end, 1.0f, false, 100.0f));
    auto* stretched = new CKeyFrameStore<CGraphicTrackKey>();
    AddEmptyKey(*stretched, 10.0f, 1.0f, true);
    EXPECT_FALSE(stretched->ScanRange(40.0f, 45.0f, &start, &end, 1.0f, false, 100.0f));
}

// A sprite-frames store with keys at the frames showing the images (-1: a key without data).
CKeyFrameStore<CSpriteFramesTrackKey>* FrameStore(std::initializer_list<std::pair<float, int32_t>> keys,
                                                  float length) {
    auto* frames = new CKeyFrameStore<CSpriteFramesTrackKey>();
    for (const auto& [frame, image] : keys) {
        KeyChannelMap<CSpriteFramesTrackKey> channels;
        if (image >= 0) {
            auto* data = new CSpriteFramesTrackKey();
            data->imageIndex = image;
            channels.Insert(0, data);
        }
        frames->AddKeyframe(frame, length, false, false, std::move(channels));
    }
    return frames;
}

TEST_F(KeyframeStoreTest, SpriteFramesInterpolateBetweenKeys) {
    const auto* both = FrameStore({{0.0f, 2}, {4.0f, 6}}, 4.0f);
    EXPECT_FLOAT_EQ(SpriteFramesStore_GetFrameAt(*both, 1.0f, 8.0f), 3.0f);
    EXPECT_FLOAT_EQ(SpriteFramesStore_GetFrameAt(*both, 6.0f, 8.0f), 6.5f);  // last key: its own length
    const auto* zero = FrameStore({{0.0f, 2}}, 0.0f);
    EXPECT_FLOAT_EQ(SpriteFramesStore_GetFrameAt(*zero, 0.0f, 0.0f), 2.0f);
    const auto* nextOnly = FrameStore({{0.0f, -1}, {4.0f, 6}}, 4.0f);
    EXPECT_FLOAT_EQ(SpriteFramesStore_GetFrameAt(*nextOnly, 1.0f, 8.0f), 6.0f);
    EXPECT_FLOAT_EQ(SpriteFramesStore_GetFrameAt(*nextOnly, 20.0f, 8.0f), -1.0f);
}

TEST_F(KeyframeStoreTest, StampsFlowUpFromKeyDataOncePerCounterValue) {
    KeyChannelMap<CGraphicTrackKey> channels;
    auto* data = new CGraphicTrackKey();
    channels.Insert(0, data);
    store->AddKeyframe(1.0f, 1.0f, false, false, std::move(channels));
    const int32_t seen = store->changeStamp;
    EXPECT_FALSE(store->ChangedSince(seen));
    data->MarkChanged();
    EXPECT_TRUE(store->ChangedSince(seen));
    EXPECT_EQ(store->changeStamp, data->changeStamp);
    EXPECT_EQ(store->refreshStamp, SequenceChange_Counter());
    // Asked again at the same counter value, the store does not walk its keys: a change
    // written behind the stamps' back stays unseen until the counter moves.
    data->changeStamp += 100;
    EXPECT_FALSE(store->ChangedSince(store->changeStamp));
}

TEST_F(KeyframeStoreTest, RealKeyframesFollowTheirDataAndTheirCurves) {
    auto* reals = new CKeyFrameStore<CRealTrackKey>();
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    auto* embedded = new CAnimCurve();
    auto* data = new CRealTrackKey();
    data->curve = curve->id;
    data->SetEmbeddedCurve(embedded);
    KeyChannelMap<CRealTrackKey> channels;
    channels.Insert(0, data);
    reals->AddKeyframe(0.0f, 1.0f, false, false, std::move(channels));
    Keyframe<CRealTrackKey>* key = reals->TypedKey(0);
    // Each of the three is seen: a changed value must rebuild the track's sample table.
    for (CSequenceBaseClass* changed : {static_cast<CSequenceBaseClass*>(data), static_cast<CSequenceBaseClass*>(curve),
                                        static_cast<CSequenceBaseClass*>(embedded)}) {
        const int32_t seen = key->changeStamp;
        EXPECT_FALSE(key->ChangedSince(seen));
        changed->MarkChanged();
        EXPECT_TRUE(key->ChangedSince(seen));
        EXPECT_EQ(key->changeStamp, changed->changeStamp);
    }
}

}  // namespace

namespace {

// A real store with one key whose data names curve (-1 none).
CKeyFrameStore<CRealTrackKey>* RealStore(int32_t curve, CRealTrackKey** dataOut = nullptr) {
    auto* reals = new CKeyFrameStore<CRealTrackKey>();
    auto* data = new CRealTrackKey();
    data->curve = curve;
    KeyChannelMap<CRealTrackKey> channels;
    channels.Insert(0, data);
    reals->AddKeyframe(0.0f, 1.0f, false, false, std::move(channels));
    if (dataOut != nullptr) *dataOut = data;
    return reals;
}

TEST_F(KeyframeStoreTest, CurveChangesReachOnlyStoresWhoseKeysFollowCurves) {
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    auto* channel = seqtest::Channel(ANIMCURVE_LINEAR, 16, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    curve->AppendChannel(channel);
    CCurvePoint* point = channel->points[1];
    CRealTrackKey* plainData = nullptr;
    CKeyFrameStore<CRealTrackKey>* follows = RealStore(curve->id);
    CKeyFrameStore<CRealTrackKey>* plain = RealStore(-1, &plainData);
    // A point, its channel and its curve: each reaches the store through the key.
    for (CSequenceBaseClass* changed : {static_cast<CSequenceBaseClass*>(point),
                                        static_cast<CSequenceBaseClass*>(channel),
                                        static_cast<CSequenceBaseClass*>(curve)}) {
        const int32_t seen = follows->changeStamp;
        EXPECT_FALSE(follows->ChangedSince(seen));
        EXPECT_FALSE(plain->ChangedSince(plain->changeStamp));
        changed->MarkChanged();
        EXPECT_TRUE(follows->ChangedSince(seen));
    }
    // The store of curve-free keys does not walk them for a curve change: a stamp written
    // behind its back stays unseen until a key changes somewhere.
    const int32_t seen = plain->changeStamp;
    plainData->changeStamp = SequenceChange_Counter() + 50;
    point->MarkChanged();
    EXPECT_FALSE(plain->ChangedSince(seen));
    RealStore(-1);  // a new store's keys are a key change
    EXPECT_TRUE(plain->ChangedSince(seen));
}

TEST_F(KeyframeStoreTest, KeysThatComeToFollowACurveAreWatchedFromThen) {
    CRealTrackKey* data = nullptr;
    CKeyFrameStore<CRealTrackKey>* reals = RealStore(-1, &data);
    int32_t seen = reals->changeStamp;
    EXPECT_FALSE(reals->ChangedSince(seen));
    // An embedded curve given to the key after it was stored is a change of the key.
    auto* embedded = new CAnimCurve();
    data->SetEmbeddedCurve(embedded);
    EXPECT_TRUE(reals->ChangedSince(seen));
    seen = reals->changeStamp;
    embedded->MarkChanged();
    EXPECT_TRUE(reals->ChangedSince(seen));

    // Keys replaced whole by one naming a table curve.
    CAnimCurve* named = AnimCurveManager::CreateCurve();
    CKeyFrameStore<CRealTrackKey>* other = RealStore(named->id);
    CKeyFrameStore<CRealTrackKey>* replaced = RealStore(-1);
    seen = replaced->changeStamp;
    EXPECT_FALSE(replaced->ChangedSince(seen));
    replaced->ReplaceKeys({other->Key(0)});
    EXPECT_TRUE(replaced->ChangedSince(seen));
    seen = replaced->changeStamp;
    named->MarkChanged();
    EXPECT_TRUE(replaced->ChangedSince(seen));
}

}  // namespace

}  // namespace keyframe_store_test
