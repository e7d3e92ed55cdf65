// draw_getpixel and draw_getpixel_ext: one pixel of the screen texture (what the frame has
// drawn so far) at a room position, mapped through the view being drawn into its port.
#include <cmath>
#include <cstdint>

#include "code/value.h"
#include "function/function_graphics_handlers.h"
#include "graphics/pixel_value.h"
#include "graphics_api/gr_screen_read.h"
#include "graphics_api/view.h"

namespace {

// The room position (rounded to whole pixels) as a pixel of the render target: through the
// view rectangle being drawn into the viewport. False without a view or port; the view's
// angle is not applied.
bool RoomToTarget(float x, float y, int32_t* px, int32_t* py) {
    const ViewArea& area = GR_Get_View_Area();
    const ViewportRect& port = GR_Get_Viewport();
    if (area.w == 0.0f || area.h == 0.0f || port.w <= 0 || port.h <= 0) return false;
    const double rx = std::nearbyint(x), ry = std::nearbyint(y);
    const double tx = port.x + (rx - area.x) * port.w / area.w;
    const double ty = port.y + (ry - area.y) * port.h / area.h;
    if (!std::isfinite(tx) || !std::isfinite(ty) || std::fabs(tx) > 1e9 || std::fabs(ty) > 1e9) return false;
    *px = static_cast<int32_t>(std::floor(tx));
    *py = static_cast<int32_t>(std::floor(ty));
    return true;
}

// The pixel as Value_FromPixel gives it (a real read as unsigned), the real 0 when it cannot
// be read.
void ReadPixel(RValue* result, float x, float y) {
    Value_SetReal(result, 0.0);
    int32_t px = 0, py = 0;
    if (!RoomToTarget(x, y, &px, &py)) return;
    GR_D3D_GetScreenPixel(px, py, result);
}

}  // namespace

FUNCTION_HANDLER(F_DrawGetpixel) {
    const ArgList a{argc, args};
    ReadPixel(result, a.F(0), a.F(1));
    if (Value_Kind(result) == VALUE_NUMBER)
        Value_SetReal(result, static_cast<uint32_t>(static_cast<int64_t>(result->real)) & 0xFFFFFFu);
}

FUNCTION_HANDLER(F_DrawGetpixelExt) {
    const ArgList a{argc, args};
    ReadPixel(result, a.F(0), a.F(1));
}
