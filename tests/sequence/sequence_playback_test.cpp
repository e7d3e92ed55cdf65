// Sequence playback in a room: the head advanced and wrapped by loop mode and speed,
// play-once finishing with its step methods stopping, instance tracks creating and handing
// back actors (and the override cases), messages broadcast with async_load, moments,
// sounds restarted at a loop, and a sequence nested twice keeping two sets of states.
#include <gtest/gtest.h>

#include "playback_support.h"
#include "run/step_events.h"
#include "sound/audio_properties.h"
#include "timeline/eval_node.h"
#include "timeline/sequence_setup.h"

namespace sequence_playback_test {

namespace {

using playtest::kActor;
using playtest::kListener;
using playtest::kOtherActor;
using playtest::TheLog;

TEST(SequenceWrapTest, LoopModesWrapClampAndReflect) {
    struct Case {
        int32_t loopMode;
        float head, direction;
        float expectedHead, expectedDirection;
        bool finished, wrapped;
    } cases[] = {
        {0, 10.5f, 1, 10, 1, true, true},     // play once forward ends exactly at length
        {0, -0.5f, -1, 0, -1, true, true},    // backward at 0
        {0, 10.5f, -1, 10, -1, false, false}, // clamped while moving the other way
        {0, 5, 1, 5, 1, false, false},
        {1, 10.25f, 1, 0.25f, 1, false, true},
        {1, -1, 1, 9, 1, false, true},
        {2, 10.5f, 1, 9.5f, -1, false, true},
        {2, -0.5f, -1, 0.5f, 1, false, true},
        {2, 25, 1, 5, 1, false, true},        // two reflections: forward again
        {7, 99, 1, 99, 1, false, false},      // unknown modes do not wrap
    };
    CSequence s;
    s.length = 10;
    for (const Case& c : cases) {
        s.loopmode = c.loopMode;
        float head = c.head, direction = c.direction;
        bool finished = true, wrapped = true;
        Sequence_WrapHead(&s, &head, &direction, &finished, &wrapped);
        SCOPED_TRACE(testing::Message() << "mode " << c.loopMode << " head " << c.head);
        EXPECT_FLOAT_EQ(head, c.expectedHead);
        EXPECT_EQ(direction, c.expectedDirection);
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(wrapped, c.wrapped);
    }
}

class SequencePlaybackTest : public playtest::PlaybackTest {};

TEST_F(SequencePlaybackTest, PerSecondSpeedAtGameSpeedSixtyIsHalfAFramePerStep) {
    CSequence* s = MakeSequence(100, 0, 30, 0);
    CLayerElement* e = Element(s);
    Steps(3);
    EXPECT_FLOAT_EQ(InstanceOf(e)->headPosition, 1.5f);
    InstanceOf(e)->speedScale = -1;  // headDirection +1: runs down to 0 and stays, unfinished
    Steps(10);
    EXPECT_EQ(InstanceOf(e)->headPosition, 0);
    EXPECT_FALSE(InstanceOf(e)->finished);
}

TEST_F(SequencePlaybackTest, PlayOnceFinishesAtLengthAndItsStepMethodStops) {
    CSequence* s = MakeSequence(10, 0);
    playtest::SetMethod(s, "event_step", playtest::SequenceStepMethod);
    playtest::SetMethod(s, "event_destroy", playtest::SequenceDestroyMethod);
    s->AppendTrack(InstanceTrack(kActor, 0, 10));
    CLayerElement* e = Element(s);
    Steps(9);
    CSequenceInstance* inst = InstanceOf(e);
    EXPECT_FALSE(inst->finished);
    ASSERT_EQ(InstancesOf(kActor).size(), 1u);
    CInstance* actor = InstancesOf(kActor)[0];
    EXPECT_NE(actor->instanceFlags & INSTANCE_FLAG_OWNED_B, 0u);  // in_sequence
    EXPECT_EQ(actor->owner, inst);
    Steps(1);
    EXPECT_TRUE(inst->finished);
    EXPECT_EQ(inst->headPosition, 10);
    // Handed back at the finish: no longer in the sequence.
    EXPECT_EQ(actor->instanceFlags & INSTANCE_FLAG_OWNED_B, 0u);
    EXPECT_EQ(actor->owner, nullptr);
    EXPECT_EQ(TheLog().sequenceSteps, 9);  // not in the step that finished it
    Steps(5);
    EXPECT_EQ(TheLog().sequenceSteps, 9);
    EXPECT_EQ(inst->headPosition, 10);
    // A head moved back by a script (a change flag) is evaluated and runs again.
    inst->headPosition = inst->lastHeadPosition = 4;
    e->changeFlags = SEQUENCE_ELEMENT_CHANGED_HEAD;
    Steps(1);
    EXPECT_FALSE(inst->finished);
    // Removing the element still runs the destroy method and destroys the actor it made.
    Layer_DeleteElement(room_.get(), e->id, false, false);
    EXPECT_EQ(TheLog().sequenceDestroys, 1);
    EXPECT_TRUE(InstancesOf(kActor).empty());
    EXPECT_EQ(TheLog().lines, (std::vector<std::string>{"create 0", "destroy 0"}));
    EXPECT_EQ(SequenceManager::InstanceCount(), 0);
}

TEST_F(SequencePlaybackTest, PausedInstanceIsEvaluatedOnceAtItsFirstUpdate) {
    CSequence* s = MakeSequence(10, 1);
    s->AppendTrack(SequenceTrack_Create(TRACK_GROUP));
    CLayerElement* e = Element(s);
    CSequenceInstance* inst = InstanceOf(e);
    SequenceInstance_Pause(inst);
    Steps(1);
    ASSERT_NE(inst->activeTracks, nullptr);
    EXPECT_TRUE(inst->started);
    EXPECT_EQ(inst->headPosition, 0);
    inst->activeTracks->lastEvalHead = 77;  // an evaluation would reset it to the head
    Steps(3);
    EXPECT_EQ(inst->activeTracks->lastEvalHead, 77);
    SequenceInstance_Play(inst);
    Steps(2);
    EXPECT_EQ(inst->headPosition, 2);
    EXPECT_EQ(inst->activeTracks->lastEvalHead, 2);
}

TEST_F(SequencePlaybackTest, MessagesBroadcastOncePerMessageWithTheirMap) {
    CSequence* s = MakeSequence(10, 1);
    AddMessages(s, 2, {"first", "second"});
    worldtest::MakeInstance(kListener);
    CLayerElement* e = Element(s);
    Steps(4);
    const std::string id = std::to_string(e->id);
    EXPECT_EQ(TheLog().lines, (std::vector<std::string>{"broadcast sequence event first " + id,
                                                        "broadcast sequence event second " + id}));
    EXPECT_EQ(AsyncEvent_GetAsyncLoad(), -1);
    // The key is crossed again after the loop.
    Steps(10);
    EXPECT_EQ(TheLog().lines.size(), 4u);
}

TEST_F(SequencePlaybackTest, MomentsCallTheirFunctionWithTheSequenceInstance) {
    CSequence* s = MakeSequence(10, 0);
    playtest::SetMethod(AddMoment(s, 3), "event", playtest::MomentFunction);
    AddMoment(s, 5);  // its event is not a function: ignored
    CLayerElement* e = Element(s);
    Steps(6);
    EXPECT_EQ(TheLog().momentSelves, std::vector<QBObjectBase*>{InstanceOf(e)});
}

TEST_F(SequencePlaybackTest, LoopRestartsTheSoundOfAKeyAtFrameZero) {
    const int32_t sound = sounds_.Add(0.25f, 48000 * 4);
    CSequence* s = MakeSequence(4, 1);
    s->AppendTrack(AudioTrack(sound, 0, 4));
    CLayerElement* e = Element(s);
    std::vector<int32_t> voices;
    for (int32_t step = 0; step < 10; ++step) {
        Steps(1);
        ASSERT_EQ(InstanceOf(e)->audioStates.Used(), 1);
        int32_t voice = -1;
        InstanceOf(e)->audioStates.ForEach([&](AudioStateMap::Entry& entry) { voice = entry.value.soundId; });
        ASSERT_GE(voice, 0);
        if (voices.empty() || voices.back() != voice) voices.push_back(voice);
        render_.push_back(Peak(480));
    }
    // Heads 1 2 3 0 1 2 3 0 1 2: a new voice at each wrap, the old one stopped.
    EXPECT_EQ(voices.size(), 3u);
    EXPECT_TRUE(Audio_IsPlaying(voices.back()));
    EXPECT_FALSE(Audio_IsPlaying(voices.front()));
    EXPECT_GT(render_.back(), 0.1f);  // the sound is heard on the device (panned to the centre)
    // Pausing pauses it, finishing stops it.
    SequenceInstance_Pause(InstanceOf(e));
    EXPECT_TRUE(Audio_IsPaused(voices.back()));
}

TEST_F(SequencePlaybackTest, SequenceNestedTwiceKeepsTwoStatesPerKey) {
    const int32_t sound = sounds_.Add(0.1f);
    CSequence* inner = MakeSequence(10, 0);
    inner->AppendTrack(AudioTrack(sound, 0, 10));
    inner->AppendTrack(InstanceTrack(kActor, 0, 10));
    CSequence* outer = MakeSequence(20, 0);
    outer->AppendTrack(NestedTrack(inner, 0, 10));
    outer->AppendTrack(NestedTrack(inner, 0, 10));
    CLayerElement* e = Element(outer);
    Steps(1);
    EXPECT_EQ(InstanceOf(e)->audioStates.Used(), 2);
    EXPECT_EQ(InstanceOf(e)->instanceStates.Used(), 2);
    EXPECT_EQ(InstancesOf(kActor).size(), 2u);
    EXPECT_EQ(Sequence_GetObjects(outer), std::vector<int32_t>{kActor});
    EXPECT_EQ(SequenceStack_Count(), 0);
}

RValue* SequenceAsyncMethod(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    TheLog().lines.push_back("sequence async " + std::to_string(static_cast<CSequenceInstance*>(self)->id));
    return result;
}

TEST_F(SequencePlaybackTest, AsyncSystemEventsReachRunningSequencesBeforeInstances) {
    worldtest::On(worldtest::MakeObject(3), 7, 75, playtest::kBroadcast);
    worldtest::Link();
    worldtest::MakeInstance(3);
    CSequence* s = MakeSequence(10, 1);
    playtest::SetMethod(s, "event_async_system", SequenceAsyncMethod);
    CLayerElement* running = Element(s);
    CLayerElement* paused = Element(s);
    Steps(1);
    SequenceInstance_Pause(InstanceOf(paused));
    TheLog().lines.clear();
    Event_PerformAsyncAll(75);
    EXPECT_EQ(TheLog().lines, (std::vector<std::string>{"sequence async " + std::to_string(InstanceOf(running)->id),
                                                        "broadcast   "}));
    TheLog().lines.clear();
    Event_PerformAsyncAll(62);  // sequences have no member for the other asynchronous events
    EXPECT_TRUE(TheLog().lines.empty());
}

class InstanceOverrideTest : public playtest::PlaybackTest {
protected:
    // The instance ids the states hold, and whether each was created by the sequence.
    std::vector<std::pair<int32_t, bool>> States(CSequenceInstance* inst) {
        std::vector<std::pair<int32_t, bool>> out;
        inst->instanceStates.ForEach(
            [&](InstanceStateMap::Entry& entry) { out.emplace_back(entry.value.instanceId, entry.value.created); });
        return out;
    }
    void Override(CSequenceInstance* inst, int32_t object, int32_t replacement) {
        CSequence* s = Sequence_Get(inst->sequence);
        SequenceStackScope scope(s);
        SequenceInstance_SetupInstances(inst, s->lastTrack, object, replacement, -1);
    }
};

TEST_F(InstanceOverrideTest, ReplacingEveryKeyByAnInstanceDestroysWhatTheSequenceMade) {
    CSequence* s = MakeSequence(10, 1);
    s->AppendTrack(InstanceTrack(kActor, 0, 10));
    CLayerElement* e = Element(s);
    Steps(1);
    ASSERT_EQ(InstancesOf(kActor).size(), 1u);
    CInstance* mine = worldtest::MakeInstance(kOtherActor);
    Override(InstanceOf(e), SEQUENCE_OVERRIDE_ALL, mine->id);
    EXPECT_TRUE(InstancesOf(kActor).empty());
    EXPECT_EQ(TheLog().lines, (std::vector<std::string>{"create 0", "destroy 0"}));
    EXPECT_EQ(States(InstanceOf(e)), (std::vector<std::pair<int32_t, bool>>{{mine->id, false}}));
    // The next step drives the handed instance; destroying the sequence keeps it alive.
    Steps(1);
    EXPECT_EQ(mine->owner, InstanceOf(e));
    Layer_DeleteElement(room_.get(), e->id, false, false);
    EXPECT_EQ(InstancesOf(kOtherActor).size(), 1u);
    EXPECT_EQ(mine->owner, nullptr);
}

TEST_F(InstanceOverrideTest, ReplacingAnObjectBeforeTheFirstUpdateCreatesTheReplacement) {
    CSequence* s = MakeSequence(10, 1);
    s->AppendTrack(InstanceTrack(kActor, 0, 10));
    s->AppendTrack(InstanceTrack(kActor, 0, 10));
    CLayerElement* e = Element(s);
    Override(InstanceOf(e), kActor, kOtherActor);
    EXPECT_TRUE(InstancesOf(kOtherActor).empty());  // made by the first update, not here
    Steps(1);
    EXPECT_TRUE(InstancesOf(kActor).empty());
    ASSERT_EQ(InstancesOf(kOtherActor).size(), 2u);
    EXPECT_EQ(InstancesOf(kOtherActor)[0]->layerId, layer_->id);
    // Replaced by nothing: the created ones go and no new ones come.
    Override(InstanceOf(e), kActor, -1);
    Steps(1);
    EXPECT_TRUE(InstancesOf(kOtherActor).empty());
    EXPECT_TRUE(InstancesOf(kActor).empty());
}

}  // namespace

}  // namespace sequence_playback_test
