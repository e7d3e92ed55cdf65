// Backgrounds and tile sets: single images of background layers, and images cut into equal
// tiles for tilemaps. One table holds them by index, filled from the data file's BGND chunk;
// each record points at its texture-page entry and, for a tile set, its tile ids, both
// inside the data image.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "script/image_reader.h"

class CBackground {
public:
    // Fills the record from the BGND entry at file offset entry; false (the reader holds the
    // message) when the page entry or the tile ids do not lie inside the image.
    bool LoadFromChunk(ImageReader& r, ImageSpan image, uint32_t entry);
    // Back to the empty state.
    void Clear();
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The tile id of animation frame `frame` of tile `tile`, or -1 outside the tile set.
    int32_t TileId(int32_t tile, int32_t frame) const;
    // The image repeated along the axes that tile, over the view; false when it has no
    // drawable page entry.
    bool DrawTiled(float x, float y, float xscale, float yscale, bool tileX, bool tileY, uint32_t colour,
                   float alpha) const;

    int32_t width = 0;  // the page entry's frame size; 0 without one
    int32_t height = 0;
    bool transparent = false;
    bool smooth = false;
    bool preload = false;
    int32_t textureId = -1;
    const uint8_t* pageEntry = nullptr;  // 22 bytes inside the data image, or null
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
