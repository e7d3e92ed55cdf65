#include "graphics_api/gr_prepare.h"

#include <algorithm>

#include "graphics_api/gr_device.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/vertex_builder.h"
#include "platform/timing.h"

namespace {

// The preparations start only in a wait at least this long: on llvmpipe the sprite pair
// has taken 6 ms on an idle machine and 13 ms on a loaded one.
constexpr int64_t kFirstWaitBudget = 10000;

struct Prepared {
    bool started = false;     // the first wait with room has come
    int32_t nextProgram = 0;  // the game's shader prepared next
    int64_t longest = 0;      // microseconds of the longest preparation so far
};

Prepared g_prepared;

int64_t Since(int64_t t0) {
    return std::max<int64_t>(0, Timing_Time() - t0);
}

// Prepares one pair; the microseconds it took.
int64_t PreparePair(GpuDevice* device, bool textured) {
    const int64_t t0 = Timing_Time();
    GpuPreparedDraw draw;
    if (VertexBuilder_DefaultDraw(textured, &draw)) device->PrepareDraws(&draw, 1);
    return Since(t0);
}

// Prepares the game's shader at index as a sprite draws with it (the built-in sprite
// vertex format), unless its vertex stage reads something that format lacks; the
// microseconds it took.
int64_t PrepareProgram(GpuDevice* device, int32_t index) {
    const int64_t t0 = Timing_Time();
    ShaderProgram* p = ShaderProgram_Get(index);
    if (p == nullptr || p->vs == 0 || p->ps == 0 || !ShaderProgram_FitsBuiltinFormat(*p, VERTEX_FORMAT_TEXTURED))
        return Since(t0);
    GpuPreparedDraw draw;
    draw.vertexShader = p->vs;
    draw.pixelShader = p->ps;
    draw.layout = ShaderProgram_GetInputLayout(*p, VERTEX_FORMAT_TEXTURED);
    draw.stride = VERTEX_FORMAT_TEXTURED;  // a built-in format's number is its stride
    if (draw.layout != 0) device->PrepareDraws(&draw, 1);
    return Since(t0);
}

// What is left of budget after cost, which is remembered as a preparation's length.
int64_t Spend(int64_t budget, int64_t cost) {
    g_prepared.longest = std::max(g_prepared.longest, cost);
    return std::max<int64_t>(0, budget - cost);
}

// The game's shaders, in index order, while room is true of what is left.
template <typename Room>
int64_t PreparePrograms(GpuDevice* device, int64_t budget, Room room) {
    while (g_prepared.nextProgram < ShaderProgram_Count() && room(budget))
        budget = Spend(budget, PrepareProgram(device, g_prepared.nextProgram++));
    return budget;
}

}  // namespace

int64_t GR_D3D_PrepareInWait(int64_t budget) {
    budget = std::max<int64_t>(0, budget);
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return budget;
    if (!g_prepared.started) {
        if (budget < kFirstWaitBudget) return budget;
        g_prepared.started = true;
        // The wait before the first frame: the first frame draws with most of what there is
        // to prepare, so each preparation starts while any of the wait is left (the last
        // may outlast it by its own length, which that frame's first draw with it would
        // have taken anyway).
        budget = Spend(budget, PreparePair(device, true));
        if (budget > 0) budget = Spend(budget, PreparePair(device, false));
        return PreparePrograms(device, budget, [](int64_t left) { return left > 0; });
    }
    // Later waits give up only what they can spare: a shader drawn first in a later frame
    // is prepared in a wait with at least the longest preparation yet left.
    return PreparePrograms(device, budget, [](int64_t left) { return left > 0 && left >= g_prepared.longest; });
}

void GR_D3D_ForgetPrepared() {
    g_prepared = Prepared{};
}
