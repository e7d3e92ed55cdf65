// The types of a sprite's collision masks and per-pixel tests. The operations are members
// of CSprite (sprite/sprite.h, "Collision masks"): mask storage and building in
// sprite_mask.cpp, the per-pixel tests in sprite_precise.cpp.
#pragma once

#include <cstdint>

// How sprite_collision_mask fills a mask.
enum MaskKind : int32_t {
    MASK_KIND_PRECISE = 0,    // from the pixels
    MASK_KIND_RECTANGLE = 1,  // no mask data: the box is solid
    MASK_KIND_ELLIPSE = 2,    // inscribed in the box
    MASK_KIND_DIAMOND = 3,    // inscribed in the box
};

// One frame's pixels for mask building: width x height RGBA bytes (alpha is byte 3).
struct SpriteBitmap {
    const uint8_t* rgba = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// An instance's box in the room (left, top, right, bottom).
struct MaskBox {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Where an instance shows a sprite frame, as the per-pixel tests read it: frame (image
// index), its box in the room, position, scales and angle in degrees.
struct MaskPose {
    int32_t frame = 0;
    MaskBox box;
    float x = 0.0f;
    float y = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float angle = 0.0f;
};
