// The 1 x 1 opaque white texture bound for untextured shapes in the textured vertex
// format, so that whatever texture coordinates they carry sample white.
//
// Main thread only.
#pragma once

struct DeviceTexture;

// The white texture (made on first use; its device texture on first bind).
const DeviceTexture* GR_WhiteTexture();
// Forgets the device texture (the device is going away); the record stays.
void GR_WhiteTexture_ReleaseDevice();
