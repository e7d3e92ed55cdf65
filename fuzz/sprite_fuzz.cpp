// Fuzz target for the SPRT and BGND chunk readers. The first input byte chooses the chunk
// (bit 0: BGND, else SPRT) and the header format (bit 1: the newer one); the rest is the
// chunk's payload, placed after an 8-byte chunk header so that its offsets are file offsets
// of the image. A refused payload must leave the table empty with a message; a read one
// must give records whose page entries, masks and tile ids lie inside the image, and whose
// frames can be looked up and drawn (the batch is not drawn here). Any broken invariant ends
// the run (abort). The replay test in tests/sprite runs the seeds in fuzz/corpus/sprite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "background/background.h"
#include "datafile/chunk_header.h"
#include "datafile/image_builder.h"
#include "fuzz_support.h"
#include "graphics_api/vertex_builder.h"
#include "option/header.h"
#include "sprite/sprite.h"

namespace sprite_fuzz {

// Paths of SpriteFuzz_Run that an input reached.
enum SpriteFuzzPath : unsigned {
    kSpriteFuzzLoaded = 1,       // a SPRT payload was read
    kSpriteFuzzRefused = 2,      // a SPRT payload was refused, the table left empty
    kSpriteFuzzFrames = 4,       // a sprite with frames was read
    kSpriteFuzzMasks = 8,        // a sprite with masks was read
    kSpriteFuzzNineSlice = 16,   // a sprite with nine-slice data was read
    kSpriteFuzzBackground = 32,  // a BGND payload was read
    kSpriteFuzzBgRefused = 64,   // a BGND payload was refused
    kSpriteFuzzTiles = 128       // a tile set with tile ids was read
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;
constexpr size_t kHeaderSize = 8;

void Require(bool condition) {
    if (!condition) std::abort();
}

// True when [p, p + n) lies inside the image.
bool Inside(const std::vector<uint8_t>& image, const uint8_t* p, size_t n) {
    return p >= image.data() && static_cast<size_t>(p - image.data()) + n <= image.size();
}

void UseHeader(bool newer) {
    static bool current = false, set = false;
    if (set && current == newer) return;
    datafile::Gen8Chunk header;
    header.runtimeGeneration = newer ? 2 : 1;
    header.roomOrder = {0};
    datafile::ImageBuilder builder;
    datafile::Gen8_Encode(builder, header);
    std::vector<uint8_t> bytes = builder.Build();
    const auto* gen8 = builder.Layout().Find("GEN8");
    std::string error;
    Header_Reset();
    Require(Header_LoadFirstPass(ImageSpan{bytes.data(), bytes.size()}, gen8->payloadOffset,
                                 gen8->payloadSize, "GEN8", &error));
    current = newer;
    set = true;
}

unsigned CheckSprites(const std::vector<uint8_t>& image) {
    unsigned reached = kSpriteFuzzLoaded;
    for (int32_t i = 0; i < Sprite_GetCount(); ++i) {
        const CSprite* s = Sprite_Get(i);
        if (s == nullptr) continue;
        Require(s->width >= 0 && s->height >= 0);
        for (const uint8_t* entry : s->pageEntries) Require(entry == nullptr || Inside(image, entry, 22));
        if (s->frameCount > 0) reached |= kSpriteFuzzFrames;
        if (s->fileMasks != nullptr) {
            reached |= kSpriteFuzzMasks;
            Require(Inside(image, s->fileMasks, s->MaskSize() * static_cast<size_t>(s->fileMaskCount)));
            Require(s->GetMask(-7) != nullptr);
            (void)s->MaskPixel(s->width - 1, s->height - 1, s->GetMask(s->frameCount));
        }
        if (s->nineSlice != nullptr) reached |= kSpriteFuzzNineSlice;
        // Looking frames up and drawing them stays inside the records; no texture exists, so
        // nothing is drawn but the error line.
        (void)s->GetPageEntry(-3);
        s->DrawSimple(-1.5f, 10.0f, 10.0f);
        s->DrawStretched(1, 0.0f, 0.0f, 33.0f, 7.0f, 0xFFFFFF, 1.0f);
        VertexBuilder_EndFrame();
    }
    return reached;
}

unsigned CheckBackgrounds(const std::vector<uint8_t>& image) {
    unsigned reached = kSpriteFuzzBackground;
    for (int32_t i = 0; i < Background_GetCount(); ++i) {
        const CBackground* b = Background_Get(i);
        if (b == nullptr) continue;
        Require(b->pageEntry == nullptr || Inside(image, b->pageEntry, 22));
        if (b->tileIds != nullptr) {
            reached |= kSpriteFuzzTiles;
            Require(Inside(image, b->tileIds,
                           static_cast<size_t>(b->tileCount) * static_cast<size_t>(b->framesPerTile) * 4));
            (void)b->TileId(b->tileCount - 1, b->framesPerTile - 1);
        }
    }
    return reached;
}

}  // namespace

// Reads the input as described above; returns the SpriteFuzzPath bits reached.
unsigned SpriteFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > kFuzzMaxInput) return 0;
    const bool background = (data[0] & 1) != 0;
    UseHeader((data[0] & 2) != 0);
    const size_t payload = size - 1;
    std::vector<uint8_t> image(kHeaderSize + payload);
    std::memcpy(image.data(), background ? "BGND" : "SPRT", 4);
    const auto payloadSize = static_cast<uint32_t>(payload);
    std::memcpy(image.data() + 4, &payloadSize, 4);
    if (payload > 0) std::memcpy(image.data() + kHeaderSize, data + 1, payload);
    const ImageSpan span{image.data(), image.size()};
    std::string error;
    unsigned reached = 0;
    if (background) {
        if (!Background_Load(span, kHeaderSize, payload, &error)) {
            Require(Background_GetCount() == 0 && error.rfind("damaged data file: BGND: ", 0) == 0);
            reached = kSpriteFuzzBgRefused;
        } else {
            reached = CheckBackgrounds(image);
        }
        Background_FreeAll();
        return reached;
    }
    if (!Sprite_Load(span, kHeaderSize, payload, &error)) {
        Require(Sprite_GetCount() == 0 && error.rfind("damaged data file: SPRT: ", 0) == 0);
        reached = kSpriteFuzzRefused;
    } else {
        reached = CheckSprites(image);
    }
    Sprite_FreeAll();
    return reached;
}

#ifndef SPRITE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { SpriteFuzz_Run(data, size); });
    // A sprite's sequence is a managed object: freed sprites leave theirs to the collector.
    FuzzSupport_AfterRun();
    return 0;
}
#endif

}  // namespace sprite_fuzz
