// Backgrounds and tile sets: single images of background layers, and images cut into equal
// tiles for tilemaps. One table holds them by index, filled from the data file's BGND chunk;
// each record points at its texture-page entry and, for a tile set, its tile ids, both
// inside the data image. A background made from a bitmap owns its texture and an entry
// covering it instead, made at the start-up's texture step.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/bitmap32.h"
#include "script/image_reader.h"

class CBackground {
public:
    CBackground() = default;
    // Frees the texture and page entry it owns.
    ~CBackground();
    // The page entry may point into the record itself: records stay where they are made.
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Fills the record from the BGND entry at file offset entry; false (the reader holds the
    // message) when the page entry or the tile ids do not lie inside the image.
    bool LoadFromChunk(ImageReader& r, ImageSpan image, uint32_t entry);
    // Back to the empty state: the bitmap, the own texture and the own page entry are freed.
    void Clear();
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The tile id of animation frame `frame` of tile `tile`, or -1 outside the tile set.
    int32_t TileId(int32_t tile, int32_t frame) const;
    // The image repeated along the axes that tile, over the view; false when it has no
    // drawable page entry.
    bool DrawTiled(float x, float y, float xscale, float yscale, bool tileX, bool tileY, uint32_t colour,
                   float alpha) const;

    // ---- The image of a background made from a bitmap ----------------------------------
    // Frees the owned texture, then makes one from the bitmap (-1 without one), prefetched
    // when preload is set.
    void CreateTexture();
    // Nothing while the page entry is the data file's; otherwise an own entry covering the
    // whole bitmap on the owned texture replaces any own entry held before.
    void CreatePageEntry();
    // Frees the owned texture; the id becomes -1.
    void FreeTexture();
    // A rectangle of the image with a colour per corner (top-left, top-right, bottom-right,
    // bottom-left), scaled and turned (degrees) about its top-left corner at (x, y): through
    // the page entry, else the owned texture. False when nothing could be drawn.
    bool DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                     float alpha) const;
    // The image as a texture reference: the page entry when there is one, else (entry null)
    // the owned texture id, -1 without one.
    struct Texture {
        const uint8_t* entry = nullptr;
        int32_t id = -1;
    };
    Texture GetTexture() const;

    int32_t width = 0;  // the page entry's frame size (the bitmap's for an own entry); 0 without one
    int32_t height = 0;
    bool transparent = false;
    bool smooth = false;
    bool preload = false;
    int32_t textureId = -1;              // the texture this record owns, or -1
    std::unique_ptr<CBitmap32> bitmap;   // the image of a background made at run time, or null
    const uint8_t* pageEntry = nullptr;  // 22 bytes inside the data image or ownEntry, or null
    uint8_t ownEntry[22] = {};           // the entry CreatePageEntry made
    bool ownsEntry = false;              // pageEntry points at ownEntry
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t borderX = 0;
    int32_t borderY = 0;
    int32_t tileColumns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int64_t frameTime = 0;
    const uint8_t* tileIds = nullptr;  // framesPerTile x tileCount 32-bit ids inside the image
};

// The background of a slot, or null outside the table or for an empty slot.
CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
// The first non-empty slot whose name equals name exactly, or -1.
int32_t Background_Find(const char* name);
// The name, or "<undefined>".
const char* Background_GetName(int32_t index);
int32_t Background_GetCount();
// The BGND reader: a count and one file offset per entry (0: an empty slot). A damaged
// chunk empties the table and refuses the file ("damaged data file: BGND: ...").
bool Background_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Appends a record made at run time under name; its index.
int32_t Background_Add(std::unique_ptr<CBackground> background, const char* name);
// Deletes every record and name (before the chunks are read, and at shutdown).
void Background_ResetTable();
void Background_FreeAll();
// The start-up's graphics step: every background made from a bitmap gets its texture and
// its own page entry (the data file's backgrounds keep theirs).
void Background_InitTextures();
