// Where video_draw puts the frame: a small interface over the image the game draws the video
// with. Until the surface table is installed here, the frame goes into a texture of the
// texture table (its id is what video_draw hands out). Main thread only.
#pragma once

#include <cstdint>

struct VideoSurfaceOps {
    // A new image of width x height (no depth buffer), its id, or -1.
    int32_t (*create)(int32_t width, int32_t height) = nullptr;
    // Frees the image (forced).
    void (*free)(int32_t id) = nullptr;
    // True while the id names a live image.
    bool (*exists)(int32_t id) = nullptr;
    // Replaces the image's pixels with width x height RGBA pixels; false when it cannot.
    bool (*upload)(int32_t id, const uint8_t* rgba, int32_t width, int32_t height) = nullptr;
};

// Installs the operations (a copy is kept); null members take the texture-table defaults.
void VideoSurface_Install(const VideoSurfaceOps& ops);
// The operations in use.
const VideoSurfaceOps& VideoSurface_Ops();
