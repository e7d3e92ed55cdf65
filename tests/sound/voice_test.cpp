/*
 * Follows voices through their life: start, id lookup, stealing when the pool is full, pause, soft
 * stop, gain ramps and loop points. A play call binds an asset to a voice and its layer source;
 * later changes go to the voice, and Audio_Tick carries ramps and pending stops forward. The tests
 * therefore look at the voice object, the source behind it and the mixed output, with the order of
 * stop, tick and mix being part of what they check. The last test runs the gain fader alone,
 * without an engine.
 */
#include "sound/audio_voice.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio_engine_fixture.h"
#include "sound/audio_properties.h"
#include "sound/audio_sound.h"

namespace voice_test {

namespace {

// Sound assets over constant mono samples that the test keeps alive.
class VoiceTest : public AudioEngineTest {
protected:
    // Adds an asset sound of `frames` frames of `value`; returns its sound id.
    int32_t AddSound(int32_t frames, float value) {
        // The buffer keeps a pointer to these samples. When the outer vector grows it moves the
        // inner ones, and a moved vector keeps its storage, so earlier pointers stay valid.
        // Resizing an inner vector would break them.
        samples_.emplace_back(static_cast<size_t>(frames), value);
        auto sound = std::make_unique<cAudio_Sound>();
        sound->name = "snd" + std::to_string(Audio_AssetSounds().size());
        uint32_t buffer = 0;
        alGenBuffers(1, &buffer);
        // The size is in bytes, 4 for a float sample.
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples_.back().data(), frames * 4, 48000);
        sound->alBuffer = static_cast<int32_t>(buffer);
        Audio_AssetSounds().push_back(std::move(sound));
        return static_cast<int32_t>(Audio_AssetSounds().size()) - 1;
    }

    // Looping is the default, so a voice does not run out of samples in the middle of a test.
    int32_t Play(int32_t soundId, float priority, bool loop = true) {
        return Audio_PlaySound(AudioPlayParams::Plain(soundId, priority, loop));
    }

    static int32_t State(const CNoise& voice) {
        int32_t state = 0;
        alGetSourcei(voice.Source(), AL_SOURCE_STATE, &state);
        return state;
    }
    // The gain last set on the voice's source (the layer reports the gain of the last mix).
    static float SourceGain(const CNoise& voice) {
        return Context_FindSource(alcGetCurrentContext(), voice.Source())->gain;
    }

    std::vector<std::vector<float>> samples_;
};

TEST_F(VoiceTest, IdsAndSoundLookup) {
    const int32_t sound = AddSound(480, 0.5f);
    EXPECT_EQ(Audio_GetSound(sound), Audio_AssetSounds()[0].get());
    // One asset exists, so 0 is the only asset id and 1 is already past the end.
    EXPECT_EQ(Audio_GetSound(1), nullptr) << "the id equal to the asset count";
    EXPECT_EQ(Audio_GetSound(-1), nullptr);
    EXPECT_EQ(Audio_GetSound(kAudioBufferSoundBase), nullptr);
    EXPECT_EQ(Audio_GetSound(kAudioVoiceBase + 1), nullptr);

    EXPECT_EQ(Play(sound, 0), 400001);
    EXPECT_EQ(Play(sound, 0), 400002);
    ASSERT_NE(Audio_FindVoice(400001), nullptr);
    // A refused play uses up no voice id, which is why the next accepted one below gets 400003.
    EXPECT_EQ(Play(7, 0), -1) << "no such sound";

    // A sound without data gets a voice id that names no active voice.
    auto silent = std::make_unique<cAudio_Sound>();
    Audio_AssetSounds().push_back(std::move(silent));
    const int32_t id = Play(1, 0);
    EXPECT_EQ(id, 400003);
    EXPECT_EQ(Audio_FindVoice(id), nullptr);
}

TEST_F(VoiceTest, AllocationWhenAllVoicesAreBusy) {
    const int32_t sound = AddSound(4800, 0.5f);
    auto& voices = Audio_Voices();
    for (int i = 0; i < kAudioSourcePool; ++i) ASSERT_GT(Play(sound, 5), 0);
    ASSERT_EQ(voices.size(), static_cast<size_t>(kAudioSourcePool));
    // The pool counts as full only while the sources really play, since a source that has run out
    // can be taken over without stealing.
    for (auto& voice : voices) ASSERT_EQ(State(*voice), AL_PLAYING);

    EXPECT_EQ(Play(sound, 5), -1) << "equal priority steals nothing";
    EXPECT_EQ(Play(sound, 4), -1);

    // Of the voices of equal lowest priority the earliest in the table is stolen.
    const int32_t first = voices[0]->voiceId;
    // Priority 6 beats the 5 held by the whole pool, so the choice among equals falls on index 0.
    // The old id stops resolving as soon as its slot has a new voice.
    const int32_t stolen = Play(sound, 6);
    ASSERT_GT(stolen, 0);
    EXPECT_EQ(voices[0]->voiceId, stolen);
    EXPECT_EQ(Audio_FindVoice(first), nullptr);

    // A lower priority later in the table wins over the table order.
    voices[9]->priority = 1;
    // Slot 0 now has 6, slot 9 has 1 and the others 5. A new priority of 2 beats only slot 9,
    // which then holds 2.
    EXPECT_EQ(Play(sound, 2), voices[9]->voiceId);

    // A streamed voice is never stolen for a sound that is neither streamed nor compressed.
    voices[20]->priority = 0;
    voices[20]->streamed = true;
    // Slot 20 has the lowest priority, 0, but is passed over as streamed. The next lowest is slot
    // 9 with 2, which 3 is enough to beat.
    const int32_t taken = Play(sound, 3);
    ASSERT_GT(taken, 0);
    EXPECT_NE(voices[20]->voiceId, taken);
    EXPECT_TRUE(voices[20]->active);

    // A voice whose source has run out is reclaimed before any stealing.
    alSourceStop(voices[30]->Source());
    // A priority of -100 is lower than that of the whole pool and could steal nothing, so success
    // proves that the stopped source was reused.
    EXPECT_EQ(Play(sound, -100), voices[30]->voiceId);
}

TEST_F(VoiceTest, SoftStopIsSilentAndEndsOnTheSecondTick) {
    const int32_t sound = AddSound(48000, 0.5f);
    const int32_t id = Play(sound, 0);
    ASSERT_GT(id, 0);
    Audio_Tick();
    EXPECT_GT(Peak(256), 0.1f);
    // The pointer is fetched before the stop, because the lookup by id no longer returns the voice
    // afterwards.
    CNoise* voice = Audio_FindVoice(id);
    ASSERT_NE(voice, nullptr);

    // A soft stop only sets the source gain to 0 and leaves the source playing, which gives the
    // mixer a block to fade out in instead of cutting the sound off.
    Audio_StopSound(id);
    EXPECT_EQ(SourceGain(*voice), 0.0f);
    EXPECT_EQ(voice->priority, kAudioSoftStopPriority);
    EXPECT_EQ(Audio_FindVoice(id), nullptr) << "a stopping voice is not found";
    // The layer fades the block that follows the change to 0 over its length, then silence.
    Peak(256);
    EXPECT_EQ(Peak(256), 0.0f);

    Audio_Tick();
    // The first tick after the stop leaves the voice active and its source playing; the second
    // ends both. Ending it earlier could cut into the fade.
    EXPECT_TRUE(voice->active);
    EXPECT_EQ(State(*voice), AL_PLAYING);
    Audio_Tick();
    EXPECT_FALSE(voice->active);
    EXPECT_NE(State(*voice), AL_PLAYING);
    EXPECT_EQ(Peak(256), 0.0f);
}

TEST_F(VoiceTest, SoftStopOfASoundStopsItsPausedVoicesToo) {
    const int32_t sound = AddSound(48000, 0.5f);
    const int32_t a = Play(sound, 0);
    const int32_t b = Play(sound, 0);
    Audio_PauseSound(a);
    CNoise* paused = Audio_FindVoice(a);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(State(*paused), AL_PAUSED);
    // A sound id reaches its voices in either state, the paused a as well as the playing b, and
    // two ticks later no voice is active.
    Audio_StopSound(sound);
    EXPECT_EQ(Audio_FindVoice(a), nullptr);
    EXPECT_EQ(Audio_FindVoice(b), nullptr);
    Audio_Tick();
    Audio_Tick();
    for (auto& voice : Audio_Voices()) EXPECT_FALSE(voice->active);
}

TEST_F(VoiceTest, PauseAndResume) {
    const int32_t sound = AddSound(48000, 0.5f);
    const int32_t id = Play(sound, 0);
    CNoise* voice = Audio_FindVoice(id);
    ASSERT_NE(voice, nullptr);
    Audio_PauseAll();
    EXPECT_EQ(State(*voice), AL_PAUSED);
    EXPECT_EQ(Peak(128), 0.0f);
    // A voice paused together with the others can be resumed by its own id.
    Audio_ResumeSound(id);
    EXPECT_EQ(State(*voice), AL_PLAYING);
    EXPECT_GT(Peak(128), 0.1f);
    // An id that matches neither a sound nor a voice changes nothing.
    Audio_PauseSound(12345);  // names nothing
    EXPECT_EQ(State(*voice), AL_PLAYING);
}

TEST_F(VoiceTest, GainRampMovesInStepsOfOneFrame) {
    Host_UseSteppedClock(true);
    const int32_t sound = AddSound(48000, 0.5f);
    CNoise* voice = Audio_FindVoice(Play(sound, 0));
    ASSERT_NE(voice, nullptr);
    voice->gain.Set(0.0f, 1000.0f);
    // The clock counts microseconds, so the ramp of 1000 ms takes 50 frames and moves the gain by
    // 0.02 in each: 0.5 after frame 25 and 0 after frame 50. The five extra frames check that it
    // stays there.
    constexpr int64_t kFrame = 20000;  // 50 frames a second
    for (int frame = 1; frame <= 55; ++frame) {
        // The clock moves in two halves with no update between them, so a gain that followed the
        // time directly would be caught.
        Host_AdvanceSteppedClock(kFrame / 2);
        const float before = SourceGain(*voice);
        Host_AdvanceSteppedClock(kFrame / 2);
        EXPECT_EQ(SourceGain(*voice), before) << "the source gain changes only in the update";
        Audio_Tick();
        const float expected = std::max(0.0f, 1.0f - static_cast<float>(frame) / 50.0f);
        EXPECT_NEAR(SourceGain(*voice), expected, 1e-4f) << "frame " << frame;
    }
    EXPECT_EQ(SourceGain(*voice), 0.0f) << "exactly 0 once the ramp is over";
}

TEST_F(VoiceTest, LoopPointsStayInsideTheSound) {
    const int32_t sound = AddSound(4 * 48000, 0.5f);  // 4 seconds
    CNoise* voice = Audio_FindVoice(Play(sound, 0));
    ASSERT_NE(voice, nullptr);
    EXPECT_DOUBLE_EQ(Audio_GetSoundLength(sound), 4.0);
    // Fetched to see the loop points as the layer stores them, in sample frames and not in
    // seconds: 1.0 s is frame 48000 and 3.0 s is frame 144000.
    ALbuffer* buffer =
        Context_FindBuffer(alcGetCurrentContext(), static_cast<uint32_t>(Audio_GetSound(sound)->alBuffer));

    voice->SetLoopStart(10.0);
    EXPECT_DOUBLE_EQ(voice->GetLoopStart(), 4.0) << "capped by the length without a loop end";
    voice->SetLoopStart(1.0);
    voice->SetLoopEnd(-1.0);
    // A negative end is stored as 0, meaning no loop end.
    EXPECT_DOUBLE_EQ(voice->GetLoopEnd(), 0.0);
    voice->SetLoopEnd(0.5);
    EXPECT_DOUBLE_EQ(voice->GetLoopEnd(), 1.0) << "not before the loop start";
    voice->SetLoopEnd(9.0);
    EXPECT_DOUBLE_EQ(voice->GetLoopEnd(), 4.0) << "not past the length";
    voice->SetLoopEnd(3.0);
    EXPECT_EQ(buffer->loopStart, 48000u) << "loop points go to the buffer";
    EXPECT_EQ(buffer->loopEnd, 3u * 48000u);
    voice->SetLoop(false);
    EXPECT_FALSE(voice->GetLoop());

    Audio_StopVoice(voice, false);
    voice->SetLoopEnd(2.0);
    // The field keeps its old 3.0 while the getter answers 0, so the two must not be used in place
    // of each other once a voice is stopping.
    EXPECT_DOUBLE_EQ(voice->loopEnd, 3.0) << "a stopping voice is left alone";
    EXPECT_DOUBLE_EQ(voice->GetLoopEnd(), 0.0);
}

TEST(GainFaderTest, RampsLinearlyToItsTarget) {
    // No fixture prepares the clock for this test, so it is switched here and switched back at the
    // end; otherwise tests that run later would find time standing still.
    Host_UseSteppedClock(true);
    AudioGainFader fader(1.0f);
    fader.Set(0.0f, 1000.0f);
    // 500000 microseconds are half of the 1000 ms ramp, which puts the gain midway between 1 and
    // 0.
    Host_AdvanceSteppedClock(500000);
    fader.Update();
    EXPECT_NEAR(fader.Get(), 0.5f, 1e-6f);
    Host_AdvanceSteppedClock(500000);
    fader.Update();
    EXPECT_EQ(fader.Get(), 0.0f);
    // Time beyond the end of the ramp must not carry the gain below its target.
    Host_AdvanceSteppedClock(500000);
    fader.Update();
    EXPECT_EQ(fader.Get(), 0.0f);
    fader.Set(0.75f, 0.0f);
    EXPECT_EQ(fader.Get(), 0.75f) << "no ramp without a duration";
    // A negative duration acts like 0: the target holds at once, and an update does not disturb
    // it.
    fader.Set(0.25f, -5.0f);
    fader.Update();
    EXPECT_EQ(fader.Get(), 0.25f);
    Host_UseSteppedClock(false);
}

}  // namespace

}  // namespace voice_test
