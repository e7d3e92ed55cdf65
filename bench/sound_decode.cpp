// Whole decoding of a 10-second 44.1 kHz stereo Ogg Vorbis sound held in memory: the runner's
// path (the memory callbacks, a cleared memory-manager block, reads into it and the layer
// buffer made over it, as for a sound decoded when it loads) against Tremor alone (its own
// open on the same bytes and reads into a vector). The file is made at build time by
// make_test_ogg.
#include <tremor/ivorbisfile.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "platform/memory_manager.h"
#include "sound/al.h"
#include "sound/alc_device.h"
#include "sound/audio_bus.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"
#include "sound/spatial.h"

namespace {

// The file is read once, on the first call, and the bytes stay at one address for the rest of the
// run, so both benchmarks can keep bare pointers into them. Each benchmark makes its first call
// before its timed loop, which keeps the disk read out of the figures. The result is empty when
// the fixture folder is not defined or the file cannot be opened.
const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> bytes = [] {
#ifdef OGG_FIXTURE_DIR
        std::ifstream file(OGG_FIXTURE_DIR "/stereo_10s.ogg", std::ios::binary);
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
#else
        return std::vector<uint8_t>{};
#endif
    }();
    return bytes;
}

void BM_RunnerDecompressOgg(benchmark::State& state) {
    if (Stream().empty()) return state.SkipWithError("not built: make_test_ogg needs libvorbis-dev");
    ALCdevice_null device;
    Device_ReadConfig(&device);
    ALCcontext* context = alcCreateContext(&device, nullptr);
    // The al calls act on the current context, so this has to come before the first decode.
    alcMakeContextCurrent(context);
    cAudio_Sound sound;
    sound.name = "music";
    sound.compressedData = Stream().data();
    sound.compressedSize = static_cast<uint32_t>(Stream().size());
    for (auto _ : state) {
        const uint32_t id = DecompressOgg(nullptr, &sound);
        if (id == 0) return state.SkipWithError("decoding failed");
        // Deleting the buffer inside the loop keeps decoded sounds from piling up over the
        // iterations; its cost counts in the runner's figure.
        alDeleteBuffers(1, &id);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}
BENCHMARK(BM_RunnerDecompressOgg)->Unit(benchmark::kMillisecond);

// A read cursor over bytes it does not own. at stays within 0..size, which PlainRead's subtraction
// relies on: past size it would wrap to a huge count.
struct PlainSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// Gives back bytes, which equal fread's item count while size is 1. At the end of the data n is 0,
// which Tremor takes as end of stream.
size_t PlainRead(void* out, size_t size, size_t count, void* source) {
    auto* s = static_cast<PlainSource*>(source);
    const size_t n = std::min(size * count, s->size - s->at);
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
    return n;
}

// Origins 0, 1 and 2 follow SEEK_SET, SEEK_CUR and SEEK_END. With size 1000, origin 2 and offset
// -100 move to 900; offset 1 gives 1001, so the call returns -1 and the position stays. Landing
// exactly on size is allowed.
int PlainSeek(void* source, ogg_int64_t offset, int origin) {
    auto* s = static_cast<PlainSource*>(source);
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(s->at)
                                       : static_cast<int64_t>(s->size);
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(s->size)) return -1;
    s->at = static_cast<size_t>(to);
    return 0;
}

long PlainTell(void* source) {
    return static_cast<long>(static_cast<PlainSource*>(source)->at);
}

void BM_TremorAlone(benchmark::State& state) {
    if (Stream().empty()) return state.SkipWithError("not built: make_test_ogg needs libvorbis-dev");
    // No close callback, since the bytes belong to Stream(). Seek and tell make the stream
    // seekable, without which ov_pcm_total could not give a length.
    const ov_callbacks callbacks = {PlainRead, PlainSeek, nullptr, PlainTell};
    for (auto _ : state) {
        PlainSource source{Stream().data(), Stream().size(), 0};
        OggVorbis_File file;
        if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
            return state.SkipWithError("open failed");
        // Four bytes per frame: two channels of 16-bit samples. Ten seconds at 44,100 Hz take
        // 1,764,000 bytes.
        std::vector<char> pcm(static_cast<size_t>(ov_pcm_total(&file, -1) * 4));
        size_t done = 0;
        int bitstream = 0;
        while (done < pcm.size()) {
            const long got =
                ov_read(&file, pcm.data() + done,
                        static_cast<int>(std::min<size_t>(pcm.size() - done, 65536)), &bitstream);
            // 0 is the end and a negative value an error; either would otherwise repeat forever,
            // as done no longer grows.
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        benchmark::DoNotOptimize(pcm.data());
        ov_clear(&file);
    }
}
BENCHMARK(BM_TremorAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();
    return bench::RunInterleaved(argc, argv, 5, bench::RatioReporter::Clock::kCpu,
                                 [](const bench::RatioReporter& r) {
                                     std::printf("\nrunner decoding time / Tremor alone (same stream):\n");
                                     // The names must match the registered benchmark functions, so
                                     // renaming one means changing it here too.
                                     bench::PrintRatio(r, "BM_RunnerDecompressOgg", "BM_TremorAlone", "<= 1.1");
                                 });
}
