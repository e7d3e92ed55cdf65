// Sprites made from sequences animate by their sequence: the instance's image follows the
// head over the sprite-frames track, wrapping by the sequence's loop mode.
#include "timeline/sequence_sprite_hooks.h"

#include <gtest/gtest.h>

#include "object/instance_animation.h"
#include "playback_support.h"

namespace sequence_sprite_hooks_test {

namespace {

bool AlwaysNewer() {
    return true;
}

class SequenceSpriteTest : public playtest::PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        InstanceEngineHooks hooks;
        hooks.newerTimingModel = AlwaysNewer;
        Instance_SetEngineHooks(hooks);
        SequenceSpriteHooks_Install();
    }
    void TearDown() override {
        Instance_SetSequenceAnimationHooks(SequenceAnimationHooks{});
        Instance_SetEngineHooks(InstanceEngineHooks{});
        PlaybackTest::TearDown();
    }
};

TEST_F(SequenceSpriteTest, ImageFollowsTheSpriteFramesTrackAndWraps) {
    CSequence* s = MakeSequence(4, 1);
    auto* frames = static_cast<CSequenceSpriteFramesTrack*>(SequenceTrack_Create(TRACK_SPRITE_FRAMES));
    for (int32_t k = 0; k < 4; ++k) {
        auto* d = new CSpriteFramesTrackKey();
        d->imageIndex = 3 - k;  // frames shown backwards, so the image is not the head
        KeyChannelMap<CSpriteFramesTrackKey> channels;
        channels.Insert(0, d);
        frames->keyframeStore->AddKeyframe(static_cast<float>(k), 1, false, false, std::move(channels));
    }
    s->AppendTrack(frames);
    CSprite* sprite = insttest::MakeSprite(4, 4, {0, 0, 3, 3}, 0, 0);
    sprite->frameCount = 4;
    sprite->sequence = s;
    CInstance* instance = worldtest::MakeInstance(playtest::kActor);
    instance->spriteIndex = sprite->index;
    instance->imageSpeed = 1.0f;
    instance->imageIndex = 3.0f;  // what the head at 0 shows, so no script change is seen
    const float expected[] = {2, 1, 0, 3, 2};
    for (float image : expected) {
        instance->UpdateImageIndex();
        EXPECT_FLOAT_EQ(instance->imageIndex, image) << "head " << instance->sequencePosition;
    }
    sprite->sequence = nullptr;
}

}  // namespace

}  // namespace sequence_sprite_hooks_test
