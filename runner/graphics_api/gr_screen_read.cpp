/*
 * Reads drawn pixels back from the screen texture; a single pixel is read as a 1 x 1 rectangle and
 * converted by its format.
 */
#include "graphics_api/gr_screen_read.h"

#include "code/value.h"
#include "graphics/pixel_value.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/vertex_builder.h"

std::unique_ptr<uint8_t[]> GR_D3D_ReadScreenRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format) {
    VertexBuilder_Flush();
    const DeviceTexture* screen = GR_D3D_ScreenTexture();
    if (screen == nullptr) return nullptr;
    // Set before the read, so format is filled in even when the rectangle misses the texture and
    // null comes back.
    if (format != nullptr) *format = screen->format;
    return GR_Texture_ReadRect(screen, x, y, w, h);
}

bool GR_D3D_GetScreenPixel(int32_t x, int32_t y, RValue* out) {
    Value_SetReal(out, 0.0);
    int32_t format = 0;
    const std::unique_ptr<uint8_t[]> pixel = GR_D3D_ReadScreenRect(x, y, 1, 1, &format);
    if (pixel == nullptr) return false;
    if (Value_FromPixel(out, pixel.get(), format) < 0) {
        // Replaces whatever the failed conversion left in out.
        Value_SetReal(out, 0.0);
        return false;
    }
    return true;
}
