/*
 * Translates between asset names and the pair of index and type number. Name lookup walks one
 * ordered table of finders and stops at the first hit, so the row order decides which asset wins
 * when kinds share a name. The reverse direction switches on the type and checks that the asset
 * exists before asking for its name, except for scripts. The two script handlers are thin wrappers
 * over the name lookup, which reports a miss as -1.
 */
#include "function/function_asset.h"

#include "background/background.h"
#include "code/value.h"
#include "font/font_table.h"
#include "function/function_math_args.h"
#include "graphics_api/shader_table.h"
#include "object/object_table.h"
#include "option/header.h"
#include "particle/particle_chunk.h"
#include "path/path_table.h"
#include "room/room_table.h"
#include "script/script.h"
#include "sound/audio_properties.h"
#include "sound/sound_chunks.h"
#include "sprite/sprite.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence.h"
#include "timeline/timeline.h"

namespace {
// The same background table is reported under two type numbers, depending on the game's runtime: 9
// for a newer one, 4 otherwise.
int32_t BackgroundType() {
    return Header_IsNewerRuntime() ? ASSET_TILESET : ASSET_BACKGROUND;
}

// One row per asset kind. The type is a function and not a constant because the background row can
// only be decided at run time, once the game's header can be asked.
struct Lookup {
    int32_t (*find)(const char* name);
    int32_t (*type)();
};

// The tables in the order a shared name resolves.
const Lookup kLookups[] = {
    {Object_FindByName, [] { return int32_t{ASSET_OBJECT}; }},
    {Sprite_Find, [] { return int32_t{ASSET_SPRITE}; }},
    {Audio_FindByName, [] { return int32_t{ASSET_SOUND}; }},
    {Background_Find, BackgroundType},
    {Path_FindByName, [] { return int32_t{ASSET_PATH}; }},
    {Font_Find, [] { return int32_t{ASSET_FONT}; }},
    {TimeLine_Find, [] { return int32_t{ASSET_TIMELINE}; }},
    {Script_Find, [] { return int32_t{ASSET_SCRIPT}; }},
    {Room_FindIndexByName, [] { return int32_t{ASSET_ROOM}; }},
    {Shader_Find, [] { return int32_t{ASSET_SHADER}; }},
    {Sequence_FindByName, [] { return int32_t{ASSET_SEQUENCE}; }},
    {AnimCurve_Find, [] { return int32_t{ASSET_ANIMCURVE}; }},
    {ParticleSystemAsset_Find, [] { return int32_t{ASSET_PARTICLE_SYSTEM}; }},
};
}  // namespace

int32_t Asset_FindByName(const char* name, int32_t* type) {
    if (name == nullptr) return -1;
    for (const Lookup& lookup : kLookups) {
        const int32_t index = lookup.find(name);
        // A negative index means this table lacks the name, so the search moves on. A name used by
        // both a sprite and a room yields the sprite, with type 1, as its row comes first.
        if (index < 0) continue;
        if (type != nullptr) *type = lookup.type();
        return index;
    }
    return -1;
}

const char* Asset_GetName(int32_t index, int32_t type) {
    switch (type) {
        case ASSET_OBJECT:
            return Object_FindRecord(index) != nullptr ? Object_GetName(index) : nullptr;
        case ASSET_SPRITE:
            return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
        case ASSET_SOUND:
            return Audio_Exists(index) ? Audio_GetName(index) : nullptr;
        case ASSET_ROOM:
            return Room_Find(index) != nullptr ? Room_GetName(index) : nullptr;
        case ASSET_BACKGROUND:
        // Both numbers lead to the same table here, whichever one BackgroundType reports for the
        // running game.
        case ASSET_TILESET:
            return Background_Exists(index) ? Background_GetName(index) : nullptr;
        case ASSET_PATH:
            return Path_Find(index) != nullptr ? Path_GetName(index) : nullptr;
        case ASSET_SCRIPT:
            // No existence check is made for scripts; the answer of Script_GetName is passed on as
            // it is.
            return Script_GetName(index);
        case ASSET_FONT:
            return Font_Exists(index) ? Font_GetName(index) : nullptr;
        case ASSET_TIMELINE:
            return TimeLine_Exists(index) ? TimeLine_Name(index) : nullptr;
        case ASSET_SHADER:
            return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
        case ASSET_SEQUENCE:
            return Sequence_Exists(index) ? Sequence_GetName(index) : nullptr;
        case ASSET_ANIMCURVE:
            return AnimCurve_Exists(index) ? AnimCurve_Name(index) : nullptr;
        case ASSET_PARTICLE_SYSTEM: {
            const CParticleSystemAsset* asset = ParticleSystemAsset_Get(index);
            // The pointer refers to the text held by the asset itself, so it must not be kept
            // beyond the asset's life. An asset without a name gives null.
            return asset != nullptr && asset->hasName ? asset->name.c_str() : nullptr;
        }
        default:
            return nullptr;
    }
}

FUNCTION_HANDLER(F_AssetGetIndex) {
    Value_SetReal(result, Asset_FindByName(Builtin_String(argc, args, 0), nullptr));
}

FUNCTION_HANDLER(F_AssetGetType) {
    // The lookup leaves type alone on a miss, so this start value is what the script receives for
    // an unknown name.
    int32_t type = -1;
    Asset_FindByName(Builtin_String(argc, args, 0), &type);
    Value_SetReal(result, type);
}
