// The two particle asset tables of the data file: emitter templates with their particle
// types (chunk "PSEM", one of each per entry) and particle-system assets (chunk "PSYS",
// a name and the PSEM entries it instantiates). Every count and offset is checked against
// the image; a damaged chunk is refused with a message and leaves its table empty.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/image_reader.h"

struct CParticleEmitter;

struct CParticleSystemAsset {
    std::string name;
    bool hasName = false;
    uint32_t storedValues[3] = {0, 0, 0};  // kept, never read
    std::vector<int32_t> emitterIndices;   // PSEM entry indices, in order
};

// The chunk readers (loader form): the PSEM reader makes one particle type and one
// template per entry; the PSYS reader appends one asset per entry.
bool ParticleEmitter_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
bool ParticleSystem_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);

// The asset at index, or null.
const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t asset);
int32_t ParticleSystemAsset_Count();
// The index of the asset named exactly name, or -1.
int32_t ParticleSystemAsset_Find(const char* name);
// Entries of the PSEM table (missing ones included).
int32_t ParticleEmitterTemplate_Count();
// The template of PSEM entry index, or null (missing entry or outside the table).
const CParticleEmitter* ParticleEmitterTemplate_Get(int32_t index);
// Forgets the assets and templates (types made by the PSEM reader stay in the type table).
void ParticleAssets_Clear();
