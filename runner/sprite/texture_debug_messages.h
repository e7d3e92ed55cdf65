// The texture debug messages: while the level set by texture_debug_messages is not 0, the
// output console hears when a texture is unpacked onto the device and when it is flushed
// from it, with the texture group that lists it ("None" only above level 1). Textures
// without an id are never reported.
//
// Main thread only.
#pragma once

#include <cstdint>

// Sets the level (0 stops the messages) and listens to the device textures.
void TextureDebug_SetLevel(int32_t level);
int32_t TextureDebug_GetLevel();
