/*
 * Implements the script built-ins for textures, texture groups and fonts, and finds their handlers
 * by name through one static table. texture_is_ready, texture_prefetch and texture_flush take
 * either a texture id or a group name and branch on the kind of argument 0. The texture and group
 * handlers store their default result first and replace it later, so an early return still leaves
 * a defined value. Loading, unloading and cancelling go through the single TextureLoadManager,
 * which also holds the mode settings. The font handlers look the font up by index on each call and
 * keep no state here.
 */
#include "function/function_texture_group.h"

#include <cstring>

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "font/font.h"
#include "font/font_table.h"
#include "function/function_array_support.h"
#include "sprite/texture_debug_messages.h"
#include "sprite/texture_group_debug.h"
#include "function/function_math_args.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "sprite/sprite.h"
#include "sprite/texture_group.h"
#include "sprite/texture_load_manager.h"
#include "sprite/texture_table.h"

namespace {
int32_t g_debugLevel = 0;

// The kind is masked before the comparison because it can carry bits outside VALUE_KIND_MASK. A
// missing argument counts as not a string, which sends the caller down its numeric path or ends
// it.
bool IsString(int argc, const RValue* args, int i) {
    const RValue* arg = Builtin_Arg(argc, args, i);
    return arg != nullptr && (arg->kind & VALUE_KIND_MASK) == VALUE_STRING;
}

// The group a string argument names (index in *index), or null with the not-found line.
const TextureGroup* NamedGroup(int argc, RValue* args, const char* builtin, int32_t* index) {
    // index may be null when the caller needs only the group, as texture_is_ready does. Callers
    // that pass one set it to -1 and use it only after a non-null return.
    const char* name = Builtin_String(argc, args, 0);
    const TextureGroup* group = TextureGroup_Find(name, index);
    if (group == nullptr) DebugConsole_Printf("%s(): Texture group %s not found\n", builtin, name);
    return group;
}

// The tests run in this order so that each pointer is checked before it is followed. A borrowed
// entry is never ready here, even when it has a device texture with a handle.
bool Ready(int32_t id) {
    const TextureEntry* e = Texture_GetRecord(id);
    return e != nullptr && !e->borrowed && e->deviceTexture != nullptr && e->deviceTexture->handle != 0;
}

// A group is ready only when each of its textures is: the first one that is not ends the call with
// the 0 stored at the start. A group with an empty texture list therefore gives 1.
FUNCTION_HANDLER(F_TextureIsReady) {
    Value_SetReal(result, 0);
    if (!IsString(argc, args, 0)) {
        Value_SetReal(result, Ready(Builtin_Int32(argc, args, 0)) ? 1 : 0);
        return;
    }
    const TextureGroup* group = NamedGroup(argc, args, "texture_is_ready", nullptr);
    if (group == nullptr) return;
    for (int32_t id : group->textures)
        if (!Ready(id)) return;
    Value_SetReal(result, 1);
}

// The result stays -1 on every path, including a successful prefetch, so a script can't use it to
// tell whether the load worked.
FUNCTION_HANDLER(F_TexturePrefetch) {
    Value_SetReal(result, -1);
    if (!IsString(argc, args, 0)) {
        // PrepareNow returns the group whose status has to be refreshed, and a negative value
        // means there is none to update.
        const int32_t group = TextureLoad_PrepareNow(Builtin_Int32(argc, args, 0));
        if (group >= 0) TextureGroup_UpdateStatus(group);
        return;
    }
    int32_t index = -1;
    const TextureGroup* group = NamedGroup(argc, args, "texture_prefetch", &index);
    if (group == nullptr) return;
    // The values returned for the single textures are ignored, since the group is already known.
    // Its status is updated once, after the whole list has been prepared.
    for (int32_t id : group->textures) TextureLoad_PrepareNow(id);
    TextureGroup_UpdateStatus(index);
}

FUNCTION_HANDLER(F_TextureFlush) {
    Value_SetReal(result, -1);
    if (!IsString(argc, args, 0)) {
        const int32_t id = Builtin_Int32(argc, args, 0);
        // The cancel comes before the flush, so that a load still pending for this texture does
        // not follow the flush and bring it back. The group branch below keeps the same order.
        TextureLoadManager::Get().CancelTexture(id, true);
        TextureLoad_Flush(id);
        return;
    }
    int32_t index = -1;
    const TextureGroup* group = NamedGroup(argc, args, "texture_flush", &index);
    if (group == nullptr) return;
    TextureLoadManager::Get().CancelGroup(index, true);
    for (int32_t id : group->textures) TextureLoad_Flush(id);
}

// texturegroup_get_textures / _sprites / _fonts / _tilesets: the group's list as reals.
void GroupList(RValue* result, int argc, RValue* args, const char* builtin,
               int32_t (*entry)(const TextureGroup&, int32_t), int32_t (*count)(const TextureGroup&)) {
    // The two function pointers give the length and the entries of the wanted list, so one loop
    // serves all four built-ins. Only a wrong argument count leaves -1 in the result.
    Value_SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("%s() - needs the name of the texture group", builtin);
        return;
    }
    const TextureGroup* group = TextureGroup_Find(Builtin_String(argc, args, 0), nullptr);
    // An unknown group is treated as an empty list: the script gets an array of length 0, with no
    // not-found line.
    const int32_t n = group != nullptr ? count(*group) : 0;
    RefDynamicArrayOfRValue* array = Result_NewArray(result, n);
    // n is read once before the loop. The null test on array stops the loop before the first store
    // if no array could be made.
    for (int32_t i = 0; i < n && array != nullptr; ++i) {
        RValue value;
        Value_SetReal(&value, entry(*group, i));
        Array_StoreCopy(array, i, &value);
    }
}

// The texture ids sit in a container and have no accessor function like the other lists, so
// lambdas adapt them. They must stay without captures, or they would not convert to the plain
// function pointers GroupList takes.
FUNCTION_HANDLER(F_TexturegroupGetTextures) {
    GroupList(
        result, argc, args, "texturegroup_get_textures",
        [](const TextureGroup& g, int32_t i) { return g.textures[size_t(i)]; },
        [](const TextureGroup& g) { return static_cast<int32_t>(g.textures.size()); });
}
FUNCTION_HANDLER(F_TexturegroupGetSprites) {
    GroupList(result, argc, args, "texturegroup_get_sprites", TextureGroup_Sprite,
              [](const TextureGroup& g) { return g.spriteCount; });
}
FUNCTION_HANDLER(F_TexturegroupGetFonts) {
    GroupList(result, argc, args, "texturegroup_get_fonts", TextureGroup_Font,
              [](const TextureGroup& g) { return g.fontCount; });
}
FUNCTION_HANDLER(F_TexturegroupGetTilesets) {
    GroupList(result, argc, args, "texturegroup_get_tilesets", TextureGroup_Tileset,
              [](const TextureGroup& g) { return g.tilesetCount; });
}

FUNCTION_HANDLER(F_TexturegroupLoad) {
    Value_SetReal(result, -1);
    if (!IsString(argc, args, 0)) return;
    int32_t index = -1;
    if (NamedGroup(argc, args, "texturegroup_load", &index) == nullptr) return;
    // The second argument is optional and counts as true when left out.
    const bool prefetch = argc > 1 ? Builtin_Bool(argc, args, 1) : true;
    TextureLoadManager& m = TextureLoadManager::Get();
    // The result is 0 when the manager accepts the load and -1 otherwise. Whether the load is
    // asynchronous is the manager's current setting, not an argument of the call.
    if (m.LoadGroup(index, prefetch, m.asynchronous)) Value_SetReal(result, 0);
}

FUNCTION_HANDLER(F_TexturegroupUnload) {
    Value_SetReal(result, -1);
    if (!IsString(argc, args, 0)) return;
    int32_t index = -1;
    if (NamedGroup(argc, args, "texturegroup_unload", &index) == nullptr) return;
    // A script sees 0 only when the manager reports success; a non-string argument, an unknown
    // group and a failed unload all give -1.
    if (TextureLoadManager::Get().UnloadGroup(index)) Value_SetReal(result, 0);
}

FUNCTION_HANDLER(F_TexturegroupGetStatus) {
    Value_SetReal(result, -1);
    if (!IsString(argc, args, 0)) return;
    int32_t index = -1;
    const TextureGroup* group = NamedGroup(argc, args, "texturegroup_get_status", &index);
    if (group == nullptr) return;
    // A negative status means it can't be determined. It is logged and the stored -1 is returned,
    // so a script meets no other negative value.
    const int32_t status = TextureGroup_GetStatus(index);
    if (status < 0) {
        DebugConsole_Printf("texturegroup_get_status(): the status of texture group %s cannot be determined\n",
                            group->name);
        return;
    }
    Value_SetReal(result, status);
}

// Each setting changes only when its argument is present: a call with one argument leaves debug
// and defaultSprite as they were.
FUNCTION_HANDLER(F_TexturegroupSetMode) {
    Value_SetReal(result, -1);
    TextureLoadManager& m = TextureLoadManager::Get();
    // The sense is inverted: passing true turns automatic loading off.
    if (argc >= 1) m.automatic = !Builtin_Bool(argc, args, 0);
    if (argc >= 2) {
        m.debug = Builtin_Bool(argc, args, 1);
        // The flags are written in both cases, so turning debug off also takes the overlay away.
        TextureGroups_SetOverlayFlags(m.debug ? DEBUG_OVERLAY_TEXTURE_GROUPS : 0);
    }
    if (argc >= 3) {
        const int32_t sprite = Builtin_Int32(argc, args, 2);
        // A sprite that does not exist resets the setting to -1 instead of keeping the earlier
        // sprite.
        if (Sprite_Exists(sprite)) {
            m.defaultSprite = sprite;
        } else {
            DebugConsole_Printf("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n",
                                sprite);
            m.defaultSprite = -1;
        }
    }
}

FUNCTION_HANDLER(F_TextureDebugMessages) {
    Value_SetReal(result, -1);
    // The level is kept here for Texture_GetDebugLevel and also handed to the debug messages
    // module, so both must be set together.
    g_debugLevel = Builtin_Int32(argc, args, 0);
    TextureDebug_SetLevel(g_debugLevel);
}

// ---- Fonts ------------------------------------------------------------------------------

const CFontKW* FontArg(int argc, RValue* args) {
    // Null when the index names no font; each query below tests for this and returns a neutral
    // value of its own.
    return Font_ByIndex(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_FontExists) {
    Value_SetReal(result, Font_Exists(Builtin_Int32(argc, args, 0)) ? 1 : 0);
}
FUNCTION_HANDLER(F_FontGetName) {
    Value_SetString(result, Font_GetName(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_FontGetFontname) {
    const CFontKW* font = FontArg(argc, args);
    Value_SetString(result, font != nullptr ? font->name.c_str() : "");
}
FUNCTION_HANDLER(F_FontGetSize) {
    const CFontKW* font = FontArg(argc, args);
    Value_SetReal(result, font != nullptr ? font->size : 0);
}
FUNCTION_HANDLER(F_FontGetBold) {
    const CFontKW* font = FontArg(argc, args);
    Value_SetReal(result, font != nullptr && font->bold ? 1 : 0);
}
FUNCTION_HANDLER(F_FontGetItalic) {
    const CFontKW* font = FontArg(argc, args);
    Value_SetReal(result, font != nullptr && font->italic ? 1 : 0);
}
FUNCTION_HANDLER(F_FontGetFirst) {
    const CFontKW* font = FontArg(argc, args);
    // -1 marks a missing font, because 0 could be a real first character. font_get_last does the
    // same.
    Value_SetReal(result, font != nullptr ? font->first : -1);
}
FUNCTION_HANDLER(F_FontGetLast) {
    const CFontKW* font = FontArg(argc, args);
    Value_SetReal(result, font != nullptr ? font->last : -1);
}
FUNCTION_HANDLER(F_FontAddEnableAa) {
    // Writes no result, so the script sees whatever the caller had put there.
    Font_SetAddAntiAlias(Builtin_Bool(argc, args, 0));
}
FUNCTION_HANDLER(F_FontAddGetEnableAa) {
    Value_SetReal(result, Font_GetAddAntiAlias() ? 1 : 0);
}
FUNCTION_HANDLER(F_FontAdd) {
    Value_SetReal(result, -1);
    const char* name = Builtin_String(argc, args, 0);
    // The arguments after the name are size, bold, italic, first and last character, in that
    // order.
    Value_SetReal(result, Font_Add(name, Builtin_Float(argc, args, 1), Builtin_Bool(argc, args, 2),
                                   Builtin_Bool(argc, args, 3), Builtin_Int32(argc, args, 4),
                                   Builtin_Int32(argc, args, 5)));
}
FUNCTION_HANDLER(F_FontDelete) {
    Value_SetReal(result, 0);
    const int32_t index = Builtin_Int32(argc, args, 0);
    // The existence test comes first so that a bad index raises a script error, with 0 as the
    // result, and never reaches Font_Delete.
    if (!Font_Exists(index)) {
        Runtime_Error("Trying to delete non-existing font.");
        return;
    }
    Value_SetReal(result, Font_Delete(index) ? 1 : 0);
}

struct Row {
    const char* name;
    BuiltinHandler handler;
};
// A handler can be reached only through its row here, so a new built-in needs both.
const Row kRows[] = {
    {"texture_is_ready", F_TextureIsReady},
    {"texture_prefetch", F_TexturePrefetch},
    {"texture_flush", F_TextureFlush},
    {"texturegroup_get_textures", F_TexturegroupGetTextures},
    {"texturegroup_get_sprites", F_TexturegroupGetSprites},
    {"texturegroup_get_fonts", F_TexturegroupGetFonts},
    {"texturegroup_get_tilesets", F_TexturegroupGetTilesets},
    {"texturegroup_load", F_TexturegroupLoad},
    {"texturegroup_unload", F_TexturegroupUnload},
    {"texturegroup_get_status", F_TexturegroupGetStatus},
    {"texturegroup_set_mode", F_TexturegroupSetMode},
    {"texture_debug_messages", F_TextureDebugMessages},
    {"font_exists", F_FontExists},
    {"font_get_name", F_FontGetName},
    {"font_get_fontname", F_FontGetFontname},
    {"font_get_size", F_FontGetSize},
    {"font_get_bold", F_FontGetBold},
    {"font_get_italic", F_FontGetItalic},
    {"font_get_first", F_FontGetFirst},
    {"font_get_last", F_FontGetLast},
    {"font_add_enable_aa", F_FontAddEnableAa},
    {"font_add_get_enable_aa", F_FontAddGetEnableAa},
    {"font_add", F_FontAdd},
    {"font_delete", F_FontDelete},
};
}  // namespace

// The match is exact and case-sensitive, by a linear search from the top. name must not be null,
// since strcmp reads it.
BuiltinHandler TextureFunctions_Handler(const char* name) {
    for (const Row& row : kRows)
        if (std::strcmp(row.name, name) == 0) return row.handler;
    return nullptr;
}

int32_t Texture_GetDebugLevel() {
    return g_debugLevel;
}
