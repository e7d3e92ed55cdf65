// The sprite built-ins of the asset group: queries, origin and bounding box, playback
// speed, deletion, texture residency (prefetch and flush), nine-slice settings and
// copies (sprite_duplicate, sprite_assign, sprite_merge, sprite_set_alpha_from_sprite),
// sprites from image files and web addresses (sprite_add, sprite_replace) and from surface
// rectangles, frames saved as PNG files, collision masks, and fonts made from sprites
// (font_add_sprite, font_replace_sprite and their _ext forms). Main thread only.
#pragma once

#include "function/function_registry.h"

// The rows of the sprite built-ins that exist, for the asset registrar to place in its
// order; handler null for none of that name.
BuiltinHandler SpriteFunctions_Handler(const char* name);
