// The texture a script value names (texture_set_stage, vertex_submit, the texel queries):
// a texture id, or the pointer value surface_get_texture returns, which carries one.
// Texture-page entry references are not resolved: such a value names no texture.
#pragma once

#include <cstdint>

struct DeviceTexture;
struct RValue;

// The texture id when it names a resident texture (a texture not yet loaded is asked
// for and gives -1 now), else -1.
int32_t Texture_IdFromArgument(const RValue* value);
// That texture's device texture, or null for none.
const DeviceTexture* Texture_DeviceFromArgument(const RValue* value);
