/*
 * Keeps the table of backgrounds, fills it from the BGND chunk or by adding records one at a time,
 * and draws them. A loaded record points straight into the image for its page entry and tile ids,
 * so the image has to outlive the table's contents. Background_InitTextures comes after loading:
 * it creates the textures, then builds a page entry from the bitmap where the file gave none.
 * General drawing goes through the page entry if there is one and otherwise through the bare
 * texture. A background's index is its position in the table.
 */
#include "background/background.h"

#include <cstring>
#include <memory>
#include <vector>

#include "option/header.h"
#include "sprite/sprite_quad.h"
#include "sprite/texture_draw.h"
#include "sprite/texture_table.h"

namespace {

constexpr uint32_t kPageEntrySize = 22;
constexpr uint32_t kTileFieldsWord = 6;  // tile width, at byte 24
// Byte 64 comes right after word 15, the upper half of the frame time: 16 words of 4 bytes.
constexpr uint64_t kTileIdsOffset = 64;

// The two vectors run in parallel, so they have to grow, shrink and clear together. A null record
// is an empty slot that still takes up an index.
struct BackgroundTable {
    std::vector<std::unique_ptr<CBackground>> records;
    std::vector<std::string> names;
};

BackgroundTable& Table() {
    static BackgroundTable table;
    return table;
}

}  // namespace

CBackground::~CBackground() {
    Clear();
}

// Also the first step of LoadFromChunk, so a record can be loaded again without keeping old tile
// data or leaking its texture.
void CBackground::Clear() {
    bitmap.reset();
    width = height = 0;
    transparent = smooth = preload = false;
    pageEntry = nullptr;
    std::memset(ownEntry, 0, sizeof ownEntry);
    ownsEntry = false;
    FreeTexture();
    tileWidth = tileHeight = borderX = borderY = tileColumns = 0;
    framesPerTile = tileCount = 0;
    frameTime = 0;
    tileIds = nullptr;
}

void CBackground::FreeTexture() {
    if (textureId >= 0) Texture_Free(textureId);
    // With the id at -1, a second call frees nothing.
    textureId = -1;
}

void CBackground::CreateTexture() {
    FreeTexture();
    textureId = Texture_CreateFromBitmap(bitmap.get());
    if (preload && textureId >= 0) Texture_Prefetch(textureId);
}

void CBackground::CreatePageEntry() {
    // An entry from the data file is kept. One built here earlier is made anew, because it stores
    // the texture id and that may have changed.
    if (pageEntry != nullptr && !ownsEntry) return;
    pageEntry = nullptr;
    ownsEntry = false;
    std::memset(ownEntry, 0, sizeof ownEntry);
    if (bitmap == nullptr) return;
    TexturePageEntry e{};
    // The entry covers the whole bitmap: a 256 by 64 one gets 256 for its three widths and 64 for
    // its three heights, and the fields not set here stay 0 from the initialiser.
    e.sourceWidth = e.targetWidth = e.boundingWidth = static_cast<int16_t>(bitmap->GetWidth());
    e.sourceHeight = e.targetHeight = e.boundingHeight = static_cast<int16_t>(bitmap->GetHeight());
    e.texturePage = static_cast<int16_t>(textureId);
    std::memcpy(ownEntry, &e, sizeof ownEntry);
    // Points into this same object, so the object must stay at its address; the table holds
    // records by unique_ptr, and growing it doesn't move them.
    pageEntry = ownEntry;
    ownsEntry = true;
    width = bitmap->GetWidth();
    height = bitmap->GetHeight();
}

bool CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale,
                              float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                              uint32_t colour4, float alpha) const {
    // The angle arrives in degrees and both drawing calls get radians: 90 becomes about 1.5708.
    const float radians = angle * 3.1415927f / 180.0f;
    if (pageEntry != nullptr) {
        return TPE_DrawGeneral(reinterpret_cast<const TexturePageEntry*>(pageEntry), left, top, w, h, x, y,
                               xscale, yscale, radians, colour1, colour2, colour3, colour4, alpha);
    }
    return Texture_DrawGeneral(textureId, left, top, w, h, x, y, xscale, yscale, radians, colour1, colour2,
                               colour3, colour4, alpha);
}

CBackground::Texture CBackground::GetTexture() const {
    return pageEntry != nullptr ? Texture{pageEntry, -1} : Texture{nullptr, textureId};
}

int32_t CBackground::TileId(int32_t tile, int32_t frame) const {
    // Answers -1 for a tile or frame out of range, and for a background without tile data.
    if (tileIds == nullptr || tile < 0 || frame < 0 || tile >= tileCount || frame >= framesPerTile) return -1;
    int32_t id = 0;
    // The frames of one tile lie side by side: with 4 frames per tile, tile 5 at frame 2 is id 5 *
    // 4 + 2 = 22, at byte 88.
    const auto index =
        static_cast<size_t>(tile) * static_cast<size_t>(framesPerTile) + static_cast<size_t>(frame);
    // Copied bytewise, since the address in the image need not be aligned for an int32_t.
    std::memcpy(&id, tileIds + index * 4, 4);
    return id;
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                            uint32_t colour, float alpha) const {
    return SpriteQuad_DrawTiled(pageEntry, 0.0f, 0.0f, x, y, xscale, yscale, tileX, tileY, colour, alpha);
}

// May fail with the record partly filled; Background_Load then discards it.
bool CBackground::LoadFromChunk(ImageReader& r, ImageSpan image, uint32_t entry) {
    Clear();
    uint32_t w[6] = {};
    const char* names[] = {"name", "transparent", "smooth", "preload", "page entry", "tile-set version"};
    // Starts at word 1, because Background_Load reads word 0, the name, itself.
    for (uint32_t i = 1; i < 6; ++i)
        if (!r.RecordWord(entry, i, &w[i], names[i])) return false;
    transparent = w[1] != 0;
    smooth = w[2] != 0;
    preload = w[3] != 0;
    if (w[4] != 0) {
        // Added in 64 bits, so an offset close to 2^32 can't wrap round and pass the check.
        if (uint64_t{w[4]} + kPageEntrySize > image.size)
            return r.Fail("at " + std::to_string(w[4]) + " runs past the end of the file", "page entry");
        pageEntry = image.data + w[4];
        PageEntryFields fields;
        PageEntry_Read(pageEntry, &fields);
        width = fields.frameWidth;
        height = fields.frameHeight;
    }
    // Without tile data the tile fields stay at the zeros Clear set, and TileId answers -1. Read
    // as signed, a version word of 0xFFFFFFFF is -1 and ends here too.
    if (!Header_IsNewerRuntime() || static_cast<int32_t>(w[5]) < 2) return true;
    int32_t t[7] = {};
    const char* tileNames[] = {"tile width",   "tile height",     "border x",  "border y",
                               "tile columns", "frames per tile", "tile count"};
    for (uint32_t i = 0; i < 7; ++i) {
        uint32_t word = 0;
        if (!r.RecordWord(entry, kTileFieldsWord + i, &word, tileNames[i])) return false;
        t[i] = static_cast<int32_t>(word);
    }
    uint32_t timeLow = 0, timeHigh = 0;
    if (!r.RecordWord(entry, 14, &timeLow, "frame time") || !r.RecordWord(entry, 15, &timeHigh, "frame time"))
        return false;
    if (t[5] < 0 || t[6] < 0)
        return r.Fail(std::to_string(t[5]) + " frames of " + std::to_string(t[6]) + " tiles", "tile count");
    // Both counts are below 2^31, so their product and its bytes fit in 64 bits.
    const uint64_t ids = static_cast<uint64_t>(t[5]) * static_cast<uint64_t>(t[6]);
    const uint64_t at = uint64_t{entry} + kTileIdsOffset;
    // Dividing the remaining bytes avoids multiplying ids by 4, and testing at first keeps the
    // subtraction from wrapping. With 1000 bytes and an entry at 800, ids start at 864 and 136
    // bytes leave room for 34; 5 tiles of 7 frames need 35 and are refused.
    if (at > image.size || ids > (image.size - at) / 4)
        return r.Fail(std::to_string(t[5]) + " frames of " + std::to_string(t[6]) +
                          " tiles run past the end of the file",
                      "tile ids");
    tileWidth = t[0];
    tileHeight = t[1];
    borderX = t[2];
    borderY = t[3];
    tileColumns = t[4];
    framesPerTile = t[5];
    tileCount = t[6];
    // Low word first in the file: low 0 and high 1 make 4294967296.
    frameTime = static_cast<int64_t>(uint64_t{timeHigh} << 32 | timeLow);
    tileIds = ids > 0 ? image.data + at : nullptr;
    return true;
}

// Null stands both for an index outside the table and for an empty slot.
CBackground* Background_Get(int32_t index) {
    const BackgroundTable& t = Table();
    if (index < 0 || static_cast<size_t>(index) >= t.records.size()) return nullptr;
    return t.records[static_cast<size_t>(index)].get();
}

bool Background_Exists(int32_t index) {
    return Background_Get(index) != nullptr;
}

// Linear search in which the lowest index wins when names repeat; empty slots are skipped.
int32_t Background_Find(const char* name) {
    if (name == nullptr) return -1;
    const BackgroundTable& t = Table();
    for (size_t i = 0; i < t.records.size(); ++i)
        if (t.records[i] != nullptr && t.names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Background_GetName(int32_t index) {
    // The pointer belongs to the table's string, so it is good just until the table is changed or
    // reset.
    return Background_Exists(index) ? Table().names[static_cast<size_t>(index)].c_str() : "<undefined>";
}

int32_t Background_GetCount() {
    return static_cast<int32_t>(Table().records.size());
}

// Takes ownership and returns the new last index. A null name is stored as an empty one.
int32_t Background_Add(std::unique_ptr<CBackground> background, const char* name) {
    BackgroundTable& t = Table();
    t.records.push_back(std::move(background));
    t.names.emplace_back(name != nullptr ? name : "");
    return static_cast<int32_t>(t.records.size() - 1);
}

void Background_ResetTable() {
    // Destroying the records also frees their textures, through the destructor.
    Table().records.clear();
    Table().names.clear();
}

void Background_FreeAll() {
    Background_ResetTable();
}

void Background_InitTextures() {
    for (const std::unique_ptr<CBackground>& background : Table().records) {
        if (background == nullptr) continue;
        // The texture has to come first, because CreatePageEntry copies its id into the entry.
        background->CreateTexture();
        background->CreatePageEntry();
    }
}

static bool Refused(ImageReader& r, std::string* error) {
    // Empties the table, so a failed load leaves no half-filled one behind.
    Background_ResetTable();
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

bool Background_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Background_ResetTable();
    ImageReader r(image, payloadOffset, payloadSize, "BGND");
    // An empty chunk is valid and means no backgrounds. Leaving here also keeps the size 0 away
    // from the subtraction below, which would wrap.
    if (payloadSize == 0 && !r.Failed()) return true;
    uint32_t count = 0;
    if (!r.PayloadWord(0, &count, "background count")) return Refused(r, error);
    // The payload is the count followed by one offset word per entry: 40 bytes are 10 words, so at
    // most 9 entries. Checking before the resize stops a damaged count from causing a huge
    // allocation.
    if (count > payloadSize / 4 - 1) {
        r.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "background count");
        return Refused(r, error);
    }
    BackgroundTable& t = Table();
    t.records.resize(count);
    t.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        r.SetContext("background " + std::to_string(i));
        uint32_t entry = 0;
        if (!r.PayloadWord(uint64_t{i} + 1, &entry, "entry offset")) return Refused(r, error);
        // A zero offset leaves the slot empty, and later backgrounds keep their index.
        if (entry == 0) continue;
        const char* name = nullptr;
        auto record = std::make_unique<CBackground>();
        if (!r.RecordText(entry, 0, &name, "name") || !record->LoadFromChunk(r, image, entry))
            return Refused(r, error);
        t.records[i] = std::move(record);
        t.names[i] = name != nullptr ? name : "";
    }
    return true;
}
