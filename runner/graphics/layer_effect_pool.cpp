/*
 * Lends out surfaces by exact size and frees those left idle. Release stamps an entry with the
 * step counter, and the sweep in EffectSurfacePool_Step compares that stamp with the counter
 * before advancing it, so how long a surface is kept depends on how often the sweep runs.
 */
#include "graphics/layer_effect_pool.h"

#include <vector>

#include "code/console.h"
#include "graphics/surface.h"

namespace {

struct TempSurface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t surfaceId = -1;
    int32_t lastReleased = -1;  // step counter at the last release; -1 when new
    bool inUse = false;
};

struct PoolState {
    std::vector<TempSurface> entries;
    uint32_t stepCounter = 0;
};

PoolState& P() {
    static PoolState state;
    return state;
}

}  // namespace

int32_t EffectSurfacePool_Acquire(int32_t w, int32_t h) {
    for (TempSurface& e : P().entries) {
        // A pooled surface may have been freed elsewhere; its entry is passed over here and
        // removed by the next sweep.
        if (!e.inUse && e.width == w && e.height == h && GR_Surface_Exists(e.surfaceId)) {
            e.inUse = true;
            return e.surfaceId;
        }
    }
    const int32_t id = GR_Surface_Create(w, h, -1, SURFACE_RGBA8UNORM);
    if (id < 0) return -1;
    P().entries.push_back({w, h, id, -1, true});
    return id;
}

// An id the pool does not hold is ignored without a message.
void EffectSurfacePool_Release(int32_t surfaceId) {
    for (TempSurface& e : P().entries) {
        if (e.surfaceId != surfaceId) continue;
        if (!e.inUse) {
            DebugConsole_Printf("Effects: temporary surface %d released while not in use\n", surfaceId);
            continue;
        }
        e.inUse = false;
        e.lastReleased = static_cast<int32_t>(P().stepCounter);
    }
}

void EffectSurfacePool_Step() {
    PoolState& p = P();
    const auto counter = static_cast<int32_t>(p.stepCounter);
    for (size_t i = 0; i < p.entries.size();) {
        const TempSurface& e = p.entries[i];
        // An entry released at counter 5 passes the sweeps at 5 and 6, and is freed at 7 unless it
        // was acquired again.
        const bool keep = GR_Surface_Exists(e.surfaceId) && (e.inUse || counter - e.lastReleased <= 1);
        if (keep) {
            ++i;
            continue;
        }
        if (GR_Surface_Exists(e.surfaceId)) GR_Surface_Free(e.surfaceId, false);
        // The last entry fills the gap, and i stays put so that this entry is tested too.
        p.entries[i] = p.entries.back();
        p.entries.pop_back();
    }
    ++p.stepCounter;
}

void EffectSurfacePool_FreeAll() {
    for (const TempSurface& e : P().entries) {
        if (GR_Surface_Exists(e.surfaceId)) GR_Surface_Free(e.surfaceId, false);
    }
    P().entries.clear();
    P().entries.shrink_to_fit();
}

int32_t EffectSurfacePool_Count() {
    return static_cast<int32_t>(P().entries.size());
}

uint32_t Effects_StepCounter() {
    return P().stepCounter;
}
