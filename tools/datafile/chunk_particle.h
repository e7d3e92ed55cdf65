// Encoders of the particle chunks: PSEM (one emitter template and its particle type per
// entry: 44 words) and PSYS (particle-system assets: a name, three kept words and the PSEM
// entries they instantiate). Both start with a word the runner skips, then the entry
// count and the entry offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct ParticleEmitterEntry {
    std::optional<std::string> name;
    int32_t mode = 0;  // 0 stream, 1 burst
    int32_t number = 1;
    int32_t distribution = 0;
    int32_t regionShape = 0;
    float centreX = 0, centreY = 0, width = 0, height = 0;
    int32_t sprite = -1;
    int32_t shape = 0;
    float frame = 0;
    uint32_t colour1 = 0xFFFFFFFF, colour2 = 0xFFFFFFFF, colour3 = 0xFFFFFFFF;  // 0xAABBGGRR
    bool additive = false;
    float lifeMin = 100, lifeMax = 100;
    float xScale = 1, yScale = 1;
    float sizeMin = 1, sizeMax = 1, sizeIncr = 0, sizeWiggle = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float gravAmount = 0, gravDir = 270;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
};

struct ParticleSystemEntry {
    std::optional<std::string> name;
    uint32_t storedValues[3] = {0, 0, 0};
    std::vector<int32_t> emitters;  // PSEM entry indices
};

// Absent entries are written as offset 0.
ChunkWriter& Psem_Encode(ImageBuilder& builder,
                         const std::vector<std::optional<ParticleEmitterEntry>>& entries);
ChunkWriter& Psys_Encode(ImageBuilder& builder,
                         const std::vector<std::optional<ParticleSystemEntry>>& entries);

}  // namespace datafile
