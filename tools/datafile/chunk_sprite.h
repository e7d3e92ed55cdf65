// Encoder of the sprite chunk (SPRT): one entry per sprite index, in the plain layout or the
// extended one (versions 1 to 3, with playback speed, sequence and nine-slice blocks under
// the newer format), with frame entries pointing at TPAG items and the collision masks
// after them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/chunk_sequence.h"
#include "datafile/image_builder.h"

namespace datafile {

struct SpriteNineSlice {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    int32_t tileModes[5] = {};  // left, top, right, bottom, centre
};

// The skeleton block of a kind-2 sprite: the skeleton's JSON and atlas texts (written
// scrambled), and for versions 2-3 one size record per atlas page (the pages are the
// sprite's frames), for versions 0-1 one embedded page image.
struct SpriteSkeleton {
    int32_t blockVersion = 2;
    std::string json, atlas;
    std::vector<std::pair<int32_t, int32_t>> pageSizes;  // versions 2-3
    std::vector<uint8_t> pageImage;                      // versions 0-1
    int32_t pageWidth = 0, pageHeight = 0;               // versions 0-1
};

// Scrambles a skeleton text as the runner expects it: each byte raised by a running key that
// starts at the shared seed and steps as key x (key + 1).
void Sprite_ScrambleSkeletonText(std::string* text);

struct SpriteEntry {
    std::optional<std::string> name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 1;  // 1 precise, 2 rotated box, 0 neither
    int32_t xOrigin = 0, yOrigin = 0;
    // Layout: 0 the plain layout, 1..3 the extended layout of that version.
    int32_t version = 0;
    int32_t kind = 0;  // extended layout: 0 bitmap, 1 vector, 2 skeleton
    // Newer-format data (the header's format word above 1): speed, speed type, the block
    // offsets the version allows, and a frame count word in the frame block.
    bool newer = false;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    // Frames: the TPAG items (Target::None() writes offset 0). The extended layout of the
    // older format has no frames: they are not written.
    std::vector<Target> frames;
    // Collision masks, ((width + 7) / 8) x height bytes each.
    std::vector<std::vector<uint8_t>> masks;
    std::optional<SequenceEntry> sequence;     // version 2 or more
    std::optional<SpriteNineSlice> nineSlice;  // version 3
    std::optional<SpriteSkeleton> skeleton;    // kind 2 (without: an empty block)
    // Kind 1: the block's first word (8 or more: the frames are written as the page
    // entries the artwork names), then the vector data (datafile/vector_writer.h).
    int32_t vectorBlockWord = 8;
    std::vector<uint8_t> vectorData;
    // Plain layout under the newer format: word 56 written as 0 and the count put at the
    // start of the frame block.
    bool countInFrameBlock = false;
    // Damaged fixtures: written instead of the real counts.
    std::optional<int32_t> frameCountWord;
    std::optional<int32_t> maskCountWord;
};

struct SpriteChunk {
    std::vector<std::optional<SpriteEntry>> sprites;  // absent: entry offset 0
};

// The hash the runner finds sprite names by (MurmurHash3 x86 32-bit, seed 0, top bit clear).
uint32_t Sprite_NameHash(const std::string& name);

// Append a SPRT chunk. Two names with the same name hash are refused (BuildError): the
// runner could not tell them apart.
ChunkWriter& Sprite_Encode(ImageBuilder& builder, const SpriteChunk& sprites);

}  // namespace datafile
