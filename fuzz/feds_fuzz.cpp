// Fuzz target for the effect chunk reader: the input follows a 16-byte file and chunk header,
// so the offsets it holds are file offsets of the image; the payload is the whole input. A
// refused chunk must come with the chunk's message; every definition read must have its
// parameters' sizes within bounds and default, min and max blocks of exactly their value
// count. Any broken invariant ends the run (abort). The libFuzzer build is made by hand
// (fuzz/build.sh); the replay test in tests/graphics runs FedsFuzz_Run over the seed corpus
// in fuzz/corpus/feds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_chunk_image.h"
#include "graphics/layer_effect_defs.h"

namespace feds_fuzz {

// Paths of FedsFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum FedsFuzzPath : unsigned {
    kFedsFuzzLoaded = 1,      // the chunk was read
    kFedsFuzzRefused = 2,     // the chunk was refused with its message
    kFedsFuzzParameters = 4,  // a definition with parameters was read
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

size_t BlockSize(const EffectValueBlock& b, int32_t type) {
    switch (type) {
        case EFFECT_PARAM_FLOAT:
            return b.floats.size();
        case EFFECT_PARAM_INT:
            return b.ints.size();
        case EFFECT_PARAM_BOOL:
            return b.bools.size();
        case EFFECT_PARAM_SAMPLER:
            return b.samplers.size();
        default:
            return 0;
    }
}

void CheckBlock(const EffectValueBlock& b, const EffectParameter& p) {
    if (!b.present || p.type == EFFECT_PARAM_NONE) return;
    Require(BlockSize(b, p.type) == static_cast<size_t>(p.ValueCount()));
}

unsigned CheckDefinition(const EffectDefinition& def) {
    for (const EffectParameter& p : def.parameters) {
        Require(p.elements >= 0 && p.elements <= EFFECT_MAX_ELEMENTS);
        Require(p.arraySize >= 0 && p.arraySize <= EFFECT_MAX_ARRAY_SIZE);
        Require(p.ValueCount() <= EFFECT_MAX_VALUES);
        CheckBlock(p.defaults, p);
        CheckBlock(p.min, p);
        CheckBlock(p.max, p);
    }
    return def.parameters.empty() ? 0u : unsigned{kFedsFuzzParameters};
}

}  // namespace

// Reads the input as an effect chunk payload; returns the FedsFuzzPath bits reached.
unsigned FedsFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    const std::vector<uint8_t> image = FuzzChunkImage("FEDS", data, size);
    EffectDefinitions_Clear();
    std::string error;
    if (!Effects_Load(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, &error)) {
        Require(error.find("FEDS") != std::string::npos);
        EffectDefinitions_Clear();
        return kFedsFuzzRefused;
    }
    unsigned reached = kFedsFuzzLoaded;
    // The reader inserts under the entry names; look each up again through the chunk.
    const uint32_t count = size >= 8 ? static_cast<uint32_t>(data[4] | data[5] << 8 | data[6] << 16 |
                                                             static_cast<uint32_t>(data[7]) << 24)
                                     : 0;
    Require(EffectDefinitions_Count() <= static_cast<int32_t>(count));
    EffectDefinitions_ForEach([&reached](const EffectDefinition& def) { reached |= CheckDefinition(def); });
    EffectDefinitions_Clear();
    return reached;
}

#ifndef FEDS_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FedsFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace feds_fuzz
