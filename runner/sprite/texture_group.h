// Texture groups: texture pages grouped at build time. A group either lives inside the
// data file (load type 0, loaded from the start) or keeps each page in its own file and is
// loaded on demand by the load manager (load type 1, sprite/texture_load_manager.h).
//
// The group table is read from the data file's TGIN chunk; texts and the sprite, font and
// tile-set lists are used in place in the data image, the texture list is an own copy
// that the TXTR reader rewrites from page numbers to texture ids.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/image_reader.h"

enum TextureGroupLoadType : int32_t {
    TEXTURE_GROUP_IN_FILE = 0,   // pages inside the data file
    TEXTURE_GROUP_ON_DEMAND = 1, // pages in their own files
};

struct TextureGroup {
    const char* name = "";
    const char* folder = "";
    const char* extension = "";
    int32_t loadType = TEXTURE_GROUP_IN_FILE;
    bool loaded = true;   // every texture has its own device texture
    bool fetched = false; // ... and every device texture has its device objects
    bool error = false;   // some texture failed to load
    bool engine = false;  // one of the engine's own groups (never listed, always on demand)
    std::vector<int32_t> textures;
    // In place in the data image (count words already checked), read with the accessors.
    const uint8_t* sprites = nullptr;
    const uint8_t* fonts = nullptr;
    const uint8_t* tilesets = nullptr;
    int32_t spriteCount = 0;
    int32_t fontCount = 0;
    int32_t tilesetCount = 0;
};

// Prefix of the engine's own group names.
constexpr const char* kEngineGroupPrefix = "__QB__";

// Reads the TGIN payload. A version above 1 keeps no groups and is not an error (true, a
// console line). Every offset, text and list must lie inside the image: a damaged chunk
// keeps no groups, false with *error "damaged data file: TGIN: ...".
bool TextureGroups_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// After the TXTR reader made the pages: list entries 0 .. page count - 1 become the id of
// that page; other values are kept.
void TextureGroups_MapTextureIds(const std::vector<int32_t>& pageTextureIds);
// Gives every valid texture of every group's list its group index, its number inside the
// group and the engine flag, groups in index order (the last group listing a texture wins).
void TextureGroups_AssignTextures();
// Forgets every group (shutdown, tests).
void TextureGroups_Clear();

int32_t TextureGroup_Count();
// The group at index, or null.
TextureGroup* TextureGroup_Get(int32_t index);
// The group named exactly name (index written when asked for), or null.
TextureGroup* TextureGroup_Find(const char* name, int32_t* index);
// The first group whose texture list holds id, or null.
TextureGroup* TextureGroup_OfTexture(int32_t id);
// Entry i of a group's sprite, font or tile-set list.
int32_t TextureGroup_Sprite(const TextureGroup& group, int32_t i);
int32_t TextureGroup_Font(const TextureGroup& group, int32_t i);
int32_t TextureGroup_Tileset(const TextureGroup& group, int32_t i);
// Recomputes loaded, fetched and error from the group's textures.
void TextureGroup_UpdateStatus(int32_t index);

// The file a page of a group lives in: "<folder>/<group>_<n><ext>", "<group>_<n><ext>"
// without a folder, or "texture_<page>.qbtex" for a page in no group. Empty when the name
// would leave its folder (a "..", an absolute path or a drive) or be longer than 259
// characters.
std::string TextureGroup_PageFileName(int32_t group, int32_t indexInGroup, int32_t pageNumber);
