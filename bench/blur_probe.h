// The parallax layers' blur filter on its own, for comparing the pictures of two builds: a
// layer tiled with a sprite of soft edges and alpha (the glow) is drawn through the data
// file's "_filter_large_blur" at each of a set of radii into a 384 x 216 surface cleared to
// transparent, and every pixel read back is hashed. The radii cover each path of the filter:
// under half a pixel, the 3 x 3 square of the background layers, the larger squares and the
// spiral of the foreground layers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "graphics/draw_layer.h"
#include "graphics/layer_effect_pool.h"
#include "graphics/surface.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/texture_table.h"

namespace bench {

// FNV-1a over the surface's pixels, or 0 when it cannot be read.
inline uint64_t BlurProbeHash(double radius) {
    constexpr double kGlow = 76, kWidth = 384, kHeight = 216;
    Local out;
    CompiledFrame f("bench_blur_probe", nullptr, nullptr, &out.v, 0, nullptr, 0);
    Local layer, element, surface, fx, yes;
    Value_SetBool(&yes.v, true);
    Builtin(f, bi::layer_create, &layer.v, 50.0, "blur_probe");
    Builtin(f, bi::layer_background_create, &element.v, layer, kGlow);
    Builtin(f, bi::layer_background_htiled, nullptr, element, yes);
    Builtin(f, bi::layer_background_vtiled, nullptr, element, yes);
    Builtin(f, bi::layer_x, nullptr, layer, 5.0);
    Builtin(f, bi::layer_y, nullptr, layer, 3.0);
    Builtin(f, bi::fx_create, &fx.v, "_filter_large_blur");
    Builtin(f, bi::fx_set_parameter, nullptr, fx, "g_Radius", radius);
    Builtin(f, bi::fx_set_single_layer, nullptr, fx, yes);
    Builtin(f, bi::layer_set_fx, nullptr, layer, fx);
    Builtin(f, bi::surface_create, &surface.v, kWidth, kHeight);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    // Only the probe's layer draws.
    std::vector<CLayer*> hidden;
    for (CLayer* l = g_CurrentRoom->layers.list.first; l != nullptr; l = l->next)
        if (l->id != static_cast<int32_t>(layer.Real()) && l->visible) {
            l->visible = false;
            hidden.push_back(l);
        }
    Layer_DrawAll(GR_Get_View_Rect());
    VertexBuilder_Flush();
    for (CLayer* l : hidden) l->visible = true;
    Builtin(f, bi::surface_reset_target, nullptr);
    const int32_t id = static_cast<int32_t>(surface.Real());
    const DeviceTexture* texture = Texture_GetDeviceTexture(GR_Surface_Get_Texture(id));
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    uint64_t hash = 0;
    if (texture != nullptr &&
        !HR_Failed(GR_D3D_Device()->ReadPixels(texture->handle, 0, 0, static_cast<int32_t>(kWidth),
                                               static_cast<int32_t>(kHeight), pixels.data()))) {
        hash = 1469598103934665603ull;
        for (uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
    }
    Builtin(f, bi::surface_free, nullptr, surface);
    Builtin(f, bi::layer_destroy, nullptr, layer);
    EffectSurfacePool_FreeAll();
    return hash;
}

inline void PrintBlurProbe() {
    for (double radius : {0.33, 0.53, 0.73, 0.93, 1.13, 1.33, 1.5, 2.0, 2.9, 3.0, 8.0, 65.33})
        std::printf("blur probe radius %.2f: %016llx\n", radius,
                    static_cast<unsigned long long>(BlurProbeHash(radius)));
}

}  // namespace bench
