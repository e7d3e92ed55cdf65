// The shown virtual keys drawn over the finished frame: white rectangles at their GUI
// places, mapped into the part of the window the room's picture covers.
#include "io/virtual_keys_draw.h"

#include "graphics/app_surface.h"
#include "graphics/draw_gui.h"
#include "graphics/white_texture.h"
#include "graphics/window_space.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "io/input_save.h"

namespace {

int32_t CountShown(const VirtualKeyTable& keys) {
    int32_t n = 0;
    for (const VirtualKeySlot& k : keys)
        if ((k.flags & VIRTUAL_KEY_SHOWN) != 0) ++n;
    return n;
}

}  // namespace

void VirtualKeys_Draw() {
    const VirtualKeyTable& keys = IO_VirtualKeys();
    const int32_t shown = CountShown(keys);
    if (shown == 0) return;
    const int32_t w = Window_GetGameWidth(), h = Window_GetGameHeight();
    const GuiSettings& gui = GUI_Settings();
    const float gw = float(gui.width >= 0 ? gui.width : w), gh = float(gui.height >= 0 ? gui.height : h);
    if (gw <= 0 || gh <= 0) return;
    const AppSurfaceRect picture = AppSurface_GetDrawRect();
    const float left = float(picture.left), top = float(picture.top);
    const auto mapX = [&](int32_t x) { return left + float(x) / gw * (float(w) - 2 * left); };
    const auto mapY = [&](int32_t y) { return top + float(y) / gh * (float(h) - 2 * top); };
    Draw_BeginWindowSpace(w, h);
    // The white texture: texture coordinates 0 sample white whatever was bound before.
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, GR_WhiteTexture(), VERTEX_FORMAT_TEXTURED, 6 * shown));
    if (v != nullptr) {
        for (const VirtualKeySlot& k : keys) {
            if ((k.flags & VIRTUAL_KEY_SHOWN) == 0) continue;
            const float l = mapX(k.x), t = mapY(k.y), r = mapX(k.right), b = mapY(k.bottom);
            const float corners[6][2] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
            for (const auto& c : corners) *v++ = VertexTextured{0, 0, 0xFFFFFFFFu, c[0], c[1], 0.5f};
        }
    }
    Draw_EndWindowSpace();
}
