// The facts the deferral rule (batch_deferral.h) decides on, read from the renderer's state
// for a batch of the vertex batch: where it draws, which pixels it can write, what it reads.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics_api/batch_deferral.h"

struct DeviceTexture;

// A batch's vertices as the vertex batch holds them.
struct BatchVertices {
    int32_t type = -1;
    const DeviceTexture* texture = nullptr;
    int32_t format = 0, stride = 0, count = 0;
    const uint8_t* memory = nullptr;  // null: written into a mapped device buffer
};

// The texture stage a batch of the built-in shaders binds its texture to.
constexpr int32_t kDeferralBuiltinStage = 0;

// The current targets, depth source and viewport.
DeferralSetting Deferral_CurrentSetting();
// Adds to area the pixels that vertices first..count of a batch of the built-in shaders can
// write, six vertices (a quad) to a box; false when they cannot be known.
bool Deferral_AddBuiltinPixels(const BatchVertices& b, int32_t first, DeferredArea* area);
// Whether the batch in hand, of the built-in shaders, may be parked.
ParkRequest Deferral_ParkFacts(const BatchVertices& b, bool boundsKnown);
// What the batch in hand, drawn through the applied game's shader, would write and read.
PassRequest Deferral_PassFacts(const BatchVertices& b);
