// The glitch library's uniform table: the index of each of the glitch shader's uniforms (and
// of its noise sampler) in the global vexGlitchUniform, as its lookups fill it.
#pragma once

#include <cstdint>

namespace vexglitch {

enum Entry : int32_t {
    lineSpeed,
    lineShift,
    lineResolution,
    lineVertShift,
    lineDrift,
    jumbleSpeed,
    jumbleShift,
    jumbleResolution,
    jumbleness,
    dispersion,
    channelShift,
    noiseLevel,
    shakiness,
    rngSeed,
    intensity,
    time,
    resolution,    // vec2
    noiseTexture,  // a sampler's texture stage, not a uniform handle
    randomValues,  // vec3
    kEntries
};

}  // namespace vexglitch
