// Fuzz target for the WAVE reader. Any bytes are parsed; an accepted image must point its
// samples inside the bytes with a size that fits, a PCM layout of 1 or 2 channels is not
// required here (the buffer maker refuses the rest) but the rate must be non-zero; a refused
// image must be refused by the loader with its line. Any breach ends the run (abort). The libFuzzer build is made by hand (fuzz/build.sh); the
// replay test in tests/sound runs WavFuzz_Run over the seed corpus in fuzz/corpus/wav.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "code/console.h"
#include "sound/audio_wav.h"

namespace wav_fuzz {

// Paths of WavFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum WavFuzzPath : unsigned {
    kWavFuzzAccepted = 1,  // the image gave a data chunk
    kWavFuzzRefused = 2,   // the image was refused
    kWavFuzzEightBit = 4,  // an accepted image of 8-bit samples
    kWavFuzzStereo = 8,    // an accepted image of two channels
};

unsigned WavFuzz_Run(const uint8_t* data, size_t size) {
    WavInfo info;
    if (!WAV_Parse(data, size, &info)) {
        // A refused image never reaches the sound device, and the load says which sound and
        // why instead of leaving a silent sound behind without a word.
        Console_BeginCapture();
        const uint32_t buffer = WAV_Load(data, size, "fuzzed");
        const std::string said = Console_EndCapture();
        if (buffer != 0 || said.find("Sound \"fuzzed\": WAV refused: ") == std::string::npos) std::abort();
        return kWavFuzzRefused;
    }
    const bool inside = info.data >= data && info.data <= data + size &&
                        info.dataSize <= static_cast<size_t>(data + size - info.data);
    if (!inside || info.sampleRate <= 0) std::abort();
    unsigned reached = kWavFuzzAccepted;
    if (info.bitsPerSample == 8) reached |= kWavFuzzEightBit;
    if (info.channels == 2) reached |= kWavFuzzStereo;
    return reached;
}

#ifndef WAV_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace wav_fuzz
