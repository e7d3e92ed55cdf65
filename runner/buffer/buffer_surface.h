// The surface side of buffer_get_surface and buffer_set_surface.
#pragma once

#include <cstdint>

// True when surface names an existing surface.
bool BufferSurface_Exists(int32_t surface);
