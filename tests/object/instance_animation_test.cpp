// Image animation: image_index advancing under both timing models with a single wrap and
// Animation End per step, a frame count of 0 sending Animation End every step, and the
// playhead of sequence-made sprites (loop modes, a script-set image_index moving the head,
// crossed message keys queued only for ordinary moves).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "event_test_support.h"
#include "object/instance_animation.h"
#include "platform/time_source.h"

namespace instance_animation_test {

namespace {

using evtest::DispatchTest;
using evtest::g_Seen;

constexpr int32_t kAnimationEnd = OTHER_EVENT_ANIMATION_END;

bool g_Newer = false;
bool Newer() {
    return g_Newer;
}

class AnimationTest : public DispatchTest {
protected:
    void SetUp() override {
        DispatchTest::SetUp();
        g_Newer = false;
        InstanceEngineHooks hooks;
        hooks.newerTimingModel = Newer;
        Instance_SetEngineHooks(hooks);
        savedRate_ = GameTimeSource.rate;
        CObjectKW* object = evtest::MakeObject(0);
        evtest::On(object, EVENT_TYPE_OTHER, kAnimationEnd, evtest::kLog);
        evtest::Link();
        instance_ = evtest::MakeInstance(0);
    }
    void TearDown() override {
        TimeSource_SetRate(&GameTimeSource, savedRate_);
        Instance_SetSequenceAnimationHooks(SequenceAnimationHooks{});
        DispatchTest::TearDown();
    }

    // A sprite with frames frames, shown by the instance from image 0.
    CSprite* ShowSprite(int32_t frames) {
        CSprite* sprite = insttest::MakeSprite(4, 4, {0, 0, 3, 3}, 0, 0);
        sprite->frameCount = frames;
        instance_->spriteIndex = sprite->index;
        instance_->imageIndex = 0.0f;
        return sprite;
    }

    size_t EndsSeen() const { return g_Seen.size(); }

    CInstance* instance_ = nullptr;
    double savedRate_ = 0.0;
};

TEST_F(AnimationTest, HalfSpeedOnFourFramesRunsThroughAndWrapsOnce) {
    ShowSprite(4);
    instance_->imageSpeed = 0.5f;
    for (int step = 1; step <= 7; ++step) {
        instance_->UpdateImageIndex();
        EXPECT_FLOAT_EQ(instance_->imageIndex, 0.5f * static_cast<float>(step));
        EXPECT_EQ(EndsSeen(), 0u);
    }
    instance_->UpdateImageIndex();
    EXPECT_FLOAT_EQ(instance_->imageIndex, 0.0f);
    ASSERT_EQ(EndsSeen(), 1u);
    EXPECT_EQ(g_Seen[0].id, instance_->id);
    EXPECT_EQ(g_Seen[0].type, EVENT_TYPE_OTHER);
    EXPECT_EQ(g_Seen[0].subtype, kAnimationEnd);
}

// A step that passes several whole cycles subtracts (or adds) one frame count and sends
// one Animation End.
TEST_F(AnimationTest, OneWrapPerStepInEitherDirection) {
    struct Case {
        float start;
        float speed;
        float after;
    };
    const Case cases[] = {{0.0f, 9.0f, 5.0f}, {3.0f, 1.0f, 0.0f}, {0.0f, -9.0f, -5.0f}, {0.0f, -0.5f, 3.5f}};
    ShowSprite(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        g_Seen.clear();
        instance_->imageIndex = c.start;
        instance_->imageSpeed = c.speed;
        instance_->UpdateImageIndex();
        EXPECT_FLOAT_EQ(instance_->imageIndex, c.after);
        EXPECT_EQ(EndsSeen(), 1u);
    }
}

// The wrap reaches a handler the object inherits, follows an object change made before the
// step, and still wraps (sending nothing) where no object handles Animation End.
TEST_F(AnimationTest, AnimationEndGoesToTheCurrentObjectsOwnOrInheritedHandler) {
    evtest::MakeObject(1, 0);  // a child of object 0, no handler of its own
    evtest::MakeObject(2);     // no handler at all
    evtest::Link();
    struct Case {
        int32_t object;
        bool changedFrom0;  // made an instance of object 0, then changed
        size_t ends;
    } cases[] = {{1, false, 1}, {2, false, 0}, {2, true, 0}, {1, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        g_Seen.clear();
        CInstance* instance = evtest::MakeInstance(c.changedFrom0 ? 0 : c.object);
        if (c.changedFrom0) instance->objectIndex = c.object;
        CSprite* sprite = insttest::MakeSprite(4, 4, {0, 0, 3, 3}, 0, 0);
        sprite->frameCount = 2;
        instance->spriteIndex = sprite->index;
        instance->imageIndex = 1.0f;
        instance->UpdateImageIndex();
        EXPECT_FLOAT_EQ(instance->imageIndex, 0.0f);
        ASSERT_EQ(EndsSeen(), c.ends);
        if (c.ends > 0) {
            EXPECT_EQ(g_Seen[0].id, instance->id);
        }
    }
}

TEST_F(AnimationTest, NoFramesSendsAnimationEndEveryStep) {
    instance_->spriteIndex = -1;
    instance_->imageSpeed = 0.0f;
    for (int step = 1; step <= 3; ++step) instance_->UpdateImageIndex();
    EXPECT_EQ(EndsSeen(), 3u);
    EXPECT_FLOAT_EQ(instance_->imageIndex, 0.0f);
}

TEST_F(AnimationTest, NewerTimingModelUsesThePlaybackSpeed) {
    struct Case {
        int32_t speedType;  // 0 frames per second, 1 frames per game frame
        float playbackSpeed;
        float imageSpeed;
        bool newer;
        float after;
    };
    const Case cases[] = {
        {0, 15.0f, 1.0f, true, 0.25f},  // 15 frames a second at 60 steps a second
        {0, 15.0f, 2.0f, true, 0.5f},   // image_speed scales it
        {1, 2.0f, 0.5f, true, 1.0f},    // frames per game frame
        {0, 15.0f, 0.5f, false, 0.5f},  // the older model ignores the sprite's speed
        {1, 2.0f, 0.5f, false, 0.5f},
    };
    TimeSource_SetRate(&GameTimeSource, 60.0);
    CSprite* sprite = ShowSprite(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speedType << " " << c.newer);
        g_Newer = c.newer;
        sprite->playbackSpeedType = c.speedType;
        sprite->playbackSpeed = c.playbackSpeed;
        instance_->imageIndex = 0.0f;
        instance_->imageSpeed = c.imageSpeed;
        instance_->UpdateImageIndex();
        EXPECT_FLOAT_EQ(instance_->imageIndex, c.after);
    }
    EXPECT_EQ(EndsSeen(), 0u);
}

// ---- Sequence-made sprites ------------------------------------------------------------------

TEST(SequenceWrapHead, AppliesEachLoopMode) {
    struct Case {
        int32_t mode;
        float head;
        float move;
        float direction;
        float headAfter;
        float directionAfter;
        bool wrapped;
    };
    const Case cases[] = {
        {SEQUENCE_LOOP_WRAP, 2.5f, 1.0f, 1.0f, 2.5f, 1.0f, false},
        {SEQUENCE_LOOP_WRAP, 4.5f, 1.0f, 1.0f, 0.5f, 1.0f, true},
        {SEQUENCE_LOOP_WRAP, 9.0f, 1.0f, 1.0f, 1.0f, 1.0f, true},
        {SEQUENCE_LOOP_WRAP, -0.5f, -1.0f, 1.0f, 3.5f, 1.0f, true},
        {SEQUENCE_LOOP_PINGPONG, 4.0f, 1.0f, 1.0f, 4.0f, 1.0f, false},
        {SEQUENCE_LOOP_PINGPONG, 5.0f, 1.0f, 1.0f, 3.0f, -1.0f, true},
        {SEQUENCE_LOOP_PINGPONG, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, true},
        {SEQUENCE_LOOP_PINGPONG, 12.0f, 1.0f, 1.0f, 0.0f, -1.0f, true},  // never outside
        {SEQUENCE_LOOP_STOP, 5.0f, 1.0f, 1.0f, 4.0f, 1.0f, true},
        {SEQUENCE_LOOP_STOP, 5.0f, -1.0f, 1.0f, 4.0f, 1.0f, false},  // moving back in
        {SEQUENCE_LOOP_STOP, -2.0f, -1.0f, 1.0f, 0.0f, 1.0f, true},
        {SEQUENCE_LOOP_STOP, 2.0f, 1.0f, 1.0f, 2.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.head);
        float head = c.head;
        float direction = c.direction;
        EXPECT_EQ(Sequence_WrapHead(&head, 4.0f, c.mode, c.move, &direction), c.wrapped);
        EXPECT_FLOAT_EQ(head, c.headAfter);
        EXPECT_FLOAT_EQ(direction, c.directionAfter);
    }
    // A sequence of length 0 has nowhere to wrap to: the head rests at 0, never NaN.
    float head = 3.0f;
    float direction = 1.0f;
    EXPECT_TRUE(Sequence_WrapHead(&head, 0.0f, SEQUENCE_LOOP_WRAP, 1.0f, &direction));
    EXPECT_EQ(head, 0.0f);
}

// A stand-in sequence player: a sequence of 4 frames whose sprite-frames track has one key
// per image (key k starts at k and lasts 1), with the loop mode and speed a test sets.
SequenceTiming g_Timing;
struct Queued {
    int32_t element;
    float move;
    float previous;
    float head;
};
std::vector<Queued> g_Queued;

SequenceAnimationHooks FakeSequencePlayer() {
    SequenceAnimationHooks h;
    h.timing = [](const CSequence*, SequenceTiming* out) {
        *out = g_Timing;
        return true;
    };
    h.frameKeyCount = [](const CSequence*) { return 4; };
    h.frameKey = [](const CSequence*, int32_t k, float* start, float* length) {
        *start = static_cast<float>(k);
        *length = 1.0f;
        return true;
    };
    h.frameAt = [](const CSequence*, float head) { return std::floor(head); };
    h.elementOfInstance = [](const CInstance*) { return 7; };
    h.queueCrossedMessages = [](const CSequence*, int32_t element, double, float, float move, float previous,
                                float head) {
        g_Queued.push_back({element, move, previous, head});
    };
    return h;
}

class SequenceAnimationTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        g_Newer = true;
        g_Queued.clear();
        g_Timing = SequenceTiming{};
        g_Timing.length = 4.0f;
        g_Timing.playbackSpeed = 1.0f;
        g_Timing.playbackSpeedType = SEQUENCE_SPEED_FRAMES_PER_GAME_FRAME;
        g_Timing.firstTrackIsSpriteFrames = true;
        g_Timing.hasMessageKeys = true;
        Instance_SetSequenceAnimationHooks(FakeSequencePlayer());
        CSprite* sprite = ShowSprite(4);
        // Any non-null sequence: only the hooks look at it.
        sprite->sequence = reinterpret_cast<CSequence*>(&sequenceStandIn_);
        instance_->imageSpeed = 1.0f;
    }

    int sequenceStandIn_ = 0;
};

TEST_F(SequenceAnimationTest, APingPongHeadReflectsAtBothEnds) {
    g_Timing.loopMode = SEQUENCE_LOOP_PINGPONG;
    std::vector<float> heads;
    std::vector<float> directions;
    std::vector<size_t> ends;
    for (int step = 0; step < 10; ++step) {
        instance_->UpdateImageIndex();
        heads.push_back(instance_->sequencePosition);
        directions.push_back(instance_->sequenceDirection);
        ends.push_back(EndsSeen());
    }
    EXPECT_EQ(heads, (std::vector<float>{1, 2, 3, 4, 3, 2, 1, 0, 1, 2}));
    EXPECT_EQ(directions, (std::vector<float>{1, 1, 1, 1, -1, -1, -1, -1, 1, 1}));
    // Animation End at each reflection (the steps that went past an end).
    EXPECT_EQ(ends, (std::vector<size_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2}));
    EXPECT_FLOAT_EQ(instance_->imageIndex, 2.0f);
}

TEST_F(SequenceAnimationTest, ASpeedInFramesPerSecondFollowsTheGameRate) {
    g_Timing.playbackSpeed = 30.0f;
    g_Timing.playbackSpeedType = SEQUENCE_SPEED_FRAMES_PER_SECOND;
    TimeSource_SetRate(&GameTimeSource, 60.0);
    instance_->UpdateImageIndex();
    EXPECT_FLOAT_EQ(instance_->sequencePosition, 0.5f);
    instance_->UpdateImageIndex();
    EXPECT_FLOAT_EQ(instance_->sequencePosition, 1.0f);
    EXPECT_FLOAT_EQ(instance_->imageIndex, 1.0f);
}

// A script that stores image_index moves the head to the start of that image before the
// step's advance; only the advance queues crossed message keys.
TEST_F(SequenceAnimationTest, AScriptSetImageIndexMovesTheHead) {
    instance_->sequencePosition = 0.5f;
    instance_->imageIndex = 2.0f;
    instance_->UpdateImageIndex();
    EXPECT_FLOAT_EQ(instance_->sequencePosition, 3.0f);
    EXPECT_FLOAT_EQ(instance_->sequencePreviousPosition, 2.0f);
    EXPECT_FLOAT_EQ(instance_->imageIndex, 3.0f);
    ASSERT_EQ(g_Queued.size(), 1u);
    EXPECT_EQ(g_Queued[0].element, 7);
    EXPECT_FLOAT_EQ(g_Queued[0].previous, 2.0f);
    EXPECT_FLOAT_EQ(g_Queued[0].head, 3.0f);
    // Image 5 of 4 is image 1 (the fraction of the frame count wraps).
    g_Queued.clear();
    instance_->imageIndex = 5.0f;
    instance_->UpdateImageIndex();
    EXPECT_FLOAT_EQ(instance_->sequencePosition, 2.0f);
    EXPECT_EQ(g_Queued.size(), 1u);
    // The image the head shows is not a script's change: the head just advances.
    instance_->UpdateImageIndex();
    EXPECT_FLOAT_EQ(instance_->sequencePosition, 3.0f);
}

TEST_F(SequenceAnimationTest, NoMessagesWithoutSpeedKeysOrElement) {
    g_Timing.hasMessageKeys = false;
    instance_->UpdateImageIndex();
    g_Timing.hasMessageKeys = true;
    g_Timing.playbackSpeed = 0.0f;
    instance_->UpdateImageIndex();
    EXPECT_TRUE(g_Queued.empty());
    EXPECT_FLOAT_EQ(instance_->sequencePosition, 1.0f);
}

TEST_F(SequenceAnimationTest, WithoutASequencePlayerTheImageHolds) {
    Instance_SetSequenceAnimationHooks(SequenceAnimationHooks{});
    instance_->imageIndex = 1.0f;
    for (int step = 0; step < 3; ++step) instance_->UpdateImageIndex();
    EXPECT_FLOAT_EQ(instance_->imageIndex, 1.0f);
    EXPECT_EQ(EndsSeen(), 0u);
}

}  // namespace

}  // namespace instance_animation_test
