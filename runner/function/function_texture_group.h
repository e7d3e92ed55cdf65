// The font, texture and texture-group built-ins of the asset group: font queries,
// font_add and font_delete; texture readiness, prefetch and flush by texture id or group
// name; texture-group contents, loading, unloading, status and load mode; the texture
// debug level. The sprite-font built-ins are with the sprite built-ins (function_sprite.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "function/function_registry.h"

// The handler of a built-in of this family, or null.
BuiltinHandler TextureFunctions_Handler(const char* name);
// The level set by texture_debug_messages (0 at start).
int32_t Texture_GetDebugLevel();
