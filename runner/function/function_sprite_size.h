// The sprite size built-ins, read from the sprite table: sprite_get_width and
// sprite_get_height. Main thread only.
#pragma once

struct QBObjectBase;
struct RValue;

// Registers sprite_get_width and sprite_get_height.
void SpriteSizeFunctions_Register();
// sprite_get_width (sprite), sprite_get_height (sprite): the sprite's size in pixels; -1
// for an index with no sprite (missing or deleted).
void F_SpriteGetWidth(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
void F_SpriteGetHeight(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
