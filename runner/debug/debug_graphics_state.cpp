/*
 * Writes the held graphics state and the lists of live textures and surfaces into a debugger
 * reply. Both functions write zero counts when disabled, so the reply keeps its layout either way.
 */
#include "debug/debug_graphics_state.h"

#include <cstdint>
#include <vector>

#include "debug/debug_wire.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics_api/render_state.h"
#include "sprite/texture_table.h"

namespace {
// Render states 0..34 are sent; the last of the 36 is not part of the block.
constexpr int32_t kRenderStatesSent = 35;
}  // namespace

void Debug_WriteGraphicsState(DebugWriter& out, bool enabled) {
    if (!enabled) {
        out.U32(0);
        return;
    }
    // This count goes out before the values and is not patched, so adding or removing a value
    // below means changing the constant too.
    out.U32(DEBUG_GRAPHICS_STATE_VALUES);
    const RenderStateCache& cache = RenderState_Cache();
    for (int32_t i = 0; i < kRenderStatesSent; ++i) out.U32(static_cast<uint32_t>(cache.currentRender[i]));
    out.U32(GR_Draw_Get_Colour() & 0xFFFFFFu);  // the alpha byte follows on its own
    out.U32(static_cast<uint32_t>(Draw_State().alpha));
    out.U32(0);
}

void Debug_WriteTextureLists(DebugWriter& out, bool enabled) {
    if (!enabled) {
        out.U32(0);
        out.U32(0);
        return;
    }
    // Both counts stand ahead of both lists, so the two placeholders are reserved together and
    // filled in once the lists are written.
    const int32_t textureCountAt = out.Placeholder();
    const int32_t surfaceCountAt = out.Placeholder();
    uint32_t textures = 0;
    const int32_t slots = Texture_GetCount();
    for (int32_t id = 0; id < slots; ++id) {
        if (Texture_GetRecord(id) == nullptr) continue;
        out.S32(id);
        ++textures;
    }
    const std::vector<int32_t> surfaces = GR_Surface_Ids();
    for (int32_t id : surfaces) {
        out.S32(id);
        out.S32(GR_Surface_Get_Texture(id));
    }
    out.Patch(textureCountAt, textures);
    out.Patch(surfaceCountAt, static_cast<uint32_t>(surfaces.size()));
}
