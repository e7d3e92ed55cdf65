/*
 * Plays sounds made from script buffers, play queues and stream files through the running engine,
 * and takes recorded audio back as buffers. Buffer data passes through a sound and its voice into
 * the rendered frames, where the tests look for its sign and level. Played queue buffers and
 * recorded audio become events during Audio_Tick, and Http_DispatchCompleted then delivers them,
 * so both calls are needed in that order. The kinds of sound share one id space, each counting
 * from its own base.
 */
#include "sound/audio_buffer_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../networking/async_test_support.h"
#include "../script_error_support.h"
#include "audio_engine_fixture.h"
#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/console.h"
#include "host/audio_capture.h"
#include "platform/thread.h"
#include "sound/audio_sound.h"
#include "sound/audio_stream.h"
#include "sound/audio_voice.h"
#include "support/load_save.h"

namespace buffer_sound_test {

namespace {

class BufferSoundTest : public AudioEngineTest {
protected:
    void SetUp() override {
        AudioEngineTest::SetUp();
        async_test::Install();
    }
    void TearDown() override {
        // The engine goes down before the event support and the buffers, because sounds still
        // count as users of those buffers. The base class then shuts it down a second time.
        Audio_Shutdown();
        async_test::Uninstall();
        Buffer_FreeAll();
        AudioEngineTest::TearDown();
    }

    // A fixed-size buffer of 16-bit samples all `value`; its index.
    static int32_t SampleBuffer(int32_t samples, int16_t value) {
        // Buffer sizes are in bytes, two for each 16-bit sample.
        const int32_t index = Buffer_Create(samples * 2, BUFFER_FIXED, 1);
        IBuffer* buffer = Buffer_Get(index);
        for (int32_t i = 0; i < samples; ++i) std::memcpy(buffer->data + 2 * i, &value, 2);
        return index;
    }
    static std::vector<async_test::FiredEvent> Dispatch() {
        // Dropping earlier events first means that the returned copy holds just what this dispatch
        // fired.
        async_test::Fired().clear();
        Http_DispatchCompleted();
        return async_test::Fired();
    }
};

TEST_F(BufferSoundTest, CreationChecksEveryArgument) {
    // 176400 bytes are 44100 frames of two 16-bit channels, exactly one second at 44100 Hz. The
    // length of 0 in the next call stands for all the data, hence the expected 1.0.
    const int32_t stereo = Buffer_Create(176400, BUFFER_FIXED, 1);
    const int32_t id = Audio_CreateBufferSound(stereo, kAudioFormatS16, 44100, 0, 0, 1);
    ASSERT_EQ(id, kAudioBufferSoundBase);
    EXPECT_FLOAT_EQ(Audio_GetSound(id)->length, 1.0f);
    // A sound registers as a user of its buffer and gives that up when it is freed.
    EXPECT_EQ(Buffer_Get(stereo)->users, 1);

    struct Case {
        int32_t offset, length, rate;
        bool made;
        int32_t storedRate;
        const char* log;
    };
    // The end of the range may touch the end of the buffer but not pass it: 176300 + 100 = 176400
    // is accepted, 176300 + 101 is not. A rate outside 8000 to 48000 is moved to the nearer limit
    // rather than refused, and a negative offset does not stop the sound from being made.
    const Case cases[] = {
        {-10, 100, 22050, true, 22050, ""},
        {176300, 101, 22050, false, 0,
         "not enough data in buffer to create sound with offset 176300 length 101"},
        {176300, 100, 500, true, 8000, ""},
        {0, 4, 96000, true, 48000, ""},
        // Sums past 32 bits are still refused.
        {INT32_MAX, INT32_MAX, 22050, false, 0, "not enough data"},
    };
    for (const Case& c : cases) {
        Console_BeginCapture();
        const int32_t made = Audio_CreateBufferSound(stereo, kAudioFormatS16, c.rate, c.offset, c.length, 0);
        const std::string log = Console_EndCapture();
        EXPECT_EQ(made >= 0, c.made) << c.offset << " " << c.length;
        if (made >= 0) {
            EXPECT_EQ(Audio_GetSound(made)->sampleRate, c.storedRate);
        }
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }

    const int32_t grow = Buffer_Create(16, BUFFER_GROW, 1);
    Console_BeginCapture();
    // A buffer of the wrong type or with an unknown id is logged and gives -1, while a wrong
    // format or channel value, tested below, raises a script error.
    EXPECT_EQ(Audio_CreateBufferSound(grow, kAudioFormatS16, 8000, 0, 0, 0), -1);
    EXPECT_EQ(Audio_CreateBufferSound(999, kAudioFormatS16, 8000, 0, 0, 0), -1);
    const std::string log = Console_EndCapture();
    EXPECT_NE(log.find("audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"),
              std::string::npos);
    EXPECT_NE(log.find("audio_create_buffer_sound: Invalid buffer id: 999\n"), std::string::npos);
    using errortest::ErrorOf;
    // Format 2 is neither of the two accepted ones, and channel value 3 is the first after mono,
    // stereo and 3D (0 to 2).
    EXPECT_EQ(ErrorOf([&] { Audio_CreateBufferSound(stereo, 2, 8000, 0, 0, 0); }),
              "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
    EXPECT_EQ(ErrorOf([&] { Audio_CreateBufferSound(stereo, kAudioFormatU8, 8000, 0, 0, 3); }),
              "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
}

TEST_F(BufferSoundTest, TheTableGrowsBySixteenAndFreedIdsComeBack) {
    const int32_t buffer = SampleBuffer(64, 100);
    std::vector<int32_t> ids;
    // Seventeen sounds are one more than 16 slots can hold, so the table has to grow to 32.
    for (int i = 0; i < 17; ++i)
        ids.push_back(Audio_CreateBufferSound(buffer, kAudioFormatS16, 8000, 0, 0, 0));
    EXPECT_EQ(ids[16], kAudioBufferSoundBase + 16);
    EXPECT_EQ(Audio_BufferSounds().size(), 32u);
    EXPECT_EQ(Buffer_Get(buffer)->users, 17);
    EXPECT_EQ(Audio_FreeBufferSound(ids[3]), 1);
    EXPECT_EQ(Audio_FreeBufferSound(ids[3]), 0);
    // The refused second free must not lower the count again: 17 - 1 = 16.
    EXPECT_EQ(Buffer_Get(buffer)->users, 16);
    // Slots 17 to 31 are empty as well, yet the freed slot is the one used.
    EXPECT_EQ(Audio_CreateBufferSound(buffer, kAudioFormatS16, 8000, 0, 0, 0), ids[3]);
}

TEST_F(BufferSoundTest, AQueueHandsBackPlayedBuffersAndTheRestWhenFreed) {
    // Queues have a lower limit of 1000 Hz, unlike the 8000 Hz of buffer sounds; the upper limit
    // of 48000 is the same.
    const int32_t queue = Audio_CreatePlayQueue(kAudioFormatS16, 500, 0);
    EXPECT_EQ(Audio_GetSound(queue)->sampleRate, 1000);
    EXPECT_EQ(Audio_GetSound(Audio_CreatePlayQueue(kAudioFormatS16, 96000, 0))->sampleRate, 48000);
    const int32_t q = Audio_CreatePlayQueue(kAudioFormatS16, 48000, 0);
    // 480 samples last 10 ms at 48 kHz. The two buffers have opposite signs, so the output shows
    // which of them is being heard.
    const int32_t first = SampleBuffer(480, 16384);
    const int32_t second = SampleBuffer(480, -16384);
    const int32_t voice = Audio_QueueBufferSound(q, first, 0, 0);
    ASSERT_GE(voice, 0);
    // The second buffer joins the voice that the first call set up, so the handle is the same.
    EXPECT_EQ(Audio_QueueBufferSound(q, second, 0, 0), voice);
    EXPECT_EQ(Peak(64), 0.0f) << "queuing does not start playback";

    ASSERT_GE(Audio_PlaySound(AudioPlayParams::Plain(q, 1, false)), 0);
    // The first buffer fills frames 0 to 479 and the second 480 to 959; the rest of the 1200 lets
    // both finish. Output is interleaved stereo, so out[2 * 100] is the left sample of frame 100.
    const std::vector<float> out = Render(1200);
    EXPECT_GT(out[2 * 100], 0.1f);
    EXPECT_LT(out[2 * 700], -0.1f);
    // The tick finds the finished buffers and queues one event for each, oldest first.
    Audio_Tick();
    const auto played = Dispatch();
    ASSERT_EQ(played.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(played[i].eventNumber, ASYNC_EVENT_AUDIO_PLAYBACK);
        EXPECT_EQ(played[i].map.at("queue_id"), std::to_string(q));
        EXPECT_EQ(played[i].map.at("buffer_id"), std::to_string(i == 0 ? first : second));
        EXPECT_EQ(played[i].map.at("queue_shutdown"), "0");
    }
    // Once played and handed back, the buffer has no user left and a script may reuse it.
    EXPECT_EQ(Buffer_Get(first)->users, 0);

    // Freeing the queue reports what is left with the slot number and the shutdown flag.
    Audio_QueueBufferSound(q, first, 0, 0);
    Audio_QueueBufferSound(q, second, 0, 0);
    EXPECT_EQ(Audio_FreePlayQueue(q), 1);
    // Freeing the queue posts these events itself, so no tick comes before the dispatch.
    const auto dropped = Dispatch();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].map.at("queue_id"), std::to_string(q - kAudioQueueBase));
    EXPECT_EQ(dropped[1].map.at("queue_shutdown"), "1");
    EXPECT_EQ(Audio_FreePlayQueue(q), 0);
    Console_BeginCapture();
    EXPECT_EQ(Audio_QueueBufferSound(q, first, 0, 0), -1);
    EXPECT_EQ(Console_EndCapture(),
              "audio_queue_buffer_sound: Invalid queue id: " + std::to_string(q) + "\n");
}

TEST_F(BufferSoundTest, BuffersFreedWhileQueuedAreNeverPlayed) {
    const int32_t q = Audio_CreatePlayQueue(kAudioFormatS16, 48000, 0);
    // Each buffer lasts 4800 frames. The levels are 0.5 and -0.25 of full scale, so the sign of
    // the output tells them apart.
    const int32_t first = SampleBuffer(4800, 16384);
    const int32_t second = SampleBuffer(4800, -8192);
    Audio_QueueBufferSound(q, first, 0, 0);
    Audio_QueueBufferSound(q, second, 0, 0);
    ASSERT_GE(Audio_PlaySound(AudioPlayParams::Plain(q, 1, false)), 0);
    // Only 100 frames are taken, which leaves 4700 of the first buffer unplayed when its sound is
    // freed.
    EXPECT_GT(Render(100)[2 * 99], 0.1f);

    // The engine buffer going away does not touch the sound's own copy.
    Buffer_Free(second);
    // The playing buffer sound is freed: the source moves on to the next queued buffer.
    ASSERT_EQ(Audio_FreeBufferSound(kAudioBufferSoundBase), 1);
    // Negative from frame 0 means that nothing more of the first buffer is heard. The 4800 frames
    // use up the second one, so the next render is silent.
    const std::vector<float> out = Render(4800);
    EXPECT_LT(out[0], -0.05f);
    EXPECT_LT(out[2 * 4700], -0.05f);
    EXPECT_EQ(Peak(64), 0.0f) << "the queue ran out";
}

TEST_F(BufferSoundTest, RecordingHandsCapturedAudioToScripts) {
    HostAudioFormat format;
    format.frequency = 16000;
    format.channels = 1;
    format.sample = HostAudioSample::S16;
    HostAudio_UseManualCapture(true, {"mic one", "mic two"}, format);
    EXPECT_EQ(Audio_EnumerateRecorders(), 2);
    // Devices are numbered from 0, so of the two only 0 and 1 are valid. The result is the number
    // of the event map slot that holds the details.
    const int32_t info = Audio_GetRecorderInfo(1);
    ASSERT_GE(info, 0);
    EXPECT_EQ(async_test::Slots()[static_cast<size_t>(info)]->at("name"), "mic two");
    Console_BeginCapture();
    EXPECT_EQ(Audio_GetRecorderInfo(2), -1);
    EXPECT_EQ(Audio_StartRecording(3), -1);
    EXPECT_EQ(Console_EndCapture(),
              "audio_get_recorder_info: device 2 no longer attached\naudio_start_recording: device 3 out of "
              "range\n");

    // The result numbers the recording and not the device: device 1 is recorded as 0, which is
    // also the channel_index in the event.
    const int32_t recording = Audio_StartRecording(1);
    ASSERT_EQ(recording, 0);
    Console_BeginCapture();
    EXPECT_EQ(Audio_StartRecording(1), -1);
    EXPECT_EQ(Console_EndCapture(), "audio_start_recording: device 1 already recording\n");

    // 0.1 s waiting is not enough; more is handed over in a buffer.
    std::vector<int16_t> samples(1600, 1234);
    ASSERT_TRUE(HostAudio_ManualCapturePush(samples.data(), 1600));
    Audio_Tick();
    EXPECT_TRUE(Dispatch().empty());
    samples.assign(400, -77);
    HostAudio_ManualCapturePush(samples.data(), 400);
    Audio_Tick();
    // Before the event runs, its buffer holds the captured samples in order.
    int32_t captured = -1;
    // The pending event is not known by number here, so its map is recognised by having a
    // data_len.
    for (const auto& slot : async_test::Slots()) {
        if (slot.has_value() && slot->count("data_len") != 0) captured = std::stoi(slot->at("buffer_id"));
    }
    ASSERT_NE(Buffer_Get(captured), nullptr);
    int16_t first = 0, last = 0;
    std::memcpy(&first, Buffer_Get(captured)->data, 2);
    // Byte 3998 is where the last of the 2000 samples begins.
    std::memcpy(&last, Buffer_Get(captured)->data + 3998, 2);
    EXPECT_EQ(first, 1234);
    EXPECT_EQ(last, -77);
    async_test::Fired().clear();
    Http_DispatchCompleted();
    ASSERT_EQ(async_test::Fired().size(), 1u);
    const async_test::FiredEvent& event = async_test::Fired()[0];
    EXPECT_EQ(event.eventNumber, ASYNC_EVENT_AUDIO_RECORDING);
    EXPECT_EQ(event.map.at("data_len"), "4000");
    EXPECT_EQ(event.map.at("channel_index"), "0");
    EXPECT_EQ(Buffer_Get(std::stoi(event.map.at("buffer_id"))), nullptr) << "freed after the event";

    EXPECT_EQ(Audio_StopRecording(recording), 0);
    Console_BeginCapture();
    EXPECT_EQ(Audio_StopRecording(recording), -1);
    EXPECT_EQ(Console_EndCapture(), "audio_stop_recording : recorder 0 is not currently recording\n");
    EXPECT_EQ(Audio_StartRecording(1), 0) << "the same device starts again after a stop";
    // The fixture resets only the manual output, so the capture side is put back here.
    HostAudio_UseManualCapture(false, {}, HostAudioFormat{});
}

TEST_F(BufferSoundTest, StreamsComeFromFilesAndKeepTheirSlotWhenDestroyed) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("stream_test_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
#ifdef OGG_FIXTURE_DIR
    std::filesystem::copy_file(std::filesystem::path(OGG_FIXTURE_DIR) / "stereo_48k_6s.ogg",
                               folder / "music.ogg", std::filesystem::copy_options::overwrite_existing);
#endif
    std::filesystem::create_directories(folder / "save");
    // Stream names are resolved against the folder of this path, as the full path checked below
    // shows.
    LoadSave_SetDataFilePath((folder / "game.dat").c_str());
    LoadSave_SetSaveDirectory((folder / "save").c_str());
    Console_BeginCapture();
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_EQ(Console_EndCapture(), "audio_create_stream : could not file file 'missing.ogg'\n");
    const int32_t stream = Audio_CreateStream("music.ogg");
    ASSERT_EQ(stream, kAudioStreamBase);
    EXPECT_EQ(Audio_GetSound(stream)->path, (folder / "music.ogg").string());
#ifdef OGG_FIXTURE_DIR
    const int32_t voice = Audio_PlaySound(AudioPlayParams::Plain(stream, 1, false));
    ASSERT_GE(voice, 0);
    float peak = 0.0f;
    // Decoded audio may take some rounds to arrive, so each round ticks, waits 5 ms and renders
    // 512 frames, and the loop ends early once something is heard. A hundred rounds are about 1.07
    // s of output.
    for (int i = 0; i < 100 && peak < 0.1f; ++i) {
        Audio_Tick();
        Thread_Sleep(5);
        peak = std::max(peak, Peak(512));
    }
    EXPECT_GT(peak, 0.1f);
#endif
    // A streamed asset names its file, found beside the data file on its first play.
    for (const char* name : {"music.ogg", "absent.ogg"}) {
        // The two sounds are added straight to the asset table, where a sound's index is its
        // place; they become the last two entries, assets - 2 and assets - 1.
        auto asset = std::make_unique<cAudio_Sound>();
        asset->streamed = true;
        asset->name = name;
        Audio_AssetSounds().push_back(std::move(asset));
    }
    const auto assets = static_cast<int32_t>(Audio_AssetSounds().size());
    EXPECT_GE(Audio_PlaySound(AudioPlayParams::Plain(assets - 2, 1, false)), 0);
    EXPECT_EQ(Audio_GetSound(assets - 2)->path, (folder / "music.ogg").string());
    Console_BeginCapture();
    EXPECT_EQ(Audio_FindVoice(Audio_PlaySound(AudioPlayParams::Plain(assets - 1, 1, false))), nullptr)
        << "not started";
    EXPECT_EQ(Console_EndCapture(), "COggAudio::PlaySound- could not find audio file for sound absent.ogg\n");

    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_GetSound(stream), nullptr);
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    // Unlike buffer sounds, a new stream does not take over the id just destroyed.
    EXPECT_EQ(Audio_CreateStream("music.ogg"), kAudioStreamBase + 1);
    Console_BeginCapture();
    EXPECT_EQ(Audio_DestroyStream(12), -1);
    EXPECT_EQ(Console_EndCapture(), "audio_destroy_stream : Invalid stream id: 12\n");
    // The paths set above are global and point into the folder about to be removed.
    LoadSave_Reset();
    std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace buffer_sound_test
