// Changes written into a texture's CPU copy reach its device texture as sub-rectangle
// updates at the texture's next use, instead of the device texture being dropped and made
// again from the whole copy: a run of small changes between two draws (glyphs rendered into
// a font's cache texture) costs one upload of the rectangle they cover, and the device keeps
// one texture's storage rather than one per change still in flight.
//
// Main thread only.
#pragma once

#include <cstdint>

struct DeviceTexture;

// The rectangle (x, y, w, h) of the CPU copy changed (clipped to the texture). Without a
// device texture nothing is needed: it is made from the CPU copy; a texture without a CPU
// copy (a render target) is left alone. A device texture with a
// mip chain, or one holding a decoded block-compressed copy, is dropped instead, to be made
// again at its next use. The vertex batch is not drawn: quads already in it sample the
// device texture only when it is drawn, after the change has reached it.
void GR_Texture_MarkChanged(const DeviceTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// True when a marked change has not reached the device texture yet.
bool GR_Texture_HasPendingChange(const DeviceTexture* texture);
// Writes the pending change into the device texture (level 0, the only one such a texture
// has) and learns its white texel again, as making it from the CPU copy would. Called by
// GR_Texture_Prepare before the texture is used.
void GR_Texture_WritePendingChange(const DeviceTexture* texture);
// Forgets the pending change: the device texture has just taken the whole CPU copy, or gone.
void GR_Texture_ForgetPendingChange(const DeviceTexture* texture);
