/*
 * Registers Report as the listener for device texture events and filters each event there by the
 * shared level, looking up the texture's group by its id.
 */
#include "sprite/texture_debug_messages.h"

#include "code/console.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "sprite/texture_group.h"

namespace {

int32_t g_level = 0;

void Report(const DeviceTexture& texture, bool made) {
    if (g_level == 0 || texture.id == -1) return;
    const char* what = made ? "unpacked" : "flushed";
    if (const TextureGroup* group = TextureGroup_OfTexture(texture.id)) {
        OutputConsole_Printf("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                             group->name, texture.id, texture.width, texture.height);
    } else if (g_level > 1) {
        OutputConsole_Printf("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                             texture.id, texture.width, texture.height);
    }
}

}  // namespace

void TextureDebug_SetLevel(int32_t level) {
    g_level = level;
    // The listener is registered at every level, 0 included: Report then returns at once, so
    // stopping the messages does not unregister it.
    GR_Texture_SetDeviceReport(Report);
}

int32_t TextureDebug_GetLevel() {
    return g_level;
}
