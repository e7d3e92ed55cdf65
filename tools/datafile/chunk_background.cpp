/*
 * Lays out the BGND chunk in two passes: the first reserves a label for each index and fills the
 * offset list, the second writes the records and binds those labels. An absent background keeps
 * its slot in the list, so later indices do not shift.
 */
#include "datafile/chunk_background.h"

namespace datafile {

static void WriteBackground(ChunkWriter& c, const BackgroundEntry& b) {
    c.Str(b.name).U32(b.transparent ? 1 : 0).U32(b.smooth ? 1 : 0).U32(b.preload ? 1 : 0);
    c.Offset(b.pageEntry).I32(b.version);
    if (b.version < 2) return;
    // Guards the division below against zero; framesPerTile itself is still written unchanged.
    // With 3 frames per tile, 12 ids give 4 tiles.
    const int32_t frames = b.framesPerTile > 0 ? b.framesPerTile : 1;
    const auto tiles = b.tileCountWord ? *b.tileCountWord : static_cast<int32_t>(b.tileIds.size()) / frames;
    c.I32(b.tileWidth).I32(b.tileHeight).I32(b.borderX).I32(b.borderY).I32(b.tileColumns);
    c.I32(b.framesPerTile).I32(tiles).I32(0).U64(static_cast<uint64_t>(b.frameTime));
    for (int32_t id : b.tileIds) c.I32(id);
}

ChunkWriter& Background_Encode(ImageBuilder& builder, const BackgroundChunk& backgrounds) {
    ChunkWriter& c = builder.AddChunk("BGND");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& b : backgrounds.backgrounds) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(b ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    for (size_t i = 0; i < backgrounds.backgrounds.size(); ++i) {
        if (!backgrounds.backgrounds[i]) continue;
        c.Mark(labels[i]);
        WriteBackground(c, *backgrounds.backgrounds[i]);
    }
    return c;
}

}  // namespace datafile
