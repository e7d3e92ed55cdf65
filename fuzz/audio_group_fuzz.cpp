// Fuzz target for audio group files (audiogroupN.dat). Five sounds of the default group
// (audio indices 0 to 3 and one past any list) are bound to the bytes; an accepted file must
// leave every bound sound pointing at an entry whose byte count and bytes lie inside the
// file, and each entry is then read as a WAVE image. Any breach ends the run (abort). The
// libFuzzer build is made by hand (fuzz/build.sh); the replay test in tests/sound runs
// AudioGroupFuzz_Run over the seed corpus in fuzz/corpus/audio_group.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sound/audio_group.h"
#include "sound/audio_sound.h"
#include "sound/audio_wav.h"

namespace audio_group_fuzz {

// Paths of AudioGroupFuzz_Run that an input reached (the replay test checks the seeds).
enum AudioGroupFuzzPath : unsigned {
    kGroupFuzzAccepted = 1,  // the file was accepted
    kGroupFuzzRefused = 2,   // the file was refused
    kGroupFuzzWave = 4,      // a bound entry read as a WAVE image
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void MakeSounds() {
    auto& sounds = Audio_AssetSounds();
    sounds.clear();
    for (int32_t index : {0, 1, 2, 3, 1000}) {
        auto sound = std::make_unique<cAudio_Sound>();
        sound->audioIndex = index;
        sounds.push_back(std::move(sound));
    }
}

}  // namespace

unsigned AudioGroupFuzz_Run(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    MakeSounds();
    std::string error;
    if (!AudioGroup_BindFile(data, static_cast<int64_t>(size), 0, &error)) {
        for (auto& sound : Audio_AssetSounds()) Require(sound->audioData == nullptr);
        Audio_ClearSounds();
        return kGroupFuzzRefused;
    }
    unsigned reached = kGroupFuzzAccepted;
    for (auto& sound : Audio_AssetSounds()) {
        const uint8_t* entry = sound->audioData;
        if (entry == nullptr) continue;
        Require(entry >= data && entry + 4 <= data + size);
        uint32_t count = 0;
        std::memcpy(&count, entry, 4);
        Require(count <= static_cast<size_t>(data + size - entry - 4));
        WavInfo info;
        if (WAV_Parse(entry + 4, count, &info)) reached |= kGroupFuzzWave;
    }
    Audio_ClearSounds();
    return reached;
}

#ifndef AUDIO_GROUP_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AudioGroupFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace audio_group_fuzz
