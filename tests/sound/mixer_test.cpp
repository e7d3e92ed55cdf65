/*
 * Plays small hand-made buffers through the software mixer and compares the output frames with
 * values worked out by arithmetic. Sources are set up with OpenAL calls; MixFloat then mixes a
 * block and moves the sources on, while tests that need to look between those two steps, or at
 * another output format, call Mixer_MixData themselves. Output is interleaved stereo, so frame i
 * has its left sample at 2 * i and its right one at 2 * i + 1. Positions advance in fixed point
 * with 14 fraction bits, which is why expected values are built from a truncated step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "code/console.h"
#include "sound_test_support.h"

namespace mixer_test {

namespace {

// Adds a shortcut for sources that skip panning and distance, so that a mixed sample can be
// compared with the buffer's own value.
class MixerTest : public SoundContextTest {
protected:
    // A playing, unspatialised source over the buffer, so each output gets the plain gain.
    uint32_t PlayFlat(uint32_t buffer) {
        const uint32_t id = NewSource();
        alSourcei(id, AL_SOURCE_UNSPATIALISED, 1);
        alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcePlay(id);
        return id;
    }
};

// Sample i holds i * step, so an output value tells which source frame was read: with step 0.01, a
// value of 0.07 comes from frame 7.
std::vector<float> Ramp(int count, float step) {
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = static_cast<float>(i) * step;
    return values;
}

TEST_F(MixerTest, StepFromPitchAndRates) {
    const int16_t samples[2] = {};
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO16, samples, sizeof samples, 22050);
    const uint32_t id = NewSource();
    alSourcef(id, AL_PITCH, 2.0f);
    ALsource* source = Source(id);
    source->pitchFactor = 1.0f;
    // 22050 Hz at pitch 2 on a 48000 Hz device is 0.91875 source frames per output frame; times
    // 16384 that is 15052.8, cut down to 15052.
    EXPECT_EQ(Mixer_Step(source, Context_FindBuffer(context_, buffer), device_.get()), 15052u);
    source->pitchFactor = 0.0f;
    // A zero factor gives a zero step, so the source would stay on the same frame.
    EXPECT_EQ(Mixer_Step(source, Context_FindBuffer(context_, buffer), device_.get()), 0u);
}

TEST_F(MixerTest, ResamplesByLinearInterpolation) {
    // A 24 kHz ramp on a 48 kHz device: every other output frame lies halfway.
    const std::vector<float> ramp = Ramp(64, 0.01f);
    // The size is in bytes, 64 floats of 4, and the rate of 24000 gives a step of one half.
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO_FLOAT32, ramp.data(), 64 * 4, 24000);
    const uint32_t id = PlayFlat(buffer);
    const std::vector<float> out = MixFloat(16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(out[static_cast<size_t>(2 * i)], 0.005f * static_cast<float>(i), 1e-6f) << i;
        // A mono source reaches both outputs with the same gain.
        EXPECT_EQ(out[static_cast<size_t>(2 * i)], out[static_cast<size_t>(2 * i + 1)]);
    }
    // Sixteen output frames at half a source frame each consume eight.
    EXPECT_EQ(Source(id)->samplePosition, 8u);

    // 8-bit and 16-bit samples read as (b - 128) / 128 and s / 32768.
    const uint8_t bytes[4] = {192, 192, 64, 64};
    // Worked out, 192 gives (192 - 128) / 128 = 0.5 and 64 gives -0.5; 8192 / 32768 is 0.25 and
    // -16384 / 32768 is -0.5.
    const int16_t words[4] = {8192, 8192, -16384, -16384};
    for (auto [format, data] : {std::pair{AL_FORMAT_MONO8, static_cast<const void*>(bytes)},
                                std::pair{AL_FORMAT_MONO16, static_cast<const void*>(words)}}) {
        // OpenAL refuses a new AL_BUFFER on a playing source, and after 8 of its 64 frames this
        // one is still playing.
        alSourceStop(id);
        const uint32_t other = NewBuffer(format, data, format == AL_FORMAT_MONO8 ? 4 : 8, 48000);
        alSourcei(id, AL_BUFFER, static_cast<int32_t>(other));
        alSourcePlay(id);
        const std::vector<float> mixed = MixFloat(4);
        const float first = format == AL_FORMAT_MONO8 ? 0.5f : 0.25f;
        EXPECT_FLOAT_EQ(mixed[0], first);
        // Index 4 is the left sample of frame 2, the first one with the negative value; at 48000
        // Hz the frames map one to one.
        EXPECT_FLOAT_EQ(mixed[4], format == AL_FORMAT_MONO8 ? -0.5f : -0.5f);
    }
}

TEST_F(MixerTest, EveryFormatInterpolatesTheSameOverLongRuns) {
    // 300 frames at 44.1 kHz into 48 kHz: long runs take the four-frame loop. Each format
    // holds the same ramp, so each must give the same output as the float buffer.
    std::vector<float> floats(300);
    std::vector<int16_t> words(600);
    std::vector<uint8_t> bytes(600);
    for (int i = 0; i < 300; ++i) {
        // The values run from -30000 to 29800, which stays inside 16 bits, also when negated for
        // the right side.
        const int16_t word = static_cast<int16_t>((i - 150) * 200);
        // The bytes follow a ramp of their own, 20 to 219, which falls back to 20 at frame 200.
        // The 200 output frames reach only about source frame 183, so the jump is not heard.
        const uint8_t byte = static_cast<uint8_t>(i % 200 + 20);
        words[static_cast<size_t>(2 * i)] = word;
        // The right side is the left negated, so swapped or merged channels would fail the check.
        words[static_cast<size_t>(2 * i + 1)] = static_cast<int16_t>(-word);
        bytes[static_cast<size_t>(2 * i)] = byte;
        bytes[static_cast<size_t>(2 * i + 1)] = byte;
        floats[static_cast<size_t>(i)] = static_cast<float>(word) / 32768.0f;
    }
    const float step = 44100.0f / 48000.0f;
    // Repeats the fixed-point walk: for i = 7, 7 * 15052 = 105364, which is frame 6 with 7060 /
    // 16384, about 0.43, of the way to frame 7. Using the exact ratio 0.91875 instead would drift
    // away from the mixer as i grows.
    auto expected = [&](const std::vector<float>& ramp, int i) {
        const uint32_t fixed = static_cast<uint32_t>(step * 16384.0f);
        const uint64_t at = static_cast<uint64_t>(i) * fixed;
        const size_t frame = static_cast<size_t>(at >> 14);
        const float u = static_cast<float>(at & 16383) / 16384.0f;
        return ramp[frame] + u * (ramp[frame + 1] - ramp[frame]);
    };
    std::vector<float> byteRamp(300);
    for (int i = 0; i < 300; ++i)
        byteRamp[static_cast<size_t>(i)] =
            (static_cast<float>(bytes[static_cast<size_t>(2 * i)]) - 128.0f) / 128.0f;
    struct Row {
        int32_t format;
        const void* data;
        // In bytes for 300 frames: 4 per frame for mono float and stereo 16-bit, 2 for stereo
        // 8-bit.
        int32_t size;
        const std::vector<float>* left;
        float rightSign;
    };
    const Row rows[] = {{AL_FORMAT_MONO_FLOAT32, floats.data(), 1200, &floats, 1.0f},
                        {AL_FORMAT_STEREO16, words.data(), 1200, &floats, -1.0f},
                        {AL_FORMAT_STEREO8, bytes.data(), 600, &byteRamp, 1.0f}};
    for (const Row& row : rows) {
        const uint32_t id = PlayFlat(NewBuffer(row.format, row.data, row.size, 44100));
        const std::vector<float> out = MixFloat(200);
        // Steps of seven land on each of the four positions within a group of four: 0, 7, 14 and
        // 21 leave 0, 3, 2 and 1.
        for (int i = 0; i < 200; i += 7) {
            EXPECT_NEAR(out[static_cast<size_t>(2 * i)], expected(*row.left, i), 1e-6f)
                << row.format << " " << i;
            EXPECT_NEAR(out[static_cast<size_t>(2 * i + 1)], row.rightSign * expected(*row.left, i), 1e-6f)
                << row.format << " " << i;
        }
        alSourceStop(id);  // a fresh source each time: a recycled one keeps its fraction
    }
    // Mono 16-bit, the gathered-pair path.
    std::vector<int16_t> mono(300);
    // The even entries are the left samples, which match the float ramp, so the same expectation
    // serves.
    for (int i = 0; i < 300; ++i) mono[static_cast<size_t>(i)] = words[static_cast<size_t>(2 * i)];
    const uint32_t id = PlayFlat(NewBuffer(AL_FORMAT_MONO16, mono.data(), 600, 44100));
    const std::vector<float> out = MixFloat(200);
    for (int i = 0; i < 200; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(2 * i)], expected(floats, i), 1e-6f) << i;
    // 200 * 15052 = 3010400, and shifted right by 14 that is whole frame 183; the rest stays as a
    // fraction.
    EXPECT_EQ(Source(id)->samplePosition,
              static_cast<uint32_t>((200ull * static_cast<uint32_t>(step * 16384.0f)) >> 14));
}

TEST_F(MixerTest, StartFiveMillisecondsAfterTheLastMixIsDelayed240Frames) {
    std::vector<float> ones(4096, 1.0f);
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), 4096 * 4, 48000);
    // Both clocks are set before the source is played, so its start lies 5000 microseconds after
    // the last mix: 5000 * 48000 / 1000000 = 240 frames.
    Mixer_SetLastMixTime(1000000);
    Audio_SetTickTime(1005000);
    const uint32_t id = PlayFlat(buffer);
    // Filled with -1 so that the zero expected at frame 239 must have been written by the mixer.
    std::vector<float> out(2048, -1.0f);
    Mixer_MixData(device_.get(), out.data(), 1024, true);
    EXPECT_EQ(out[2 * 239], 0.0f);
    EXPECT_EQ(out[2 * 240], 1.0f);
    EXPECT_EQ(out[2 * 1023 + 1], 1.0f);
    // The field holds the frames left to play in this block after the wait, 1024 - 240 = 784, and
    // not the length of the wait.
    EXPECT_EQ(Source(id)->delayedFrames, 784);
    // The position moves by those 784 frames and not by the whole block, or the source would skip
    // the 240 it has not played.
    Mixer_AdvanceSources(device_.get(), 1024);
    EXPECT_EQ(Source(id)->samplePosition, 784u);
}

TEST_F(MixerTest, LoopFrom190By25EndsAt115) {
    // A step of 1/1024 is a power of two, so the sample values are exact in a float.
    const std::vector<float> ramp = Ramp(300, 1.0f / 1024);
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO_FLOAT32, ramp.data(), 300 * 4, 48000);
    const uint32_t id = PlayFlat(buffer);
    alSourcei(id, AL_LOOPING, 1);
    ALbuffer* record = Context_FindBuffer(context_, buffer);
    // The loop is set on the buffer record itself. The end is exclusive: frame 199 is the last one
    // heard, and 100 follows it.
    record->loopStart = 100;
    record->loopEnd = 200;
    alSourcef(id, AL_SAMPLE_OFFSET, 190.0f);
    const std::vector<float> out = MixFloat(25);
    // 190 + 25 = 215 lies past the end at 200, so the loop length of 100 is taken off, giving 115.
    EXPECT_EQ(Source(id)->samplePosition, 115u);
    EXPECT_EQ(Source(id)->state, AL_PLAYING);
    // The heard frames wrap with the position: 190..199, then 100..114.
    EXPECT_FLOAT_EQ(out[2 * 9], 199.0f / 1024);
    EXPECT_FLOAT_EQ(out[2 * 10], 100.0f / 1024);
    EXPECT_FLOAT_EQ(out[2 * 24], 114.0f / 1024);
}

TEST_F(MixerTest, QueueRunPastItsEndStopsWithEverythingProcessed) {
    std::vector<float> first(100, 0.5f);
    std::vector<float> second(100, 0.25f);
    const uint32_t buffers[2] = {NewBuffer(AL_FORMAT_MONO_FLOAT32, first.data(), 400, 48000),
                                 NewBuffer(AL_FORMAT_MONO_FLOAT32, second.data(), 400, 48000)};
    const uint32_t id = NewSource();
    alSourcei(id, AL_SOURCE_UNSPATIALISED, 1);
    alSourceQueueBuffers(id, 2, buffers);
    alSourcePlay(id);
    // The queue holds 200 frames, so this block crosses from one buffer to the next and then runs
    // 56 frames past the end.
    const std::vector<float> out = MixFloat(256);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.5f);
    // The second buffer begins on the very next frame, with no gap or repeat at the seam.
    EXPECT_FLOAT_EQ(out[2 * 100], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 199], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 200], 0.0f);
    // The position starts at -1 so that the 0 checked below must come from the query.
    int32_t state = 0, processed = 0, queued = 0, position = -1;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    alGetSourcei(id, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(id, AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(processed, 2);
    // Running out does not unqueue anything: processed buffers still count as queued.
    EXPECT_EQ(queued, 2);
    EXPECT_EQ(Source(id)->samplePosition, 0u);
    EXPECT_EQ(Source(id)->currentBuffer, nullptr);
    alGetSourcei(id, AL_SAMPLE_OFFSET, &position);
    EXPECT_EQ(position, 0);

    // Without a queue the source stops at its end and keeps its buffer.
    const uint32_t single = PlayFlat(buffers[0]);
    // 150 frames are more than the 100 in the buffer, so the source reaches its end within the
    // block.
    MixFloat(150);
    EXPECT_EQ(Source(single)->state, AL_STOPPED);
    EXPECT_NE(Source(single)->currentBuffer, nullptr);
}

TEST_F(MixerTest, SixteenBitDeviceClampsFullScale) {
    // The device format is changed before the source plays, and the block is then mixed straight
    // into 16-bit samples.
    UseDevice(AL_FORMAT_STEREO16, 48000);
    const float frames[6] = {1.0f, -1.0f, 0.5f, -0.25f, 2.0f, -3.0f};
    const uint32_t buffer = NewBuffer(AL_FORMAT_STEREO_FLOAT32, frames, sizeof frames, 48000);
    PlayFlat(buffer);
    int16_t out[6] = {};
    Mixer_MixData(device_.get(), out, 3, true);
    // Samples are scaled by 32768, so 0.5 becomes 16384. Full scale 1.0 would be 32768, one more
    // than fits, and is clamped to 32767, while -1.0 fits exactly as -32768.
    const int16_t expected[6] = {32767, -32768, 16384, -8192, 32767, -32768};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST_F(MixerTest, StereoSourceAtTheListenerKeepsItsSidesAt0_7071) {
    // The sides differ in sign and size, 0.5 and -0.25, so a swap or a mix down to mono would
    // show.
    const int16_t frames[4] = {16384, -8192, 16384, -8192};
    const uint32_t buffer = NewBuffer(AL_FORMAT_STEREO16, frames, sizeof frames, 48000);
    const uint32_t id = NewSource();
    alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
    alSourcef(id, AL_GAIN, 0.8f);
    alSourcePlay(id);
    const std::vector<float> out = MixFloat(2);
    // The left side comes to 0.5 * 0.8 * 0.7071, about 0.283, and the right to about -0.141.
    EXPECT_NEAR(out[0], 0.5f * 0.8f * 0.70710677f, 1e-6f);
    EXPECT_NEAR(out[1], -0.25f * 0.8f * 0.70710677f, 1e-6f);
    float applied = 0.0f;
    alGetSourcef(id, AL_GAIN, &applied);
    EXPECT_FLOAT_EQ(applied, 0.8f) << "the applied gain follows once a block is mixed";
}

TEST_F(MixerTest, GainChangeRampsAcrossTheNextBlock) {
    std::vector<float> ones(1000, 1.0f);
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), 4000, 48000);
    const uint32_t id = PlayFlat(buffer);
    const std::vector<float> first = MixFloat(100);
    EXPECT_FLOAT_EQ(first[0], 1.0f) << "the first block does not ramp from silence";
    EXPECT_FLOAT_EQ(first[198], 1.0f);
    alSourcef(id, AL_GAIN, 0.5f);
    const std::vector<float> second = MixFloat(100);
    // The gain falls in a straight line from 1.0: frame 50 has 0.75 and frame 99 has 0.505, so the
    // target of 0.5 is reached only as the next block begins.
    for (int i : {0, 1, 50, 99}) {
        EXPECT_NEAR(second[static_cast<size_t>(2 * i)], 1.0f - 0.5f * static_cast<float>(i) / 100.0f, 1e-5f)
            << i;
    }
    const std::vector<float> third = MixFloat(10);
    EXPECT_FLOAT_EQ(third[0], 0.5f);
}

TEST_F(MixerTest, SkippedSourcesAndUntouchedOutput) {
    std::vector<float> ones(100, 1.0f);
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO_FLOAT32, ones.data(), 400, 48000);
    const uint32_t masked = PlayFlat(buffer);
    // The mask is changed after the play call and still applies to the block mixed next.
    alSourceSetListenerMask(masked, 2);
    std::vector<float> out = MixFloat(8);
    EXPECT_EQ(out[0], 0.0f) << "a source whose mask shares no bit with the device is not heard";

    // A double-precision buffer has no mixer: reported, silent, but it still runs to its end.
    std::vector<double> doubles(50, 1.0);
    // 400 bytes are 50 doubles, fewer than the 64 frames mixed below, so the source must reach its
    // end in that block.
    const uint32_t wide = NewBuffer(AL_FORMAT_MONO_DOUBLE_EXT, doubles.data(), 400, 48000);
    alSourceStop(masked);
    const uint32_t silent = PlayFlat(wide);
    // The capture wraps only the mix, since that is when the missing format is reported.
    Console_BeginCapture();
    out = MixFloat(64);
    EXPECT_NE(Console_EndCapture().find("no mixing function for 1 source channels 8 source bytes"),
              std::string::npos);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(Source(silent)->state, AL_STOPPED);

    // Without a bus registry (or without a context) the block is left as it was.
    AudioBusManager_Destroy();
    // A fill value other than zero tells an untouched block from one that was cleared to silence.
    out.assign(16, -7.0f);
    Mixer_MixData(device_.get(), out.data(), 8, true);
    EXPECT_EQ(out[3], -7.0f);
}

}  // namespace

}  // namespace mixer_test
