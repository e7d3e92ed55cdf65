#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "code/console.h"
#include "host/audio_output.h"
#include "host/scoped_env.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/audio_bus.h"

namespace output_device_test {

namespace {

HostAudioFormat Format(int32_t frequency, int32_t channels, HostAudioSample sample) {
    HostAudioFormat format;
    format.frequency = frequency;
    format.channels = channels;
    format.sample = sample;
    return format;
}

// The layer started through QBOpenAL_Init on whatever device opens, with the bus registry.
class OutputDeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        QBOpenAL_Shutdown();
        AudioBusManager_Destroy();
        HostAudio_UseManualOutput(false, HostAudioFormat{});
        Mixer_SetLastMixTime(0);
    }

    void Start() {
        AudioBusManager_Create();
        ASSERT_TRUE(QBOpenAL_Init(nullptr, nullptr));
        device_ = alcGetContextsDevice(alcGetCurrentContext());
    }

    // A playing, unspatialised source over `frames` frames of mono float `value` at 48 kHz.
    uint32_t Play(int32_t frames, float value, bool queue = false) {
        samples_.emplace_back(static_cast<size_t>(frames), value);
        uint32_t buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples_.back().data(), frames * 4, 48000);
        uint32_t id = 0;
        alGenSources(1, &id);
        alSourcei(id, AL_SOURCE_UNSPATIALISED, 1);
        if (queue) {
            alSourceQueueBuffers(id, 1, &buffer);
        } else {
            alSourcei(id, AL_BUFFER, static_cast<int32_t>(buffer));
        }
        alSourcePlay(id);
        return id;
    }

    int32_t State(uint32_t id) {
        int32_t state = 0;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        return state;
    }

    // Waits (real time, at most 10 s) until the source stops.
    bool WaitStopped(uint32_t id) {
        for (int i = 0; i < 10000 && State(id) != AL_STOPPED; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return State(id) == AL_STOPPED;
    }

    // Plays a quarter second (12,000 frames, 7.5 blocks of 1,600) and checks it stops once
    // the clock has let its blocks through: never before 7 blocks' time, well within 5 s.
    void PlayQuarterSecondInRealTime() {
        const auto start = std::chrono::steady_clock::now();
        const uint32_t id = Play(12000, 0.5f);
        ASSERT_TRUE(WaitStopped(id));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed, std::chrono::microseconds(7 * 33333));
        EXPECT_LT(elapsed, std::chrono::seconds(5));
    }

    ALCdevice_struct* device_ = nullptr;
    std::vector<std::vector<float>> samples_;
};

// The id of this process's thread with the name, or an empty text.
std::string ThreadNamed(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return task.path().filename().string();
    }
    return {};
}

// Times the thread was switched out so far: each sleep and wake-up counts one.
long Switches(const std::string& tid) {
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::stringstream text;
    text << status.rdbuf();
    const std::string all = text.str();
    long total = 0;
    const std::regex line("ctxt_switches:\\s+(\\d+)");
    for (std::sregex_iterator it(all.begin(), all.end(), line), end; it != end; ++it) total += std::stol((*it)[1]);
    return total;
}

TEST_F(OutputDeviceTest, ManualDeviceRendersExactFloatFrames) {
    HostAudio_UseManualOutput(true, Format(48000, 2, HostAudioSample::F32));
    Start();
    EXPECT_NE(dynamic_cast<ALCdevice_sdl*>(device_), nullptr);
    EXPECT_EQ(device_->format, AL_FORMAT_STEREO_FLOAT32);
    const uint32_t id = Play(1000, 0.5f);
    alSourcef(id, AL_GAIN, 0.5f);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(HostAudio_ManualRender(600, &bytes), 600);
    ASSERT_EQ(bytes.size(), 600u * 2 * 4);
    std::vector<float> out(1200);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1199], 0.25f);
    ASSERT_EQ(HostAudio_ManualRender(600, &bytes), 600);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    EXPECT_FLOAT_EQ(out[2 * 399], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 400], 0.0f) << "the 1,000 frames end 400 frames into the second block";
    EXPECT_EQ(State(id), AL_STOPPED);
}

TEST_F(OutputDeviceTest, DeviceFormatFollowsTheStream) {
    HostAudio_UseManualOutput(true, Format(44100, 6, HostAudioSample::S16));
    Start();
    EXPECT_EQ(device_->format, AL_FORMAT_51CHN16);
    EXPECT_EQ(device_->frequency, 44100);
    EXPECT_EQ(device_->outputChannels, 6);
    const uint32_t id = Play(100, 1.0f);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(HostAudio_ManualRender(10, &bytes), 10);
    int16_t first[6];
    std::memcpy(first, bytes.data(), sizeof first);
    for (int16_t sample : first) EXPECT_EQ(sample, 32767);
    EXPECT_EQ(State(id), AL_PLAYING);

    struct Row {
        int32_t bytes;
        bool isFloat;
        int32_t channels, format;
    };
    const Row rows[] = {{4, true, 2, AL_FORMAT_STEREO_FLOAT32}, {2, false, 6, AL_FORMAT_51CHN16},
                        {1, false, 8, AL_FORMAT_71CHN8},        {4, true, 3, AL_FORMAT_MONO_FLOAT32},
                        {2, false, 7, AL_FORMAT_61CHN16},       {3, false, 2, AL_FORMAT_STEREO_FLOAT32}};
    for (const Row& row : rows) EXPECT_EQ(Device_FormatFor(row.bytes, row.isFloat, row.channels), row.format);
}

TEST_F(OutputDeviceTest, NoDeviceFallsBackToTheNullDeviceThread) {
    HostAudio_UseManualOutput(true, Format(0, 2, HostAudioSample::F32));
    Console_BeginCapture();
    Start();
    EXPECT_NE(Console_EndCapture().find(
                  "Could not initialize audio output device.  Falling back to use dummy output."),
              std::string::npos);
    EXPECT_NE(dynamic_cast<ALCdevice_null*>(device_), nullptr);
    PlayQuarterSecondInRealTime();
}

// With nothing playing the null device's thread sleeps (it used to wake every millisecond and
// mix silence); a voice wakes it, it mixes once per block while the voice plays, and a voice
// started after a long idle stretch is not run through that stretch in one go.
TEST_F(OutputDeviceTest, NullDeviceSleepsUntilAVoicePlays) {
    HostAudio_UseManualOutput(true, Format(0, 2, HostAudioSample::F32));
    Start();
    ASSERT_NE(dynamic_cast<ALCdevice_null*>(device_), nullptr);
    std::string tid;
    for (int i = 0; i < 1000 && tid.empty(); ++i) {
        tid = ThreadNamed("ALCdevice_null ");  // the system keeps 15 characters of a name
        if (tid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(tid.empty()) << "the mixing thread carries its name";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach its wait

    long before = Switches(tid);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LE(Switches(tid) - before, 2) << "no wake-ups while nothing plays";
    EXPECT_EQ(Mixer_GetLastMixTime(), 0) << "no block mixed while nothing plays";

    // A quarter second (7.5 blocks) after 0.4 s of idle: the blocks of the idle stretch are
    // not mixed at once when the voice starts, so it still takes at least 7 blocks' time.
    before = Switches(tid);
    PlayQuarterSecondInRealTime();
    if (HasFatalFailure()) return;
    EXPECT_GT(Mixer_GetLastMixTime(), 0);
    const long playing = Switches(tid) - before;
    EXPECT_LT(playing, 60) << "about one wake-up per 1,600-frame block, not one a millisecond";

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    before = Switches(tid);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(Switches(tid) - before, 2) << "asleep again once the voice stopped";

    // Stopping a sleeping thread wakes it at once.
    const auto closing = std::chrono::steady_clock::now();
    QBOpenAL_Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
}

// A paused voice is nothing to mix: the thread sleeps through the pause and wakes for the
// resumed voice, which then plays out its remaining frames.
TEST_F(OutputDeviceTest, NullDeviceSleepsThroughAPause) {
    HostAudio_UseManualOutput(true, Format(0, 2, HostAudioSample::F32));
    Start();
    const uint32_t id = Play(48000, 0.5f);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    alSourcePause(id);
    float paused = 0.0f;
    alGetSourcef(id, AL_SAMPLE_OFFSET, &paused);
    EXPECT_GT(paused, 0.0f) << "it played before the pause";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    float later = 0.0f;
    alGetSourcef(id, AL_SAMPLE_OFFSET, &later);
    EXPECT_EQ(later, paused) << "a paused voice does not move";
    alSourcePlay(id);
    ASSERT_TRUE(WaitStopped(id)) << "the resumed voice wakes the thread and plays to its end";
}

TEST_F(OutputDeviceTest, SdlWithoutADriverFallsBackAndTheDummyDriverPlaysSilently) {
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        Start();
        EXPECT_NE(dynamic_cast<ALCdevice_null*>(device_), nullptr);
        QBOpenAL_Shutdown();
        AudioBusManager_Destroy();
    }
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    Start();
    EXPECT_NE(dynamic_cast<ALCdevice_sdl*>(device_), nullptr);
    const uint32_t id = Play(4800, 0.5f);
    EXPECT_TRUE(WaitStopped(id)) << "the dummy driver's thread mixes in real time";
}

TEST_F(OutputDeviceTest, LostDeviceFallsBackKeepingTheQueue) {
    HostAudio_UseManualOutput(true, Format(48000, 2, HostAudioSample::F32));
    Start();
    const uint32_t id = Play(4800, 0.5f, true);
    std::vector<float> second(4800, 0.25f);
    uint32_t more = 0;
    alGenBuffers(1, &more);
    alBufferData(more, AL_FORMAT_MONO_FLOAT32, second.data(), 4800 * 4, 48000);
    alSourceQueueBuffers(id, 1, &more);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(HostAudio_ManualRender(1000, &bytes), 1000);

    QBOpenAL_CheckDevice();  // nothing lost yet
    ASSERT_EQ(HostAudio_ManualRender(1000, &bytes), 1000);
    HostAudio_ManualSetLost(true);
    Console_BeginCapture();
    QBOpenAL_CheckDevice();
    EXPECT_NE(Console_EndCapture().find("Audio output device lost."), std::string::npos);
    EXPECT_EQ(HostAudio_ManualRender(1000, &bytes), 0) << "the lost stream is closed";
    float offset = 0.0f;
    alGetSourcef(id, AL_SAMPLE_OFFSET, &offset);
    EXPECT_GE(offset, 2000.0f) << "the position carries over";
    ASSERT_TRUE(WaitStopped(id));
    int32_t processed = 0;
    alGetSourcei(id, AL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(processed, 2) << "both queued buffers were played through on the null thread";
}

// ThreadSanitizer target: main-thread layer calls while the null device's thread mixes.
TEST_F(OutputDeviceTest, MixerThreadAgainstMainThreadCalls) {
    HostAudio_UseManualOutput(true, Format(0, 2, HostAudioSample::F32));
    Start();
    std::vector<float> data(2000, 0.1f);
    uint32_t buffers[4];
    alGenBuffers(4, buffers);
    for (uint32_t b : buffers) alBufferData(b, AL_FORMAT_MONO_FLOAT32, data.data(), 8000, 48000);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        uint32_t ids[8];
        alGenSources(8, ids);
        for (uint32_t id : ids) {
            alSourceQueueBuffers(id, 1, &buffers[round % 4]);
            alSource3f(id, AL_POSITION, static_cast<float>(round % 7), 0, -1);
            alSourcef(id, AL_GAIN, 0.5f);
            alSourcePlay(id);
        }
        alListener3f(AL_POSITION, 0, static_cast<float>(round % 3), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (uint32_t id : ids) {
            alSourceStop(id);
            uint32_t out = 0;
            alSourceUnqueueBuffers(id, 1, &out);
        }
        alDeleteSources(8, ids);
        ++round;
    }
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_GT(Mixer_GetLastMixTime(), 0) << "the thread mixed while the calls ran";
}

}  // namespace

}  // namespace output_device_test
