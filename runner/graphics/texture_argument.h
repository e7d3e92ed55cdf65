// The texture a script value names (texture_set_stage, vertex_submit, the texel queries):
// a texture id, the pointer value surface_get_texture returns, which carries one, or a
// texture-page entry reference (sprite_get_texture), which names the page the entry lies on.
#pragma once

#include <cstdint>

struct DeviceTexture;
struct RValue;

// The texture id when it names a resident texture (a texture not yet loaded is asked
// for and gives -1 now), else -1.
int32_t Texture_IdFromArgument(const RValue* value);
// That texture's device texture, or null for none.
const DeviceTexture* Texture_DeviceFromArgument(const RValue* value);
