// The mixer against OpenAL Soft (its loopback device) and against a plain float mixing
// loop, in the same set-up: 128 looping mono 16-bit 44.1 kHz positional voices, 48 kHz
// stereo float out, 1,024-frame blocks, linear resampling, no HRTF.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "peers/openal_peer.h"
#include "platform/memory_manager.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/audio_bus.h"
#include "sound/mixer.h"
#include "sound/spatial.h"

namespace {

// The set-up is shared by all three benchmarks, so one iteration of each renders the same work,
// 128 voices into 1,024 output frames (about 21.3 ms of sound at 48 kHz), and their times per
// iteration can be divided directly.
constexpr int kVoices = 128;
constexpr int kBlock = 1024;
constexpr int kSourceRate = 44100;
constexpr int kOutputRate = 48000;
constexpr int kSourceFrames = 44100;  // one second, looping

// Built on the first call and kept for the process, so pointers into it stay valid while a
// benchmark runs. A step of 0.0627 radians per sample at 44,100 Hz gives a sine of about 440 Hz.
const std::vector<int16_t>& Tone() {
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> s(kSourceFrames);
        for (int i = 0; i < kSourceFrames; ++i)
            s[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(i * 0.0627));
        return s;
    }();
    return samples;
}

// Voices on rings around the listener, every direction and several distances.
void VoicePosition(int voice, float* xyz) {
    // Each voice turns about 0.29 radians (16.6 degrees) past the one before, so the 128 voices go
    // round nearly six times. The radius cycles through 2 to 6: voice 7 gets 2 + 7 % 5 = 4.
    const float angle = static_cast<float>(voice) * 0.7853982f * 0.37f;
    const float radius = 2.0f + static_cast<float>(voice % 5);
    xyz[0] = std::cos(angle) * radius;
    xyz[1] = 0.0f;
    xyz[2] = std::sin(angle) * radius;
}

// kIsRate divides the value by the elapsed seconds, and the division by 1000 turns that into
// milliseconds: 1,000 iterations in 0.1 s give 128 / 0.1 = 1,280 voices per ms.
void SetVoicesProcessed(benchmark::State& state) {
    state.counters["voices_per_ms"] =
        benchmark::Counter(static_cast<double>(kVoices) * static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate);
}

void BM_Mixer_Voices(benchmark::State& state) {
    ALCdevice_null device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    device.frequency = kOutputRate;
    Device_ReadConfig(&device);
    ALCcontext* context = alcCreateContext(&device, nullptr);
    alcMakeContextCurrent(context);
    AudioBusManager_Create();
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    // The size is in bytes: two for each mono 16-bit frame.
    alBufferData(buffer, AL_FORMAT_MONO16, Tone().data(), kSourceFrames * 2, kSourceRate);
    std::vector<uint32_t> sources(kVoices);
    alGenSources(kVoices, sources.data());
    for (int v = 0; v < kVoices; ++v) {
        float xyz[3];
        VoicePosition(v, xyz);
        alSource3f(sources[static_cast<size_t>(v)], AL_POSITION, xyz[0], xyz[1], xyz[2]);
        alSourcei(sources[static_cast<size_t>(v)], AL_BUFFER, static_cast<int32_t>(buffer));
        alSourcei(sources[static_cast<size_t>(v)], AL_LOOPING, 1);
        alSourcePlay(sources[static_cast<size_t>(v)]);
    }
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        // Mixing and advancing the sources are both timed, so an iteration covers a whole block.
        Mixer_MixData(&device, out.data(), kBlock, true);
        Mixer_AdvanceSources(&device, kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    SetVoicesProcessed(state);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    AudioBusManager_Destroy();
}
// All three benchmarks need the same unit, because the reporter keeps times already converted to
// it and the ratios divide them as they are.
BENCHMARK(BM_Mixer_Voices)->Unit(benchmark::kMicrosecond);

void BM_OpenALSoft_Voices(benchmark::State& state) {
    OpenAlPeerSetup setup;
    setup.voices = kVoices;
    setup.samples = Tone().data();
    setup.frames = kSourceFrames;
    setup.sourceRate = kSourceRate;
    setup.outputRate = kOutputRate;
    setup.position = VoicePosition;
    std::string error;
    OpenAlPeer* peer = OpenAlPeer_Create(setup, &error);
    if (peer == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        OpenAlPeer_Render(peer, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    SetVoicesProcessed(state);
    OpenAlPeer_Destroy(peer);
}
BENCHMARK(BM_OpenALSoft_Voices)->Unit(benchmark::kMicrosecond);

// The floor: each voice interpolated at a fixed step with two constant gains, nothing else.
void BM_PlainFloatLoop_Voices(benchmark::State& state) {
    const std::vector<int16_t>& tone = Tone();
    // Positions are fixed point with 14 fraction bits: 44100 / 48000 * 16384 = 15052.8, cut to
    // 15052 per output frame.
    const uint32_t step = static_cast<uint32_t>(static_cast<double>(kSourceRate) / kOutputRate * 16384.0);
    std::vector<uint64_t> positions(kVoices, 0);
    std::vector<float> gains(2 * kVoices);
    for (int v = 0; v < kVoices; ++v) {
        gains[static_cast<size_t>(2 * v)] = 0.3f + 0.002f * static_cast<float>(v);
        gains[static_cast<size_t>(2 * v + 1)] = 0.5f - 0.002f * static_cast<float>(v);
    }
    std::vector<float> out(2 * kBlock);
    // The loop ends one frame early so that tone[frame + 1] stays inside the samples: frame is at
    // most 44,098.
    const uint64_t length = static_cast<uint64_t>(kSourceFrames - 1) << 14;
    for (auto _ : state) {
        // The voices add into out, so it must start each block silent.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v) {
            uint64_t position = positions[static_cast<size_t>(v)];
            const float left = gains[static_cast<size_t>(2 * v)] / 32768.0f;
            const float right = gains[static_cast<size_t>(2 * v + 1)] / 32768.0f;
            for (int i = 0; i < kBlock; ++i) {
                // The high bits pick the frame and the low 14 the blend: position 30104 is frame 1
                // with u = 13720 / 16384, about 0.84.
                const uint64_t frame = position >> 14;
                const float u = static_cast<float>(position & 16383) / 16384.0f;
                const float sample = (1.0f - u) * tone[frame] + u * tone[frame + 1];
                out[static_cast<size_t>(2 * i)] += left * sample;
                out[static_cast<size_t>(2 * i + 1)] += right * sample;
                position += step;
                // Subtracting, not zeroing, keeps the fraction across the loop point; once is
                // enough because step is far smaller than length.
                if (position >= length) position -= length;
            }
            // Stored so that the voice's next block continues where this one stopped.
            positions[static_cast<size_t>(v)] = position;
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetVoicesProcessed(state);
}
BENCHMARK(BM_PlainFloatLoop_Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so a mistyped one ends the run here.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // CPU time: the shared machine's load stretches wall-clock times unevenly.
    bench::RatioReporter reporter(bench::RatioReporter::Clock::kCpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmixer time / competitor time (same voices per block):\n");
    // Below 1 means the mixer is faster. Nothing is printed when a filter leaves either benchmark
    // out.
    bench::PrintRatio(reporter, "BM_Mixer_Voices", "BM_OpenALSoft_Voices", "<= 1.0");
    bench::PrintRatio(reporter, "BM_Mixer_Voices", "BM_PlainFloatLoop_Voices", "informative");
    benchmark::Shutdown();
    return 0;
}
