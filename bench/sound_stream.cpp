// Streaming an Ogg Vorbis sound through the Ogg player's channel (decoding into 16 KB halves,
// uploading each to a layer buffer, queueing, unqueueing and refilling as the source plays
// on) against the bare Tremor read loop over the same 10-second stereo stream; and a sync
// group mixing 8 stems against 8 bare decodes of them. The source is advanced by the mixer's
// position step alone, so mixing into the output is not part of either figure.
#include <tremor/ivorbisfile.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/memory_manager.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"
#include "sound/mixer.h"
#include "sound/ogg_channel.h"
#include "sound/ogg_sync_group.h"
#include "sound/spatial.h"

namespace {

std::vector<uint8_t> Fixture(const char* name) {
#ifdef OGG_FIXTURE_DIR
    std::ifstream file(std::string(OGG_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> bytes = Fixture("stereo_10s.ogg");
    return bytes;
}

const std::vector<uint8_t>& Stem() {
    static const std::vector<uint8_t> bytes = Fixture("stem_a.ogg");
    return bytes;
}

// A layer context on a device that is never started: sources advance only when told.
class Layer {
public:
    Layer() {
        Device_ReadConfig(&device_);
        context_ = alcCreateContext(&device_, nullptr);
        alcMakeContextCurrent(context_);
    }
    ~Layer() {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    ALCdevice_struct* Device() { return &device_; }
    // The position step of a source at its own rate; mixing would set it every block.
    void Unpitch(uint32_t id) {
        MutexGuard hold(&context_->mutex);
        Context_FindSource(context_, id)->pitchFactor = 1.0f;
    }

private:
    ALCdevice_null device_;
    ALCcontext* context_ = nullptr;
};

std::unique_ptr<cAudio_Sound> Compressed(const std::vector<uint8_t>& bytes) {
    auto sound = std::make_unique<cAudio_Sound>();
    sound->name = "stream";
    sound->compressed = true;
    sound->compressedData = bytes.data();
    sound->compressedSize = static_cast<uint32_t>(bytes.size());
    return sound;
}

void BM_StreamChannel(benchmark::State& state) {
    if (Music().empty()) return state.SkipWithError("not built: make_test_ogg needs libvorbis-dev");
    Layer layer;
    uint32_t source = 0;
    alGenSources(1, &source);
    const std::unique_ptr<cAudio_Sound> sound = Compressed(Music());
    OggWorker worker;
    SOggChannel channel;
    channel.InitAL(source, 0);
    layer.Unpitch(source);
    for (auto _ : state) {
        if (!channel.OpenDecoder(worker, sound.get())) return state.SkipWithError("open failed");
        channel.state = kOggOpened;
        channel.Start(worker);
        // The source plays one buffer (4,096 frames) between passes, as the thread would see.
        while (channel.state != kOggClosed) {
            Mixer_AdvanceSources(layer.Device(), 4096);
            channel.Update(worker, false);
        }
    }
}
BENCHMARK(BM_StreamChannel)->Unit(benchmark::kMillisecond);

// The bare loop: the memory callbacks and reads into one 16 KB block until the end.
void DecodeBare(const std::vector<uint8_t>& bytes) {
    OggMemorySource source{bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    OggVorbis_File file;
    if (Ogg_OpenMemory(&source, &file) != 0) return;
    static char block[kOggHalfBytes];
    int bitstream = 0;
    while (ov_read(&file, block, sizeof block, &bitstream) > 0) benchmark::DoNotOptimize(block);
    ov_clear(&file);
}

void BM_TremorLoop(benchmark::State& state) {
    if (Music().empty()) return state.SkipWithError("not built: make_test_ogg needs libvorbis-dev");
    for (auto _ : state) DecodeBare(Music());
}
BENCHMARK(BM_TremorLoop)->Unit(benchmark::kMillisecond);

void BM_SyncGroupEightStems(benchmark::State& state) {
    if (Stem().empty()) return state.SkipWithError("not built: make_test_ogg needs libvorbis-dev");
    Layer layer;
    const std::unique_ptr<cAudio_Sound> sound = Compressed(Stem());
    for (auto _ : state) {
        COggSyncGroup group(0, false, 32);
        group.Create(true);
        for (int i = 0; i < 8; ++i) group.AddSound(sound.get());
        group.SetCommand(COggSyncGroup::kStart);
        group.Service();
        layer.Unpitch(group.Source());
        // 3 seconds of stems: 36 blocks of 4,096 frames, one consumed per pass.
        for (int pass = 0; pass < 40; ++pass) {
            Mixer_AdvanceSources(layer.Device(), 4096);
            group.Service();
        }
        group.Stop();
    }
}
BENCHMARK(BM_SyncGroupEightStems)->Unit(benchmark::kMillisecond);

void BM_TremorEightStems(benchmark::State& state) {
    if (Stem().empty()) return state.SkipWithError("not built: make_test_ogg needs libvorbis-dev");
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) DecodeBare(Stem());
    }
}
BENCHMARK(BM_TremorEightStems)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();
    bench::RunInterleaved(argc, argv, 5, bench::RatioReporter::Clock::kCpu, [](const bench::RatioReporter& r) {
        std::printf("\nstreaming one voice / the bare Tremor loop (same 10 s stream):\n");
        bench::PrintRatio(r, "BM_StreamChannel", "BM_TremorLoop", "<= 1.1");
        std::printf("\n8 sync stems mixed / 8 bare decodes of them:\n");
        bench::PrintRatio(r, "BM_SyncGroupEightStems", "BM_TremorEightStems", "<= 1.2");
    });
    return 0;
}
