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
#include "skeleton/sk_clipping.h"
#include "skeleton/sk_data.h"

struct TexturePageEntry;
class CInstance;
class CSprite;
class CSkeletonInstance;
class SkBounds;
class SkSkeleton;
struct SkSlot;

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
    // readers' refusal of the texts leaves the data invalid and is logged.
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

    // ---- Drawing (skeleton_render.cpp, skeleton_draw.cpp) ------------------------------
    // Emits the skeleton's attachments into the vertex batch, tinted by colour and alpha.
    void RenderSkeleton(const SkSkeleton& skeleton, uint32_t colour, float alpha) const;
    // Outlines the bounds' box and every bounding polygon in the current draw colour.
    static void DrawBounds(const SkBounds& bounds);
    // Sprite drawing: the drawn instance's own state when it has one, else a temporary.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha) const;
    // draw_skeleton: the instance's state (selecting animation and skin) or a temporary.
    void DrawWithState(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha, CInstance* instance) const;
    // draw_skeleton_time: a temporary posed at the frame nearest to time seconds.
    void DrawAtTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha) const;
    // draw_skeleton_instance: a copy of another instance's state, reposed and drawn.
    void DrawInstanceCopy(const CSkeletonInstance& source, const char* animation, const char* skin,
                          float frame, float x, float y, float xscale, float yscale, float angle,
                          uint32_t colour, float alpha) const;
    // draw_skeleton_collision: a temporary's bounds outlined.
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                       float angle, const CSprite* sprite) const;
    // skeleton_find_slot: the names of the slots under the point into a ds_list, top first.
    void FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame, float x,
                          float y, float xscale, float yscale, float angle, float px, float py,
                          int32_t list) const;

    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonData> data;
    // Cuts drawn triangles to clipping attachments; made by the first drawing that needs it.
    mutable std::unique_ptr<SkClipper> clipper;
    bool premultiplied = false;
    std::string error;  // the readers' message when the texts were refused

private:
    // One region or mesh into the batch, cut to the clip polygon while clipping.
    void DrawAttachment(const SkSkeleton& skeleton, const SkSlot& slot, const SkAttachment& a,
                        uint32_t colour) const;
};

// The atlas page hooks: pages take pending entries from the sprite's frames when the
// chunk loader queued some, else read their image file. Used for every atlas parse.
const SkAtlasHooks& Skeleton_PageHooks();
// The skeleton blend-mode switch (off at start): slots draw with their own blend modes.
void Skeleton_SetBlendModes(bool on);
bool Skeleton_GetBlendModes();
// How many times the tint-black uniform was uploaded (a measure of flushes it caused).
int32_t Skeleton_TintBlackUploads();

// Queues pages for the next atlas parse: entry i with width and height i (count 0: none).
void Skeleton_SetPendingPages(std::vector<SkeletonPageHook> entries, std::vector<int32_t> sizes);
