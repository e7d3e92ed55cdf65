// The graphics built-ins: display and window, draw state and colours, shapes and user
// primitives, sprite/font/texture queries, text and sprite drawing, registered in one fixed
// order by Graphics_Register. Main thread only.
#pragma once

#include <cstdint>

// Registers the graphics built-ins in their fixed order (the order is the table index that
// compiled code calls). The surface and skeleton rows belong to their own units and sit
// between the sprite-drawing rows and the vector-sprite switches.
void Graphics_Register();

// The vector-sprite anti-aliasing switch and level (0..1, 1 at start) and the skeleton
// blend-mode switch (off at start), as the built-ins set them.
bool Graphics_SwfAntiAlias();
float Graphics_SwfAntiAliasLevel();
// The switches and the texture scale back to their start (tests).
void Graphics_ResetSwitches();

// texture_global_scale's factor (1 at start; always a positive power of two).
int32_t Graphics_TextureGlobalScale();
