// The SPRT chunk: one SpriteEntry per sprite, read in place. Every count, offset and block
// of an entry is checked against the data image before it is used; the page entries and
// the mask bytes stay inside the image.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "code/gc.h"
#include "option/header.h"
#include "skeleton/skeleton_load.h"
#include "sprite/sprite.h"
#include "timeline/image_cursor.h"
#include "timeline/sequence.h"
#include "timeline/sequence_base.h"
#include "timeline/sequence_chunk.h"

namespace {

// Word positions of an entry.
constexpr uint32_t kWidth = 1, kHeight = 2, kBBoxLeft = 3, kBBoxRight = 4, kBBoxBottom = 5, kBBoxTop = 6;
// Words 15 and 16 hold the version and kind only when the frame count word is -1; otherwise word
// 15, at byte 60, already belongs to the frame block.
constexpr uint32_t kTransparent = 7, kSmooth = 8, kPreload = 9, kBBoxMode = 10, kCollisionKind = 11;
constexpr uint32_t kXOrigin = 12, kYOrigin = 13, kFrameCount = 14, kVersion = 15, kKind = 16;
constexpr uint32_t kPageEntrySize = 22;
constexpr uint32_t kNineSliceWords = 10;

// I32 counts in words from the start of the entry, while At and Inside take byte offsets from the
// start of the image. Failures are recorded in the shared reader, whose text Refused later
// reports.
struct EntryReader {
    ImageReader& r;
    ImageSpan image;
    uint32_t entry;

    bool I32(uint32_t word, int32_t* out, const char* what) {
        uint32_t w = 0;
        if (!r.RecordWord(entry, word, &w, what)) return false;
        *out = static_cast<int32_t>(w);
        return true;
    }
    bool At(uint64_t offset, int32_t* out, const char* what) {
        uint32_t w = 0;
        if (!r.Word(offset, &w, what)) return false;
        *out = static_cast<int32_t>(w);
        return true;
    }
    // Bytes [offset, offset + size) lie inside the image.
    bool Inside(uint64_t offset, uint64_t size, const char* what) {
        // The subtraction runs only once offset is known to be within the image, so it cannot
        // wrap. In a 100-byte image, offset 90 with size 22 fails because only 10 bytes remain;
        // size 0 accepts even offset 100.
        if (offset <= image.size && size <= image.size - offset) return true;
        return r.Fail("at " + std::to_string(offset) + " runs past the end of the file", what);
    }
};

// count page-entry offsets from position: each non-zero one must hold a whole entry.
bool ReadPageEntries(EntryReader& e, uint64_t position, int32_t count, CSprite* s) {
    // A negative count must go before the casts to unsigned below, which would turn it into a huge
    // one.
    if (count < 0) return e.r.Fail("is negative (" + std::to_string(count) + ")", "frame count");
    if (count > 0) {
        if (!e.r.TakeEntries(static_cast<uint64_t>(count), "frame offsets")) return false;
        uint32_t probe = 0;
        // Reading the last offset first makes a list that runs off the image fail before memory is
        // taken for it: 3 offsets at 100 probe the word at 108.
        if (!e.r.Word(position + (static_cast<uint64_t>(count) - 1) * 4, &probe, "frame offsets"))
            return false;
    }
    s->pageEntries.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        if (!e.r.Word(position + static_cast<uint64_t>(i) * 4, &offset, "frame offset")) return false;
        // A zero offset is legal and leaves that frame's pointer null, so the later frames keep
        // their numbers.
        if (offset == 0) continue;
        if (!e.Inside(offset, kPageEntrySize, "texture-page entry")) return false;
        // The sprite keeps a pointer into the image, not a copy, so the image has to outlive it.
        s->pageEntries[static_cast<size_t>(i)] = e.image.data + offset;
    }
    return true;
}

// The frame block of a bitmap sprite at position: frame offsets, the mask count and the
// masks. frameCountFirst: the block starts with its own frame count word.
bool ReadFrameBlock(EntryReader& e, uint64_t position, bool frameCountFirst, CSprite* s) {
    // Without a leading count word the number comes from frameCount, which LoadFromChunk has to
    // set before the call.
    int32_t frames = s->frameCount;
    if (frameCountFirst) {
        if (!e.At(position, &frames, "frame count")) return false;
        position += 4;
    }
    if (!ReadPageEntries(e, position, frames, s)) return false;
    s->frameCount = frames;
    // Steps over the offsets just read: 3 frames listed at 100 put the mask count at 112 and the
    // first mask at 116.
    position += static_cast<uint64_t>(frames) * 4;
    int32_t masks = 0;
    if (!e.At(position, &masks, "mask count")) return false;
    position += 4;
    if (masks < 0) return e.r.Fail("is negative (" + std::to_string(masks) + ")", "mask count");
    if (masks > 0) {
        // A frame without area is refused here, before its mask size becomes the divisor below.
        if (s->width <= 0 || s->height <= 0)
            return e.r.Fail("is " + std::to_string(masks) + " for a frame of " + std::to_string(s->width) +
                                " x " + std::to_string(s->height),
                            "mask count");
        const uint64_t size = s->MaskSize();
        // Dividing avoids a product that could overflow, and so makes the multiplication in the
        // next check exact. With 300-byte masks in a 1000-byte image, 3 pass and 4 are refused.
        if (static_cast<uint64_t>(masks) > e.image.size / size)
            return e.r.Fail("is " + std::to_string(masks) + ", more masks than the file holds", "mask count");
        if (!e.Inside(position, size * static_cast<uint64_t>(masks), "masks")) return false;
        s->SetFileMasks(e.image.data + position, masks);
    }
    // Three masks for three frames count as one per frame; a single mask for three frames does
    // not.
    s->perFrameMasks = masks == frames;
    s->UpdateCullRadius();
    return true;
}

// Takes a reference before loading, so a failed load gives it up through SequenceObject_Release;
// on success that reference passes to the sprite.
bool ReadSequence(EntryReader& e, uint32_t offset, CSprite* s) {
    auto* sequence = new CSequence();
    SequenceObject_Keep(sequence);
    // The record is read from 4 bytes past the offset; the word before it is not looked at.
    ImageCursor c(e.r, uint64_t{offset} + 4);
    if (!Sequence_LoadRecord(sequence, c)) {
        SequenceObject_Release(sequence);
        return false;
    }
    // Replaces the origin taken from the entry. Converting a float outside the int32_t range is
    // undefined, so NaN, infinity and anything from 2.0e9 up in magnitude become 0, while 31.9 is
    // cut to 31.
    s->xOrigin = std::isfinite(sequence->xorigin) && std::fabs(sequence->xorigin) < 2.0e9f
                     ? static_cast<int32_t>(sequence->xorigin)
                     : 0;
    s->yOrigin = std::isfinite(sequence->yorigin) && std::fabs(sequence->yorigin) < 2.0e9f
                     ? static_cast<int32_t>(sequence->yorigin)
                     : 0;
    s->sequence = sequence;
    return true;
}

bool ReadNineSlice(EntryReader& e, uint32_t offset, CSprite* s) {
    int32_t w[kNineSliceWords] = {};
    // All ten words are read before the object is allocated, so a failed read has nothing to free.
    for (uint32_t i = 0; i < kNineSliceWords; ++i)
        if (!e.At(uint64_t{offset} + 4 * i, &w[i], "nine-slice block")) return false;
    auto* data = new CNineSliceData();
    data->left = w[0];
    data->top = w[1];
    data->right = w[2];
    data->bottom = w[3];
    data->enabled = w[4] != 0;
    for (int i = 0; i < 5; ++i) data->tileModes[i] = w[5 + i];
    data->meshDirty = true;
    s->SetNineSlice(data);
    return true;
}

// The kind block of a skeleton sprite: its atlas page entries, then the skeleton block.
bool ReadSkeletonPages(EntryReader& e, uint64_t position, CSprite* s) {
    int32_t pages = 0;
    if (!e.At(position, &pages, "skeleton page count")) return false;
    if (!ReadPageEntries(e, position + 4, pages, s)) return false;
    // The frame count is a fixed constant for skeletons; the page count only says how many atlas
    // entries were listed.
    s->frameCount = SPRITE_SKELETON_FRAME_COUNT;
    const uint64_t block = position + 4 + static_cast<uint64_t>(pages) * 4;
    // A size of 0 checks only that the block starts within the image, which keeps the remaining
    // length passed below from wrapping.
    if (!e.Inside(block, 0, "skeleton block")) return false;
    std::string error;
    if (!Skeleton_LoadSpriteBlock(s, e.image.data + block, e.image.size - block, &error))
        return e.r.Fail(error, "skeleton block");
    return true;
}

// The kind block of a vector sprite: a word W, page entries when W is 8 or more (the ones
// its bitmaps and gradients name), then the vector data running to the end of the image.
bool ReadVectorBlock(EntryReader& e, uint64_t position, CSprite* s) {
    int32_t w = 0;
    if (!e.At(position, &w, "vector block")) return false;
    position += 4;
    // With the block at 200, a word of 8 and 2 pages, the page count is at 204, the offsets start
    // at 208 and the data at 216. Below 8 the data would start at 204.
    if (w >= 8) {
        int32_t pages = 0;
        if (!e.At(position, &pages, "vector page count") || !ReadPageEntries(e, position + 4, pages, s))
            return false;
        position += 4 + static_cast<uint64_t>(pages) * 4;
    }
    if (!e.Inside(position, 0, "vector data")) return false;
    s->vectorFromFile = true;
    std::string error;
    if (!s->LoadVectorData(e.image.data + position, e.image.size - position, s->xOrigin, s->yOrigin, &error))
        return e.r.Fail(error, "vector block");
    return true;
}

}  // namespace

// Fills the sprite from its entry, choosing the layout by the frame count word. On false the
// sprite may be half filled, so the caller must discard it.
bool CSprite::LoadFromChunk(ImageReader& r, ImageSpan image, uint32_t entry) {
    Clear();
    EntryReader e{r, image, entry};
    int32_t w[kFrameCount + 1] = {};
    const char* names[] = {"name",        "width",          "height",      "bbox left", "bbox right",
                           "bbox bottom", "bbox top",       "transparent", "smooth",    "preload",
                           "bbox mode",   "collision kind", "x origin",    "y origin",  "frame count"};
    // Starts at 1 because word 0 is the name, which Sprite_Load reads itself.
    for (uint32_t i = 1; i <= kFrameCount; ++i)
        if (!e.I32(i, &w[i], names[i])) return false;
    if (w[kWidth] < 0 || w[kHeight] < 0)
        return r.Fail(std::to_string(w[kWidth]) + " x " + std::to_string(w[kHeight]) + " is negative",
                      "size");
    width = w[kWidth];
    height = w[kHeight];
    bbox.left = static_cast<float>(w[kBBoxLeft]);
    bbox.right = static_cast<float>(w[kBBoxRight]);
    bbox.bottom = static_cast<float>(w[kBBoxBottom]);
    bbox.top = static_cast<float>(w[kBBoxTop]);
    transparent = w[kTransparent] != 0;
    smooth = w[kSmooth] != 0;
    preload = w[kPreload] != 0;
    bboxMode = w[kBBoxMode];
    // Any collision kind other than 1 or 2 leaves both flags false.
    precise = w[kCollisionKind] == 1;
    rotatedBox = w[kCollisionKind] == 2;
    xOrigin = w[kXOrigin];
    yOrigin = w[kYOrigin];
    frameCount = w[kFrameCount];
    const bool newer = Header_IsNewerRuntime();
    const uint64_t base = entry;
    // A count of -1 is no count but the mark of the longer layout, with version and kind words
    // ahead of the block.
    if (frameCount != -1) {
        kind = SPRITE_KIND_BITMAP;
        // A count of 0 under newer data is followed by the real count in the block.
        return ReadFrameBlock(e, base + 60, newer && frameCount == 0, this);
    }
    int32_t v = 0;
    if (!e.I32(kVersion, &v, "version") || !e.I32(kKind, &kind, "kind")) return false;
    // Later versions are read as version 3, so a 5 still gets both optional offsets below.
    version = v > 3 ? 3 : v;
    // Clears the -1 marker, so a kind with no block reader ends up with no frames.
    frameCount = 0;
    uint64_t block = base + 68;
    uint32_t sequenceOffset = 0, nineSliceOffset = 0;
    if (newer) {
        int32_t speedType = 0;
        uint32_t speedWord = 0;
        if (!r.RecordWord(entry, 17, &speedWord, "playback speed") || !e.I32(18, &speedType, "speed type"))
            return false;
        // Copies the word's bits unchanged; an assignment would convert its integer value instead.
        std::memcpy(&playbackSpeed, &speedWord, sizeof playbackSpeed);
        playbackSpeedType = speedType;
        block = base + 76;
        // Each optional offset pushes the block on by one word: it starts at byte 76 for version
        // 1, 80 for version 2 and 84 for version 3.
        if (version >= 2) {
            if (!r.RecordWord(entry, 19, &sequenceOffset, "sequence offset")) return false;
            block += 4;
        }
        if (version >= 3) {
            if (!r.RecordWord(entry, 20, &nineSliceOffset, "nine-slice offset")) return false;
            block += 4;
        }
    }
    switch (kind) {
        case SPRITE_KIND_BITMAP:
            if (!ReadFrameBlock(e, block, newer, this)) return false;
            break;
        case SPRITE_KIND_SKELETON:
            if (!ReadSkeletonPages(e, block, this)) return false;
            break;
        case SPRITE_KIND_VECTOR:
            if (!ReadVectorBlock(e, block, this)) return false;
            break;
        // An unknown kind is accepted without reading its block, so it does not stop the rest of
        // the chunk from loading.
        default:
            break;
    }
    if (!newer) return true;
    if (sequenceOffset != 0 && !ReadSequence(e, sequenceOffset, this)) return false;
    if (nineSliceOffset != 0 && !ReadNineSlice(e, nineSliceOffset, this)) return false;
    return true;
}

// Empties the whole table, including sprites already put there, so a failed load leaves no partial
// set behind.
static bool Refused(ImageReader& r, std::string* error) {
    Sprite_ResetTable();
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

bool Sprite_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Sprite_ResetTable();
    ImageReader r(image, payloadOffset, payloadSize, "SPRT");
    if (payloadSize == 0 && !r.Failed()) return true;
    uint32_t count = 0;
    if (!r.PayloadWord(0, &count, "sprite count")) return Refused(r, error);
    // Word 0 is the count and the rest are entry offsets, so 12 bytes hold at most 2 entries. The
    // count word must have been read first: under 4 bytes the subtraction would wrap.
    if (count > payloadSize / 4 - 1) {
        r.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "sprite count");
        return Refused(r, error);
    }
    if (!Sprite_SetTableLength(static_cast<int32_t>(count))) {
        r.Fail("is " + std::to_string(count) + ", more sprites than fit in memory", "sprite count");
        return Refused(r, error);
    }
    for (uint32_t i = 0; i < count; ++i) {
        r.SetContext("sprite " + std::to_string(i));
        uint32_t entry = 0;
        if (!r.PayloadWord(uint64_t{i} + 1, &entry, "entry offset")) return Refused(r, error);
        // A zero offset leaves slot i without a sprite, and the sprites after it keep their
        // indices.
        if (entry == 0) continue;
        const char* name = nullptr;
        if (!r.RecordText(entry, 0, &name, "name")) return Refused(r, error);
        // Until Sprite_Put takes it, the unique_ptr owns the sprite and frees a half-read one on
        // the early return.
        auto sprite = std::make_unique<CSprite>();
        if (!sprite->LoadFromChunk(r, image, entry)) return Refused(r, error);
        Sprite_Put(static_cast<int32_t>(i), sprite.release(), name);
    }
    return true;
}
