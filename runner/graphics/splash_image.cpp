/*
 * Provides the splash picture through hooks: load decodes splash.png into a texture, draw paints
 * it over a given area of the screen, and release deletes it. The three share one texture pointer,
 * and drawing or releasing without a loaded texture does nothing.
 */
#include "graphics/splash_image.h"

#include "graphics_api/gr_frame.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/render_state.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "image/image_png.h"
#include "platform/installed_services.h"
#include "run/window_proc.h"
#include "sprite/texture_draw.h"
#include "support/load_save.h"

namespace {

// Null until a load succeeds, and again after release.
DeviceTexture* g_texture = nullptr;

bool Load(int32_t* width, int32_t* height) {
    int32_t size = 0;
    const LoadSaveBlock bytes = LoadSave_ReadBundleFile("splash.png", &size);
    // Without the file the load just fails, and the caller's sizes are left untouched.
    if (bytes == nullptr || size <= 0) return false;
    int32_t w = -1, h = -1;
    const uint32_t* pixels =
        ReadPNG_Shared(reinterpret_cast<const uint8_t*>(bytes.get()), static_cast<size_t>(size), &w, &h, false);
    if (pixels == nullptr || w <= 0 || h <= 0) {
        // The decoder's shared pixels are given back on failure too; on success that waits until
        // the texture has been made from them.
        PNG_ReleaseShared();
        return false;
    }
    TextureInfo info;
    // Four bytes per pixel. The sizes are widened before multiplying, so the product is not
    // computed in 32-bit int.
    g_texture = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels),
                                            static_cast<size_t>(w) * static_cast<size_t>(h) * 4, w, h, &info);
    PNG_ReleaseShared();
    if (g_texture == nullptr) return false;
    *width = w;
    *height = h;
    return true;
}

// The frame is drawn into the screen texture, which the present stretches over the window.
void DisplaySize(int32_t* width, int32_t* height) {
    GR_D3D_GetScreenSize(width, height);
}

void Draw(int32_t displayWidth, int32_t displayHeight, const SplashArea& area) {
    if (g_texture == nullptr || displayWidth <= 0 || displayHeight <= 0) return;
    const auto w = static_cast<float>(displayWidth), h = static_cast<float>(displayHeight);
    GR_Set_Viewport(0, 0, displayWidth, displayHeight);
    GR_Set_View_Area(0, 0, w, h, 0);
    // The picture is shown as it is: not blended with what the display held.
    GR_D3D_ApplyRenderState(RS_blendenable, 0);
    // The area is given in fractions of the display: a left of 0.25 on a width of 1280 is 320.
    const auto left = static_cast<float>(area.left * w), top = static_cast<float>(area.top * h);
    const auto right = static_cast<float>(area.right * w), bottom = static_cast<float>(area.bottom * h);
    // Corners run from top left to top right, bottom right and bottom left, as x, y pairs.
    const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Texture_WriteQuad(g_texture, corners, 0.0f, 0.0f, 1.0f, 1.0f, white);
    // The quad is sent out here, while the viewport and blend state set above still apply.
    VertexBuilder_Flush();
    RenderStateCache::Commit(RenderState_Cache());
}

// Clearing the pointer makes a second call harmless and stops Draw from using the deleted texture.
void Release() {
    if (g_texture == nullptr) return;
    GR_Texture_Delete(g_texture);
    g_texture = nullptr;
}

}  // namespace

void Splash_InstallImage() {
    InstalledServices_Note(__func__);
    SplashHooks hooks;
    hooks.load = Load;
    hooks.displaySize = DisplaySize;
    hooks.draw = Draw;
    hooks.release = Release;
    Splash_SetHooks(hooks);
}
