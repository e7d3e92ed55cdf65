// A sprite's single frame drawn as a filled circle: the stand-in picture of a player who has
// no picture of their own.
//
// Main thread only; needs the graphics device.
#pragma once

#include <cstdint>

// The side of the circle image, and the circle's radius (it touches every edge).
constexpr int32_t SPRITE_CIRCLE_IMAGE_SIZE = 64;

// Draws a filled circle of radius 32 centred at (32, 32) in the current drawing colour on
// a transparent 64 x 64 surface and makes those pixels the sprite's only frame. Returns
// index, or -1 when the surface cannot be made or made the target (no device) or no
// sprite has that index; the sprite is then left as it was.
int32_t Sprite_MakeCircleImage(int32_t index);
