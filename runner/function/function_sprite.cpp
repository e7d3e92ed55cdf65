/*
 * Holds the script handlers that query, change, load, save and delete sprites, and those that
 * build fonts from sprites. SpriteFunctions_Handler finds a handler by its script name in kRows;
 * the handler then reads its arguments, looks the sprite up by index, checks its kind where that
 * matters and passes the work on. Many handlers set a failure result first and overwrite it on
 * success, so an early return reports failure. Prefetching and flushing textures share Reside,
 * whose outcome the single and array forms turn into a result.
 */
#include "function/function_sprite.h"

#include <cstring>

#include "code/console.h"
#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "function/function_array_support.h"
#include "function/function_math_args.h"
#include "function/function_sprite_size.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "font/font_sprite.h"
#include "font/font_table.h"
#include "graphics/surface_read.h"
#include "graphics_api/vertex_builder.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/sprite_bitmap.h"
#include "sprite/sprite_file.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"
#include "sprite/texture_table.h"
#include "timeline/sequence.h"

namespace {

CSprite* SpriteArg(int argc, RValue* args, int i) {
    return Sprite_Get(Builtin_Int32(argc, args, i));
}

// Compares plain kinds, so the caller has to mask the value's kind with VALUE_KIND_MASK first.
bool IsNumber(uint32_t kind) {
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

void SetObjectResult(RValue* result, QBObjectBase* object) {
    // The old value is released before the fields are overwritten, as its pointer would be lost
    // afterwards.
    Value_Destroy(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// The texture id of frame i of a bitmap sprite, or -1.
int32_t FrameTexture(const CSprite& sprite, int32_t frame) {
    // The entry points to raw bytes that are read in place as a TexturePageEntry. A frame without
    // an entry gives -1, which Reside then passes on as the texture id.
    const uint8_t* entry = sprite.GetPageEntry(frame);
    return entry != nullptr ? reinterpret_cast<const TexturePageEntry*>(entry)->texturePage : -1;
}

// How Reside ended, which decides the script's result: Missing and Done give 0 and let the array
// forms go on, while Vector and Skeleton leave -1 and stop them.
enum class Residency { Missing, Vector, Skeleton, Done };

// A skeleton sprite's atlas pages, each prefetched (its group's status brought up to date)
// or flushed; a sprite whose skeleton texts were refused has none.
void ResideSkeletonPages(const CSprite& sprite, int32_t index, bool prefetch, const char* name) {
    const CSkeletonSprite* skeleton = sprite.skeleton.get();
    if (skeleton == nullptr || !skeleton->IsValid()) {
        DebugConsole_Printf("%s: spine sprite does not have skeleton (sprite id %d)\n", name, index);
        return;
    }
    for (int32_t page = 0; page < skeleton->PageCount(); ++page) {
        const int32_t id = skeleton->GetPageTexture(page);
        if (id == -1) {
            DebugConsole_Printf("%s: spine sprite atlas texture not valid (sprite id %d)\n", name, index);
        } else if (prefetch) {
            // Done page by page, as the pages may lie in different texture groups; the bitmap path
            // in Reside instead updates one group after its loop.
            TextureGroup_UpdateStatus(TextureLoad_PrepareNow(id));
        } else {
            TextureLoad_Flush(id);
        }
    }
}

// Prefetches or flushes one sprite's frames, logging with the built-in's name.
Residency Reside(int32_t index, bool prefetch, const char* name) {
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        DebugConsole_Printf("%s: Sprite id %d not found\n", name, index);
        return Residency::Missing;
    }
    if (sprite->kind == SPRITE_KIND_VECTOR) {
        DebugConsole_Printf("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return Residency::Vector;
    }
    // Skeleton sprites take their textures from atlas pages, not from frames, so they are handled
    // apart. The outcome is Skeleton even if no page could be handled.
    if (sprite->kind == SPRITE_KIND_SKELETON) {
        ResideSkeletonPages(*sprite, index, prefetch, name);
        return Residency::Skeleton;
    }
    int32_t group = -1;
    for (int32_t f = 0; f < sprite->frameCount; ++f) {
        const int32_t id = FrameTexture(*sprite, f);
        if (prefetch) {
            const int32_t g = TextureLoad_PrepareNow(id);
            // Keeps the group of the last frame that either gave a valid group or has a texture
            // record. If frame 0 gives 4 and frame 1 gives -1 without a record, group stays 4;
            // with a record, it becomes -1.
            if (g >= 0 || Texture_GetRecord(id) != nullptr) group = g;
        } else {
            TextureLoad_Flush(id);
        }
    }
    // Runs once after the loop, when the frames have been prepared. A sprite without frames passes
    // -1.
    if (prefetch) TextureGroup_UpdateStatus(group);
    return Residency::Done;
}

FUNCTION_HANDLER(F_SpriteExists) {
    Value_SetReal(result, Sprite_Exists(Builtin_Int32(argc, args, 0)) ? 1 : 0);
}

FUNCTION_HANDLER(F_SpriteGetName) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    // A missing sprite gives this text, not an error or an empty string.
    Value_SetString(result, Sprite_Exists(index) ? Sprite_GetName(index) : "<undefined>");
}

// Generates a handler that answers -1 for a missing sprite. The expression is pasted in as text
// and refers to the local named sprite, so it is evaluated only when that pointer is not null. A
// stored value of -1, such as an x origin, gives the same answer as a missing sprite.
#define SPRITE_GETTER(handler, expression)                             \
    FUNCTION_HANDLER(handler) {                                       \
        const CSprite* sprite = SpriteArg(argc, args, 0);             \
        Value_SetReal(result, sprite != nullptr ? (expression) : -1); \
    }
SPRITE_GETTER(F_SpriteGetNumber, sprite->frameCount)
SPRITE_GETTER(F_SpriteGetXOffset, sprite->xOrigin)
SPRITE_GETTER(F_SpriteGetYOffset, sprite->yOrigin)
SPRITE_GETTER(F_SpriteGetBboxMode, sprite->bboxMode)
SPRITE_GETTER(F_SpriteGetBboxLeft, sprite->bbox.left)
SPRITE_GETTER(F_SpriteGetBboxRight, sprite->bbox.right)
SPRITE_GETTER(F_SpriteGetBboxTop, sprite->bbox.top)
SPRITE_GETTER(F_SpriteGetBboxBottom, sprite->bbox.bottom)
#undef SPRITE_GETTER

// sprite_get_speed / sprite_get_speed_type: the sequence's value when the sprite shows one.
void SpeedQuery(RValue* result, int argc, RValue* args, bool type) {
    Value_SetReal(result, -1);
    const int32_t index = Builtin_Int32(argc, args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        DebugConsole_Printf("Sprite id %d not found\n", index);
        return;
    }
    // The sequence wins over the sprite's own fields. F_SpriteSetSpeed writes both, so the two
    // agree after a script has set the speed.
    const CSequence* sequence = sprite->sequence;
    if (type)
        Value_SetReal(result, sequence != nullptr ? sequence->playbackSpeedType : sprite->playbackSpeedType);
    else
        Value_SetReal(result, sequence != nullptr ? sequence->playbackSpeed : sprite->playbackSpeed);
}

FUNCTION_HANDLER(F_SpriteGetSpeed) {
    SpeedQuery(result, argc, args, false);
}

FUNCTION_HANDLER(F_SpriteGetSpeedType) {
    SpeedQuery(result, argc, args, true);
}

FUNCTION_HANDLER(F_SpriteSetOffset) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    sprite->xOrigin = Builtin_Int32(argc, args, 1);
    sprite->yOrigin = Builtin_Int32(argc, args, 2);
    // Recomputed after both origin fields are written, so it works from the new pair; the
    // instances are refreshed last, when the sprite is complete.
    sprite->UpdateCullRadius();
    Sprite_RefreshInstances(index);
}

FUNCTION_HANDLER(F_SpriteSetBbox) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    sprite->SetBoundingBox(Builtin_Float(argc, args, 1), Builtin_Float(argc, args, 2), Builtin_Float(argc, args, 3),
                           Builtin_Float(argc, args, 4));
    // Instances of this sprite could otherwise go on with what they worked out from the old box,
    // so the refresh has to follow the change.
    Sprite_RefreshInstances(index);
}

FUNCTION_HANDLER(F_SpriteSetBboxMode) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    sprite->SetBoundingBoxMode(Builtin_Int32(argc, args, 1));
    Sprite_RefreshInstances(index);
}

FUNCTION_HANDLER(F_SpriteSetSpeed) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        DebugConsole_Printf("Sprite id %d not found\n", index);
        return;
    }
    // The sprite's own fields are written even when a sequence is present, and then copied to it,
    // because SpeedQuery reads the sequence first. Without the copy the getters would return the
    // old speed.
    sprite->playbackSpeed = Builtin_Float(argc, args, 1);
    sprite->playbackSpeedType = Builtin_Int32(argc, args, 2);
    if (sprite->sequence == nullptr) return;
    sprite->sequence->playbackSpeed = sprite->playbackSpeed;
    sprite->sequence->playbackSpeedType = sprite->playbackSpeedType;
}

FUNCTION_HANDLER(F_SpriteDelete) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    // Three answers: -1 for a missing sprite, 0 when Sprite_Delete reports failure, 1 when it
    // reports success.
    Value_SetReal(result, Sprite_Exists(index) ? (Sprite_Delete(index) ? 1 : 0) : -1);
}

FUNCTION_HANDLER(F_SpriteDuplicate) {
    Value_SetReal(result, -1);
    const int32_t index = Builtin_Int32(argc, args, 0);
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    // Vector and skeleton sprites raise an error and leave the result at -1; other kinds reach
    // Sprite_Duplicate, whose return value becomes the result.
    if (sprite->kind == SPRITE_KIND_VECTOR) {
        Runtime_Error("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (sprite->kind == SPRITE_KIND_SKELETON) {
        Runtime_Error("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    Value_SetReal(result, Sprite_Duplicate(index));
}

// The kind checks shared by sprite_assign and sprite_merge, in their order; false after
// raising the first that fails.
bool KindsAllowCopy(const char* builtin, const CSprite& target, const CSprite& source) {
    // The rows are tried from top to bottom and the first failure alone is raised. A skeleton
    // target with a vector source therefore reports the vector source, as that row comes before
    // the one for a skeleton target.
    const struct {
        bool fails;
        const char* what;
    } checks[] = {
        {target.kind == SPRITE_KIND_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source.kind == SPRITE_KIND_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {target.kind == SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source.kind == SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& check : checks) {
        if (!check.fails) continue;
        Runtime_Error("%s: %s", builtin, check.what);
        return false;
    }
    return true;
}

FUNCTION_HANDLER(F_SpriteAssign) {
    const int32_t target = Builtin_Int32(argc, args, 0);
    const int32_t source = Builtin_Int32(argc, args, 1);
    // These pointers serve the checks; the copy itself goes by index through Sprite_Assign.
    const CSprite* to = Sprite_Get(target);
    const CSprite* from = Sprite_Get(source);
    if (to == nullptr || from == nullptr) {
        Runtime_Error("Cannot assign to or from non-existing sprite");
        return;
    }
    if (!KindsAllowCopy("sprite_assign", *to, *from)) return;
    if (!Sprite_Assign(target, source)) Runtime_Error("Error assigning a sprite.");
}

FUNCTION_HANDLER(F_SpriteMerge) {
    CSprite* to = SpriteArg(argc, args, 0);
    const CSprite* from = SpriteArg(argc, args, 1);
    if (to == nullptr || from == nullptr) {
        Runtime_Error("Cannot merge to or from non-existing sprite");
        return;
    }
    if (!KindsAllowCopy("sprite_merge", *to, *from)) return;
    to->Merge(*from);
}

FUNCTION_HANDLER(F_SpriteSetAlphaFromSprite) {
    CSprite* to = SpriteArg(argc, args, 0);
    const CSprite* from = SpriteArg(argc, args, 1);
    if (to == nullptr || from == nullptr) return;
    // The test is for bitmap, so skeleton sprites are turned down as well. The target is checked
    // first, and its error ends the call before the source is looked at.
    if (to->kind != SPRITE_KIND_BITMAP) {
        Runtime_Error("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
        return;
    }
    if (from->kind != SPRITE_KIND_BITMAP) {
        Runtime_Error(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
            "vector sprite");
        return;
    }
    to->SetAlphaFromSprite(*from);
}

FUNCTION_HANDLER(F_SpritePrefetch) {
    Value_SetReal(result, -1);
    const Residency r = Reside(Builtin_Int32(argc, args, 0), true, "sprite_prefetch");
    // A missing sprite counts as 0, like success. A skeleton sprite leaves -1 even when its pages
    // have been prefetched, and so does a vector sprite, for which nothing is done.
    if (r == Residency::Missing || r == Residency::Done) Value_SetReal(result, 0);
}

FUNCTION_HANDLER(F_SpriteFlush) {
    Value_SetReal(result, -1);
    const int32_t index = Builtin_Int32(argc, args, 0);
    // Vertices already queued may still use these textures, so they are submitted before the
    // textures are flushed. With a missing sprite there is nothing to flush, and the queue is left
    // alone.
    if (Sprite_Exists(index)) VertexBuilder_Flush();
    const Residency r = Reside(index, false, "sprite_flush");
    if (r == Residency::Missing || r == Residency::Done) Value_SetReal(result, 0);
}

// The array forms: a missing sprite is skipped, a vector sprite ends the call, a skeleton
// sprite is handled and ends it; 0 when every element was handled.
void ResideMulti(RValue* result, int argc, RValue* args, bool prefetch) {
    Value_SetReal(result, -1);
    const char* name = prefetch ? "sprite_prefetch_multi" : "sprite_flush_multi";
    const RValue* arg = Builtin_Arg(argc, args, 0);
    if (arg == nullptr || (arg->kind & VALUE_KIND_MASK) != VALUE_ARRAY) {
        DebugConsole_Printf("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    const RefDynamicArrayOfRValue* array = arg->arr;
    // An empty array may have no element storage, so null elements are refused only when the
    // length is above zero; an empty array ends with 0.
    if (array == nullptr || (array->length > 0 && array->elements == nullptr)) {
        DebugConsole_Printf("%s: array parameter invalid\n", name);
        return;
    }
    // Once for the whole array, before the first texture is flushed.
    if (!prefetch) VertexBuilder_Flush();
    for (int32_t i = 0; i < array->length; ++i) {
        const Residency r = Reside(Value_GetInt32(&array->elements[i]), prefetch, name);
        // Leaves -1, and what came before stays done. With a bitmap, a vector and another bitmap
        // sprite, the first is handled, the second logged and the third not reached.
        if (r == Residency::Vector || r == Residency::Skeleton) return;
    }
    Value_SetReal(result, 0);
}

FUNCTION_HANDLER(F_SpritePrefetchMulti) {
    ResideMulti(result, argc, args, true);
}

FUNCTION_HANDLER(F_SpriteFlushMulti) {
    ResideMulti(result, argc, args, false);
}

FUNCTION_HANDLER(F_SpriteNinesliceCreate) {
    // Belongs to no sprite yet; a script attaches it with sprite_set_nineslice.
    SetObjectResult(result, new CNineSliceData());
}

// The sprite of a nine-slice built-in: the argument count checked (raising message), a
// missing sprite logged; null after either.
CSprite* NineSliceSprite(int argc, RValue* args, int expected, const char* message) {
    // The count must match exactly; F_SpriteSetNineslice relies on this when it reads args[1]
    // directly.
    if (argc != expected) {
        Runtime_Error("%s", message);
        return nullptr;
    }
    const int32_t index = Builtin_Int32(argc, args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) DebugConsole_Printf("Sprite id %d not found\n", index);
    return sprite;
}

FUNCTION_HANDLER(F_SpriteGetNineslice) {
    Value_SetReal(result, -1);
    CSprite* sprite =
        NineSliceSprite(argc, args, 1, "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    if (sprite == nullptr) return;
    // Made on first request and attached to the sprite, so the script gets the sprite's own
    // nine-slice and not a loose one.
    if (sprite->nineSlice == nullptr) sprite->SetNineSlice(new CNineSliceData());
    SetObjectResult(result, sprite->nineSlice);
}

FUNCTION_HANDLER(F_SpriteSetNineslice) {
    Value_SetReal(result, -1);
    CSprite* sprite = NineSliceSprite(
        argc, args, 2, "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    if (sprite == nullptr) return;
    const RValue& value = args[1];
    const uint32_t kind = value.kind & VALUE_KIND_MASK;
    // The object kind is tested before the cast, since static_cast would accept an object of
    // another kind.
    if (kind == VALUE_OBJECT && value.obj != nullptr && value.obj->objectKind == OBJECT_KIND_NINE_SLICE) {
        sprite->SetNineSlice(static_cast<CNineSliceData*>(value.obj));
    } else if (IsNumber(kind) && Value_GetReal(&value) == -1.0) {
        // The number -1 removes the nine-slice. Other numbers and types are logged and leave the
        // sprite as it was.
        sprite->SetNineSlice(nullptr);
    } else {
        DebugConsole_Printf("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    }
}

// ---- Sprites from files, surfaces and masks ------------------------------------------

FUNCTION_HANDLER(F_SpriteAdd) {
    Value_SetReal(result, -1);
    const char* name = Builtin_String(argc, args, 0);
    // Arguments 2 and 3 are flags that are true for values above 0, so 0.5 counts as true and -1
    // as false.
    Value_SetReal(
        result, Sprite_AddFromFile(name, Builtin_Int32(argc, args, 1), false, Builtin_Real(argc, args, 2) > 0,
                                   Builtin_Real(argc, args, 3) > 0, false, Builtin_Int32(argc, args, 4),
                                   Builtin_Int32(argc, args, 5), false));
}

FUNCTION_HANDLER(F_SpriteReplace) {
    Value_SetReal(result, -1);
    const int32_t index = Builtin_Int32(argc, args, 0);
    // Keeps the two failures apart: -1 for an index without a sprite, 0 when Sprite_Replace
    // reports failure.
    if (!Sprite_Exists(index)) return;
    const bool replaced =
        Sprite_Replace(index, Builtin_String(argc, args, 1), Builtin_Int32(argc, args, 2), true,
                       Builtin_Real(argc, args, 3) > 0, Builtin_Real(argc, args, 4) > 0, true,
                       Builtin_Int32(argc, args, 5), Builtin_Int32(argc, args, 6));
    Value_SetReal(result, replaced ? 1 : 0);
}

// The rectangle (x, y, w, h) of a surface from argument first on, as a bitmap (or null).
std::unique_ptr<CBitmap32> SurfacePart(int argc, RValue* args, int first) {
    // Reads five arguments in a row, the surface and then its rectangle. With first at 0 they are
    // arguments 0 to 4, with first at 1 they are 1 to 5.
    return GR_Surface_Screenshot_Part(Builtin_Int32(argc, args, first), Builtin_Int32(argc, args, first + 1),
                                      Builtin_Int32(argc, args, first + 2),
                                      Builtin_Int32(argc, args, first + 3),
                                      Builtin_Int32(argc, args, first + 4));
}

FUNCTION_HANDLER(F_SpriteCreateFromSurface) {
    // The sprite is added and its index reported before the surface is read, so when no bitmap
    // comes back the script still holds the index of the empty sprite.
    const int32_t index = Sprite_AddEmpty();
    Value_SetReal(result, index);
    const std::unique_ptr<CBitmap32> bitmap = SurfacePart(argc, args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (bitmap == nullptr || sprite == nullptr) return;
    // Passed on twice, as it is and negated, so the two parameters of CreateFromBitmap are
    // opposites; F_SpriteAddFromSurface does the same.
    const bool remove = Builtin_Real(argc, args, 5) > 0;
    sprite->CreateFromBitmap(*bitmap, true, remove, Builtin_Real(argc, args, 6) > 0, false,
                             Builtin_Int32(argc, args, 7), Builtin_Int32(argc, args, 8), !remove);
}

FUNCTION_HANDLER(F_SpriteAddFromSurface) {
    CSprite* sprite = SpriteArg(argc, args, 0);
    if (sprite == nullptr) return;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        Runtime_Error("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // Needs a sprite that holds its frames as bitmaps; one without them raises an error before the
    // surface is read.
    if (sprite->frameBitmaps.empty()) {
        Runtime_Error("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    // The surface arguments start at 1 here, as 0 is the sprite, and the two flags after them move
    // up by one as well.
    const std::unique_ptr<CBitmap32> bitmap = SurfacePart(argc, args, 1);
    if (bitmap == nullptr) return;
    const bool remove = Builtin_Real(argc, args, 6) > 0;
    sprite->AddFromBitmap(*bitmap, remove, Builtin_Real(argc, args, 7) > 0, !remove);
}

FUNCTION_HANDLER(F_SpriteSave) {
    const CSprite* sprite = SpriteArg(argc, args, 0);
    if (sprite == nullptr) return;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        Runtime_Error("sprite_save: not supported for vector sprites");
        return;
    }
    Sprite_SaveFrame(*sprite, Builtin_Int32(argc, args, 1), Builtin_String(argc, args, 2));
}

FUNCTION_HANDLER(F_SpriteSaveStrip) {
    const CSprite* sprite = SpriteArg(argc, args, 0);
    const char* name = Builtin_String(argc, args, 1);
    // A missing sprite or file name ends the call without an error; a sprite of the wrong kind
    // raises one.
    if (sprite == nullptr || name == nullptr) return;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        Runtime_Error("sprite_save_strip: not supported for vector sprites");
        return;
    }
    Sprite_SaveStrip(*sprite, name);
}

FUNCTION_HANDLER(F_SpriteCollisionMask) {
    CSprite* sprite = SpriteArg(argc, args, 0);
    if (sprite == nullptr || sprite->frameCount <= 0) return;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        Runtime_Error("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    const int32_t kind = Builtin_Int32(argc, args, 7);
    // Mask kinds other than the rectangle mark the sprite as precise. This is set before the masks
    // are built, and only once the sprite has proved to be a bitmap sprite with frames.
    sprite->precise = kind != MASK_KIND_RECTANGLE;
    const SpriteRect box{Builtin_Float(argc, args, 3), Builtin_Float(argc, args, 4),
                         Builtin_Float(argc, args, 5), Builtin_Float(argc, args, 6)};
    // Masks are made from the frame bitmaps when there is one per frame, else as solid frames.
    const std::vector<SpriteBitmap> frames = MaskSources(sprite->frameBitmaps);
    // Four frames need four bitmaps: with three, null is passed on below. The pointer leads into
    // the local vector, so it is valid for the length of this call only.
    const bool whole = frames.size() == static_cast<size_t>(sprite->frameCount);
    // Argument 8 moves into the top byte: 128 becomes 0x80000000. The cast to unsigned comes
    // first, because a signed 128 does not fit after that shift. Bits above the low eight are
    // lost, so 256 gives 0.
    sprite->SetCollisionMask(Builtin_Real(argc, args, 1) > 0, Builtin_Int32(argc, args, 2), box, kind,
                             static_cast<uint32_t>(Builtin_Int32(argc, args, 8)) << 24,
                             whole ? frames.data() : nullptr);
}

// ---- Fonts made from sprites -------------------------------------------------------------

// font_add_sprite / _ext: the sprite's check, then the font from the first character or the
// character string.
void AddSpriteFont(RValue* result, int argc, RValue* args, bool ext) {
    Value_SetReal(result, -1);
    const int32_t sprite = Builtin_Int32(argc, args, 0);
    if (!Sprite_Exists(sprite)) {
        Runtime_Error("Trying to create font from non-existing sprite.");
        return;
    }
    const bool prop = Builtin_Bool(argc, args, 2);
    const int32_t sep = Builtin_Int32(argc, args, 3);
    // ext decides how argument 1 is read, as a string of characters or as the number of the first
    // one; just the chosen branch is evaluated.
    Value_SetReal(result, ext ? Font_AddSpriteExt(sprite, Builtin_String(argc, args, 1), prop, sep)
                              : Font_AddSprite(sprite, Builtin_Int32(argc, args, 1), prop, sep));
}

FUNCTION_HANDLER(F_FontAddSprite) {
    AddSpriteFont(result, argc, args, false);
}

FUNCTION_HANDLER(F_FontAddSpriteExt) {
    AddSpriteFont(result, argc, args, true);
}

// font_replace_sprite / _ext: both checks are made (the second after a trapped first).
void ReplaceSpriteFont(RValue* result, int argc, RValue* args, bool ext) {
    // Starts at 0 where AddSpriteFont starts at -1, since this result is a yes or no and not a
    // font index.
    Value_SetReal(result, 0);
    const int32_t font = Builtin_Int32(argc, args, 0);
    const int32_t sprite = Builtin_Int32(argc, args, 1);
    bool ok = true;
    if (!Font_Exists(font)) {
        Runtime_Error("Trying to replace non-existing font.");
        ok = false;
    }
    if (!Sprite_Exists(sprite)) {
        Runtime_Error("Trying to replace font from non-existing sprite.");
        ok = false;
    }
    if (!ok) return;
    // The arguments sit one place further on than in AddSpriteFont, as the font comes first here.
    const bool prop = Builtin_Bool(argc, args, 3);
    const int32_t sep = Builtin_Int32(argc, args, 4);
    const bool replaced = ext ? Font_ReplaceSpriteExt(font, sprite, Builtin_String(argc, args, 2), prop, sep)
                              : Font_ReplaceSprite(font, sprite, Builtin_Int32(argc, args, 2), prop, sep);
    Value_SetReal(result, replaced ? 1 : 0);
}

FUNCTION_HANDLER(F_FontReplaceSprite) {
    ReplaceSpriteFont(result, argc, args, false);
}

FUNCTION_HANDLER(F_FontReplaceSpriteExt) {
    ReplaceSpriteFont(result, argc, args, true);
}

struct Row {
    const char* name;
    BuiltinHandler handler;
};
// Binds script names to handlers. The search stops at the first match, so a second row with the
// same name would not be reached; apart from that the order has no effect on the lookup.
const Row kRows[] = {
    {"sprite_exists", F_SpriteExists},
    {"sprite_add", F_SpriteAdd},
    {"sprite_replace", F_SpriteReplace},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface},
    {"sprite_add_from_surface", F_SpriteAddFromSurface},
    {"sprite_save", F_SpriteSave},
    {"sprite_save_strip", F_SpriteSaveStrip},
    {"sprite_collision_mask", F_SpriteCollisionMask},
    {"font_add_sprite", F_FontAddSprite},
    {"font_add_sprite_ext", F_FontAddSpriteExt},
    {"font_replace_sprite", F_FontReplaceSprite},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt},
    {"sprite_get_name", F_SpriteGetName},
    {"sprite_get_number", F_SpriteGetNumber},
    {"sprite_get_width", F_SpriteGetWidth},
    {"sprite_get_height", F_SpriteGetHeight},
    {"sprite_get_xoffset", F_SpriteGetXOffset},
    {"sprite_get_yoffset", F_SpriteGetYOffset},
    {"sprite_get_bbox_mode", F_SpriteGetBboxMode},
    {"sprite_get_bbox_left", F_SpriteGetBboxLeft},
    {"sprite_get_bbox_right", F_SpriteGetBboxRight},
    {"sprite_get_bbox_top", F_SpriteGetBboxTop},
    {"sprite_get_bbox_bottom", F_SpriteGetBboxBottom},
    {"sprite_set_offset", F_SpriteSetOffset},
    {"sprite_set_bbox_mode", F_SpriteSetBboxMode},
    {"sprite_set_bbox", F_SpriteSetBbox},
    {"sprite_delete", F_SpriteDelete},
    {"sprite_duplicate", F_SpriteDuplicate},
    {"sprite_assign", F_SpriteAssign},
    {"sprite_merge", F_SpriteMerge},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite},
    {"sprite_prefetch", F_SpritePrefetch},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti},
    {"sprite_flush", F_SpriteFlush},
    {"sprite_flush_multi", F_SpriteFlushMulti},
    {"sprite_set_speed", F_SpriteSetSpeed},
    {"sprite_get_speed_type", F_SpriteGetSpeedType},
    {"sprite_get_speed", F_SpriteGetSpeed},
    {"sprite_get_nineslice", F_SpriteGetNineslice},
    {"sprite_set_nineslice", F_SpriteSetNineslice},
    {"sprite_nineslice_create", F_SpriteNinesliceCreate},
};

}  // namespace

// Walks the table from the top and compares whole names, with case. The name must not be null, as
// strcmp reads through it. An unknown name gives null, which the caller has to test before
// calling.
BuiltinHandler SpriteFunctions_Handler(const char* name) {
    for (const Row& row : kRows)
        if (std::strcmp(row.name, name) == 0) return row.handler;
    return nullptr;
}
