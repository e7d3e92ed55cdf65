/*
 * Checks the calls that read and change a sound or a voice after it exists: gain, pitch, loop
 * points, track position, play state, type and listener mask. The tests put constant-sample assets
 * into the layer, start voices from them, and compare either the getters or the rendered output
 * with expected values. Time comes from a stepped clock, so a ramp depends only on how far a test
 * has moved it. The same calls take sound ids and voice ids, and several checks pin down how the
 * answers differ.
 */
#include "sound/audio_properties.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "audio_engine_fixture.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "sound/audio_buffer_sound.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound_asset_support.h"

namespace properties_test {

namespace {

class PropertiesTest : public AudioEngineTest {
protected:
    void SetUp() override {
        // Switched on before the base set-up, so that the engine already starts on the stepped
        // clock.
        Host_UseSteppedClock(true);
        AudioEngineTest::SetUp();
    }
    // A one-second asset of a constant mono sample at 48 kHz; its sound id.
    int32_t AddSound(float value) { return sounds_.Add(value); }
    // One frame of 20 ms: the update, then the last left sample of the block.
    static float Frame() {
        Host_AdvanceSteppedClock(20000);
        Audio_Tick();
        // 960 frames at 48 kHz are the same 20 ms the clock has just moved. The block is
        // interleaved stereo, so index 2 * 959 = 1918 is the left sample of the last frame, where
        // a glide across the block has reached its target.
        return Render(960)[2 * 959];
    }

    // A fixture member is destroyed only after TearDown, which keeps the samples in place while
    // the engine shuts down.
    ConstantSounds sounds_;
};

TEST_F(PropertiesTest, GainChangesAtOnceOrRampsOneFrameAtATime) {
    const int32_t sound = AddSound(0.5f);
    ASSERT_GE(Audio_PlaySound(AudioPlayParams::Plain(sound, 1, true)), 0);
    const float full = Frame();
    ASSERT_GT(full, 0.1f);
    Audio_SoundGain(sound, 0.5f, 0.0f);
    Render(960);  // the block that glides to the new gain
    EXPECT_NEAR(Render(960)[2 * 959], full * 0.5f, 1e-5f) << "at once, before any update";

    // From 0.5 to 1.0 in 1000 ms is 50 frames of 20 ms, or 0.01 of gain a frame. The 50 ramp
    // frames must rise strictly; the ten after them give the level time to settle at the target.
    Audio_SoundGain(sound, 1.0f, 1000.0f);
    std::vector<float> levels;
    for (int i = 0; i < 60; ++i) levels.push_back(Frame());
    for (size_t i = 1; i < 50; ++i) EXPECT_GT(levels[i], levels[i - 1]) << i;
    EXPECT_NEAR(levels[59], full, 1e-4f);

    Audio_SoundGain(sound, -3.0f, 0.0f);
    EXPECT_EQ(Audio_SoundGetGain(sound), 0.0f);
    // Pitch is held between 0.0039 and 256: 0 is raised, 1000 is lowered and 2 passes unchanged.
    const std::pair<float, float> pitches[] = {{0.0f, 0.0039f}, {1000.0f, 256.0f}, {2.0f, 2.0f}};
    for (auto [set, stored] : pitches) {
        Audio_SoundPitch(sound, set);
        EXPECT_EQ(Audio_SoundGetPitch(sound), stored);
    }
}

TEST_F(PropertiesTest, LoopPointsTrackPositionAndLength) {
    const int32_t sound = AddSound(0.25f);
    EXPECT_DOUBLE_EQ(Audio_GetSoundLength(sound), 1.0);
    EXPECT_FLOAT_EQ(Audio_GetSound(sound)->length, 1.0f);
    struct Case {
        double start, end, storedStart, storedEnd;
    };
    const Case cases[] = {
        {0.2, 0.0, 0.2, 0.0},  // an end of 0 is the end of the sound
        {0.2, -1.0, 0.2, 0.0},
        {0.2, 5.0, 0.2, 1.0},
        {0.6, 0.4, 0.6, 0.6},  // the end rises to the start
    };
    for (const Case& c : cases) {
        // A start is limited by an end that is already set, so the end of the previous case is
        // cleared before the new start goes in.
        Audio_SoundLoopEnd(sound, 0.0);
        Audio_SoundLoopStart(sound, c.start);
        Audio_SoundLoopEnd(sound, c.end);
        EXPECT_DOUBLE_EQ(Audio_SoundGetLoopStart(sound), c.storedStart) << c.start << " " << c.end;
        EXPECT_DOUBLE_EQ(Audio_SoundGetLoopEnd(sound), c.storedEnd) << c.start << " " << c.end;
    }
    Audio_SoundLoopStart(sound, 0.0);
    Audio_SoundLoopEnd(sound, 0.5);
    Audio_SoundLoopStart(sound, 0.9);
    EXPECT_DOUBLE_EQ(Audio_SoundGetLoopStart(sound), 0.5) << "a start above the end is pulled down to it";

    Audio_SetTrackPosition(sound, 0.25f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(sound), 0.25f);
    // The sound lasts 1.0 s and a position must lie below that, so this call is ignored and 0.25
    // stays.
    Audio_SetTrackPosition(sound, 1.0f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(sound), 0.25f) << "at the length: unchanged";
    const int32_t voice = Audio_PlaySound(AudioPlayParams::Plain(sound, 1, false));
    // 4800 frames at 48 kHz are 0.1 s, which takes the voice from 0.25 to 0.35.
    Render(4800);
    EXPECT_NEAR(Audio_GetTrackPosition(voice), 0.35, 1e-3) << "the voice started at the start position";
    EXPECT_FLOAT_EQ(Audio_GetTrackPosition(sound), 0.25f) << "a sound id gives its start position";
    Audio_SetTrackPosition(voice, 0.75f);
    EXPECT_NEAR(Audio_GetTrackPosition(voice), 0.75, 1e-3);

    const int32_t queue = Audio_CreatePlayQueue(kAudioFormatS16, 8000, 0);
    Console_BeginCapture();
    Audio_SetTrackPosition(queue, 0.1f);
    EXPECT_EQ(Console_EndCapture(), "Error: audio_sound_set_track_position not supported on sound queues.\n");
}

TEST_F(PropertiesTest, ExistencePlayingPausedAndType) {
    const int32_t sound = AddSound(0.25f);
    const int32_t voice = Audio_PlaySound(AudioPlayParams::Plain(sound, 1, true));
    EXPECT_TRUE(Audio_Exists(sound));
    EXPECT_TRUE(Audio_Exists(voice));
    EXPECT_TRUE(Audio_IsPlaying(voice));
    Audio_PauseSound(voice);
    EXPECT_TRUE(Audio_IsPaused(voice));
    // Asked by sound id, the answer comes from its voice: the only one is paused.
    EXPECT_TRUE(Audio_IsPaused(sound));
    EXPECT_TRUE(Audio_IsPlaying(voice)) << "a paused voice counts as playing";
    EXPECT_TRUE(Audio_IsPlaying(sound));
    Audio_StopSound(voice);
    EXPECT_FALSE(Audio_IsPlaying(voice)) << "stopping";

    auto compressed = std::make_unique<cAudio_Sound>();
    compressed->compressed = true;
    // An asset's id is its index in this table, so the two bare sounds pushed here get the ids
    // count - 2 and count - 1, and count itself names nothing.
    Audio_AssetSounds().push_back(std::move(compressed));
    auto streamed = std::make_unique<cAudio_Sound>();
    streamed->streamed = true;
    Audio_AssetSounds().push_back(std::move(streamed));
    const auto count = static_cast<int32_t>(Audio_AssetSounds().size());
    EXPECT_EQ(Audio_GetType(count - 2), 0);
    EXPECT_EQ(Audio_GetType(count - 1), 1);
    EXPECT_EQ(Audio_GetType(voice), -1);
    EXPECT_EQ(Audio_GetType(count), -1);

    const int32_t buffer = Buffer_Create(64, 0, 1);
    const int32_t bufferSound = Audio_CreateBufferSound(buffer, kAudioFormatS16, 8000, 0, 0, 0);
    ASSERT_GE(bufferSound, 0);
    // The id is valid, yet a buffer sound is not reported as existing, while a play queue is.
    EXPECT_FALSE(Audio_Exists(bufferSound));
    EXPECT_TRUE(Audio_Exists(Audio_CreatePlayQueue(kAudioFormatS16, 8000, 0)));
    // The sound goes before the buffer it was created over.
    Audio_FreeBufferSound(bufferSound);
    Buffer_Free(buffer);

    Audio_VoiceSetListenerMask(voice, 6);
    // The mask 6 is not taken by a stopped voice, and the getter answers 1. It gives the same 1
    // for a sound id, even while a voice of that sound holds 6.
    EXPECT_EQ(Audio_VoiceGetListenerMask(voice), 1u) << "the voice has stopped";
    const int32_t other = Audio_PlaySound(AudioPlayParams::Plain(sound, 1, true));
    Audio_VoiceSetListenerMask(other, 6);
    EXPECT_EQ(Audio_VoiceGetListenerMask(other), 6u);
    EXPECT_EQ(Audio_VoiceGetListenerMask(sound), 1u);
}

}  // namespace

}  // namespace properties_test
