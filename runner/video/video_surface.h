// Where video_draw puts the frame: a small interface over the image the game draws the video
// with. By default the frame is a surface (its id is what video_draw hands out, for the
// surface built-ins); tests put their own images in its place. Main thread only.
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

// Replaces the operations (a copy is kept); null members take the surface defaults. The
// runner always draws into surfaces; tests give their own images to see each frame arrive
// without a graphics device.
void VideoSurface_SetOpsForTest(const VideoSurfaceOps& ops);
// The operations in use.
const VideoSurfaceOps& VideoSurface_Ops();
