// The surface side of buffer_get_surface and buffer_set_surface.
#pragma once

#include <cstdint>

// True when surface names a surface whose texture is loaded and ready. The runner has no
// surface table yet, so no id names a surface: the transfers report a missing surface.
bool BufferSurface_Exists(int32_t surface);
