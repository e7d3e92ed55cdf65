// What a sequence instance keeps per audio key, per instance key and per particle track.
#pragma once

#include <cstdint>

#include "timeline/state_map.h"

struct CInstanceTrackKey;

struct AudioKeyState {
    int32_t soundId = -1;    // the voice playing the key, -1 none
    int32_t direction = 1;   // head direction when it started
    int32_t emitterId = -1;  // the key's own emitter
};

struct InstanceKeyState {
    CInstanceTrackKey* keyData = nullptr;
    int32_t objectIndex = -1;  // an object still to instantiate (override), -1 none
    int32_t instanceId = -1;   // -1 none
    bool created = false;      // made by the sequence, so destroyed by it
};

using AudioStateMap = StateMap<PathKey, AudioKeyState>;
using InstanceStateMap = StateMap<PathKey, InstanceKeyState>;
using ParticleStateMap = StateMap<int32_t, int32_t>;
