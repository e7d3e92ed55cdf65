#include "graphics_api/gr_prepare.h"

#include <algorithm>

#include "graphics_api/gr_device.h"
#include "graphics_api/vertex_builder.h"
#include "platform/timing.h"

namespace {

// The sprite pair is started only in a wait at least this long: on llvmpipe it has taken
// 7 ms on an idle machine and 13 ms on a loaded one, and the wait must not grow.
constexpr int64_t kFirstPairBudget = 10000;

bool g_prepared = false;

// Prepares one pair; the microseconds it took.
int64_t PreparePair(GpuDevice* device, bool textured) {
    const int64_t t0 = Timing_Time();
    GpuPreparedDraw draw;
    if (VertexBuilder_DefaultDraw(textured, &draw)) device->PrepareDraws(&draw, 1);
    return std::max<int64_t>(0, Timing_Time() - t0);
}

}  // namespace

int64_t GR_D3D_PrepareInWait(int64_t budget) {
    GpuDevice* device = GR_D3D_Device();
    if (g_prepared || device == nullptr || budget < kFirstPairBudget) return std::max<int64_t>(0, budget);
    g_prepared = true;
    const int64_t spriteCost = PreparePair(device, true);
    budget = std::max<int64_t>(0, budget - spriteCost);
    if (budget >= spriteCost) budget = std::max<int64_t>(0, budget - PreparePair(device, false));
    return budget;
}

void GR_D3D_ForgetPrepared() {
    g_prepared = false;
}
