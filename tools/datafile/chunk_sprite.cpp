/*
 * Encodes sprites, after rejecting a set in which two names share a hash. Each sprite starts with
 * common fields, then takes either the plain layout of version 0 or an extended one whose body
 * depends on the kind: frames and masks, vector data or a skeleton. Sequence and nine-slice blocks
 * come last and are reached through labels made before any record is written. The conditions for
 * writing such an offset and for writing its block must stay in step.
 */
#include "datafile/chunk_sprite.h"

#include <map>

namespace datafile {

static uint32_t Rotl(uint32_t x, int r) {
    // r must be 1 to 31, since a shift by 32 is undefined; the callers use 13 and 15.
    return (x << r) | (x >> (32 - r));
}

// This is the 32-bit MurmurHash3 with seed 0 and the top bit cleared, so results fit a
// non-negative int32_t. Words are assembled byte by byte, which gives the same hash on any host
// byte order. An empty name hashes to 0.
uint32_t Sprite_NameHash(const std::string& name) {
    const auto* data = reinterpret_cast<const uint8_t*>(name.data());
    const size_t length = name.size();
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = 0;
    const size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k = static_cast<uint32_t>(data[4 * i]) | static_cast<uint32_t>(data[4 * i + 1]) << 8 |
                     static_cast<uint32_t>(data[4 * i + 2]) << 16 |
                     static_cast<uint32_t>(data[4 * i + 3]) << 24;
        k = Rotl(k * c1, 15) * c2;
        h = Rotl(h ^ k, 13) * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = data + blocks * 4;
    uint32_t k = 0;
    // The cases fall through to gather the one to three bytes left after the full words: "abcde"
    // is one word plus a tail of "e". With no tail the extra mixing is skipped.
    switch (length & 3) {
        case 3:
            k ^= static_cast<uint32_t>(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k ^= static_cast<uint32_t>(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k ^= tail[0];
            h ^= Rotl(k * c1, 15) * c2;
    }
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h & 0x7FFFFFFFu;
}

namespace {

struct Blocks {
    Label sequence, nineSlice;
};

// withFrames false: the extended layout of the older format, whose frame block holds no
// frames (the runner reads its frame count as 0).
void WriteFrameBlock(ChunkWriter& c, const SpriteEntry& s, bool countFirst, bool withFrames = true) {
    // A count word replaces only the number written; the offsets still follow the real list, so
    // the two can differ on purpose.
    const auto frames = s.frameCountWord ? *s.frameCountWord : static_cast<int32_t>(s.frames.size());
    if (countFirst) c.I32(frames);
    if (withFrames)
        for (const Target& f : s.frames) c.Offset(f);
    c.I32(s.maskCountWord ? *s.maskCountWord : static_cast<int32_t>(s.masks.size()));
    // Masks are packed back to back with no sizes of their own, and padding follows the last one
    // only.
    for (const auto& m : s.masks) c.Bytes(m);
    c.Align(4);
}

void WriteSkeletonBlock(ChunkWriter& c, const SpriteSkeleton& k) {
    // Works on copies so the entry stays unchanged. Scrambling keeps the length, so the sizes
    // below hold for both forms.
    std::string json = k.json, atlas = k.atlas;
    Sprite_ScrambleSkeletonText(&json);
    Sprite_ScrambleSkeletonText(&atlas);
    c.I32(k.blockVersion)
        .I32(0)
        .U32(static_cast<uint32_t>(json.size()))
        .U32(static_cast<uint32_t>(atlas.size()));
    // From block version 2 on, the header holds a page count and the page sizes follow the texts.
    // Below that it describes one page image, whose bytes follow the texts instead.
    if (k.blockVersion >= 2) {
        c.I32(static_cast<int32_t>(k.pageSizes.size()));
    } else {
        c.U32(static_cast<uint32_t>(k.pageImage.size())).I32(k.pageWidth).I32(k.pageHeight);
    }
    c.Bytes(reinterpret_cast<const uint8_t*>(json.data()), json.size());
    c.Bytes(reinterpret_cast<const uint8_t*>(atlas.data()), atlas.size());
    if (k.blockVersion >= 2) {
        for (const auto& [w, h] : k.pageSizes) c.I32(w).I32(h).I32(0);
    } else {
        c.Bytes(k.pageImage);
    }
    c.Align(4);
}

void WriteSprite(ChunkWriter& c, const SpriteEntry& s, const Blocks& b) {
    const auto frames = s.frameCountWord ? *s.frameCountWord : static_cast<int32_t>(s.frames.size());
    c.Str(s.name).I32(s.width).I32(s.height);
    c.I32(s.bboxLeft).I32(s.bboxRight).I32(s.bboxBottom).I32(s.bboxTop);
    c.U32(s.transparent ? 1 : 0).U32(s.smooth ? 1 : 0).U32(s.preload ? 1 : 0);
    c.I32(s.bboxMode).I32(s.collisionKind).I32(s.xOrigin).I32(s.yOrigin);
    if (s.version == 0) {
        // The frame count sits either here or at the head of the frame block: three frames give 3
        // then the offsets, or 0, then 3, then the offsets.
        c.I32(s.countInFrameBlock ? 0 : frames);
        WriteFrameBlock(c, s, s.countInFrameBlock);
        return;
    }
    // The -1 stands where the plain layout has its frame count.
    c.I32(-1).I32(s.version).I32(s.kind);
    if (s.newer) {
        c.F32(s.playbackSpeed).I32(s.playbackSpeedType);
        // These tests must match the ones guarding the blocks at the end, or an offset would refer
        // to a label that is never marked.
        if (s.version >= 2) c.Offset(s.sequence ? Target::At(b.sequence) : Target::None());
        if (s.version >= 3) c.Offset(s.nineSlice ? Target::At(b.nineSlice) : Target::None());
    }
    if (s.kind == 0) WriteFrameBlock(c, s, s.newer, s.newer);
    if (s.kind == 1) {  // vector: the page entries its artwork names, then the artwork
        c.I32(s.vectorBlockWord);
        // Below 8 the frames are left out entirely, without even a zero count.
        if (s.vectorBlockWord >= 8) {
            c.I32(static_cast<int32_t>(s.frames.size()));
            for (const Target& f : s.frames) c.Offset(f);
        }
        c.Bytes(s.vectorData);
        c.Align(4);
    }
    if (s.kind == 2) {  // skeleton: its atlas pages, then the skeleton block
        c.I32(static_cast<int32_t>(s.frames.size()));
        for (const Target& f : s.frames) c.Offset(f);
        // Without a skeleton, an empty version 2 header is written: zero text sizes and zero
        // pages.
        if (s.skeleton)
            WriteSkeletonBlock(c, *s.skeleton);
        else
            c.I32(2).I32(0).I32(0).I32(0).I32(0);
    }
    if (s.sequence && s.newer && s.version >= 2) {
        c.Mark(b.sequence).I32(1);
        Seqn_WriteRecord(c, *s.sequence);
        c.Align(4);
    }
    if (s.nineSlice && s.newer && s.version >= 3) {
        const SpriteNineSlice& n = *s.nineSlice;
        c.Mark(b.nineSlice).I32(n.left).I32(n.top).I32(n.right).I32(n.bottom).I32(n.enabled ? 1 : 0);
        for (int32_t mode : n.tileModes) c.I32(mode);
    }
}

}  // namespace

void Sprite_ScrambleSkeletonText(std::string* text) {
    // The seed must match the runner's: both sides keep their own copy of it.
    uint8_t key = 0x5b;
    // Each byte is shifted by a running key that depends on position, not on the text. "AB"
    // becomes 9C F6: 0x41 + 0x5B, then the key turns into 91 * 92 mod 256 = 0xB4 and 0x42 + 0xB4 =
    // 0xF6. Reversing it means subtracting the same keys.
    for (char& ch : *text) {
        ch = static_cast<char>(static_cast<uint8_t>(ch) + key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}

ChunkWriter& Sprite_Encode(ImageBuilder& builder, const SpriteChunk& sprites) {
    // Runs before the chunk is added, so a clash throws with the builder untouched. Two sprites
    // with the same name clash too; absent and unnamed ones are skipped.
    std::map<uint32_t, std::string> hashes;
    for (const auto& s : sprites.sprites) {
        if (!s || !s->name) continue;
        const auto [at, fresh] = hashes.emplace(Sprite_NameHash(*s->name), *s->name);
        if (!fresh)
            throw BuildError("sprites \"" + at->second + "\" and \"" + *s->name +
                             "\" have the same name hash; rename one");
    }
    ChunkWriter& c = builder.AddChunk("SPRT");
    std::vector<Label> labels;
    std::vector<Blocks> blocks;
    std::vector<Target> offsets;
    for (const auto& s : sprites.sprites) {
        labels.push_back(builder.NewLabel());
        // Every slot gets both labels, used or not, so blocks[i] and labels[i] match sprite i.
        blocks.push_back({builder.NewLabel(), builder.NewLabel()});
        offsets.push_back(s ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    for (size_t i = 0; i < sprites.sprites.size(); ++i) {
        if (!sprites.sprites[i]) continue;
        c.Mark(labels[i]);
        WriteSprite(c, *sprites.sprites[i], blocks[i]);
    }
    return c;
}

}  // namespace datafile
