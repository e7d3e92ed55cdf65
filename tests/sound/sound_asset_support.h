// Shared pieces of the engine-level sound tests: constant sounds made straight in the layer,
// the Ogg files make_test_ogg writes at build time, and script values to pass around.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

#include "code/value.h"
#include "sound/al.h"
#include "sound/audio_sound.h"

// Asset sounds of constant mono float samples at 48 kHz. The layer plays samples in place,
// so the blocks live here as long as the sounds do.
class ConstantSounds {
public:
    // A new asset of `frames` samples of `value`; its sound id.
    int32_t Add(float value, int32_t frames = 48000) {
        std::vector<float>& samples = blocks_.emplace_back(static_cast<size_t>(frames), value);
        auto sound = std::make_unique<cAudio_Sound>();
        uint32_t buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, samples.data(), frames * 4, 48000);
        sound->alBuffer = static_cast<int32_t>(buffer);
        Audio_AssetSounds().push_back(std::move(sound));
        return static_cast<int32_t>(Audio_AssetSounds().size()) - 1;
    }

private:
    std::list<std::vector<float>> blocks_;
};

// The bytes of an Ogg file make_test_ogg wrote; empty when it was not built.
inline std::vector<uint8_t> OggFixture(const char* name) {
#ifdef OGG_FIXTURE_DIR
    std::ifstream file(std::filesystem::path(OGG_FIXTURE_DIR) / name, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
#else
    (void)name;
    return {};
#endif
}

namespace soundtest {

inline RValue Real(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}
inline RValue Undefined() {
    RValue v{};
    Value_InitUndefined(&v);
    return v;
}
// An object value that holds no reference count of its own (the tests keep the object alive).
inline RValue Object(QBObjectBase* object) {
    RValue v{};
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

}  // namespace soundtest
