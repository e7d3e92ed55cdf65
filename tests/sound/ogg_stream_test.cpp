/*
 * Checks Ogg Vorbis streaming by comparing what the audio engine renders with the same stream
 * decoded in one go through Tremor. The tests on OggStreamTest use polling and a stepped clock in
 * place of threads and real time: each Step moves the clock 16 ms, runs the audio update and
 * renders the matching 768 frames. Align then finds where the expected audio begins in that
 * output, and Mismatches counts the samples that differ. Sync groups are driven the same way, loop
 * points are checked on a bare channel, and the last test lets a real stream thread feed a voice.
 * Tests that need an Ogg fixture are skipped when it was not built.
 */
#include "sound/ogg_audio.h"

#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_engine_fixture.h"
#include "code/console.h"
#include "platform/thread.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/ogg_channel.h"
#include "sound_asset_support.h"

namespace ogg_stream_test {

namespace {

// The whole stream decoded at once: interleaved 16-bit samples.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& bytes) {
    OggMemorySource source{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    OggVorbis_File file;
    if (Ogg_OpenMemory(&source, &file) != 0) return {};
    // ov_pcm_total counts frames, so the factor of 2 holds for stereo streams only: 6 s at 48 kHz
    // is 288,000 frames, or 576,000 samples.
    std::vector<int16_t> samples(static_cast<size_t>(ov_pcm_total(&file, -1)) * 2);
    size_t done = 0;
    int bitstream = 0;
    while (done < samples.size()) {
        // ov_read takes and returns bytes and may deliver less than asked, so `done` counts
        // samples and each call continues where the last one stopped. A request is capped at 8192
        // samples, 16,384 bytes.
        const long got =
            ov_read(&file, reinterpret_cast<char*>(samples.data() + done),
                    static_cast<int>(std::min<size_t>(samples.size() - done, 8192) * 2), &bitstream);
        // 0 is the end of the stream and a negative value an error; either way the resize below
        // keeps just the samples decoded so far.
        if (got <= 0) break;
        done += static_cast<size_t>(got) / 2;
    }
    ov_clear(&file);
    samples.resize(done);
    return samples;
}

class OggStreamTest : public AudioEngineTest {
protected:
    void SetUp() override {
        // Both switches come before the base SetUp so that the engine starts up already polling on
        // the stepped clock; the output then depends on the number of steps, not on thread timing.
        OggAudio_ForcePolling(true);
        Host_UseSteppedClock(true);
        AudioEngineTest::SetUp();
    }
    void TearDown() override {
        // The engine goes down while polling is still forced. The flag is cleared afterwards
        // because the last test, on the plain fixture, expects polling to be off.
        AudioEngineTest::TearDown();
        OggAudio_ForcePolling(false);
    }

    // A compressed asset over fixture bytes; its sound id.
    int32_t AddSound(const std::vector<uint8_t>& bytes, const char* name) {
        auto sound = std::make_unique<cAudio_Sound>();
        sound->name = name;
        sound->compressed = true;
        // The asset holds a pointer into `bytes`, so the caller must keep that vector alive and
        // unresized while the sound can still be decoded.
        sound->compressedData = bytes.data();
        sound->compressedSize = static_cast<uint32_t>(bytes.size());
        Audio_AssetSounds().push_back(std::move(sound));
        // The id is the index in the asset list, which the tests also use to reach the sound
        // again.
        return static_cast<int32_t>(Audio_AssetSounds().size()) - 1;
    }

    // Frames of 16 ms of the clock: one audio update, then the block the device takes.
    static std::vector<float> Step(int32_t frames = 768) {
        // 16,000 microseconds equal the default 768 frames at 48 kHz (768 / 48,000 = 0.016 s).
        // Passing another `frames` makes the clock and the rendered audio run at different rates.
        Host_AdvanceSteppedClock(16000);
        Audio_Tick();
        return Render(frames);
    }
    static std::vector<float> Steps(int count) {
        std::vector<float> out;
        for (int i = 0; i < count; ++i) {
            std::vector<float> block = Step();
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    // Where the rendered frames start within `expected` (the first frames that agree), or -1.
    static int64_t Align(const std::vector<float>& out, const std::vector<float>& expected) {
        // Skips the leading silence of `out`, then tries each shift into `expected` until 64
        // samples in a row agree. The shift is needed because the stream may itself open with
        // zeros that were skipped as silence: with the first sound at sample 1540 and a match at
        // shift 4, `expected` begins at sample 1536.
        size_t first = 0;
        while (first < out.size() && out[first] == 0.0f) ++first;
        for (size_t shift = 0; shift + first < expected.size() && shift < 4096; ++shift) {
            bool same = true;
            for (size_t i = 0; i < 64 && same; ++i) {
                same = first + i < out.size() && shift + i < expected.size() &&
                       std::fabs(out[first + i] - expected[shift + i]) < 2e-6f;
            }
            if (same) return static_cast<int64_t>(first) - static_cast<int64_t>(shift);
        }
        // INT64_MIN means that no shift matched. Another negative result would mean that the
        // output lacks the beginning of `expected`, so callers check for both before using the
        // value as an index.
        return INT64_MIN;
    }

    static std::vector<float> ToFloat(const std::vector<int16_t>& samples) {
        std::vector<float> out(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
        return out;
    }

    // Counts the samples of `out` from `start` that differ from `expected`.
    static size_t Mismatches(const std::vector<float>& out, int64_t start,
                             const std::vector<float>& expected) {
        size_t bad = 0;
        // The count stops at the end of the shorter vector, so missing output is not a mismatch:
        // callers must check the compared length themselves. `start` must not be negative, because
        // it is cast to an unsigned index.
        for (size_t i = 0; i < expected.size() && static_cast<size_t>(start) + i < out.size(); ++i) {
            // One 16-bit step is 1 / 32768, about 3e-5, so the tolerance absorbs float rounding
            // but still catches a sample that is off by one step, even after the pan gain.
            if (std::fabs(out[static_cast<size_t>(start) + i] - expected[i]) > 2e-6f) {
                ++bad;
            }
        }
        return bad;
    }
};

TEST_F(OggStreamTest, ALoopPlaysWithoutAGapAndMatchesTheOfflineDecode) {
    const std::vector<uint8_t> bytes = OggFixture("stereo_48k_6s.ogg");
    if (bytes.empty()) GTEST_SKIP() << "not built: make_test_ogg needs libvorbis-dev";
    const std::vector<float> whole = ToFloat(DecodeAll(bytes));
    ASSERT_EQ(whole.size(), 6u * 48000 * 2);

    const int32_t id = AddSound(bytes, "loop");
    Audio_AssetSounds()[static_cast<size_t>(id)]->loopStart = 2.0;
    Audio_AssetSounds()[static_cast<size_t>(id)]->loopEnd = 4.0;
    const int32_t voiceId = Audio_PlaySound(AudioPlayParams::Plain(id, 1, true));
    ASSERT_GE(voiceId, 0);
    CNoise* voice = Audio_FindVoice(voiceId);
    ASSERT_NE(voice, nullptr);

    // 0 to 4 s, then 2 to 4 s again and again: 9 s of it, at the centre pan's gain.
    std::vector<float> expected(whole.begin(), whole.begin() + 4 * 96000);
    // One second is 96,000 samples. The body of 4 s grows by 2 s per pass, 4 to 6 to 8 to 10 s,
    // and stops there as the first length of at least 9 s.
    while (expected.size() < 9u * 96000)
        expected.insert(expected.end(), whole.begin() + 2 * 96000, whole.begin() + 4 * 96000);
    for (float& sample : expected) sample *= std::sqrt(0.5f);

    std::vector<float> out;
    std::vector<double> positions;
    // 520 steps of 16 ms render 8.32 s, enough to cross the loop end at 4 s and again at 6 s of
    // playing time.
    for (int i = 0; i < 520; ++i) {
        std::vector<float> block = Step();
        out.insert(out.end(), block.begin(), block.end());
        positions.push_back(OggAudio_VoicePosition(voice));
    }
    const int64_t start = Align(out, expected);
    ASSERT_NE(start, INT64_MIN);
    ASSERT_GE(start, 0);
    // Cuts the reference to what was rendered after the start. The length check that follows keeps
    // the comparison from passing on a short stretch that never reached a wrap.
    expected.resize(std::min(expected.size(), out.size() - static_cast<size_t>(start)));
    ASSERT_GT(expected.size(), 8u * 96000);
    EXPECT_EQ(Mismatches(out, start, expected), 0u);

    // The position climbs to 4 s and jumps back to 2 s at each wrap.
    int wraps = 0;
    // A position lower than the one before can only be a wrap here. The 0.1 s margins are wider
    // than the 16 ms between two readings.
    for (size_t i = 1; i < positions.size(); ++i) {
        if (positions[i] < positions[i - 1]) {
            ++wraps;
            EXPECT_GT(positions[i - 1], 3.9);
            EXPECT_LT(positions[i], 2.1);
            EXPECT_GE(positions[i], 2.0);
        }
    }
    EXPECT_GE(wraps, 2);
    EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 4.0);
}

TEST_F(OggStreamTest, AStreamEndsItsVoiceAndAnOffsetPastTheEndFinishesAtOnce) {
    const std::vector<uint8_t> bytes = OggFixture("stereo_48k_6s.ogg");
    if (bytes.empty()) GTEST_SKIP() << "not built: make_test_ogg needs libvorbis-dev";
    const int32_t id = AddSound(bytes, "once");
    AudioPlayParams late = AudioPlayParams::Plain(id, 1, false);
    // The stream is 6 s long, so an offset of 10 s lies past its end. Playing still returns a
    // valid id; the voice is gone within three updates.
    late.offset = 10.0f;
    const int32_t voiceId = Audio_PlaySound(late);
    ASSERT_GE(voiceId, 0);
    Steps(3);
    EXPECT_EQ(Audio_FindVoice(voiceId), nullptr);

    // Voices 5 and 9 share the second stream thread, on its channels 1 and 2.
    std::vector<int32_t> ids;
    // The late voice has been freed, so these ten take the voice indexes 0 to 9; the checks below
    // use the index and ids[5] for the same voice.
    for (int i = 0; i < 10; ++i) ids.push_back(Audio_PlaySound(AudioPlayParams::Plain(id, 1, false)));
    Step();
    for (int v : {5, 9}) {
        const SOggChannel* channel = OggAudio_ChannelOf(v);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->voiceIndex, v);
        EXPECT_EQ(channel->source, Audio_SourcePool()[v]);
        EXPECT_TRUE(channel->active);
    }
    // Sharing a thread must not mean sharing a channel, or one voice would overwrite the other's
    // stream.
    EXPECT_NE(OggAudio_ChannelOf(5), OggAudio_ChannelOf(9));
    // A hard stop ends the channel; the next update frees the voice.
    Audio_StopVoice(Audio_FindVoice(ids[5]), true);
    Step();
    Step();
    EXPECT_FALSE(OggAudio_ChannelOf(5)->active);
    EXPECT_FALSE(Audio_Voices()[5]->active);
}

TEST_F(OggStreamTest, PollingBetweenStepPhasesServicesTheStreams) {
    const std::vector<uint8_t> bytes = OggFixture("stereo_48k_6s.ogg");
    if (bytes.empty()) GTEST_SKIP() << "not built: make_test_ogg needs libvorbis-dev";
    ASSERT_GE(Audio_PlaySound(AudioPlayParams::Plain(AddSound(bytes, "polled"), 1, false)), 0);
    // No audio update: only the polls after the step phases, each more than 15 ms apart.
    Host_AdvanceSteppedClock(16000);
    Audio_PollStreams();
    EXPECT_GT(Peak(768), 0.01f);
    // Each pass takes the 768 frames that its 16 ms of clock stand for, so the sound lasts only if
    // the polls refill the queue as fast as it drains.
    for (int i = 0; i < 20; ++i) {
        Host_AdvanceSteppedClock(16000);
        Audio_PollStreams();
        ASSERT_GT(Peak(768), 0.01f) << "the queue never runs dry, pass " << i;
    }
}

TEST(OggChannelLoopTest, LoopPointsAreClampedToTheStream) {
    SOggChannel channel;
    channel.SetLoopEnd(1.0);
    EXPECT_EQ(channel.loopEnd, 0) << "nothing before the stream is known";
    // With 1000 frames per second and 5000 in total, seconds turn into frames by a factor of 1000
    // and the stream is 5 s long.
    channel.rate = 1000;
    channel.total = 5000;
    struct Case {
        double start, end;
        int64_t loopStart, loopEnd;
    };
    const Case cases[] = {
        {1.0, 0.0, 1000, 5000},  // an end of 0 is the stream's end
        {9.0, 0.0, 4999, 5000},  // a start past the end: one frame before it
        {2.0, 1.0, 2000, 2001},  // an end before the start: one frame after it
        {0.5, 7.0, 500, 5000},   // an end past the stream: the stream's end
        {-1.0, 3.0, 0, 3000},
    };
    for (const Case& c : cases) {
        channel.loopStart = 0;
        channel.loopEnd = 0;
        // The start has to be set first because the end is clamped against it: in the third row an
        // end of 1000 lies before the start of 2000 and becomes 2001, so the loop keeps one frame.
        channel.SetLoopStart(c.start);
        channel.SetLoopEnd(c.end);
        EXPECT_EQ(channel.loopStart, c.loopStart) << c.start << " " << c.end;
        EXPECT_EQ(channel.loopEnd, c.loopEnd) << c.start << " " << c.end;
    }
}

TEST_F(OggStreamTest, SyncStemsMixSampleEqualToAnOfflineMix) {
    const char* names[] = {"stem_a.ogg", "stem_b.ogg", "stem_c.ogg"};
    std::vector<std::vector<uint8_t>> stems;
    for (const char* name : names) stems.push_back(OggFixture(name));
    if (stems[0].empty()) GTEST_SKIP() << "not built: make_test_ogg needs libvorbis-dev";

    // The offline mix: the stems added in order, each sum clamped to +-32767.
    std::vector<int16_t> mixed(3u * 96000, 0);
    // Clamping after each stem makes the order matter: 30000 + 10000 is cut to 32767, and adding
    // -5000 gives 27767, while one clamp of the full sum would give 32767. No stem may be longer
    // than the 3 s of `mixed`, which is indexed by the stem's own length.
    for (const auto& stem : stems) {
        const std::vector<int16_t> samples = DecodeAll(stem);
        for (size_t i = 0; i < samples.size(); ++i)
            mixed[i] = static_cast<int16_t>(std::clamp(mixed[i] + samples[i], -32767, 32767));
    }

    const int32_t group = OggAudio_InitSync(false);
    for (size_t i = 0; i < stems.size(); ++i) {
        // The return value is the stem's place in the group, counted from 0. Adding stems does not
        // start the group.
        EXPECT_EQ(OggAudio_PlaySound(Audio_GetSound(AddSound(stems[i], names[i])), nullptr, group),
                  static_cast<int32_t>(i));
    }
    EXPECT_EQ(OggAudio_SyncGroupState(group), 0);
    OggAudio_StartSyncGroup(group);
    EXPECT_EQ(OggAudio_SyncGroupState(group), 1);
    const std::vector<float> out = Steps(200);  // 3.2 s
    // Unlike the looped voice above, the group's output is compared without the centre pan's gain.
    const std::vector<float> expected = ToFloat(mixed);
    const int64_t start = Align(out, expected);
    ASSERT_NE(start, INT64_MIN);
    ASSERT_GE(start, 0);
    std::vector<float> heard(
        expected.begin(), expected.begin() + static_cast<ptrdiff_t>(std::min(
                                                 expected.size(), out.size() - static_cast<size_t>(start))));
    ASSERT_GT(heard.size(), 2u * 96000);

    EXPECT_EQ(Mismatches(out, start, heard), 0u);
    EXPECT_EQ(OggAudio_SyncGroupFails(group), 0);
    // The track stops at the longest stem.
    EXPECT_NEAR(OggAudio_SyncGroupPosition(group), 3.0, 0.2);

    // Starting a playing group is refused at its next pass, and it plays on.
    Console_BeginCapture();
    // The capture stays open over the steps because the refusal is printed by a later pass, not by
    // this call.
    OggAudio_StartSyncGroup(group);
    Step();
    Step();
    EXPECT_NE(Console_EndCapture().find("OggSyncThread already playing, ignoring new play request\n"),
              std::string::npos);
    EXPECT_EQ(OggAudio_SyncGroupState(group), 1);
    OggAudio_StopSyncGroup(group);
    // A stop shows in the state after a pass, whereas the start above was visible at once.
    Step();
    EXPECT_EQ(OggAudio_SyncGroupState(group), 0);
    OggAudio_DestroySyncGroup(group);
    EXPECT_FALSE(OggAudio_SyncGroupExists(group));
    EXPECT_EQ(OggAudio_SyncGroupPosition(group), -1.0);
}

TEST_F(OggStreamTest, ASyncGroupTakes32StemsAndStartsOnlyWithSounds) {
    const std::vector<uint8_t> bytes = OggFixture("stem_c.ogg");
    if (bytes.empty()) GTEST_SKIP() << "not built: make_test_ogg needs libvorbis-dev";
    const int32_t id = AddSound(bytes, "stem");
    const int32_t empty = OggAudio_InitSync(true);
    // A start request for a group without stems leaves it at state 0 once the pass has run.
    OggAudio_StartSyncGroup(empty);
    Step();
    EXPECT_EQ(OggAudio_SyncGroupState(empty), 0);

    const int32_t group = OggAudio_InitSync(true);
    EXPECT_NE(group, empty);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(OggAudio_PlaySound(Audio_GetSound(id), nullptr, group), i);
    Console_BeginCapture();
    // Places 0 to 31 are taken. The refused stem still gets 32 back, which equals the group's
    // size, so a caller can't tell a refusal by looking for a negative value.
    EXPECT_EQ(OggAudio_PlaySound(Audio_GetSound(id), nullptr, group), 32);
    EXPECT_EQ(Console_EndCapture(), "Too many sounds added to sync group, not adding this one.\n");
    OggAudio_StartSyncGroup(group);
    Steps(4);
    EXPECT_EQ(OggAudio_SyncGroupState(group), 1);
    OggAudio_PauseSyncGroup(group);
    // State 2 is paused: it shows at once and must survive a pass. The resume is checked only
    // after a step.
    EXPECT_EQ(OggAudio_SyncGroupState(group), 2);
    Step();
    EXPECT_EQ(OggAudio_SyncGroupState(group), 2);
    OggAudio_ResumeSyncGroup(group);
    Step();
    EXPECT_EQ(OggAudio_SyncGroupState(group), 1);
}

}  // namespace

namespace {

// The stream thread path: the voice is decoded and queued by "OggThread" on its own.
TEST_F(AudioEngineTest, AStreamThreadFeedsItsVoiceWithoutPolling) {
    const std::vector<uint8_t> bytes = OggFixture("stereo_48k_6s.ogg");
    if (bytes.empty()) GTEST_SKIP() << "not built: make_test_ogg needs libvorbis-dev";
    auto sound = std::make_unique<cAudio_Sound>();
    sound->compressed = true;
    sound->compressedData = bytes.data();
    sound->compressedSize = static_cast<uint32_t>(bytes.size());
    Audio_AssetSounds().push_back(std::move(sound));
    // Sound id 0 relies on the asset just added being the first in the list.
    const int32_t voiceId = Audio_PlaySound(AudioPlayParams::Plain(0, 1, false));
    ASSERT_GE(voiceId, 0);
    EXPECT_FALSE(OggAudio_IsPolling());
    float peak = 0.0f;
    // Waits in real time, at most 200 times 5 ms, and stops at the first block that is not silent.
    // No audio update runs until then, so the sound can only come from the stream thread.
    for (int i = 0; i < 200 && peak == 0.0f; ++i) {
        Thread_Sleep(5);
        peak = Peak(256);
    }
    EXPECT_GT(peak, 0.1f);
    // The first update must keep the voice, as its 6 s stream has barely begun.
    Audio_Tick();
    EXPECT_NE(Audio_FindVoice(voiceId), nullptr);
}

}  // namespace

}  // namespace ogg_stream_test
