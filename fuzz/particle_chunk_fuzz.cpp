// Fuzz target for the PSEM and PSYS chunk readers: the input is read as a PSEM payload and
// then as a PSYS payload, each after a 16-byte file and chunk header, so the offsets it holds
// are file offsets of the image. A refused chunk must leave its table empty (and the PSEM
// reader's particle types gone) with the loader's message; a read one must give templates
// whose stream types exist, and systems made from every asset must step and draw their
// particles within the bounds. Any broken invariant ends the run (abort). The libFuzzer
// build is made by hand (fuzz/build.sh); the replay test in tests/particle runs
// ParticleChunkFuzz_Run over the seed corpus in fuzz/corpus/particle_chunk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "code/script_error.h"
#include "fuzz_chunk_image.h"
#include "particle/particle_chunk.h"
#include "particle/particle_layer.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"
#include "room/layer.h"

namespace particle_chunk_fuzz {

// Paths of ParticleChunkFuzz_Run that an input reached (the replay test checks the seeds
// cover them).
enum ParticleChunkFuzzPath : unsigned {
    kParticleFuzzEmittersRead = 1,     // the PSEM payload was read
    kParticleFuzzEmittersRefused = 2,  // the PSEM payload was refused
    kParticleFuzzSystemsRead = 4,      // the PSYS payload was read
    kParticleFuzzSystemsRefused = 8,   // the PSYS payload was refused
    kParticleFuzzParticles = 16,       // a system made from an asset held particles
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;
constexpr int32_t kSteps = 3;

void Require(bool condition) {
    if (!condition) std::abort();
}

void Reset() {
    ParticleSystem_DestroyAll();
    ParticleTypes_FreeAll();
    ParticleAssets_Clear();
}

bool Load(bool (*reader)(ImageSpan, size_t, size_t, std::string*), const char* id, const uint8_t* data,
          size_t size) {
    const std::vector<uint8_t> image = FuzzChunkImage(id, data, size);
    std::string error;
    const bool read = reader(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, &error);
    if (!read) Require(error.rfind(std::string("damaged data file: ") + id + ": ", 0) == 0);
    return read;
}

// Makes a system from every asset (on a stand-in element, so no room is needed) and steps it.
unsigned RunAssets() {
    unsigned reached = 0;
    for (int32_t a = 0; a < ParticleSystemAsset_Count(); ++a) {
        CLayerElement element;
        const int32_t s = ParticleSystem_Create(a, -1, false, &element);
        Require(ParticleSystem_Exists(s));
        // A data file's type may spawn itself: stepping it raises the specified script error,
        // which ends the step as a script error does in a game.
        try {
            for (int32_t step = 0; step < kSteps; ++step) ParticleSystem_Update(s);
        } catch (const QBQVLException&) {
        }
        const int32_t count = ParticleSystem_ParticleCount(s);
        Require(count >= 0 && count <= PARTICLE_MAX_PER_SYSTEM);
        if (count > 0) reached |= kParticleFuzzParticles;
        ParticleSystem_Destroy(s);
    }
    return reached;
}

}  // namespace

// Reads the input as both payloads; returns the ParticleChunkFuzzPath bits reached.
unsigned ParticleChunkFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    Reset();
    unsigned reached = 0;
    if (Load(ParticleEmitter_Load, "PSEM", data, size)) {
        reached |= kParticleFuzzEmittersRead;
        for (int32_t i = 0; i < ParticleEmitterTemplate_Count(); ++i)
            if (const CParticleEmitter* t = ParticleEmitterTemplate_Get(i))
                Require(ParticleType_Exists(t->streamType));
    } else {
        reached |= kParticleFuzzEmittersRefused;
        Require(ParticleType_CountLive(nullptr, nullptr) == 0);
    }
    if (Load(ParticleSystem_Load, "PSYS", data, size)) {
        reached |= kParticleFuzzSystemsRead;
        reached |= RunAssets();
    } else {
        reached |= kParticleFuzzSystemsRefused;
        Require(ParticleSystemAsset_Count() == 0);
    }
    Reset();
    return reached;
}

#ifndef PARTICLE_CHUNK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParticleChunkFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace particle_chunk_fuzz
