// The tile-set queries the layer registrar enters: a tile set's texture and its rectangle
// on it, its name, and a struct describing its tiles and their animation frames.
#include <cstring>
#include <string>
#include <vector>

#include "background/background.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "function/function_layer.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_value_array.h"
#include "graphics/texture_ref.h"

namespace {

// Shared by the info struct's own members, the nested frames struct and the per-tile arrays inside
// it, so that script sees them all with the same attributes.
constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// The tile set of argument 0, or null after the missing-background error.
const CBackground* TextureQueryTileSet(int argc, RValue* args) {
    // Both the texture and the UV query resolve their argument here, so the two raise the same
    // error for a bad index. A null return means the error is already raised and the handler has
    // only to return, leaving its result unwritten.
    const int32_t index = Builtin_Int32(argc, args, 0);
    if (!Background_Exists(index)) {
        Runtime_ErrorText("Trying to get texture from non-existing background.");
        return nullptr;
    }
    return Background_Get(index);
}

FUNCTION_HANDLER(F_TilesetGetTexture) {
    const CBackground* set = TextureQueryTileSet(argc, args);
    if (set == nullptr) return;
    const CBackground::Texture texture = set->GetTexture();
    // A texture page entry takes precedence and is wrapped as a reference; the plain texture id
    // serves only when there is no entry.
    TextureRef_SetResult(result, texture.entry != nullptr ? TextureRef_FromEntry(texture.entry) : texture.id);
}

FUNCTION_HANDLER(F_TilesetGetUVs) {
    const CBackground* set = TextureQueryTileSet(argc, args);
    if (set == nullptr) return;
    // The default rectangle covers the whole texture, corners (0,0) and (1,1), given twice to fill
    // the eight slots. It is what script receives when the tile set has no page entry.
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    if (set->pageEntry != nullptr) {
        TexturePageEntry entry;
        // Copying the bytes into a local entry makes no demand on the alignment of pageEntry.
        std::memcpy(&entry, set->pageEntry, sizeof entry);
        TextureRef_EntryUVs(entry, uvs);
    }
    Value_MakeRealArray(result, 8, uvs);
}

FUNCTION_HANDLER(F_TilesetGetName) {
    // Raises no error for a missing tile set: a null name becomes the text "<undefined>", so the
    // result is a string either way.
    const char* name = Background_GetName(Builtin_Int32(argc, args, 0));
    Value_SetString(result, name != nullptr ? name : "<undefined>");
}

// Tile i's frame numbers up to the first 0; empty when the tile is not animated (its row
// starts with 0, or names only the tile itself).
std::vector<double> AnimatedFrames(const CBackground& set, int32_t tile) {
    // For tile 5, the row 5, 6, 7, 0 gives {5, 6, 7}, while 5, 5, 0 gives an empty list because no
    // entry differs from the tile. A row without a 0 is read up to framesPerTile. The caller must
    // have checked that tileIds is not null.
    std::vector<double> frames;
    bool animated = false;
    for (int32_t f = 0; f < set.framesPerTile; ++f) {
        const int32_t id = set.TileId(tile, f);
        if (id == 0) break;
        if (id != tile) animated = true;
        frames.push_back(id);
    }
    if (!animated) frames.clear();
    return frames;
}

void AddFrames(QBObjectBase* info, const CBackground& set) {
    // Builds a struct keyed by tile number in decimal, such as "12", holding that tile's frame
    // array. Tiles without animation get no key, and the struct is still attached, empty, when
    // there is no tile table or nothing is animated.
    LocalValue frames;
    Struct_Create(&frames.value);
    Object_InitPlainStruct(&frames.value);
    if (Value_Kind(&frames.value) != VALUE_OBJECT) return;
    if (set.tileIds != nullptr)
        for (int32_t tile = 0; tile < set.tileCount; ++tile) {
            const std::vector<double> row = AnimatedFrames(set, tile);
            if (row.empty()) continue;
            LocalValue array;
            Value_MakeRealArray(&array.value, static_cast<int32_t>(row.size()), row.data());
            frames.value.obj->AddValue(std::to_string(tile).c_str(), &array.value, kMemberFlags);
        }
    info->AddValue("frames", &frames.value, kMemberFlags);
}

FUNCTION_HANDLER(F_TilesetGetInfo) {
    // Unlike the texture and UV queries, a missing tile set raises no error here and leaves the
    // result unwritten.
    const CBackground* set = Background_Get(Builtin_Int32(argc, args, 0));
    if (set == nullptr) return;
    Struct_Create(result);
    Object_InitPlainStruct(result);
    if (Value_Kind(result) != VALUE_OBJECT) return;
    QBObjectBase* info = result->obj;
    // The page entry's texture page replaces the tile set's own texture id whenever an entry
    // exists.
    int32_t texture = set->textureId;
    if (set->pageEntry != nullptr) {
        TexturePageEntry entry;
        std::memcpy(&entry, set->pageEntry, sizeof entry);
        texture = entry.texturePage;
    }
    // Collects the numeric members as doubles so that one loop can add them. The division by
    // 1000.0 keeps fractions: a frameTime of 33333 is reported as 33.333.
    const struct {
        const char* name;
        double value;
    } members[] = {
        {"width", static_cast<double>(set->GetWidth())},
        {"height", static_cast<double>(set->GetHeight())},
        {"texture", static_cast<double>(texture)},
        {"tile_width", static_cast<double>(set->tileWidth)},
        {"tile_height", static_cast<double>(set->tileHeight)},
        {"tile_horizontal_separator", static_cast<double>(set->borderX)},
        {"tile_vertical_separator", static_cast<double>(set->borderY)},
        {"tile_columns", static_cast<double>(set->tileColumns)},
        {"tile_count", static_cast<double>(set->tileCount)},
        {"frame_count", static_cast<double>(set->framesPerTile)},
        {"frame_length_ms", static_cast<double>(set->frameTime) / 1000.0},
    };
    for (const auto& m : members) info->AddReal(m.name, m.value, kMemberFlags);
    AddFrames(info, *set);
}

const BuiltinRow kRows[] = {
    {"tileset_get_texture", F_TilesetGetTexture, 1},
    {"tileset_get_uvs", F_TilesetGetUVs, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
    {"tileset_get_info", F_TilesetGetInfo, 1},
};

}  // namespace

void TilesetFunctions_Register() {
    Function_AddRows(kRows);
}
