/*
 * Two lookups of a sprite's pixel size: each call resolves argument 0 afresh through Sprite_Get
 * and keeps no pointer, and a null result is tested before the field is read.
 */
#include "function/function_sprite_size.h"

#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "sprite/sprite.h"

void SpriteSizeFunctions_Register() {
    Function_Add("sprite_get_width", F_SpriteGetWidth, 1);
    Function_Add("sprite_get_height", F_SpriteGetHeight, 1);
}

FUNCTION_HANDLER(F_SpriteGetWidth) {
    const CSprite* sprite = Sprite_Get(Builtin_Int32(argc, args, 0));
    Value_SetReal(result, sprite != nullptr ? sprite->width : -1);
}

FUNCTION_HANDLER(F_SpriteGetHeight) {
    const CSprite* sprite = Sprite_Get(Builtin_Int32(argc, args, 0));
    Value_SetReal(result, sprite != nullptr ? sprite->height : -1);
}
