// The shared data of a skeleton sprite: its atlas and skeleton data, built once from the
// sprite chunk's skeleton block or from a pair of ".atlas" and ".json" files, and the
// texture of each atlas page.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/sk_atlas.h"
#include "skeleton/sk_data.h"

struct TexturePageEntry;
class CSprite;

// The renderer object of an atlas page: a texture-page entry of the sprite's frames, or a
// texture made from the page file (freed with the sprite data unless shared).
struct SkeletonPageHook {
    const TexturePageEntry* entry = nullptr;
    int32_t textureId = -1;
    bool shared = false;
};

// The texture id a page draws with: its entry's page, else its own texture; -1 for none.
int32_t SkeletonPage_TextureId(const SkAtlasPage& page);

class CSkeletonSprite {
public:
    ~CSkeletonSprite();

    // Builds from the skeleton block that starts at block (available bytes of the data
    // image from there). False with a message for a block whose lengths or records run
    // past the image; a block of another version builds nothing and is not an error. The
    // kit's refusal of the texts leaves the data invalid and is logged.
    bool LoadFromBlock(const uint8_t* block, size_t available, const CSprite& sprite, std::string* error);
    // Builds from "<dir><name>.atlas" and "<dir><name>.json" of a path (its extension is
    // dropped), each read from the save area when there, else from the bundle.
    bool LoadFromFiles(const char* path);
    // Parses the two texts (already plain); the atlas's page files are read under directory.
    bool LoadFromTexts(const std::string& json, const std::string& atlasText, const std::string& directory);

    // The sprite data is usable only with both the atlas and the skeleton data.
    bool IsValid() const { return atlas != nullptr && data != nullptr; }
    // Page n's texture id (n <= 0 or past the last: the first page); -1 without pages.
    int32_t GetPageTexture(int32_t n) const;
    int32_t PageCount() const { return atlas != nullptr ? static_cast<int32_t>(atlas->pages.size()) : 0; }

    // Appends names in the data's order to a ds_list.
    void ListAnimations(int32_t list) const;
    void ListBones(int32_t list) const;
    void ListSkins(int32_t list) const;
    void ListSlots(int32_t list) const;
    // Appends one new ds_map per slot ("name", "bone", setup "attachment" or "(none)").
    void ListSlotData(int32_t list) const;

    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonData> data;
    bool premultiplied = false;
    std::string error;  // the kit's message when the texts were refused
};

// The atlas page hooks: pages take pending entries from the sprite's frames when the
// chunk loader queued some, else read their image file. Used for every atlas parse.
const SkAtlasHooks& Skeleton_PageHooks();
// Queues pages for the next atlas parse: entry i with width and height i (count 0: none).
void Skeleton_SetPendingPages(std::vector<SkeletonPageHook> entries, std::vector<int32_t> sizes);
