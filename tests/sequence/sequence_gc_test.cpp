// The collector's rules for sequences and curves: what the tables hold stays alive with
// everything under it; what leaves them is freed once nothing refers to it, and a freed
// track leaves the track map and takes its own curves out of the curve table.
#include <gtest/gtest.h>

#include "sequence/sequence_test_support.h"
#include "timeline/sequence.h"
#include "timeline/sequence_track.h"

namespace sequence_gc_test {

namespace {

using seqtest::CollectTwice;
using seqtest::Watch;

class SequenceGcTest : public seqtest::SequenceTest {};

TEST_F(SequenceGcTest, CurveLivesInTheTableAndIsFreedOnceRemoved) {
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    curve->AppendChannel(seqtest::Channel(ANIMCURVE_LINEAR, 16, {{0.0f, 1.0f}}));
    Watch curveWatch(curve);
    Watch channelWatch(curve->channels[0]);
    Watch pointWatch(curve->channels[0]->points[0]);
    CollectTwice();
    ASSERT_TRUE(curveWatch.Alive());
    EXPECT_TRUE(pointWatch.Alive());
    AnimCurveManager::RemoveCurve(curve);
    CollectTwice();
    EXPECT_FALSE(curveWatch.Alive());
    EXPECT_FALSE(channelWatch.Alive());
    EXPECT_FALSE(pointWatch.Alive());
}

// A sequence with a graphic track holding a keyframe, a child real track with an own curve
// and a key with an embedded curve, and a message keyframe.
struct Built {
    CSequence* sequence;
    CSequenceGraphicTrack* graphic;
    CSequenceRealTrack* real;
    CAnimCurve* ownCurve;
    CAnimCurve* embedded;
    CRealTrackKey* realKey;
    CMessageEventKey* message;
};

Built BuildSequence() {
    Built b{};
    b.sequence = new CSequence();
    b.graphic = static_cast<CSequenceGraphicTrack*>(SequenceTrack_Create(TRACK_GRAPHIC));
    b.sequence->AppendTrack(b.graphic);
    seqtest::AddEmptyKey(*b.graphic->keyframeStore, 0.0f, 1.0f);
    b.real = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
    b.graphic->AppendChild(b.real);
    b.ownCurve = AnimCurveManager::CreateCurve();
    b.real->AppendOwnCurve(b.ownCurve);
    b.realKey = new CRealTrackKey();
    b.embedded = new CAnimCurve();
    b.realKey->SetEmbeddedCurve(b.embedded);
    KeyChannelMap<CRealTrackKey> channels;
    channels.Insert(0, b.realKey);
    b.real->keyframeStore->AddKeyframe(2.0f, 1.0f, false, false, std::move(channels));
    b.message = new CMessageEventKey();
    KeyChannelMap<CMessageEventKey> messages;
    messages.Insert(0, b.message);
    b.sequence->messageEventKeyframes->AddKeyframe(1.0f, 0.0f, false, false, std::move(messages));
    return b;
}

TEST_F(SequenceGcTest, SequenceInTheTableKeepsEverythingUnderItAlive) {
    Built b = BuildSequence();
    Sequence_AddToTable(b.sequence);
    const int32_t realId = b.real->id;
    Watch watches[] = {Watch(b.sequence), Watch(b.graphic), Watch(b.graphic->keyframeStore),
                       Watch(b.real),     Watch(b.realKey), Watch(b.embedded),
                       Watch(b.message),  Watch(b.ownCurve)};
    CollectTwice();
    for (const Watch& w : watches) EXPECT_TRUE(w.Alive());
    EXPECT_EQ(SequenceTrack_Find(realId), b.real);

    // Out of the table, the whole tree goes; the freed track leaves the track map and takes
    // its own curve out of the curve table.
    Sequence_RemoveFromTable(b.sequence);
    CollectTwice();
    CollectTwice();
    for (const Watch& w : watches) EXPECT_FALSE(w.Alive());
    EXPECT_EQ(SequenceTrack_Find(realId), nullptr);
    EXPECT_EQ(AnimCurveManager::Count(), 0);
}

TEST_F(SequenceGcTest, SequenceLivesWhileInTheTableAndAnUnheldInstanceDoesNot) {
    auto* nested = new CSequence();
    const int32_t slot = Sequence_AddToTable(nested);
    auto* instance = new CSequenceInstance();
    instance->sequence = slot;
    Watch nestedWatch(nested);
    Watch instanceWatch(instance);
    CollectTwice();
    EXPECT_TRUE(nestedWatch.Alive());
    EXPECT_FALSE(instanceWatch.Alive());  // nothing holds the instance
    Sequence_RemoveFromTable(nested);
    CollectTwice();
    EXPECT_FALSE(nestedWatch.Alive());
}

TEST_F(SequenceGcTest, LinkedTracksLiveAsLongAsTheTrackLinkingToThem) {
    // c -> b -> a, where only c is held by a sequence: the link cache must never point at a
    // freed track.
    auto* s = new CSequence();
    Sequence_AddToTable(s);
    CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_GRAPHIC);
    CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_GRAPHIC);
    CSequenceBaseTrack* c = SequenceTrack_Create(TRACK_GRAPHIC);
    b->AddTag(std::make_unique<TagLink>(a->id));
    c->AddTag(std::make_unique<TagLink>(b->id));
    s->AppendTrack(c);
    ASSERT_EQ(Track_GetLinked(c), a);
    Watch watchA(a), watchB(b), storeA(a->KeyframeStore());
    CollectTwice();
    EXPECT_TRUE(watchA.Alive());
    EXPECT_TRUE(watchB.Alive());
    EXPECT_TRUE(storeA.Alive());
    EXPECT_EQ(Track_GetLinked(c), a);
    Sequence_RemoveFromTable(s);
    CollectTwice();
    EXPECT_FALSE(watchA.Alive());
    EXPECT_FALSE(watchB.Alive());
}

}  // namespace

}  // namespace sequence_gc_test
