// The uniforms a filter's shader receives for one pass: the engine's filter uniforms
// (time, surface size and texel size, camera offset, premultiplied alpha) and the values
// of the host's parameter members, with sampler parameters bound to their stages.
//
// Main thread only.
#pragma once

#include <cstdint>

class FilterHost;

// Writes every uniform for a pass over a w x h surface; the host's shader must be applied.
void FilterUniforms_Set(FilterHost* host, int32_t w, int32_t h, float camX, float camY, bool premultiplied);
