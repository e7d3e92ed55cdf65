// Fuzz target for Ogg Vorbis bytes read from memory: the decoder is opened on the bytes
// through the memory callbacks and, when it opens, its stream facts must be sane. The same
// bytes then drive the callbacks directly as a script of reads and seeks (each command byte
// picks the call, the next byte its argument): the read position must never pass the end
// and a read never returns more than is left. Any breach ends the run (abort). The
// libFuzzer build is made by hand (fuzz/build.sh); the replay test in tests/sound runs
// OggMemoryFuzz_Run over the seed corpus in fuzz/corpus/ogg_memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/audio_ogg.h"

namespace ogg_memory_fuzz {

// Paths of OggMemoryFuzz_Run that an input reached (the replay test checks the seeds).
enum OggMemoryFuzzPath : unsigned {
    kOggFuzzOpened = 1,    // the decoder opened the bytes
    kOggFuzzRefused = 2,   // the decoder refused them
    kOggFuzzSeekPast = 4,  // a scripted seek ran past the end and was clamped
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

unsigned RunScript(const uint8_t* data, size_t size) {
    OggMemorySource source{data, static_cast<uint32_t>(size), 0};
    unsigned reached = 0;
    uint8_t scratch[256];
    for (size_t i = 0; i + 1 < size && i < 512; i += 2) {
        const uint8_t argument = data[i + 1];
        const uint32_t before = source.position;
        if (data[i] % 2 == 0) {
            const size_t got = OggMemory_Read(scratch, 1, argument, &source);
            Require(got <= argument && got == source.position - before);
        } else {
            const int origin = data[i] / 2 % 4;
            const int64_t offset = static_cast<int64_t>(argument) * 37 - 1000;
            if (OggMemory_Seek(&source, offset, origin) != 0 && source.position == source.size) {
                reached |= kOggFuzzSeekPast;
            }
        }
        Require(source.position <= source.size);
        Require(OggMemory_Tell(&source) == static_cast<long>(source.position));
    }
    return reached;
}

}  // namespace

unsigned OggMemoryFuzz_Run(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    OggStreamInfo info;
    unsigned reached = kOggFuzzRefused;
    if (Ogg_ReadInfo(data, static_cast<uint32_t>(size), &info)) {
        Require(info.channels > 0 && info.sampleRate > 0);
        reached = kOggFuzzOpened;
    }
    return reached | RunScript(data, size);
}

#ifndef OGG_MEMORY_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OggMemoryFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace ogg_memory_fuzz
